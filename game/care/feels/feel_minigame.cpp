/*
 * Runs one play of a feels minigame through three flags: started, completed, closed. MinigameStart
 * clears them and notes whether the dog is happy, Update then drives the subclass's MinigameUpdate
 * until it calls MinigameFinish. The win spawns the gain popup and reads the feelings again, which
 * sets how long Update waits before MinigameExit tells the host. MinigameStart must come first in
 * each play, since the component keeps its state between plays.
 */
#include "game/care/feels/feel_minigame.h"

#include "engine/app/log.h"
#include "engine/objects/game_object.h"
#include "engine/objects/world.h"
#include "engine/render/camera.h"
#include "engine/time/time.h"
#include "game/care/dog_activity.h"
#include "game/care/feels/feels_panel.h"
#include "game/care/feels/gain_feel.h"
#include "game/foundation/blackboard_variables.h"
#include "game/foundation/data_manager.h"
#include "game/foundation/dog_animator.h"
#include "game/foundation/game_data.h"
#include "game/foundation/main_game.h"
#include "game/foundation/used_events.h"
#include "framework/core/notifications.h"
#include "game/match/match_analytics.h"

// A selected id below zero or past the last dog gives the zero vector, as a missing data manager
// does; the sign is tested before the cast, which would turn -1 into a huge index.
engine::Vector3 FeelMinigame::SelectedDogFeelings() {
  const Data::DataManager* data = Comp::MainGame::dataManager;
  if (!data) return {};
  const Data::GameData& record = data->GameData();
  const int id = record.SelectedDog;
  if (id < 0 || static_cast<std::size_t>(id) >= record.DogsData.size()) return {};
  return record.DogsData[static_cast<std::size_t>(id)].feelingsState.GetVector3Feelings();
}

void FeelMinigame::MinigameStart(DogAnimator* dog, engine::GameObject* cam, FeelsMinigameHost* menu) {
  _miniGameClosed = false;
  _miniGameCompleted = false;
  _miniGameStarted = true;
  _forTutorial = false;
  _dog = dog;
  _cameraTransform = cam ? cam->transform() : nullptr;
  _camera = cam ? cam->GetComponent<engine::Camera>() : nullptr;
  _mainMenu = menu;
  _elapsedTime = 0;
  const engine::Vector3 feelings = SelectedDogFeelings();
  _wasHappy = DogFeelings::IsHappy(feelings);
  // Equal values keep ExitWait at timeWaitOnFinish until the win reads the feelings again.
  _isHappy = _wasHappy;
  if (FeelsPanelMinigameFeedback* panel = feedbackPanel.Get()) {
    panel->host = menu;
    panel->SetInitValues(feelings);
  }
}

void FeelMinigame::MinigameFinish() {
  _miniGameStarted = false;
  _miniGameCompleted = true;
  if (engine::GameObject* templ = feelsIndicatorPrefab.Get()) {
    engine::GameObject* popup = engine::GameObject::Instantiate(*templ);
    popup->SetActive(true);
    if (Gain_Feel* gain = popup->GetComponent<Gain_Feel>()) {
      gain->SetValue(feelsModificationValues);
    } else {
      engine::Log::Warning("FeelMinigame: the gain popup has no Gain_Feel; the feelings stay as they were");
    }
  } else {
    engine::Log::Warning("FeelMinigame: no gain popup; the feelings stay as they were");
  }
  // Read only after SetValue has applied the change; read earlier, it would equal _wasHappy and
  // the celebration wait would never be added. With the default wait, sad before and happy now
  // gives 2 + 5 = 7 s.
  _isHappy = DogFeelings::IsHappy(SelectedDogFeelings());
  if (FeelsPanelMinigameFeedback* panel = feedbackPanel.Get()) {
    if (PanelFade* fade = panel->Panel()) fade->Enable({});
    panel->SetNewValues();
  }
}

void FeelMinigame::MinigameExit() {
  // Stops Update from coming here again on the next frame.
  _miniGameClosed = true;
  if (FeelsMinigameHost* menu = _mainMenu.Get()) menu->FeelsMinigameEnded();
  CountOnBlackboard(BlackBoardVariables::BlackBoard_Session_Bubble_Minigame_Completed);
  if (FeelsPanelMinigameFeedback* panel = feedbackPanel.Get()) panel->DisableFeedback();
  if (_forTutorial) {
    _forTutorial = false;
    Zelvo::Raise(UsedEvents::Tutorial_Feelings_MinigameFinished);
  }
}

void FeelMinigame::RunForTutorial() {
  // Call it after MinigameStart, which clears the mark, and before the win, which clears
  // _miniGameStarted.
  if (!_miniGameStarted) {
    engine::Log::Warning("FeelMinigame: marked for the tutorial while not running; no tutorial events");
    return;
  }
  _forTutorial = true;
  Zelvo::Raise(UsedEvents::Tutorial_Feelings_MinigameStarted);
}

void FeelMinigame::Update() {
  // MinigameFinish runs inside MinigameUpdate, so the wait starts counting on the frame after the
  // win. Once closed, neither branch applies and the component idles until the next start.
  if (_miniGameCompleted && !_miniGameClosed) {
    _elapsedTime += engine::Time::DeltaTime();
    if (_elapsedTime >= ExitWait()) MinigameExit();
  } else if (_miniGameStarted) {
    MinigameUpdate();
  }
}

void FeelMinigame::ReportStart(std::string_view minigameName, std::unique_ptr<Analytics_Events::Event> own) {
  const std::string dog = DogActivity::SelectedDogName();
  auto start = std::make_unique<Analytics_Events::Minigame>();
  start->SetMinigame_Name(std::string(minigameName));
  start->SetDog_Name(dog);
  MatchAnalytics::Report(std::move(start));
  // The minigame's own event is optional; null sends just the common one.
  if (own) {
    own->SetProperty("Dog_Name", dog);
    MatchAnalytics::Report(std::move(own));
  }
}

void EmptyMinigame::MinigameStart(DogAnimator* dog, engine::GameObject* cam, FeelsMinigameHost* menu) {
  // The base resets the shared flags; this class's own clock has to be reset separately.
  FeelMinigame::MinigameStart(dog, cam, menu);
  _timeElapsed = 0;
}

void EmptyMinigame::MinigameUpdate() {
  _timeElapsed += engine::Time::DeltaTime();
  if (_timeElapsed > _timeToCompleteMinigame) MinigameFinish();
}
