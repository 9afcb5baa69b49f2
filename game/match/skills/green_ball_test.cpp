/*
 * Throws green balls in a simulated arena and checks where they go, whom they hit and what they
 * report. A test places dogs, says which of them this device drives, throws by an aim followed by
 * a use, and steps frames. Records this device sends reach the test through the ball watcher,
 * while records of other devices are played by invoking the GreenBallBounce notification by hand.
 * The second fixture runs the same throw once per device and feeds the records of one run into the
 * next with a delay, so that both copies can be compared.
 */
#include "game/match/skills/green_ball.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/render/disc_renderer.h"
#include "engine/app/log.h"
#include "engine/math/random.h"
#include "engine/objects/world.h"
#include "engine/testing/log_capture.h"
#include "framework/core/notifications.h"
#include "game/foundation/used_events.h"
#include "game/match/dog/player_movement.h"
#include "game/match/grid/grid_generator.h"
#include "game/match/skills/player_skills.h"
#include "game/match/skills/skill.h"
#include "game/match/skills/skill_packets.h"
#include "game/match/skills/skill_replication_green_ball.h"
#include "game/match/testing/grid_test_support.h"
#include "game/match/testing/skill_effect_test_support.h"
#include "game/online/online_events.h"

namespace {

using engine::Vector3;
using Record = Net::DataWhenTrigger;

// The aim and release calls take the skill as an int, so the id is cast once here.
constexpr int kGreenBall = static_cast<int>(Skill_ID::GREEN_BALL);

// Compares each component on its own, so a failure names the axis that is off.
void ExpectNear(Vector3 a, Vector3 b, float eps = 1e-4f) {
  EXPECT_NEAR(a.x, b.x, eps);
  EXPECT_NEAR(a.y, b.y, eps);
  EXPECT_NEAR(a.z, b.z, eps);
}

// Every test starts with an effect wired to one asset and a watcher that collects what this device
// sends. The base fixture must be set up first, because the effect is added to its center object.
struct GreenBallTest : SkillEffectTesting::EffectTest {
  // The effect holds a pointer to this member, so a test can change values after SetUp and the
  // next throw uses them.
  Skill_GreenBall asset;
  SkillReplication_GreenBall* effect = nullptr;
  // Filled by the watcher alone: records a test plays in through the notification do not land
  // here, which is why an empty list proves that a copy stayed silent.
  std::vector<Record> sent;

  void SetUp() override {
    EffectTest::SetUp();
    Values(/*stolen*/ 2, /*bounces*/ 2, /*rebound*/ 100, /*stun*/ 1, /*size*/ 1, /*radius*/ 1);
    effect = center->AddComponent<SkillReplication_GreenBall>();
    effect->greenBallSkill = &asset;
    SkillPackets::SetBallWatcher([this](const Record& r) { sent.push_back(r); });
  }
  void TearDown() override {
    // The watcher's lambda captures this fixture and is stored outside it, so it has to be removed
    // before the fixture goes away.
    SkillPackets::SetBallWatcher({});
    EffectTest::TearDown();
  }
  void Values(float stolen, float bounces, float rebound, float stun, float size, float radius) {
    // Equal minimum and maximum make each value independent of the thrower's level. A test that
    // wants the level to count sets the two ends apart itself.
    asset.minStealedBonesticks = asset.maxStealedBonesticks = stolen;
    asset.minBounce = asset.maxBounce = bounces;
    asset.minReboundRate = asset.maxReboundRate = rebound;
    asset.minDuration = asset.maxDuration = stun;
    asset.minSize = asset.maxSize = size;
    asset.minRadius = asset.maxRadius = radius;
  }
  // Dogs at the given places and headings (degrees from +z toward +x).
  void DogsFacing(const std::vector<std::pair<Vector3, float>>& at) {
    // The index becomes the player number, and the dogs are appended: a test that calls this again
    // must clear the list first, or dogs[0] would still be the old dog.
    for (std::size_t i = 0; i < at.size(); ++i)
      dogs.push_back(Dog(Breed(), at[i].first, at[i].second, static_cast<int>(i)));
    StartMatch();
  }
  // Whether dog p is driven by this device. For the thrower this decides if a thrown copy owns its
  // ball, so it has to be set before the throw.
  void DrivenHere(int p, bool driven) { dogs[static_cast<std::size_t>(p)].net->SetIdentity(driven, p, false); }
  PlayerSkills* Skills(int i) { return dogs[static_cast<std::size_t>(i)].object->GetComponent<PlayerSkills>(); }
  // Aims, then uses: the ball that flies.
  GreenBall* Throw(int p) {
    effect->PlayerClickSkill(p, kGreenBall);
    // Taken between the aim and the use, since the use lets go of the ball and it is no longer
    // found as held afterwards. The result is null when the aim gave no ball.
    engine::GameObject* held = effect->HeldBall(p);
    effect->Skill(p);
    return held ? held->GetComponent<GreenBall>() : nullptr;
  }
  static int Dropped() {
    return static_cast<int>(engine::World::Get().FindObjectsOfType<Bonestick_GreenBall>().size());
  }
};

TEST_F(GreenBallTest, AimingHoldsABallThatReleasingRemovesAndEveryThrowerCountsItsOwnBalls) {
  DogsFacing({{{0, 0, 0}, 0}, {{20, 0, 0}, 0}, {{-20, 0, 0}, 0}});
  effect->PlayerClickSkill(1, static_cast<int>(Skill_ID::WHISTLE));
  EXPECT_EQ(effect->HeldBall(1), nullptr) << "another skill's aim";
  effect->PlayerClickSkill(1, kGreenBall);
  engine::GameObject* first = effect->HeldBall(1);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->transform()->parent(), dogs[1].object->transform()) << "a dog without a model holds it itself";
  // A Ref turns false once its object is destroyed, so it can be asked about the replaced ball
  // after the frame, when the raw pointer must not be used.
  engine::Ref<engine::GameObject> firstRef = first;
  effect->PlayerClickSkill(1, kGreenBall);
  Frames(1);
  EXPECT_FALSE(firstRef) << "a second aim replaces the held ball";
  effect->PlayerUnclickSkill(1, kGreenBall);
  Frames(1);
  EXPECT_EQ(effect->HeldBall(1), nullptr);
  EXPECT_EQ(effect->Throws(1), 0) << "released without a use";

  // Two throws of player 2, one of player 1, a use without an aim among them.
  GreenBall* a = Throw(2);
  // Player 1 holds nothing here, yet the use launches a ball. Its earlier aims did not use up a
  // number, so this ball is (1, 1).
  effect->Skill(1);
  GreenBall* b = Throw(2);
  ASSERT_TRUE(a && b);
  auto balls = engine::World::Get().FindObjectsOfType<GreenBall>();
  ASSERT_EQ(balls.size(), 3u);
  std::vector<int> ids;
  for (const GreenBall* ball : balls) ids.push_back(ball->BallID());
  // Sorted so that the order in which the world lists the balls does not matter. The expected list
  // counts on ids growing by player first and by throw second.
  std::sort(ids.begin(), ids.end());
  EXPECT_EQ(ids, (std::vector<int>{Record::BallID(1, 1), Record::BallID(2, 1), Record::BallID(2, 2)}));
  EXPECT_EQ(a->BallID(), Record::BallID(2, 1));
  EXPECT_EQ(b->BallID(), Record::BallID(2, 2));
  EXPECT_TRUE(a->IsOwner());
  EXPECT_EQ(a->transform()->parent(), nullptr);
  EXPECT_TRUE(a->CanDoThings());
  EXPECT_FALSE(effect->ExecutingSkill(2));
  effect->PlayerUnclickSkill(2, kGreenBall);
  EXPECT_TRUE(a->CanDoThings()) << "a release after the use leaves the thrown ball alone";
}

TEST_F(GreenBallTest, BouncesAndStolenBonesticksAreTheFloorOfTheLevelValue) {
  asset.minBounce = 0, asset.maxBounce = 5.4f;   // level 7: 2.9
  asset.minStealedBonesticks = 0, asset.maxStealedBonesticks = 5.4f;
  DogsFacing({{{0, 0, 0}, 0}});
  dogs[0].net->SetPlayerLevel(7);
  GreenBall* ball = Throw(0);
  ASSERT_NE(ball, nullptr);
  // The value 2.9 is nearer to 3, so rounding would give 3 and only the floor gives 2.
  EXPECT_EQ(ball->BouncesLeft(), 2);
}

// Thrown along +z (or at 45 degrees) into a wall whose face is at z = 5.
struct Bounce {
  // In degrees from +z toward +x: 45 flies along (s, 0, s) with s = 0.7071.
  float heading;
  Vector3 leaves;
};

TEST_F(GreenBallTest, ABallLeavesAWallMirroredAboutItsNormal) {
  // With the wall's normal n = (0, 0, -1), the mirrored direction is d - 2(d·n)n. For d = (s, 0,
  // s), d·n is -s, which gives (s, 0, -s): x is kept and z is turned round.
  const float s = std::sqrt(0.5f);
  Wall({0, 0.5f, 6}, {40, 2, 2});
  for (const Bounce& c : {Bounce{0, {0, 0, -1}}, Bounce{45, {s, 0, -s}}, Bounce{-45, {-s, 0, -s}}}) {
    DogsFacing({{{0, 0, 0}, c.heading}});
    GreenBall* ball = Throw(0);
    ASSERT_NE(ball, nullptr);
    Frames(20);
    ASSERT_FALSE(sent.empty()) << c.heading;
    EXPECT_FALSE(sent[0].destroyBall);
    EXPECT_EQ(sent[0].playerID, -1);
    ExpectNear(sent[0].direction, c.leaves);
    ExpectNear(ball->MovementDirection(), c.leaves);
    EXPECT_EQ(ball->BouncesLeft(), 1);
    EXPECT_TRUE(ball->CanHitOwner());
    // The wall stays for the next heading, but ball, dogs and records must go: an old dog could be
    // hit, and both dogs[0] and sent[0] would still mean the last case.
    engine::World::Get().DestroyImmediate(ball->gameObject());
    for (auto& d : dogs) engine::World::Get().DestroyImmediate(d.object);
    dogs.clear();
    sent.clear();
  }
}

TEST_F(GreenBallTest, TheThrowerIsSafeUntilTheFirstObstacleThenItsOwnBallStunsIt) {
  DogsFacing({{{0, 0, 0}, 0}});
  Wall({0, 0.5f, 6}, {40, 2, 2});
  // One stick against a theft of 2, so the count below must stop at 0 and not fall to -1.
  Skills(0)->SetCurrentBonesticks(1);
  GreenBall* ball = Throw(0);
  Frames(2);
  EXPECT_TRUE(sent.empty()) << "leaving the thrower's mouth is no contact";
  Frames(30);
  // Thrown straight at the wall, the ball comes straight back: the first record is the bounce, the
  // second the hit on dog 0, which the bounce has made a valid target.
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_TRUE(sent[1].destroyBall);
  EXPECT_EQ(sent[1].playerID, 0);
  EXPECT_TRUE(ball->Exploding());
  EXPECT_FALSE(Movement(0)->CanMove());
  EXPECT_EQ(Skills(0)->CurrentBonesticks(), 0);
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].skillID, Skill_ID::GREEN_BALL);
  EXPECT_EQ(*messages[0].victimIDs, (std::vector<int>{0}));
}

TEST_F(GreenBallTest, WithoutBouncesOrWithAFailedDrawTheBallExplodesAtTheWall) {
  struct Case {
    float bounces, rebound;
  };
  // A rate of 0 bounces only on a draw of 0: the seed here draws above it.
  std::uint32_t seed = 1;
  // Looks for a seed whose first draw is above 0, so that the failed draw is certain and not just
  // likely.
  for (;; ++seed) {
    engine::Random::InitState(seed);
    if (engine::Random::Range(0, 100) > 0) break;
  }
  Wall({0, 0.5f, 6}, {40, 2, 2});
  // The first case has a sure draw but no bounces left, the second has 3 bounces but a rate of 0.
  // Each must be enough by itself to end the ball.
  for (const Case& c : {Case{0, 100}, Case{3, 0}}) {
    Values(2, c.bounces, c.rebound, 1, 1, 1);
    DogsFacing({{{0, 0, 0}, 0}});
    GreenBall* ball = Throw(0);
    // Seeded again after the throw, so that draws made while throwing cannot use up the one known
    // to be above 0.
    engine::Random::InitState(seed);
    Frames(20);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_TRUE(sent[0].destroyBall);
    EXPECT_EQ(sent[0].playerID, -1);
    EXPECT_TRUE(ball->Exploding());
    EXPECT_TRUE(messages.empty());
    engine::World::Get().DestroyImmediate(ball->gameObject());
    for (auto& d : dogs) engine::World::Get().DestroyImmediate(d.object);
    dogs.clear();
    sent.clear();
  }
}

TEST_F(GreenBallTest, AHitStunsAndKnocksOutAtMostFourBonesticksToTheFourSides) {
  Values(6, 2, 100, 1.5f, 1, 1);
  DogsFacing({{{0, 0, 0}, 0}, {{0, 0, 8}, 0}});
  // The asset asks for 6 and the dog has 7, so the limit of four decides: 7 - 4 = 3 are left.
  // Without the limit it would be 1.
  Skills(1)->SetCurrentBonesticks(7);
  GreenBall* ball = Throw(0);
  Frames(18);
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_TRUE(sent[0].destroyBall);
  EXPECT_EQ(sent[0].playerID, 1);
  // The ball flew along +z and met the dog head on, so the record carries the mirrored direction
  // even though the ball ends here.
  ExpectNear(sent[0].direction, {0, 0, -1});
  EXPECT_EQ(Skills(1)->CurrentBonesticks(), 3);
  EXPECT_EQ(Dropped(), 4);
  EXPECT_FALSE(Movement(1)->CanMove());
  EXPECT_TRUE(ball->Exploding());
  EXPECT_TRUE(ball->HasHit(1));
  // The sticks land 4 units away on the four sides.
  Frames(54);
  std::vector<Vector3> landed;
  for (const Bonestick_GreenBall* bone : engine::World::Get().FindObjectsOfType<Bonestick_GreenBall>())
    landed.push_back(bone->transform()->position());
  ASSERT_EQ(landed.size(), 4u);
  const Vector3 dog = dogs[1].object->transform()->position();
  // The distance includes height, so a stick still in the air would fail as well as one thrown too
  // far.
  for (const Vector3& at : landed) EXPECT_NEAR(Vector3::Distance(at, dog), 4, 1e-3f);
  // Counting 30 frames a second, the 54 frames since the hit was checked are 1.8 s, longer than
  // the stun of 1.5 s.
  EXPECT_TRUE(Movement(1)->CanMove()) << "free after 1.5 s";
  // The ball goes once its effects have played out.
  Frames(60);
  EXPECT_TRUE(engine::World::Get().FindObjectsOfType<GreenBall>().empty());
}

TEST_F(GreenBallTest, AHitOnAnImmuneDogDropsBonesticksWithoutAStun) {
  DogsFacing({{{0, 0, 0}, 0}, {{0, 0, 5}, 0}});
  Skills(1)->SetCurrentBonesticks(1);
  Skills(1)->HoldImmunity();
  Throw(0);
  Frames(12);
  // The dog had one stick and the asset takes 2, so one is dropped and the count stops at 0.
  // Immunity holds off the stun, not the loss.
  EXPECT_EQ(Skills(1)->CurrentBonesticks(), 0);
  EXPECT_EQ(Dropped(), 1);
  EXPECT_TRUE(Movement(1)->CanMove());
}

TEST_F(GreenBallTest, AHitIsAppliedOncePerBallAndDogHoweverManyRecordsReportIt) {
  DogsFacing({{{0, 0, 0}, 0}, {{10, 0, 0}, 0}, {{-10, 0, 0}, 0}});
  DrivenHere(1, false);
  DrivenHere(2, false);
  Skills(1)->SetCurrentBonesticks(8);
  Skills(2)->SetCurrentBonesticks(8);
  GreenBall* ball = Throw(0);
  Record hit{Record::BallID(0, 1), {1, 0.5f, 0}, {0, 0, 1}, true, 1};
  for (int i = 0; i < 3; ++i) Zelvo::Notifications<Record>::Invoke(UsedEvents::GreenBallBounce, hit);
  // Three records of one hit cost 8 - 2 = 6 sticks once. Applied each time they would leave 2.
  EXPECT_EQ(Skills(1)->CurrentBonesticks(), 6);
  // Another ball's record changes nothing; another dog's hit counts once too.
  Record other = hit;
  other.ballID = Record::BallID(1, 1);
  other.playerID = 2;
  Zelvo::Notifications<Record>::Invoke(UsedEvents::GreenBallBounce, other);
  EXPECT_EQ(Skills(2)->CurrentBonesticks(), 8);
  // The ball is already exploding by now. A hit on a dog it has not counted yet must still apply,
  // which is why hits are remembered per dog and not by the ball having ended.
  hit.playerID = 2;
  Zelvo::Notifications<Record>::Invoke(UsedEvents::GreenBallBounce, hit);
  Zelvo::Notifications<Record>::Invoke(UsedEvents::GreenBallBounce, hit);
  EXPECT_EQ(Skills(2)->CurrentBonesticks(), 6);
  EXPECT_TRUE(ball->Exploding());
  ExpectNear(ball->transform()->position(), {1, 0.5f, 0});  // the first record places the explosion
}

TEST_F(GreenBallTest, ACopyThatDoesNotOwnTheBallWaitsAtObstaclesAndDogsForTheRecord) {
  DogsFacing({{{0, 0, 0}, 0}, {{3, 0, 0}, 0}});
  DrivenHere(0, false);  // the thrower is another device's
  DrivenHere(1, false);
  Wall({0, 0.5f, 6}, {40, 2, 2});
  GreenBall* ball = Throw(0);
  ASSERT_FALSE(ball->IsOwner());
  Frames(20);
  EXPECT_TRUE(sent.empty()) << "a follower reports nothing";
  EXPECT_FALSE(ball->Exploding());
  // A waiting copy shows itself by a zero direction. The tests use this to tell waiting from
  // rolling.
  EXPECT_EQ(ball->MovementDirection(), Vector3::Zero()) << "stopped at the wall";
  EXPECT_EQ(ball->BouncesLeft(), 2) << "no bounce of its own";
  const Vector3 waiting = ball->transform()->position();
  Frames(5);
  EXPECT_EQ(ball->transform()->position(), waiting);
  // The owner's bounce turns it toward the other dog.
  const Vector3 turn = (Vector3{3, 0.5f, 0} - waiting).Normalized();
  // The record's position is where the copy already stands, so only the direction changes. The
  // last field marks it as coming from the thrower's device.
  Zelvo::Notifications<Record>::Invoke(UsedEvents::GreenBallBounce,
                                       Record{ball->BallID(), waiting, turn, false, -1, true});
  Frames(20);
  EXPECT_FALSE(ball->Exploding());
  EXPECT_EQ(ball->MovementDirection(), Vector3::Zero()) << "stopped at a dog driven elsewhere";
  EXPECT_TRUE(sent.empty());
  // The dog is named as soon as the copy stops at it, while the stun waits for the record. The
  // record that follows must therefore not name it a second time.
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_TRUE(Movement(1)->CanMove());
  Zelvo::Notifications<Record>::Invoke(UsedEvents::GreenBallBounce,
                                       Record{ball->BallID(), ball->transform()->position(), -turn, true, 1, true});
  EXPECT_TRUE(ball->Exploding());
  EXPECT_FALSE(Movement(1)->CanMove());
  EXPECT_EQ(messages.size(), 1u) << "the dog is named once";
}

// Two devices that both report one hit saw it where their own copies of the
// dog stood: the disc goes where the thrower's device's record says.
TEST_F(GreenBallTest, ACopyThatHitsADogDrivenHerePaintsWhereTheThrowersDeviceSaysTheHitWas) {
  DogsFacing({{{0, 0, 0}, 0}, {{0, 0, 8}, 0}});
  DrivenHere(0, false);  // the thrower is another device's; dog 1 is this one's
  Skills(1)->SetCurrentBonesticks(4);
  GreenBall* ball = Throw(0);
  Frames(18);
  ASSERT_EQ(sent.size(), 1u) << "this device reports the hit on its dog";
  ASSERT_TRUE(ball->Exploding());
  EXPECT_FALSE(ball->Placed());
  Frames(20);
  EXPECT_FALSE(ball->peeRenderer->enabled()) << "swollen, it waits for the thrower's device's record";
  // The ball flies along x = 0, so a mark at x = 0.5 can only have come from this record and not
  // from the copy's own path.
  Record theirs{ball->BallID(), {0.5f, 0.5f, 5}, {0, 0, -1}, true, 1, false};
  Zelvo::Notifications<Record>::Invoke(UsedEvents::GreenBallBounce, theirs);  // from a third device
  Frames(2);
  // A report from a device that does not drive the thrower leaves the place open, even though it
  // names the same ball and dog.
  EXPECT_FALSE(ball->Placed());
  theirs.fromThrowersDevice = true;
  Zelvo::Notifications<Record>::Invoke(UsedEvents::GreenBallBounce, theirs);
  Frames(1);
  EXPECT_TRUE(ball->Placed());
  EXPECT_TRUE(ball->peeRenderer->enabled());
  EXPECT_NEAR(ball->peeTransform->position().x, 0.5f, 1e-4f);
  EXPECT_NEAR(ball->peeTransform->position().z, 5, 1e-4f);
  // Three reports exist by now, this copy's own and the two played in: 4 - 2 = 2 shows that a
  // single one took sticks.
  EXPECT_EQ(Skills(1)->CurrentBonesticks(), 2) << "the hit counted once";
  EXPECT_EQ(sent.size(), 1u);
}

TEST_F(GreenBallTest, TheThrowersCopyEndedByAnotherDevicesHitReportsThatHitAsItsOwn) {
  DogsFacing({{{0, 0, 0}, 0}, {{0, 0, 8}, 0}});
  DrivenHere(1, false);
  GreenBall* ball = Throw(0);
  Frames(2);
  // After two frames the ball is still rolling. The record ends it at z = 3 although it does not
  // come from the thrower's device, because this copy owns the ball and has not ended yet.
  const Record theirs{ball->BallID(), {0, 0.5f, 3}, {0, 0, -1}, true, 1, false};
  Zelvo::Notifications<Record>::Invoke(UsedEvents::GreenBallBounce, theirs);
  EXPECT_TRUE(ball->Placed());
  ExpectNear(ball->transform()->position(), theirs.position);
  // The owner sends the hit on with the same place. Copies that wait for word from the thrower's
  // device depend on this record to paint.
  ASSERT_EQ(sent.size(), 1u);
  ExpectNear(sent[0].position, theirs.position);
  EXPECT_TRUE(sent[0].destroyBall);
  EXPECT_EQ(sent[0].playerID, 1);
  // A later record of it moves nothing and is not sent on.
  Zelvo::Notifications<Record>::Invoke(UsedEvents::GreenBallBounce, Record{ball->BallID(), {4, 0.5f, 4}, {}, true, 1});
  ExpectNear(ball->transform()->position(), theirs.position);
  EXPECT_EQ(sent.size(), 1u);
}

TEST_F(GreenBallTest, WithoutWordFromTheThrowersDeviceACopyPaintsWhereItStandsAndSaysSo) {
  DogsFacing({{{0, 0, 0}, 0}, {{0, 0, 8}, 0}});
  DrivenHere(0, false);
  GreenBall* ball = Throw(0);
  Frames(18);
  ASSERT_TRUE(ball->Exploding());
  // Noted before the wait, to show that the copy paints at its own place when nothing arrives.
  const Vector3 at = ball->transform()->position();
  engine::LogCapture log;
  // kPlaceWait of 3 s at 30 frames is 90 frames, and 15 more leave time for the paint: 105 in all.
  Frames(static_cast<int>(GreenBall::kPlaceWait * 30) + 15);
  EXPECT_TRUE(ball->peeRenderer->enabled());
  EXPECT_NEAR(ball->peeTransform->position().z, at.z, 1e-4f);
  EXPECT_TRUE(log.Contains(engine::LogLevel::Warning, "had no record from its thrower's device"));
}

TEST_F(GreenBallTest, TheMatchsEndExplodesARollingBallAndLeavesAHeldOneAlone) {
  DogsFacing({{{0, 0, 0}, 0}, {{20, 0, 0}, 0}});
  GreenBall* rolling = Throw(0);
  effect->PlayerClickSkill(1, kGreenBall);
  GreenBall* held = effect->HeldBall(1)->GetComponent<GreenBall>();
  Frames(3);
  Zelvo::Notifications<>::Invoke(UsedEvents::EndMatch);
  EXPECT_TRUE(rolling->Exploding());
  EXPECT_FALSE(held->Exploding());
  EXPECT_TRUE(sent.empty()) << "no victim, nothing to report";
  // Long enough for the explosion to play out and the thrown ball to be removed, so that what is
  // left can be counted.
  Frames(200);
  EXPECT_TRUE(engine::World::Get().FindObjectsOfType<GreenBall>().size() == 1u) << "only the held ball is left";
}

TEST_F(GreenBallTest, ADroppedBonestickIsTakenOnceAndGoesForGood) {
  DogsFacing({{{0, 0, 0}, 0}});
  Skills(0)->SetCurrentBonesticks(1);
  center->GetComponent<SkillCenter>()->DropBonesticks(0, {4, 0, 0});
  auto bones = engine::World::Get().FindObjectsOfType<Bonestick_GreenBall>();
  ASSERT_EQ(bones.size(), 1u);
  Bonestick_GreenBall* bone = bones[0];
  EXPECT_NE(bone->Ring(), nullptr);
  EXPECT_TRUE(bone->GetBonestick(true, 0));
  // No frame passes between the two calls, so the stick still exists. It has to remember that it
  // was taken, or both dogs would be given it.
  EXPECT_FALSE(bone->GetBonestick(true, 1)) << "a second dog in the same step gets nothing";
  Frames(1);
  EXPECT_EQ(Dropped(), 0);
}

TEST_F(GreenBallTest, TheExplosionPaintsADiscOfSevenRadiusUnitsInTheThrowersTeam) {
  GridGenerator* grid = GridTesting::MakeGrid(GridTesting::Open(30, 30));
  // A radius of 0.5 times BALL_SPRITE_SIZE, 7, gives a disc of 3.5 units.
  Values(2, 2, 100, 1, 1, 0.5f);
  DogsFacing({{{5, 0, -25}, 0}, {{15, 0, -15}, 90}});
  GreenBall* ball = Throw(1);
  Frames(1);
  const Vector3 at = ball->transform()->position();
  Zelvo::Notifications<>::Invoke(UsedEvents::EndMatch);
  Frames(10);
  ASSERT_NE(ball->peeRenderer, nullptr);
  EXPECT_TRUE(ball->peeRenderer->enabled()) << "the mark shows once the ball has swollen";
  // The probes at 3 and 5 keep clear of the edge at 3.5, because the closest grid point may lie a
  // little beside the place asked for.
  EXPECT_EQ(grid->GetClosestGridPoint(at + Vector3{0, 0, 3})->owner(), 1);
  EXPECT_EQ(grid->GetClosestGridPoint(at + Vector3{-2, 0, 0})->owner(), 1);
  EXPECT_NE(grid->GetClosestGridPoint(at + Vector3{0, 0, 5})->owner(), 1) << "3.5 units is the edge";
  // The mark is a disc of the same size on the ground.
  const auto* disc = dynamic_cast<const engine::DiscRenderer*>(ball->peeRenderer.Get());
  ASSERT_NE(disc, nullptr);
  EXPECT_NEAR(disc->Radius(), 3.5f, 1e-4f);
  EXPECT_FLOAT_EQ(ball->peeTransform->position().y, 0);
  Frames(60);
  EXPECT_TRUE(engine::World::Get().FindObjectsOfType<GreenBall>().empty());
}

TEST_F(GreenBallTest, ADogThatRunsOverADroppedBonestickPicksItUp) {
  DogsFacing({{{0, 0, 0}, 0}, {{10, 0, 0}, 0}});
  Skills(0)->SetCurrentBonesticks(1);
  center->GetComponent<SkillCenter>()->DropBonesticks(0, {4, 0, 0});
  Frames(30);
  // Both dogs are away from the stick while it lands, so it must still be there before dog 1 is
  // moved onto it.
  ASSERT_EQ(Dropped(), 1);
  dogs[1].object->transform()->SetPosition({4, 0, 0});
  Frames(2);
  EXPECT_EQ(Dropped(), 0);
  EXPECT_EQ(Skills(1)->CurrentBonesticks(), 1);
}

TEST_F(GreenBallTest, ADroppedBonestickTemplateWithoutItsPickupIsNamedInTheLog) {
  DogsFacing({{{0, 0, 0}, 0}});
  engine::GameObject* bare = engine::GameObject::Create("Bare");
  bare->SetActive(false);
  auto* skillCenter = center->GetComponent<SkillCenter>();
  skillCenter->bonestickSpawner = bare;
  Skills(0)->SetCurrentBonesticks(1);
  engine::LogCapture log;
  skillCenter->DropBonesticks(0, {4, 0, 0});
  EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "Bonestick_GreenBall not found!"));
  // The stick is taken from the dog even when the template cannot produce a pickup for it.
  EXPECT_EQ(Skills(0)->CurrentBonesticks(), 0);
}

// Two devices of one match, run one after the other on the same arena: the
// thrower's (dog 0 driven here) and the victim's (dog 1 driven here). Each
// hears the other's contact records some frames after they were sent and
// the victim's device hears the throw itself some frames late.
struct TwoDevicesTest : GreenBallTest {
  // A record with the frame it was sent in, counted within its own run, so that another run can
  // deliver it a set number of frames later.
  struct Stamped {
    int frame;
    Record record;
  };
  // What one device saw of the throw, copied out as plain values because the arena is cleared
  // before the next device runs.
  struct Outcome {
    std::vector<Stamped> sent;
    std::vector<Vector3> directions;  // each new direction of travel, in order
    Vector3 explodedAt;
    Vector3 markAt;
    bool exploded = false;
    std::vector<int> hit;
    int victimSticks = 0;
    bool victimStunned = false;
    int dropped = 0;
    std::size_t messages = 0;
  };
  // A member and not a local of Run, since the watcher reads it to stamp records sent in the
  // middle of a frame.
  int frame = 0;
  std::vector<Stamped> stamped;

  // Records arrive bounceLag frames after they were sent, hits hitLag.
  Outcome Run(bool victimsDevice, int throwFrame, const std::vector<Stamped>& incoming, int bounceLag, int hitLag) {
    // Takes the place of the base fixture's watcher, so sent stays empty in these tests and the
    // records go to stamped.
    SkillPackets::SetBallWatcher([this](const Record& r) { stamped.push_back({frame, r}); });
    stamped.clear();
    messages.clear();
    // At 45 degrees the ball meets the wall's face near (5, 0, 5). Mirrored, it comes down toward
    // (10, 0, 0), where dog 1 stands: one bounce, then the hit.
    DogsFacing({{{0, 0, 0}, 45}, {{10, 0, 0}, 0}});
    // Exactly one of the two dogs is driven here, which makes the run either the thrower's device
    // or the victim's.
    DrivenHere(0, !victimsDevice);
    DrivenHere(1, victimsDevice);
    Skills(1)->SetCurrentBonesticks(5);
    engine::GameObject* wall = Wall({0, 0.5f, 6}, {40, 2, 2});
    Outcome o;
    engine::Ref<GreenBall> ball;
    Vector3 last;
    for (frame = 0; frame < 75; ++frame) {
      // Records are delivered before the frame is stepped: a bounce sent in frame 10 with a lag of
      // 8 is known to the copy before it moves in frame 18.
      for (const Stamped& s : incoming)
        if (s.frame + (s.record.destroyBall ? hitLag : bounceLag) == frame) {
          Record r = s.record;
          r.fromThrowersDevice = victimsDevice;  // the other device drives the thrower
          Zelvo::Notifications<Record>::Invoke(UsedEvents::GreenBallBounce, r);
        }
      if (frame == throwFrame) ball = Throw(0);
      if (ball && !o.exploded) {
        // Zero means waiting, not travelling. Counting it would give a copy that waits at the wall
        // more directions than the thrower's copy.
        if (ball->MovementDirection() != last && ball->MovementDirection() != Vector3::Zero())
          o.directions.push_back(ball->MovementDirection());
        last = ball->MovementDirection();
        if (ball->Exploding()) {
          o.exploded = true;
          o.explodedAt = ball->transform()->position();
          // Read when the explosion is first seen, because the stun lasts 1 s and could be over
          // before the 75 frames end.
          o.victimStunned = !Movement(1)->CanMove();
          for (int p : {0, 1})
            if (ball->HasHit(p)) o.hit.push_back(p);
        }
      }
      // Followed after the explosion too, since the mark may be placed later than the ball ends.
      // When the ball is gone, the last place seen remains.
      if (ball && ball->peeTransform) o.markAt = ball->peeTransform->position();
      Frame();
    }
    // Read before the clearing below, which destroys the dogs and sticks these values come from.
    o.victimSticks = Skills(1)->CurrentBonesticks();
    o.dropped = Dropped();
    o.sent = stamped;
    o.messages = messages.size();
    // Clear the arena for the next device.
    for (GreenBall* b : engine::World::Get().FindObjectsOfType<GreenBall>()) engine::World::Get().DestroyImmediate(b->gameObject());
    for (Bonestick_GreenBall* b : engine::World::Get().FindObjectsOfType<Bonestick_GreenBall>())
      engine::World::Get().DestroyImmediate(b->gameObject());
    for (auto& d : dogs) engine::World::Get().DestroyImmediate(d.object);
    engine::World::Get().DestroyImmediate(wall);
    dogs.clear();
    return o;
  }
};

TEST_F(TwoDevicesTest, TheThrowersAndTheVictimsDevicesAgreeOnTheBouncesAndTheHit) {
  struct Case {
    int throwLag, bounceLag, hitLag;
    const char* what;
  };
  for (const Case& c : {Case{3, 1, 1, "the bounce's record comes before the copy reaches the wall"},
                        Case{1, 8, 8, "the copy waits at the wall for the record"},
                        Case{1, 4, 12, "the victim's device sees the hit before the thrower's record of it"}}) {
    SCOPED_TRACE(c.what);
    // The first run hears nothing from outside and gives the reference. Its records feed the
    // victim's run, and that run's records go back into a repeat of the first, which must come out
    // the same.
    const Outcome thrower = Run(false, 0, {}, c.bounceLag, c.hitLag);
    const Outcome victim = Run(true, c.throwLag, thrower.sent, c.bounceLag, c.hitLag);
    const Outcome again = Run(false, 0, victim.sent, c.bounceLag, c.hitLag);
    ASSERT_TRUE(thrower.exploded && victim.exploded && again.exploded);
    // The thrower's device reports the bounce and the hit; the victim's
    // only a hit it saw before the thrower's record of it.
    ASSERT_EQ(thrower.sent.size(), 2u);
    EXPECT_FALSE(thrower.sent[0].record.destroyBall);
    EXPECT_EQ(thrower.sent[1].record.playerID, 1);
    // The bounce's record sets the victim's copy about bounceLag frames behind. With lags 4 and 12
    // it reaches the dog some 8 frames before the hit's record and reports the hit itself. With 1
    // and 1 or 8 and 8 the record is there in time and it sends nothing.
    ASSERT_EQ(victim.sent.size(), c.hitLag > c.bounceLag ? 1u : 0u);
    for (const Stamped& s : victim.sent) {
      EXPECT_EQ(s.record.playerID, 1);
      EXPECT_EQ(s.record.ballID, thrower.sent[0].record.ballID);
    }
    for (const Outcome* o : {&victim, &again}) {
      ASSERT_EQ(o->directions.size(), thrower.directions.size());
      for (std::size_t i = 0; i < o->directions.size(); ++i) ExpectNear(o->directions[i], thrower.directions[i]);
      ExpectNear(o->explodedAt, thrower.explodedAt);
      ExpectNear(o->markAt, thrower.markAt);
      EXPECT_EQ(o->hit, (std::vector<int>{1}));
      EXPECT_TRUE(o->victimStunned);
      // The victim starts with 5 and the asset takes 2. Counting both devices' reports would leave
      // 1.
      EXPECT_EQ(o->victimSticks, 3) << "two sticks out, once";
      EXPECT_EQ(o->dropped, 2);
      EXPECT_EQ(o->messages, 1u);
    }
    EXPECT_EQ(thrower.directions.size(), 2u) << "thrown, then bounced";
  }
}

}  // namespace
