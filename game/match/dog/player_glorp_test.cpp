#include "game/match/dog/player_glorp.h"

#include <gtest/gtest.h>

#include "game/match/testing/grid_test_support.h"
#include "game/match/testing/match_dog_test_support.h"

namespace {

using MatchDogTesting::MatchDogTest;
using MatchDogTesting::Pos;
using MatchPackets::OC_GAMEPLAY_PEE_AMOUNT;
using MatchPackets::OC_GAMEPLAY_PEE_STATE;
using engine::Vector3;

struct PlayerGlorpTest : MatchDogTest {
  // A computer dog driven here: its wish to pee is its own, not the steering's.
  MatchDog::Parts Rival(const DogInfo& breed, Vector3 position, float yaw = 0, bool model = false) {
    MatchDog::Parts dog = Dog(breed, position, yaw, 1, model);
    dog.net->SetIdentity(true, 1, true);
    return dog;
  }
  static float MarkScale(const MatchDog::Parts& dog) { return dog.glorp->peeTransform->localScale().x; }
  static bool On(const engine::Ref<engine::GameObject>& go) { return go->activeSelf(); }
};

TEST_F(PlayerGlorpTest, EveryDogStartsWithThirtyPercentOfItsTank) {
  MatchDog::Parts dog = Dog(Breed(), {0, 0, 0});
  engine::World::Get().Step(0);
  EXPECT_FLOAT_EQ(dog.glorp->peeAmount, 3);
  EXPECT_FLOAT_EQ(dog.glorp->PeeMax(), 10);
  EXPECT_FLOAT_EQ(dog.glorp->PeePercentage(), 0.3f);
  // A later level changes the capacity, not the seconds in the tank.
  DogInfo& ranged = Breed();
  ranged.peeTankTimeMax = 21;
  MatchDog::Parts other = Dog(ranged, {5, 0, 0}, 0, 1);
  engine::World::Get().Step(0);
  other.net->SetPlayerLevel(12);
  EXPECT_FLOAT_EQ(other.glorp->PeeMax(), 21);
  EXPECT_FLOAT_EQ(other.glorp->peeAmount, 3);
}

TEST_F(PlayerGlorpTest, StandingStillTheMarkGrowsTowardTheStoppedRadius) {
  MatchDog::Parts dog = Rival(Breed(), {0, 0, 0});
  StartMatch();
  dog.glorp->littleGlorpParticle->SetActive(true);  // as a moving dog leaves it
  dog.glorp->IASetPeeState(true);
  Frames(9, 0.1f);
  EXPECT_TRUE(On(dog.glorp->littleGlorpParticle));
  Frame(0.1f);  // half of the 2 s spread time
  EXPECT_NEAR(MarkScale(dog), 3, 1e-4f);  // halfway from 2 to 4
  EXPECT_NEAR(dog.glorp->PeeRadius(), 1.5f, 1e-4f);
  EXPECT_NEAR(dog.glorp->peeAmount, 3 - 1.0f * 0.5f, 1e-4f);  // the owner factor per second
  Frames(2, 0.1f);
  EXPECT_FALSE(On(dog.glorp->littleGlorpParticle));  // more than a second standing
  EXPECT_TRUE(On(dog.glorp->glorpParticle));
  Frames(15, 0.1f);
  EXPECT_NEAR(MarkScale(dog), 4, 1e-4f);
  EXPECT_TRUE(dog.glorp->IsPeeing());
  // The particles grew toward their size.
  EXPECT_GT(dog.glorp->glorpParticle->transform()->localScale().x, 0.6f);
}

TEST_F(PlayerGlorpTest, OnTheMoveTheDogsOwnPaintDrainsTheOwnerFactorAndOtherFloorOneSecondPerSecond) {
  GridTesting::MakeGrid(GridTesting::Open(30, 30));
  for (const bool own : {true, false}) {
    MatchDog::Parts dog = Rival(Breed(), {2, 0, -15}, 90);
    StartMatch();
    auto* grid = engine::World::Get().FindObjectOfType<GridGenerator>();
    grid->PaintGridPointsInside({15, 0, -15}, 40, own ? 1 : 2);
    dog.glorp->IASetPeeState(true);
    Steering(dog)->Steer({1, 0, 0});
    Frames(2, 0.1f);
    const float before = dog.glorp->peeAmount;
    Frames(5, 0.1f);
    EXPECT_NEAR(before - dog.glorp->peeAmount, own ? 0.25f : 0.5f, 1e-4f) << (own ? "own" : "rival's");
    EXPECT_NEAR(MarkScale(dog), 2, 1e-5f);
    EXPECT_TRUE(On(dog.glorp->littleGlorpParticle));
    engine::DestroyImmediate(dog.object);
  }
}

TEST_F(PlayerGlorpTest, AnEmptyTankEndsPeeingWithOnePacket) {
  MatchDog::Parts dog = Rival(Breed(), {0, 0, 0});
  StartMatch();
  dog.glorp->peeAmount = 0.12f;
  dog.glorp->IASetPeeState(true);
  Frames(2, 0.1f);  // 0.02 left
  EXPECT_EQ(Sent(OC_GAMEPLAY_PEE_STATE, 1), 1);
  EXPECT_GT(MarkScale(dog), 0);
  Frame(0.1f);  // runs dry
  EXPECT_FLOAT_EQ(dog.glorp->peeAmount, 0);
  EXPECT_FALSE(dog.glorp->IsPeeing());
  EXPECT_EQ(Sent(OC_GAMEPLAY_PEE_STATE, 0), 1);
  Frame(0.1f);
  EXPECT_EQ(MarkScale(dog), 0);
  EXPECT_FALSE(On(dog.glorp->glorpParticle));
  Frames(5, 0.1f);
  EXPECT_EQ(Sent(OC_GAMEPLAY_PEE_STATE), 2);
  EXPECT_FLOAT_EQ(dog.glorp->peeAmount, 0);
}

TEST_F(PlayerGlorpTest, TheLocalHumanPeesWhileSteeringAndThePeeingStateIsSentOnChangesOnly) {
  MatchDog::Parts dog = Dog(Breed(), {0, 0, 0});
  StartMatch();
  Steering(dog)->Steer({1, 0, 0});
  Frames(20, 1.0f / 30);
  EXPECT_TRUE(dog.glorp->IsPeeing());
  EXPECT_EQ(Sent(OC_GAMEPLAY_PEE_STATE, 1), 1);
  Steering(dog)->Steer({});
  Frames(20, 1.0f / 30);
  EXPECT_FALSE(dog.glorp->IsPeeing());
  EXPECT_EQ(Sent(OC_GAMEPLAY_PEE_STATE, 0), 1);
  EXPECT_EQ(packets.back().player, 0);
}

// A stun stops the pee on every device by itself; the player who keeps
// steering pees again on its own device, and the others must hear of it.
TEST_F(PlayerGlorpTest, PeeingAgainAfterASkillStoppedItIsSent) {
  MatchDog::Parts dog = Dog(Breed(), {0, 0, 0});
  StartMatch();
  Steering(dog)->Steer({1, 0, 0});
  Frames(5, 1.0f / 30);
  ASSERT_EQ(Sent(OC_GAMEPLAY_PEE_STATE, 1), 1);
  dog.glorp->SkillPeeingState(false);
  Frames(2, 1.0f / 30);
  EXPECT_TRUE(dog.glorp->IsPeeing());
  EXPECT_EQ(Sent(OC_GAMEPLAY_PEE_STATE, 1), 2);
  EXPECT_EQ(Sent(OC_GAMEPLAY_PEE_STATE, 0), 0) << "the stop was every device's own";
}

TEST_F(PlayerGlorpTest, TheGlorpButtonAloneMakesAStandingHumanPeeForOneFrame) {
  MatchDog::Parts dog = Dog(Breed(), {0, 0, 0});
  StartMatch();
  dog.glorp->ButtonPressed(true);
  Frame(0.1f);
  EXPECT_GT(MarkScale(dog), 0);  // it peed in this update
  EXPECT_FALSE(dog.glorp->_isPeeing);
  Frame(0.1f);
  EXPECT_EQ(MarkScale(dog), 0);
  EXPECT_EQ(Sent(OC_GAMEPLAY_PEE_STATE), 0);  // nothing changed for the other clients
}

TEST_F(PlayerGlorpTest, DisabledInputWithAFingerDownPeesStanding) {
  MatchDog::Parts dog = Dog(Breed(), {0, 0, 0});
  StartMatch();
  Steering(dog)->Steer({0, 0, 1});
  dog.input->EnableInput(false);
  Frames(10, 0.1f);
  EXPECT_EQ(Pos(dog), Vector3(0, 0, 0));
  EXPECT_TRUE(dog.glorp->IsPeeing());
  EXPECT_GT(MarkScale(dog), 2.8f);
}

TEST_F(PlayerGlorpTest, ADogDrinksFacingAnOpenFountainAndPeesAsSoonAsItTurnsAwayOrLeaves) {
  FontDynamic* font = Fountain({0, 0, 0}, 1.2f, true);
  MatchDog::Parts dog = Dog(Breed(), {0, 0, -2.5f});
  StartMatch();
  auto* steer = Steering(dog);
  // No input counts as facing.
  Frame(0.1f);
  EXPECT_TRUE(dog.glorp->IsDrinking());
  EXPECT_FALSE(dog.glorp->_isPeeing);
  // Pulled toward its spot, 1.55 beyond the trigger's rim.
  Frames(20, 0.1f);
  EXPECT_NEAR(Pos(dog).z, -2.75f, 0.05f);
  // Head-on with input: still drinking.
  steer->Steer({0, 0, 1});
  Frame(0.1f);
  EXPECT_TRUE(dog.glorp->IsDrinking());
  // Steering away beyond the angle: peeing at once.
  steer->Steer({1, 0, -1});
  Frames(3, 0.1f);
  EXPECT_FALSE(dog.glorp->IsDrinking());
  EXPECT_TRUE(dog.glorp->_isPeeing);
  // Back, then off the fountain: peeing again, and the tank's state was sent.
  dog.object->transform()->SetPosition({0, 0, -2.5f});
  dog.object->transform()->SetRotation(engine::Quaternion::Identity());
  steer->Steer({});
  Frame(0.1f);
  EXPECT_TRUE(dog.glorp->IsDrinking());
  const int tankPackets = Sent(OC_GAMEPLAY_PEE_AMOUNT);
  dog.object->transform()->SetPosition({0, 0, -8});
  Frame(0.1f);
  EXPECT_FALSE(dog.glorp->IsDrinking());
  EXPECT_GT(Sent(OC_GAMEPLAY_PEE_AMOUNT), tankPackets);
  // A closed fountain gives nothing.
  font->SwitchCollider(false);
  dog.object->transform()->SetPosition({0, 0, -2.5f});
  Frame(0.1f);
  EXPECT_FALSE(dog.glorp->IsDrinking());
}

TEST_F(PlayerGlorpTest, StandingInAClosedFountainsTriggerSendsNoPacketEveryFrame) {
  FontDynamic* font = Fountain({0, 0, 0}, 1.2f, true);
  MatchDog::Parts dog = Dog(Breed(), {0, 0, -2.5f});
  StartMatch();
  // Open, so the trigger has its size; then switched off with the dog in it.
  font->SwitchCollider(false);
  font->transform()->GetChild(0)->SetLocalScale({1, 1, 1});
  Frames(30, 1.0f / 30);
  EXPECT_FALSE(dog.glorp->IsDrinking());
  EXPECT_FALSE(dog.glorp->_isPeeing);  // each update clears what the physics step set
  EXPECT_EQ(Sent(OC_GAMEPLAY_PEE_STATE), 0);
}

TEST_F(PlayerGlorpTest, DrinkingRefillsTheTankWhileTheDrinkingAnimationPlays) {
  Fountain({0, 0, 0}, 1.2f, true, FountainType::LOW);
  MatchDog::Parts dog = Rival(Breed(), {0, 0, -2.5f}, 0, true);
  StartMatch();
  ASSERT_TRUE(dog.glorp->dogAnimator);
  float start = 0;
  int playing = 0;
  for (int i = 0; i < 60 && playing < 11; ++i) {
    Frame(0.1f);
    if (dog.glorp->dogAnimator->IsPlayingDrinkAnimation()) {
      if (playing == 0) start = dog.glorp->peeAmount;
      ++playing;
    }
  }
  ASSERT_EQ(playing, 11) << "the drinking animation never played";
  // 10 / 4 seconds of tank per second, over ten frames of 0.1 s.
  EXPECT_NEAR(dog.glorp->peeAmount - start, 2.5f, 1e-3f);
  dog.glorp->CanDrink(false);
  const float held = dog.glorp->peeAmount;
  Frames(3, 0.1f);
  EXPECT_FLOAT_EQ(dog.glorp->peeAmount, held);
  dog.glorp->CanDrink(true);
  Frames(60, 0.1f);
  EXPECT_FLOAT_EQ(dog.glorp->peeAmount, 10);  // never past the capacity
}

TEST_F(PlayerGlorpTest, WithoutAnAnimatorADogNeverRefills) {
  Fountain({0, 0, 0}, 1.2f, true);
  MatchDog::Parts dog = Rival(Breed(), {0, 0, -2.5f});
  StartMatch();
  Frames(20, 0.1f);
  EXPECT_TRUE(dog.glorp->IsDrinking());
  EXPECT_FLOAT_EQ(dog.glorp->peeAmount, 3);
}

TEST_F(PlayerGlorpTest, TheTankLeavesEveryTenthOfASecondAndOnceAFrameAtMost) {
  MatchDog::Parts dog = Dog(Breed(), {0, 0, 0});
  StartMatch();
  Frames(30, 1.0f / 30);
  EXPECT_NEAR(Sent(OC_GAMEPLAY_PEE_AMOUNT), 10, 1);
  packets.clear();
  dog.glorp->peeAmount = 3;
  Frames(4, 0.25f);
  EXPECT_EQ(Sent(OC_GAMEPLAY_PEE_AMOUNT), 4);
  EXPECT_FLOAT_EQ(packets.back().amount, 3);
  EXPECT_EQ(packets.back().flag, 0);
}

TEST_F(PlayerGlorpTest, ADogDrivenElsewhereOrWithoutParticipantSendsNothing) {
  MatchDog::Parts remote = Dog(Breed(), {0, 0, 0});
  remote.net->SetIdentity(false, 2, false);
  MatchDog::Options o;
  o.participant = false;
  o.control = MatchDog::Control::None;
  o.model = false;
  o.position = {6, 0, 0};
  MatchDog::Parts loose = MatchDog::Create(Breed(), o);
  int fills = 0;
  struct Counter : engine::Component {
    int* n = nullptr;
    void Fill(int player, float) {
      EXPECT_EQ(player, 2);
      ++*n;
    }
  };
  auto* counter = engine::GameObject::Create("Counter")->AddComponent<Counter>();
  counter->n = &fills;
  counter->Keep(Zelvo::Notifications<int, float>::Connect(UsedEvents::UpdatePlayerFillBar,
                                                          Zelvo::Callback<int, float>::Bind<&Counter::Fill>(counter)));
  StartMatch();
  remote.glorp->PeeingState(true);
  loose.glorp->IASetPeeState(true);
  Frames(10, 0.1f);
  EXPECT_TRUE(packets.empty());
  EXPECT_EQ(fills, 11);
  EXPECT_TRUE(remote.glorp->IsPeeing());  // the mark is still computed from the received state
  EXPECT_GT(MarkScale(remote), 0);
}

}  // namespace
