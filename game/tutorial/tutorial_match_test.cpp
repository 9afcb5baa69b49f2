/*
 * Checks the tutorial match at two levels. The static helpers for the clock, the countdown and the
 * rivals' draw are called directly with chosen values. The rest runs on a scene from
 * Tutorial_Match::Build, which the fixture steps until the start routine reports SetUp(), so those
 * tests begin with the rivals ready but inactive and the clock stopped. A test then starts the
 * clock through BareTutorial, advances frames of a thirtieth of a second and reads the scripter's
 * and the results screen's state.
 */
#include "game/tutorial/tutorial_match.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "engine/math/random.h"
#include "framework/core/notifications.h"
#include "game/match/ai/ai_controller.h"
#include "game/match/dog/player_glorp.h"
#include "game/match/glorp_counter.h"
#include "game/match/input/touch_controls.h"
#include "game/match/roster/net_player_controller.h"
#include "game/match/skills/dog_selector.h"
#include "game/screens/hud_panel_fade.h"
#include "game/tutorial/testing/backend_rig.h"

namespace {

TEST(TutorialMatchClock, ShowsWholeSecondsAndNoMinutes) {
  // Seconds are cut, not rounded (45.7 gives 45), negative time stays at zero, and 75.2 gives
  // "00:75" because nothing carries into minutes.
  const struct {
    float left;
    const char* text;
  } cases[] = {{45.7f, "00:45"}, {45.0f, "00:45"}, {3.05f, "00:03"}, {0.5f, "00:00"}, {-0.2f, "00:00"}, {75.2f, "00:75"}};
  for (const auto& c : cases) EXPECT_EQ(TutorialMatchScripter::ClockText(c.left), c.text) << c.left;
}

TEST(TutorialMatchClock, TheLastSecondsCountDown) {
  // With no language the time-out shows its default.
  const struct {
    // The digit changes a little before the whole second: 3.2 still shows nothing while 3.05
    // already shows "3", and 2.05 already shows "2". Unlike the clock it counts up to the next
    // second, so 0.5 gives "1" here but "00:00" there.
    float left;
    std::optional<std::string> text;
  } cases[] = {{3.2f, std::nullopt}, {3.05f, "3"}, {2.5f, "3"}, {2.05f, "2"}, {1.5f, "2"},
               {1.05f, "1"},         {0.5f, "1"}, {0.09f, "0"}, {-1.0f, "0"}};
  for (const auto& c : cases) EXPECT_EQ(TutorialMatchScripter::CountdownText(c.left), c.text) << c.left;
}

TEST(TutorialMatchRivals, TheDrawNeverPicksThePlayersDog) {
  // Breeds 4 and 5 lie outside the drawn range 0..3, so for them nothing has to be left out and
  // the draw must still give three different breeds.
  for (int selected = 0; selected < 6; ++selected)
    for (std::uint32_t seed = 1; seed <= 40; ++seed) {
      engine::Random::InitState(seed);
      const std::vector<int> drawn = TutorialMatchScripter::DrawRivals(selected);
      ASSERT_EQ(drawn.size(), 3u);
      const std::set<int> distinct(drawn.begin(), drawn.end());
      EXPECT_EQ(distinct.size(), 3u);
      EXPECT_EQ(distinct.count(selected), 0u);
      for (int id : drawn) EXPECT_TRUE(id >= 0 && id < 4) << id;
    }
  // Each order of the other three comes up.
  std::set<std::vector<int>> orders;
  // Without breed 2 the draw orders 0, 1 and 3, which gives 3 * 2 * 1 = 6 orders. The seeds are
  // fixed, so the result is the same on each run.
  for (std::uint32_t seed = 1; seed <= 200; ++seed) {
    engine::Random::InitState(seed);
    orders.insert(TutorialMatchScripter::DrawRivals(2));
  }
  EXPECT_EQ(orders.size(), 6u);
}

// A tutorial with no screens of its own: the rivals play and the clock runs
// when the test says.
class BareTutorial : public TutorialMatchScripter {
 public:
  // The values follow the field order of TutorialMatchKind. The id 1, the event name and the
  // report at match end are what the tests below rely on.
  BareTutorial()
      : TutorialMatchScripter({1, "GameplayTutorial_Finished", HUD_GameOverPanel::Tutorial::Gameplay, true, 0.2f, 0.4f,
                               "2/5"}) {}
  int firstScreens = 0;
  std::vector<int> readied;
  // Starts the clock with the rivals active; Clock() starts it and leaves them off.
  void Play() {
    ActivateRivals();
    StartMatchClock();
  }
  void Clock() { StartMatchClock(); }

 protected:
  void FirstScreen() override {
    ++firstScreens;
    EXPECT_TRUE(readied.empty()) << "the first screen comes before the rivals";
  }
  // Keeps the breeds in the order the hook receives them, to be compared with RivalDogs().
  void RivalReady(int, engine::GameObject*, int dogId) override { readied.push_back(dogId); }
};

class TutorialMatchTest : public TutorialTesting::BackendRig {
 protected:
  void SetUp() override {
    BackendRig::SetUp();
    // A fatal assertion leaves only the function it is in, so the set-up has to check for one
    // after each helper and stop itself.
    if (HasFatalFailure()) return;
    PlayerWithDog("Ann", 2, "Nube");
    if (HasFatalFailure()) return;
    engine::GameObject* object = engine::GameObject::Create("Scripter");
    // The object stays inactive until Build has wired the scripter, so the start routine does not
    // run on unset references.
    object->SetActive(false);
    tutorial_ = object->AddComponent<BareTutorial>();
    scene_ = Tutorial_Match::Build(*tutorial_, {.breeds = breeds_, .panels = {}});
    ASSERT_TRUE(scene_);
    object->SetActive(true);
    // The start routine waits a second, about 30 frames, so 200 leaves room and still ends the
    // loop if the set-up never completes.
    for (int i = 0; i < 200 && !tutorial_->SetUp(); ++i) Frame();
    ASSERT_TRUE(tutorial_->SetUp());
  }
  engine::GameObject* Rival(int i) { return tutorial_->iaPlayers[static_cast<std::size_t>(i)].Get(); }

  BareTutorial* tutorial_ = nullptr;
  std::optional<Tutorial_Match::Scene> scene_;
};

TEST_F(TutorialMatchTest, ThePlayerAndTheRivalsAreSetUp) {
  engine::GameObject* dog = tutorial_->player.Get();
  ASSERT_TRUE(dog);
  EXPECT_EQ(dog->Name(), "Ann");
  EXPECT_EQ(dog->GetComponent<DogSelector>()->DogID(), 2);
  EXPECT_EQ(dog->GetComponent<AI_Controller>(), nullptr);
  EXPECT_TRUE(dog->GetComponent<NetPlayerController>()->IsPlayer());
  // The start routine empties the player's tank; the rivals' tanks get their fifth later, when the
  // clock starts.
  EXPECT_EQ(tutorial_->_playerGlorp->peeAmount, 0);
  EXPECT_EQ(tutorial_->firstScreens, 1);
  EXPECT_EQ(tutorial_->readied, tutorial_->RivalDogs());
  ASSERT_EQ(tutorial_->RivalDogs().size(), 3u);
  for (int i = 0; i < 3; ++i) {
    engine::GameObject* rival = Rival(i);
    const int id = tutorial_->RivalDogs()[static_cast<std::size_t>(i)];
    EXPECT_NE(id, 2);
    EXPECT_EQ(rival->GetComponent<DogSelector>()->DogID(), id);
    // Slot 0 is the player's, so the rivals' colours and player numbers run from 1 to 3.
    EXPECT_EQ(rival->GetComponent<DogSelector>()->ColorID(), i + 1);
    EXPECT_EQ(rival->Name(), l10n_->GetMessage(breeds_->list[static_cast<std::size_t>(id)].defaultName, "?"));
    EXPECT_EQ(rival->GetComponent<OneHandMovement>(), nullptr);
    const auto* net = rival->GetComponent<NetPlayerController>();
    EXPECT_EQ(net->PlayerNumber(), i + 1);
    EXPECT_FALSE(net->IsPlayer());
    EXPECT_TRUE(rival->GetComponent<AI_Controller>()->isOwner);
    EXPECT_FALSE(rival->activeSelf()) << "the rivals wait until the tutorial lets them play";
  }
  // The match's layer stays hidden until StartMatchClock shows it.
  EXPECT_FALSE(tutorial_->matchCanvas->activeSelf());
  // The count reads the match's own glorp texture.
  EXPECT_EQ(tutorial_->glorpManager->glorpTexture, scene_->match.glorpTexture);
}

TEST_F(TutorialMatchTest, TheRivalsTanksDrainUnlessTheyDrink) {
  tutorial_->Clock();
  std::array<PlayerGlorp*, 3> tanks{};
  for (int i = 0; i < 3; ++i) tanks[static_cast<std::size_t>(i)] = tutorial_->iaPlayersGlorp[static_cast<std::size_t>(i)].Get();
  for (PlayerGlorp* tank : tanks) EXPECT_FLOAT_EQ(tank->peeAmount, 0.2f * tank->PeeMax());
  // The rivals are still off, so only the clock touches their tanks.
  tanks[0]->SetIsDrinking(true);
  // Small enough to run out within the 30 frames, which shows that the drain stops at 0 and does
  // not go negative.
  tanks[1]->peeAmount = 0.1f;
  const float third = tanks[2]->peeAmount;
  const float first = tanks[0]->peeAmount;
  Frames(30);
  EXPECT_FLOAT_EQ(tanks[0]->peeAmount, first);
  EXPECT_EQ(tanks[1]->peeAmount, 0);
  // 30 frames are one second, so a drain of half a unit per second takes 0.5 from this tank.
  EXPECT_NEAR(tanks[2]->peeAmount, third - 0.5f, 1e-3f);
}

TEST_F(TutorialMatchTest, TheClockCountsDownAndTheResultsComeTwoSecondsAfterIt) {
  // One frame takes the time to about 45.67, which still reads "00:45".
  tutorial_->matchTime = 45.7f;
  tutorial_->Play();
  Frame();
  EXPECT_EQ(tutorial_->timerText->text, "00:45");
  // Starts above the countdown's range, so the "3" is seen to appear. 4.5 s plus the 2 s wait is
  // about 195 frames, well inside the loop's 400.
  tutorial_->matchTime = 4.5f;
  std::vector<std::string> countdown;
  int framesPastZero = -1;
  for (int i = 0; i < 400 && !scene_->results->gameObject()->activeSelf(); ++i) {
    Frame();
    const std::string& shown = tutorial_->timeOutText->text;
    // A text is recorded when it differs from the last one, so the many frames showing the same
    // digit give one entry.
    if (!shown.empty() && (countdown.empty() || countdown.back() != shown)) countdown.push_back(shown);
    // Counting comes before the check for zero, so the frame in which the time turns negative
    // counts as 0 and the ones after it as 1, 2 and so on.
    if (framesPastZero >= 0) ++framesPastZero;
    if (framesPastZero < 0 && tutorial_->matchTime < 0) framesPastZero = 0;
  }
  EXPECT_EQ(countdown, (std::vector<std::string>{"3", "2", "1", l10n_->GetMessage("GAMEPLAY_TIMEOUT", "0")}));
  EXPECT_EQ(tutorial_->timerText->text, "00:00");
  EXPECT_TRUE(tutorial_->_timerDisabled);
  EXPECT_NEAR(framesPastZero / 30.0f, 2.0f, 2.0f / 30);
  EXPECT_FALSE(tutorial_->timerPanel->gameObject()->activeSelf());
  EXPECT_FALSE(tutorial_->timer2Panel->gameObject()->activeSelf());

  // The four dogs reach the results screen, in its tutorial form.
  ASSERT_TRUE(tutorial_->MatchEnded());
  HUD_GameOverPanel* results = scene_->results;
  EXPECT_EQ(results->TutorialKind(), HUD_GameOverPanel::Tutorial::Gameplay);
  // The order of the dogs on the podiums is not fixed here, so the names are compared as a
  // multiset, which also copes with two equal names.
  std::multiset<std::string> names, expected{Manager().DisplayName()};
  for (int i = 0; i < 3; ++i) expected.insert(Rival(i)->Name());
  for (int slot = 0; slot < 4; ++slot) {
    EXPECT_TRUE(results->PodiumDog(slot)) << slot;
    names.insert(results->playerNames[static_cast<std::size_t>(slot)]->text);
  }
  EXPECT_EQ(names, expected);
  // The local count ends on the bus and the podiums take it.
  for (int i = 0; i < 300 && tutorial_->glorpManager->IsCounting(); ++i) Frame();
  EXPECT_FALSE(tutorial_->glorpManager->IsCounting());
  EXPECT_TRUE(tutorial_->glorpManager->glorpMap.total.has_value());
  EXPECT_EQ(results->PlayersPositions().size(), 4u);
  // The tutorial is reported at the end of its match.
  Settle();
  EXPECT_TRUE(Manager().IsTutorialReported(1));
}

TEST_F(TutorialMatchTest, TheEndEventShowsTheEndScreenAndItsExitGoesHome) {
  // Build does not make the end screen, so a bare fading panel takes its place.
  engine::GameObject* end = engine::GameObject::Create("End");
  end->SetActive(false);
  end->AddComponent<engine::CanvasGroup>();
  tutorial_->endTutorialScreen = end->AddComponent<HUD_PanelFade>();
  // The name matches the kind's finishedEvent, which the start routine has listened for; the end
  // screen needs no match to have been played.
  Zelvo::Notifications<>::Invoke("GameplayTutorial_Finished");
  Frames(5);
  EXPECT_TRUE(end->activeSelf());
  tutorial_->TutorialFinishedContinue();
  for (int i = 0; i < 60 && loaded_.empty(); ++i) Frame();
  EXPECT_EQ(loaded_, (std::vector<std::string>{"MainMenu"}));
}

}  // namespace
