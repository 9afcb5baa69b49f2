/*
 * Drives the home screen from outside: the tests click buttons by their path in the tree, move a
 * manual clock, and then read labels, sprites and the player record. Most share a rig that builds
 * the scene on an in-process backend. They set up the record before Open, because the scene reads
 * it as it starts, and then run frames, since fades, delayed calls and backend answers advance
 * only with them. HomeCareTest adds an ad network that delivers when told to. A few plain tests
 * check static functions without a scene.
 */
#include "game/screens/hud_main_menu.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <random>
#include <sstream>
#include <string>

#include "engine/app/application.h"
#include "engine/input/input.h"
#include "engine/objects/world.h"
#include "engine/render/camera.h"
#include "engine/testing/log_capture.h"
#include "engine/time/time.h"
#include "engine/ui/sprite.h"
#include "engine/ui/tree.h"
#include "engine/ui/ui_driver.h"
#include "framework/core/date_time.h"
#include "framework/core/notifications.h"
#include "framework/core/player_prefs.h"
#include "framework/core/rich_text.h"
#include "framework/services/ads/ad_mob_provider.h"
#include "framework/services/ads/ads_manager.h"
#include "framework/services/input/input_manager.h"
#include "game/care/dog_activity.h"
#include "game/care/draggable_object.h"
#include "game/care/exercise_activity.h"
#include "game/care/feels/feel_minigame.h"
#include "game/care/feels/feel_minigame_ball.h"
#include "game/care/food_activity.h"
#include "game/care/gift_activity.h"
#include "game/care/wash_activity.h"
#include "game/care/gain_soft_coin.h"
#include "game/foundation/blackboard_variables.h"
#include "game/foundation/global_variables.h"
#include "game/foundation/used_events.h"
#include "platform/ad_network.h"
#include "game/foundation/data_manager.h"
#include "game/foundation/dog_animator.h"
#include "game/foundation/dog_list.h"
#include "game/foundation/main_game.h"
#include "game/online/game_sparks_manager.h"
#include "game/online/online_events.h"
#include "game/screens/coin_indicator.h"
#include "game/screens/country_flags.h"
#include "game/screens/demo/home_demo.h"
#include "game/screens/home_feels_host.h"
#include "game/screens/testing/home_rig.h"

namespace {

namespace tree = engine::tree;
using engine::UiDriver;

constexpr int kOffset = 60;  // the device: one hour east of UTC

// Turns the device's wall clock into UTC Unix milliseconds. A tick is 100 ns, so 10,000 of them
// make a millisecond, and the offset of 60 minutes takes off 3,600,000 ms: 15:00 on the device is
// 14:00 UTC. The parts must form a real date, as the result of FromParts is used unchecked.
std::int64_t LocalMs(int year, int month, int day, int hour, int minute = 0) {
  const auto local = *Zelvo::DateTime::FromParts(year, month, day, hour, minute, 0);
  return (local.Ticks() - Zelvo::DateTime::UnixEpochTicks) / 10'000 - std::int64_t{kOffset} * 60'000;
}

// The pairs 299/300 and 3999/4000 sit on either side of a threshold, so a comparison off by one
// fails. The others hold the ends: a negative or zero rating is still level 1, and nothing goes
// above 12.
TEST(HomeLevels, LevelFromRating) {
  const struct {
    long long elo;
    int level;
  } cases[] = {{299, 1}, {300, 2}, {3999, 11}, {4000, 12}, {100000, 12}, {-5, 1}, {0, 1}};
  for (const auto& c : cases) EXPECT_EQ(HUD_MainMenu::EvaluatePlayerLevel(c.elo), c.level) << c.elo;
}

// Two kinds of answer are kept apart. A line whose name is empty gives the default picture, while
// a missing line or a missing field gives no value at all, which the screen takes as a reason to
// leave the flag alone.
TEST(HomeFlags, TheLastMatchingLineWinsAndAnUnlistedNameShowsTheDefault) {
  const std::string table = "ES,\"es\",Spain\nXX,\"\",Nowhere\nYY\nES,\"es\"\nZZ,\"zz\"\n";
  EXPECT_EQ(CountryFlags::FlagSprite(table, "ES"), "Flags/png/es");
  EXPECT_EQ(CountryFlags::FlagSprite(table, "XX"), "Flags/png/default") << "no name";
  EXPECT_EQ(CountryFlags::FlagSprite(table, "YY"), std::nullopt) << "a line without its second field";
  EXPECT_EQ(CountryFlags::FlagSprite(table, "QQ"), std::nullopt) << "no line";
  std::string error;
  auto list = engine::SpriteList::Parse(R"({"fallback": "", "families": [{"prefix": "Flags/png/", "fallback":
      "Flags/png/default"}], "sprites": ["Flags/png/default", "Flags/png/es"]})",
                                        error);
  ASSERT_TRUE(list) << error;
  // The sprite list is shared by the whole process. It is installed for the one check that needs
  // it and taken out again, so later tests do not look up their sprites in this tiny list.
  engine::SpriteList::Use(std::make_shared<engine::SpriteList>(*list));
  EXPECT_EQ(CountryFlags::FlagSprite(table, "ZZ"), "Flags/png/default") << "not a listed sprite";
  engine::SpriteList::Use(nullptr);
  EXPECT_FALSE(CountryFlags::ShippedTable().empty());
}

// The home scene as the game builds it, on the backend in this process, for
// a player who signed in by device and adopted the free first dog.
class HomeTest : public ::testing::Test, protected HomeTesting::HomeRig {
 protected:
  // Three in the afternoon, an hour at which the dog is awake. Tests about sleep move the clock on
  // from here.
  void SetUp() override { HomeRig::Open(LocalMs(2026, 12, 27, 15), kOffset); }
  void TearDown() override { Close(); }

  // Changes a test wants the scene to start with go into the record before this call.
  HUD_MainMenu* Open() { return OpenHome(); }
  engine::Button* ButtonAt(std::string_view path) { return tree::Find<engine::Button>(Root(), path); }
  // A missing image gives a text that no sprite has, so a wrong path fails the comparison with a
  // readable message instead of a crash.
  std::string SpriteAt(std::string_view path) {
    const engine::Image* i = tree::Find<engine::Image>(Root(), path);
    return i ? std::string(i->sprite) : "(none)";
  }
  // Stays in the month that SetUp starts in, so only the day and the time are given.
  void SetLocal(int day, int hour, int minute = 0) { clock_->SetUtcNowUnixMs(LocalMs(2026, 12, day, hour, minute)); }
  void TapDog(float offsetX = 0) { HomeDemo::TapDog(run_, offsetX); }

  // These are references to the rig's own members and not copies, so a change through either name
  // is seen by both.
  engine::World& world_ = world;
  std::shared_ptr<engine::ManualClock>& clock_ = clock;
  std::ostringstream& out_ = out;
  HomeDemo::Run& run_ = run;
};

TEST_F(HomeTest, OneAdoptedDogFillsTheHeaderAndThePanelAndTheCarouselStaysOnIt) {
  Record().CountryCode = "ES";
  HUD_MainMenu* screen = Open();
  ASSERT_NE(screen, nullptr);
  EXPECT_EQ(screen->CurrentDog(), 0);
  EXPECT_TRUE(UiDriver::IsClickable(ButtonAt("Home/Play"))) << "signed in";
  EXPECT_EQ(TextAt("Header/Level"), "1");
  EXPECT_EQ(TextAt("Header/Elo"), std::to_string(Record().EloPoints));
  EXPECT_EQ(SpriteAt("Header/Flag"), "Flags/png/es");
  EXPECT_EQ(TextAt("Home/DogPanel/Name"), "Biscuit");
  EXPECT_EQ(TextAt("Home/DogPanel/Race"), "Labrador");
  // Only the selected dog's model stands in the yard; the children of Dogs are in id order.
  EXPECT_TRUE(tree::Find(run_.home.yard, "Dogs")->transform()->GetChild(0)->gameObject()->activeSelf());
  EXPECT_FALSE(tree::Find(run_.home.yard, "Dogs")->transform()->GetChild(1)->gameObject()->activeSelf());
  EXPECT_EQ(TextAt("Currencies/Bones/Number"), std::to_string(Record().SoftCurrency));
  // With a single adopted dog the search for a neighbour comes back to it, so both sides show the
  // same picture.
  EXPECT_EQ(SpriteAt("Home/Carousel/NextDog/Picture"), "Dogs/Sprites/Labrador_Button");
  EXPECT_EQ(SpriteAt("Home/Carousel/PreviousDog/Picture"), "Dogs/Sprites/Labrador_Button");
  // The button accepts the click although there is nowhere to go; the dog must still be number 0
  // after both.
  EXPECT_TRUE(UiDriver::Click(ButtonAt("Home/Carousel/NextDog")));
  EXPECT_TRUE(UiDriver::Click(ButtonAt("Home/Carousel/PreviousDog")));
  EXPECT_EQ(screen->CurrentDog(), 0);
  EXPECT_TRUE(tree::Find(Root(), "Navigation/HomeTab/Marker")->activeSelf());
  EXPECT_FALSE(tree::Find(Root(), "Navigation/ShopTab/Marker")->activeSelf());
}

// The shop and shelter tabs: grey, not tappable and their hint shown until
// the account is past the gift tutorial; then open from the home's start.
void ExpectTabsOpen(engine::GameObject* root, bool open) {
  // The home tab is outside the lock and has to work in either state.
  EXPECT_TRUE(UiDriver::IsClickable(tree::Find<engine::Button>(root, "Navigation/HomeTab")));
  for (const char* tab : {"Navigation/ShopTab", "Navigation/ShelterTab"}) {
    SCOPED_TRACE(tab);
    const engine::Image* image = tree::Find<engine::Image>(root, tab);
    // Asserted because the image is dereferenced below.
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(UiDriver::IsClickable(tree::Find<engine::Button>(root, tab)), open);
    EXPECT_EQ(tree::Find(root, std::string(tab) + "/DisabledTooltip")->activeSelf(), !open);
    // A locked tab is drawn with another material, so having its default material is the same as
    // being open.
    EXPECT_EQ(image->material() == image->defaultMaterial(), open) << "grey while locked";
  }
}

TEST_F(HomeTest, ANewAccountFindsTheShopAndShelterTabsLocked) {
  ASSERT_NE(Open(), nullptr);
  // Confirms the starting point: if the rig's player were already past the gift, the lock would
  // not be tested.
  EXPECT_FALSE(run_.services->Manager().Tutorial_Gift());
  ExpectTabsOpen(Root(), false);
}

// Also a start after a gift tutorial cut short once the gift was opened.
TEST_F(HomeTest, AnAccountPastTheGiftFindsTheTabsOpenAtStart) {
  // Done before the scene is opened, so this covers the state read at the start and not an unlock
  // while the screen is up.
  ASSERT_TRUE(HomeDemo::PastTheGift(run_)) << out_.str();
  ASSERT_NE(Open(), nullptr);
  ExpectTabsOpen(Root(), true);
}

TEST_F(HomeTest, TheCarouselStepsRoundTheAdoptedDogsOnlyAndItsSearchIsBoundedByTheCatalogue) {
  // Together with the free dog 0 this leaves dog 1 as a gap. From 3, forward wraps to 0 and
  // backward gives 2; from 0, backward wraps to 3.
  for (int id : {2, 3}) Record().DogsData[static_cast<std::size_t>(id)].adopted = true;
  Record().SelectedDog = 3;
  HUD_MainMenu* screen = Open();
  EXPECT_EQ(screen->GetNewActiveDog(true), 0) << "after the last comes the first";
  EXPECT_EQ(screen->GetNewActiveDog(false), 2);
  EXPECT_TRUE(UiDriver::Click(ButtonAt("Home/Carousel/NextDog")));
  EXPECT_EQ(screen->CurrentDog(), 0);
  // A step of the carousel is also a choice that is kept, so the record has to follow the screen.
  EXPECT_EQ(Record().SelectedDog, 0);
  EXPECT_EQ(SpriteAt("Home/Carousel/HomeDog"), "Dogs/Sprites/Labrador_Button");
  EXPECT_TRUE(UiDriver::Click(ButtonAt("Home/Carousel/PreviousDog")));
  EXPECT_EQ(screen->CurrentDog(), 3);
  EXPECT_FALSE(tree::Find(run_.home.yard, "Dogs")->transform()->GetChild(0)->gameObject()->activeSelf());
  // A record longer than the catalogue: the search goes round the catalogue
  // once and never reaches its extra entries.
  for (auto& dog : Record().DogsData) dog.adopted = false;
  Record().DogsData.resize(12);
  Record().DogsData[10].adopted = true;
  Record().DogsData[3].adopted = true;
  // Dog 10 is adopted in the record, but its id lies outside the catalogue. The search tries each
  // catalogue id once and ends on 3, where it began, in both directions.
  EXPECT_EQ(screen->GetNewActiveDog(true), 3) << "the current dog is kept";
  EXPECT_EQ(screen->GetNewActiveDog(false), 3);
}

TEST_F(HomeTest, TheFirstAdoptedDogIsSelectedWhenTheRecordsIsNot) {
  // Dog 2 exists but is not adopted, so the start must fall back to dog 0 and also correct the
  // stored choice.
  Record().SelectedDog = 2;
  HUD_MainMenu* screen = Open();
  EXPECT_EQ(screen->CurrentDog(), 0);
  EXPECT_EQ(Record().SelectedDog, 0);
  EXPECT_EQ(SpriteAt("Home/Carousel/HomeDog"), "Dogs/Sprites/Labrador_Button");
  EXPECT_TRUE(tree::Find(run_.home.yard, "Dogs")->transform()->GetChild(0)->gameObject()->activeSelf());
}

TEST_F(HomeTest, NamesAreShownAsWrittenAndOpenNoMarkup) {
  // The backend refuses a new name with markup; one stored before that rule
  // stays as it is and is shown escaped.
  std::optional<bool> renamed;
  run_.services->Manager().ChangeDogName(0, "<b>Rex</b>", EnumKorvane::DogSex::BOY,
                                         Zelvo::Callback<bool>([&renamed](bool ok) { renamed = ok; }));
  // The answer comes by callback some frames later. The optional tells "not answered yet" from
  // "refused", which a plain bool could not.
  ASSERT_TRUE(run_.Until([&] { return renamed.has_value(); }));
  EXPECT_FALSE(*renamed);
  // Written straight into the local record, since the backend has just refused this name by the
  // normal way.
  Record().DogsData[0].name = "<b>Rex</b>";
  HUD_MainMenu* screen = Open();
  const std::string shown = TextAt("Home/DogPanel/Name");
  // The three checks together say that the tags are harmless and the letters survive, without
  // fixing how exactly the escaping is written.
  EXPECT_NE(shown, "<b>Rex</b>") << "escaped";
  EXPECT_EQ(shown.find("<b>"), std::string::npos);
  EXPECT_NE(shown.find("Rex"), std::string::npos);
  // The display name, as the backend holds it, shown escaped too.
  screen->EnablePlayButton();
  EXPECT_EQ(TextAt("Header/Name"), Zelvo::EscapeRichText(run_.services->Manager().DisplayName()));
}

TEST_F(HomeTest, TheFlagIsLookedUpOncePerCodeAndFallsBackToTheDefault) {
  Record().CountryCode = "FR";
  HUD_MainMenu* screen = Open();
  EXPECT_EQ(SpriteAt("Header/Flag"), "Flags/png/fr");
  // The count is compared with its value from here on, so lookups made during the start do not
  // matter.
  const int lookups = screen->CountryLookups();
  Zelvo::Raise(UsedEvents::OnPlayerDataRetrieved);
  EXPECT_EQ(screen->CountryLookups(), lookups) << "the same code is not looked up again";
  Record().CountryCode = "QQ";  // no line: the flag stays, the code is remembered
  Zelvo::Raise(UsedEvents::OnPlayerDataRetrieved);
  EXPECT_EQ(SpriteAt("Header/Flag"), "Flags/png/fr");
  EXPECT_EQ(screen->CurrentCountryLoaded(), "QQ");
  Zelvo::Raise(UsedEvents::OnPlayerDataRetrieved);
  // Two events came with the unlisted code but only one lookup was added: a code that failed is
  // remembered just like one that was found.
  EXPECT_EQ(screen->CountryLookups(), lookups + 1);
  // A line that exists but has an empty name. Unlike the unlisted code before it, this one does
  // change the flag, to the default.
  screen->CountryFileCSV += "ZZ,\"\",broken\n";
  Record().CountryCode = "ZZ";
  Zelvo::Raise(UsedEvents::OnPlayerDataRetrieved);
  EXPECT_EQ(SpriteAt("Header/Flag"), "Flags/png/default");
}

TEST_F(HomeTest, ACancelledSearchBringsTheHomeViewBack) {
  Open();
  // Without this, Play would load a tutorial scene instead of starting a search.
  ASSERT_TRUE(HomeDemo::PastTheTutorials(run_)) << out_.str();
  // Starts after the tutorials, so only errors from the search and its cancelling are counted.
  engine::LogCapture log;
  ASSERT_TRUE(UiDriver::Click(ButtonAt("Home/Play")));
  run_.Frames(15);  // the wait fades in
  EXPECT_TRUE(run_.services->Manager().IsMatchmakingActive());
  EXPECT_TRUE(tree::Find(Root(), "Matchmaking")->activeSelf());
  EXPECT_FALSE(UiDriver::IsClickable(ButtonAt("Home/Play")));
  EXPECT_TRUE(Record().Analytics_First_Action);
  ASSERT_TRUE(UiDriver::Click(ButtonAt("Matchmaking/Cancel")));
  // The wait is bounded at 60 frames and its result is not used; the check below reports the
  // failure if the search is still running.
  run_.Until([&] { return !run_.services->Manager().IsMatchmakingActive(); }, 60);
  // Gives the wait time to fade out and the home view time to fade in before their states are
  // read.
  run_.Frames(30);
  EXPECT_FALSE(run_.services->Manager().IsMatchmakingActive());
  EXPECT_FALSE(tree::Find(Root(), "Matchmaking")->activeSelf());
  EXPECT_TRUE(tree::Find(Root(), "Home")->activeSelf());
  EXPECT_TRUE(UiDriver::IsClickable(ButtonAt("Home/Play")));
  EXPECT_EQ(log.Count(engine::LogLevel::Error), 0u);
}

TEST_F(HomeTest, ARefusedSearchKeepsTheWaitUntilCancelledAndARatingPastThirtyTwoBitsSaturates) {
  Open();
  ASSERT_TRUE(HomeDemo::PastTheTutorials(run_)) << out_.str();
  // Held at the 32-bit limit instead of wrapping, the rating stays out of the accepted range and
  // the search is refused, which is the case this test needs.
  Record().EloPoints = 5'000'000'000;  // wrapped to 32 bits it would be 705032704, a rating the backend takes
  std::optional<platform::BackendData> refusal;
  engine::Connection heard = Zelvo::Connect(UsedEvents::OnNetStartMatchmakingError,
                                            [&refusal](const platform::BackendData& errors) { refusal = errors; });
  ASSERT_TRUE(UiDriver::Click(ButtonAt("Home/Play")));
  run_.Until([&] { return refusal.has_value(); }, 60);
  // Stops here if no refusal came, because the next line reads its contents.
  ASSERT_TRUE(refusal);
  EXPECT_NE(refusal->dump().find("INVALID"), std::string::npos) << refusal->dump();
  run_.Frames(30);
  EXPECT_TRUE(tree::Find(Root(), "Matchmaking")->activeSelf()) << "the wait stays until the player cancels";
  EXPECT_FALSE(run_.services->Manager().IsMatchmakingActive());
  // No search is running any more, yet the button still has to bring the player home; it must not
  // depend on there being something to cancel.
  EXPECT_TRUE(UiDriver::Click(ButtonAt("Matchmaking/Cancel")));
  run_.Frames(30);
  EXPECT_TRUE(tree::Find(Root(), "Home")->activeSelf());
}

TEST_F(HomeTest, AFoundMatchLoadsTheMatchScene) {
  Open();
  ASSERT_TRUE(HomeDemo::PastTheTutorials(run_)) << out_.str();
  // Presses through the whole path and records any step that fails in the run, so the flag is
  // checked along with the collected output.
  HomeDemo::PlayMatch(run_);
  EXPECT_FALSE(run_.failed) << out_.str();
  EXPECT_EQ(run_.matchScene, "Gameplayv7");
  EXPECT_EQ(Record().InterstitialCount, 1);
}

TEST(HomePlayRoute, TheTutorialsComeFirstUntilTheBackendHasEachReported) {
  using Route = HUD_MainMenu::PlayRoute;
  // All four combinations of the two flags are listed. The first flag decides before the second is
  // looked at.
  const struct {
    bool first, second;
    Route route;
  } cases[] = {
      {false, false, Route::GameplayTutorial},
      {true, false, Route::SkillsTutorial},
      {true, true, Route::Matchmaking},
      // A lost report of the first replays it, whatever came after.
      {false, true, Route::GameplayTutorial},
  };
  // On a failure the two flags are printed side by side, so 01 means that only the second tutorial
  // was reported.
  for (const auto& c : cases)
    EXPECT_EQ(HUD_MainMenu::RouteOfPlay(c.first, c.second), c.route) << c.first << c.second;
}

TEST_F(HomeTest, PlayLoadsEachTutorialUntilItIsReportedThenMatchmakes) {
  Open();
  std::vector<std::string> asked;
  for (const char* scene : {"Tutorial_Gameplay", "Tutorial_Gameplay_Skills"})
    if (engine::World::Get().BuildIndexOf(scene) < 0)
      engine::World::Get().AddSceneToBuild(scene, [&asked](engine::Scene& s) { asked.push_back(s.name()); });
  Net::GameSparksManager& online = run_.services->Manager();
  // The cases build on each other: what one has reported stays reported in the next, and the inner
  // loop skips it.
  const struct {
    std::vector<int> reported;
    const char* loads;  // none: matchmaking
  } cases[] = {{{}, "Tutorial_Gameplay"}, {{1}, "Tutorial_Gameplay_Skills"}, {{1, 2}, nullptr}};
  for (const auto& c : cases) {
    for (int id : c.reported)
      if (!online.IsTutorialReported(id)) {
        online.TutorialCompleted(id, {});
        // Play decides by what the backend has confirmed, so sending the report is not enough; its
        // answer has to arrive first.
        run_.Until([&] { return online.IsTutorialReported(id); }, 60);
      }
    // Cleared after the reports and just before the press, so only loads caused by this press are
    // counted.
    asked.clear();
    // Read again in each round, because opening the home scene again builds a new screen and a
    // pointer from the last round would be stale.
    HUD_MainMenu* screen = run_.home.screen;
    ASSERT_TRUE(screen);
    screen->OnClickButton();
    if (c.loads) run_.Until([&] { return !asked.empty(); }, 120);
    // Ten more frames after the first load would reveal a second one, or a load in the case that
    // should have none.
    run_.Frames(10);
    if (c.loads) {
      EXPECT_EQ(asked, (std::vector<std::string>{c.loads}));
      EXPECT_FALSE(online.IsMatchmakingActive());
      // Back home for the next case.
      ASSERT_TRUE(Open());
    } else {
      EXPECT_TRUE(asked.empty());
      EXPECT_TRUE(run_.services->Manager().IsMatchmakingActive());
    }
  }
}

TEST_F(HomeTest, AtTenPmTheDogSleepsUntilTappedAndFallsAsleepAgainAMinuteLater) {
  // Woken just now, in the afternoon, so the dog starts out awake and the 5-second check is
  // running.
  Record().DogsData[0].feelingsState.timeLastAwake = Zelvo::DateTime::Now();
  HUD_MainMenu* screen = Open();
  EXPECT_NE(TextAt("Home/DogPanel/State"), "Lazy") << "awake in the afternoon";
  SetLocal(27, 22);
  // At about thirty frames a second, 5 s take 150 frames, so ten are left over.
  run_.Frames(160);  // the next 5 s check
  // A live reference into the record, so each later read sees what the screen has written, while
  // the number of taps below is a copy to compare with.
  const DogFeelings& feelings = Record().DogsData[0].feelingsState;
  ASSERT_TRUE(feelings.DogIsSleeping());
  EXPECT_EQ(TextAt("Home/DogPanel/State"), "Lazy");
  const int taps = feelings.touchesToWakeUp;
  // The draw runs from 3 up to but not including 8.
  EXPECT_GE(taps, 3);
  EXPECT_LT(taps, 8);
  // Half the screen's width less one pixel aims at the edge, where the ray meets no touch zone.
  TapDog(engine::Screen::Width() / 2.0f - 1);  // beside the dog: not counted
  EXPECT_EQ(feelings.touchesToWakeUp, taps);
  // Leaves exactly one tap over: with 5 needed, four are made here and the dog must still be
  // asleep.
  for (int tap = 1; tap < taps; ++tap) TapDog();
  EXPECT_TRUE(feelings.DogIsSleeping());
  TapDog();
  EXPECT_FALSE(feelings.DogIsSleeping()) << "woken by the last tap";
  EXPECT_NE(TextAt("Home/DogPanel/State"), "Lazy");
  // Past midnight, more than a minute after it was woken, it sleeps again.
  SetLocal(28, 0, 5);
  run_.Frames(160);
  EXPECT_TRUE(feelings.DogIsSleeping());
  EXPECT_EQ(TextAt("Home/DogPanel/State"), "Lazy");
  // A tap while the home view is hidden does nothing.
  const int left = feelings.touchesToWakeUp;
  // Called directly because the shop tab is still locked for this new account and could not be
  // clicked.
  screen->NavigationOnClickShop();
  run_.Frames(30);
  TapDog();
  // The shop hides the home panel, which is the first thing the tap handler looks at.
  EXPECT_EQ(feelings.touchesToWakeUp, left);
}

TEST_F(HomeTest, TheTabsMoveBetweenTheViewsAndAGiftRequestHoldsThem) {
  // The shop and shelter tabs can be clicked only past the gift tutorial.
  ASSERT_TRUE(HomeDemo::PastTheGift(run_)) << out_.str();
  HUD_MainMenu* screen = Open();
  ASSERT_TRUE(UiDriver::Click(ButtonAt("Navigation/ShopTab")));
  run_.Frames(30);
  EXPECT_TRUE(tree::Find(Root(), "Shop")->activeSelf());
  EXPECT_FALSE(tree::Find(Root(), "Home")->activeSelf());
  EXPECT_FALSE(screen->FeelMinigamesEnabled());
  // Outside a care activity the counter adds up new bones by itself.
  EXPECT_TRUE(run_.home.bones->AutoTrigger());
  EXPECT_TRUE(tree::Find(Root(), "Navigation/ShopTab/Marker")->activeSelf());
  // From here the screen acts as if a gift request were still unanswered.
  screen->SetInputWaitingServerResponse(true);
  screen->NavigationOnClickDogShelter();
  run_.Frames(30);
  EXPECT_FALSE(tree::Find(Root(), "Shelter")->activeSelf()) << "ignored while a gift request is out";
  screen->NavigationOnClickHome();
  run_.Frames(30);
  EXPECT_FALSE(tree::Find(Root(), "Shop")->activeSelf()) << "the open shop still fades out";
  EXPECT_FALSE(tree::Find(Root(), "Home")->activeSelf()) << "and it stops there";
  // The held home click is not caught up later, so the tab is pressed again once the answer is in.
  screen->SetInputWaitingServerResponse(false);
  ASSERT_TRUE(UiDriver::Click(ButtonAt("Navigation/HomeTab")));
  run_.Frames(30);
  EXPECT_TRUE(tree::Find(Root(), "Home")->activeSelf());
  EXPECT_TRUE(screen->FeelMinigamesEnabled());
}

// The feels bubbles: the first on the frame after they come on, none while
// a minigame runs, the tapped bubble's minigame started on the home dog and
// the home view back at its end.
TEST_F(HomeTest, FeelsBubblesSpawnOnTheHomeViewAndATapPlaysTheirMinigame) {
  HUD_MainMenu* screen = Open();
  const std::vector<HomeFeelsHost*> hosts = world_.FindObjectsOfType<HomeFeelsHost>();
  ASSERT_EQ(hosts.size(), 1u);
  HomeFeelsHost* host = hosts[0];
  ASSERT_EQ(host->feelsMinigames.size(), 5u);
  // Searches the world anew on each call, because bubbles come and go as frames run.
  auto bubbles = [this] { return world_.FindObjectsOfType<FeelMinigameBall>(); };
  auto shown = [this](std::string_view path) {
    const engine::GameObject* go = tree::Find(Root(), path);
    return go && go->activeInHierarchy();
  };
  ASSERT_TRUE(screen->FeelMinigamesEnabled());
  ASSERT_FALSE(bubbles().empty());

  // A tap: the ball hands its index to the host.
  FeelMinigameBall* ball = bubbles().front();
  // Copied at once, as the ball itself disappears when the minigame starts.
  const int index = ball->MinigameType();
  // Makes the call a tapped ball would make, which spares the test from aiming at a moving bubble.
  FeelMinigame* minigame = host->PlayFeelsMinigame(index);
  ASSERT_NE(minigame, nullptr);
  EXPECT_EQ(minigame, host->feelsMinigames[static_cast<std::size_t>(index)].Get());
  EXPECT_TRUE(minigame->Started());
  EXPECT_EQ(host->Running(), minigame);
  EXPECT_FALSE(screen->FeelMinigamesEnabled());
  // The next index modulo 5 is a different but valid minigame, 4 giving 0 for example, so the
  // refusal can only come from the one already running. The 7 after it lies outside the five.
  EXPECT_EQ(host->PlayFeelsMinigame((index + 1) % 5), nullptr) << "one minigame at a time";
  EXPECT_EQ(host->PlayFeelsMinigame(7), nullptr) << "no such minigame";
  // Ten seconds, so the lack of new bubbles is not just a gap between two of them.
  run_.Frames(30 * 10);
  EXPECT_FALSE(shown("Home"));
  EXPECT_FALSE(shown("Navigation"));
  EXPECT_TRUE(bubbles().empty()) << "the bubbles went and no new one came while the minigame ran";

  minigame->MinigameFinish();
  // Finishing has an ending of its own, so the host may take up to twenty seconds to report that
  // nothing runs.
  ASSERT_TRUE(run_.Until([host] { return host->Running() == nullptr; }, 30 * 20));
  EXPECT_TRUE(screen->FeelMinigamesEnabled());
  // One frame only: a longer wait would also pass if the first bubble came after a delay.
  run_.Frames(1);
  EXPECT_FALSE(bubbles().empty()) << "a bubble on the frame after they came back";
  run_.Frames(30);
  EXPECT_TRUE(shown("Home"));
  EXPECT_TRUE(shown("Navigation"));
}

// The bubbles' hook hears each time they come on after being off; a call
// that finds them on already, and an empty hook, do nothing.
TEST_F(HomeTest, TheFeelsBubblesHookHearsEachTimeTheBubblesComeOn) {
  HUD_MainMenu* screen = Open();
  ASSERT_TRUE(screen->FeelMinigamesEnabled());
  int heard = 0;
  screen->hooks.feelsBubblesOn = [&heard] { ++heard; };
  // Going home from home changes nothing about the bubbles, so the hook must stay silent.
  screen->NavigationOnClickHome();
  run_.Frames(30);
  EXPECT_EQ(heard, 0) << "already on";
  screen->NavigationOnClickShop();
  run_.Frames(30);
  EXPECT_FALSE(screen->FeelMinigamesEnabled());
  EXPECT_EQ(heard, 0);
  screen->NavigationOnClickHome();
  run_.Frames(30);
  EXPECT_EQ(heard, 1);
  // Opening the options turns the bubbles off and closing them turns them on again, which adds one
  // call and brings the count to 2.
  screen->ShowOptionsPanel(true);
  screen->ShowOptionsPanel(false);
  EXPECT_EQ(heard, 2);
  // With the hook empty the same round must still switch the bubbles back on and must not call
  // into nothing.
  screen->hooks.feelsBubblesOn = nullptr;
  screen->ShowOptionsPanel(true);
  screen->ShowOptionsPanel(false);
  EXPECT_TRUE(screen->FeelMinigamesEnabled());
  EXPECT_EQ(heard, 2);
}

TEST_F(HomeTest, AnInformationPopUpOpensAndCloses) {
  HUD_MainMenu* screen = Open();
  ASSERT_TRUE(UiDriver::Click(ButtonAt("Home/PlayInfoButton")));
  EXPECT_TRUE(tree::Find(Root(), "Home/PlayInfo")->activeSelf());
  EXPECT_EQ(screen->CurrentActiveInfo(), tree::Find(Root(), "Home/PlayInfo"));
  // The closing button lies beside the pop-ups at the root and not inside them, so it is checked
  // on its own below.
  ASSERT_TRUE(UiDriver::Click(ButtonAt("CloseInfo")));
  EXPECT_FALSE(tree::Find(Root(), "Home/PlayInfo")->activeSelf());
  EXPECT_EQ(screen->CurrentActiveInfo(), nullptr);
  EXPECT_FALSE(tree::Find(Root(), "CloseInfo")->activeSelf());
}

#if GLORP_DEBUG_TOOLS
TEST_F(HomeTest, TheHacksPanelTogglesAndItsMoneyIsAskedOfTheBackend) {
  HUD_MainMenu* screen = Open();
  EXPECT_FALSE(tree::Find(Root(), "Hacks")->activeSelf());
  ASSERT_TRUE(UiDriver::Click(ButtonAt("ToggleHacks")));
  EXPECT_TRUE(tree::Find(Root(), "Hacks")->activeSelf());
  int announced = 0;
  // Hears the amount the screen announces, which is separate from what the backend then grants.
  engine::Connection heard = Zelvo::Connect(UsedEvents::AddHardCoins, [&announced](int n) { announced = n; });
  const std::int64_t before = Record().HardCurrency;
  ASSERT_TRUE(UiDriver::Click(ButtonAt("Hacks/Hack_GetMoney")));
  // The amount is drawn at random, so only its range from 50 up to but not including 150 can be
  // checked.
  EXPECT_GE(announced, 50);
  EXPECT_LT(announced, 150);
  // The currency is unchanged at first in any case. Only after the answer has come does an equal
  // value show that the grant was refused.
  run_.Until([] { return platform::BackendClient::Instance().Outstanding() == 0; });
  EXPECT_EQ(Record().HardCurrency, before) << "coins are granted only to test accounts";
  // Each press moves one state on: the first reaches LAZY, which changes no feelings, and the
  // second ANXIOUS, which does.
  ASSERT_TRUE(UiDriver::Click(ButtonAt("Hacks/Hack_DogState")));
  EXPECT_EQ(screen->HackState(), 1) << "LAZY has no reference point: the feelings stay";
  ASSERT_TRUE(UiDriver::Click(ButtonAt("Hacks/Hack_DogState")));
  EXPECT_EQ(screen->HackState(), 2);
  EXPECT_EQ(Record().DogsData[0].feelingsState.GetCurrentFeeling(), DogFeelings::FeelingStates::ANXIOUS);
  // The last meal must lie at least twelve hours back, so the hack also makes the care due.
  EXPECT_FALSE(Record().DogsData[0].healthState.lastFeed > Zelvo::DateTime::Now().AddHours(-12)) << "due";
}
#endif

// The home screen's care on the same backend, with the ad network's stand-in
// delivering by hand.
class HomeCareTest : public HomeTest {
 protected:
  void SetUp() override {
    // The base comes first because it creates the services whose ads manager is replaced below.
    // Manual delivery is switched on before the manager exists, so no ad can arrive unasked.
    HomeTest::SetUp();
    platform::AdNetwork::Get().SetManualDelivery(true);
    ads_ = Zelvo::Game::AddManager<Zelvo::Ads::AdsManager>();
    run_.services->Fields().Set(Comp::MainGame::adsManager, ads_);
    ads_->SetAdMobConfig("glorp-test-app", 0, {std::string("glorp-test-rewarded")});
    // Keeps each announced amount in order, so a test can tell a bone and its bonus from a single
    // sum.
    added_ = Zelvo::Notifications<int>::Connect(UsedEvents::AddSoftCoins,
                                                Zelvo::Callback<int>([this](int n) { added.push_back(n); }));
  }
  void TearDown() override {
    // The listener goes first, as it writes into this fixture. The blackboard value and the ad
    // network are shared between tests and are cleared, and the base closes the world last.
    added_.Disconnect();
    Zelvo::Game::Blackboard().RemoveVariable(BlackBoardVariables::InterstitialTriggerCount, true);
    Zelvo::Game::RemoveManager<Zelvo::Ads::AdMobProvider>();
    Zelvo::Game::RemoveManager<Zelvo::Ads::AdsManager>();
    platform::AdNetwork::Get().Reset();
    HomeTest::TearDown();
  }

  Zelvo::Ads::AdMobProvider* AdMob() { return ads_->GetAdMobProvider(); }
  // The network delivers what it has, and the frames turn it into bus events.
  void Deliver() {
    platform::AdNetwork::Get().RunPending();
    // Outlasts the provider's own kLateRewardFrames, so a result it holds back for that long has
    // also reached the listeners.
    run_.Frames(AdMob()->kLateRewardFrames + 2);
  }
  void Settle() {
    // Waits until no backend request is open, then gives the screen two frames to act on the last
    // answer.
    run_.Until([] { return platform::BackendClient::Instance().Outstanding() == 0; });
    run_.Frames(2);
  }
  int Requests(const char* kind, platform::AdKind ad) {
    int n = 0;
    // Adds 1 for each matching request. The log grows throughout a test, so tests compare two
    // counts or ask for a minimum.
    for (const auto& r : platform::AdNetwork::Get().Requests()) n += r.kind == kind && r.ad == ad;
    return n;
  }
  bool Shown(std::string_view path) {
    const engine::GameObject* go = tree::Find(Root(), path);
    // Looks at the whole chain of parents, so an active object under a hidden view counts as
    // hidden, as does one that is not there.
    return go && go->activeInHierarchy();
  }
  // The food or the water: the button, the popup's bone (asked of the
  // backend and queued on the counter only once granted), then the dog's
  // end of it (its reports and "ActivityFinished").
  void Care(HUD_MainMenu* screen, bool water, bool report = true) {
    // With report the care is also told to the backend, which then allows a bonus. Without it only
    // the end of the activity is announced, and a later bonus is refused.
    EXPECT_TRUE(UiDriver::Click(ButtonAt(water ? "Home/Activities/Water" : "Home/Activities/Food")));
    run_.Frames(10);
    // The two have different types, so both are cast to their common base to fit one expression.
    DogActivity* activity = water ? static_cast<DogActivity*>(screen->waterActivity.Get())
                                  : static_cast<DogActivity*>(screen->foodActivity.Get());
    EXPECT_EQ(screen->CurrentActivity(), activity);
    std::optional<bool> paid;
    run_.services->Manager().Grant_SoftCoins(1, Zelvo::Callback<bool>([&paid](bool granted) {
      paid = granted;
      // Raised only after the grant, in the same order as the popup, so the counter never shows a
      // bone the backend has not given.
      if (granted) Zelvo::Raise(UsedEvents::AddSoftCoins, 1);
    }));
    EXPECT_TRUE(run_.Until([&paid] { return paid.has_value(); }));
    if (report)
      Zelvo::Notifications<>::Invoke(water ? "ActivityFinished_Water" : "ActivityFinished_Food");
    else
      Zelvo::Notifications<bool>::Invoke(UsedEvents::ActivityFinished, false);
  }
  // The offer comes 2.5 s after the end and counts the queued bones.
  void WaitForTheOffer() {
    // The 200 frames are well over the 2.5 s, which take about 75.
    run_.Until([this] { return Shown("BonusOffer/Close"); }, 200);
    run_.Frames(10);
  }

  Zelvo::Ads::AdsManager* ads_ = nullptr;
  std::vector<int> added;
  engine::Connection added_;
};

TEST_F(HomeCareTest, AFoodButtonStartsTheActivityAndCancelsThePendingCallsOfTheScreen) {
  HUD_MainMenu* screen = Open();
  // Makes sure there is a pending call to cancel; otherwise the check after the click would prove
  // nothing.
  ASSERT_TRUE(screen->IsInvoking("CheckIfDogShouldSleep"));
  EXPECT_TRUE(UiDriver::Click(ButtonAt("Home/Activities/Food")));
  EXPECT_FALSE(screen->IsInvoking("CheckIfDogShouldSleep")) << "every pending call of the screen went";
  EXPECT_EQ(screen->CurrentActivity(), static_cast<DogActivity*>(screen->foodActivity.Get()));
  EXPECT_TRUE(screen->foodActivity->gameObject()->activeSelf());
  ASSERT_NE(screen->foodActivity->CurrentBowl(), nullptr) << "a bowl at its spawn point";
  EXPECT_FALSE(run_.home.bones->AutoTrigger()) << "the bones wait on the counter until the offer closes";
  EXPECT_FALSE(screen->FeelMinigamesEnabled());
  // The activity starts at once, but the views need this second to fade into each other.
  run_.Frames(30);
  EXPECT_TRUE(Shown("Activity"));
  EXPECT_FALSE(Shown("Home"));
  EXPECT_FALSE(Shown("Navigation"));
}

TEST_F(HomeCareTest, ACareButtonWakesASleepingDogAndStartsASecondLater) {
  Record().DogsData[0].feelingsState.timeLastAwake = Zelvo::DateTime::Now();
  HUD_MainMenu* screen = Open();
  SetLocal(27, 22);
  // Lets the 5-second check run, so that the screen has noticed the sleeping dog before the button
  // is pressed.
  run_.Frames(160);
  const DogFeelings& feelings = Record().DogsData[0].feelingsState;
  ASSERT_TRUE(feelings.DogIsSleeping());
  EXPECT_TRUE(UiDriver::Click(ButtonAt("Home/Activities/Water")));
  EXPECT_FALSE(feelings.DogIsSleeping()) << "woken";
  EXPECT_EQ(screen->CurrentActivity(), nullptr);
  // The start is one second away, about thirty frames: after 25 nothing may have begun, and after
  // 35 it must have.
  run_.Frames(25);
  EXPECT_EQ(screen->CurrentActivity(), nullptr);
  run_.Frames(10);
  EXPECT_EQ(screen->CurrentActivity(), static_cast<DogActivity*>(screen->waterActivity.Get()));
}

// The home camera sees what the care needs: both bowls' spawn points, the
// dog and the feels bubbles' spawn points lie in front of it and on the
// screen, and a drag aimed through it carries the bowl from its spawn point
// onto the dog's circle.
TEST_F(HomeCareTest, TheHomeCameraSeesTheBowlsAndTheDogAndADragThroughItReachesTheDog) {
  // The input service turns the device's touches into the pointer's drag.
  struct Input {
    // Adds an input manager only if there is none and remembers that it did, so one that existed
    // before is left in place.
    Zelvo::In::InputManager* own = Zelvo::Game::GetManager<Zelvo::In::InputManager>()
                                        ? nullptr
                                        : Zelvo::Game::AddManager<Zelvo::In::InputManager>();
    // In a destructor, so the manager is also removed when a failed assertion leaves the test
    // early.
    ~Input() {
      if (own) Zelvo::Game::RemoveManager<Zelvo::In::InputManager>();
    }
  } input;
  HUD_MainMenu* screen = Open();
  const engine::Camera* camera = engine::Camera::main();
  ASSERT_NE(camera, nullptr);
  auto onScreen = [camera](engine::Vector3 world) {
    const engine::Vector3 p = camera->WorldToScreenPoint(world);
    // A point behind the camera can still give coordinates within the screen, so its depth is
    // tested against the near plane as well.
    return p.z > camera->nearClipPlane && p.x >= 0 && p.x <= static_cast<float>(engine::Screen::Width()) && p.y >= 0 &&
           p.y <= static_cast<float>(engine::Screen::Height());
  };
  for (const char* spawn : {"Home Yard/Food Spawn", "Home Yard/Water Spawn"}) {
    const engine::GameObject* point = tree::Find(run_.home.yard, spawn);
    ASSERT_NE(point, nullptr) << spawn;
    EXPECT_TRUE(onScreen(point->transform()->position())) << spawn;
  }
  const DogAnimator* dog = screen->GetCurrentDogAnimator();
  ASSERT_NE(dog, nullptr);
  EXPECT_TRUE(onScreen(dog->transform()->position()));
  // Half a unit above the dog's own origin, so its body is in view and not only its feet.
  EXPECT_TRUE(onScreen(dog->transform()->TransformPoint({0, 0.5f, 0})));
  // And where the feels bubbles come from.
  ASSERT_FALSE(screen->feelsMinigamesSpawnPoints.empty());
  for (const auto& point : screen->feelsMinigamesSpawnPoints) EXPECT_TRUE(onScreen(point->position()));

  ASSERT_TRUE(UiDriver::Click(ButtonAt("Home/Activities/Food")));
  run_.Frames(30);
  FoodActivity* food = screen->foodActivity.Get();
  engine::GameObject* bowl = food->CurrentBowl();
  ASSERT_NE(bowl, nullptr);
  // The finger ends inside the dog's circle, a little short of its centre.
  const engine::Vector3 spawn = bowl->transform()->position();
  // Points from the dog to the bowl along the ground. The height is left out so that the target
  // below does not rise with the spawn point.
  const engine::Vector3 back{spawn.x - food->DogCenter().x, 0, spawn.z - food->DogCenter().z};
  const engine::Vector3 from = camera->WorldToScreenPoint(spawn);
  // The finger aims 0.3 units from the dog's centre on the bowl's side, which is inside the circle
  // the bowl may not enter.
  const engine::Vector3 to = camera->WorldToScreenPoint(food->DogCenter() + back.Normalized() * 0.3f);
  engine::InputDevice::TouchDown(0, from.x, from.y);
  // Two frames let the press be taken in before the finger moves.
  run_.Frames(2);
  // Ten moves of a tenth of the way each, with i = 5 at the midpoint, and three frames between
  // them, so the input sees a drag and not one jump.
  for (int i = 1; i <= 10; ++i) {
    const float f = static_cast<float>(i) / 10;
    engine::InputDevice::TouchMove(0, from.x + (to.x - from.x) * f, from.y + (to.y - from.y) * f);
    run_.Frames(3);
  }
  run_.Frames(5);
  const engine::Vector3 held = bowl->transform()->position();
  // The two radii added: at this distance between the centres the bowl just touches the dog's
  // circle.
  const float circle = food->DogRadius() + food->bowlRadius;
  EXPECT_NEAR(engine::Vector3::Distance({held.x, 0, held.z}, food->DogCenter()), circle, 0.05f)
      << "the bowl kept on the dog's circle under the finger";
  engine::InputDevice::TouchUp(0);
  run_.Frames(5);
  const DraggableObject* drag = bowl->GetComponent<DraggableObject>();
  ASSERT_NE(drag, nullptr);
  EXPECT_TRUE(drag->Placed()) << "put down beside the dog";
}

TEST_F(HomeCareTest, AWatchedAdMultipliesTheConfirmedBonesOnceTheBackendHasItsReward) {
  const std::int64_t before = Record().SoftCurrency;
  // The video is loaded before the care starts, so the offer has one to show.
  AdMob()->LoadRewardedAd();
  Deliver();
  ASSERT_TRUE(AdMob()->IsRewardedAdLoaded());
  HUD_MainMenu* screen = Open();
  Care(screen, false);
  // One bone waits in the queue because the counter is held until the offer closes; the offer's
  // amount comes from it.
  ASSERT_EQ(run_.home.bones->GetCoinsInQueue(), 1) << "the popup's bone, granted";
  WaitForTheOffer();
  EXPECT_EQ(TextAt("BonusOffer/Factor"), "x5");
  EXPECT_EQ(TextAt("BonusOffer/Bones"), "+1");
  EXPECT_TRUE(screen->ListeningRewardedAd());
  EXPECT_TRUE(UiDriver::Click(ButtonAt("BonusOffer/Watch")));
  Deliver();
  Settle();
  EXPECT_FALSE(screen->ListeningRewardedAd());
  // The factor 5 covers the bone already granted: 1 x 5 makes 5, so the bonus is the remaining 4.
  EXPECT_EQ(added, (std::vector<int>{1, 4})) << "the bonus reached the counter once granted";
  EXPECT_EQ(Record().SoftCurrency, before + 1 + 4);
  EXPECT_TRUE(run_.home.bones->AutoTrigger());
  EXPECT_FALSE(Shown("CareMessage"));
  EXPECT_TRUE(Shown("Home"));
  // The first load is the test's own; the second shows that the screen asked for a replacement.
  EXPECT_GE(Requests("Load", platform::AdKind::RewardedVideo), 2) << "the next video";
}

TEST_F(HomeCareTest, AnAdClosedEarlyOrNeverLoadedPaysNoBonusAndTheBonesStillCount) {
  HUD_MainMenu* screen = Open();
  for (bool loaded : {true, false}) {
    SCOPED_TRACE(loaded ? "closed early" : "never loaded");
    // Each round checks its own amounts, so those of the round before are dropped.
    added.clear();
    if (loaded) {
      AdMob()->LoadRewardedAd();
      Deliver();
      // Scripts the next showing to end without a reward. In the second round no video is
      // delivered before the click.
      platform::AdNetwork::Get().ScriptShow(platform::AdKind::RewardedVideo, {false, false});
    }
    Care(screen, !loaded);  // the food, then the water
    WaitForTheOffer();
    // Counted just before the click, so the request expected afterwards cannot be the test's own.
    const int loads = Requests("Load", platform::AdKind::RewardedVideo);
    EXPECT_TRUE(UiDriver::Click(ButtonAt("BonusOffer/Watch")));
    Deliver();
    Settle();
    EXPECT_EQ(added, (std::vector<int>{1})) << "no bonus";
    EXPECT_FALSE(screen->ListeningRewardedAd());
    EXPECT_TRUE(run_.home.bones->AutoTrigger()) << "the queued bone counts up";
    EXPECT_GT(Requests("Load", platform::AdKind::RewardedVideo), loads) << "a new video asked for";
    EXPECT_TRUE(Shown("Home"));
    run_.Frames(120);
  }
}

TEST_F(HomeCareTest, ARefusedBonusIsShownAndNeverCounted) {
  const std::int64_t before = Record().SoftCurrency;
  AdMob()->LoadRewardedAd();
  Deliver();
  Care(Open(), false, false);  // no care report: the backend opened no bonus
  WaitForTheOffer();
  EXPECT_TRUE(UiDriver::Click(ButtonAt("BonusOffer/Watch")));
  Deliver();
  Settle();
  EXPECT_EQ(added, (std::vector<int>{1})) << "the refused bonus never reached the counter";
  EXPECT_TRUE(Shown("CareMessage"));
  // Reads the record back from the backend, so the check below is about what was really paid and
  // not the local figure: one bone and no bonus.
  run_.services->Manager().RefreshPlayerData({});
  Settle();
  EXPECT_EQ(Record().SoftCurrency, before + 1);
  EXPECT_EQ(TextAt("CareMessage"), "The bonus could not be paid. Your bones are safe.");
}

TEST_F(HomeCareTest, ARefusedPopupGrantIsShownAndNeverCounted) {
  const std::int64_t before = Record().SoftCurrency;
  Open();
  ASSERT_FALSE(Shown("CareMessage"));
  // Above the most one care popup may pay: the backend refuses it.
  engine::GameObject* popup = Gain_SoftCoin::MakeTemplate(Root()->transform());
  // Set before the popup is switched on. With no lifetime it pays without the usual wait.
  popup->GetComponent<Gain_SoftCoin>()->lifeTime = 0;
  popup->SetActive(true);
  // Four is more than a care popup may pay, and the popup is told so directly because no normal
  // care would ask for it.
  popup->GetComponent<Gain_SoftCoin>()->SetValue(4);
  run_.Frames(30);
  Settle();
  EXPECT_TRUE(added.empty()) << "the refused bones never reached the counter";
  // Checked besides the announcements, since a bone in the queue would be counted up later.
  EXPECT_EQ(run_.home.bones->GetCoinsInQueue(), 0);
  EXPECT_TRUE(Shown("CareMessage"));
  EXPECT_EQ(TextAt("CareMessage"), "These bones could not be paid. Your other bones are safe.");
  run_.services->Manager().RefreshPlayerData({});
  Settle();
  EXPECT_EQ(Record().SoftCurrency, before);
}

TEST_F(HomeCareTest, DecliningTheOfferShowsAnInterstitialOnceItsCountReachesTheTrigger) {
  // Declining first adds one to the count and then compares it. 4 becomes 5, reaches the trigger
  // of 5 and, if an ad is ready, is set back to 0; without an ad it stays at 5 for the next time.
  // 1 becomes 2 and falls short.
  const struct {
    int count, trigger;
    bool loaded;
    bool played;
    int countAfter;
  } cases[] = {
      {4, 5, true, true, 0},
      {4, 5, false, false, 5},
      {0, 0, true, true, 0},  // never set: the first declined offer shows one
      {1, 5, true, false, 2},
  };
  auto& board = Zelvo::Game::Blackboard();
  HUD_MainMenu* screen = Open();
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.count) + " of " + std::to_string(c.trigger));
    // An ad may be left over from the round before, so one is loaded only if needed. The assertion
    // below then holds each round to its intended start, including the one that must have none.
    if (c.loaded && !AdMob()->IsAdLoaded()) {
      AdMob()->LoadAd();
      Deliver();
    }
    ASSERT_EQ(AdMob()->IsAdLoaded(), c.loaded);
    Record().InterstitialCount = c.count;
    board.SetVariable(BlackBoardVariables::InterstitialTriggerCount, c.trigger, true);
    // The request log is never cleared between rounds, so both numbers are taken here and only the
    // difference is checked.
    const int shows = Requests("Show", platform::AdKind::Interstitial);
    const int loads = Requests("Load", platform::AdKind::Interstitial);
    screen->HideRewarededAdPanel();
    EXPECT_EQ(Requests("Show", platform::AdKind::Interstitial) - shows, c.played ? 1 : 0);
    EXPECT_EQ(Record().InterstitialCount, c.countAfter);
    const int trigger = board.GetVariable<int>(BlackBoardVariables::InterstitialTriggerCount, true);
    if (c.played) {
      // Each ad shown draws a new trigger from 5 to 9; a round without one must leave it as it
      // was.
      EXPECT_GE(trigger, 5);
      EXPECT_LE(trigger, 9);
    } else {
      EXPECT_EQ(trigger, c.trigger);
    }
    if (!c.loaded) {
      EXPECT_EQ(Requests("Load", platform::AdKind::Interstitial) - loads, 1) << "a new one asked for";
    }
    Deliver();
  }
}

TEST_F(HomeCareTest, TheButtonsBadgesFollowTheDogsNeeds) {
  HUD_MainMenu* screen = Open();
  // As the backend's next read brings them; the home view's refresh shows them.
  Data::PlayerDogData& dog = Record().DogsData[0];
  // Taken from the server's clock, the same one for both needs, so the device's time zone plays no
  // part.
  const Zelvo::DateTime now = run_.services->Manager().ServerTimeNow();
  // One hour past the limit makes the dog hungry, while a drink at this moment leaves the other
  // button satisfied.
  dog.healthState.lastFeed = now - Zelvo::TimeSpan::FromHours(GlobalVariables::hoursHungry + 1);
  dog.healthState.lastDrink = now;
  screen->NavigationOnClickHome();
  EXPECT_TRUE(Shown("Home/Activities/Food/Notification")) << "hungry";
  EXPECT_FALSE(Shown("Home/Activities/Food/Timer"));
  EXPECT_FALSE(Shown("Home/Activities/Water/Notification"));
  EXPECT_TRUE(Shown("Home/Activities/Water/Tick"));
  // The countdown's text is written as frames run, so it is read only after two of them.
  run_.Frames(2);
  EXPECT_FALSE(TextAt("Home/Activities/Water/Timer/Text").empty()) << "counting down";
}

// A wash stand-in: the wash itself comes with its own code; the screen
// starts it through the base and hands the dog over by its hook.
class StandInWash final : public engine::Cloneable<StandInWash, DogActivity> {
 public:
  // Does the least the screen depends on: it names its type and switches itself on.
  void StartActivity() override {
    currentActivity = ActivityType::Wash;
    gameObject()->SetActive(true);
  }
  // Only counted, so a test can tell how often the screen has ended the activity.
  void EndActivity() override { ++ended; }
  void ActivityCompleted() override {}
  void DraggablePlaced() override {}
  void DraggableNotPlaced() override {}
  int ended = 0;
};

TEST_F(HomeCareTest, TheWashOffersItsOwnFactorAndTheGiftGoesStraightHome) {
  HUD_MainMenu* screen = Open();
  auto* wash = engine::tree::Child(run_.home.yard, "Stand-in Wash")->AddComponent<StandInWash>();
  // Takes the place of the scene's own wash before anything starts it.
  screen->washActivity = wash;
  engine::GameObject* handed = nullptr;
  screen->hooks.handOverWash = [&handed](DogActivity*, engine::GameObject* model) { handed = model; };
  // An empty time lies far in the past, so the wash is due.
  Record().DogsData[0].healthState.lastWash = {};
  screen->NavigationOnClickHome();
  run_.Frames(30);  // the home view fades in
  ASSERT_TRUE(Shown("Home/Activities/Wash/Notification")) << "dirty";
  ASSERT_TRUE(UiDriver::Click(ButtonAt("Home/Activities/Wash")));
  EXPECT_EQ(screen->CurrentActivity(), wash);
  EXPECT_NE(handed, nullptr) << "the dog's model handed over after the start";
  // Raised without the backend, as only the queued number matters here; the offer has to show it
  // as +10.
  Zelvo::Raise(UsedEvents::AddSoftCoins, 10);
  // False marks an ordinary care, which leads to the offer. The gift's end further down sends true
  // and skips it.
  Zelvo::Notifications<bool>::Invoke(UsedEvents::ActivityFinished, false);
  EXPECT_EQ(wash->ended, 1);
  WaitForTheOffer();
  EXPECT_EQ(TextAt("BonusOffer/Factor"), "x3");
  EXPECT_EQ(TextAt("BonusOffer/Bones"), "+10");
  EXPECT_EQ(screen->CurrentRewardedBonus(), 3);
  screen->HideRewarededAdPanel();
  run_.Frames(30);
  EXPECT_TRUE(Shown("Home"));

  // The gift's end: no offer, the home view at once.
  Zelvo::Notifications<bool>::Invoke(UsedEvents::ActivityFinished, true);
  EXPECT_TRUE(Shown("Home"));
  // About three seconds, longer than the 2.5 s an offer takes to appear, so its absence means
  // something.
  run_.Frames(100);
  EXPECT_FALSE(Shown("BonusOffer"));

  // While a gift request is out the care buttons do nothing.
  screen->SetInputWaitingServerResponse(true);
  screen->GiveDogWash();
  // One end came from the wash and one from the gift's finish. The blocked button has added none.
  EXPECT_EQ(wash->ended, 2) << "ended by the gift's finish only";
  EXPECT_TRUE(run_.home.bones->AutoTrigger());
  EXPECT_TRUE(Shown("Home"));
  screen->SetInputWaitingServerResponse(false);
}

// The scene's own wash and exercise: each button starts its activity on
// the home dog, and the end comes back to the home view with its offer.
TEST_F(HomeCareTest, TheWashAndTheExerciseButtonsStartTheirActivitiesOnTheHomeDog) {
  HUD_MainMenu* screen = Open();
  Record().DogsData[0].healthState.lastWash = {};
  Record().DogsData[0].healthState.lastExercise = {};
  screen->NavigationOnClickHome();
  run_.Frames(30);
  DogAnimator* dog = screen->GetCurrentDogAnimator();
  ASSERT_NE(dog, nullptr);
  // The end: the offer with the activity's factor, declined, the home view back.
  auto endsWithTheOffer = [&](const char* factor) {
    // The factor is passed in because it belongs to the activity: 5 for food, 3 for the wash and 2
    // for the exercise.
    Zelvo::Notifications<bool>::Invoke(UsedEvents::ActivityFinished, false);
    WaitForTheOffer();
    EXPECT_EQ(TextAt("BonusOffer/Factor"), factor);
    // Declined, so the next activity starts from the home view again.
    screen->HideRewarededAdPanel();
    run_.Frames(30);
    EXPECT_TRUE(Shown("Home"));
  };

  ASSERT_TRUE(UiDriver::Click(ButtonAt("Home/Activities/Wash")));
  // The screen knows its activity only by the base type; the cast gives null if the scene has
  // wired a different one.
  auto* wash = dynamic_cast<WashActivity*>(screen->washActivity.Get());
  ASSERT_NE(wash, nullptr);
  EXPECT_EQ(screen->CurrentActivity(), static_cast<DogActivity*>(wash));
  EXPECT_TRUE(wash->gameObject()->activeSelf());
  EXPECT_TRUE(dog->animator()->GetBool("BathActivity"));
  // The dog is handed over after the start, so the tool is not there in the first frame.
  run_.Frames(30);
  EXPECT_NE(wash->Tool(), nullptr) << "the soap, once the dog is handed over";
  EXPECT_EQ(wash->Phase(), WashActivity::WashPhase::SOAP);
  endsWithTheOffer("x3");

  ASSERT_TRUE(UiDriver::Click(ButtonAt("Home/Activities/Exercise")));
  auto* exercise = dynamic_cast<ExerciseActivity*>(screen->exerciseActivity.Get());
  ASSERT_NE(exercise, nullptr);
  EXPECT_EQ(screen->CurrentActivity(), static_cast<DogActivity*>(exercise));
  EXPECT_TRUE(dog->animator()->GetBool("ExerciseActivity"));
  ASSERT_NE(exercise->BallThrow(), nullptr);
  // The dog's calling state relays its arrival: the ball becomes throwable.
  EXPECT_TRUE(run_.Until([exercise] { return exercise->BallThrow() && exercise->BallThrow()->Ready(); }, 30 * 10));
  endsWithTheOffer("x2");
}

// The gift button asks the backend for the current dog's box; once
// granted the opening starts and the home view gives way to it.
TEST_F(HomeCareTest, TheGiftButtonOpensTheGrantedGiftOfTheCurrentDog) {
  HUD_MainMenu* screen = Open();
  // The victories as the backend counts them (three before the first gift).
  for (int i = 0; i < GlobalVariables::victoriesToOpenGift; ++i) run_.services->Manager().AddVictory(0, {});
  // The victories are counted by the backend, so they must all have been answered before the
  // record is read back.
  Settle();
  run_.services->Manager().RefreshPlayerData({});
  Settle();
  // Confirms that the gift has been earned; without that the request would be refused for another
  // reason than the one tested.
  ASSERT_EQ(Record().DogsData[0].victories, GlobalVariables::victoriesToOpenGift);
  screen->UnlockGift(nullptr);
  EXPECT_TRUE(screen->InputWaitingServerResponse()) << "held until the backend answers";
  // The hold has to end with the answer, or the tabs and the care buttons would stay blocked.
  Settle();
  EXPECT_FALSE(screen->InputWaitingServerResponse());
  // The cast also accepts a null activity, so a gift that never started fails the assertion below
  // and does not crash.
  auto* gift = dynamic_cast<GiftActivity*>(screen->CurrentActivity());
  ASSERT_NE(gift, nullptr);
  EXPECT_EQ(gift->currentActivity, DogActivity::ActivityType::Gift);
  EXPECT_FALSE(gift->SentText().empty()) << "the box was sent with the grant";
  EXPECT_FALSE(screen->FeelMinigamesEnabled());
  run_.Frames(30);
  EXPECT_TRUE(Shown("Activity"));
  EXPECT_FALSE(Shown("Home"));
}

// A box granted but not fully shown opens again when the home scene starts,
// with no new request.
TEST_F(HomeCareTest, AStoredGiftOpensAgainAtTheStart) {
  // Stored before the scene opens, because the screen looks for an unfinished box only as it
  // starts.
  Record().localLootbox =
      R"({"dogID":0, "timeGift":500, "softcoins":24, "hardcoins":2, "dogcards":[], "skillcards":[]})";
  HUD_MainMenu* screen = Open();
  auto* gift = dynamic_cast<GiftActivity*>(screen->CurrentActivity());
  ASSERT_NE(gift, nullptr);
  // The text is filled when a box is asked for, as in the test above. Empty, it shows that this
  // opening used the stored box.
  EXPECT_TRUE(gift->SentText().empty()) << "no new request";
  EXPECT_FALSE(screen->InputWaitingServerResponse());
  run_.Frames(30);
  EXPECT_FALSE(Shown("Home"));
}

}  // namespace
