// The feels minigame framework: the drawn change and its rounding, the
// indicators and the state line, the wait and the celebration of a win that
// makes the dog happy, and the bubble.

#include <gtest/gtest.h>

#include "engine/math/random.h"
#include "engine/objects/world.h"
#include "engine/testing/log_capture.h"
#include "engine/render/camera.h"
#include "engine/ui/graphic.h"
#include "engine/ui/tree.h"
#include "framework/core/notifications.h"
#include "game/care/feels/feel_minigame_ball.h"
#include "game/care/feels/feels_panel.h"
#include "game/care/feels/feels_stage.h"
#include "game/care/feels/gain_feel.h"
#include "game/care/testing/care_test_support.h"
#include "game/care/testing/feels_test_support.h"
#include "game/foundation/used_events.h"
#include "game/online/testing/online_test_support.h"

namespace {

// Ties separate this rule from rounding halves up, which would turn 0.5 into 1 and 2.5 into 3;
// 15.4 and 15.6 check that other values go to the nearest integer. The label carries a sign even
// for zero.
TEST(GainFeel, TheChangeRoundsHalvesToTheEvenNeighbour) {
  struct Case {
    float value;
    int rounded;
  } cases[] = {{0.5f, 0}, {1.5f, 2}, {2.5f, 2}, {3.5f, 4}, {-0.5f, 0}, {-1.5f, -2}, {-2.5f, -2}, {15.4f, 15}, {15.6f, 16}};
  for (const Case c : cases) EXPECT_EQ(Gain_Feel::RoundHalfEven(c.value), c.rounded) << c.value;
  EXPECT_EQ(Gain_Feel::Label(0), "+0");
  EXPECT_EQ(Gain_Feel::Label(15), "+15");
  EXPECT_EQ(Gain_Feel::Label(-7), "-7");
}

TEST(GainFeel, ABaseOfTenDrawsFifteenToThirtyOneAndZeroStaysZero) {
  // A fixed seed makes the 200 draws the same on each run. The negative base must mirror the
  // positive one, and a zero base must give exactly zero, not a small draw.
  engine::Random::InitState(5);
  for (int i = 0; i < 200; ++i) {
    const engine::Vector3 v = Gain_Feel::DrawChange({10, 0, -10});
    EXPECT_GE(v.x, 15);
    EXPECT_LE(v.x, 32);
    EXPECT_EQ(v.y, 0);
    EXPECT_LE(v.z, -15);
    EXPECT_GE(v.z, -32);
  }
}

// Level 4 is the middle. 12 / 25 = 0.48 rounds to 0 and stays at 4, 13 / 25 = 0.52 rounds to 1 and
// gives 5, and 38 / 25 = 1.52 gives 6; the ends, -100 and 100, land on 0 and 8.
TEST(FeelingIndicatorLevels, ValueOverTwentyFiveToTheNearestStep) {
  struct Case {
    int value, level;
  } cases[] = {{-100, 0}, {-13, 3}, {-12, 4}, {0, 4}, {12, 4}, {13, 5}, {37, 5}, {38, 6}, {100, 8}};
  for (const Case c : cases) EXPECT_EQ(FeelingIndicator::LevelOf(c.value), c.level) << c.value;
}

TEST(FeelsStateLine, RedBeyondSeventyFiveWhateverTheState) {
  using Line = FeelsPanelMinigameFeedback;
  EXPECT_STREQ(Line::StateLineOf({0, 0, 0}).textId, "STATE_HAPPY");
  EXPECT_EQ(Line::StateLineOf({0, 0, 0}).color, (engine::Color{0, 1, 0, 1}));
  EXPECT_EQ(Line::StateLineOf({75, -75, 75.9f}).color.g, 0.64f);  // truncated: 75
  EXPECT_EQ(Line::StateLineOf({76, 0, 0}).color, (engine::Color{1, 0, 0, 1}));
  // The distance from zero counts, so a single axis far below is as red as one far above.
  EXPECT_EQ(Line::StateLineOf({0, -76, 0}).color, (engine::Color{1, 0, 0, 1}));
}

// The stage with an empty minigame.
class FeelsStage : public CareTesting::FeelsFixture {
 protected:
  void SetUp() override {
    FeelsFixture::SetUp();
    OpenStage();
    minigame_ = Add<EmptyMinigame>({}, 2);
  }
  // Stamping the refresh with the server's present time leaves no elapsed time for decay, so the
  // tests read back the values they set.
  void SetFeelings(int love, int joy, int discipline) {
    DogFeelings& f = Dog(0).feelingsState;
    f.Love(love);
    f.Joy(joy);
    f.Discipline(discipline);
    f.timeLastRefresh = manager_->ServerTimeNow();
  }
  engine::Vector3 Feelings() { return Dog(0).feelingsState.GetVector3Feelings(); }
  EmptyMinigame* minigame_ = nullptr;
};

TEST_F(FeelsStage, AWinThatMakesTheDogHappyCelebratesAndWaitsFiveSecondsMore) {
  SetFeelings(-40, 0, 0);  // sad, 40 from the middle
  // The smallest draw takes love from -40 to -25, so the win makes the dog happy whatever the
  // random draw is.
  minigame_->feelsModificationValues = {10, 0, 0};  // at least +15: within 33 of the middle
  CareTesting::Heard celebration("FeelsCelebration");
  ASSERT_EQ(host_->PlayFeelsMinigame(0), minigame_);
  EXPECT_FALSE(minigame_->WasHappy());
  EXPECT_EQ(panel_->loveIndicator->ShownLevel(), FeelingIndicator::LevelOf(-40));
  // A frame is 1/30 s and EmptyMinigame wins only once its clock is past 3 s, so 90 frames might
  // fall just short.
  Frame(91);  // 3 s and a frame: the win
  ASSERT_TRUE(minigame_->Completed());
  EXPECT_TRUE(minigame_->IsHappy());
  EXPECT_GE(Feelings().x, -25);
  EXPECT_EQ(Feelings().y, 0);
  // 70 frames are 2.33 s, enough for 3 x 0.7 = 2.1 s and still well inside the 7 s wait.
  Frame(70);  // the three indicators' moves, 0.7 s each
  EXPECT_EQ(celebration.count, 1);
  EXPECT_TRUE(panel_->Celebrated());
  EXPECT_TRUE(panel_->celebrationParticles->activeSelf());
  EXPECT_EQ(panel_->loveIndicator->ShownLevel(), FeelingIndicator::LevelOf(static_cast<int>(Feelings().x)));
  EXPECT_EQ(panel_->feelState->text, "HAPPY");
  const float waited = UntilEnded(10) + 70.0f / 30.0f;  // the frames above
  // The plain 2 s and the 5 s of celebration, counted from the win.
  EXPECT_NEAR(waited, 7, 0.1);
  // The jingle has to come between the start and the end, and just once.
  EXPECT_EQ(host_->calls, (std::vector<std::string>{"play 0", "jingle", "ended"}));
  EXPECT_TRUE(minigame_->Closed());
}

TEST_F(FeelsStage, ADogAlreadyHappyGetsNoCelebrationAndTheSameMinigameTakesThreeSecondsEachTime) {
  SetFeelings(0, 0, 0);
  // A change this small leaves the dog happy, so _wasHappy and _isHappy agree and the exit takes
  // the plain 2 s.
  minigame_->feelsModificationValues = {1, 0, 0};
  CareTesting::Heard celebration("FeelsCelebration");
  // The second round proves the reset: with an old _timeElapsed the minigame would win on its
  // first frame, and with an old _elapsedTime it would close right after the win.
  for (int play = 0; play < 2; ++play) {
    ASSERT_EQ(host_->PlayFeelsMinigame(0), minigame_);
    float t = 0;
    while (!minigame_->Completed()) {
      Frame();
      t += 1.0f / 30.0f;
    }
    // The tolerance leaves room for the one extra frame, 0.033 s, that the strict comparison can
    // cost.
    EXPECT_NEAR(t, 3, 0.05);
    EXPECT_NEAR(UntilEnded(10), 2, 0.05);
  }
  EXPECT_EQ(celebration.count, 0);
  EXPECT_FALSE(panel_->Celebrated());
}

TEST_F(FeelsStage, AZeroAxisShowsPlusZeroAndLeavesThatFeelingAndOnlyFeelingsAreSent) {
  SetFeelings(5, 6, 7);
  // Only joy has a base, so love and discipline must come out exactly as set.
  minigame_->feelsModificationValues = {0, 4, 0};
  host_->PlayFeelsMinigame(0);
  Frame(91);
  ASSERT_TRUE(minigame_->Completed());
  EXPECT_EQ(Feelings().x, 5);
  EXPECT_EQ(Feelings().z, 7);
  EXPECT_GT(Feelings().y, 6);
  int feelingsSent = 0;
  for (std::size_t i = 0; i < SentCount(); ++i) {
    const std::string key = Sent(i).value("eventKey", "");
    // rfind from position 0 can match only at the start of the key, so this rejects any event
    // whose key begins with GRANT.
    EXPECT_EQ(key.rfind("GRANT", 0), std::string::npos) << key;
    feelingsSent += key == "UPDATE_DOG_FEELINGS";
  }
  EXPECT_EQ(feelingsSent, 1);
}

TEST_F(FeelsStage, ADisappearingBubbleIgnoresTapsAndGoesAfterItsShrink) {
  engine::GameObject* templ = FeelMinigameBall::MakeTemplate(stage_);
  engine::GameObject* bubble = engine::GameObject::Instantiate(*templ, {0, 1, 5}, engine::Quaternion::Identity());
  bubble->SetActive(true);
  auto* ball = bubble->GetComponent<FeelMinigameBall>();
  // Without drift the bubble stays at the spot where the finger presses.
  ball->movementSpeed = 0;
  ball->InstantiateBall(host_, 0);
  // The raw pointer dangles once the bubble is destroyed; the checked reference can still be
  // asked.
  engine::Ref<FeelMinigameBall> ref(ball);
  // Start has to run before the event is raised, because it makes the connection.
  Frame();
  Zelvo::Raise(UsedEvents::FeelsMinigamesBubbleDisappear);
  EXPECT_FALSE(ball->Enabled());
  CareTesting::Finger finger;
  finger.Press({0, 1, 5});
  finger.Lift();
  Frame(30);
  EXPECT_TRUE(host_->calls.empty());
  // 30 of the 60 frames of the 2 s shrink have passed, so the scale is about 0.5.
  EXPECT_LT(bubble->transform()->localScale().x, 0.6f);
  // 61 frames in all, one past the end of the shrink.
  Frame(31);
  EXPECT_FALSE(ref.Get());
  EXPECT_TRUE(host_->calls.empty());
}

TEST_F(FeelsStage, ATappedBubbleStartsItsMinigameOnceAndAnUntouchedOneGoesAfterTwentySeconds) {
  engine::GameObject* templ = FeelMinigameBall::MakeTemplate(stage_);
  auto make = [&] {
    engine::GameObject* b = engine::GameObject::Instantiate(*templ, {0, 1, 5}, engine::Quaternion::Identity());
    b->SetActive(true);
    auto* ball = b->GetComponent<FeelMinigameBall>();
    ball->movementSpeed = 0;
    ball->InstantiateBall(host_, 0);
    return engine::Ref<FeelMinigameBall>(ball);
  };
  // Collects each value raised, so the check below also catches a second event from the same tap.
  std::vector<bool> loops;
  engine::Connection loop = Zelvo::Connect(UsedEvents::OnSoundsLoopUpdate, [&](bool on) { loops.push_back(on); });
  auto tapped = make();
  Frame();
  CareTesting::Finger finger;
  finger.Press({0, 1, 5});
  finger.Lift();
  Frame();
  EXPECT_FALSE(tapped.Get());
  EXPECT_EQ(host_->calls, std::vector<std::string>{"play 0"});
  EXPECT_EQ(loops, std::vector<bool>{false});
  auto left = make();
  // 595 frames are 19.83 s, just under kLifeSeconds; 7 more make 20.07 s, just over it.
  Frame(595);
  EXPECT_TRUE(left.Get());
  Frame(7);
  EXPECT_FALSE(left.Get());
}

}  // namespace
