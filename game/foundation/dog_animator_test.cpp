/*
 * Loads real dog models, calls their animation operations, advances the world frame by frame and
 * checks what reached the animator, the timeline player, the sounds and the bus. The base fixture
 * puts a match dog on stage under a player, and a second fixture swaps it for a home-screen dog,
 * because idle breakers play there. Parameter checks read a write history that has to be switched
 * on and is searched by name, while state checks need at least one frame after the call. Timing
 * tests count frames at thirty to the second and pick windows in which a single correct chain
 * gives an exact or tightly bounded count.
 */
#include "game/foundation/dog_animator.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "engine/app/log.h"
#include "framework/core/notifications.h"
#include "game/foundation/dog_test_support.h"
#include "game/foundation/foundation_test_support.h"
#include "game/foundation/used_events.h"

namespace {

using DogTesting::DogTest;
using F = DogFeelings::FeelingStates;
// Expected values are worked out from this step, so they hold while a plain Frame() advances by
// the same amount. The movement smoothing weight is three times the step, 3 * 1/30 = 0.1.
constexpr float kFrame = 1.0f / 30;

// The pointers describe the dog made last. A test may call Make again; the earlier dog then stays
// alive beside the new one until TearDown.
struct DogAnimatorTest : DogTest {
  engine::GameObject* model = nullptr;
  DogAnimator* dog = nullptr;
  engine::Animator* animator = nullptr;
  StagePlayer* player = nullptr;

  // One root per Make: the player's object for a dog on stage, the model itself otherwise.
  std::vector<engine::Ref<engine::GameObject>> made;

  // Callers run a frame afterwards so that the components start. With onStage false, `player` is
  // left as it was, so after a second Make it can still name the first dog's player. A failed
  // ASSERT here leaves this function alone, not its caller.
  void Make(std::string_view asset = "Dogs/Models/Labrador", bool onStage = true) {
    model = Dog(asset, onStage ? &player : nullptr);
    ASSERT_NE(model, nullptr);
    // Recorded before the component checks, so a model that fails them is still destroyed in
    // TearDown.
    made.emplace_back(onStage ? player->gameObject() : model);
    dog = model->GetComponent<DogAnimator>();
    animator = model->GetComponent<engine::Animator>();
    ASSERT_NE(dog, nullptr);
    ASSERT_NE(animator, nullptr);
  }
  void SetUp() override {
    DogTest::SetUp();
    Make();
    Frame();  // starts
  }
  // The dog goes with its test, and its bus listeners with it, so tests run
  // one after another in a process each see their own dog only.
  void TearDown() override {
    // A reference to an object that the test destroyed itself gives null and is skipped. The
    // immediate destruction removes the bus listeners before the next test counts them.
    for (const auto& ref : made)
      if (engine::GameObject* object = ref.Get()) engine::World::Get().DestroyImmediate(object);
    DogTest::TearDown();
  }
  // The last value written to the parameter, or NaN.
  float Last(std::string_view name) const {
    // Searched from the newest entry back, so an operation that writes a parameter twice is judged
    // by its final value.
    const auto& h = animator->ParameterHistory();
    for (auto it = h.rbegin(); it != h.rend(); ++it)
      if (it->name == name) return it->value;
    // NaN equals nothing, itself included, so an EXPECT_EQ on a parameter that was never written
    // fails instead of matching a default of 0.
    return NAN;
  }
  // Counts writes, not changes: writing the same value again counts again. That is how the tests
  // notice a repeated trigger or a redundant write.
  int Writes(std::string_view name) const {
    int n = 0;
    for (const auto& w : animator->ParameterHistory()) n += w.name == name;
    return n;
  }
};

// Every parameter operation writes what its row says, and the shipped graph
// has every parameter the operations name.
TEST_F(DogAnimatorTest, EachOperationWritesItsParameter) {
  // One float serves all kinds of parameter: a bool is recorded as 1 or 0, a fired trigger as 1,
  // and numbers as they are.
  struct Row {
    std::function<void(DogAnimator&)> op;
    const char* parameter;
    float value;
  };
  // A row checks one parameter even when its operation writes several, which is why
  // SetCharmedStart has two rows. The TransitionEnabled rows show an int turned into a bool: 2 is
  // written as 1, and 0 as 0.
  const Row rows[] = {
      {[](DogAnimator& d) { d.SetFeelingState(F::SAD); }, "FeelState", 4},
      {[](DogAnimator& d) { d.SetSleepState(true); }, "Sleep", 1},
      {[](DogAnimator& d) { d.SetSleepState(false); }, "Sleep_Immediate", 0},
      {[](DogAnimator& d) { d.PlaySleepBreaker(); }, "Sleep_Breaker", 1},
      {[](DogAnimator& d) { d.SetTransitionEnabled(2); }, "TransitionEnabled", 1},
      {[](DogAnimator& d) { d.SetTransitionEnabled(0); }, "TransitionEnabled", 0},
      {[](DogAnimator& d) { d.OpenMouth(true); }, "MouthOpen", 1},
      {[](DogAnimator& d) { d.SetGiftParameter(true); }, "Gift", 1},
      {[](DogAnimator& d) { d.StartMatchmaking(); }, "Matchmaking", 1},
      {[](DogAnimator& d) { d.StopMatchmaking(); }, "Matchmaking", 0},
      {[](DogAnimator& d) { d.Celebrate(); }, "Celebrate", 1},
      {[](DogAnimator& d) { d.Sit(); }, "Sit", 1},
      {[](DogAnimator& d) { d.EndActivity(); }, "ActivityEnd", 1},
      {[](DogAnimator& d) { d.StartFoodActivity(); }, "FoodActivity", 1},
      {[](DogAnimator& d) { d.EndFoodActivity(); }, "FoodActivity", 0},
      {[](DogAnimator& d) { d.StartExerciseActivity(); }, "ExerciseActivity", 1},
      {[](DogAnimator& d) { d.EndExerciseActivity(); }, "ExerciseActivity", 0},
      {[](DogAnimator& d) { d.ExerciseActivitySetMovement(true); }, "Exercise_IsMoving", 1},
      {[](DogAnimator& d) { d.StartBathActivity(); }, "BathActivity", 1},
      {[](DogAnimator& d) { d.EndBathActivity(); }, "BathActivity", 0},
      {[](DogAnimator& d) { d.PlayBathShake(); }, "Bath_Shake", 1},
      {[](DogAnimator& d) { d.PlayStretchingAnimation(true); }, "Brush_Stretch", 1},
      {[](DogAnimator& d) { d.PlayFeelsAnimations(); }, "Feels", 1},
      {[](DogAnimator& d) { d.StopFeelsMinigamesAnimations(); }, "Feels", 0},
      {[](DogAnimator& d) { d.SetFeelsFrightened(true); }, "Feels_Frightened", 1},
      {[](DogAnimator& d) { d.Feels_Stick_Start(); }, "Feels_Stick_Start", 1},
      {[](DogAnimator& d) { d.Feels_Stick(); }, "Feels_Stick", 1},
      {[](DogAnimator& d) { d.Feels_Stick_FightValue(0.75f); }, "Feels_Stick_Fight", 0.75f},
      {[](DogAnimator& d) { d.Feels_Stick_Celebrate(); }, "Feels_Stick_Celebrate", 1},
      {[](DogAnimator& d) { d.Feels_Bone_Start(); }, "Feels_Bone_Start", 1},
      {[](DogAnimator& d) { d.Feels_Bone_GrabBone(); }, "Feels_Bone_GrabBone", 1},
      {[](DogAnimator& d) { d.Feels_Love_Start(); }, "Feels_Love_Start", 1},
      {[](DogAnimator& d) { d.Feels_Love_End(); }, "Feels_Love_Ended", 1},
      {[](DogAnimator& d) { d.Feels_Love_Receive(true); }, "Feels_Love_Receive", 1},
      {[](DogAnimator& d) { d.Feels_Pet_Start(); }, "Feels_Pet_Start", 1},
      {[](DogAnimator& d) { d.Feels_Pet_End(); }, "Feels_Pet_End", 1},
      {[](DogAnimator& d) { d.Feels_Pet_Right(true); }, "Feels_Pet_Right", 1},
      {[](DogAnimator& d) { d.Feels_Pet_Head(true); }, "Feels_Pet_Head", 1},
      {[](DogAnimator& d) { d.Feels_Pet_Neck(true); }, "Feels_Pet_Neck", 1},
      {[](DogAnimator& d) { d.Feels_Celebration(); }, "Feels_Celebration", 1},
      {[](DogAnimator& d) { d.Skill_Unique(); }, "Skill_Unique", 1},
      {[](DogAnimator& d) { d.SetSkill_Unique_Loop(true); }, "Skill_Unique_Loop_Start", 1},
      {[](DogAnimator& d) { d.SetSkill_Unique_Loop(false); }, "Skill_Unique_Loop_End", 1},
      {[](DogAnimator& d) { d.SetCharmedStart(); }, "Skill_Charmed_Start", 1},
      {[](DogAnimator& d) { d.SetCharmedStart(); }, "Skill_Charmed", 1},
      {[](DogAnimator& d) { d.SetCharmedEnd(); }, "Skill_Charmed", 0},
      {[](DogAnimator& d) { d.SetFakeStickBone(); }, "Skill_FakeStickBone", 1},
      {[](DogAnimator& d) { d.SetBoomball(); }, "Skill_Boomball", 1},
      {[](DogAnimator& d) { d.SetStun(true); }, "Stun", 1},
      {[](DogAnimator& d) { d.SetStunFall(); }, "Stun_Fall", 1},
      {[](DogAnimator& d) { d.SetStunFrightened(); }, "Stun_Frightened", 1},
      {[](DogAnimator& d) { d.SetStunPunishment(); }, "Stun_Punishment", 1},
      {[](DogAnimator& d) { d.PlayEndPanelAnimations(); }, "PostMatch", 1},
      {[](DogAnimator& d) { d.PlayEndPanelCelebration(3); }, "PostMatch_Position", 3},
      {[](DogAnimator& d) { d.StopEndPanelCelebration(); }, "PostMatch_Celebration", 0},
      {[](DogAnimator& d) { d.OverrideMovementAnimation(2.5f); }, "Movement", 2.5f},
  };
  // Captures across the whole table, so one unknown parameter name in any row fails the count at
  // the end.
  engine::LogCapture log;
  for (const Row& row : rows) {
    // Without the clearing, a row could pass on a value left by an earlier one: Sleep_Immediate,
    // for example, is written by both sleep rows.
    animator->ClearParameterHistory();
    animator->SetRecordParameters(true);
    row.op(*dog);
    EXPECT_EQ(Last(row.parameter), row.value) << row.parameter;
  }
  EXPECT_EQ(log.Count(engine::LogLevel::Warning), 0u) << "the graph lacks a parameter an operation writes";
}

TEST_F(DogAnimatorTest, StunsSetTheBoolFirstAndTheCelebrationItsPlaceFirst) {
  animator->SetRecordParameters(true);
  dog->SetStunFrightened();
  dog->PlayEndPanelCelebration(1);
  const auto& h = animator->ParameterHistory();
  // Fatal on purpose, since the checks below index up to h[3]. The exact size also shows that
  // neither operation writes anything extra.
  ASSERT_EQ(h.size(), 4u);
  EXPECT_EQ(h[0].name, "Stun");
  EXPECT_EQ(h[1].name, "Stun_Frightened");
  EXPECT_EQ(h[2].name, "PostMatch_Position");
  EXPECT_EQ(h[2].value, 1);
  EXPECT_EQ(h[3].name, "PostMatch_Celebration");
  EXPECT_EQ(dog->GetFeelingState(), F::HAPPY);
  // Reading the feeling cuts off the fraction: 6.9 becomes 6, which is NAUGHTY, where rounding
  // would give 7.
  animator->SetFloat("FeelState", 6.9f);
  EXPECT_EQ(dog->GetFeelingState(), F::NAUGHTY);
}

TEST_F(DogAnimatorTest, TheSpeedFactorsAreWrittenAtStart) {
  EXPECT_FLOAT_EQ(animator->GetFloat("_WalkFactor"), dog->walkAnimationSpeedFactor);
  EXPECT_FLOAT_EQ(animator->GetFloat("_RunFactor"), dog->runAnimationSpeedFactor);
}

TEST_F(DogAnimatorTest, MovementDecaysWhileStandingAndBlendsATeleportIn) {
  Frames(3);
  EXPECT_EQ(animator->GetFloat("Movement"), 0);
  // The player's object is moved rather than the model; the dog is carried along and measures its
  // own change of position.
  player->transform()->SetPosition({10, 0, 0});
  Frame();
  // Raw 100 / (1/30) = 3000 with weight 3/30.
  EXPECT_NEAR(animator->GetFloat("Movement"), 300, 0.01);
  Frame();
  // The dog stands still in this frame, so the raw value is 0 and the old one keeps a weight of
  // 0.9: 300 becomes 270.
  EXPECT_NEAR(animator->GetFloat("Movement"), 300 * (1 - 3 * kFrame), 0.01);
  EXPECT_TRUE(dog->animator()->IsPlaying("Run") || dog->animator()->IsPlaying("Walk"));
}

// A frame without time used to make "Movement" NaN for good.
TEST_F(DogAnimatorTest, AFrameWithoutTimeChangesNeitherMovementNorThePosition) {
  // A step of 1 gives a raw value of 1 / (1/30) = 30, which blends in at 0.1, so `before` is about
  // 3.
  player->transform()->SetPosition({1, 0, 0});
  Frame();
  const float before = animator->GetFloat("Movement");
  player->transform()->SetPosition({2, 0, 0});
  Frame(0);
  EXPECT_EQ(animator->GetFloat("Movement"), before);
  EXPECT_FALSE(std::isnan(dog->movementDistance()));
  Frame();  // the step from 1 to 2 counts now, from the kept position
  // 3 * 0.9 + 30 * 0.1 = 5.7. Had the frame without time stored the new position, no distance
  // would be left to count and the result would be 2.7.
  EXPECT_NEAR(dog->movementDistance(), before * (1 - 3 * kFrame) + 30 * 3 * kFrame, 1e-3);
  Frame(-1);
  EXPECT_FALSE(std::isnan(animator->GetFloat("Movement")));
}

TEST_F(DogAnimatorTest, AnOverrideHoldsForOneFrameOnly) {
  // The override takes the place of the derived value in the next update and is used up by it. The
  // dog is at rest, so the frame after that writes 0 again.
  dog->OverrideMovementAnimation(5);
  Frame();
  EXPECT_EQ(animator->GetFloat("Movement"), 5);
  EXPECT_EQ(dog->movementDistance(), 0);  // not derived in that frame
  Frame();
  EXPECT_EQ(animator->GetFloat("Movement"), 0);  // the derived value is back
}

struct HomeDogTest : DogAnimatorTest {
  // Calls the base of the base on purpose: going through DogAnimatorTest::SetUp would put a match
  // dog on stage as well. `player` therefore stays null until a test makes a dog on stage.
  void SetUp() override {
    DogTest::SetUp();
    Make("Dogs/Models/Labrador_MainMenu", false);
    Frame();
  }
  // Looked up on the current model at each call, so it follows a later Make.
  engine::TimelinePlayer* Player() const { return model->GetComponent<engine::TimelinePlayer>(); }
};

TEST_F(HomeDogTest, ATouchPlaysTheBreakerOfTheFeelingAndZone) {
  dog->SetFeelingState(F::HAPPY);
  dog->PlayIdleBreaker(TouchZone::HEAD);
  Frame();
  ASSERT_TRUE(Player()->isPlaying());
  EXPECT_EQ(Player()->playableAsset->name, "Happy_Head");
  EXPECT_FALSE(dog->idleBreakerPending());
  // A zone without its own entry gets the feeling's default.
  Frames(60);
  // The sixty frames just run are two seconds, enough for the first timeline to end. A request
  // made while it still played would be dropped.
  dog->SetFeelingState(F::ANXIOUS);
  dog->PlayIdleBreaker(TouchZone::BODY);
  Frame();
  EXPECT_EQ(Player()->playableAsset->name, "Anxious");
}

TEST_F(HomeDogTest, ARequestDuringATimelineIsDroppedAndOneWithoutTransitionsWaits) {
  dog->ShakeTail();
  Frame();
  ASSERT_TRUE(Player()->isPlaying());
  // A playing timeline uses the request up without showing it, unlike the disabled transitions
  // further down, which leave it pending.
  dog->PlayIdleBreaker(TouchZone::HEAD);
  Frame();
  EXPECT_FALSE(dog->idleBreakerPending());
  EXPECT_EQ(Player()->playableAsset->name, "ShakeTail");
  Frames(40);
  EXPECT_FALSE(Player()->isPlaying());  // the dropped request does not come back
  dog->SetTransitionEnabled(0);
  dog->PlayIdleBreaker();
  Frames(5);
  EXPECT_TRUE(dog->idleBreakerPending());
  EXPECT_FALSE(Player()->isPlaying());
  dog->SetTransitionEnabled(1);
  // No second request is made: the one held since transitions were off plays in the first frame
  // that allows it.
  Frame();
  EXPECT_TRUE(Player()->isPlaying());
}

TEST_F(HomeDogTest, TheBusSwitchHoldsRequestsUntilBreakersAreAllowedAgain) {
  // The switch arrives over the bus, so this also shows that an enabled dog is subscribed. It
  // blocks playing, not asking: the touch after it is remembered.
  Zelvo::Notifications<bool>::Invoke(UsedEvents::SetIdleBreakersEnabledOrNot, false);
  dog->PlayIdleBreaker(TouchZone::HEAD);
  Frames(3);
  EXPECT_TRUE(dog->idleBreakerPending());
  EXPECT_FALSE(Player()->isPlaying());
  Zelvo::Notifications<bool>::Invoke(UsedEvents::SetIdleBreakersEnabledOrNot, true);
  Frame();
  EXPECT_TRUE(Player()->isPlaying());
}

TEST_F(HomeDogTest, AFeelingWithoutABreakerLogsTheErrorAndPlaysNothing) {
  engine::LogCapture log;
  dog->SetFeelingState(F::SAD2);
  dog->PlayIdleBreaker(TouchZone::HEAD);
  Frame();
  EXPECT_TRUE(log.Contains(engine::LogLevel::Error,
                           "Error: There's no idle breaker referenced for feeling SAD2 and zone HEAD"));
  EXPECT_FALSE(Player()->isPlaying());
  EXPECT_FALSE(dog->idleBreakerPending());  // consumed
  // Asked directly, without a touch or a frame. A value outside the enumerators has no entry, so
  // the result is null, and the message shows the number in place of a name.
  EXPECT_EQ(dog->PlayableAnimation(TouchZone::NONE, static_cast<F>(42)), nullptr);
  EXPECT_TRUE(log.Contains("for feeling 42 and zone NONE"));
}

TEST_F(HomeDogTest, TimelineCallsFollowTheirRules) {
  dog->ShakeHead();
  Frame();
  ASSERT_EQ(Player()->playableAsset->name, "ShakeHead");
  dog->BarkWithMask();  // not while playing
  EXPECT_EQ(Player()->playableAsset->name, "ShakeHead");
  dog->PlayCallingYouBreaker();  // whatever plays
  // No frame runs between the calls, so the asset is swapped inside the call itself. The time of 0
  // shows that the new timeline starts from its beginning.
  EXPECT_EQ(Player()->playableAsset->name, "CallingBreaker");
  EXPECT_EQ(Player()->time(), 0);
}

TEST_F(HomeDogTest, MatchDogsPlayNoIdleBreakers) {
  // The match dog of the fixture's base is not a home dog.
  DogAnimatorTest::Make("Dogs/Models/Labrador", true);
  Frame();
  // The request is accepted but never used up, because a dog on stage does not act on it. That is
  // why it is still pending after three frames.
  dog->PlayIdleBreaker(TouchZone::HEAD);
  Frames(3);
  EXPECT_FALSE(model->GetComponent<engine::TimelinePlayer>()->isPlaying());
  EXPECT_TRUE(dog->idleBreakerPending());
}

TEST_F(DogAnimatorTest, BathZonesSetOneBoolAndShowerZonesLeaveOthersAlone) {
  struct Row {
    TouchZone zone;
    bool shower;
    const char* set;  // "" when nothing is set
  };
  // BODY has no bool of its own in the bath, yet the call still clears the others. In the shower,
  // ears, neck and head share one bool.
  const Row rows[] = {
      {TouchZone::EARS, false, "Bath_Ear"},         {TouchZone::NECK, false, "Bath_Neck"},
      {TouchZone::BACK_LEGS, false, "Bath_BackLeg"}, {TouchZone::FRONT_LEGS, false, "Bath_FrontLeg"},
      {TouchZone::BODY, false, ""},                  {TouchZone::EARS, true, "Shower_Head"},
      {TouchZone::NECK, true, "Shower_Head"},        {TouchZone::HEAD, true, "Shower_Head"},
      {TouchZone::BACK_LEGS, true, "Shower_BackLeg"},
  };
  const char* all[] = {"Bath_Ear", "Bath_Neck", "Bath_FrontLeg", "Bath_BackLeg", "Shower_Head", "Shower_BackLeg",
                       "Brush_Stretch", "Brush_HeadShake"};
  for (const Row& row : rows) {
    // Everything starts as true so that clearing is visible: a bool the call failed to reset would
    // still read true and fail its row.
    for (const char* b : all) animator->SetBool(b, true);
    if (row.shower)
      dog->PlayShowerTouchZone(row.zone);
    else
      dog->PlayBathTouchZone(row.zone);
    for (const char* b : all)
      EXPECT_EQ(animator->GetBool(b), std::string(b) == row.set) << TouchZoneName(row.zone) << " " << b;
  }
  // A shower on the body changes nothing at all.
  animator->SetBool("Bath_Neck", true);
  // The contrast to the bath: a shower zone without a bool returns before anything is cleared, so
  // Bath_Neck survives, while the bath call below resets it.
  dog->PlayShowerTouchZone(TouchZone::BODY);
  EXPECT_TRUE(animator->GetBool("Bath_Neck"));
  dog->PlayBathTouchZone(TouchZone::HEAD);
  EXPECT_FALSE(animator->GetBool("Bath_Neck"));
  EXPECT_TRUE(animator->GetBool("Bath_HeadShake"));
}

TEST_F(DogAnimatorTest, TheHeadShakeAndTheStretchAreStatesOfTheBaseLayer) {
  dog->StartBathActivity();
  Frames(2);
  dog->PlayBathTouchZone(TouchZone::HEAD);
  Frame();
  EXPECT_TRUE(dog->IsShakingHead());
  // Nobody ends the shake. After forty frames, about 1.3 seconds, its state has run out and the
  // query turns false by itself.
  Frames(40);
  EXPECT_FALSE(dog->IsShakingHead());
  int brushed = 0;
  // Dropped with the test, which owns what it counts.
  const engine::Connection listening =
      Zelvo::Notifications<>::Connect(UsedEvents::BrushCompleted, Zelvo::Callback<>([&] { ++brushed; }));
  dog->PlayStretchingAnimation(true);
  Frame();
  EXPECT_TRUE(dog->IsStretching());
  Frames(70);  // the stretch calls BrushCompleted near its end
  EXPECT_EQ(brushed, 1);
}

TEST_F(DogAnimatorTest, DrinkingTwiceStartsOneLoopAndWritesTheHeightOnce) {
  animator->SetRecordParameters(true);
  player->isPlayer = false;  // a remote player's dog: the loop sounds at the dog
  // The second call finds the dog already drinking and does nothing, so there is one sound and one
  // DrinkHeight write. LOW is written as height 0.
  const auto started = Started([&] {
    dog->SetDrinkAnimation(true, FountainType::LOW);
    dog->SetDrinkAnimation(true, FountainType::LOW);
  });
  EXPECT_EQ(started, std::vector<std::string>({"labrador_drinking_loop_3d"}));
  EXPECT_EQ(Writes("DrinkHeight"), 1);
  EXPECT_EQ(Last("DrinkHeight"), 0);
  EXPECT_EQ(Last("IsDrinking"), 1);
  Frame();
  EXPECT_TRUE(dog->IsPlayingDrinkAnimation());
  EXPECT_EQ(dog->animator()->CurrentStateName(), "Drink Low");
  // Loops are counted by the clip's instance id, so a second loop of the same clip would show here
  // as 2.
  EXPECT_EQ(sound->LoopCount(Channel("labrador_drinking_loop_3d")->clip->GetInstanceID()), 1);
  dog->SetDrinkAnimation(false, FountainType::LOW);
  Frame();
  EXPECT_FALSE(dog->IsPlayingDrinkAnimation());
  EXPECT_EQ(sound->LoopCount(dog->gameObject()->GetComponent<DogSounds>()->drinkingLoopSound3D->audio->GetInstanceID()), 0);
}

TEST_F(DogAnimatorTest, TheLocalHumansDogDrinksWithTheFlatLoopAtEachHeight) {
  const std::pair<FountainType, const char*> heights[] = {
      {FountainType::HIGH, "Drink High"}, {FountainType::MEDIUM, "Drink Intermediate"}, {FountainType::LOW, "Drink Low"}};
  for (const auto& [height, state] : heights) {
    // A lambda cannot capture a structured binding before C++20, so the height is copied into a
    // plain variable first.
    const FountainType type = height;
    const auto started = Started([&] { dog->SetDrinkAnimation(true, type); });
    EXPECT_EQ(started, std::vector<std::string>({"labrador_drinking_loop"}));
    Frame();
    EXPECT_EQ(dog->animator()->CurrentStateName(), state);
    dog->SetDrinkAnimation(false, type);
    // Time for the graph to leave the drinking state before the next height is asked for.
    Frames(20);
  }
}

TEST_F(DogAnimatorTest, CallingTheOwnerFiresBreakersAtRandomPausesUntilStopped) {
  animator->SetRecordParameters(true);
  dog->CallOwner(true);
  EXPECT_TRUE(animator->GetBool("Asking"));
  Frames(4 * 30);
  EXPECT_EQ(Writes("Asking_Breaker"), 0);  // never before 5 s
  // This brings the total to 273 frames, 9.1 seconds. The first breaker is due after 5 to 9
  // seconds and the second 7 to 12 later, at 12 seconds at the earliest, so exactly one has fired.
  Frames(5 * 30 + 3);
  EXPECT_EQ(Writes("Asking_Breaker"), 1);  // once by 9 s
  Frames(60 * 30);
  const int breakers = Writes("Asking_Breaker");
  // Pauses of 12 seconds fit five times into the added minute, giving at least 6 in all. Pauses of
  // 7 fit eight times, and one more is allowed because the first breaker may have come as early as
  // 5 seconds, giving at most 10.
  EXPECT_GE(breakers, 1 + 60 / 12);
  EXPECT_LE(breakers, 1 + 60 / 7 + 1);
  dog->CallOwner(false);
  // Twenty seconds exceed the longest pause of 12, so a breaker still scheduled would have fired
  // by now.
  Frames(20 * 30);
  EXPECT_EQ(Writes("Asking_Breaker"), breakers);
}

TEST_F(DogAnimatorTest, StoppingWithinFiveSecondsFiresNoBreaker) {
  animator->SetRecordParameters(true);
  dog->CallOwner(true);
  // Stops before the earliest possible breaker at 5 seconds, while the first one is still
  // scheduled.
  Frames(4 * 30);
  dog->CallOwner(false);
  Frames(30 * 30);
  EXPECT_EQ(Writes("Asking_Breaker"), 0);
  EXPECT_FALSE(dog->IsInvoking("CallOwnerBreaker"));
}

// Repeated requests used to stack one chain each.
TEST_F(DogAnimatorTest, EachRequestReplacesTheChainOfThePreviousOne) {
  animator->SetRecordParameters(true);
  for (int i = 0; i < 3; ++i) dog->CallOwner(true);
  dog->CallOwner(false);
  dog->CallOwner(true);
  // 9.1 seconds after the last request a single chain has fired once. Each chain left over from
  // the earlier requests would have added a write of its own.
  Frames(9 * 30 + 3);
  EXPECT_EQ(Writes("Asking_Breaker"), 1);
}

// A breaker called by name while one is pending used to start a second chain.
TEST_F(DogAnimatorTest, ABreakerCalledByNameReplacesThePendingOne) {
  animator->SetRecordParameters(true);
  dog->CallOwner(true);  // the first breaker 5 to 9 s from now
  // A delay of 0 runs it in the next frame, well before the breaker that CallOwner scheduled.
  dog->Invoke("CallOwnerBreaker", 0);
  Frame();
  EXPECT_EQ(Writes("Asking_Breaker"), 1);
  // One chain: the next breaker 7 to 12 s later, none other before it.
  Frames(13 * 30);
  // After 13 seconds the next breaker, due within 12, has fired, and the one after it needs at
  // least 14. A surviving first schedule would have added a third write at 5 to 9 seconds.
  EXPECT_EQ(Writes("Asking_Breaker"), 2);
}

// Subscriptions used to be made at start and dropped at the first disabling.
TEST_F(DogAnimatorTest, ADogSwitchedOffAndOnHearsEveryEvent) {
  model->SetActive(false);
  animator->SetRecordParameters(true);
  Zelvo::Notifications<>::Invoke(UsedEvents::FeelsCelebration);
  Zelvo::Notifications<>::Invoke(UsedEvents::Animation_Celebration);
  EXPECT_EQ(Writes("Feels_Celebration") + Writes("Celebrate"), 0);  // not while off
  model->SetActive(true);
  // Sets the parameter to 1 first, so that the 0 checked below can be credited to OnMatchFound.
  dog->StartMatchmaking();
  Zelvo::Notifications<>::Invoke(UsedEvents::FeelsCelebration);
  Zelvo::Notifications<>::Invoke(UsedEvents::Animation_Celebration);
  Zelvo::Notifications<>::Invoke(UsedEvents::OnMatchFound);
  EXPECT_EQ(Writes("Feels_Celebration"), 1);
  EXPECT_EQ(Writes("Celebrate"), 1);
  EXPECT_EQ(Last("Matchmaking"), 0);
  // The count covers the whole process, so 1 is right only because earlier tests destroyed their
  // dogs.
  EXPECT_EQ(Zelvo::Notifications<>::ListenerCount(UsedEvents::FeelsCelebration), 1u);
  // Once each, however often it is switched.
  model->SetActive(false);
  model->SetActive(true);
  EXPECT_EQ(Zelvo::Notifications<>::ListenerCount(UsedEvents::Animation_Celebration), 1u);
  EXPECT_EQ(Zelvo::Notifications<bool>::ListenerCount(UsedEvents::SetIdleBreakersEnabledOrNot), 1u);
  // Destroyed while still enabled, which has to drop the subscriptions just as disabling does.
  engine::World::Get().DestroyImmediate(model);
  EXPECT_EQ(Zelvo::Notifications<>::ListenerCount(UsedEvents::OnMatchFound), 0u);
}

TEST_F(DogAnimatorTest, InitialFeelingAndSleepApplyOnEveryEnabling) {
  // Set after the dog was already enabled once, so the values take effect at the next switch. The
  // fraction is cut off when read: 4.8 gives 4, SAD.
  dog->initialFeelingState = 4.8f;
  dog->initialSleepingState = true;
  model->SetActive(false);
  model->SetActive(true);
  EXPECT_EQ(dog->GetFeelingState(), F::SAD);
  EXPECT_TRUE(animator->GetBool("Sleep"));
  EXPECT_TRUE(animator->GetBool("Sleep_Immediate"));
  Frame();
  EXPECT_EQ(dog->animator()->CurrentStateName(), "Sleep");
  dog->SetSleepState(false);
  EXPECT_FALSE(animator->GetBool("Sleep_Immediate"));
}

TEST_F(DogAnimatorTest, AMatchDogWritesItselfIntoItsPlayerAndReachesItsImmunity) {
  EXPECT_EQ(player->dogAnimator.Get(), dog);
  EXPECT_FALSE(dog->CheckDogImmunity());
  // The dog keeps no flag itself; it passes the request on to the player it stands under, where
  // the next line finds it.
  dog->EnableImmunity();
  EXPECT_TRUE(player->immunity);
  EXPECT_TRUE(dog->CheckDogImmunity());
  dog->DisableImmunity();
  EXPECT_FALSE(dog->CheckDogImmunity());
}

TEST_F(DogAnimatorTest, ADogOutsideAMatchAnswersNoImmunityAndDrinksFlat) {
  Make("Dogs/Models/Yorkshire", false);
  Frame();
  // With no player above the dog there is nothing to pass the request to. The call must simply do
  // nothing, and the answer stays false.
  dog->EnableImmunity();
  EXPECT_FALSE(dog->CheckDogImmunity());
  // Without a player the dog is nobody's: the positional loop.
  EXPECT_EQ(Started([&] { dog->SetDrinkAnimation(true, FountainType::HIGH); }),
            std::vector<std::string>({"yorkshire_drinking_loop_3d"}));
}

TEST_F(DogAnimatorTest, LeavingAStateThatAsksForItRaisesTheEvent) {
  int ended = 0;
  // The handler is bound to a component, not to a free function, so that it can be tested after
  // its object is destroyed.
  struct Counter : engine::Component {
    int* n = nullptr;
    void Count() { ++*n; }
  };
  auto* counter = model->AddComponent<Counter>();
  counter->n = &ended;
  const auto handler = DogAnimator::OnAnimationEndedDelegate::Bind<&Counter::Count>(counter);
  dog->AddOnAnimationEnded(handler);
  dog->Celebrate();
  Frames(2);
  EXPECT_EQ(dog->animator()->CurrentStateName(), "Celebrate");
  Frames(50);
  EXPECT_EQ(ended, 1);
  // Removal finds the entry by equality, so the same bound handler is passed again.
  dog->RemoveOnAnimationEnded(handler);
  dog->Celebrate();
  // Two seconds, long enough for the celebration to be left a second time, so the unchanged count
  // comes from the removal and not from a state still running.
  Frames(60);
  EXPECT_EQ(ended, 1);
  // A handler whose object is gone is not called.
  dog->AddOnAnimationEnded(handler);
  engine::World::Get().DestroyImmediate(counter);
  dog->InvokeAnimationEnded();
  EXPECT_EQ(ended, 1);
}

TEST_F(DogAnimatorTest, MenuDogsMirrorMatchmaking) {
  struct Matchmaking : FoundationTesting::ClockOnlyBackend {
    bool active = false;
    bool IsMatchmakingActive() const override { return active; }
  } backend;
  Make("Dogs/Models/ShibaInu_MainMenu", false);
  Frame();
  // A global pointer to an object on this test's stack. The checks that follow do not abort the
  // test, so the reset at the end is always reached; an ASSERT in between could skip it.
  Comp::MainGame::gamesparksManager = &backend;
  backend.active = true;
  Frame();
  EXPECT_TRUE(animator->GetBool("Matchmaking"));
  // The first frame copies the flag into the parameter; the graph's change of state is checked one
  // frame later.
  Frame();
  EXPECT_EQ(dog->animator()->CurrentStateName(), "Sniff Wait");
  backend.active = false;
  Frames(2);
  EXPECT_FALSE(animator->GetBool("Matchmaking"));
  // Has to happen before `backend` goes out of scope, since the menu dog lives on until TearDown.
  Comp::MainGame::gamesparksManager = nullptr;
}

}  // namespace
