/*
 * Leads the player through opening a gift and upgrading a dog, as a chain of numbered screens over
 * the main menu. AttachGiftAndUpgradeTutorial builds the screens and hangs an offer on the menu's
 * hook, which starts the tutorial for the selected dog when the backend's state allows it. From
 * then on _currentScreen decides what happens: NextScreen leaves that step and shows what follows.
 * It is called by a continue button or by a game event, and At drops events that arrive at another
 * step. An end panel closes the gift part, and the same panel closes the upgrade part.
 */
#include "game/tutorial/tutorial_gift_upgrade.h"

#include <cmath>

#include "engine/app/log.h"
#include "engine/time/time.h"
#include "engine/ui/button.h"
#include "engine/ui/graphic.h"
#include "engine/ui/tree.h"
#include "framework/core/notifications.h"
#include "game/care/upgrade_costs.h"
#include "game/foundation/data_manager.h"
#include "game/foundation/global_variables.h"
#include "game/foundation/main_game.h"
#include "game/foundation/used_events.h"
#include "game/match/skills/skill.h"
#include "game/match/skills/skill_set_scriptable.h"
#include "game/online/game_sparks_manager.h"
#include "game/screens/hud_activity_button.h"
#include "game/screens/hud_main_menu.h"
#include "game/screens/hud_panel_fade.h"
#include "game/screens/main_menu_scene.h"
#include "game/screens/screen_texts.h"

namespace {

namespace tree = engine::tree;

// Null when there is no manager or it is of another type, so callers test the result before using
// it.
Net::GameSparksManager* Backend() { return dynamic_cast<Net::GameSparksManager*>(Comp::MainGame::gamesparksManager); }

Data::GameData* Record() {
  Data::DataManager* data = Comp::MainGame::dataManager;
  return data ? &data->GameData() : nullptr;
}

std::string Replaced(std::string text, std::string_view key, const std::string& with) {
  // The search goes on after the inserted text. A dog whose name contained "<dogname>" would
  // otherwise be replaced again and again without end.
  for (std::size_t at = text.find(key); at != std::string::npos; at = text.find(key, at + with.size()))
    text.replace(at, key.size(), with);
  return text;
}

// The prompt of each step that shows one (by the number of its screen), and
// whether it names the dog.
struct Prompt {
  int screen;
  const char* id;
  bool dogName;
};
// Screen 3 has no row, because step 3 shows no prompt: the end panel is up and the tutorial waits
// for the dog centre to open.
constexpr Prompt kPrompts[] = {{1, "TUTORIAL_058", true},  {2, "TUTORIAL_059", true},  {4, "TUTORIAL_061", true},
                               {5, "TUTORIAL_062", false}, {6, "TUTORIAL_063", true},  {7, "TUTORIAL_064", true},
                               {8, "TUTORIAL_065", false}, {9, "TUTORIAL_066", true},  {10, "TUTORIAL_067", true},
                               {11, "TUTORIAL_068", false}, {12, "TUTORIAL_069", false}, {13, "TUTORIAL_070", false},
                               {14, "TUTORIAL_071", false}};

}  // namespace

// The backend is tested first, so the calls on it are skipped when it is null. Both earlier
// tutorials, 1 and 2, must have been reported.
bool Tutorial_GiftAndUpgrade_Scripter::ShouldOffer(const Net::GameSparksManager* backend, bool anotherTutorialRuns) {
  return backend && !anotherTutorialRuns && !backend->Tutorial_Gift() && backend->IsTutorialReported(1) &&
         backend->IsTutorialReported(2);
}

Tutorial_GiftAndUpgrade_Scripter* Tutorial_GiftAndUpgrade_Scripter::Build(engine::GameObject* parent,
                                                                          const PanelMaker& makePanel) {
  engine::GameObject* root = tree::Child(parent, "Tutorial_GiftAndUpgrade");
  // Begin activates the root, so the tutorial doesn't run its updates in the menu before it has
  // been started.
  root->SetActive(false);
  auto* s = root->AddComponent<Tutorial_GiftAndUpgrade_Scripter>();
  for (int i = 0; i < kScreens; ++i) {
    engine::GameObject* screen = tree::Panel(root, "Screen" + std::to_string(i + 1));
    // Without a maker the panel references stay empty. Show and Hide check for that, so the texts
    // still work.
    if (makePanel) s->screens[static_cast<std::size_t>(i)] = makePanel(screen);
    s->screenTexts[static_cast<std::size_t>(i)] = tree::Label(screen, "Text", "");
    const int number = i + 1;
    // Steps 1, 3, 7 and 9 are left through the game events connected in Awake. A continue button
    // there would let the player pass without doing what is asked.
    if (number != 1 && number != 3 && number != 7 && number != 9) {
      engine::Button* next = tree::ButtonOn(screen, "Continue", "");
      next->onClick.AddListener(s, "NextScreen", [s] { s->NextScreen(); });
      // Hidden at first; Show hands the button to PrintMessage together with the text.
      next->gameObject()->SetActive(false);
      s->screenButtons[static_cast<std::size_t>(i)] = next->gameObject();
    }
  }
  engine::GameObject* end = tree::Panel(root, "EndScreen");
  if (makePanel) s->tutorialEndPanel = makePanel(end);
  s->fillbar = tree::Node<engine::Image>(end, "Bar");
  s->tutorialCompletedPartsText = tree::Label(end, "Parts", "");
  s->tutorialCompletedPartsText->gameObject()->SetActive(false);
  engine::GameObject* tick = tree::Panel(end, "Tick");
  if (makePanel) s->tick = dynamic_cast<HUD_PanelFade*>(makePanel(tick));
  engine::GameObject* exit = tree::Panel(end, "Exit");
  if (makePanel) s->exitButton = dynamic_cast<HUD_PanelFade*>(makePanel(exit));
  tree::ButtonOn(exit, "Button", "")->onClick.AddListener(s, "HideEndTutorialPanel", [s] { s->HideEndTutorialPanel(); });
  return s;
}

void Tutorial_GiftAndUpgrade_Scripter::Awake() {
  typingRule.hideEndObjectAtStart = true;
  ListenForTouches();
  using Self = Tutorial_GiftAndUpgrade_Scripter;
  engine::Ref<Self> self(this);
  // The handlers keep a Ref instead of the bare pointer, so an event that comes after the scripter
  // is destroyed finds nothing and does nothing.
  auto on = [self](int step, void (Self::*then)()) {
    return [self, step, then] {
      if (Self* me = self.Get()) me->At(step, then);
    };
  };
  // Steps 1 and 9 listen to two events each. The click only hides the screen and leaves the step
  // unchanged, so the later event, when the gift is opened or the dog upgraded, still passes At
  // and advances.
  _listening[0] = Zelvo::Connect(UsedEvents::Tutorial_Gift_Onclick, on(1, &Self::HideScreen1));
  _listening[1] = Zelvo::Connect(UsedEvents::Tutorial_Gift_Opened, on(1, &Self::NextScreen));
  _listening[2] = Zelvo::Connect(UsedEvents::Tutorial_DogCenter_Opened, on(3, &Self::NextScreen));
  _listening[3] = Zelvo::Connect(UsedEvents::Tutorial_Dog_Picked, on(7, &Self::NextScreen));
  _listening[4] = Zelvo::Connect(UsedEvents::Tutorial_Dog_UpgradeClicked, on(9, &Self::HideScreen9));
  _listening[5] = Zelvo::Connect(UsedEvents::Tutorial_Dog_Upgraded, on(9, &Self::NextScreen));
}

void Tutorial_GiftAndUpgrade_Scripter::At(int step, void (Tutorial_GiftAndUpgrade_Scripter::*then)()) {
  // Game events also occur outside the tutorial or at other steps. Without this test, picking a
  // dog at step 4 would skip a screen.
  if (!gameObject()->activeSelf() || _currentScreen != step) return;
  (this->*then)();
}

void Tutorial_GiftAndUpgrade_Scripter::Begin(std::string dogName, std::string skillName, bool withVictories) {
  _dogName = std::move(dogName);
  _skillName = std::move(skillName);
  gameObject()->SetActive(true);
  // A second start takes over the new names but goes no further. It would otherwise ask for
  // victories again and might store a scale from the middle of a bounce as the original one.
  if (_started) return;
  _started = true;
  if (withVictories) AddVictories();
  // Read before the first bounce, as Update returns to this scale later. It is 1 when there is no
  // gift button.
  _giftOriginalScale = giftButton.Get() ? giftButton->localScale().x : 1;
}

void Tutorial_GiftAndUpgrade_Scripter::StartGiftTutorial(std::string dogName, std::string skillName) {
  Begin(std::move(dogName), std::move(skillName), true);
  // NextScreen works from the step being left, so 0 makes it show screen 1 and end up at step 1.
  _currentScreen = 0;
  NextScreen();
}

void Tutorial_GiftAndUpgrade_Scripter::StartUpgradeTutorial(std::string dogName, std::string skillName) {
  // It shows nothing itself: the dog centre's opening begins it.
  Begin(std::move(dogName), std::move(skillName), false);
  // Step 3 is the one at which the dog centre's event is accepted, so the first prompt shown is
  // that of screen 4. No victories are asked for, as no gift is opened on this way in.
  _currentScreen = 3;
}

void Tutorial_GiftAndUpgrade_Scripter::AddVictories() {
  Net::GameSparksManager* backend = Backend();
  const Data::GameData* record = Record();
  if (!backend || !record || record->SelectedDog < 0 ||
      static_cast<std::size_t>(record->SelectedDog) >= record->DogsData.size()) {
    engine::Log::Warning("Tutorial_GiftAndUpgrade_Scripter: no backend or selected dog; no victories asked for");
    return;
  }
  // The selected dog's: its gift is the one the player opens, and the backend tops up.
  const Data::PlayerDogData& dog = record->DogsData[static_cast<std::size_t>(record->SelectedDog)];
  // With enough victories nothing is pending, so the gift can bounce at once.
  if (dog.victories >= kVictoriesToOpenGift) return;
  engine::Ref<Tutorial_GiftAndUpgrade_Scripter> self(this);
  // Sends one request for each missing victory: a dog two short gets two, and the pending count
  // goes to 2 and back to 0 as the answers come.
  for (int i = dog.victories; i < kVictoriesToOpenGift; ++i) {
    // Counted before the request is sent, so an answer that comes at once can't push the count
    // below zero.
    ++_victoriesPending;
    backend->AddVictory(dog.id, Zelvo::Callback<bool>([self](bool) {
                          // The result is ignored: a failed request also counts as answered, or
                          // the gift would never start to bounce.
                          if (Tutorial_GiftAndUpgrade_Scripter* me = self.Get()) --me->_victoriesPending;
                        }));
  }
}

// Makes sure the player can pay for the upgrade the coming steps demand. Only the difference is
// granted: with 10 cards needed and 3 held it asks for 7, and with enough held it asks for none.
// Bones work the same way.
void Tutorial_GiftAndUpgrade_Scripter::GiveCardsAndBones() {
  Net::GameSparksManager* backend = Backend();
  const Data::GameData* record = Record();
  if (!backend || !record || record->DogsData.empty()) return;
  const int selected = record->SelectedDog;
  if (selected < 0 || static_cast<std::size_t>(selected) >= record->DogsData.size()) return;
  const Data::PlayerDogData& dog = record->DogsData[static_cast<std::size_t>(selected)];
  const UpgradeCosts::NextLevel next = UpgradeCosts::DogNext(dog.level);
  // The needed cards and bones are dereferenced below, so a dog without a next level has to leave
  // here.
  if (next.AtTop()) {
    engine::Log::Info("Tutorial_GiftAndUpgrade_Scripter: the dog has no next level; nothing to top up");
    return;
  }
  const auto code = GlobalVariables::DogCards.find(dog.id);
  // Without a card name the function ends before the bones as well, so neither is granted.
  if (code == GlobalVariables::DogCards.end()) {
    engine::Log::Warning("Tutorial_GiftAndUpgrade_Scripter: no card name for dog " + std::to_string(dog.id));
    return;
  }
  const int held = UpgradeCosts::CardCount(backend->Currencies(), code->second);
  if (held < *next.cards) backend->Grant_Card(code->second, *next.cards - held);
  if (record->SoftCurrency < *next.bones) backend->Grant_SoftCoins(static_cast<int>(*next.bones - record->SoftCurrency), {});
  // The balances as the backend booked them, read after the grants.
  backend->RefreshPlayerData({});
}

void Tutorial_GiftAndUpgrade_Scripter::Show(int screen, std::string message) {
  // Screens are numbered from 1 and the arrays from 0. The number must lie between 1 and kScreens,
  // because it is not checked; 0 would wrap round to a huge index.
  const auto i = static_cast<std::size_t>(screen - 1);
  if (PanelFade* panel = screens[i].Get()) panel->Enable({});
  // Screens that wait for an event have no button, so PrintMessage gets a null one for them.
  if (engine::Text* text = screenTexts[i].Get()) PrintMessage(text, std::move(message), screenButtons[i].Get());
}

void Tutorial_GiftAndUpgrade_Scripter::Hide(int screen) {
  const auto i = static_cast<std::size_t>(screen - 1);
  // The button goes first, so it can't be pressed again while the panel fades. A panel that is no
  // longer active is left alone, which makes hiding a screen twice harmless.
  if (engine::GameObject* button = screenButtons[i].Get()) button->SetActive(false);
  if (PanelFade* panel = screens[i].Get(); panel && panel->gameObject()->activeSelf()) panel->Disable();
}

void Tutorial_GiftAndUpgrade_Scripter::NextScreen() {
  const int k = _currentScreen;
  // The step moves on before the switch runs, while k keeps the step being left. Leaving step 5,
  // for example, hides screen 5, shows screen 6 and leaves _currentScreen at 6.
  _currentScreen = k + 1;
  engine::Log::Info("Tutorial_GiftAndUpgrade_Scripter: step " + std::to_string(k));
  auto prompt = [this](int screen) {
    for (const Prompt& p : kPrompts)
      if (p.screen == screen) {
        std::string text = TutorialPrompts::Message(p.id);
        if (p.dogName) text = Replaced(std::move(text), "<dogname>", _dogName);
        // Only the text of screen 11 has the skill's name filled in.
        if (screen == 11) text = Replaced(std::move(text), "<skillname>", _skillName);
        Show(screen, std::move(text));
      }
  };
  switch (k) {
    case 0: prompt(1); break;
    case 1:
      // The bounce may have left the gift up to 0.2 larger, so its size is restored here. Screen 1
      // needs no Hide, as the click on the gift has already hidden it.
      SetGiftScale(_giftOriginalScale);
      prompt(2);
      break;
    case 2:
      // Closes the gift part. The cards and bones are requested before navigation is enabled, so
      // the requests are out before the player can go on to the dog centre. The step is then 3,
      // waiting for that centre to open.
      GiveCardsAndBones();
      if (HUD_MainMenu* home = mainMenu.Get()) home->TutorialEnableNavigation();
      Hide(2);
      EnableFinishTutorialScreen(4);
      break;
    case 3: Hide(3); prompt(4); break;
    case 4: Hide(4); prompt(5); break;
    case 5: Hide(5); prompt(6); break;
    case 6: Hide(6); prompt(7); break;
    case 7: Hide(7); prompt(8); break;
    case 8: Hide(8); prompt(9); break;
    case 9:
      // Screen 9 was already hidden by the click on upgrade. The menu is sent home first, so
      // screen 10 appears over the home screen.
      if (HUD_MainMenu* home = mainMenu.Get()) home->NavigationOnClickHome();
      prompt(10);
      break;
    case 10: Hide(10); prompt(11); break;
    case 11: Hide(11); prompt(12); break;
    case 12: Hide(12); prompt(13); break;
    case 13: Hide(13); prompt(14); break;
    case 14:
      Hide(14);
      EnableFinishTutorialScreen(5);
      break;
    // Further calls after step 14 show nothing and only raise the step number.
    default: break;
  }
}

void Tutorial_GiftAndUpgrade_Scripter::HideScreen1() { Hide(1); }
void Tutorial_GiftAndUpgrade_Scripter::HideScreen9() { Hide(9); }

void Tutorial_GiftAndUpgrade_Scripter::EnableFinishTutorialScreen(float numTutorial) {
  if (PanelFade* end = tutorialEndPanel.Get()) end->Enable({});
  // The bar runs from the previous part to this one: 4 gives 0.6 to 0.8, and 5 gives 0.8 to 1. The
  // parameter is a float, so these divisions keep their fractions.
  StartRoutine(EndScreenAnimation((numTutorial - 1) / 5, numTutorial / 5, TutorialPrompts::PartCount(numTutorial)));
}

void Tutorial_GiftAndUpgrade_Scripter::HideEndTutorialPanel() {
  if (PanelFade* end = tutorialEndPanel.Get()) end->Disable();
  if (HUD_PanelFade* exit = exitButton.Get(); exit && exit->gameObject()->activeSelf()) exit->gameObject()->SetActive(false);
  if (HUD_PanelFade* done = tick.Get(); done && done->gameObject()->activeSelf()) done->gameObject()->SetActive(false);
  // Leaving step 14 sets the step to 15, so closing the last end panel switches the tutorial off.
  // After the first end panel the step is still 3 and the root must stay active, because At
  // ignores events while it is inactive.
  if (_currentScreen >= 15) gameObject()->SetActive(false);
}

// This and the next two answer from the panel on show, not from the step: indexes 0, 6 and 8 are
// screens 1, 7 and 9. The answer therefore turns false once the screen is gone, even if the step
// has not advanced yet.
bool Tutorial_GiftAndUpgrade_Scripter::PlayerMustsOpenTheGift() const {
  return gameObject()->activeSelf() && screens[0].Get() && screens[0]->gameObject()->activeSelf();
}
bool Tutorial_GiftAndUpgrade_Scripter::PlayerMustClickImproveDog() const {
  return gameObject()->activeSelf() && screens[6].Get() && screens[6]->gameObject()->activeSelf();
}
bool Tutorial_GiftAndUpgrade_Scripter::PlayerMustImproveDog() const {
  return gameObject()->activeSelf() && screens[8].Get() && screens[8]->gameObject()->activeSelf();
}

float Tutorial_GiftAndUpgrade_Scripter::GiftScale() const {
  // Gives 0 without a gift button, whereas Begin falls back to 1 for the original scale.
  return giftButton.Get() ? giftButton->localScale().x : 0;
}

void Tutorial_GiftAndUpgrade_Scripter::SetGiftScale(float scale) {
  if (engine::Transform* gift = giftButton.Get()) gift->SetLocalScale({scale, scale, scale});
}

void Tutorial_GiftAndUpgrade_Scripter::Update() {
  // The gift bounces while it must be opened, once the backend has answered every victory.
  if (_currentScreen == 1 && _victoriesPending == 0) {
    // Adds up frame time, so the speed of the bounce doesn't depend on the frame rate.
    _elapsedTimeGiftBounce += engine::Time::DeltaTime() * giftBounceFrequency;
    // The absolute sine stays between 0 and 1, so a gift of scale 1 swings between 1 and 1.2 and
    // never gets smaller than it was.
    SetGiftScale(_giftOriginalScale + std::fabs(std::sin(_elapsedTimeGiftBounce)) * 0.2f);
  } else {
    // Written on each frame outside the bounce, so while the tutorial is active any other change
    // to the gift's scale is overwritten.
    SetGiftScale(_giftOriginalScale);
  }
}

Tutorial_GiftAndUpgrade_Scripter* AttachGiftAndUpgradeTutorial(const MainMenuScene::Scene& home) {
  HUD_MainMenu* screen = home.screen;
  // Returns null without a screen or root, and then no offer is hooked up.
  if (!screen || !home.root) return nullptr;
  Tutorial_GiftAndUpgrade_Scripter* s = Tutorial_GiftAndUpgrade_Scripter::Build(home.root, PanelOf<HUD_PanelFade>());
  s->mainMenu = screen;
  if (HUD_ActivityButton* gift = screen->giftActivityButton.Get()) s->giftButton = gift->transform();
  // The hook stays with the menu and runs later, so it holds references that it can test instead
  // of bare pointers.
  const engine::Ref<Tutorial_GiftAndUpgrade_Scripter> tutorial = s;
  const engine::Ref<HUD_MainMenu> menu = screen;
  screen->hooks.offerTutorials = [tutorial, menu] {
    Tutorial_GiftAndUpgrade_Scripter* t = tutorial.Get();
    HUD_MainMenu* m = menu.Get();
    const Data::GameData* record = Record();
    // Does nothing while the tutorial is already running, so a repeated offer can't throw the
    // player back to screen 1.
    if (!t || !m || !record || t->Running()) return;
    if (!Tutorial_GiftAndUpgrade_Scripter::ShouldOffer(Backend(), false)) return;
    const int dog = record->SelectedDog;
    if (dog < 0 || static_cast<std::size_t>(dog) >= record->DogsData.size()) return;
    // Stays empty when the menu has no skill set or the dog has no first skill; the tutorial still
    // starts, and the placeholder in screen 11 is then replaced by nothing.
    std::string skill;
    if (m->skillSet)
      if (const SkillSetScriptable::SkillSet* set = m->skillSet->GetSkillSet(dog); set && set->skill1)
        skill = ScreenTexts::Text(set->skill1->skillName, set->skill1->skillName);
    t->StartGiftTutorial(record->DogsData[static_cast<std::size_t>(dog)].name, skill);
  };
  return s;
}
