/*
 * Drives dogs through short simulated matches and checks their speed, turning, roots, charge holds
 * and log lines. The fixture adds three helpers to the shared match support: a saved record with
 * one level for every breed, a breed with speed ranges, and a dog without a participant. A typical
 * test creates a dog, raises StartMatch, steers it through its input, runs frames of kFrame
 * seconds and compares position, heading or state. The order matters: a match dog stays put until
 * StartMatch, and EndMatch stops it again.
 */
#include "game/match/dog/player_movement.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "engine/render/camera.h"
#include "engine/app/log.h"
#include "engine/math/rotation.h"
#include "engine/testing/log_capture.h"
#include "game/foundation/data_manager.h"
#include "game/foundation/game_data.h"
#include "game/match/testing/match_dog_test_support.h"

namespace {

using MatchDogTesting::MatchDogTest;
using MatchDogTesting::Pos;
using engine::Vector3;

constexpr float kFrame = 1.0f / 30;

// Heading in degrees from the forward vector: 0 along +z, 90 along +x, negative toward -x. Passing
// x before z to atan2 gives this convention; the result stays between -180 and 180.
float Yaw(const MatchDog::Parts& dog) {
  const Vector3 f = dog.object->transform()->forward();
  return std::atan2(f.x, f.z) * 180.0f / 3.14159265f;
}

struct PlayerMovementTest : MatchDogTest {
  // The player's saved record with the given level for every breed.
  void SavedLevels(int level) {
    auto* data = engine::GameObject::Create("Data")->AddComponent<Data::DataManager>();
    auto record = std::make_unique<Data::GameData>();
    for (int id = 0; id < 4; ++id) {
      Data::PlayerDogData dog;
      dog.id = id;
      dog.level = level;
      record->DogsData.push_back(dog);
    }
    data->SetGameData(std::move(record));
    services.Set(Comp::MainGame::dataManager, data);
  }
  // Both ranges span 6, so a level factor t gives a speed of 6 + 6t and a grass speed of 3 + 6t.
  // The breed is changed in place and returned by reference.
  DogInfo& Ranged() {
    DogInfo& b = Breed();
    b.speedMovementMin = 6;
    b.speedMovementMax = 12;
    b.grassSpeedMovementMin = 3;
    b.grassSpeedMovementMax = 9;
    return b;
  }
  // With no participant the dog takes its level from the saved record, and with no control it has
  // no steering: a test that wants it to move must add an input itself.
  MatchDog::Parts Loose(const DogInfo& breed) {
    MatchDog::Options o;
    o.participant = false;
    o.control = MatchDog::Control::None;
    o.model = false;
    return MatchDog::Create(breed, o);
  }
};

TEST_F(PlayerMovementTest, LevelScalingByNineAtTheStartOfADogWithoutParticipantAndByElevenAfter) {
  struct Case {
    int saved;
    float startSpeed;  // t = (level - 1) / 9
  };
  // Level 4 gives t = 3/9 and so 6 + 6/3 = 8. Level 10 reaches t = 1, and level 12, at 11/9, is
  // held at the top speed of 12.
  for (const Case c : {Case{1, 6}, Case{4, 8}, Case{10, 12}, Case{12, 12}}) {
    SavedLevels(c.saved);
    MatchDog::Parts dog = Loose(Ranged());
    engine::World::Get().Step(0);
    EXPECT_FLOAT_EQ(dog.movement->speedMovement, c.startSpeed) << "saved level " << c.saved;
    engine::DestroyImmediate(dog.object);
  }
  MatchDog::Parts dog = Loose(Ranged());
  engine::World::Get().Step(0);
  // A refresh divides by 11: level 10 gives 9/11 and about 10.91, where the start gave 12. Level
  // 12 reaches the full range, and -3 counts as level 1.
  dog.movement->RefreshDogData(10);
  EXPECT_FLOAT_EQ(dog.movement->speedMovement, 6 + 6 * 9.0f / 11);
  EXPECT_FLOAT_EQ(dog.movement->grassSpeedMovement, 3 + 6 * 9.0f / 11);
  dog.movement->RefreshDogData(12);
  EXPECT_FLOAT_EQ(dog.movement->speedMovement, 12);
  dog.movement->RefreshDogData(-3);
  EXPECT_FLOAT_EQ(dog.movement->speedMovement, 6);
  EXPECT_FLOAT_EQ(dog.movement->Weight(), 30);
}

TEST_F(PlayerMovementTest, AParticipantsLevelSetsTheScalingByOneFormula) {
  SavedLevels(10);  // the local player's record must not decide a participant's dog
  const DogInfo& breed = Ranged();
  MatchDog::Options o;
  o.control = MatchDog::Control::None;
  o.model = false;
  o.level = 5;
  MatchDog::Parts dog = MatchDog::Create(breed, o);
  engine::World::Get().Step(0);
  // Level 5 gives 4/11 and about 8.18; the saved level 10 would give about 10.91, so the check
  // tells the two sources apart.
  EXPECT_FLOAT_EQ(dog.movement->speedMovement, 6 + 6 * 4.0f / 11);
  EXPECT_FLOAT_EQ(dog.glorp->_peeTankTime, 10);
  dog.net->SetPlayerLevel(40);  // a level from a packet: clamped
  EXPECT_EQ(dog.net->PlayerLevel(), 12);
  EXPECT_FLOAT_EQ(dog.movement->speedMovement, 12);
  // Without an argument the refresh must use the participant's level: the clamped 12 keeps the
  // speed at 12, where the saved 10 would lower it to about 10.91.
  dog.movement->RefreshDogData();  // as the dog's set-up calls it
  EXPECT_FLOAT_EQ(dog.movement->speedMovement, 12);

  // A participant whose level has not arrived yet takes the saved level.
  o.level = 0;
  MatchDog::Parts waiting = MatchDog::Create(breed, o);
  engine::World::Get().Step(0);
  EXPECT_FLOAT_EQ(waiting.movement->speedMovement, 6 + 6 * 9.0f / 11);
}

TEST_F(PlayerMovementTest, GrassIsTheOtherSpeedAndSetsTheMovementAnimation) {
  Grass({0, 0, 10}, {6, 0.2f, 6});
  struct Case {
    float grassSpeed;
    Vector3 start;
    float expectedSpeed;
    float animation;  // per unit of input length
  };
  const Case cases[] = {
      {3, {0, 0, 0}, 6, 0.8f},   // ordinary ground
      {3, {0, 0, 10}, 3, 0.3f},  // on the grass
      {6, {0, 0, 0}, 6, 0.3f},   // equal speeds always count as grass
  };
  for (const Case& c : cases) {
    MatchDog::Parts dog = Dog(Breed(6, c.grassSpeed), c.start, 0, 0, true);
    StartMatch();
    // The half-length input scales both results: on ordinary ground the dog covers 6 * 0.5 / 30 =
    // 0.1 and the animation gets 0.4; on the grass they are 0.05 and 0.15.
    Steering(dog)->Steer({0, 0, 0.5f});
    Frame(kFrame);
    EXPECT_NEAR(Pos(dog).z - c.start.z, c.expectedSpeed * 0.5f * kFrame, 1e-4f) << c.grassSpeed;
    const auto* animator = dog.movement->dogAnimator.Get();
    ASSERT_NE(animator, nullptr);
    EXPECT_NEAR(animator->animator()->GetFloat(DogAnimator::MOVEMENT), c.animation * 0.5f, 1e-5f);
    EXPECT_TRUE(dog.movement->IsMoving());
    engine::DestroyImmediate(dog.object);
  }
}

TEST_F(PlayerMovementTest, AMatchDogWaitsForTheStartButItsTankUpdatesEveryFrame) {
  MatchDog::Parts dog = Dog(Breed(), {0, 0, 0});
  int fills = 0;
  struct Counter : engine::Component {
    int* n = nullptr;
    void Fill(int, float) { ++*n; }
  };
  auto* counter = engine::GameObject::Create("Counter")->AddComponent<Counter>();
  counter->n = &fills;
  counter->Keep(Zelvo::Notifications<int, float>::Connect(UsedEvents::UpdatePlayerFillBar,
                                                          Zelvo::Callback<int, float>::Bind<&Counter::Fill>(counter)));
  engine::World::Get().Step(0);
  Steering(dog)->Steer({1, 0, 0});
  Frames(10, kFrame);
  EXPECT_EQ(Pos(dog), Vector3(0, 0, 0));
  EXPECT_FALSE(dog.movement->IsMoving());
  // Eleven is the zero-time step plus the ten frames: the tank updates before the match starts,
  // and even in a step in which no time passes.
  EXPECT_EQ(fills, 11);
  Zelvo::Notifications<>::Invoke(UsedEvents::StartMatch);
  Frame(kFrame);
  EXPECT_GT(Pos(dog).x, 0);

  // A dog outside a match moves at once.
  MatchDog::Parts loose = Loose(Breed());
  loose.object->AddComponent<MatchDogTesting::SteeredInput>()->Steer({0, 0, 1});
  Frame(kFrame);
  Frame(kFrame);
  EXPECT_GT(Pos(loose).z, 0);
}

// The dog starts at yaw 90 and is steered toward yaw 0, so a turn that slipped through would show
// even if the position held.
TEST_F(PlayerMovementTest, DisabledInputOrAStunHoldsTheDogAndItsHeading) {
  MatchDog::Parts dog = Dog(Breed(), {0, 0, 0}, 90);
  StartMatch();
  Steering(dog)->Steer({0, 0, 1});
  dog.input->EnableInput(false);
  Frames(5, kFrame);
  EXPECT_EQ(Pos(dog), Vector3(0, 0, 0));
  EXPECT_NEAR(Yaw(dog), 90, 1e-3f);
  EXPECT_FALSE(dog.movement->HasInput());
  EXPECT_TRUE(dog.input->IsPlayerTryingToMove());

  dog.input->EnableInput(true);
  dog.movement->MovementAffectedBySkill(true);
  Frames(5, kFrame);
  EXPECT_EQ(Pos(dog), Vector3(0, 0, 0));
  EXPECT_NEAR(Yaw(dog), 90, 1e-3f);
  EXPECT_TRUE(dog.movement->IsMovementAffectedBySkill());
  dog.movement->MovementAffectedBySkill(false);
  Frame(kFrame);
  EXPECT_GT(Pos(dog).z, 0);
}

TEST_F(PlayerMovementTest, RootsAndHoldsAreCountedAndTheMatchsEndOutlastsThem) {
  MatchDog::Parts dog = Dog(Breed(), {0, 0, 0});
  engine::GameObject* charger = engine::GameObject::Create("Charger");
  charger->transform()->SetPosition({0, 0, 10});
  StartMatch();
  Steering(dog)->Steer({0, 0, 1});
  // Two roots: releasing one leaves the dog rooted.
  dog.movement->MovementAffectedBySkill(true);
  dog.movement->MovementAffectedBySkill(true);
  dog.movement->MovementAffectedBySkill(false);
  Frames(3, kFrame);
  EXPECT_EQ(Pos(dog), Vector3(0, 0, 0));
  EXPECT_FALSE(dog.movement->CanMove());
  EXPECT_FALSE(dog.movement->IsMoving());
  // A hold drags the rooted dog; its own steering is ignored.
  Steering(dog)->Steer({1, 0, 0});
  dog.movement->HitTurboChargeStart(charger->transform(), 1.5f, 0.15f);
  dog.movement->HitTurboChargeStart(charger->transform(), 1.5f, 0.15f);
  Frame(kFrame);
  // Two holds still pull once per frame: 15 % of the 8.5 to the point behind the charger is 1.275.
  // The sideways steering adds nothing.
  EXPECT_NEAR(Pos(dog).z, 0.15f * 8.5f, 1e-4f);
  EXPECT_FLOAT_EQ(Pos(dog).x, 0);
  dog.movement->HitTurboChargeEnd(nullptr);
  EXPECT_TRUE(dog.movement->IsHeld());
  EXPECT_FALSE(dog.movement->_isCollisionActive);
  dog.movement->HitTurboChargeEnd(nullptr);
  EXPECT_FALSE(dog.movement->IsHeld());
  EXPECT_TRUE(dog.movement->_isCollisionActive);
  // Still rooted once the holds are gone.
  const Vector3 released = Pos(dog);
  Frames(3, kFrame);
  EXPECT_EQ(Pos(dog), released);
  // A release with nothing held changes nothing.
  dog.movement->HitTurboChargeEnd(nullptr);
  EXPECT_FALSE(dog.movement->IsHeld());
  dog.movement->MovementAffectedBySkill(false);
  dog.movement->MovementAffectedBySkill(false);  // one too many: no negative count
  EXPECT_TRUE(dog.movement->CanMove());
  // Had the extra release taken the count to -1, this root would only bring it back to 0 and the
  // dog could still move.
  dog.movement->MovementAffectedBySkill(true);
  EXPECT_FALSE(dog.movement->CanMove());
  dog.movement->MovementAffectedBySkill(false);
  // A hold released after the match's end does not let the dog move again.
  dog.movement->HitTurboChargeStart(charger->transform(), 1.5f, 0.15f);
  // The end arrives while the dog is held, so the release that follows must not clear the stop
  // that the end has set.
  Zelvo::Notifications<>::Invoke(UsedEvents::EndMatch);
  dog.movement->HitTurboChargeEnd(nullptr);
  EXPECT_FALSE(dog.movement->CanMove());
  const Vector3 ended = Pos(dog);
  Frames(3, kFrame);
  EXPECT_EQ(Pos(dog), ended);
}

TEST_F(PlayerMovementTest, TheDogTurnsTowardItsDirectionByTenTimesTheFrameTime) {
  MatchDog::Parts dog = Dog(Breed(), {0, 0, 0}, 0);
  StartMatch();
  Steering(dog)->Steer({1, 0, 0});
  Frame(kFrame);
  const engine::Quaternion expected =
      engine::Slerp(engine::Quaternion::Identity(), engine::LookRotation({1, 0, 0}), kFrame * 10);
  EXPECT_NEAR(engine::Angle(dog.object->transform()->rotation(), expected), 0, 0.01f);
  // Each frame closes a third of the angle left: 30 of 90 degrees in the first, and after 31
  // frames 90 * (2/3)^31 is far below the tolerance of 0.1.
  Frames(30, kFrame);
  EXPECT_NEAR(Yaw(dog), 90, 0.1f);
  // Frames longer than a tenth of a second turn the whole way.
  Steering(dog)->Steer({-1, 0, 0});
  // 0.2 * 10 is 2, which must be cut to 1 so that the dog ends at -90 without overshooting.
  Frame(0.2f);
  EXPECT_NEAR(std::fabs(Yaw(dog)), 90, 0.1f);
  EXPECT_LT(Yaw(dog), 0);
}

TEST_F(PlayerMovementTest, AFrameOfNoTimeMovesTurnsAndPushesNothing) {
  MatchDog::Parts dog = Dog(Breed(), {0, 0, 0});
  MatchDog::Parts other = Dog(Breed(), {0, 0, 2.5f}, 0, 1);
  StartMatch();
  Steering(dog)->Steer({0.6f, 0, 0.8f});
  const engine::Quaternion heading = dog.object->transform()->rotation();
  // A step of zero seconds and a time scale of zero are two ways to a frame without time; both are
  // run before the checks.
  engine::World::Get().Step(0);
  engine::Time::SetTimeScale(0);
  Frames(3, kFrame);
  engine::Time::SetTimeScale(1);
  EXPECT_EQ(Pos(dog), Vector3(0, 0, 0));
  EXPECT_EQ(Pos(other), Vector3(0, 0, 2.5f));
  EXPECT_EQ(dog.object->transform()->rotation(), heading);
  EXPECT_TRUE(std::isfinite(dog.glorp->peeAmount));
}

TEST_F(PlayerMovementTest, TheRigidBodyIsZeroedAfterEveryFrame) {
  MatchDog::Parts dog = Dog(Breed(), {0, 0, 0});
  StartMatch();
  auto* body = dog.object->GetComponent<engine::Rigidbody>();
  body->velocity = {3, 0, 1};
  body->angularVelocity = {0, 2, 0};
  Frame(kFrame);
  EXPECT_EQ(body->velocity, Vector3(0, 0, 0));
  EXPECT_EQ(body->angularVelocity, Vector3(0, 0, 0));
}

TEST_F(PlayerMovementTest, AChargeHitDragsTheDogBehindItsTargetWithoutCollisions) {
  MatchDog::Parts dog = Dog(Breed(), {0, 0, 0});
  engine::GameObject* charger = engine::GameObject::Create("Charger");
  charger->transform()->SetPosition({0, 0, 10});
  StartMatch();
  Wall({0, 1, 4}, {6, 2, 1});  // in the way: a dragged dog goes through it
  dog.movement->HitTurboChargeStart(charger->transform(), 1.5f, 0.15f);
  Frame(kFrame);
  // 15 % of the way to the point 1.5 behind the charger, per frame.
  EXPECT_NEAR(Pos(dog).z, 0.15f * 8.5f, 1e-4f);
  EXPECT_NEAR(Yaw(dog), 0, 1e-3f);
  // The gap shrinks by the factor 0.85 a frame: 8.5 * 0.85^61 is about 0.0004, well within 0.01.
  for (int i = 0; i < 60; ++i) Frame(kFrame);
  EXPECT_NEAR(Pos(dog).z, 8.5f, 0.01f);
  // Closer than the offset, it stays.
  charger->transform()->SetPosition({0, 0, 9});
  const Vector3 held = Pos(dog);
  // The dog is near z 8.5, about 0.5 from the charger and so inside the offset of 1.5; the hold
  // must not push it back to 7.5.
  Frame(kFrame);
  EXPECT_EQ(Pos(dog), held);

  dog.movement->HitTurboChargeEnd(nullptr);
  EXPECT_TRUE(dog.movement->_isCollisionActive);
  EXPECT_TRUE(dog.movement->isCollisionWithPlayersActive);
  // Collisions again: steering into the wall, the dog stops at it.
  engine::DestroyImmediate(charger);
  // The wall spans z 3.5 to 4.5. The dog is put beyond it at 7, walks back along -z and must stay
  // more than 1 short of the face at 4.5.
  dog.object->transform()->SetPosition({0, 0, 7});
  dog.object->transform()->SetRotation(engine::Quaternion::Euler(0, 180, 0));
  Steering(dog)->Steer({0, 0, -1});
  Frames(30, kFrame);
  EXPECT_GT(Pos(dog).z, 4.5f + 1.0f);
}

TEST_F(PlayerMovementTest, AtTheEndTheDogStopsFacesTheCameraAndSits) {
  MatchDog::Parts dog = Dog(Breed(), {0, 0, 0}, 0, 0, true);
  engine::GameObject* camera = engine::GameObject::Create("Main Camera");
  camera->SetTag("MainCamera");
  camera->AddComponent<engine::Camera>();
  camera->transform()->SetPosition({10, 12, 0});
  StartMatch();
  Steering(dog)->Steer({0, 0, 1});
  Zelvo::Notifications<>::Invoke(UsedEvents::EndMatch);
  // The camera is 10 along +x and 12 up, and only the flat part may count: yaw 90 with a level
  // forward vector. No frame has run since the end, so the turn happens within the notification
  // itself.
  EXPECT_NEAR(Yaw(dog), 90, 1e-3f);
  EXPECT_NEAR(dog.object->transform()->forward().y, 0, 1e-5f);
  const Vector3 at = Pos(dog);
  Frames(3, kFrame);
  EXPECT_EQ(Pos(dog), at);
  EXPECT_TRUE(dog.movement->dogAnimator->isLookingAtTarget());
}

TEST_F(PlayerMovementTest, DestroyingTheDogRemovesItsSubscriptions) {
  MatchDog::Parts dog = Dog(Breed(), {0, 0, 0});
  engine::World::Get().Step(0);
  const auto before = Zelvo::Notifications<>::ListenerCount(UsedEvents::EndMatch);
  // At least four, since others may listen to the same event; the drop after the destruction must
  // still be exactly this dog's four.
  EXPECT_GE(before, 4u);  // two of the movement, one of the tank, one of the skills
  engine::DestroyImmediate(dog.object);
  EXPECT_EQ(Zelvo::Notifications<>::ListenerCount(UsedEvents::EndMatch), before - 4);
  Zelvo::Notifications<>::Invoke(UsedEvents::StartMatch);
  Zelvo::Notifications<>::Invoke(UsedEvents::EndMatch);
}

TEST_F(PlayerMovementTest, ADogWithoutInputOrBreedStaysAndLogs) {
  engine::LogCapture log;
  MatchDog::Options o;
  o.control = MatchDog::Control::None;
  o.model = false;
  o.level = 1;
  DogInfo& breed = Breed();
  MatchDog::Parts dog = MatchDog::Create(breed, o);
  dog.movement->dogProperties = nullptr;
  dog.glorp->dogProperties = nullptr;
  StartMatch();
  Frames(3, kFrame);
  EXPECT_EQ(Pos(dog), Vector3(0, 0, 0));
  EXPECT_GE(log.Count(engine::LogLevel::Error), 2u);
}

}  // namespace

namespace {

// A match dog bears its player's name, another player's on a rival: each
// line naming it is logged private, so no listener sends it off the device.
TEST_F(PlayerMovementTest, LinesNamingADogAreLoggedPrivate) {
  engine::LogCapture log;
  MatchDog::Parts dog = Dog(Breed(), {0, 0, 0}, 0, 1);
  dog.object->SetName("Rival Ann");
  // Start-up runs before the listener is attached, so its lines are not among those heard.
  engine::World::Get().Step(0);
  struct Heard {
    std::string text;
    engine::LogPrivacy privacy;
  };
  // Declared before the listener, whose lambda holds a reference to it, so the list is destroyed
  // after the listener.
  std::vector<Heard> heard;
  engine::LogListener listener =
      engine::Log::Listen([&](const engine::LogMessage& m) { heard.push_back({std::string(m.text), m.privacy}); });
  // The first four causes release something that was not taken; the last two clear the breed and
  // then ask for a refresh. All share one dog, so the cases that strip it come last.
  const struct {
    const char* line;
    std::function<void()> cause;
  } cases[] = {
      {"lifted a drinking block it did not have", [&] { dog.glorp->CanDrink(true); }},
      {"released a skill's pee it did not have", [&] { dog.glorp->ReleaseSkillPee(); }},
      {"released a root it did not hold", [&] { dog.movement->MovementAffectedBySkill(false); }},
      {"released from a charge that did not hold it", [&] { dog.movement->HitTurboChargeEnd(nullptr); }},
      {"has no breed; its tank values stay", [&] {
         dog.glorp->dogProperties = nullptr;
         dog.glorp->RefreshDogData(1);
       }},
      {"has no breed; it keeps its speeds", [&] {
         dog.movement->dogProperties = nullptr;
         dog.movement->RefreshDogData(1);
       }},
  };
  for (const auto& c : cases) {
    heard.clear();
    c.cause();
    ASSERT_EQ(heard.size(), 1u) << c.line;
    EXPECT_NE(heard[0].text.find("Rival Ann"), std::string::npos) << heard[0].text;
    EXPECT_NE(heard[0].text.find(c.line), std::string::npos) << heard[0].text;
    EXPECT_EQ(heard[0].privacy, engine::LogPrivacy::Private) << heard[0].text;
  }
}

}  // namespace
