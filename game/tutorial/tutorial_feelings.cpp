/*
 * Leads the player through eight tutorial screens built around one tapped bubble and its minigame.
 * BuildOnHome hangs the tutorial on the home screen's feelings hook, which starts a run when the
 * backend has no report of it yet. NextScreen then moves a counter on and swaps the panels; the
 * minigame's start and finish events take the run across screen 5, while Update watches the bubble
 * until that start. A run ends either reported to the backend after screen 8, or unreported when
 * its bubble is lost.
 */
#include "game/tutorial/tutorial_feelings.h"

#include "engine/app/log.h"
#include "engine/math/rotation.h"
#include "engine/objects/game_object.h"
#include "engine/ui/button.h"
#include "engine/ui/graphic.h"
#include "engine/ui/tree.h"
#include "framework/core/notifications.h"
#include "framework/services/i18n/localization_manager.h"
#include "game/care/feels/feels_panel.h"
#include "game/foundation/data_manager.h"
#include "game/foundation/game_data.h"
#include "game/foundation/main_game.h"
#include "game/foundation/used_events.h"
#include "game/online/game_sparks_manager.h"
#include "game/screens/home_feels_host.h"
#include "game/screens/hud_main_menu.h"
#include "game/screens/main_menu_scene.h"

namespace {

std::string Replaced(std::string text, std::string_view key, const std::string& with) {
  // The search goes on behind the inserted text, so a name that itself contains the key is not
  // replaced again and cannot loop forever. In "Hi <dogname>" the key is found at 3; after "Rex"
  // is put in, the next search starts at 6.
  for (std::size_t at = text.find(key); at != std::string::npos; at = text.find(key, at + with.size()))
    text.replace(at, key.size(), with);
  return text;
}

}  // namespace

// Builds the tutorial switched off; StartFeelingsTutorial activates it. Screen N lies at index N -
// 1 of the three arrays. Without a panel maker the panel entries stay empty, and Show and Hide
// then work on the text and button alone.
Tutorial_Feelings_Scripter* Tutorial_Feelings_Scripter::Build(engine::GameObject* parent, const PanelMaker& makePanel,
                                                              engine::Vector3 bubbleFrom, engine::Vector3 bubbleStop) {
  engine::GameObject* root = engine::tree::Child(parent, "Tutorial_Feelings");
  root->SetActive(false);
  auto* scripter = root->AddComponent<Tutorial_Feelings_Scripter>();
  for (int i = 0; i < 8; ++i) {
    const std::string name = "Screen" + std::to_string(i + 1);
    engine::GameObject* screen = engine::tree::Panel(root, name);
    if (makePanel) scripter->screens[static_cast<std::size_t>(i)] = makePanel(screen);
    scripter->screenTexts[static_cast<std::size_t>(i)] = engine::tree::Label(screen, "Text", "");
    // Index 4 is screen 5, which gets no button: the player leaves it by playing the minigame,
    // whose events hide it and move on. Its button entry stays empty, so users of the array must
    // check for null.
    if (i != 4) {
      engine::GameObject* button = engine::tree::ButtonOn(screen, "Continue", "")->gameObject();
      button->SetActive(false);
      scripter->screenButtons[static_cast<std::size_t>(i)] = button;
    }
  }
  engine::GameObject* from = engine::tree::Child(root, "BubbleFrom");
  from->transform()->SetLocalPosition(bubbleFrom);
  engine::GameObject* stop = engine::tree::Child(root, "BubbleStop");
  stop->transform()->SetLocalPosition(bubbleStop);
  scripter->minigamePositionInstantiation = from->transform();
  scripter->minigamePositionStop = stop->transform();
  scripter->minigameBubblePrefab = FeelMinigameBall::MakeTemplate(root);
  return scripter;
}

Tutorial_Feelings_Scripter* Tutorial_Feelings_Scripter::BuildOnHome(const MainMenuScene::Scene& home,
                                                                    const PanelMaker& makePanel) {
  HUD_MainMenu* screen = home.screen;
  HomeFeelsHost* host = home.feels;
  if (!screen || !host) {
    engine::Log::Warning("Tutorial_Feelings_Scripter: the home scene has no screen or feels host; the tutorial is not offered");
    return nullptr;
  }
  Tutorial_Feelings_Scripter* scripter =
      Build(host->gameObject(), makePanel, home.tutorialBubbleFrom, home.tutorialBubbleStop);
  scripter->mainMenu = host;
  // The host's own bubble takes precedence; the template made in Build remains only when the host
  // has none.
  if (host->bubbleTemplate.Get()) scripter->minigameBubblePrefab = host->bubbleTemplate;
  // The hook holds a reference it checks at each call, not a bare pointer, because the screen may
  // still call it once the tutorial is gone.
  const engine::Ref<Tutorial_Feelings_Scripter> tutorial = scripter;
  screen->hooks.feelsBubblesOn = [tutorial] {
    Tutorial_Feelings_Scripter* t = tutorial.Get();
    if (!t) return;
    // The cast gives null for a missing or different backend, and ShouldOffer answers no to that.
    const auto* backend = dynamic_cast<const Net::GameSparksManager*>(Comp::MainGame::gamesparksManager);
    // A run under way is the other tutorial that would keep this one out.
    if (!ShouldOffer(backend, t->Running())) return;
    t->StartFeelingsTutorial(SelectedDogName(), SelectedDogStateText());
  };
  return scripter;
}

std::string Tutorial_Feelings_Scripter::SelectedDogName() {
  const Data::DataManager* data = Comp::MainGame::dataManager;
  if (!data) return {};
  const Data::GameData& record = data->GameData();
  const int dog = record.SelectedDog;
  // Both ends of the range are checked: with three dogs, -1 and 3 each give an empty name instead
  // of a read outside the list.
  return dog >= 0 && static_cast<std::size_t>(dog) < record.DogsData.size()
             ? record.DogsData[static_cast<std::size_t>(dog)].name
             : std::string();
}

std::string Tutorial_Feelings_Scripter::SelectedDogStateText() {
  const std::string_view state = FeelsPanelMinigameFeedback::StateLineOf(FeelMinigame::SelectedDogFeelings()).textId;
  const Zelvo::I18n::LocalizationManager* i18n = Comp::MainGame::i18nManager;
  return i18n ? i18n->GetMessage(state, "HAPPY") : std::string(state);
}

bool Tutorial_Feelings_Scripter::ShouldOffer(const Net::GameSparksManager* backend, bool anotherTutorialRuns) {
  return backend && !anotherTutorialRuns && !backend->IsTutorialReported(kTutorialId);
}

// The event handlers reach the tutorial through a checked reference, so an event raised after its
// destruction does nothing.
void Tutorial_Feelings_Scripter::Awake() {
  typingRule.hideEndObjectAtStart = true;
  ListenForTouches();
  engine::Ref<Tutorial_Feelings_Scripter> self(this);
  _started = Zelvo::Connect(UsedEvents::Tutorial_Feelings_MinigameStarted, [self] {
    if (Tutorial_Feelings_Scripter* me = self.Get()) me->HideScreen5();
  });
  _finished = Zelvo::Connect(UsedEvents::Tutorial_Feelings_MinigameFinished, [self] {
    if (Tutorial_Feelings_Scripter* me = self.Get()) me->MinigameFinished();
  });
}

void Tutorial_Feelings_Scripter::StartFeelingsTutorial(std::string dogName, std::string stateName) {
  _dogName = std::move(dogName);
  _stateName = std::move(stateName);
  gameObject()->SetActive(true);
  // NextScreen counts up before it chooses, so starting from 0 lands on screen 1. Clearing the
  // minigame flag as well makes Update watch this run's bubble.
  _currentScreen = 0;
  _running = true;
  _minigameStarted = false;
  NextScreen();
}

// Takes the screen's number, from 1 to 8, and turns it into the array index; any other number
// would read outside the arrays.
void Tutorial_Feelings_Scripter::Show(int screen, std::string message) {
  const auto i = static_cast<std::size_t>(screen - 1);
  if (PanelFade* panel = screens[i].Get()) panel->Enable({});
  if (engine::Text* text = screenTexts[i].Get()) PrintMessage(text, std::move(message), screenButtons[i].Get());
}

void Tutorial_Feelings_Scripter::Hide(int screen) {
  const auto i = static_cast<std::size_t>(screen - 1);
  if (engine::GameObject* button = screenButtons[i].Get()) button->SetActive(false);
  if (PanelFade* panel = screens[i].Get()) panel->Disable();
}

// Step 9 is no screen but the end of the run, and calls after it change nothing. Each step hides
// the screen before it, except step 6, because HideScreen5 has already taken screen 5 away.
void Tutorial_Feelings_Scripter::NextScreen() {
  ++_currentScreen;
  engine::Log::Info("Tutorial_Feelings_Scripter: screen " + std::to_string(_currentScreen));
  using TutorialPrompts::Message;
  switch (_currentScreen) {
    case 1:
      Show(1, Replaced(Replaced(Message("TUTORIAL_050"), "<dogname>", _dogName), "<statename>", _stateName));
      break;
    case 2: Hide(1); Show(2, Message("TUTORIAL_051")); break;
    case 3: Hide(2); Show(3, Message("TUTORIAL_052")); break;
    case 4: {
      Hide(3);
      // Without a template, screen 4 still appears, but no bubble is set and the next Update ends
      // the run.
      if (engine::GameObject* templ = minigameBubblePrefab.Get()) {
        const engine::Vector3 at =
            minigamePositionInstantiation.Get() ? minigamePositionInstantiation->position() : engine::Vector3{};
        engine::GameObject* bubble = engine::GameObject::Instantiate(*templ, at, engine::Quaternion::Identity());
        bubble->SetActive(true);
        _instantiatedBubbleTransform = bubble->transform();
        _instantiatedBubble = bubble->GetComponent<FeelMinigameBall>();
        if (FeelMinigameBall* ball = _instantiatedBubble.Get()) {
          // Set before InstantiateBall, so the ball already carries the mark while it is being set
          // up.
          ball->tutorialBubble = true;
          ball->InstantiateBall(mainMenu.Get(), kBubbleMinigame);
        } else {
          engine::Log::Warning("Tutorial_Feelings_Scripter: the bubble template has no FeelMinigameBall");
        }
      } else {
        engine::Log::Warning("Tutorial_Feelings_Scripter: no bubble template; the tutorial cannot go on");
      }
      Show(4, Message("TUTORIAL_053"));
      break;
    }
    case 5: Hide(4); Show(5, Message("TUTORIAL_053B")); break;
    case 6: Show(6, Replaced(Message("TUTORIAL_053C"), "<dogname>", _dogName)); break;
    case 7: Hide(6); Show(7, Message("TUTORIAL_053D")); break;
    case 8: Hide(7); Show(8, Message("TUTORIAL_053E")); break;
    case 9: {
      Hide(8);
      // Cleared before the report, so that Update and late minigame events leave the finished run
      // alone.
      _running = false;
      if (auto* backend = dynamic_cast<Net::GameSparksManager*>(Comp::MainGame::gamesparksManager)) {
        backend->TutorialCompleted(kTutorialId, {});
      } else {
        engine::Log::Warning("Tutorial_Feelings_Scripter: no backend; the tutorial is not reported");
      }
      break;
    }
    default: break;
  }
}

void Tutorial_Feelings_Scripter::HideScreen5() {
  if (!_running) return;  // a run that ended hears no more of the minigames
  // From here on the bubble may vanish without Update taking that for a lost run.
  _minigameStarted = true;
  if (PanelFade* panel = screens[4].Get()) panel->Disable();
}

// Sends zero feelings for the selected dog and moves to the next screen without waiting for the
// answer. The home screen is refreshed twice: when the answer comes, and after a fixed delay that
// does not depend on it.
void Tutorial_Feelings_Scripter::MinigameFinished() {
  if (!_running) return;
  Net::GameSparksClient* backend = Comp::MainGame::gamesparksManager;
  const Data::DataManager* data = Comp::MainGame::dataManager;
  if (backend && data) {
    engine::Ref<Tutorial_Feelings_Scripter> self(this);
    backend->UpdateDogFeelings(data->GameData().SelectedDog, engine::Vector3{0, 0, 0},
                               Zelvo::Callback<bool>([self](bool result) {
                                 if (Tutorial_Feelings_Scripter* me = self.Get()) me->ReloadDogState(result);
                               }));
  } else {
    engine::Log::Warning("Tutorial_Feelings_Scripter: no backend or record; the feelings are not reset");
  }
  StartRoutine(RefreshMainMenuDogState());
  NextScreen();
}

// The refresh happens whether or not the backend accepted the change.
void Tutorial_Feelings_Scripter::ReloadDogState(bool /*result*/) {
  engine::Log::Info("ReloadDogState on tutorial");
  if (FeelsMinigameHost* menu = mainMenu.Get()) menu->RefreshDogInfo();
}

engine::Routine Tutorial_Feelings_Scripter::RefreshMainMenuDogState() {
  co_await engine::WaitForSeconds{kRefreshDelay};
  // Looked up after the wait, since the host may have gone in the meantime.
  if (FeelsMinigameHost* menu = mainMenu.Get()) menu->RefreshDogInfo();
}

// Leaves the tutorial unreported, so ShouldOffer can still say yes the next time the home screen
// calls its hook.
void Tutorial_Feelings_Scripter::EndWithoutReport(const char* why) {
  engine::Log::Info(std::string("Tutorial_Feelings_Scripter: the run ends without a report: ") + why);
  _running = false;
  for (int screen = 1; screen <= 8; ++screen)
    if (PanelFade* panel = screens[static_cast<std::size_t>(screen - 1)].Get(); panel && panel->PanelEnabled()) Hide(screen);
  _instantiatedBubble = nullptr;
  _instantiatedBubbleTransform = nullptr;
}

void Tutorial_Feelings_Scripter::Update() {
  if (!_running || _currentScreen < 4 || _minigameStarted) return;
  FeelMinigameBall* ball = _instantiatedBubble.Get();
  engine::Transform* stop = minigamePositionStop.Get();
  // Checked before the stop marker, so a lost bubble ends the run even where no marker is set.
  if (!ball) {
    EndWithoutReport("its bubble went before it was tapped");
    return;
  }
  if (!stop) return;
  const engine::Vector3 d = ball->transform()->position() - stop->position();
  // Compares squares and so needs no root: were the stop distance 2, an offset of (1, 1, 0) would
  // give 2 < 4 and halt the bubble. This repeats at each update until the minigame starts,
  // restarting the bubble's time alive while it waits for the tap.
  if (engine::Vector3::Dot(d, d) < kStopDistance * kStopDistance) {
    ball->movementSpeed = 0;
    ball->ResetTimeAlive();
  }
}
