/*
 * Drives the home screen without a person: it starts a backend in the process, signs a device
 * player in, loads the home scene and prints what its labels and buttons show. The steps share one
 * Run. StartServices fills its services and loader, and AttachHome fills its home pointers, so
 * both must have succeeded before a step that reads the screen. Requests answer through callbacks
 * that set local flags, and the steps wait by advancing the world until a flag is set. A failure
 * is noted in the Run and stops the chain, and Finish then closes the services and turns the note
 * into the exit code.
 */
#include "game/screens/demo/home_demo.h"

#include <chrono>
#include <cstdio>
#include <optional>
#include <sstream>
#include <string>
#include <thread>

#include "engine/app/application.h"
#include "engine/app/log.h"
#include "engine/input/input.h"
#include "engine/objects/world.h"
#include "engine/render/camera.h"
#include "engine/time/time.h"
#include "engine/ui/tree.h"
#include "engine/ui/ui_driver.h"
#include "framework/core/date_time.h"
#include "framework/core/notifications.h"
#include "framework/services/demo/demo_root.h"
#include "framework/services/i18n/localization_manager.h"
#include "game/foundation/data_manager.h"
#include "game/foundation/dog_animator.h"
#include "game/foundation/dog_list.h"
#include "game/foundation/main_game.h"
#include "game/foundation/scene_loader.h"
#include "game/foundation/scenes_names.h"
#include "game/foundation/used_events.h"
#include "game/match/level_match.h"
#include "game/online/game_sparks_manager.h"
#include "game/screens/coin_indicator.h"
#include "game/screens/demo/options_demo.h"
#include "game/screens/gameplay_scene.h"
#include "game/screens/hud_main_menu.h"
#include "game/screens/upgrade_panels.h"

namespace HomeDemo {

namespace {

namespace tree = engine::tree;

// A missing label gives "(none)", while a label that is there but blank gives an empty string;
// PrintHeader relies on that difference for the player's name.
std::string TextAt(const engine::GameObject* root, std::string_view path) {
  const engine::Text* label = tree::Find<engine::Text>(root, path);
  return label ? label->text : std::string("(none)");
}

std::string SpriteAt(const engine::GameObject* root, std::string_view path) {
  const engine::Image* image = tree::Find<engine::Image>(root, path);
  return image ? std::string(image->sprite) : std::string("(none)");
}

// Alpha is ignored. Green and red must match exactly, but orange accepts a green channel strictly
// between 0.6 and 0.7: (1, 0.65, 0) reads "orange", while (1, 0.5, 0) falls through to "(1.00,
// 0.50, 0.00)".
std::string ColourName(const engine::Color& c) {
  if (c.r == 0 && c.g == 1 && c.b == 0) return "green";
  if (c.r == 1 && c.g == 0 && c.b == 0) return "red";
  if (c.r == 1 && c.b == 0 && c.g > 0.6f && c.g < 0.7f) return "orange";
  char text[64];
  std::snprintf(text, sizeof text, "(%.2f, %.2f, %.2f)", c.r, c.g, c.b);
  return text;
}

// Reads through the global data manager, so it may be called only while that is set; Finish checks
// the pointer first for this reason.
Data::GameData& Record() { return Comp::MainGame::dataManager->GameData(); }

// Device local time as UTC milliseconds for the manual clock (its zone offset applied).
std::int64_t LocalToUtcMs(const Zelvo::DateTime& local, int offsetMinutes) {
  // A tick is 100 ns, so 10,000 of them make a millisecond. The zone offset is then taken off:
  // 15:00 local with an offset of 60 loses 3,600,000 ms and becomes 14:00 UTC.
  return (local.Ticks() - Zelvo::DateTime::UnixEpochTicks) / 10'000 - std::int64_t{offsetMinutes} * 60'000;
}

constexpr int kOffsetMinutes = 60;  // the demonstration's device: one hour east of UTC

}  // namespace

// Visibility is asked before clickability, so "greyed" means a button that is on the screen but
// takes no tap.
std::string ButtonState(const engine::Button* button) {
  if (!button) return "missing";
  if (!engine::UiDriver::IsShown(button->gameObject())) return "hidden";
  return engine::UiDriver::IsClickable(button) ? "shown" : "greyed";
}

// ---- the run ----

bool Run::Until(const std::function<bool()>& done, int maxFrames) {
  // The condition is asked before each frame and once more after the last, so one that already
  // holds costs no frame. The default of 300 frames is ten seconds of game time, however little
  // real time they take.
  for (int frame = 0; frame < maxFrames; ++frame) {
    if (done()) return true;
    engine::World::Get().Step(1.0f / 30.0f);
  }
  return done();
}

// The condition never holds, so exactly the given number of frames is run.
void Run::Frames(int frames) { Until([] { return false; }, frames); }

void Run::Step(const std::string& title) { *out << "\n== " << ++steps << ". " << title << " ==\n"; }

void Run::Fail(const std::string& what) {
  *out << "FAILED: " << what << "\n";
  // This only records the failure; the caller still has to return or skip what depends on the
  // failed step.
  failed = true;
}

// ---- set-up ----

bool StartServices(Run& run) {
  run.Step("Start");
  Net::GameServices::Options options;
  options.backendClock = true;
  options.root = "HomeDemo";
  // Nobody else plays in this process: computer rivals take the empty
  // places after a second of waiting.
  options.matchmaking.rivalsAfterSeconds = 1;
  // The hook runs after the defaults are set, so it can override them, and before the options are
  // moved into Start, after which they must not be read again.
  if (run.configure) run.configure(options);
  run.services = Net::GameServices::Start(std::move(options));
  if (!run.services) {
    run.Fail("the backend could not start under " + engine::Application::DataPath().string());
    return false;
  }
  engine::GameObject* root = run.services->Root();
  // The loader added below sits on this object, which therefore has to survive the scene changes
  // that the loader itself makes.
  engine::DontDestroyOnLoad(root);
  // The texts in English, as a device set to it shows them: a manager of
  // the game's root, where the screens' localised labels look for it.
  Zelvo::Demo::EnsureRoot();
  auto* i18n = Zelvo::Game::AddManager<Zelvo::I18n::LocalizationManager>({std::string("Localization"), std::string()});
  i18n->LoadLanguage(std::string("English"));
  run.services->Fields().Set(Comp::MainGame::i18nManager, i18n);
  run.loader = root->AddComponent<SceneLoader>();
  run.loader->Initialize({});
  run.services->Fields().Set(Comp::MainGame::sceneLoader, run.loader);
  // The catalogue is loaded before the player's record is touched, because the record is indexed
  // against it below.
  run.dogs = DogList::Load("Dogs/DogList");
  if (!run.dogs) {
    run.Fail("the dog catalogue could not be read");
    return false;
  }
  Data::DataManager& data = run.services->Record();
  data.dogList = run.dogs;
  data.GameData().RefreshDogIndexing(*run.dogs);
  engine::World& world = engine::World::Get();
  // A negative index means the scene is not in the build yet. Checking first keeps a scene that is
  // already registered from being added a second time.
  if (world.BuildIndexOf(ScenesNames::MainMenu) < 0)
    world.AddSceneToBuild(std::string(ScenesNames::MainMenu), [](engine::Scene&) { MainMenuScene::Build(); });
  if (world.BuildIndexOf(ScenesNames::DefaultGameplay) < 0)
    world.AddSceneToBuild(std::string(ScenesNames::DefaultGameplay), [&run](engine::Scene& scene) {
      // PlayMatch takes a non-empty name as the sign that this builder has run. The builder holds
      // the Run by reference, so the Run must still exist whenever this scene is loaded.
      run.matchScene = scene.name();
      GameplayScene::Build();
    });
  *run.out << "Backend in this process, data under " << engine::Application::DataPath().string() << "\n";
  *run.out << "Catalogue: " << run.dogs->list.size() << " dogs\n";
  return true;
}

bool SignIn(Run& run) {
  run.Step("Sign-in");
  Net::GameSparksManager& online = run.services->Manager();
  // Two requests are chained: the account is read only after the sign-in is accepted. "done" ends
  // the wait on either outcome, and "ok" is set by the read alone, so a refused sign-in leaves it
  // false.
  bool done = false, ok = false;
  online.DeviceLoginPlayer(Net::GameSparksClient::AuthenticationCallback([&](const platform::AuthenticationResponse& r) {
    *run.out << "sent: device sign-in; answered: " << (r.HasErrors() ? "refused " + r.Errors().dump() : "signed in")
             << "\n";
    // Ending the wait here reports a refusal at once instead of after the full 300 frames.
    if (r.HasErrors()) {
      done = true;
      return;
    }
    online.RetrieveDogData(Zelvo::Callback<bool>([&](bool read) {
      ok = read;
      done = true;
    }));
  }));
  // A wait that runs out and a read that reports failure both end here.
  if (!run.Until([&] { return done; }) || !ok) {
    run.Fail("the account could not be read");
    return false;
  }
  *run.out << "sent: account read; answered: \"" << online.DisplayName() << "\", ELO " << Record().EloPoints
           << ", bones " << Record().SoftCurrency << ", coins " << Record().HardCurrency << "\n";
  return true;
}

bool EnsureAdoptedDog(Run& run) {
  // Needs a completed SignIn, since the choice rests on the dogs in the record just read. The
  // first adopted dog found is enough, and then nothing is sent, which makes the step repeatable
  // on the same data folder.
  run.Step("The player's dog");
  for (const Data::PlayerDogData& dog : Record().DogsData)
    if (dog.adopted) {
      *run.out << "Already adopted: #" << dog.id << " \"" << dog.name << "\"\n";
      return true;
    }
  // The intro tutorial adopts the first dog; without it the demonstration does.
  *run.out << "No adopted dog: the demonstration adopts the free first dog itself (the intro tutorial's step)\n";
  // Same pattern as in SignIn: "done" says an answer came and "ok" says what it was.
  bool done = false, ok = false;
  run.services->Manager().UnlockDog(0, "Biscuit", EnumKorvane::DogSex::GIRL, "Tutorial",
                                    Zelvo::Callback<bool>([&](bool unlocked) {
                                      ok = unlocked;
                                      done = true;
                                    }));
  if (!run.Until([&] { return done; }) || !ok) {
    run.Fail("UNLOCK_DOG was refused");
    return false;
  }
  *run.out << "sent: UNLOCK_DOG {DOG_ID 0, DOG_NAME \"Biscuit\", DOG_SEX F}; answered: unlocked\n";
  // Lets requests still in flight finish, so that the next step starts from a settled record. The
  // result is not checked: if the limit is reached, the run simply goes on.
  run.Until([&] { return platform::BackendClient::Instance().Outstanding() == 0; });
  return true;
}

bool OpenHome(Run& run) {
  run.Step("Home");
  // A load again replaces the home scene open: its screen is not the new one.
  const engine::Ref<HUD_MainMenu> before = engine::World::Get().FindObjectOfType<HUD_MainMenu>();
  // These pointers lead into the screen about to be replaced, so they are cleared before the load;
  // AttachHome fills them again.
  run.home = {};
  run.loader->LoadScene(ScenesNames::MainMenu, 0);
  return AttachHome(run, before.Get());
}

bool AttachHome(Run& run, HUD_MainMenu* replaced) {
  const engine::Ref<HUD_MainMenu> before = replaced;
  // During a load the old screen may still be the one found, so finding a screen is not enough: it
  // must differ from the replaced one. With no screen to replace, the first one found will do.
  const auto loaded = [&] {
    const HUD_MainMenu* found = engine::World::Get().FindObjectOfType<HUD_MainMenu>();
    return found && found != before.Get();
  };
  if (!run.Until(loaded)) {
    run.Fail("the home scene did not load");
    return false;
  }
  HUD_MainMenu* screen = engine::World::Get().FindObjectOfType<HUD_MainMenu>();
  run.home.screen = screen;
  run.home.root = screen->gameObject();
  // The yard is the parent of the object that holds the dogs; it stays unset when the screen has
  // no such holder.
  if (engine::GameObject* dogs = screen->dogsParent.Get()) run.home.yard = dogs->transform()->parent()->gameObject();
  // The parts are looked up by path below the screen's root, so a renamed object in the scene has
  // to be renamed here too.
  run.home.bones = tree::Find<CoinIndicator>(run.home.root, "Currencies/Bones");
  run.home.coins = tree::Find<CoinIndicator>(run.home.root, "Currencies/Coins");
  run.home.upgradePanels = run.home.root->GetComponent<HomeUpgradePanels>();
  run.home.upgradeDone = tree::Find<UpgradeDogsAndSkills>(run.home.root, "UpgradeDone");
  run.home.shelterUpgrades = tree::Find<DogShelterUpgrades>(run.home.root, "Shelter");
  // One second of game time for the screen's first updates, then a wait for the requests they may
  // have sent, so that the printing steps read settled labels.
  run.Frames(30);
  run.Until([&] { return platform::BackendClient::Instance().Outstanding() == 0; });
  *run.out << "Scene \"" << engine::World::Get().ActiveScene().name() << "\" loaded\n";
  return true;
}

// ---- what the home screen shows ----

void PrintHeader(Run& run) {
  run.Step("Header");
  const engine::GameObject* root = run.home.root;
  const std::string name = TextAt(root, "Header/Name");
  *run.out << "Name: " << (name.empty() ? "(none: a device account has no display name)" : name) << "\n";
  *run.out << "Level: " << TextAt(root, "Header/Level") << "\n";
  *run.out << "ELO: " << TextAt(root, "Header/Elo") << "\n";
  // There are two kinds of nothing here: "(none)" when the image itself is missing, and an empty
  // name, printed as "(none yet)", when the image has no picture.
  const std::string flag = SpriteAt(root, "Header/Flag");
  *run.out << "Flag: " << (flag.empty() ? "(none yet)" : flag) << " (country "
           << (Record().CountryCode && !Record().CountryCode->empty() ? *Record().CountryCode : "not reported") << ")\n";
  *run.out << "Bones: " << TextAt(root, "Currencies/Bones/Number") << ", coins "
           << TextAt(root, "Currencies/Coins/Number") << "\n";
  *run.out << "Play button: " << ButtonState(tree::Find<engine::Button>(root, "Home/Play")) << " \""
           << TextAt(root, "Home/Play/Text") << "\"\n";
  // The Marker child's active state tells which tab is open, so each of the three tabs must have
  // one.
  for (const char* tab : {"HomeTab", "ShelterTab", "ShopTab"})
    *run.out << "Tab " << tab << ": "
             << ButtonState(tree::Find<engine::Button>(root, std::string("Navigation/") + tab))
             << (tree::Find(root, std::string("Navigation/") + tab + "/Marker")->activeSelf() ? ", active" : "") << "\n";
}

void PrintDogPanel(Run& run) {
  run.Step("Dog panel");
  const engine::GameObject* panel = tree::Find(run.home.root, "Home/DogPanel");
  // Fetched as a component rather than through TextAt because its colour is printed as well as its
  // text.
  const engine::Text* state = tree::Find<engine::Text>(panel, "State");
  *run.out << "Dog #" << run.home.screen->CurrentDog() << ": " << TextAt(panel, "Name") << ", "
           << TextAt(panel, "Race") << ", level " << TextAt(panel, "Level") << ", sex " << SpriteAt(panel, "Sex") << "\n";
  *run.out << "State: " << (state ? state->text : "") << " (" << (state ? ColourName(state->color) : "") << ")\n";
  *run.out << "Feelings: love " << TextAt(panel, "Feelings/Love") << ", joy " << TextAt(panel, "Feelings/Joy")
           << ", discipline " << TextAt(panel, "Feelings/Discipline") << "\n";
  *run.out << "Stats: speed " << TextAt(panel, "Stats/SpeedText") << ", capacity "
           << TextAt(panel, "Stats/CapacityText") << ", splash " << TextAt(panel, "Stats/SplashText") << "\n";
  *run.out << "Cards: " << TextAt(panel, "Cards/Owned") << " of " << TextAt(panel, "Cards/Needed")
           << ", bones for the next level " << TextAt(panel, "BonesNeeded") << "\n";
  *run.out << "Skills: " << SpriteAt(panel, "Skills/Skill1") << " (" << TextAt(panel, "Skills/Skill1Cost") << "), "
           << SpriteAt(panel, "Skills/Skill2") << " (" << TextAt(panel, "Skills/Skill2Cost") << "), "
           << SpriteAt(panel, "Skills/Skill3") << " (" << TextAt(panel, "Skills/Skill3Cost") << ")\n";
  *run.out << "Own skill: " << SpriteAt(panel, "DogSkill/Frame") << ", cost " << TextAt(panel, "DogSkill/Cost") << ", "
           << TextAt(panel, "DogSkill/Param1Name") << " " << TextAt(panel, "DogSkill/Param1Value") << " ("
           << TextAt(panel, "DogSkill/Param1Improvement") << " at the next level)\n";
}

void PrintCarousel(Run& run) {
  run.Step("Carousel");
  const engine::GameObject* carousel = tree::Find(run.home.root, "Home/Carousel");
  *run.out << "Home tab picture: " << SpriteAt(carousel, "HomeDog") << "\n";
  *run.out << "Next: " << SpriteAt(carousel, "NextDog/Picture") << ", previous: "
           << SpriteAt(carousel, "PreviousDog/Picture") << "\n";
  // Remembered before the tap: ending on the same number means the carousel came round to the same
  // dog. The new number is read straight after the click, with no frame in between.
  const int before = run.home.screen->CurrentDog();
  engine::UiDriver::Click(tree::Find<engine::Button>(carousel, "NextDog"));
  *run.out << "Next arrow tapped: dog #" << run.home.screen->CurrentDog()
           << (run.home.screen->CurrentDog() == before ? " (the only adopted dog: nothing changes)" : "") << "\n";
}

engine::Vector3 DogOnScreen(const Run& run) {
  const engine::Camera* camera = engine::Camera::main();
  // The screen pointer is empty before AttachHome and after PlayMatch has cleared it; both cases
  // end at the centre of the screen below.
  const DogAnimator* dog = run.home.screen ? run.home.screen->GetCurrentDogAnimator() : nullptr;
  if (!camera || !dog) return {engine::Screen::Width() / 2.0f, engine::Screen::Height() / 2.0f, 0};
  // The middle of the body, where the model's tap collider sits.
  return camera->WorldToScreenPoint(dog->transform()->TransformPoint({0, 0.5f, 0}));
}

void TapDog(Run& run, float offsetX) {
  const engine::Vector3 at = DogOnScreen(run);
  // The pointer is placed and one frame is run before the screen's handler is called directly, so
  // the new position is in force by then. The screen is read from the Run after that frame, not
  // before.
  engine::InputDevice::SetMousePosition({at.x + offsetX, at.y, 0});
  run.Frames(1);
  if (HUD_MainMenu* screen = run.home.screen) screen->OnDogTouched(nullptr);
}

void SleepAndWake(Run& run) {
  run.Step("Night");
  // The step depends on moving the time, which only a manual clock allows; without one it is
  // skipped and does not count as a failure.
  if (!run.clock) {
    *run.out << "(the device clock is the system's: skipped)\n";
    return;
  }
  // 22:00 local is set on the clock as 21:00 UTC. The dog's last waking moment is then put two
  // hours earlier, at 20:00, in the same local time.
  const Zelvo::DateTime night = *Zelvo::DateTime::FromParts(2026, 12, 27, 22, 0, 0);
  run.clock->SetUtcNowUnixMs(LocalToUtcMs(night, kOffsetMinutes));
  if (DogFeelings* feelings = &Record().DogsData[static_cast<std::size_t>(run.home.screen->CurrentDog())].feelingsState)
    feelings->timeLastAwake = night - Zelvo::TimeSpan::FromHours(2);
  *run.out << "Local time 22:00\n";
  // 160 frames of 1/30 s are about 5.3 s, just past the check's interval; 150 would land right on
  // it.
  run.Frames(160);  // the 5 s check
  const engine::Text* state = tree::Find<engine::Text>(run.home.root, "Home/DogPanel/State");
  *run.out << "State: " << (state ? state->text : "") << "\n";
  // A reference and not a copy, so that the sleeping state asked after each tap is the live one.
  const Data::PlayerDogData& dog = Record().DogsData[static_cast<std::size_t>(run.home.screen->CurrentDog())];
  // Copied before the first tap, so the loop's limit stays put even if tapping changes the field.
  // One tap more than the count is allowed: with 3 touches the loop makes at most 4 taps, and it
  // stops as soon as the dog is awake.
  const int touches = dog.feelingsState.touchesToWakeUp;
  *run.out << "Asleep: " << (dog.feelingsState.DogIsSleeping() ? "yes" : "no") << ", taps to wake it: " << touches
           << "\n";
  // Taps on the dog, where the scene's camera shows it.
  for (int tap = 1; tap <= touches + 1 && dog.feelingsState.DogIsSleeping(); ++tap) {
    TapDog(run);
    *run.out << "Tap " << tap << ": " << (dog.feelingsState.DogIsSleeping() ? "still asleep" : "awake") << "\n";
  }
  *run.out << "State: " << (state ? state->text : "") << "\n";
}

bool PastTheGift(Run& run) {
  Net::GameSparksManager& online = run.services->Manager();
  // A player already past the gift sends nothing, so the step can be repeated.
  if (online.Tutorial_Gift()) return true;
  *run.out << "The shop and shelter tabs open after the gift tutorial; the demonstration reports it as played\n";
  bool done = false, ok = false;
  online.TutorialCompleted(4, Zelvo::Callback<bool>([&](bool reported) {
                             ok = reported;
                             done = true;
                           }));
  // An accepted answer is not enough: the client's own view of the tutorial must have changed too,
  // since that is what the first line of this function asks.
  if (!run.Until([&] { return done; }) || !ok || !online.Tutorial_Gift()) {
    run.Fail("TUTORIAL_COMPLETED {TUTORIAL_ID 4} was refused");
    return false;
  }
  *run.out << "sent: TUTORIAL_COMPLETED {TUTORIAL_ID 4}; answered: reported\n";
  return true;
}

bool OpenHomePastTheGift(Run& run) {
  // The order matters: adopting and reporting need the signed-in account, and the gift must be
  // reported before the home screen is built. The first failure stops the rest. StartServices has
  // to have run already.
  return SignIn(run) && EnsureAdoptedDog(run) && PastTheGift(run) && OpenHome(run);
}

bool PastTheTutorials(Run& run) {
  run.Step("The tutorials");
  Net::GameSparksManager& online = run.services->Manager();
  // Asks the client afresh at each call, so the same lambda prints a new destination after each
  // report.
  const auto route = [&online] {
    switch (HUD_MainMenu::RouteOfPlay(online.IsTutorialReported(1), online.IsTutorialReported(2))) {
      case HUD_MainMenu::PlayRoute::GameplayTutorial: return std::string("the scene \"") + std::string(ScenesNames::Tutorial_Gameplay) + "\"";
      case HUD_MainMenu::PlayRoute::SkillsTutorial: return std::string("the scene \"") + std::string(ScenesNames::Tutorial_Skill) + "\"";
      case HUD_MainMenu::PlayRoute::Matchmaking: break;
    }
    return std::string("matchmaking");
  };
  for (int id : {1, 2}) {
    // An account with both tutorials reported sends nothing and prints only the final destination.
    if (online.IsTutorialReported(id)) continue;
    *run.out << "Play leads to " << route() << "; the demonstration reports tutorial " << id << " as played\n";
    bool done = false, ok = false;
    online.TutorialCompleted(id, Zelvo::Callback<bool>([&](bool reported) {
                               ok = reported;
                               done = true;
                             }));
    if (!run.Until([&] { return done; }) || !ok) {
      run.Fail("TUTORIAL_COMPLETED was refused");
      return false;
    }
    *run.out << "sent: TUTORIAL_COMPLETED {TUTORIAL_ID " << id << "}; answered: reported\n";
  }
  *run.out << "Play leads to " << route() << "\n";
  return true;
}

// Expects PastTheTutorials to have succeeded, because otherwise Play leads to a tutorial scene and
// there is no search to cancel.
void CancelledSearch(Run& run) {
  run.Step("A cancelled search");
  engine::GameObject* root = run.home.root;
  engine::UiDriver::Click(tree::Find<engine::Button>(root, "Home/Play"));
  run.Frames(15);  // the wait fades in
  *run.out << "Play tapped: searching " << (run.services->Manager().IsMatchmakingActive() ? "yes" : "no")
           << ", matchmaking panel " << (tree::Find(root, "Matchmaking")->activeSelf() ? "shown" : "hidden") << "\n";
  // The click's result is kept because a Cancel button that takes no tap is printed as "refused".
  const bool cancelled = engine::UiDriver::Click(tree::Find<engine::Button>(root, "Matchmaking/Cancel"));
  // Up to two seconds of game time for the client to drop the search, then one more second for the
  // views to change back. Running out is no failure here; the printed line shows the state
  // reached.
  run.Until([&] { return !run.services->Manager().IsMatchmakingActive(); }, 60);
  run.Frames(30);
  *run.out << "Cancel " << (cancelled ? "tapped" : "refused") << ": searching "
           << (run.services->Manager().IsMatchmakingActive() ? "yes" : "no") << ", home view "
           << (tree::Find(root, "Home")->activeSelf() ? "shown" : "hidden") << ", play button "
           << ButtonState(tree::Find<engine::Button>(root, "Home/Play")) << "\n";
}

void PlayMatch(Run& run) {
  run.Step("Play");
  bool found = false;
  // Listening starts before the tap, so that an answer cannot come before anyone hears it.
  engine::Connection heard = Zelvo::Connect(UsedEvents::OnMatchFound, [&found] { found = true; });
  engine::UiDriver::Click(tree::Find<engine::Button>(run.home.root, "Home/Play"));
  *run.out << "Play tapped: sent matchmaking \"MULTI_MCH\" with ELO " << Record().EloPoints << "\n";
  // The backend's wait is on the wall clock: frames a few milliseconds apart.
  bool waited = false;
  // The assignment inside the condition is meant: it copies the flag and ends the loop once it is
  // true. 600 pauses of 10 ms give at least six seconds of real time, well over the one second
  // after which StartServices lets rivals fill the places.
  for (int frame = 0; frame < 600 && !(waited = found); ++frame) {
    engine::World::Get().Step(1.0f / 30.0f);
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  if (!waited) {
    run.Fail("no match was found");
    return;
  }
  *run.out << "answered: a match found (computer rivals in the empty places)\n";
  // Both signs are needed: the name shows that the scene's builder was called, and the LevelMatch
  // shows that the match object exists.
  if (!run.Until([&] { return !run.matchScene.empty() && engine::World::Get().FindObjectOfType<LevelMatch>(); }, 300)) {
    run.Fail("the match scene did not load");
    return;
  }
  // The match scene has taken the home scene's place, so the home pointers must not be used any
  // more.
  run.home = {};
  run.Frames(10);
  *run.out << "Match scene \"" << run.matchScene << "\" loaded; interstitial count " << Record().InterstitialCount
           << "\n";
}

void UseOptions(Run& run) {
  run.Step("Options and account");
  // After an earlier failure or without a backend the panels are left alone, and no further
  // failure is added.
  if (run.failed || !run.services || !run.services->Backend()) return;
  const std::optional<OptionsDemo::Summary> summary =
      OptionsDemo::Run(run.home.root, *run.services->Backend(), *run.out);
  // An empty summary means the panels could not be tried at all, and one that is not ok means some
  // result differed; both fail the run.
  if (!summary || !summary->ok()) run.Fail("the options and account panels did not do what a person asked");
  run.Until([&] { return platform::BackendClient::Instance().Outstanding() == 0; });
}

int Finish(Run& run) {
  // Read the record before the session ends, and end it before the summary so
  // the summary is the last thing printed.
  std::ostringstream record;
  // The global is null when the services never started, and then the summary has no line about the
  // record.
  if (Comp::MainGame::dataManager) {
    int adopted = 0;
    for (const Data::PlayerDogData& dog : Record().DogsData) adopted += dog.adopted ? 1 : 0;
    record << "Adopted dogs: " << adopted << "; selected #" << Record().SelectedDog << "; bones "
           << Record().SoftCurrency << ", coins " << Record().HardCurrency << "\n";
  }
  if (run.services) {
    // The client is reset while the services still exist, and only then are they destroyed.
    platform::BackendClient::Instance().Reset();
    run.services.reset();
  }
  run.Step("Summary");
  *run.out << record.str();
  *run.out << "Match scene: " << (run.matchScene.empty() ? "not loaded" : run.matchScene) << "\n";
  *run.out << (run.failed ? "The run failed\n" : "Every step done\n");
  return run.failed ? 1 : 0;
}

bool HasAdoptedDog() {
  // A world of its own, made current for this call, keeps the question apart from the
  // demonstration that may follow.
  engine::World world;
  auto current = world.MakeCurrent();
  std::ostringstream quiet;
  Run run;
  // The steps write to this stream without checking it, so it has to be set even though the text
  // is thrown away.
  run.out = &quiet;
  bool adopted = false;
  // A start or sign-in that fails also answers false, just like an account without a dog.
  if (StartServices(run) && SignIn(run))
    for (const Data::PlayerDogData& dog : Record().DogsData) adopted = adopted || dog.adopted;
  Finish(run);
  return adopted;
}

int RunHomeDemo(std::ostream& out) {
  // Declared before the Run so that it is destroyed after it: the services and scene pointers in
  // the Run never outlast their world.
  engine::World world;
  auto current = world.MakeCurrent();
  Run run;
  run.out = &out;
  // The device's clock: a winter afternoon, one hour east of UTC.
  run.clock = std::make_shared<engine::ManualClock>(
      LocalToUtcMs(*Zelvo::DateTime::FromParts(2026, 12, 27, 15, 0, 0), kOffsetMinutes), kOffsetMinutes);
  // The clock is shared by the whole process, so it is set before the services start and taken off
  // again after Finish.
  engine::Time::SetClock(run.clock);
  if (StartServices(run) && SignIn(run) && EnsureAdoptedDog(run) && OpenHome(run)) {
    PrintHeader(run);
    PrintDogPanel(run);
    PrintCarousel(run);
    // This step picks Spanish and does not switch back, so the header and dog panel are printed
    // before it; labels read later may be in Spanish.
    UseOptions(run);
    SleepAndWake(run);
    // Without both tutorial reports the Play button would not start matchmaking, so the two match
    // steps are left out.
    if (PastTheTutorials(run)) {
      CancelledSearch(run);
      PlayMatch(run);
    }
  }
  const int code = Finish(run);
  // Without this a later run in the same process would inherit the fixed winter date.
  engine::Time::SetClock(nullptr);
  return code;
}

}  // namespace HomeDemo
