/*
 * Steps computer dogs through short scripted matches and checks where they steer, which state they
 * are in and which skill slot they want. A typical test makes a dog with Rival, starts the match,
 * hands over a path with GivePath, runs frames and then reads the controller's getters. Paths
 * carry a player number, so two dogs with the same number must not be alive together. A plain
 * frame lasts a thirtieth of a second, which makes 15 frames the half second that the time limits
 * are measured against. The closing tests run no frames and check the names that trigger states
 * are made from, including those in the shipped skills.
 */
#include "game/match/ai/ai_controller.h"

#include <gtest/gtest.h>

#include "engine/testing/log_capture.h"
#include "game/match/ai/ai_skill_view.h"
#include "game/match/skills/skill_set_scriptable.h"
#include "game/match/testing/ai_test_support.h"

namespace {

using AITesting::AIDog;
using engine::Vector3;

struct AIControllerTest : AITesting::AITest {};

TEST_F(AIControllerTest, AnOwnedRivalStandsUntilTheMatchStarts) {
  AIDog dog = Rival({0, 0, 0}, 1);
  engine::World::Get().Step(0);
  EXPECT_EQ(dog.ai->CurrentState(), static_cast<AI_State*>(dog.ai->SplashState()));
  GivePath(1, {{5, 0, 0}});
  Frames(10);
  EXPECT_TRUE(AI_Controller::IsZero(dog.ai->Direction()));
  EXPECT_EQ(dog.Position(), Vector3(0, 0, 0));

  // The path given before the start was kept, not refused: no second one is given, yet the first
  // frame after the start already steers along it towards +x.
  Zelvo::Notifications<>::Invoke(UsedEvents::StartMatch);
  Frame();
  EXPECT_GT(dog.ai->Direction().x, 0.99f);
}

TEST_F(AIControllerTest, AWaypointCloserThanReachIsDroppedTheSameFrame) {
  struct Case {
    float distance;
    std::size_t left;
  };
  // The two distances bracket the reach: 1.8 counts as arrived and leaves one waypoint, 1.9 does
  // not and leaves both. The second waypoint lies 3 further on, at 4.8 or 4.9, so it cannot be
  // dropped in the same frame and blur the count.
  for (const Case c : {Case{1.8f, 1}, Case{1.9f, 2}}) {
    AIDog dog = Rival({0, 0, 0}, 1);
    StartMatch();
    GivePath(1, {{c.distance, 0, 0}, {c.distance + 3, 0, 0}});
    // The dog moves after its controller, so the distance tested is the one given.
    Frame();
    EXPECT_EQ(dog.ai->Waypoints().size(), c.left) << c.distance;
    // The next case makes another dog with number 1, so this one has to be gone first. The extra
    // frame lets the destruction take effect.
    engine::World::Get().Destroy(dog.parts.object);
    Frame();
  }
}

TEST_F(AIControllerTest, TheDirectionIsNeverLongerThanOne) {
  AIDog dog = Rival({0, 0, 0}, 1);
  // With input off the controller still works out a direction but the dog stays at the origin. The
  // 0.5 check below relies on that, as it is measured from where the dog stands after a frame has
  // already run.
  dog.ai->EnableInput(false);
  StartMatch();
  dog.ai->maxTimeOnPoint = 100;
  // The first node is 2.5 away, beyond reach, so the raw offset of length 2.5 has to be cut down
  // to 1.
  GivePath(1, {{0, 0, 2.5f}, {0, 0, 30}});
  Frame();
  EXPECT_NEAR(dog.ai->Direction().Magnitude(), 1.0f, 1e-5f);

  // A direction shorter than one is kept as it is (the node is within reach
  // but the controller steers at it first).
  GivePath(1, {{0.5f, 0, 0}});
  Frame();
  EXPECT_NEAR(dog.ai->Direction().Magnitude(), 0.5f, 1e-5f);
}

TEST_F(AIControllerTest, APathForAnotherPlayerIsIgnored) {
  AIDog dog = Rival({0, 0, 0}, 2);
  StartMatch();
  GivePath(3, {{5, 0, 0}});
  EXPECT_TRUE(dog.ai->Waypoints().empty());
  GivePath(2, {{5, 0, 0}});
  EXPECT_EQ(dog.ai->Waypoints().size(), 1u);
  EXPECT_TRUE(dog.ai->FollowingPath());
}

TEST_F(AIControllerTest, AWaypointNotReachedInTimeDropsThePath) {
  AIDog dog = Rival({0, 0, 0}, 1);
  dog.ai->EnableInput(false);
  StartMatch();
  // With input off the dog cannot get any nearer to these nodes, so time alone can end the path.
  GivePath(1, {{50, 0, 0}, {60, 0, 0}});
  Frames(15);  // 0.5 s
  EXPECT_EQ(dog.ai->Waypoints().size(), 2u);
  Frames(2);
  // The splash state asks for a new path as soon as it has none.
  EXPECT_FALSE(areaRequests.empty());
  // By now the dog may hold no path or a fresh one; in both cases the node it failed to reach must
  // no longer be next.
  EXPECT_TRUE(dog.ai->Waypoints().empty() || dog.ai->Waypoints().front()->position != Vector3(50, 0, 0));
}

// The dog holds its path as nodes of the grid that answered: once that grid
// is gone (a scene torn down under a dog still following it) the path is
// dropped instead of read.
TEST_F(AIControllerTest, APathWhoseGridIsGoneIsDroppedNotRead) {
  AIDog dog = Rival({0, 0, 0}, 1);
  dog.ai->EnableInput(false);
  StartMatch();
  dog.ai->maxTimeOnPoint = 100;
  GivePath(1, {{10, 0, 0}, {20, 0, 0}});
  Frame();
  ASSERT_EQ(dog.ai->Waypoints().size(), 2u);
  EXPECT_GT(dog.ai->Direction().x, 0.99f);
  // Destroyed at once instead of at the end of a frame, so the very next lookup meets a missing
  // grid. The controller holds only node ids, which is why CurrentWaypoint can answer null here
  // before any frame has run to drop the path.
  engine::World::Get().DestroyImmediate(pathGrid->gameObject());
  EXPECT_EQ(dog.ai->CurrentWaypoint(), nullptr);
  areaRequests.clear();
  Frame();
  EXPECT_TRUE(dog.ai->Waypoints().empty());
  Frame();
  EXPECT_FALSE(areaRequests.empty());  // the splash state asks for a new path
}

// A search that could not reach its goal answers the way to where it gave
// up: the dog does not follow that, it stops, and the splash state wanders
// (a path to a random destination) before it tries its area again.
TEST_F(AIControllerTest, AFailedSearchIsNotFollowedAndTheSplashStateWandersOnce) {
  // Declared before the listener, so it outlives the lambda that writes to it by reference.
  std::vector<Vector3> wanders;
  using Wander = Zelvo::Notifications<int, Vector3>;
  const engine::Connection listening = Wander::Connect(
      UsedEvents::IA_AskPath, Zelvo::Callback<int, Vector3>([&](int player, Vector3 from) {
        EXPECT_EQ(player, 1);
        wanders.push_back(from);
      }));
  AIDog dog = Rival({0, 0, 0}, 1);
  dog.ai->EnableInput(false);
  StartMatch();
  dog.ai->maxTimeOnPoint = 100;
  GivePath(1, {{4, 0, 0}, {8, 0, 0}});
  Frame();
  ASSERT_GT(dog.ai->Direction().x, 0.99f);

  // The failed answer replaces the good path as soon as it arrives: the waypoints are checked
  // before another frame runs, and neither the old path nor the partial one may remain.
  GivePath(1, {{0, 0, 3}, {0, 0, 6}}, /*found=*/false);
  EXPECT_TRUE(dog.ai->Waypoints().empty());
  // Emptied so that the check below sees only what the next frame asks for: one wander and no
  // area.
  areaRequests.clear();
  Frame();
  EXPECT_TRUE(AI_Controller::IsZero(dog.ai->Direction()));
  EXPECT_EQ(wanders.size(), 1u);
  EXPECT_TRUE(areaRequests.empty());

  // The wander goes through; once it is walked, the area again.
  GivePath(1, {{3, 0, 0}});
  Frame();
  EXPECT_GT(dog.ai->Direction().x, 0.99f);
  // Stands in for walking the wander to its end. The count of wanders must stay at 1, which shows
  // that one failure leads to one wander and not to a lasting change of behaviour.
  dog.ai->ClearPath();
  Frame();
  EXPECT_EQ(wanders.size(), 1u);
  EXPECT_FALSE(areaRequests.empty());
}

TEST_F(AIControllerTest, ThePathEndingStopsTheDogAndItsPee) {
  AIDog dog = Rival({0, 0, 0}, 1);
  dog.ai->EnableInput(false);
  StartMatch();
  GivePath(1, {{3, 0, 0}});
  Frame();
  EXPECT_FALSE(AI_Controller::IsZero(dog.ai->Direction()));
  EXPECT_TRUE(dog.parts.glorp->_isPeeing);
  // Moved by hand because input is off. At x = 2.5 the dog is 0.5 from the node at x = 3, well
  // within reach.
  dog.parts.object->transform()->SetPosition({2.5f, 0, 0});
  Frame();  // reached: the waypoint goes
  areaRequests.clear();
  Frame();  // no waypoint left: stop
  EXPECT_TRUE(AI_Controller::IsZero(dog.ai->Direction()));
  EXPECT_FALSE(dog.ai->FollowingPath());
  EXPECT_FALSE(dog.parts.glorp->_isPeeing);
}

TEST_F(AIControllerTest, AStuckWaterStateHandsOverToSplashOnceAndResetsItsTimer) {
  Fountain({10, 0, 0}, 1, false);
  Fountain({20, 0, 0}, 1, false);
  AIDog dog = Rival({0, 0, 0}, 1);
  StartMatch();
  dog.parts.glorp->peeAmount = 0;  // dry: the splash state wants water
  dog.ai->SwitchState();
  ASSERT_EQ(dog.ai->CurrentState(), static_cast<AI_State*>(dog.ai->WaterState()));
  // Without a path the dog has nothing to walk along and no fountain near it, which is the
  // deadlock the timer watches for.
  dog.ai->ClearPath();
  int toSplash = 0;
  for (int i = 0; i < 15; ++i) {  // 0.5 s
    Frame();
    // Leaving at the first frame in splash matters: the timer has to be read in the frame of the
    // handover, before it can start to grow again, and a dog that is still dry may turn back to
    // water later. The count is therefore 1 if the handover came within the half second and 0 if
    // it did not.
    if (dog.ai->CurrentState() == dog.ai->SplashState()) {
      ++toSplash;
      EXPECT_EQ(dog.ai->LockElapsedTime(), 0.0f);
      break;
    }
  }
  EXPECT_EQ(toSplash, 1);
}

TEST_F(AIControllerTest, EnteringAFountainInTheWaterStateClearsThePath) {
  Fountain({4, 0, 0}, 2.5f, true);
  AIDog dog = Rival({0, 0, 0}, 1);
  StartMatch();
  dog.parts.glorp->peeAmount = 0;
  dog.ai->SwitchState();
  // Raised so that a waypoint timeout cannot empty the path and pass for the clearing under test.
  dog.ai->maxTimeOnPoint = 100;
  GivePath(1, {{4, 0, 0}, {4, 0, 6}, {4, 0, 12}});
  Frame();
  EXPECT_EQ(dog.ai->Waypoints().size(), 3u);
  // Puts the dog 1 from the fountain's centre, having started 4 away, so it enters the trigger
  // during the frames that follow.
  dog.parts.object->transform()->SetPosition({3, 0, 0});
  Frames(2);
  // Cleared on entering, not walked: the last two lie far beyond the fountain.
  EXPECT_TRUE(dog.ai->Waypoints().empty());
}

TEST_F(AIControllerTest, SlotDrawsFavourSlotOneEarlyAndSlotThreeAfterHalfTime) {
  auto skill = MakeSkill(AI_State_Trigger_Skill::kName, 1000);
  AIDog dog = Rival({0, 0, 0}, 1);
  dog.skills->SetAll(skill);
  dog.skills->cooldownPercentageOnMatchStart = 0;  // cooling down all the while
  dog.ai->EnableInput(false);
  StartMatch();
  const auto share = [&](int slot) {
    int hits = 0;
    constexpr int kDraws = 2000;
    for (int i = 0; i < kDraws; ++i) {
      // Forgetting the desired skill makes the next frame draw a slot again. Frames of a
      // millisecond keep 2000 draws down to 2 s of match time, so the skills never come off
      // cooldown and no use interrupts the drawing.
      dog.ai->SkillTriggered();
      Frame(0.001f);
      if (dog.ai->DesiredSkillOption() == slot) ++hits;
    }
    return static_cast<float>(hits) / kDraws;
  };
  // With 2000 draws a share of 0.45 has a standard deviation of about 0.011, so the margin of
  // 0.035 is roughly three of them. A narrower margin or fewer draws would make the test fail by
  // chance.
  EXPECT_NEAR(share(1), 0.45f, 0.035f);
  Zelvo::Notifications<>::Invoke(UsedEvents::HalfTimeMatch);
  EXPECT_NEAR(share(3), 0.45f, 0.035f);
  // Together with slot three's 0.45 this leaves 0.225 for the remaining draws, so slot one turns
  // from the favourite into the least likely.
  EXPECT_NEAR(share(2), 0.325f, 0.035f);
}

TEST_F(AIControllerTest, TheWaitBeforeASkillShrinksWithTheLevel) {
  struct Case {
    int level;
    float low, high;
  };
  for (const Case c : {Case{1, 5, 10}, Case{12, 2, 6}}) {
    auto skill = MakeSkill(AI_State_Trigger_Skill::kName, 1000);
    AIDog dog = Rival({0, 0, 0}, 1, c.level);
    dog.skills->SetAll(skill);
    dog.ai->EnableInput(false);
    StartMatch();
    float low = 100, high = 0;
    // The wait is random, so its range is judged from the extremes of 300 draws. If they spread
    // evenly over 5 to 10, the chance that all of them miss the lowest half second is 0.9 to the
    // power of 300, which is practically nil.
    for (int i = 0; i < 300; ++i) {
      Frame(0.001f);  // draws the slot
      Frame(0.001f);  // the trigger state starts
      ASSERT_NE(dog.ai->TriggerSkillState(), nullptr);
      const float wait = dog.ai->TriggerSkillState()->WaitTime();
      low = std::min(low, wait);
      high = std::max(high, wait);
      // Back to covering areas, the slot ready again.
      dog.ai->SkillTriggered();
      // This leads to splash only because the trigger state has started; called from splash it
      // would send the dog to water instead.
      dog.ai->SwitchState();
    }
    EXPECT_GE(low, c.low - 0.01f) << c.level;
    EXPECT_LE(high, c.high) << c.level;
    // These two bounds keep the range from being too narrow: a fixed wait of 7, say, would satisfy
    // the two checks above but not these.
    EXPECT_LT(low, c.low + 0.5f) << c.level;
    EXPECT_GT(high, c.high - 0.5f) << c.level;
    engine::World::Get().Destroy(dog.parts.object);
    Frame();
  }
}

TEST_F(AIControllerTest, ASkillWithoutATriggerStateIsLoggedEachTimeAndNeverLeavesSplash) {
  auto skill = MakeSkill("");
  AIDog dog = Rival({0, 0, 0}, 1);
  dog.skills->SetAll(skill);
  dog.ai->EnableInput(false);
  StartMatch();
  // Starts listening after the set-up, so only errors from the frames below are counted.
  engine::LogCapture log;
  Frames(4);
  // One frame goes to drawing the slot, which leaves three of the four in which the error can be
  // logged. It comes back on each attempt, unlike the error for an unknown state name in the next
  // test.
  EXPECT_GE(log.Count(engine::LogLevel::Error), 3u);
  EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "AI Error: State behaviour not found"));
  EXPECT_EQ(dog.ai->CurrentState(), static_cast<AI_State*>(dog.ai->SplashState()));
  EXPECT_EQ(dog.skills->Uses(), 0);
}

TEST_F(AIControllerTest, ASkillNamingAStateTheGameHasNotIsLoggedOnceAndNotUsed) {
  // Two different failures: a name that belongs to no state, and a real state that is not a
  // trigger state. Both must be turned down in the same way.
  for (const char* name : {"AI_State_Teleport", AI_State_Splash::kName}) {
    auto skill = MakeSkill(name);
    AIDog dog = Rival({0, 0, 0}, 1);
    dog.skills->SetAll(skill);
    dog.ai->EnableInput(false);
    StartMatch();
    engine::LogCapture log;
    Frames(30);
    // The same skill fills the slots, so a single error in a whole second means the skill itself
    // is given up, not just the slot that was drawn first.
    EXPECT_EQ(log.Count(engine::LogLevel::Error), 1u) << name;
    EXPECT_TRUE(log.Contains(name)) << name;
    EXPECT_EQ(dog.ai->CurrentState(), static_cast<AI_State*>(dog.ai->SplashState())) << name;
    EXPECT_EQ(dog.skills->Uses(), 0) << name;
    engine::World::Get().Destroy(dog.parts.object);
    Frame();
  }
}

TEST_F(AIControllerTest, ASkillWithoutAnEffectIsNeverTried) {
  auto skill = MakeSkill(AI_State_Trigger_Skill::kName, 0);
  skill->skillID = Skill_ID::CAT;
  AIDog dog = Rival({0, 0, 0}, 1);
  dog.skills->SetAll(skill);
  dog.skills->SetCurrentBonesticks(8);
  dog.ai->EnableInput(false);
  StartMatch();
  engine::LogCapture log;
  // Ten seconds, the longest wait a level 1 dog draws before a skill, so a skill that had been
  // picked would have shown itself by now.
  Frames(300);
  EXPECT_EQ(dog.ai->TriggerSkillState(), nullptr);
  EXPECT_EQ(dog.skills->Uses(), 0);
  EXPECT_FALSE(log.Contains("has no effect")) << "no use was tried";
  // Nothing was spent either, so the skill is ruled out before the stage where a use is paid for.
  EXPECT_EQ(dog.skills->CurrentBonesticks(), 8);
}

TEST_F(AIControllerTest, AHandedOverRivalSendsAsItsOwnNumberAndHearsOnlyItsPaths) {
  AIDog dog = Rival({0, 0, 0}, 2, 1, /*owned=*/false);
  auto* net = dog.parts.object->AddComponent<NetTransform>();
  // Unplugged so that the later check on the movement's input proves that taking ownership
  // connects the controller.
  dog.parts.movement->SetInputModule(nullptr);
  StartMatch();
  GivePath(2, {{5, 0, 0}});
  Frame();
  EXPECT_TRUE(AI_Controller::IsZero(dog.ai->Direction()));  // not owned: nothing runs

  dog.ai->SetOwnership();
  EXPECT_EQ(dog.ai->playerID, 2);
  EXPECT_TRUE(dog.ai->isOwner);
  EXPECT_EQ(dog.parts.movement->input.Get(), dog.ai);
  EXPECT_EQ(net->playerId, 2);
  EXPECT_TRUE(net->IsSending());
  // Zero is the number a controller has before it is given one, so a dog still listening under the
  // default would take this path. The empty result also shows that the path sent before the
  // handover was not kept.
  GivePath(0, {{5, 0, 0}});
  EXPECT_TRUE(dog.ai->Waypoints().empty());
  GivePath(2, {{5, 0, 0}});
  EXPECT_EQ(dog.ai->Waypoints().size(), 1u);
}

// The relay gave the rival back to the client it came from: this one stops
// thinking, steering and sending its pose.
TEST_F(AIControllerTest, ARivalGivenBackStopsDrivingAndSendingItsPose) {
  AIDog dog = Rival({0, 0, 0}, 2, 1, /*owned=*/false);
  auto* net = dog.parts.object->AddComponent<NetTransform>();
  StartMatch();
  dog.ai->SetOwnership();
  GivePath(2, {{5, 0, 0}});
  Frame();
  // Steering and sending are confirmed first; otherwise the checks after the release would pass
  // for a dog that never drove at all.
  ASSERT_FALSE(AI_Controller::IsZero(dog.ai->Direction()));
  ASSERT_TRUE(net->IsSending());

  dog.ai->ReleaseOwnership();
  EXPECT_FALSE(dog.ai->isOwner);
  EXPECT_TRUE(dog.ai->Waypoints().empty());
  EXPECT_EQ(dog.ai->CurrentState(), nullptr);
  EXPECT_FALSE(net->IsSending());
  Frame(10);
  EXPECT_TRUE(AI_Controller::IsZero(dog.ai->Direction()));
  // Even a path with the dog's own number must not set it moving again once it is no longer owned.
  GivePath(2, {{5, 0, 0}});
  Frame();
  EXPECT_TRUE(AI_Controller::IsZero(dog.ai->Direction()));
}

TEST_F(AIControllerTest, RushTimeLastsAndEnablingAgainStartsAfresh) {
  AIDog dog = Rival({0, 0, 0}, 1);
  StartMatch();
  Zelvo::Notifications<>::Invoke(UsedEvents::HalfTimeMatch);
  Zelvo::Notifications<>::Invoke(UsedEvents::RushTimeMatch);
  EXPECT_TRUE(dog.ai->isOnRushMode);
  EXPECT_FALSE(dog.ai->EarlySkillMode());
  // Kept for its address alone and never read through, as enabling replaces the state. The
  // comparison needs the old state to be still alive while the new one is made, or both could land
  // at the same address.
  AI_State_Splash* old = dog.ai->SplashState();
  dog.ai->SetEnabled(false);
  dog.ai->SetEnabled(true);
  EXPECT_NE(dog.ai->SplashState(), old);
  EXPECT_FALSE(dog.ai->isOnRushMode);
  EXPECT_TRUE(dog.ai->EarlySkillMode());
  // A dog enabled again in mid-match stands still until it hears another start of the match.
  EXPECT_FALSE(dog.ai->MatchIsStarted());
  EXPECT_EQ(dog.ai->CurrentState(), static_cast<AI_State*>(dog.ai->SplashState()));
  Frame();
}

TEST(AIStateNames, OnlyTheGamesStatesAreMadeFromText) {
  struct Case {
    const char* name;
    bool trigger;
  };
  // The match is exact: a lower-case name and one with a trailing space are refused, as are real
  // states that are not triggers.
  for (const Case c : {Case{"AI_State_Trigger_Skill", true}, Case{"AI_State_Trigger_Skill_Area", true},
                       Case{"AI_State_Splash", false}, Case{"AI_State_LookingForWater", false},
                       Case{"ai_state_trigger_skill", false}, Case{"", false}, Case{"AI_State_Trigger_Skill ", false}}) {
    engine::LogCapture log;
    auto state = AIStates::CreateTrigger(c.name);
    EXPECT_EQ(state != nullptr, c.trigger) << c.name;
    if (state) {
      EXPECT_STREQ(state->Name(), c.name);
    }
    EXPECT_EQ(log.Count(engine::LogLevel::Error), c.trigger ? 0u : 1u) << c.name;
  }
  // The game has no state to follow a skill.
  for (const std::string_view name : AIStates::Names()) EXPECT_EQ(AIStates::CreateFollowUp(name), nullptr);
}

}  // namespace

namespace {

TEST(AIStateNames, EveryShippedSkillNamesATriggerStateTheGameHas) {
  const auto catalogue = SkillSetScriptable::Shipped();
  ASSERT_NE(catalogue, nullptr);
  // An empty catalogue would let the loop below pass without checking anything.
  ASSERT_FALSE(catalogue->skillList.empty());
  for (const auto& skill : catalogue->skillList) {
    ASSERT_NE(skill, nullptr);
    const auto id = static_cast<int>(skill->skillID);
    engine::LogCapture log;
    // A wrong name in the skill data would otherwise show up only during a match, as a logged
    // error and a skill that computer dogs never use.
    auto trigger = AIStates::CreateTrigger(skill->ai_State_Trigger);
    ASSERT_NE(trigger, nullptr) << id;
    // No follow-up state can be made from any name, so a skill that asked for one could not get
    // it.
    EXPECT_TRUE(skill->ai_State_Skill.empty()) << id;
    // An area trigger needs the skill's radius to know how near to go.
    if (std::string_view(trigger->Name()) == AI_State_Trigger_Skill_Area::kName) {
      EXPECT_TRUE(AISkillView::RadiusAtLevel1(*skill).has_value()) << id;
    }
  }
}

}  // namespace
