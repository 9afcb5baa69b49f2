#pragma once
// A host of the feels minigames without the home screen: its list of
// minigames, the dog and the camera they play on. The minigame tests and
// the demonstration run on it; the home screen is the game's host.

#include <string>
#include <vector>

#include "engine/objects/object.h"
#include "game/care/feels/feel_minigame.h"
#include "game/care/feels/feels_minigame_host.h"
#include "game/foundation/panel_fade.h"

class FeelsPanelMinigameFeedback;

// A panel that shows and hides at once, counting its shows.
class FeelsStagePanel final : public engine::Cloneable<FeelsStagePanel, PanelFade> {
 public:
  void Enable(Zelvo::Callback<> callback) override;
  void Disable() override { _shown = false; }
  bool PanelEnabled() const override { return _shown; }
  int enables = 0;

 private:
  bool _shown = false;
};

class FeelsStageHost final : public engine::Cloneable<FeelsStageHost, FeelsMinigameHost> {
 public:
  engine::Ref<DogAnimator> dog;
  engine::Ref<engine::GameObject> cameraObject;

  // What the host was asked, in order: "play 2", "ended", "jingle", "refresh".
  std::vector<std::string> calls;

  // Starts the minigame of that index unless one runs; none when it cannot.
  FeelMinigame* PlayFeelsMinigame(int minigameType) override;
  void FeelsMinigameEnded() override;
  void PlayCelebrationJingle() override { calls.push_back("jingle"); }
  void RefreshDogInfo() override { calls.push_back("refresh"); }
};

// The authored feels values (assets/Care/Feels.json) and the stage built
// from them: the five minigames in the host's order, their props, the gain
// popup, the panel and the bubble template.
struct FeelsStage {
  enum Index { Pet = 0, Love = 1, Bone = 2, Stick = 3, Whistle = 4 };
  static constexpr const char* kNames[5] = {"pet", "love", "bone", "stick", "whistle"};

  engine::GameObject* root = nullptr;
  FeelsStageHost* host = nullptr;
  engine::GameObject* popup = nullptr;
  FeelsPanelMinigameFeedback* panel = nullptr;
  engine::GameObject* bubble = nullptr;  // the bubble template
  float bubbleSpeed = 0.8f;
  engine::Vector3 tutorialBubbleFrom{4, 2.5f, 2}, tutorialBubbleStop{1.5f, 2.5f, 2};
};

// Under parent, on the dog and camera given; a missing or damaged asset is
// logged and its defaults used.
FeelsStage BuildFeelsStage(engine::GameObject* parent, DogAnimator* dog, engine::GameObject* camera,
                           const PanelMaker& makePanel);
