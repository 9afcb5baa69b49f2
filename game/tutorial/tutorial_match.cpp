/*
 * Runs the part that tutorial matches share and builds the scene they play in.
 * Tutorial_Match::Build makes an offline match of four dogs and hands its objects to a
 * TutorialMatchScripter. Start then runs a routine over several frames that sets up the player,
 * the camera and the rivals, and sets setUp_ last. StartMatchClock begins the timed part,
 * MatchFrame counts it down from Update, and EndTutorialMatch brings the results after a short
 * delay. The finished event leads to the end screen made by AddEndScreen. References are fetched
 * and tested at each step, because an object may be gone by then.
 */
#include "game/tutorial/tutorial_match.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "engine/app/log.h"
#include "engine/math/euler.h"
#include "engine/math/random.h"
#include "engine/objects/world.h"
#include "engine/render/disc_renderer.h"
#include "engine/time/time.h"
#include "engine/ui/button.h"
#include "engine/ui/tree.h"
#include "framework/core/notifications.h"
#include "framework/services/i18n/localization_manager.h"
#include "game/foundation/color_info.h"
#include "game/foundation/data_manager.h"
#include "game/foundation/dog_list.h"
#include "game/foundation/main_game.h"
#include "game/foundation/scene_loader.h"
#include "game/foundation/scenes_names.h"
#include "game/foundation/used_events.h"
#include "game/match/ai/ai_controller.h"
#include "game/match/camera_movement.h"
#include "game/match/dog/match_dog.h"
#include "game/match/dog/player_glorp.h"
#include "game/match/dog/player_movement.h"
#include "game/match/font_dynamic.h"
#include "game/match/glorp_counter.h"
#include "game/match/input/touch_controls.h"
#include "game/match/match_events.h"
#include "game/match/roster/net_player_controller.h"
#include "game/match/roster/participant_faces.h"
#include "game/match/skills/dog_selector.h"
#include "game/online/game_sparks_manager.h"
#include "game/screens/hud_panel_fade.h"
#include "game/screens/hud_splash.h"

namespace {

using Zelvo::Notifications;

// Null when there is no manager or when it is of another class, so callers test the result before
// using it.
Net::GameSparksManager* Online() { return dynamic_cast<Net::GameSparksManager*>(Comp::MainGame::gamesparksManager); }

// Points into the data manager's own record, or is null while there is no manager. Callers fetch
// it anew each time and don't store it.
Data::GameData* Record() {
  return Comp::MainGame::dataManager ? &Comp::MainGame::dataManager->GameData() : nullptr;
}

// The id doubles as the fallback text, so a name can still be shown without a localization
// manager.
std::string Localised(const std::string& id) {
  const auto* i18n = Comp::MainGame::i18nManager;
  return i18n ? i18n->GetMessage(id, id) : id;
}

// The starting share is relative to the tank's maximum, but the drain is in the tank's own units a
// second, so a larger tank starts fuller and also takes longer to run dry.
constexpr float kRivalTankShare = 0.2f;
constexpr float kRivalDrainPerSecond = 0.5f;
constexpr float kResultsDelay = 2;

}  // namespace

// --- What every tutorial match shares ---

std::string TutorialMatchScripter::ClockText(float secondsLeft) {
  // Rounds down and stops at zero: 12.7 seconds give "00:12", and -0.3, which floors to -1, gives
  // "00:00". The upper limit keeps the number to four digits, so the text fits the 16 characters
  // of the buffer.
  const int seconds = static_cast<int>(std::max(0.0f, std::floor(secondsLeft)));
  char text[16];
  std::snprintf(text, sizeof text, "00:%02d", std::min(seconds, 9999));
  return text;
}

// Gives the large closing countdown, or nothing while more than about three seconds are left. The
// tests run from the smallest limit up, so the first match decides, and each number appears a
// tenth early: 2.05 gives "2", 3.05 gives "3", and 3.1 still gives nothing. Below 0.1 the
// translated time-out message takes the place of a number.
std::optional<std::string> TutorialMatchScripter::CountdownText(float secondsLeft) {
  if (secondsLeft < 0.1f) {
    const auto* i18n = Comp::MainGame::i18nManager;
    return i18n ? i18n->GetMessage("GAMEPLAY_TIMEOUT", "0") : std::string("0");
  }
  if (secondsLeft < 1.1f) return "1";
  if (secondsLeft < 2.1f) return "2";
  if (secondsLeft < 3.1f) return "3";
  return std::nullopt;
}

// Draws three different dogs from the ids 0 to 3, leaving out the player's. Each one drawn is
// removed from the candidates, which is what rules out duplicates. For player dog 2 the candidates
// are 0, 1 and 3; drawing position 1 takes dog 1 and leaves 0 and 3. The position is used as an
// index, so this relies on Random::Range leaving out its upper bound.
std::vector<int> TutorialMatchScripter::DrawRivals(int playerDog) {
  std::vector<int> candidates;
  for (int id = 0; id < 4; ++id)
    if (id != playerDog) candidates.push_back(id);
  std::vector<int> drawn;
  for (int i = 0; i < 3 && !candidates.empty(); ++i) {
    const int at = engine::Random::Range(0, static_cast<int>(candidates.size()));
    drawn.push_back(candidates[static_cast<std::size_t>(at)]);
    candidates.erase(candidates.begin() + at);
  }
  return drawn;
}

// Without a record dog 0 is assumed, which is a valid id for DrawRivals and SetDog.
int TutorialMatchScripter::SelectedDog() {
  const Data::GameData* record = Record();
  return record ? record->SelectedDog : 0;
}

std::string TutorialMatchScripter::SelectedDogName() {
  const Data::GameData* record = Record();
  if (!record) return {};
  // A negative selection turns into a very large number here, so the single comparison below
  // refuses it along with ids past the end, and the name is empty.
  const auto dog = static_cast<std::size_t>(record->SelectedDog);
  return dog < record->DogsData.size() ? record->DogsData[dog].name : std::string();
}

void TutorialMatchScripter::Start() {
  StartRoutine(StartRoutineSteps());
}

void TutorialMatchScripter::SetPlayerInput(bool enabled) {
  if (PlayerInput* input = _input.Get()) input->EnableInput(enabled);
}

// The setup in order, spread over frames by the waits between its steps. After a wait that is
// followed by use of the player, the player is fetched again and the routine stops if it is gone.
// Stopping early leaves setUp_ unset, so that flag stands for a setup that ran to its end.
engine::Routine TutorialMatchScripter::StartRoutineSteps() {
  engine::GameObject* dog = player.Get();
  if (!dog) {
    engine::Log::Error("TutorialMatchScripter: the scene has no player's dog; the tutorial cannot start");
    co_return;
  }
  const std::string displayName = Online() ? Online()->DisplayName() : std::string();
  // 1: the player's input and name.
  _input = dog->GetComponent<PlayerInput>();
  if (!displayName.empty()) dog->SetName(displayName);
  TakeParts();
  co_await engine::NextFrame{};

  // 2: an empty tank, taps heard, the music, the end of the tutorial heard.
  if ((dog = player.Get()) == nullptr) co_return;
  _playerGlorp = dog->GetComponent<PlayerGlorp>();
  // The player begins with an empty tank, unlike the rivals, whose tanks StartMatchClock fills to
  // a fifth.
  if (PlayerGlorp* tank = _playerGlorp.Get()) tank->peeAmount = 0;
  ListenForTouches();
  Notifications<>::Invoke(UsedEvents::PlayMenuMusic);
  // Which event ends the tutorial comes from kind_, so the different tutorials share this one
  // handler. The connection is handed to Keep, as a dropped one might no longer be heard.
  Keep(Notifications<>::Connect(kind_.finishedEvent,
                                Zelvo::Callback<>::Bind<&TutorialMatchScripter::OnTutorialFinished>(this)));
  Prepare();
  co_await engine::NextFrame{};

  // 3: the controls and the camera on the player; the match's start cues.
  if ((dog = player.Get()) == nullptr) co_return;
  BindControls();
  if (HUD_Splash* controls = hud.Get()) controls->SetPlayer(_playerGlorp.Get());
  Notifications<>::Invoke(UsedEvents::RefreshColorSetting);
  Notifications<>::Invoke(UsedEvents::StartCountdown);
  if (ColorInfo* colours = colorList.get()) colours->RandomizeColors();
  Notifications<>::Invoke(UsedEvents::DisableLoadingScreen);
  if (CameraMovement* camera = cameraMov.Get()) {
    // The three times are zeroed before the phase starts, so the camera has no opening stop,
    // travel or wait to go through.
    camera->timeInitialStop = camera->timeTravelling = camera->timeWaitingAfter = 0;
    camera->SetPlayer(dog->transform());
    camera->StartThirdPhase();
  }
  Notifications<PlayerGlorp*>::Invoke(UsedEvents::HUD_SetPlayerGlorpComponent, _playerGlorp.Get());
  if (!displayName.empty()) dog->SetName(displayName);
  // Number 0 is the player here and in SetupTutorial below; the rivals take 1 to 3 in SetUpRivals.
  if (auto* selector = dog->GetComponent<DogSelector>()) selector->SetDog(0, SelectedDog());
  if (auto* net = dog->GetComponent<NetPlayerController>()) {
    net->SetupTutorial(true, 0);
    if (auto* tag = dynamic_cast<MatchNameTag*>(net->ingameObjectHUD.Get())) tag->SetAsPlayer();
  }
  Notifications<>::Invoke(UsedEvents::StartCountdown);
  // The rest of the match hears its start here, but _matchStarted isn't touched, so MatchFrame
  // counts nothing until StartMatchClock sets it.
  Notifications<>::Invoke(UsedEvents::StartMatch);
  // TutorialDog gives an AI_Controller to the player's dog as well, so it has to be taken off
  // here. The rivals lose their touch control instead.
  if (auto* ai = dog->GetComponent<AI_Controller>()) engine::World::Get().Destroy(ai);
  co_await engine::NextFrame{};

  // 4: the fountain's water.
  if (FontDynamic* font = fountain.Get()) font->TurnWaterFeedBack(true);
  co_await engine::WaitForSeconds{1};

  // 5: the first screen, then the rivals.
  FirstScreen();
  SetUpRivals();
  setUp_ = true;
}

// Gives each rival its dog, name, number and controller while it is still switched off. Rival i
// takes the number i + 1 and the dog rivalDogs_[i], so with draws of 3, 0 and 1 the first rival is
// number 1 and dog 3. RivalReady follows each one, RivalsReady the whole round.
void TutorialMatchScripter::SetUpRivals() {
  rivalDogs_ = DrawRivals(SelectedDog());
  // Sized to the rivals and emptied first, so that an index means the same dog in both lists. A
  // rival that is gone keeps an empty reference, which the later loops skip.
  iaPlayersGlorp.assign(iaPlayers.size(), {});
  for (std::size_t i = 0; i < iaPlayers.size() && i < rivalDogs_.size(); ++i) {
    engine::GameObject* rival = iaPlayers[i].Get();
    if (!rival) continue;
    const int id = rivalDogs_[i];
    const int number = static_cast<int>(i) + 1;
    auto* selector = rival->GetComponent<DogSelector>();
    if (selector) selector->SetDog(number, id);
    // The catalogue is read by position, so a dog's id has to be its place in the list. Without an
    // entry the rival keeps the name it was built with.
    const DogInfo* breed = dogList && static_cast<std::size_t>(id) < dogList->list.size()
                               ? &dogList->list[static_cast<std::size_t>(id)]
                               : nullptr;
    if (breed) rival->SetName(Localised(breed->defaultName));
    // A rival stands where another player would: its name is logged private.
    engine::Log::PrivateInfo("TutorialMatch: rival " + std::to_string(number) + " is \"" + rival->Name() + "\" (dog " +
                             std::to_string(id) + ")");
    // Removed at once and not at some later point, so what follows already finds the rival without
    // its touch control.
    if (auto* touch = rival->GetComponent<OneHandMovement>()) engine::World::Get().DestroyImmediate(touch);
    if (auto* ai = rival->GetComponent<AI_Controller>()) {
      ai->isOwner = true;
      ai->playerID = number;
    }
    if (auto* net = rival->GetComponent<NetPlayerController>()) net->SetupTutorial(false, number);
    // The colours are refreshed after SetDog, because the dog's model comes with that call.
    if (selector) selector->RefreshColorSetting();
    iaPlayersGlorp[i] = rival->GetComponent<PlayerGlorp>();
    RivalReady(static_cast<int>(i), rival, id);
  }
  if (engine::GameObject* dog = player.Get())
    if (auto* selector = dog->GetComponent<DogSelector>()) selector->RefreshColorSetting();
  Notifications<>::Invoke(UsedEvents::RefreshColorSetting);
  RivalsReady();
}

// Lets the rivals play. They were built switched off, so each is turned on first and then given
// its AI ownership, its movement and its tank. A missing component is passed over, so a rival may
// be only partly released.
void TutorialMatchScripter::ActivateRivals() {
  for (const auto& r : iaPlayers) {
    engine::GameObject* rival = r.Get();
    if (!rival) continue;
    rival->SetActive(true);
    if (auto* ai = rival->GetComponent<AI_Controller>()) ai->SetOwnershipTutorial();
    if (auto* movement = rival->GetComponent<PlayerMovement>()) movement->PlayerCanMove();
    if (auto* tank = rival->GetComponent<PlayerGlorp>()) tank->PlayerCanPee();
  }
}

// Begins the timed part; until this call Update leaves matchTime alone. It also shows the canvas
// that Build switched off, and gives the player the controls.
void TutorialMatchScripter::StartMatchClock() {
  _matchStarted = true;
  Notifications<>::Invoke(UsedEvents::StartMatch);
  if (engine::GameObject* canvas = matchCanvas.Get()) canvas->SetActive(true);
  if (PanelFade* panel = timerPanel.Get()) panel->gameObject()->SetActive(true);
  SetPlayerInput(true);
  // Relies on iaPlayersGlorp, which SetUpRivals fills, so the rivals have to be set up by now. A
  // tank with a maximum of 10 starts at 2.
  for (const auto& t : iaPlayersGlorp)
    if (PlayerGlorp* tank = t.Get()) tank->peeAmount = kRivalTankShare * tank->PeeMax();
}

// The two hooks run on each frame, before and after the clock, even while the match isn't running.
void TutorialMatchScripter::Update() {
  BeforeMatchFrame();
  MatchFrame(engine::Time::DeltaTime());
  AfterMatchFrame();
}

void TutorialMatchScripter::MatchFrame(float dt) {
  if (!_matchStarted || matchTime <= 0) return;
  // Rivals' tanks leak with time except while they drink, and stop at 0. At 0.5 a second, a frame
  // of 0.04 seconds takes 0.02.
  for (const auto& t : iaPlayersGlorp)
    if (PlayerGlorp* tank = t.Get(); tank && !tank->IsDrinking())
      tank->peeAmount = std::max(0.0f, tank->peeAmount - kRivalDrainPerSecond * dt);
  matchTime -= dt;
  if (std::optional<std::string> countdown = CountdownText(matchTime)) {
    if (engine::Text* text = timeOutText.Get()) text->text = *countdown;
    // Within the countdown this holds just while "3" is shown, from below 3.1 down to 2.1. The
    // group is made visible there and left alone afterwards. The panels are told to go once, which
    // _timerDisabled ensures, as several frames fall into that second.
    if (matchTime >= 2.1f) {
      if (engine::CanvasGroup* group = timeOutPanel.Get()) group->SetAlpha(1);
      if (!_timerDisabled) {
        _timerDisabled = true;
        for (const auto* panel : {&timerPanel, &timer2Panel, &glorpScorePanel})
          if (PanelFade* p = panel->Get()) p->Disable();
      }
    }
  }
  if (matchTime < 0) {
    // Cleared before the routine starts, so later frames return at the top and the ending is
    // started once.
    _matchStarted = false;
    StartRoutine(EndTutorialMatch());
  }
  if (engine::Text* text = timerText.Get()) text->text = ClockText(matchTime);
}

// Closes the match in steps: the delay leaves the time-out message on screen and the player's
// input on, then both go and the results appear. Pieces missing from the scene are passed over,
// and the match still counts as ended.
engine::Routine TutorialMatchScripter::EndTutorialMatch() {
  co_await engine::WaitForSeconds{kResultsDelay};
  Notifications<>::Invoke(UsedEvents::EndMatch);
  if (engine::CanvasGroup* group = timeOutPanel.Get()) group->SetAlpha(0);
  SetPlayerInput(false);
  // Place 0 is the player, 1 to 3 are the rivals in order. A dog that is gone leaves a null in its
  // place, so the others keep theirs.
  std::array<engine::Transform*, 4> dogs{};
  if (engine::GameObject* dog = player.Get()) dogs[0] = dog->transform();
  for (std::size_t i = 0; i < 3 && i < iaPlayers.size(); ++i)
    if (engine::GameObject* rival = iaPlayers[i].Get()) dogs[i + 1] = rival->transform();
  if (HUD_GameOverPanel* results = gameOver.Get()) {
    // The results are put in their tutorial form before they are switched on, and get the names
    // and dogs after.
    results->SetTutorial(kind_.results);
    results->gameObject()->SetActive(true);
    results->SetPlayerNamesAndDogs(dogs);
  } else {
    engine::Log::Error("TutorialMatchScripter: the scene has no results screen");
  }
  Notifications<>::Invoke(UsedEvents::HUD_DeactivateGlorp);
  for (const auto* panel : {&timerPanel, &timer2Panel})
    if (PanelFade* p = panel->Get()) p->gameObject()->SetActive(false);
  if (GlorpCounter* counter = glorpManager.Get()) counter->MatchEndedTutorial();
  matchEnded_ = true;
  // Kinds without this flag send nothing here. For the others, a game without a backend client
  // ends the match the same way and leaves a warning in the log.
  if (kind_.reportsAtMatchEnd) {
    if (Net::GameSparksManager* online = Online())
      online->TutorialCompleted(kind_.tutorialId, {});
    else
      engine::Log::Warning("TutorialMatchScripter: no backend client; tutorial " + std::to_string(kind_.tutorialId) +
                           " is not reported");
  }
}

// Called by the event that StartRoutineSteps connected. The bar's start and end and the number of
// parts come from kind_, so each tutorial shows its own stretch of the progress.
void TutorialMatchScripter::OnTutorialFinished() {
  if (PanelFade* screen = endTutorialScreen.Get()) screen->Enable({});
  StartRoutine(EndScreenAnimation(kind_.barFrom, kind_.barTo, kind_.partCount));
}

void TutorialMatchScripter::TutorialFinishedContinue() {
  if (SceneLoader* loader = Comp::MainGame::sceneLoader)
    loader->LoadScene(ScenesNames::MainMenu, 0);
  else
    engine::Log::Warning("TutorialMatchScripter::TutorialFinishedContinue: no scene loader");
}

// --- The scene's match part ---

namespace Tutorial_Match {

namespace {

namespace tree = engine::tree;

// A dog of the tutorial: both its inputs, the touch control installed and
// the rivals' AI_Controller beside it; the start keeps the one it needs.
MatchScene::Dog TutorialDog(int index, const MatchScene::Scene& scene) {
  MatchScene::Dog dog;
  dog.options.name = index == 0 ? "Player" : "Rival" + std::to_string(index);
  dog.options.playerNumber = index;
  dog.options.isAI = index > 0;
  dog.options.control = MatchDog::Control::OneHand;
  dog.options.model = false;  // the breed's model comes with DogSelector::SetDog
  // A dog without a start spot keeps the default position. Of the spot's rotation the turn about y
  // alone is used, so a tilted spot doesn't tilt the dog.
  const auto& spots = scene.arena.startSpots;
  if (static_cast<std::size_t>(index) < spots.size()) {
    dog.options.position = spots[static_cast<std::size_t>(index)]->transform()->position();
    dog.options.yawDegrees = engine::EulerAngles(spots[static_cast<std::size_t>(index)]->transform()->rotation()).y;
  }
  // The catalogue and the colours are captured by value, because this runs after the function has
  // returned. It expects a dog that already has its DogSelector, which it uses without a test.
  dog.setUp = [index, breeds = scene.breeds, colours = scene.colours](const MatchDog::Parts& parts) {
    parts.object->AddComponent<AI_Controller>();
    auto* selector = parts.object->GetComponent<DogSelector>();
    selector->dogsInfo = breeds;
    selector->colorInfo = colours;
    // The disc is drawn from the tank's own mark, so a dog without that mark gets no disc
    // renderer.
    if (engine::Transform* mark = parts.glorp->peeTransform.Get())
      selector->peeRenderer = mark->gameObject()->AddComponent<engine::DiscRenderer>();
    // The rivals wait, off, until the tutorial lets them play.
    if (index > 0) parts.object->SetActive(false);
  };
  return dog;
}

// The in-match controls: the glorp button and the joystick's pictures.
HUD_Splash* Controls(engine::GameObject* layer, const std::shared_ptr<ColorInfo>& colours, Scene& scene) {
  auto* hud = layer->AddComponent<HUD_Splash>();
  hud->colorInfo = colours;
  // The pictures hang under one object with a CanvasGroup, so the joystick can be faded or hidden
  // as a whole. That object and the button also go into the scene, for the tutorial to reach them.
  engine::GameObject* joystick = tree::Child(layer, "Joystick");
  joystick->AddComponent<engine::CanvasGroup>();
  hud->movePanel = tree::Node<engine::Image>(joystick, "Rest");
  hud->movePanelBackground = tree::Node<engine::Image>(joystick, "Base");
  hud->movePanelJoystick = tree::Node<engine::Image>(joystick, "Knob");
  scene.joystick = joystick;
  scene.glorpButton = tree::ButtonOn(layer, "GlorpButton", "");
  hud->glorpButton = scene.glorpButton;
  hud->glorpButtonImage = scene.glorpButton->gameObject()->AddComponent<engine::Image>();
  hud->glorpButtonNotPressed = "GlorpButtonNotPressed";
  hud->glorpButtonOrange = "GlorpButtonOrange";
  hud->glorpButtonBlue = "GlorpButtonBlue";
  hud->glorpButtonGreen = "GlorpButtonGreen";
  hud->glorpButtonPurple = "GlorpButtonPurple";
  return hud;
}

}  // namespace

// Builds the match first, then adds the tutorial's own controls, and fills the scripter at the
// end. A match that fails returns before the scripter is touched; a missing fountain is logged and
// the scene is returned without it.
std::optional<Scene> Build(TutorialMatchScripter& s, const Options& o) {
  // The same maker serves the HUD, the results and the second clock, so a tutorial that passes its
  // own gets one kind of panel throughout.
  const PanelMaker panels = o.panels ? o.panels : PanelOf<HUD_PanelFade>();
  MatchScene::Options mo;
  mo.settings = MatchScene::LoadSettings();
  mo.breeds = o.breeds;
  mo.offline = true;
  mo.roster = false;
  mo.skills = false;
  mo.bonestickPoints = o.bonestickPoints;
  mo.hudPanels = [panels](engine::GameObject* panel) -> PanelFade* {
    // Added before the maker runs, and only where the panel has none, so that the maker finds a
    // group and there aren't two.
    if (!panel->GetComponent<engine::CanvasGroup>()) panel->AddComponent<engine::CanvasGroup>();
    return panels(panel);
  };
  // A callback, since the results need the colours, the breeds and the match, which exist only
  // once MatchScene::Build is under way.
  mo.results = [panels](const MatchScene::Scene& scene) -> engine::Component* {
    return ResultsScreen::Build({scene.colours, scene.breeds, scene.match, panels});
  };
  mo.dogs = 4;
  mo.dog = TutorialDog;
  std::optional<MatchScene::Scene> match = MatchScene::Build(mo);
  // Four is what the rest counts on: one player, three rivals, and the four places that
  // EndTutorialMatch hands to the results.
  if (!match || match->dogs.size() != 4) {
    engine::Log::Error("Tutorial_Match: the tutorial's match could not be built");
    return std::nullopt;
  }
  Scene scene;
  scene.match = std::move(*match);
  // Taken after the move, so it refers to the match in its final place; the one in the optional
  // has been emptied by then.
  const MatchScene::Scene& m = scene.match;
  scene.results = dynamic_cast<HUD_GameOverPanel*>(m.results);

  engine::GameObject* layer = engine::GameObject::Create("Controls");
  layer->AddComponent<engine::Canvas>();
  scene.controls = layer;
  scene.hud = Controls(layer, m.colours, scene);
  // Listed among the match's roots, so that the controls are treated along with the objects the
  // match made.
  scene.match.roots.emplace_back(layer);
  // The results' close in their tutorial form.
  if (HUD_GameOverPanel* results = scene.results)
    if (engine::GameObject* buttons = results->popupButtons.Get()) {
      engine::Button* close = tree::ButtonOn(buttons, "TutorialCloseButton", "OK");
      close->onClick.AddListener(results, "CloseTutorialPanel", [results] { results->CloseTutorialPanel(); });
    }
  // The second clock panel, beside the HUD's own.
  engine::GameObject* timer2 = tree::Panel(m.hud.canvas, "Timer2");

  // The first dog is the player and the others are rivals in order, matching the indexes given to
  // TutorialDog. The rivals' list is cleared first, so a second build doesn't add to the dogs of
  // an earlier one.
  s.player = m.dogs[0].object;
  s.iaPlayers.clear();
  for (std::size_t i = 1; i < m.dogs.size(); ++i) s.iaPlayers.emplace_back(m.dogs[i].object);
  s.dogList = m.breeds;
  s.colorList = m.colours;
  s.matchCanvas = m.hud.canvas;
  s.cameraMov = m.camera;
  // The sign is tested before the conversion, since a negative number would turn into a very large
  // index.
  if (o.fountain >= 0 && static_cast<std::size_t>(o.fountain) < m.arena.fountains.size())
    s.fountain = m.arena.fountains[static_cast<std::size_t>(o.fountain)]->GetComponent<FontDynamic>();
  else
    engine::Log::Error("Tutorial_Match: the arena has no fountain " + std::to_string(o.fountain));
  s.timerPanel = m.hud.timerPanel;
  s.timer2Panel = panels(timer2);
  s.glorpScorePanel = m.hud.scorePanel;
  s.timerText = m.hud.timer;
  s.timeOutPanel = m.hud.timeOutGroup;
  s.timeOutText = m.hud.timeOut;
  s.gameOver = scene.results;
  s.glorpManager = m.counter;
  s.hud = scene.hud;
  // The match's layer shows when the match starts.
  m.hud.canvas->SetActive(false);
  return scene;
}

// The scripter and the operation's name are passed beside the call itself. The function is moved
// into the listener, so the button owns it from then on.
engine::Button* Control(engine::GameObject* parent, std::string_view name, const TutorialMatchScripter* scripter,
                        std::string_view operation, std::function<void()> call) {
  engine::Button* button = tree::ButtonOn(parent, name, "OK");
  button->onClick.AddListener(scripter, operation, std::move(call));
  return button;
}

// Adds the closing screen to a canvas of the caller's choice and fills the scripter's fields for
// it. The bar is empty and the count hidden until the end animation uses them.
void AddEndScreen(TutorialMatchScripter& s, engine::GameObject* canvas, const PanelMaker& panels) {
  engine::GameObject* end = tree::Panel(canvas, "EndTutorialScreen");
  s.endTutorialScreen = panels(end);
  engine::Image* bar = tree::Node<engine::Image>(end, "Fillbar");
  bar->SetFillAmount(0);
  s.fillbar = bar;
  engine::Text* parts = tree::Label(end, "CompletedParts", "");
  parts->gameObject()->SetActive(false);
  s.tutorialCompletedPartsText = parts;
  // The maker may give any kind of PanelFade, but the tick and the exit are kept as HUD_PanelFade.
  // With another kind these two references stay empty, though the panels themselves exist.
  s.tick = dynamic_cast<HUD_PanelFade*>(panels(tree::Panel(end, "Tick")));
  engine::GameObject* exit = tree::Panel(end, "Exit");
  s.exitButton = dynamic_cast<HUD_PanelFade*>(panels(exit));
  TutorialMatchScripter* scripter = &s;
  Control(exit, "ExitButton", scripter, "TutorialFinishedContinue", [scripter] { scripter->TutorialFinishedContinue(); });
}

}  // namespace Tutorial_Match
