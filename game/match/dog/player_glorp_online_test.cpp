// The tank's packets through the online client's real-time session, to a
// relay played by the test.

#include <gtest/gtest.h>

#include "framework/core/notifications.h"
#include "game/foundation/used_events.h"
#include "game/match/dog/match_dog.h"
#include "game/match/dog/player_glorp.h"
#include "game/match/testing/match_dog_test_support.h"
#include "game/online/testing/online_test_support.h"
#include "game/online/testing/realtime_test_support.h"

namespace Net::testing {
namespace {

class DogPacketsTest : public RelayMatchFixture {
 protected:
  void SetUp() override {
    RelayMatchFixture::SetUp();
    // Equal ends make the level scaling a constant: from 10 to 10 the tank is 10 at any level, so
    // the expected packets don't depend on the level chosen below.
    breed_.peeTankTimeMin = breed_.peeTankTimeMax = 10;
    breed_.speedMovementMin = breed_.speedMovementMax = 5;
  }
  int SentOf(int opCode) const {
    int n = 0;
    for (const auto& s : relay_.sent) n += s.opCode == opCode ? 1 : 0;
    return n;
  }

  DogInfo breed_;
};

TEST_F(DogPacketsTest, ADrivenDogSendsItsTankEveryTenthOfASecondAndItsPeeingStateOnChanges) {
  MatchDog::Options o;
  o.control = MatchDog::Control::None;
  o.model = false;
  o.level = 1;
  o.playerNumber = 0;
  MatchDog::Parts dog = MatchDog::Create(breed_, o);
  auto* steer = dog.object->AddComponent<MatchDogTesting::SteeredInput>();
  // One frame comes before the start signal because components connect to it when they start; a
  // notification sent earlier would find nobody listening.
  Frame();
  Zelvo::Notifications<>::Invoke(UsedEvents::StartMatch);
  steer->Steer({1, 0, 0});
  Frame(30);
  // Thirty frames make about a second, so ten tank packets are due; the tolerance of one allows
  // for where the first and last tenths fall among the frames.
  EXPECT_NEAR(SentOf(102), 10, 1);
  EXPECT_EQ(SentOf(103), 1);
  const auto* state = relay_.LastSent(103);
  ASSERT_NE(state, nullptr);
  EXPECT_EQ(state->fields.GetInt(1), 0);
  EXPECT_EQ(state->fields.GetInt(2), 1);
  EXPECT_TRUE(state->targets.empty());
  steer->Steer({});
  Frame(30);
  // The total is two because the count runs from the start of the test: one packet for starting to
  // pee, one for stopping, none for the frames between.
  EXPECT_EQ(SentOf(103), 2);
  EXPECT_EQ(relay_.LastSent(103)->fields.GetInt(2), 0);
  const auto* tank = relay_.LastSent(102);
  EXPECT_EQ(tank->fields.GetInt(1), 0);
  // A missing field reads as -1, which no tank level can match, so it fails here instead of
  // passing as an empty tank.
  EXPECT_NEAR(tank->fields.GetFloat(2).value_or(-1), dog.glorp->peeAmount, 0.05f);
  EXPECT_EQ(tank->fields.GetInt(3), 0);
}

TEST_F(DogPacketsTest, ADogDrivenElsewhereSendsNothing) {
  MatchDog::Options o;
  o.control = MatchDog::Control::None;
  o.model = false;
  o.level = 1;
  o.driven = false;
  o.playerNumber = 1;
  MatchDog::Parts dog = MatchDog::Create(breed_, o);
  Frame();
  Zelvo::Notifications<>::Invoke(UsedEvents::StartMatch);
  // The dog is made to pee first, so the zero counts below show that sending is withheld, not that
  // there was nothing to report.
  dog.glorp->PeeingState(true);
  Frame(30);
  EXPECT_EQ(SentOf(102), 0);
  EXPECT_EQ(SentOf(103), 0);
}

}  // namespace
}  // namespace Net::testing
