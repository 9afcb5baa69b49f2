/*
 * Runs the counter and the bone flight frame by frame against a scripted backend and a player
 * record the tests write directly. A typical test sets the balance, builds a started counter,
 * changes the record, raises the bus event and lets RunCount note the label and the number's
 * changes. The order matters: the counter takes its first number when it starts, so the old
 * balance has to be in the record before MakeCounter and the new one after it.
 */
#include "game/screens/coin_indicator.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "engine/objects/world.h"
#include "engine/time/time.h"
#include "engine/ui/outline.h"
#include "engine/ui/tree.h"
#include "framework/core/game.h"
#include "framework/core/notifications.h"
#include "game/foundation/blackboard_variables.h"
#include "game/foundation/used_events.h"
#include "game/online/testing/online_test_support.h"

namespace {

using engine::tree::Child;
using engine::tree::Label;

// A counter as the home scene has it: its number and, beside it, the parent
// of the floating labels whose own label is their style.
class CoinIndicatorTest : public Net::testing::ScriptedFixture {
 protected:
  // Builds the objects and fills in the fields before the first frame, because Start picks its
  // event and first number by coinType. Auto trigger stays off, so a test decides when queued
  // amounts may run.
  CoinIndicator* MakeCounter(CoinIndicator::CoinType type) {
    engine::GameObject* root = Child(nullptr, "Counter");
    engine::Text* number = Label(root, "Number", "");
    engine::Text* style = Label(root, "Increments", "");
    style->fontSize = 30;
    style->gameObject()->AddComponent<engine::Outline>()->effectDistance = {2, -2};
    auto* counter = root->AddComponent<CoinIndicator>();
    counter->coinType = type;
    counter->coinText = number;
    counter->coinIncrementSpawner = style->gameObject();
    spawner_ = style->gameObject();
    Frame();  // started
    return counter;
  }

  // The floating label while it is there.
  engine::Text* Floating() const {
    engine::GameObject* spawner = spawner_.Get();
    if (!spawner || spawner->transform()->childCount() == 0) return nullptr;
    // The last child is the newest label.
    return spawner->transform()->GetChild(spawner->transform()->childCount() - 1)->gameObject()->GetComponent<engine::Text>();
  }

  // Runs frames until the count settles, noting each change of the number
  // with the game time it came at, and the floating label's text.
  struct Run {
    std::vector<std::pair<float, int>> changes;
    std::string label;
  };
  // The default six seconds cover the 0.3 s wait, the 1.2 s label and a count of about three to
  // four seconds. A frame is taken as 1/30 s.
  Run RunCount(CoinIndicator& counter, float seconds = 6) {
    Run run;
    int last = counter.Shown();
    for (float t = 0; t < seconds; t += 1.0f / 30.0f) {
      Frame();
      // The label exists before its text is set, so the first text that isn't empty is the one
      // kept. A count without a difference leaves it empty.
      if (const engine::Text* label = Floating(); label && run.label.empty()) run.label = label->text;
      // The assignment inside the argument records the new number and makes it the one the next
      // frame is compared with.
      if (counter.Shown() != last) run.changes.emplace_back(static_cast<float>(engine::Time::GameTime()), last = counter.Shown());
    }
    return run;
  }

  engine::Ref<engine::GameObject> spawner_;
};

TEST_F(CoinIndicatorTest, AnAmountWaitsWhileTheCounterIsHeldAndAmountsOfAFrameAreOneCount) {
  Record().SoftCurrency = 100;
  CoinIndicator* counter = MakeCounter(CoinIndicator::CoinType::SOFTCOIN);
  EXPECT_EQ(counter->coinText->text, "100");
  Record().SoftCurrency = 105;
  Zelvo::Raise(UsedEvents::AddSoftCoins, 2);
  Zelvo::Raise(UsedEvents::AddSoftCoins, 3);
  // About a second, well past the 0.3 s wait, so a count that had wrongly started would show.
  Frame(30);
  EXPECT_EQ(counter->GetCoinsInQueue(), 5);
  EXPECT_EQ(counter->Shown(), 100) << "held: nothing moves";

  int flights = 0;
  engine::Connection heard = Zelvo::Connect(UsedEvents::AnimateSoftCoins, [&flights] { ++flights; });
  counter->SetAutoTrigger(true);
  const Run run = RunCount(*counter);
  EXPECT_EQ(counter->GetCoinsInQueue(), 0);
  EXPECT_EQ(run.label, "+5");
  ASSERT_EQ(run.changes.size(), 5u) << "one count for both amounts, one step a change";
  // The small tolerance allows for rounding in the summed frame times, not for a shorter step.
  for (std::size_t i = 1; i < run.changes.size(); ++i)
    EXPECT_GT(run.changes[i].first - run.changes[i - 1].first, 0.1f - 1e-4f);
  EXPECT_EQ(run.changes.back().second, 105);
  EXPECT_EQ(counter->coinText->text, "105");
  EXPECT_EQ(flights, 1);
}

TEST_F(CoinIndicatorTest, ShortDifferencesCountStepByStepLongerOnesRunInThreeSeconds) {
  const struct {
    int difference;
    // The limit is countMaxTime / updateTextTime = 3 / 0.1 = 30 and the comparison is strict, so
    // 29 and 30 lie on either side of it. The sign plays no part in the choice.
    bool stepwise;
  } cases[] = {{29, true}, {30, false}, {-29, true}, {-40, false}, {1000, false}};
  for (const auto& c : cases) {
    Record().HardCurrency = 500;
    CoinIndicator* counter = MakeCounter(CoinIndicator::CoinType::HARDCOIN);
    counter->SetAutoTrigger(true);
    Record().HardCurrency = 500 + c.difference;
    Zelvo::Raise(UsedEvents::AddHardCoins, 1);  // only to catch up: the count runs to the record
    const Run run = RunCount(*counter);
    // Negative numbers bring their own minus, so a sign is added for gains alone.
    EXPECT_EQ(run.label, (c.difference > 0 ? "+" : "") + std::to_string(c.difference)) << c.difference;
    EXPECT_EQ(counter->Shown(), 500 + c.difference) << c.difference;
    if (c.stepwise)
      EXPECT_EQ(run.changes.size(), static_cast<std::size_t>(std::abs(c.difference))) << c.difference;
    else
      EXPECT_LE(run.changes.size(), 31u) << c.difference << ": an update every 0.1 s for 3 s";
    // Removed at once, so this counter no longer hears the event that the next case raises.
    engine::DestroyImmediate(counter->gameObject());
  }
}

TEST_F(CoinIndicatorTest, AFallenBalanceCountsDownAndFliesNoBones) {
  Record().SoftCurrency = 100;
  CoinIndicator* counter = MakeCounter(CoinIndicator::CoinType::SOFTCOIN);
  counter->SetAutoTrigger(true);
  int flights = 0;
  engine::Connection heard = Zelvo::Connect(UsedEvents::AnimateSoftCoins, [&flights] { ++flights; });
  // A distance of 40 is over the limit of 30, so this fall takes the timed run downwards, not the
  // single steps.
  Record().SoftCurrency = 60;
  Zelvo::Raise(UsedEvents::AddSoftCoins, -40);
  const Run run = RunCount(*counter);
  EXPECT_EQ(run.label, "-40");
  EXPECT_EQ(counter->Shown(), 60);
  EXPECT_EQ(flights, 0);
}

TEST_F(CoinIndicatorTest, NoDifferenceAsksTheBackendAgainAndCountsToWhatTheRecordThenHolds) {
  Record().SoftCurrency = 100;
  CoinIndicator* counter = MakeCounter(CoinIndicator::CoinType::SOFTCOIN);
  SignInByDevice();
  Forget();
  counter->SetAutoTrigger(true);
  // The record still holds 100, so the queued 7 triggers a count that finds no difference.
  Zelvo::Raise(UsedEvents::AddSoftCoins, 7);
  Frame(12);  // past the 0.3 s wait
  ASSERT_GE(SentCount(), 1u) << "the account is read again";
  EXPECT_NE(transport_->sent.front().find("AccountDetailsRequest"), std::string::npos) << transport_->sent.front();
  // Set during the two-second wait. The label's text is already decided as empty, while the target
  // is read after the wait and the label, so the number still climbs to 107.
  Record().SoftCurrency = 107;  // the answer, as the record holds it
  const Run run = RunCount(*counter);
  EXPECT_EQ(run.label, "");
  EXPECT_EQ(counter->Shown(), 107);
}

TEST_F(CoinIndicatorTest, ACounterOfNoCurrencyNeitherListensNorShows) {
  Record().SoftCurrency = 100;
  CoinIndicator* counter = MakeCounter(CoinIndicator::CoinType::NONE);
  counter->SetAutoTrigger(true);
  Zelvo::Raise(UsedEvents::AddSoftCoins, 5);
  Frame(10);
  EXPECT_EQ(counter->GetCoinsInQueue(), 0);
  // Start doesn't touch the text for NONE, so it keeps the empty string it was built with.
  EXPECT_EQ(counter->coinText->text, "");
}

TEST_F(CoinIndicatorTest, BalancesAndQueuedAmountsSaturateAtThirtyTwoBits) {
  constexpr int kMax = std::numeric_limits<int>::max();
  Record().SoftCurrency = 5'000'000'000;
  CoinIndicator* counter = MakeCounter(CoinIndicator::CoinType::SOFTCOIN);
  EXPECT_EQ(counter->coinText->text, std::to_string(kMax)) << "not wrapped round";
  counter->AddCoins(kMax);
  counter->AddCoins(kMax);
  EXPECT_EQ(counter->GetCoinsInQueue(), kMax);
  // From the largest int the first of these leaves -1, and the second would pass the lower end and
  // is held there. No frame runs in between, so the queue is not emptied.
  counter->AddCoins(std::numeric_limits<int>::min());
  counter->AddCoins(std::numeric_limits<int>::min());
  EXPECT_EQ(counter->GetCoinsInQueue(), std::numeric_limits<int>::min());
  EXPECT_EQ(CoinIndicator::Saturate(-5'000'000'000), std::numeric_limits<int>::min());
}

TEST_F(CoinIndicatorTest, LabelsLeftByAnInterruptedCountGoWhenTheCounterShowsAgain) {
  Record().SoftCurrency = 0;
  CoinIndicator* counter = MakeCounter(CoinIndicator::CoinType::SOFTCOIN);
  counter->SetAutoTrigger(true);
  Record().SoftCurrency = 10;
  Zelvo::Raise(UsedEvents::AddSoftCoins, 10);
  // 12 frames are 0.4 s: the label appears after 0.3 s and floats for 1.2 s, so the count is
  // caught in the middle.
  Frame(12);
  ASSERT_NE(Floating(), nullptr);
  counter->gameObject()->SetActive(false);
  // Switching the object on again runs OnEnable, which clears the spawner; the frame after it lets
  // the destroys take effect.
  counter->gameObject()->SetActive(true);
  Frame();
  EXPECT_EQ(Floating(), nullptr);
}

// The bone flight, and the crown once per won first place.
TEST_F(CoinIndicatorTest, TheCrownFliesOncePerWonFirstPlace) {
  engine::GameObject* root = Child(nullptr, "Flight");
  engine::GameObject* bone = Child(root, "Bone");
  engine::GameObject* crown = Child(root, "Crown");
  engine::GameObject* present = Child(root, "Present");
  // Bone and crown start hidden, so seeing them later proves that the flight showed them.
  // Animator, sounds and bone counter are left out, which the flight has to cope with.
  bone->SetActive(false);
  crown->SetActive(false);
  auto* flight = root->AddComponent<BonesToCounterAnimation>();
  flight->bones = {bone};
  flight->crown = crown;
  flight->present = present;
  int giftButtons = 0;
  flight->enableGiftButton = [&giftButtons] { ++giftButtons; };

  Zelvo::Game::Blackboard().SetVariable(BlackBoardVariables::MatchFirstPlace, true, true);
  Zelvo::Raise(UsedEvents::AnimateSoftCoins);
  Frame();
  EXPECT_TRUE(bone->activeSelf());
  // Three seconds, past the two the bones stay visible.
  Frame(90);
  EXPECT_FALSE(bone->activeSelf());
  // With the frames before, about five seconds: enough for the bones (2 s) and the crown's 0.5 +
  // 0.7 + 0.5 s. The second flight then starts after the first crown has finished and finds the
  // flag cleared.
  Frame(60);
  Zelvo::Raise(UsedEvents::AnimateSoftCoins);
  Frame(150);
  EXPECT_EQ(flight->Flights(), 2);
  EXPECT_EQ(flight->Crowns(), 1);
  EXPECT_EQ(giftButtons, 1);
  EXPECT_FALSE(crown->activeSelf());
  // An exact comparison works because the saved scale is written back and not computed.
  EXPECT_EQ(present->transform()->localScale().x, 1.0f) << "its scale back";
  // The blackboard is shared through Game, so the flag would otherwise reach later tests.
  Zelvo::Game::Blackboard().RemoveVariable(BlackBoardVariables::MatchFirstPlace, true);
}

}  // namespace
