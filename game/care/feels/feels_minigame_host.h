#pragma once
// What the feels minigames need of the screen that starts them: the home
// screen implements it (its minigame list, the bubbles, its restore when a
// minigame ends). A component, so that the minigames and bubbles hold it by
// a checked reference and never reach a screen that is gone.

#include <string_view>
#include <vector>

#include "engine/objects/component.h"
#include "engine/objects/object.h"

class FeelMinigame;

class FeelsMinigameHost : public engine::Component {
 public:
  // A bubble of this minigame index was tapped: the minigame started, or
  // none (no such minigame, or the screen cannot start one now).
  virtual FeelMinigame* PlayFeelsMinigame(int minigameType) = 0;
  // The minigame that was started has closed.
  virtual void FeelsMinigameEnded() = 0;
  // Shows the selected dog's state and feelings again.
  virtual void RefreshDogInfo() {}
  // The jingle of a dog that has just become happy.
  virtual void PlayCelebrationJingle() {}

  // The host's minigames; a bubble starts the one at its index.
  std::vector<engine::Ref<FeelMinigame>> feelsMinigames;
  FeelMinigame* Running() const { return _running.Get(); }

 protected:
  // Minigame i, now the running one; none, logged under who, while one
  // runs or when there is no such minigame.
  FeelMinigame* Claim(int minigameType, std::string_view who);
  // Minigame i when it is the running one.
  FeelMinigame* RunningAt(int minigameType) const;
  void Release() { _running = nullptr; }

 private:
  engine::Ref<FeelMinigame> _running;
};
