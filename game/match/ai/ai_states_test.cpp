/*
 * Checks how a computer dog's water, splash and trigger states pick their targets and when one
 * state gives way to another. Dogs are made with Rival, the match is started by a notification,
 * and the world is then stepped frame by frame, so a state acts only when a frame runs or
 * SwitchState is called. The path requests the states raise arrive in fontRequests and
 * areaRequests, which the tests read back, or clear first to look at one stretch of time.
 * SplashTest and RushTest build on the same fixture but drive a splash state of their own, fed
 * with area ids and mean points. The choices are random, so those tests count many draws and
 * compare the counts with wide bounds.
 */
#include "game/match/ai/ai_states.h"

#include <gtest/gtest.h>

#include <map>

#include "engine/testing/log_capture.h"
#include "game/match/testing/ai_test_support.h"
#include "game/match/testing/grid_test_support.h"

namespace {

using AITesting::AIDog;
using engine::Vector3;

struct AIStatesTest : AITesting::AITest {
  // A dog in the water state with an empty tank, at the origin.
  AIDog ThirstyRival() {
    AIDog dog = Rival({0, 0, 0}, 1);
    dog.ai->EnableInput(false);
    StartMatch();
    // The tank is emptied before the switch, so the dog enters the water state dry.
    // AFountainClosingOnADryDogLooksAgain depends on that, while other tests refill the tank
    // themselves.
    dog.parts.glorp->peeAmount = 0;
    dog.ai->SwitchState();
    return dog;
  }
  // Call this only after a request was raised: back() on an empty vector is undefined.
  Vector3 LastFountainAsked() const { return fontRequests.back().destination; }
};

// ---- water ----

TEST_F(AIStatesTest, TheNearerOpenFountainUnlessVisitedAlready) {
  FontDynamic* near = Fountain({5, 0, 0}, 1, true);
  FontDynamic* far = Fountain({-8, 0, 0}, 1, true);
  AIDog dog = ThirstyRival();
  AI_State_LookingForWater* water = dog.ai->WaterState();
  EXPECT_EQ(water->DesiredFountain(), near);
  EXPECT_EQ(LastFountainAsked(), Vector3(5, 0, 0));
  EXPECT_EQ(fontRequests.back().costType, GridGenerator::CostConversionType::LookingForWaterNormal);
  EXPECT_EQ(fontRequests.back().playerID, 1);

  // Drinking at the near one makes it visited: next time the other.
  dog.parts.glorp->SetIsDrinking(true);
  Frame();
  dog.parts.glorp->SetIsDrinking(false);
  // Leaving and re-entering makes the state choose again. The same state object is kept over both
  // switches, and with it the list of visited fountains.
  dog.ai->SwitchState();  // to splash
  dog.ai->SwitchState();  // to water again
  EXPECT_EQ(water->DesiredFountain(), far);

  // Both visited: the nearer again.
  dog.parts.glorp->SetIsDrinking(true);
  Frame();
  dog.parts.glorp->SetIsDrinking(false);
  dog.ai->SwitchState();
  dog.ai->SwitchState();
  EXPECT_EQ(water->DesiredFountain(), near);
  // Still two: returning to the near fountain neither empties the list nor enters it twice.
  EXPECT_EQ(water->VisitedFountains().size(), 2u);
}

// All three fountains are closed, at distances 4, 6 and 12. The dog heads for the second nearest,
// and the one at 4 takes over as soon as it opens because it is nearer than 6.
TEST_F(AIStatesTest, BothNearestOffHeadsForTheSecondAndANearerOpeningOneTakesOver) {
  FontDynamic* first = Fountain({4, 0, 0}, 1, false);
  FontDynamic* second = Fountain({6, 0, 0}, 1, false);
  // This third fountain tells the second nearest from the farthest: with only two, both rules
  // would give the same answer.
  Fountain({0, 0, 12}, 1, false);
  AIDog dog = ThirstyRival();
  // 100 is far above the distances in this test, which are 12 at most.
  dog.ai->distanceThresholdForTargetChange = 100;
  AI_State_LookingForWater* water = dog.ai->WaterState();
  // The threshold was taken when the state started; start afresh with it.
  dog.ai->SetEnabled(false);
  dog.ai->SetEnabled(true);
  dog.ai->SetFirstOwner(1);
  Zelvo::Notifications<>::Invoke(UsedEvents::StartMatch);
  dog.ai->SwitchState();
  // Fetched again, because the restart above may have replaced the state object.
  water = dog.ai->WaterState();
  EXPECT_EQ(water->DesiredFountain(), second);
  EXPECT_TRUE(water->FountainWasOff());
  EXPECT_EQ(LastFountainAsked(), Vector3(6, 0, 0));

  // The first opens, nearer than the second: it takes over.
  first->SwitchCollider(true);
  Frame();
  EXPECT_EQ(water->DesiredFountain(), first);
  EXPECT_FALSE(water->FountainWasOff());
  EXPECT_EQ(LastFountainAsked(), Vector3(4, 0, 0));
}

TEST_F(AIStatesTest, AFountainClosingSendsADogWithPeeLeftBackToSplash) {
  FontDynamic* near = Fountain({5, 0, 0}, 1, true);
  // Another open fountain is at hand, so the return to splash comes from the half-full tank and
  // not from a lack of water. With an empty tank the next test expects the dog to go there
  // instead.
  Fountain({9, 0, 0}, 1, true);
  AIDog dog = ThirstyRival();
  ASSERT_EQ(dog.ai->WaterState()->DesiredFountain(), near);
  dog.parts.glorp->peeAmount = 0.5f * dog.parts.glorp->PeeMax();
  near->SwitchCollider(false);
  Frame();
  EXPECT_EQ(dog.ai->CurrentState(), static_cast<AI_State*>(dog.ai->SplashState()));
}

TEST_F(AIStatesTest, AFountainClosingOnADryDogLooksAgain) {
  FontDynamic* near = Fountain({5, 0, 0}, 1, true);
  FontDynamic* next = Fountain({9, 0, 0}, 1, true);
  AIDog dog = ThirstyRival();
  near->SwitchCollider(false);
  Frame();
  EXPECT_EQ(dog.ai->CurrentState(), static_cast<AI_State*>(dog.ai->WaterState()));
  EXPECT_EQ(dog.ai->WaterState()->DesiredFountain(), next);
}

TEST_F(AIStatesTest, AFullTankEndsTheWaterState) {
  Fountain({5, 0, 0}, 1, true);
  Fountain({9, 0, 0}, 1, true);
  AIDog dog = ThirstyRival();
  dog.parts.glorp->peeAmount = dog.parts.glorp->PeeMax();
  dog.ai->OnPathReceived(1, {});  // keep the deadlock guard out of it
  Frame();
  EXPECT_EQ(dog.ai->CurrentState(), static_cast<AI_State*>(dog.ai->SplashState()));
}

// ---- splash ----

struct SplashTest : AIStatesTest {
  AIDog dog;
  std::unique_ptr<AI_State_Splash> state;

  void SetUp() override {
    AIStatesTest::SetUp();
    // The dog gets no first owner here; the splash state under test is started by Fresh, apart
    // from the states of the dog's controller.
    dog = Rival({0, 0, 0}, 1, 1, /*owned=*/false);
    // A step of no length lets the new components start before a test uses them.
    engine::World::Get().Step(0);
  }
  // Replaces the state under test, so nothing visited carries over. The ids and points belong
  // together by place, and the grid may be null for tests that choose by distance alone. The
  // returned reference is dead after the next call.
  AI_State_Splash& Fresh(const std::vector<int>& ids, const std::vector<Vector3>& points, GridGenerator* grid) {
    if (state) state->Destroy();
    state = std::make_unique<AI_State_Splash>();
    state->Start(dog.ai, dog.parts.object->transform());
    state->ReceiveAreasData(ids, points, grid);
    return *state;
  }
  void TearDown() override {
    // The state goes before the base fixture is torn down, since it was started with the dog's
    // controller and transform.
    if (state) state->Destroy();
    AIStatesTest::TearDown();
  }
};

TEST_F(SplashTest, TheNormalChoiceIsOneOfTheTwoNearestUnvisitedAreasAlike) {
  std::map<int, int> picks;
  // A fresh state for each draw, since a chosen area is marked visited and would be missing from
  // the next draw.
  for (int i = 0; i < 400; ++i) {
    AI_State_Splash& s = Fresh({0, 1, 2}, {{9, 0, 0}, {5, 0, 0}, {0, 0, 7}}, nullptr);
    ++picks[s.NormalChoice()];
  }
  // count() is used because picks[0] would insert the key. Area 0 lies at 9, behind the areas at 5
  // and 7, so it is never drawn first. The other two should get about 200 of 400 draws each, with
  // a standard deviation of 10, so the bound of 160 is four deviations down.
  EXPECT_EQ(picks.count(0), 0u);
  EXPECT_GT(picks[1], 160);
  EXPECT_GT(picks[2], 160);

  // A chosen area is visited and never chosen again; the last one left is
  // taken; then the rush choice for the rest of the match.
  AI_State_Splash& s = Fresh({0, 1, 2}, {{9, 0, 0}, {5, 0, 0}, {0, 0, 7}}, nullptr);
  const int first = s.NormalChoice();
  const int second = s.NormalChoice();
  const int third = s.NormalChoice();
  EXPECT_NE(first, second);
  EXPECT_NE(third, first);
  EXPECT_NE(third, second);
  EXPECT_FALSE(dog.ai->isOnRushMode);
  EXPECT_EQ(s.VisitedAreasID().size(), 3u);
  s.NormalChoice();
  EXPECT_TRUE(dog.ai->isOnRushMode);
  EXPECT_EQ(s.VisitedAreasID().size(), 3u);
}

TEST_F(SplashTest, AnAreasMeanPointIsTheOneAtItsPlaceInTheList) {
  // Ids not in list order: read by id as an index, area 1 would look nearest.
  for (int i = 0; i < 100; ++i) {
    // Paired by place, area 2 lies at 1, area 0 at 20 and area 1 at 30, so area 1 is not among the
    // two nearest. Read by id, it would get the point at 20 and be drawn in about half of the
    // rounds, which 100 rounds would almost surely show.
    AI_State_Splash& s = Fresh({2, 0, 1}, {{1, 0, 0}, {20, 0, 0}, {30, 0, 0}}, nullptr);
    EXPECT_NE(s.NormalChoice(), 1);
  }
}

struct RushTest : SplashTest {
  GridGenerator* grid = nullptr;
  // Three zones of 20 cells, a row each (rows 0, 1, 2 are zones 1, 2, 3);
  // the dog at one unit from row 0, two from row 1, three from row 2.
  void SetUp() override {
    SplashTest::SetUp();
    GridTesting::Picture p = GridTesting::Open(20, 3);
    // Zone numbers start at 1 because RushChoice answers 0 when there is no area to choose.
    p.zone = {std::string(20, '1'), std::string(20, '2'), std::string(20, '3')};
    p.targetable = std::vector<std::string>(3, std::string(20, 'x'));
    grid = GridTesting::MakeGrid(p);
    // 9.5 is the middle of columns 0 to 19, so the rows' mean points differ from the dog only
    // along z: they lie at 0, -1 and -2, the dog at 1.
    dog.parts.object->transform()->SetPosition({9.5f, 0, 1});
  }
  // Paints the first cells of a row, one small circle per cell. A row has 20 cells, so 17 painted
  // ones give a share of 0.85.
  void Paint(int row, int cells, int team) {
    for (int x = 0; x < cells; ++x)
      grid->PaintGridPointsInside({static_cast<float>(x), 0, -static_cast<float>(row)}, 0.5f, team);
  }
};

// Area 1 is the nearest but only half painted, so it does not count as dominated. Areas 2 and 3
// do, and area 2 wins by distance although area 3 has the larger share.
TEST_F(RushTest, TheRushChoiceIsTheNearestAreaTheRivalDominates) {
  Paint(0, 10, 0);  // 0.5
  Paint(1, 17, 0);  // 0.85
  Paint(2, 18, 0);  // 0.9
  AI_State_Splash& s = Fresh(grid->AreasID(), grid->AreasAveragePoint(), grid);
  ASSERT_EQ(grid->AreasID(), (std::vector<int>{1, 2, 3}));
  EXPECT_FLOAT_EQ(grid->CheckAreaPercentagePlayer(2, 0), 0.85f);
  EXPECT_EQ(s.RushChoice(), 2);
}

TEST_F(RushTest, WithoutADominatedAreaTheRivalsBestOrNone) {
  AI_State_Splash& s = Fresh(grid->AreasID(), grid->AreasAveragePoint(), grid);
  EXPECT_EQ(s.RushChoice(), 0);
  // Six cells give area 3 a share of 0.3 and four give area 2 only 0.2. Neither is dominated, so
  // the larger share wins although area 2 is nearer.
  Paint(2, 6, 0);
  Paint(1, 4, 0);
  EXPECT_EQ(s.RushChoice(), 3);
}

TEST_F(RushTest, SplashAsksForPathsIntoItsAreaAndMovesOnOnceItOwnsIt) {
  // Afresh, so that the splash state hears the grid's areas.
  dog.ai->SetEnabled(false);
  dog.ai->SetEnabled(true);
  dog.ai->SetFirstOwner(1);
  StartMatch();
  dog.ai->EnableInput(false);
  dog.ai->OnPathReceived(1, {});
  areaRequests.clear();
  Frame();
  ASSERT_FALSE(areaRequests.empty());
  const AITesting::AreaRequest first = areaRequests.front();
  EXPECT_EQ(first.playerID, 1);
  EXPECT_EQ(first.costType, GridGenerator::CostConversionType::GlorpNormal);
  EXPECT_NE(first.areaID, 0);
  // The dog owns its area: the next request is for another one.
  Paint(first.areaID - 1, 20, 1);
  // Without a path the splash state asks for a new one in the next frame, and clearing the old
  // requests leaves that one at the front.
  dog.ai->ClearPath();
  areaRequests.clear();
  Frame();
  ASSERT_FALSE(areaRequests.empty());
  EXPECT_NE(areaRequests.front().areaID, first.areaID);

  // Rush time: the rush costs.
  Zelvo::Notifications<>::Invoke(UsedEvents::RushTimeMatch);
  dog.ai->ClearPath();
  areaRequests.clear();
  Frame();
  ASSERT_FALSE(areaRequests.empty());
  EXPECT_EQ(areaRequests.front().costType, GridGenerator::CostConversionType::GlorpRush);
}

TEST_F(RushTest, RunningDryInSplashGoesToWater) {
  Fountain({0, 0, 5}, 1, true);
  Fountain({0, 0, 9}, 1, true);
  dog.ai->SetEnabled(false);
  dog.ai->SetEnabled(true);
  dog.ai->SetFirstOwner(1);
  StartMatch();
  // The tank need not be empty: 14 percent of its maximum is already low enough to send the dog to
  // water.
  dog.parts.glorp->peeAmount = 0.14f * dog.parts.glorp->PeeMax();
  Frame();
  EXPECT_EQ(dog.ai->CurrentState(), static_cast<AI_State*>(dog.ai->WaterState()));
}

// ---- triggers ----

TEST_F(AIStatesTest, ADefaultTriggerUsesTheSkillAtOnceOnAHumanWithinReach) {
  // At 3 units the human is inside the smallest trigger distance, 4, so the skill fires whatever
  // distance is drawn between 4 and 15.
  Human({3, 0, 0});
  auto skill = MakeSkill(AI_State_Trigger_Skill::kName);
  AIDog dog = Rival({0, 0, 0}, 1);
  // The same skill sits in all three slots, so it does not matter which slot is drawn.
  dog.skills->SetAll(skill);
  dog.ai->EnableInput(false);
  StartMatch();
  Frame();  // draws a slot
  Frame();  // the trigger state starts
  ASSERT_NE(dog.ai->TriggerSkillState(), nullptr);
  EXPECT_EQ(dog.ai->CurrentState(), static_cast<AI_State*>(dog.ai->TriggerSkillState()));
  EXPECT_GE(dog.ai->TriggerSkillState()->DistanceToTriggerSkill(), 4.0f);
  EXPECT_LE(dog.ai->TriggerSkillState()->DistanceToTriggerSkill(), 15.0f);
  Frame();  // the first update: used
  EXPECT_EQ(dog.skills->Uses(), 1);
  EXPECT_EQ(dog.ai->CurrentState(), static_cast<AI_State*>(dog.ai->SplashState()));
  EXPECT_FALSE(dog.ai->IsFollowingTarget());
}

TEST_F(AIStatesTest, ADefaultTriggerChasesAFarHumanAndFiresWhenTheWaitRunsOut) {
  // 40 units is beyond the largest trigger distance of 15, so the dog has to chase.
  MatchDog::Parts human = Human({40, 0, 0});
  auto skill = MakeSkill(AI_State_Trigger_Skill::kName);
  AIDog dog = Rival({0, 0, 0}, 1);
  dog.skills->SetAll(skill);
  dog.ai->EnableInput(false);
  StartMatch();
  Frames(2);
  AI_State_Trigger_Skill* trigger = dog.ai->TriggerSkillState();
  ASSERT_NE(trigger, nullptr);
  EXPECT_EQ(trigger->Target(), human.object->transform());
  Frame();
  EXPECT_TRUE(dog.ai->IsFollowingTarget());
  EXPECT_GT(dog.ai->Direction().x, 0.99f);
  const float wait = trigger->WaitTime();
  // The wait in seconds is turned into frames at 30 a second. The two extra frames cover the
  // fraction the cast drops and leave a small margin.
  Frames(static_cast<int>(wait * 30) + 2);
  EXPECT_EQ(dog.skills->Uses(), 1);
  EXPECT_NE(dog.ai->CurrentState(), static_cast<AI_State*>(trigger));
}

TEST_F(AIStatesTest, AnObstacleBetweenMakesTheChaseAskForPathsTwiceASecond) {
  Human({20, 0, 0});
  // The wall stands halfway on the straight line between dog and human, so the dog cannot simply
  // follow its target and needs paths.
  Wall({10, 0, 0}, {1, 4, 10});
  auto skill = MakeSkill(AI_State_Trigger_Skill::kName);
  AIDog dog = Rival({0, 0, 0}, 1);
  dog.skills->SetAll(skill);
  dog.ai->EnableInput(false);
  StartMatch();
  Frames(2);
  ASSERT_NE(dog.ai->TriggerSkillState(), nullptr);
  fontRequests.clear();
  Frames(30);  // one second
  // Two or three, because a request may fall on either edge of the one-second window.
  ASSERT_GE(fontRequests.size(), 2u);
  EXPECT_LE(fontRequests.size(), 3u);
  EXPECT_EQ(fontRequests.back().costType, GridGenerator::CostConversionType::NONE);
  EXPECT_EQ(fontRequests.back().destination, Vector3(20, 0, 0));
  EXPECT_FALSE(dog.ai->IsFollowingTarget());
}

TEST_F(AIStatesTest, AnAreaTriggerReachesWithinItsRadiusAndLogsAMissingOne) {
  struct Case {
    float radius;  // < 0: a skill without a radius
    float low, high;
  };
  for (const Case c : {Case{10, 3, 7}, Case{-1, 0, 0}}) {
    // The human is far outside either reach, so the skill is not fired while the state is being
    // looked at.
    Human({50, 0, 0});
    auto skill = MakeSkill(AI_State_Trigger_Skill_Area::kName, 5, c.radius);
    AIDog dog = Rival({0, 0, 0}, 1);
    dog.skills->SetAll(skill);
    dog.ai->EnableInput(false);
    StartMatch();
    engine::LogCapture log;
    Frames(2);
    AI_State_Trigger_Skill* trigger = dog.ai->TriggerSkillState();
    ASSERT_NE(trigger, nullptr);
    EXPECT_STREQ(trigger->Name(), AI_State_Trigger_Skill_Area::kName);
    EXPECT_GE(trigger->DistanceToTriggerSkill(), c.low);
    EXPECT_LE(trigger->DistanceToTriggerSkill(), c.high);
    EXPECT_EQ(log.Contains(engine::LogLevel::Error, "AI Error: Parameter Radius not found on skill"), c.radius < 0);
    // The dog is removed before the next round, which makes its own Rival 1.
    engine::World::Get().Destroy(dog.parts.object);
    Frame();
  }
}

TEST_F(AIStatesTest, AnAreaSkillTargetsAnotherParticipantByPlayerNumberNeverItself) {
  // The roster's order is not the players' numbers.
  MatchDog::Parts human = Human({30, 0, 0}, 0);
  Rival({10, 0, 0}, 3, 1, false);
  auto skill = MakeSkill(AI_State_Trigger_Skill_Area::kName, 5, 10);
  AIDog dog = Rival({0, 0, 0}, 1);
  Rival({20, 0, 0}, 2, 1, false);
  dog.skills->SetAll(skill);
  engine::World::Get().Step(0);
  dog.ai->GatherSceneParticipants();  // as on entering a trigger state
  std::map<std::string, int> targets;
  for (int i = 0; i < 300; ++i) {
    auto state = std::make_unique<AI_State_Trigger_Skill_Area>();
    state->Start(dog.ai, dog.parts.object->transform());
    state->SetSkill(skill.get(), 1, 5);
    state->OnStateEnter();
    ASSERT_NE(state->Target(), nullptr);
    ++targets[state->Target()->gameObject()->Name()];
  }
  EXPECT_EQ(targets.count("Rival 1"), 0u);
  // Without recent results the human is the target four times in ten.
  EXPECT_NEAR(targets[human.object->Name()] / 300.0, 0.4, 0.08);
  EXPECT_GT(targets["Rival 2"], 40);
  EXPECT_GT(targets["Rival 3"], 40);
}

TEST_F(AIStatesTest, AnAutoplayedHumanIsNeverItsOwnRival) {
  auto skill = MakeSkill(AI_State_Trigger_Skill::kName);
  AIDog dog = Rival({0, 0, 0}, 0);
  dog.parts.net->SetIdentity(true, 0, /*isAI=*/false);  // the local human, autoplayed
  Rival({30, 0, 0}, 1, 1, false);
  dog.skills->SetAll(skill);
  dog.ai->EnableInput(false);
  StartMatch();
  Frames(2);
  ASSERT_NE(dog.ai->TriggerSkillState(), nullptr);
  // The default trigger looks for a human, and the only one here is the dog itself. Rival 1 is no
  // substitute, so there is no target.
  EXPECT_EQ(dog.ai->TriggerSkillState()->Target(), nullptr);
  Frame();
  EXPECT_EQ(dog.skills->Uses(), 0);  // it waits for its time, not for itself
}

TEST(AreaTargetChance, FromTheLoneHumansRecentPlaces) {
  // The present moment is passed in, so the result does not depend on the clock of the machine.
  const Zelvo::DateTime now = Zelvo::DateTime::FromUnixSeconds(1'800'000'000);
  const Zelvo::DateTime recent = now - Zelvo::TimeSpan::FromDays(1);
  const Zelvo::DateTime old = now - Zelvo::TimeSpan::FromDays(3.5);
  const Zelvo::DateTime future = now + Zelvo::TimeSpan::FromDays(1);
  struct Case {
    std::vector<int> places;
    Zelvo::DateTime when;
    float p;
  };
  // Better recent places make the human a likelier target, from 0.9 for three first places down to
  // 0.25 for two fourth ones. With no places, or with results 3.5 days old, the chance is 0.4; a
  // date in the future still counts as recent.
  const Case cases[] = {
      {{1, 1, 1}, recent, 0.9f}, {{1, 2}, recent, 0.75f},  {{2, 3}, recent, 0.6f},   {{3, 3, 4}, recent, 0.4f},
      {{4, 4}, recent, 0.25f},   {{1, 1, 1}, old, 0.4f},    {{}, recent, 0.4f},       {{1}, future, 0.9f},
  };
  for (const Case& c : cases)
    EXPECT_FLOAT_EQ(AI_State_Trigger_Skill_Area::SoloTargetProbability(c.places, c.when, now), c.p)
        << c.places.size();
}

}  // namespace
