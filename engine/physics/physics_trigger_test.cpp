// Trigger and collision events after the physics step.

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/app/log.h"
#include "engine/math/vector.h"
#include "engine/physics/physics.h"
#include "engine/testing/log_capture.h"
#include "engine/time/time.h"
#include "engine/objects/world.h"

namespace engine {
namespace {

std::vector<std::string> g_log;

// Writes "<object>:<Hook>:<other object>" for every physics hook it gets,
// and "<object>:<Hook>" for the frame hooks asked for.
class Listener : public Component {
 public:
  bool frameHooks = false;
  std::function<void(Collider*)> onEnter;
  std::function<void()> onFixedUpdate;

 protected:
  void OnTriggerEnter(Collider* other) override {
    Note("Enter", other);
    if (onEnter) onEnter(other);
  }
  void OnTriggerStay(Collider* other) override { Note("Stay", other); }
  void OnTriggerExit(Collider* other) override { Note("Exit", other); }
  void OnCollisionEnter(const Collision& c) override {
    Note("Collision", c.collider);
    EXPECT_EQ(c.gameObject(), c.collider->gameObject());
  }
  void FixedUpdate() override {
    if (frameHooks) g_log.push_back(gameObject()->Name() + ":FixedUpdate");
    if (onFixedUpdate) onFixedUpdate();
  }
  void Update() override {
    if (frameHooks) g_log.push_back(gameObject()->Name() + ":Update");
  }

 private:
  void Note(const char* hook, Collider* other) {
    g_log.push_back(gameObject()->Name() + ":" + hook + ":" + other->gameObject()->Name());
  }
};

using Log = std::vector<std::string>;

struct Triggers : ::testing::Test {
  Triggers() {
    g_log.clear();
    Time::SetFixedDeltaTime(0.02f);
    dog = GameObject::Create("dog");
    body = dog->AddComponent<Rigidbody>();
    dogSphere = dog->AddComponent<SphereCollider>();
    dogListener = dog->AddComponent<Listener>();
    dog->transform()->SetPosition({-10, 0, 0});
    zone = GameObject::Create("zone");
    zoneSphere = zone->AddComponent<SphereCollider>();
    zoneSphere->SetRadius(2);
    zoneSphere->SetIsTrigger(true);
    zoneListener = zone->AddComponent<Listener>();
  }
  // One frame with exactly one physics step; returns what it logged.
  Log StepOnce() {
    g_log.clear();
    World::Get().Step(0.02f);
    return g_log;
  }
  void MoveDog(Vector3 p) { dog->transform()->SetPosition(p); }

  GameObject* dog;
  Rigidbody* body;
  SphereCollider* dogSphere;
  Listener* dogListener;
  GameObject* zone;
  SphereCollider* zoneSphere;
  Listener* zoneListener;
};

TEST_F(Triggers, EnterOnTheFirstStepStayOnEveryLaterOneExitOnTheFirstStepApart) {
  EXPECT_EQ(StepOnce(), Log{});
  MoveDog({1, 0, 0});
  EXPECT_EQ(StepOnce(), (Log{"dog:Enter:zone", "zone:Enter:dog"}));
  EXPECT_EQ(StepOnce(), (Log{"dog:Stay:zone", "zone:Stay:dog"}));
  MoveDog({1.5f, 0, 0});
  EXPECT_EQ(StepOnce(), (Log{"dog:Stay:zone", "zone:Stay:dog"}));
  MoveDog({10, 0, 0});
  EXPECT_EQ(StepOnce(), (Log{"dog:Exit:zone", "zone:Exit:dog"}));
  EXPECT_EQ(StepOnce(), Log{});
}

TEST_F(Triggers, StaysComeOncePerPhysicsStepNotPerFrame) {
  MoveDog({0, 0, 0});
  StepOnce();
  g_log.clear();
  World::Get().Step(0.005f);  // no physics step in this frame
  EXPECT_EQ(g_log, Log{});
  World::Get().Step(0.035f);  // 0.04 s accumulated: two steps
  EXPECT_EQ(g_log, (Log{"dog:Stay:zone", "zone:Stay:dog", "dog:Stay:zone", "zone:Stay:dog"}));
}

TEST_F(Triggers, EventsFollowTheStepsFixedUpdateAndPrecedeUpdate) {
  dogListener->frameHooks = true;
  StepOnce();  // runs Start
  dogListener->onFixedUpdate = [&] { MoveDog({0, 0, 0}); };  // moves into the zone in the step
  EXPECT_EQ(StepOnce(), (Log{"dog:FixedUpdate", "dog:Enter:zone", "zone:Enter:dog", "dog:Update"}));
}

TEST_F(Triggers, ContactsNeedABodyOnOneSide) {
  DestroyImmediate(body);
  MoveDog({0, 0, 0});
  EXPECT_EQ(StepOnce(), Log{});
  // A kinematic body is enough for triggers.
  auto* kinematic = dog->AddComponent<Rigidbody>();
  kinematic->isKinematic = true;
  EXPECT_EQ(StepOnce(), (Log{"dog:Enter:zone", "zone:Enter:dog"}));
}

TEST_F(Triggers, SolidCollidersThatStartTouchingGetOneCollisionEnter) {
  zoneSphere->SetIsTrigger(false);
  MoveDog({2.4f, 0, 0});
  EXPECT_EQ(StepOnce(), (Log{"dog:Collision:zone", "zone:Collision:dog"}));
  EXPECT_EQ(StepOnce(), Log{});  // no stays or exits for solids
  MoveDog({10, 0, 0});
  EXPECT_EQ(StepOnce(), Log{});
  MoveDog({2.4f, 0, 0});
  EXPECT_EQ(StepOnce(), (Log{"dog:Collision:zone", "zone:Collision:dog"}));
  // Kinematic against a static solid: no collision.
  MoveDog({10, 0, 0});
  StepOnce();
  body->isKinematic = true;
  MoveDog({2.4f, 0, 0});
  EXPECT_EQ(StepOnce(), Log{});
}

TEST_F(Triggers, ColliderOnAChildReportsToItsObjectAndTheBodysObject) {
  DestroyImmediate(dogSphere);
  GameObject* nose = GameObject::Create("nose");
  nose->transform()->SetParent(dog->transform(), false);
  nose->transform()->SetLocalPosition({0, 0, 1});
  nose->AddComponent<SphereCollider>()->SetRadius(0.2f);
  nose->AddComponent<Listener>();
  MoveDog({0, 0, -2.9f});  // the nose at z = -1.9 is inside, the dog's own origin outside
  // The zone is the older collider: its side hears first.
  EXPECT_EQ(StepOnce(), (Log{"zone:Enter:nose", "nose:Enter:zone", "dog:Enter:zone"}));
}

TEST_F(Triggers, EachPairOfCollidersHasItsOwnContact) {
  auto* second = dog->AddComponent<SphereCollider>();
  second->SetCenter({0, 0, 3});
  MoveDog({0, 0, -1.5f});  // both spheres inside
  // Pairs in the order of their older collider, the older side first.
  EXPECT_EQ(StepOnce(), (Log{"dog:Enter:zone", "zone:Enter:dog", "zone:Enter:dog", "dog:Enter:zone"}));
  MoveDog({0, 0, -4});  // only the second sphere, at z = -1, stays in
  EXPECT_EQ(StepOnce(), (Log{"dog:Exit:zone", "zone:Exit:dog", "zone:Stay:dog", "dog:Stay:zone"}));
}

TEST_F(Triggers, CollidersOfOneBodyNeverTouchEachOther) {
  DestroyImmediate(zone);
  auto* second = dog->AddComponent<SphereCollider>();
  second->SetIsTrigger(true);
  EXPECT_EQ(StepOnce(), Log{});
}

TEST_F(Triggers, LeavingOneZoneForAnotherExitsBeforeItEnters) {
  GameObject* other = GameObject::Create("other");
  other->transform()->SetPosition({20, 0, 0});
  auto* s = other->AddComponent<SphereCollider>();
  s->SetRadius(2);
  s->SetIsTrigger(true);
  MoveDog({0, 0, 0});
  StepOnce();
  MoveDog({20, 0, 0});
  EXPECT_EQ(StepOnce(), (Log{"dog:Exit:zone", "zone:Exit:dog", "dog:Enter:other"}));
}

TEST_F(Triggers, ADisabledColliderGetsItsExitAtTheNextStep) {
  MoveDog({0, 0, 0});
  StepOnce();
  dogSphere->SetEnabled(false);
  EXPECT_EQ(StepOnce(), (Log{"dog:Exit:zone", "zone:Exit:dog"}));
  EXPECT_EQ(StepOnce(), Log{});
  dogSphere->SetEnabled(true);
  EXPECT_EQ(StepOnce(), (Log{"dog:Enter:zone", "zone:Enter:dog"}));
}

TEST_F(Triggers, ADeactivatedObjectsContactsExitOnTheOtherSideOnly) {
  MoveDog({0, 0, 0});
  StepOnce();
  dog->SetActive(false);
  EXPECT_EQ(StepOnce(), (Log{"zone:Exit:dog"}));
  dog->SetActive(true);
  EXPECT_EQ(StepOnce(), (Log{"dog:Enter:zone", "zone:Enter:dog"}));
}

TEST_F(Triggers, ADestroyedColliderEndsItsContactsWithoutAnyCall) {
  MoveDog({0, 0, 0});
  StepOnce();
  DestroyImmediate(dog);
  EXPECT_EQ(StepOnce(), Log{});
  // Deferred destroy: gone at the end of the frame, silent at the next step.
  GameObject* pup = GameObject::Create("pup");
  pup->AddComponent<Rigidbody>();
  pup->AddComponent<SphereCollider>();
  pup->AddComponent<Listener>();
  EXPECT_EQ(StepOnce(), (Log{"zone:Enter:pup", "pup:Enter:zone"}));
  Destroy(pup);
  EXPECT_EQ(StepOnce(), (Log{"zone:Stay:pup", "pup:Stay:zone"}));
  EXPECT_EQ(StepOnce(), Log{});
  // The body going away ends the contact too, with an exit: both colliders live.
  GameObject* cub = GameObject::Create("cub");
  auto* cubBody = cub->AddComponent<Rigidbody>();
  cub->AddComponent<SphereCollider>();
  cub->AddComponent<Listener>();
  StepOnce();
  DestroyImmediate(cubBody);
  EXPECT_EQ(StepOnce(), (Log{"zone:Exit:cub", "cub:Exit:zone"}));
}

TEST_F(Triggers, AHandlerThatDestroysTheOtherSideStopsItsCalls) {
  // Whichever side hears first destroys the other's object.
  dogListener->onEnter = [](Collider* other) { DestroyImmediate(other->gameObject()); };
  zoneListener->onEnter = [](Collider* other) { DestroyImmediate(other->gameObject()); };
  auto* second = dog->AddComponent<Listener>();
  (void)second;
  MoveDog({0, 0, 0});
  const Log log = StepOnce();
  ASSERT_EQ(log.size(), 1u);
  EXPECT_TRUE(log[0] == "dog:Enter:zone" || log[0] == "zone:Enter:dog") << log[0];
  EXPECT_EQ(StepOnce(), Log{});
}

TEST_F(Triggers, AHandlerMayDisableAColliderOrMoveTheDogDuringDelivery) {
  dogListener->onEnter = [&](Collider*) {
    dogSphere->SetEnabled(false);
    MoveDog({50, 0, 0});
  };
  MoveDog({0, 0, 0});
  // The zone's own enter is not delivered: the dog's collider left first.
  EXPECT_EQ(StepOnce(), (Log{"dog:Enter:zone"}));
  EXPECT_EQ(StepOnce(), (Log{"dog:Exit:zone", "zone:Exit:dog"}));
  dogListener->onEnter = nullptr;
  dogSphere->SetEnabled(true);
  EXPECT_EQ(StepOnce(), Log{});
}

TEST_F(Triggers, AThrowingHandlerIsLoggedAndTheOthersStillHear) {
  struct Thrower : Component {
    void OnTriggerEnter(Collider*) override { throw std::runtime_error("boom"); }
  };
  dog->AddComponent<Thrower>();
  dog->AddComponent<Listener>();
  LogCapture log;
  MoveDog({0, 0, 0});
  EXPECT_EQ(StepOnce(), (Log{"dog:Enter:zone", "dog:Enter:zone", "zone:Enter:dog"}));
  EXPECT_TRUE(log.Contains(LogLevel::Error, "OnTriggerEnter"));
  EXPECT_TRUE(log.Contains(LogLevel::Error, "boom"));
}

TEST_F(Triggers, DisabledComponentsHearNothing) {
  dogListener->SetEnabled(false);
  MoveDog({0, 0, 0});
  EXPECT_EQ(StepOnce(), (Log{"zone:Enter:dog"}));
}

// Writes "<object>:<Order>[:<tag>]" for each trigger enter it hears.
template <int Order, int Tag = 0>
class Ordered : public Component {
 public:
  static constexpr int kExecutionOrder = Order;

 protected:
  void OnTriggerEnter(Collider*) override {
    g_log.push_back(gameObject()->Name() + ":" + std::to_string(Order) + (Tag ? ":" + std::to_string(Tag) : ""));
  }
};

TEST_F(Triggers, AnObjectsComponentsHearInExecutionOrderAndInAddOrderAmongEquals) {
  zone->AddComponent<Ordered<ExecutionOrder::Animator>>();
  zone->AddComponent<Ordered<ExecutionOrder::Movement>>();
  zone->AddComponent<Ordered<ExecutionOrder::Animator, 1>>();
  dog->AddComponent<Ordered<ExecutionOrder::Input>>();
  MoveDog({0, 0, 0});
  EXPECT_EQ(StepOnce(), (Log{"dog:-300", "dog:Enter:zone", "zone:-100", "zone:Enter:dog", "zone:100",
                             "zone:100:1"}));
}

// No physics hook of its own, and earlier than the listeners.
struct Silent : Component {
  static constexpr int kExecutionOrder = ExecutionOrder::Movement;
};

// A component with no physics hook at an earlier order is passed over,
// and one a handler adds at a later order hears the same event.
TEST_F(Triggers, AComponentAddedByAHandlerAtALaterOrderHearsTheSameEvent) {
  zone->AddComponent<Silent>();
  zoneListener->onEnter = [this](Collider*) {
    if (!zone->GetComponent<Ordered<ExecutionOrder::Animator>>()) zone->AddComponent<Ordered<ExecutionOrder::Animator>>();
  };
  MoveDog({0, 0, 0});
  EXPECT_EQ(StepOnce(), (Log{"dog:Enter:zone", "zone:Enter:dog", "zone:100"}));
  EXPECT_EQ(StepOnce(), (Log{"dog:Stay:zone", "zone:Stay:dog"}));
  MoveDog({-10, 0, 0});
  EXPECT_EQ(StepOnce(), (Log{"dog:Exit:zone", "zone:Exit:dog"}));
  MoveDog({0, 0, 0});
  EXPECT_EQ(StepOnce(), (Log{"dog:Enter:zone", "zone:Enter:dog", "zone:100"}));
}

TEST_F(Triggers, TurningIntoATriggerWhileTouchingStartsATriggerContact) {
  zoneSphere->SetIsTrigger(false);
  MoveDog({0, 0, 0});
  EXPECT_EQ(StepOnce(), (Log{"dog:Collision:zone", "zone:Collision:dog"}));
  zoneSphere->SetIsTrigger(true);
  EXPECT_EQ(StepOnce(), (Log{"dog:Enter:zone", "zone:Enter:dog"}));
}

TEST_F(Triggers, ATurnedBoxTriggerCountsItsShapeNotItsBounds) {
  DestroyImmediate(zone);
  GameObject* box = GameObject::Create("box");
  box->transform()->SetRotation(Quaternion::AngleAxis(45, Vector3::Up()));
  auto* shape = box->AddComponent<BoxCollider>();
  shape->SetSize({2, 2, 2});
  shape->SetIsTrigger(true);
  box->AddComponent<Listener>();
  // Inside the box's world bounds, off its turned faces.
  MoveDog({-1.2f, 0, 1.2f});
  EXPECT_EQ(StepOnce(), Log{});
  MoveDog({-1.7f, 0, 0});  // 0.29 from the corner at x = -1.41
  EXPECT_EQ(StepOnce(), (Log{"dog:Enter:box", "box:Enter:dog"}));
}

TEST_F(Triggers, TwoBodiesThatMeetBothHearOneCollision) {
  DestroyImmediate(zone);
  GameObject* pup = GameObject::Create("pup");
  pup->AddComponent<Rigidbody>()->SetMass(3);
  pup->AddComponent<SphereCollider>();
  pup->AddComponent<Listener>();
  pup->transform()->SetPosition({5, 0, 0});
  StepOnce();
  MoveDog({4.2f, 0, 0});
  EXPECT_EQ(StepOnce(), (Log{"dog:Collision:pup", "pup:Collision:dog"}));
  EXPECT_EQ(StepOnce(), Log{});
  // Both kinematic: they pass through each other without a word.
  MoveDog({-10, 0, 0});
  StepOnce();
  body->isKinematic = true;
  pup->GetComponent<Rigidbody>()->isKinematic = true;
  MoveDog({4.2f, 0, 0});
  EXPECT_EQ(StepOnce(), Log{});
}

}  // namespace
}  // namespace engine
