/*
 * Builds the home screen in code: a yard with camera, dogs and care activities, and a canvas with
 * the panels, tabs and pop-ups that HUD_MainMenu runs. Build makes the yard first, then a
 * switched-off canvas, and fills the screen's fields and hooks with the nodes it creates. Button
 * presses go straight to methods of the screen, while the screen reaches the gift, the wash, the
 * exercise and the touch zones through hooks set here. Larger parts come from their own builders,
 * in an order set by what they take from one another. Switching the canvas on is the last step,
 * and the returned Scene keeps the handles a caller needs.
 */
#include "game/screens/main_menu_scene.h"

#include <string>

#include "engine/animation/animator.h"
#include "engine/app/log.h"
#include "engine/objects/game_object.h"
#include "engine/objects/layers.h"
#include "engine/physics/physics.h"
#include "engine/render/camera.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/graphic.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/outline.h"
#include "engine/ui/tree.h"
#include "framework/core/notifications.h"
#include "framework/services/i18n/localization_manager.h"
#include "game/care/ai_dog_activities.h"
#include "game/care/dog_touchable_zones.h"
#include "game/care/exercise_activity.h"
#include "game/care/food_activity.h"
#include "game/care/gift_activity.h"
#include "game/care/feels/feels_stage.h"
#include "game/care/home_yard.h"
#include "game/care/wash_activity.h"
#include "game/foundation/data_manager.h"
#include "game/foundation/dog_animator.h"
#include "game/foundation/dog_list.h"
#include "game/foundation/dog_model.h"
#include "game/foundation/dog_sounds.h"
#include "game/foundation/main_game.h"
#include "game/foundation/used_events.h"
#include "game/match/skills/skill_set_scriptable.h"
#include "game/screens/coin_indicator.h"
#include "game/screens/country_flags.h"
#include "game/screens/home_feels_host.h"
#include "game/screens/hud_activity_button.h"
#include "game/screens/dog_shelter.h"
#include "game/screens/hud_dog_adopted_panel.h"
#include "game/screens/hud_main_menu.h"
#include "game/screens/hud_panel_fade.h"
#include "game/screens/hud_sound_manager.h"
#include "game/screens/options_panel.h"
#include "game/screens/shine_anim.h"
#include "game/screens/shop.h"
#include "game/screens/shortage_popups.h"
#include "game/screens/upgrade_panels.h"

namespace MainMenuScene {

namespace {

namespace tree = engine::tree;
using engine::GameObject;

// Looks for the breeds in order: the caller's list, then the data manager's, then the shipped
// file. That file is loaded the first time the other two are missing and kept for later calls.
// Build copes with a null result by making no dogs.
std::shared_ptr<const DogList> Breeds(const Options& options) {
  if (options.breeds) return options.breeds;
  if (const Data::DataManager* data = Comp::MainGame::dataManager; data && data->dogList) return data->dogList;
  static const std::shared_ptr<const DogList> shipped = DogList::Load("Dogs/DogList");
  return shipped;
}

// A tab of the bar: its button with an image, a state machine with "Click",
// its label and marker shown while it is the active tab. A lockable tab is
// authored locked (grey, not interactable, its hint shown) until the gift
// tutorial is done; only HUD_MainMenu::TutorialEnableNavigation unlocks it.
GameObject* Tab(GameObject* bar, std::string_view name, std::string caption, bool lockable) {
  // The graph and the grey material are made with the first tab and shared by the later ones, so
  // changing the grey material itself would show on each tab that carries it. To change one tab,
  // give it another material.
  static const auto graph = engine::AnimatorController::Load("Animation/TabButton");
  static const auto grey = std::make_shared<engine::Material>("UI/GrayScale");
  engine::Button* button = tree::ButtonOn(bar, name, "");
  GameObject* tab = button->gameObject();
  tab->AddComponent<engine::Animator>()->SetController(graph);
  // Build finds these children again by name to fill the screen's fields, so "Label", "Marker" and
  // "DisabledTooltip" must keep matching the tree::Find calls there. The button's own caption
  // stays empty because the text is in this label.
  tree::Label(tab, "Label", std::move(caption));
  tree::Child(tab, "Marker");
  if (lockable) {
    tree::Child(tab, "DisabledTooltip");
    tab->GetComponent<engine::Image>()->SetMaterial(grey);
    button->interactable = false;
  }
  return tab;
}

// A panel (hidden unless shown) with the scene's show-and-hide component.
PanelFade* PanelOn(GameObject* parent, std::string_view name, const PanelMaker& make, bool shown) {
  // The maker adds its component while the panel is still hidden, and a panel that begins visible
  // is switched on afterwards. With shown false nothing is switched on here, so the panel waits
  // for the screen.
  GameObject* panel = tree::Panel(parent, name);
  PanelFade* fade = make(panel);
  if (shown) panel->SetActive(true);
  return fade;
}

CoinIndicator* Counter(GameObject* header, std::string_view name, CoinIndicator::CoinType type) {
  GameObject* counter = tree::Child(header, name);
  engine::Text* number = tree::Label(counter, "Number", "0");
  // This second label holds no number of its own. It carries the look, size 32 with an outline,
  // and its object is handed to the indicator as coinIncrementSpawner, so restyle the increments
  // here and not on "Number".
  engine::Text* style = tree::Label(counter, "Increments", "");
  style->fontSize = 32;
  style->gameObject()->AddComponent<engine::Outline>();
  auto* indicator = counter->AddComponent<CoinIndicator>();
  indicator->coinType = type;
  indicator->coinText = number;
  indicator->coinIncrementSpawner = style->gameObject();
  return indicator;
}

// A text of the language in use; the id itself without one.
std::string Localized(std::string_view id) {
  // The text is looked up at the moment of the call and returned as a plain string. Captions made
  // from it during Build therefore do not follow a later change of language by themselves.
  const Zelvo::I18n::LocalizationManager* i18n = Comp::MainGame::i18nManager;
  return i18n ? i18n->GetMessage(id, id) : std::string(id);
}

// The gift under the yard: the gift button asks the backend for the current
// dog's box, the screen's start opens a stored one; its sounds are the
// screen's and its bar shines through ShineAnim on the bar and the arrow.
void BuildGift(GameObject* yard, HUD_MainMenu* screen, HUD_SoundManager* sounds) {
  GiftActivity* gift = GiftActivity::Build(yard);
  // Both values are copied from the screen now, so the screen's dogList and skillSet have to be
  // set before this function runs. Setting them later would leave the gift with what it was given
  // here.
  gift->dogList = screen->dogList;
  gift->skillSet = screen->skillSet;
  // The gift belongs to the yard and the sounds to the canvas, two separate trees, so one can go
  // before the other. The hooks hold a Ref and look it up at each call; if the sound manager is
  // gone, the sound is skipped.
  const engine::Ref<HUD_SoundManager> sound = sounds;
  gift->hooks.playGiftOpening = [sound](bool lower) {
    if (HUD_SoundManager* s = sound.Get()) s->PlayGiftOpening(lower);
  };
  gift->hooks.playGiftAppears = [sound] {
    if (HUD_SoundManager* s = sound.Get()) s->PlayGiftAppears();
  };
  gift->hooks.playOpenGift = [sound] {
    if (HUD_SoundManager* s = sound.Get()) s->PlayOpenGiftSound();
  };
  gift->hooks.playGiftCards = [sound](bool lower) {
    if (HUD_SoundManager* s = sound.Get()) s->PlayGiftCards(lower);
  };
  // The bar's shine: quick while the count goes up, slower on the upgradable bar's loop.
  auto* barShine = gift->fillbarImage->gameObject()->AddComponent<ShineAnim>();
  auto* arrowShine = gift->fillbarArrowImage->gameObject()->AddComponent<ShineAnim>();
  const engine::Ref<ShineAnim> bar = barShine, arrow = arrowShine;
  // The bar gets the same sweep in both cases and the flag changes just the arrow: Sweep(1, -1,
  // 0.6) when slow, Sweep(0, -1, 0.4) otherwise. Bar and arrow are checked apart, so losing one
  // does not stop the other.
  gift->hooks.shine = [bar, arrow](bool slow) {
    if (ShineAnim* b = bar.Get()) b->Sweep(1, 0, 0.5f);
    if (ShineAnim* a = arrow.Get()) a->Sweep(slow ? 1 : 0, -1, slow ? 0.6f : 0.4f);
  };
  const engine::Ref<HUD_MainMenu> home = screen;
  const engine::Ref<GiftActivity> box = gift;
  // The dog, its level and the player's level are read when the button is pressed, not when the
  // hook is set, so a change of dog or progress in between is taken into account. If the screen or
  // the gift is gone, nothing is asked.
  screen->hooks.askGift = [home, box] {
    HUD_MainMenu* s = home.Get();
    GiftActivity* g = box.Get();
    if (!s || !g) return;
    const Data::DataManager* data = Comp::MainGame::dataManager;
    const Data::GameData* record = data ? &data->GameData() : nullptr;
    const int dog = s->CurrentDog();
    // The level falls back to 1 without saved data, with a negative index, or with an index past
    // the end: with 3 saved dogs, index 3 gives 1 and index 2 reads the third record. Saved data
    // may thus be shorter than the breed list.
    const int dogLevel = record && dog >= 0 && static_cast<std::size_t>(dog) < record->DogsData.size()
                             ? record->DogsData[static_cast<std::size_t>(dog)].level
                             : 1;
    const int playerLevel = HUD_MainMenu::EvaluatePlayerLevel(record ? record->EloPoints : 0);
    // The answer can arrive later, so the callback captures the two Refs and looks the screen up
    // again instead of keeping the pointers checked above. An answer that finds no screen is
    // dropped.
    g->OpenFor(s->GetCurrentDogAnimator(), dogLevel, playerLevel, dog, [home, box](bool granted) {
      if (HUD_MainMenu* answered = home.Get()) answered->GiftAnswered(box.Get(), granted);
    });
  };
  // Works only for a restored gift; a call with false returns without touching anything. The
  // screen is told the gift was granted only if OpenStored succeeds, so a failed opening leaves
  // the screen's state as it was.
  screen->hooks.openGift = [home, box](bool restored) {
    HUD_MainMenu* s = home.Get();
    GiftActivity* g = box.Get();
    if (!s || !g || !restored) return;
    if (g->OpenStored(s->GetCurrentDogAnimator())) s->GiftAnswered(g, true);
  };
}

// The feels minigames and their bubbles: the five minigames and the bubble
// template under the canvas, the spawn points beside the dog.
void BuildFeels(GameObject* yard, GameObject* canvas, GameObject* eye, Scene& made, const PanelMaker& panels) {
  HUD_MainMenu* screen = made.screen;
  const FeelsStage stage = BuildFeelsStage(canvas, nullptr, eye, panels);
  // The host goes on the stage's root and takes over the stage's bubble and minigame list. Attach
  // comes after the camera, template and minigames are set, so the screen is not joined to a
  // half-filled host.
  auto* host = made.feels = stage.root->AddComponent<HomeFeelsHost>();
  host->cameraObject = eye;
  host->bubbleTemplate = stage.bubble;
  host->feelsMinigames = stage.host->feelsMinigames;
  host->Attach(screen);
  made.tutorialBubbleFrom = stage.tutorialBubbleFrom;
  made.tutorialBubbleStop = stage.tutorialBubbleStop;
  GameObject* points = tree::Child(yard, "FeelsSpawnPoints");
  // Two heights on either side of the yard's origin: x is -4 or 4, y is 2.5 or 1.5, and z stays 2.
  // The list on the screen is filled in the same order, so entry 2 is "Point2", the lower left one
  // at (-4, 1.5, 2).
  const engine::Vector3 at[] = {{-4, 2.5f, 2}, {4, 2.5f, 2}, {-4, 1.5f, 2}, {4, 1.5f, 2}};
  for (std::size_t i = 0; i < std::size(at); ++i) {
    GameObject* point = tree::Child(points, "Point" + std::to_string(i));
    point->transform()->SetLocalPosition(at[i]);
    screen->feelsMinigamesSpawnPoints.emplace_back(point->transform());
  }
}

}  // namespace

// Finds the layer by name, or claims the first unnamed one from 8 to 31 and names it, so a second
// Build gets the same number. If 8 and 9 have names, 10 is taken. With no layer free it logs an
// error and returns 0, and the touch zones then share layer 0 with whatever else is on it.
int TouchZoneLayer() {
  const int existing = engine::LayerMask::NameToLayer("TouchZone");
  if (existing >= 0) return existing;
  for (int layer = 8; layer < 32; ++layer) {
    if (!engine::LayerMask::LayerToName(layer).empty()) continue;
    engine::LayerMask::SetLayerName(layer, "TouchZone");
    return layer;
  }
  engine::Log::Error("MainMenuScene: no free layer for \"TouchZone\"");
  return 0;
}

// Makes two objects without a parent, the yard and the canvas, and returns both in the Scene;
// removing one does not remove the other. An option left empty falls back to the shipped data or
// the default panel maker.
Scene Build(const Options& options) {
  const PanelMaker panels = options.panels ? options.panels : PanelOf<HUD_PanelFade>();
  const std::shared_ptr<const DogList> breeds = Breeds(options);
  Scene made;

  // The yard: the camera over the dog and the bowls, one model per breed,
  // all hidden until the screen shows the selected one.
  made.yard = GameObject::Create("Yard");
  GameObject* eye = tree::Child(made.yard, "Main Camera");
  eye->SetTag("MainCamera");
  eye->AddComponent<engine::Camera>();
  GameObject* dogs = tree::Child(made.yard, "Dogs");
  const int touchLayer = TouchZoneLayer();
  // The yard the care activities play in: floor, obstacles, the grid, the
  // bowls' spawn points, and the home view the camera takes.
  const HomeYard yard = BuildHomeYard(made.yard);
  // The yard has to exist by now: the camera takes its home view, the dogs below take its
  // settings, and the activities further down take its spawn points.
  PlaceCamera(eye->transform(), yard.homeView);
  // Adds one child per breed in list order, so a child's index matches its breed's index. A breed
  // whose model name is empty or whose model cannot be made gets a bare placeholder object, which
  // keeps the later breeds from moving up a place. A null list gives an empty loop.
  for (const DogInfo& info : breeds ? breeds->list : std::vector<DogInfo>{}) {
    GameObject* model = info.dogPrefabMainMenu.empty() ? nullptr : DogModel::Create(info.dogPrefabMainMenu, dogs->transform());
    if (!model) {
      engine::Log::Error("MainMenuScene: the home model of dog " + std::to_string(info.id) + " not found!");
      model = tree::Child(dogs, "Dog" + std::to_string(info.id));
    }
    // Where a tap lands on the dog.
    GameObject* zone = tree::Child(model, "TouchZone");
    zone->SetLayer(touchLayer);
    // A sphere of radius 0.6 centred 0.5 above the model's origin, so it spans local heights from
    // -0.1 to 1.1. It sits on its own child, which lets the zone have the touch layer without
    // moving the model to it.
    auto* body = zone->AddComponent<engine::SphereCollider>();
    body->SetCenter({0, 0.5f, 0});
    body->SetRadius(0.6f);
    SetUpHomeDog(model, info.developmentName, yard.settings);
    model->SetActive(false);
  }

  // The canvas and the screen on it.
  GameObject* canvas = made.root = GameObject::Create("MainMenu");
  canvas->AddComponent<engine::Canvas>();
  canvas->SetActive(false);  // the screen starts once it is wired
  HUD_SoundManager* sounds = canvas->AddComponent<HUD_SoundManager>();
  HUD_MainMenu* screen = made.screen = canvas->AddComponent<HUD_MainMenu>();
  // These fields come before the builders below, because BuildGift copies the breeds and the skill
  // set from the screen and BuildUpgradeScreens is passed the screen's skill set.
  screen->dogList = breeds;
  screen->dogsParent = dogs;
  screen->skillSet = options.skills ? options.skills : SkillSetScriptable::Shipped();
  // Filled in the same order as the models above, so one index serves for both the picture and the
  // model of a breed.
  for (const DogInfo& info : breeds ? breeds->list : std::vector<DogInfo>{}) screen->dogHomeButtons.push_back(info.dogButton);
  screen->CountryFileCSV = options.countryTable.empty() ? CountryFlags::ShippedTable() : options.countryTable;
  // The dog's touch zones: the wash's and the exercise's colliders, and the
  // zone a tap lands on (the body where no zone of its own is hit).
  screen->hooks.setTouchColliders = [](GameObject* model, bool wash, bool exercise) {
    if (DogTouchableZones* zones = model ? model->GetComponent<DogTouchableZones>() : nullptr) {
      zones->SetActiveWashColliders(wash);
      zones->SetActiveExerciseColliders(exercise);
    }
  };
  // Callers of this hook do not see NONE: a null model, a model without zones, and a hit outside
  // its zones all come back as BODY. The hook therefore cannot tell a miss from a tap on the body.
  screen->hooks.touchZoneOf = [](GameObject* model, const engine::Collider* hit) {
    const DogTouchableZones* zones = model ? model->GetComponent<DogTouchableZones>() : nullptr;
    const TouchZone zone = zones ? zones->GetTouchZoneMainMenu(hit) : TouchZone::NONE;
    return zone == TouchZone::NONE ? TouchZone::BODY : zone;
  };

  // The header.
  PanelFade* header = PanelOn(canvas, "Header", panels, true);
  GameObject* h = header->gameObject();
  screen->playerDataPanel = header;
  screen->playerName = tree::Label(h, "Name", "");
  screen->playerLevel = tree::Label(h, "Level", "");
  screen->eloText = tree::Label(h, "Elo", "");
  screen->flagImage = tree::Node<engine::Image>(h, "Flag");
  screen->rectPlayerData = h->AddComponent<engine::RectTransform>();
  GameObject* currencies = tree::Child(canvas, "Currencies");
  screen->rectCurrencyData = currencies->AddComponent<engine::RectTransform>();
  // Bones are the soft coin and coins the hard one. The screen keeps just the bone counter; the
  // coin counter is kept in the Scene and passed to BuildShop later.
  made.bones = Counter(currencies, "Bones", CoinIndicator::CoinType::SOFTCOIN);
  made.coins = Counter(currencies, "Coins", CoinIndicator::CoinType::HARDCOIN);
  screen->softCoinIndicator = made.bones;
  // The flying pictures are made once, three bones and a crown, and wait hidden beside the counter
  // they belong to. The animation gets the bone counter's object, so the counters must be built
  // first.
  auto* flight = currencies->AddComponent<BonesToCounterAnimation>();
  flight->boneCounter = made.bones->gameObject();
  for (int i = 0; i < 3; ++i) {
    GameObject* bone = tree::Node<engine::Image>(currencies, "FlyingBone" + std::to_string(i))->gameObject();
    bone->SetActive(false);
    flight->bones.push_back(bone);
  }
  flight->crown = tree::Node<engine::Image>(currencies, "FlyingCrown")->gameObject();
  flight->crown->SetActive(false);

  // The home view.
  PanelFade* home = PanelOn(canvas, "Home", panels, true);
  GameObject* v = home->gameObject();
  screen->mainMenuPanel = home;
  engine::Button* play = tree::ButtonOn(v, "Play", Localized("MAIN_PLAY"));
  play->interactable = false;  // until signed in
  // The listeners in this function capture the plain screen pointer. The buttons hang under the
  // same canvas that carries the screen, so they live in one tree, unlike the gift hooks, which
  // join the yard and the canvas through Refs.
  play->onClick.AddListener(screen, "OnClickButton", [screen] { screen->OnClickButton(); });
  screen->playButton = play;
  screen->playButtonText = tree::Find<engine::Text>(play->gameObject(), "Text");
  screen->rectTransformDogSelectorAndPlay = v->AddComponent<engine::RectTransform>();

  GameObject* carousel = tree::Child(v, "Carousel");
  screen->homeButton = tree::Node<engine::Image>(carousel, "HomeDog");
  engine::Button* next = tree::ButtonOn(carousel, "NextDog", ">");
  next->onClick.AddListener(screen, "SelectNextDog", [screen] { screen->SelectNextDog(); });
  screen->nextDogSprite = tree::Node<engine::Image>(next->gameObject(), "Picture");
  engine::Button* previous = tree::ButtonOn(carousel, "PreviousDog", "<");
  previous->onClick.AddListener(screen, "SelectPreviousDog", [screen] { screen->SelectPreviousDog(); });
  screen->previousDogSprite = tree::Node<engine::Image>(previous->gameObject(), "Picture");

  GameObject* panel = tree::Child(v, "DogPanel");
  // The labels of this panel start empty and the images without a picture. This part just decides
  // which node each field of the screen points to; the values have to come from the screen.
  screen->dogName = tree::Label(panel, "Name", "");
  screen->dogRace = tree::Label(panel, "Race", "");
  screen->dogLevel = tree::Label(panel, "Level", "");
  screen->dogGenderImage = tree::Node<engine::Image>(panel, "Sex");
  screen->dogFeelingState = tree::Label(panel, "State", "");
  GameObject* cards = tree::Child(panel, "Cards");
  screen->dogCardsAvailables = tree::Label(cards, "Owned", "");
  screen->dogCardsRequirements = tree::Label(cards, "Needed", "");
  screen->dogCardsImage = tree::Node<engine::Image>(cards, "Card");
  screen->dogCardsArrowImage = tree::Node<engine::Image>(cards, "Arrow");
  screen->dogCardsProgressFillbar = tree::Node<engine::Image>(cards, "Bar");
  screen->dogBonestickRequirements = tree::Label(panel, "BonesNeeded", "");
  GameObject* stats = tree::Child(panel, "Stats");
  screen->statSpeed = tree::Node<engine::Image>(stats, "Speed");
  screen->statSpeedText = tree::Label(stats, "SpeedText", "");
  screen->statCapacity = tree::Node<engine::Image>(stats, "Capacity");
  screen->statCapacityText = tree::Label(stats, "CapacityText", "");
  screen->statSplash = tree::Node<engine::Image>(stats, "Splash");
  screen->statSplashText = tree::Label(stats, "SplashText", "");
  GameObject* skills = tree::Child(panel, "Skills");
  screen->skill1Image = tree::Node<engine::Image>(skills, "Skill1");
  screen->skill1Cost = tree::Label(skills, "Skill1Cost", "");
  screen->skill2Image = tree::Node<engine::Image>(skills, "Skill2");
  screen->skill2Cost = tree::Label(skills, "Skill2Cost", "");
  screen->skill3Image = tree::Node<engine::Image>(skills, "Skill3");
  screen->skill3Cost = tree::Label(skills, "Skill3Cost", "");
  GameObject* feelings = tree::Child(panel, "Feelings");
  screen->loveIndicator = tree::Label(feelings, "Love", "");
  screen->joyIndicator = tree::Label(feelings, "Joy", "");
  screen->disciplineIndicator = tree::Label(feelings, "Discipline", "");
  GameObject* own = tree::Child(panel, "DogSkill");
  screen->dogSkillFrame = tree::Node<engine::Image>(own, "Frame");
  screen->dogSkillCost = tree::Label(own, "Cost", "");
  screen->dogSkillParam1_Name = tree::Label(own, "Param1Name", "");
  screen->dogSkillParam1_Value = tree::Label(own, "Param1Value", "");
  screen->dogSKillParam1_Improvement = tree::Label(own, "Param1Improvement", "");
  screen->dogSkillParam2_Name = tree::Label(own, "Param2Name", "");
  screen->dogSkillParam2_Value = tree::Label(own, "Param2Value", "");
  screen->dogSKillParam2_Improvement = tree::Label(own, "Param2Improvement", "");
  GameObject* activities = tree::Child(v, "Activities");
  screen->activitiesButtonPanel = activities;
  screen->rectTransformActivities.push_back(activities->AddComponent<engine::RectTransform>());
  static const auto grey = std::make_shared<engine::Material>("UI/GrayScale");
  using Type = EnumKorvane::DogActivities;
  // A table of pointers to members: each row names the screen's button field, its image field and
  // the method a press calls. A further care button of this kind needs one more row. The gift is
  // built apart because it has another class, crowns and an info button.
  const struct {
    const char* name;
    Type type;
    const char* text;
    engine::Ref<HUD_ActivityButton> HUD_MainMenu::*button;
    engine::Ref<engine::Image> HUD_MainMenu::*image;
    void (HUD_MainMenu::*give)();
  } careButtons[] = {
      {"Food", Type::FOOD, "CARE_FOOD", &HUD_MainMenu::foodActivityButton, &HUD_MainMenu::foodActivityImage,
       &HUD_MainMenu::GiveDogFood},
      {"Water", Type::WATER, "CARE_WATER", &HUD_MainMenu::waterActivityButton, &HUD_MainMenu::waterActivityImage,
       &HUD_MainMenu::GiveDogDrink},
      {"Wash", Type::WASH, "CARE_WASH", &HUD_MainMenu::washActivityButton, &HUD_MainMenu::washActivityImage,
       &HUD_MainMenu::GiveDogWash},
      {"Exercise", Type::EXERCISE, "CARE_EXERCISE", &HUD_MainMenu::exerciseActivityButton,
       &HUD_MainMenu::exerciseActivityImage, &HUD_MainMenu::GiveDogExercise},
  };
  for (const auto& b : careButtons) {
    HUD_ActivityButton* care = MakeActivityButton<HUD_ActivityButton>(activities, b.name, b.type, Localized(b.text), grey);
    screen->*b.button = care;
    screen->*b.image = care->activityIcon;
    // The method pointer is copied into the lambda. The table is a local of Build and is gone when
    // a press arrives, so capturing the row by reference would leave the listener reading dead
    // memory.
    care->gameObject()->GetComponent<engine::Button>()->onClick.AddListener(screen, b.name,
                                                                     [screen, give = b.give] { (screen->*give)(); });
  }
  auto* gift = MakeActivityButton<HUD_ActivityGiftButton>(activities, "Gift", Type::GIFT, Localized("CARE_GIFT"), grey);
  gift->crownsPanel = tree::Child(gift->gameObject(), "Crowns");
  gift->crownsText = tree::Label(gift->crownsPanel.Get(), "Text", "");
  for (int i = 0; i < 3; ++i)
    gift->crowns.emplace_back(tree::Node<engine::Image>(gift->crownsPanel.Get(), "Crown" + std::to_string(i)));
  GameObject* giftInfo = tree::Child(v, "GiftInfo");
  tree::Label(giftInfo, "Text", Localized("CARE_GIFT_INFO"));
  giftInfo->SetActive(false);
  // The tutorial event is raised before the unlock, so its listeners hear of the press ahead of
  // anything UnlockGift changes. The icon on the same button has its own listener, which shows the
  // info instead.
  gift->gameObject()->GetComponent<engine::Button>()->onClick.AddListener(screen, "UnlockGift", [screen, giftInfo] {
    Zelvo::Raise(UsedEvents::Tutorial_Gift_Onclick);
    screen->UnlockGift(giftInfo);
  });
  gift->iconButton->onClick.AddListener(screen, "ShowInfoGift", [screen, giftInfo] { screen->ShowInfoGift(giftInfo); });
  screen->giftActivityButton = gift;

  // While an activity runs, and the rewarded bonus offer after it.
  screen->activitiesPanel = PanelOn(canvas, "Activity", panels, false);
  PanelFade* offer = PanelOn(canvas, "BonusOffer", panels, false);
  GameObject* o = offer->gameObject();
  screen->panelAds = offer;
  screen->activityIcon = tree::Node<engine::Image>(o, "Icon");
  screen->rewardedBonus = tree::Label(o, "Factor", "");
  // The tick, the bone and the close button are panels of their own inside the offer, and each
  // starts hidden. Showing the offer alone brings up its icon, texts and watch button; the screen
  // can then show the other three one by one.
  screen->panelAdsTick = PanelOn(o, "Tick", panels, false);
  screen->panelAdsBoneImage = PanelOn(o, "Bone", panels, false);
  screen->bonesAcquiredFromActivity = tree::Label(o, "Bones", "");
  engine::Button* watch = tree::ButtonOn(o, "Watch", Localized("CARE_BONUS_WATCH"));
  watch->onClick.AddListener(screen, "WathRewardedAd", [screen] { screen->WathRewardedAd(); });
  screen->panelAdsVideoButton = watch->gameObject();
  PanelFade* close = PanelOn(o, "Close", panels, false);
  tree::ButtonOn(close->gameObject(), "Button", Localized("CARE_BONUS_CLOSE"))
      ->onClick.AddListener(screen, "HideRewarededAdPanel", [screen] { screen->HideRewarededAdPanel(); });
  screen->panelAdsCloseButton = close;
  engine::Text* careMessage = tree::Label(canvas, "CareMessage", "");
  careMessage->gameObject()->SetActive(false);
  screen->careMessage = careMessage;

  // The food and water activities, each beside its bowl's spawn point.
  auto* food = tree::Child(made.yard, "Food Activity");
  // Switched off before the component is added, so the activity does not start before Configure
  // has given it its settings and place. The water, wash and exercise objects follow the same
  // order, and all four are still off when Build returns.
  food->SetActive(false);
  screen->foodActivity = food->AddComponent<FoodActivity>();
  screen->foodActivity->Configure(yard.settings, yard.foodSpawn);
  auto* water = tree::Child(made.yard, "Water Activity");
  water->SetActive(false);
  screen->waterActivity = water->AddComponent<WaterActivity>();
  screen->waterActivity->Configure(yard.settings, yard.waterSpawn);
  // The wash and the exercise; the home dog is handed to each once it starts.
  auto* washGo = tree::Child(made.yard, "Wash Activity");
  washGo->SetActive(false);
  auto* wash = washGo->AddComponent<WashActivity>();
  wash->Configure(yard.settings, yard.dogSpot);
  screen->washActivity = wash;
  // The hook receives the base type, so the cast checks that the activity really is the wash.
  // Another activity, or no model, is ignored. The exercise hook below works the same way but
  // hands over the animator and the sounds.
  screen->hooks.handOverWash = [](DogActivity* activity, GameObject* model) {
    auto* washing = dynamic_cast<WashActivity*>(activity);
    if (!washing || !model) return;
    washing->SetZones(model->GetComponent<DogTouchableZones>());
    washing->SetDog(model->GetComponent<AI_DogActivities>());
  };
  auto* exerciseGo = tree::Child(made.yard, "Exercise Activity");
  exerciseGo->SetActive(false);
  auto* exercise = exerciseGo->AddComponent<ExerciseActivity>();
  exercise->Configure(yard.settings, yard);
  screen->exerciseActivity = exercise;
  screen->hooks.handOverExercise = [](DogActivity* activity, GameObject* model) {
    auto* fetch = dynamic_cast<ExerciseActivity*>(activity);
    if (!fetch || !model) return;
    fetch->SetDog(model->GetComponent<DogAnimator>(), model->GetComponent<DogSounds>());
  };
  BuildGift(made.yard, screen, sounds);
  BuildFeels(made.yard, canvas, eye, made, panels);

  // The matchmaking wait. Its cancel stops the search and brings the home
  // view back, with the tab bar and the header.
  PanelFade* waiting = PanelOn(canvas, "Matchmaking", panels, false);
  screen->matchmakingPanel = waiting;
  tree::Label(waiting->gameObject(), "Searching", Localized("MATCHMAKING_SEARCHING"));
  engine::Button* cancel = tree::ButtonOn(waiting->gameObject(), "Cancel", Localized("MATCHMAKING_CANCEL"));
  // The search is stopped before the panels come back, and going to the home tab is the last call.
  // Hiding the wait is left to the screen's own methods, since nothing here touches the panel.
  cancel->onClick.AddListener(screen, "CancelMatchmaking", [screen] {
    screen->CancelMatchmaking();
    screen->OnMatchMakingCanceled();
    screen->ShowNavigation(true);
    screen->ShowPlayerData(true);
    screen->NavigationOnClickHome();
  });

  // The tab bar; the shop and shelter tabs are authored locked.
  PanelFade* bar = PanelOn(canvas, "Navigation", panels, true);
  screen->navigationPanel = bar;
  GameObject* homeTab = Tab(bar->gameObject(), "HomeTab", Localized("NAV_HOME"), false);
  GameObject* shelterTab = Tab(bar->gameObject(), "ShelterTab", Localized("NAV_SHELTER"), true);
  GameObject* shopTab = Tab(bar->gameObject(), "ShopTab", Localized("NAV_SHOP"), true);
  homeTab->GetComponent<engine::Button>()->onClick.AddListener(screen, "NavigationOnClickHome",
                                                               [screen] { screen->NavigationOnClickHome(); });
  shelterTab->GetComponent<engine::Button>()->onClick.AddListener(
      screen, "NavigationOnClickDogShelter", [screen] { screen->NavigationOnClickDogShelter(); });
  shopTab->GetComponent<engine::Button>()->onClick.AddListener(screen, "NavigationOnClickShop",
                                                               [screen] { screen->NavigationOnClickShop(); });
  screen->homeGO = homeTab;
  screen->dogShelterGO = shelterTab;
  screen->shopPanelGO = shopTab;
  screen->homeText = tree::Find(homeTab, "Label");
  screen->dogShelterText = tree::Find(shelterTab, "Label");
  screen->shopPanelText = tree::Find(shopTab, "Label");
  // The three fields ending in YetToolTip get the "Marker" of the active tab, not the hint of a
  // locked one. The hint is "DisabledTooltip", which the home tab lacks because it is built as not
  // lockable, so there is no third field for it.
  screen->homeYetToolTip = tree::Find(homeTab, "Marker");
  screen->dogShelterYetToolTip = tree::Find(shelterTab, "Marker");
  screen->shopYetToolTip = tree::Find(shopTab, "Marker");
  screen->dogShelterDisabledTooltip = tree::Find(shelterTab, "DisabledTooltip");
  screen->shopDisabledTooltip = tree::Find(shopTab, "DisabledTooltip");

  // The shop and the shelter: their content comes with their own code.
  PanelFade* shop = PanelOn(canvas, "Shop", panels, false);
  screen->shopPanel = shop;
  screen->rectShop = shop->gameObject()->AddComponent<engine::RectTransform>();
  screen->shopContentTransform = tree::Node<engine::RectTransform>(shop->gameObject(), "Content");
  PanelFade* shelter = PanelOn(canvas, "Shelter", panels, false);
  screen->dogShelterPanel = shelter;
  screen->rectDogShelter = shelter->gameObject()->AddComponent<engine::RectTransform>();
  screen->dogShelterContentTransform = tree::Node<engine::RectTransform>(shelter->gameObject(), "Content");

  // The panels other code fills in.
  OptionsPanelSetup optionsSetup;
  optionsSetup.dogs = breeds;
  OptionsPanel* optionsPanel = BuildOptionsPanel(canvas, optionsSetup);
  // The callback names the screen as its owner and lets the options panel refresh the dog's
  // details without knowing the screen's type. BuildOptionsPanel takes no panel maker, so the fade
  // is fetched from the finished object.
  optionsPanel->refreshHome = Zelvo::Callback<>(screen, [screen] { screen->RefreshDogInfo(); });
  screen->optionsPanel = optionsPanel->gameObject()->GetComponent<HUD_PanelFade>();
  screen->debugPanel = PanelOn(canvas, "Debug", panels, false);
  screen->dogAdoptedPanel = PanelOn(canvas, "DogAdopted", panels, false);

  // The shelter's adoption, the shop, their shortage pop-ups and the adoption ceremony.
  const ShortagePopups shortage = BuildShortagePopups(canvas, screen, panels);
  made.notEnoughBones = shortage.bones;
  made.shelter = BuildDogShelter(shelter, screen, shortage.bones, panels, breeds, ShippedShelterLook(breeds.get())).controller;
  const UpgradeScreens upgrades =
      BuildUpgradeScreens(canvas, shelter, screen, shortage.bones, panels, breeds, screen->skillSet, nullptr);
  made.shelterUpgrades = upgrades.shelter;
  made.upgradePanels = upgrades.home;
  made.upgradeDone = upgrades.done;
  made.shop = BuildShop(shop, sounds, shortage.bones, made.coins, panels, breeds, ShippedShopLook()).controller;
  made.ceremony = BuildAdoptionCeremony(screen->dogAdoptedPanel.Get(), screen, panels, ShippedCeremonyCamera());

  // Information pop-ups: the info of the play button, and the two closers.
  GameObject* playInfo = tree::Child(v, "PlayInfo");
  tree::Label(playInfo, "Text", Localized("MAIN_PLAY_INFO"));
  playInfo->SetActive(false);
  engine::Button* info = tree::ButtonOn(v, "PlayInfoButton", "?");
  info->onClick.AddListener(screen, "ShowInfoButton", [screen, playInfo] { screen->ShowInfoButton(playInfo); });
  engine::Button* closeInfo = tree::ButtonOn(canvas, "CloseInfo", "");
  closeInfo->onClick.AddListener(screen, "CloseInfo", [screen] { screen->CloseInfo(); });
  closeInfo->gameObject()->SetActive(false);
  screen->closeInfoButton = closeInfo->gameObject();
  engine::Button* closeOnly = tree::ButtonOn(canvas, "CloseOnlyInfo", "");
  closeOnly->onClick.AddListener(screen, "CloseInfo", [screen] { screen->CloseInfo(); });
  closeOnly->gameObject()->SetActive(false);
  screen->closeOnlyInfoButton = closeOnly->gameObject();

#if GLORP_DEBUG_TOOLS
  // The hacks, behind their own toggle.
  GameObject* hacks = tree::Child(canvas, "Hacks");
  hacks->SetActive(false);
  screen->hacks = hacks;
  // The toggle sits on the canvas and not inside "Hacks". That object starts switched off, so a
  // button within it could not be pressed to open it.
  tree::ButtonOn(canvas, "ToggleHacks", "Hacks")
      ->onClick.AddListener(screen, "ToggleHacks", [screen] { screen->ToggleHacks(); });
  const struct {
    const char* name;
    void (HUD_MainMenu::*call)();
  } hackButtons[] = {{"Hack_TutorialIntro", &HUD_MainMenu::Hack_TutorialIntro},
                     {"Hack_TutorialGameplay", &HUD_MainMenu::Hack_TutorialGameplay},
                     {"Hack_TutorialSkill", &HUD_MainMenu::Hack_TutorialSkill},
                     {"TestPostMatchMinigames", &HUD_MainMenu::TestPostMatchMinigames},
                     {"Hack_GetMoney", &HUD_MainMenu::Hack_GetMoney},
                     {"Hack_DogState", &HUD_MainMenu::Hack_DogState}};
  for (const auto& hack : hackButtons)
    tree::ButtonOn(hacks, hack.name, hack.name)
        ->onClick.AddListener(screen, hack.name, [screen, call = hack.call] { (screen->*call)(); });
  // Makes buttons for the inputs 0, 1 and 2. The number is captured by value; a reference would
  // point at a loop variable that no longer exists when the button is pressed.
  for (int input = 0; input < 3; ++input)
    tree::ButtonOn(hacks, "SelectInput" + std::to_string(input), "Input " + std::to_string(input))
        ->onClick.AddListener(screen, "SelectInput", [screen, input] { screen->SelectInput(input); });
#endif

  // Has to stay the last step. The screen's start already uses what was wired above, such as the
  // openGift hook for a stored gift, so a field or hook set after this line would be missing when
  // it is needed.
  canvas->SetActive(true);
  return made;
}

}  // namespace MainMenuScene
