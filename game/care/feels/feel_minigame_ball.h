#pragma once
// A feels-minigame bubble drifting across the home scene: a tap starts its
// minigame through the host and takes the bubble away; "FeelsMinigamesBubble
// Disappear" shrinks and sinks it (ignoring taps meanwhile); it goes by
// itself after 20 s of life. A bubble the feelings tutorial made marks the
// minigame it starts, so that the minigame raises the tutorial's two events.

#include <vector>

#include "engine/math/vector.h"
#include "engine/objects/component.h"
#include "engine/objects/connection.h"
#include "engine/objects/object.h"
#include "engine/time/routine.h"
#include "game/care/feels/feels_minigame_host.h"

namespace engine {
class GameObject;
}

class FeelMinigameBall final : public engine::Cloneable<FeelMinigameBall> {
 public:
  float ballScale = 1;
  float scaleTime = 2;
  float movementSpeed = 1;
  // The bubble's picture for each minigame index.
  std::vector<engine::Ref<engine::GameObject>> minigamePrefab;
  // Made by the feelings tutorial.
  bool tutorialBubble = false;
  static constexpr float kLifeSeconds = 20;

  FeelMinigameBall() = default;
  // A copy is a new bubble: the authored values, not the listening.
  FeelMinigameBall(const FeelMinigameBall& other)
      : engine::Cloneable<FeelMinigameBall>(other),
        ballScale(other.ballScale),
        scaleTime(other.scaleTime),
        movementSpeed(other.movementSpeed),
        minigamePrefab(other.minigamePrefab),
        tutorialBubble(other.tutorialBubble) {}
  FeelMinigameBall& operator=(const FeelMinigameBall&) = delete;

  void InstantiateBall(FeelsMinigameHost* menu, int minigameType);
  void ResetTimeAlive() { _timeAlive = 0; }
  void Disappear();

  int MinigameType() const { return _minigameType; }
  bool Enabled() const { return _bubbleIsEnabled; }
  float TimeAlive() const { return _timeAlive; }
  engine::Vector3 Direction() const { return _direction; }

  // A bubble template (inactive) with its tap collider.
  static engine::GameObject* MakeTemplate(engine::GameObject* parent);

 protected:
  void Start() override;
  void Update() override;
  void OnMouseDown(const engine::PointerEventData& pointer) override;

 private:
  engine::Routine Shrink();

  engine::Ref<FeelsMinigameHost> _mainMenu;
  int _minigameType = 0;
  bool _bubbleIsEnabled = true;
  engine::Vector3 _direction;
  int _rotationSign = 1;
  float _timeAlive = 0;
  engine::Connection _disappear;
};
