#pragma once
// The base of every feels minigame: start, the subclass's win (finish), a
// wait that leaves the feedback panel its time (5 s more when the win made
// the dog happy), then the exit that hands control back to the host. The
// same component is reused for every play; a start resets its flags.
// Minigames write feelings only (through the gain popup) and grant nothing.

#include <memory>
#include <string>
#include <string_view>

#include "engine/math/vector.h"
#include "engine/objects/component.h"
#include "engine/objects/object.h"
#include "game/care/feels/feels_minigame_host.h"
#include "game/foundation/analytics_events.h"

class DogAnimator;
class FeelsPanelMinigameFeedback;
namespace engine {
class Camera;
class GameObject;
class Transform;
}  // namespace engine

class FeelMinigame : public engine::Component {
 public:
  // Authored.
  engine::Ref<engine::GameObject> feelsIndicatorPrefab;  // the gain popup (carries a Gain_Feel)
  engine::Vector3 feelsModificationValues;               // love, joy, discipline
  float timeWaitOnFinish = 2;
  engine::Ref<FeelsPanelMinigameFeedback> feedbackPanel;
  // Extra wait when the win made the dog happy: the celebration's time.
  static constexpr float kCelebrationWait = 5;

  virtual void MinigameStart(DogAnimator* dog, engine::GameObject* cam, FeelsMinigameHost* menu);
  virtual void MinigameFinish();
  void MinigameExit();
  // This play is the feelings tutorial's: "Tutorial_Feelings_MinigameStarted"
  // now, "Tutorial_Feelings_MinigameFinished" at its exit.
  void RunForTutorial();
  bool ForTutorial() const { return _forTutorial; }

  bool Started() const { return _miniGameStarted; }
  bool Completed() const { return _miniGameCompleted; }
  bool Closed() const { return _miniGameClosed; }
  bool WasHappy() const { return _wasHappy; }
  bool IsHappy() const { return _isHappy; }
  // The wait from the win to the exit of this play.
  float ExitWait() const { return timeWaitOnFinish + (!_wasHappy && _isHappy ? kCelebrationWait : 0); }
  // The selected dog's feelings now (after decay); zero without a record.
  static engine::Vector3 SelectedDogFeelings();

 protected:
  void Update() override;
  virtual void MinigameUpdate() = 0;
  // The two analytics events of a start: "Minigame" and the minigame's own,
  // both with the selected dog's breed.
  static void ReportStart(std::string_view minigameName, std::unique_ptr<Analytics_Events::Event> own);

  float _elapsedTime = 0;
  bool _miniGameStarted = false;
  bool _miniGameCompleted = false;
  bool _miniGameClosed = false;
  engine::Ref<DogAnimator> _dog;
  engine::Ref<engine::Camera> _camera;
  engine::Ref<engine::Transform> _cameraTransform;
  engine::Ref<FeelsMinigameHost> _mainMenu;
  bool _wasHappy = false;
  bool _isHappy = false;
  bool _forTutorial = false;
};

// Wins itself after _timeToCompleteMinigame seconds: the base change with no play.
class EmptyMinigame final : public FeelMinigame {
 public:
  float _timeToCompleteMinigame = 3;
  void MinigameStart(DogAnimator* dog, engine::GameObject* cam, FeelsMinigameHost* menu) override;

 protected:
  void MinigameUpdate() override;

 private:
  float _timeElapsed = 0;
};
