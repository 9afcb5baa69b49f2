/*
 * Exercises components through a real world: delayed calls, named operations, messages, lookups by
 * type, and what happens when something is destroyed in the middle of these. Small component types
 * register operations in Awake and record what reached them; the tests then step the world, whose
 * frames move game time and fire due calls. Calls to DestroyImmediate take effect at once, while
 * Destroy waits for the end of the frame, and several tests depend on that difference. Ref is used
 * where a raw pointer would be left dangling.
 */
#include "engine/objects/component.h"

#include <gtest/gtest.h>

#include <any>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "engine/objects/component_index.h"
#include "engine/objects/game_object.h"
#include "engine/app/log.h"
#include "engine/objects/world.h"
#include "engine/testing/log_capture.h"

namespace engine {
namespace {

// Registers "Ping" (counts calls, keeps the argument) and "Fail" (throws).
class Pinger : public Component {
 public:
  int pings = 0;
  // Game time at each call, so a test can check when calls came and not just how many.
  std::vector<double> times;
  std::any lastArgument;

 protected:
  void Awake() override {
    RegisterMethod("Ping", [this](const std::any& arg) {
      ++pings;
      times.push_back(Time::GameTime());
      lastArgument = arg;
    });
    RegisterMethod("Fail", [] { throw std::runtime_error("failed call"); });
  }
};

// Registers no operations, so it serves as a component that does not answer messages.
class Silent : public Component {};

// Starts each test with a woken Pinger and game time at 0.1, so a call with delay 0.3 is due at
// 0.4. Time moves only when a test steps the world.
struct Invokes : ::testing::Test {
  Invokes() {
    object = GameObject::Create("pinger");
    pinger = object->AddComponent<Pinger>();
    World::Get().Step(0.1f);  // game time 0.1
  }
  void Frames(int n, float dt = 0.1f) {
    for (int i = 0; i < n; ++i) World::Get().Step(dt);
  }
  GameObject* object;
  Pinger* pinger;
};

TEST_F(Invokes, FiresOnceOnTheFirstFrameAtOrPastTheDelay) {
  pinger->Invoke("Ping", 0.3f);
  EXPECT_TRUE(pinger->IsInvoking("Ping"));
  // Due at 0.1 + 0.3 = 0.4. Two frames reach 0.3 and must not fire it; the third reaches 0.4.
  Frames(2);
  EXPECT_EQ(pinger->pings, 0);
  Frames(1);
  EXPECT_EQ(pinger->pings, 1);
  EXPECT_FALSE(pinger->IsInvoking("Ping"));
  Frames(5);
  EXPECT_EQ(pinger->pings, 1);
}

TEST_F(Invokes, ZeroDelayFiresInTheNextFrame) {
  pinger->Invoke("Ping", 0);
  // Even with no delay the call is not made inside Invoke; it waits for a frame.
  EXPECT_EQ(pinger->pings, 0);
  Frames(1);
  EXPECT_EQ(pinger->pings, 1);
}

TEST_F(Invokes, RepeatingKeepsItsPeriodUntilCancelled) {
  // The first call is due at 0.1 + 0.2 = 0.3 and the period counts from there. A fourth would be
  // due at 1.2, beyond the ten frames.
  pinger->InvokeRepeating("Ping", 0.2f, 0.3f);
  Frames(10);  // due at 0.3, 0.6, 0.9 ... 1.1 is the time now
  ASSERT_EQ(pinger->pings, 3);
  EXPECT_NEAR(pinger->times[0], 0.3, 1e-5);
  EXPECT_NEAR(pinger->times[1], 0.6, 1e-5);
  EXPECT_NEAR(pinger->times[2], 0.9, 1e-5);
  EXPECT_TRUE(pinger->IsInvoking("Ping"));
  pinger->CancelInvoke("Ping");
  EXPECT_FALSE(pinger->IsInvoking("Ping"));
  Frames(10);
  EXPECT_EQ(pinger->pings, 3);
}

TEST_F(Invokes, SeveralPendingCallsOfOneNameAllFireAndCancelTogether) {
  pinger->Invoke("Ping", 0.1f);
  pinger->Invoke("Ping", 0.1f);
  pinger->Invoke("Ping", 0.3f);
  Frames(1);
  EXPECT_EQ(pinger->pings, 2);
  EXPECT_TRUE(pinger->IsInvoking("Ping"));
  // Two calls are now pending, one due at 0.4 from before and this one at 0.3. A single cancel by
  // name has to remove both.
  pinger->Invoke("Ping", 0.1f);
  pinger->CancelInvoke("Ping");
  Frames(5);
  EXPECT_EQ(pinger->pings, 2);
}

TEST_F(Invokes, CancelAllLeavesOtherComponentsAlone) {
  auto* other = GameObject::Create("other")->AddComponent<Pinger>();
  pinger->Invoke("Ping", 0.1f);
  pinger->InvokeRepeating("Ping", 0.1f, 0.1f);
  other->Invoke("Ping", 0.1f);
  // Without a name, both the single and the repeating call go, but only those owned by this
  // component. The other Pinger has the same operation name and keeps its call.
  pinger->CancelInvoke();
  Frames(3);
  EXPECT_EQ(pinger->pings, 0);
  EXPECT_EQ(other->pings, 1);
}

TEST_F(Invokes, StillFireOnADisabledComponentButNotAfterDestroy) {
  pinger->SetEnabled(false);
  pinger->Invoke("Ping", 0.1f);
  Frames(1);
  EXPECT_EQ(pinger->pings, 1);
  pinger->InvokeRepeating("Ping", 0.1f, 0.1f);
  // After the destroy the raw pointer dangles and the count can't be read, so the test watches the
  // Ref and runs frames in which the repeating call would have come due.
  Ref<Pinger> ref(pinger);
  Destroy(pinger);
  Frames(3);
  EXPECT_FALSE(ref);
}

TEST_F(Invokes, AnUnknownNameOrAThrowingCallIsLoggedAndTheOthersRun) {
  LogCapture log;
  pinger->Invoke("Missing", 0.1f);
  pinger->Invoke("Fail", 0.1f);
  // Scheduled last for the same time, so it is counted only if neither the missing name nor the
  // exception cuts the firing short.
  pinger->Invoke("Ping", 0.1f);
  Frames(1);
  EXPECT_TRUE(log.Contains(LogLevel::Error, "Missing"));
  EXPECT_TRUE(log.Contains(LogLevel::Error, "failed call"));
  EXPECT_EQ(pinger->pings, 1);
}

TEST_F(Invokes, ACallMayScheduleAndCancelDuringTheFire) {
  int chained = 0;
  pinger->RegisterMethod("Chain", [&] {
    ++chained;
    // Each run schedules the next one 0.1 later, while due calls are being fired. The guard ends
    // the chain at three runs, well inside the six frames.
    if (chained < 3) pinger->Invoke("Chain", 0.1f);
  });
  // Cancels the repeating call from within that very call, which must not be put back for another
  // period afterwards.
  pinger->RegisterMethod("StopSelf", [&] { pinger->CancelInvoke("StopSelf"); });
  pinger->Invoke("Chain", 0.1f);
  pinger->InvokeRepeating("StopSelf", 0.1f, 0.1f);
  Frames(6);
  EXPECT_EQ(chained, 3);
  EXPECT_FALSE(pinger->IsInvoking("StopSelf"));
}

TEST_F(Invokes, FollowScaledGameTime) {
  Time::SetTimeScale(0);
  pinger->Invoke("Ping", 0.1f);
  // At scale 0 the frames add nothing to game time, so the call stays pending however many are
  // run.
  Frames(5);
  EXPECT_EQ(pinger->pings, 0);
  Time::SetTimeScale(2);
  // One frame of 0.05 at scale 2 adds 0.1 of game time, just enough to meet the delay.
  Frames(1, 0.05f);
  EXPECT_EQ(pinger->pings, 1);
  Time::SetTimeScale(1);
}

// ---- named calls and messages ----

TEST(NamedCalls, RegisteredOperationsAreCallableByName) {
  auto* p = GameObject::Create("a")->AddComponent<Pinger>();
  EXPECT_TRUE(p->HasMethod("Ping"));
  EXPECT_FALSE(p->HasMethod("Pong"));
  EXPECT_TRUE(p->CallMethod("Ping", std::any(3)));
  // The argument arrives with the type it was wrapped in; any_cast to another type would throw.
  EXPECT_EQ(std::any_cast<int>(p->lastArgument), 3);
  EXPECT_FALSE(p->CallMethod("Pong"));
}

TEST(NamedCalls, AnOperationMayReplaceItselfWhileRunning) {
  auto* c = GameObject::Create("a")->AddComponent<Silent>();
  int first = 0, second = 0;
  c->RegisterMethod("Step", [&] {
    ++first;
    // Replaces the map entry of the operation now running. CallMethod holds the old one through a
    // shared pointer, so its captures stay valid until it returns, and only the second call meets
    // the new one.
    c->RegisterMethod("Step", [&] { ++second; });
  });
  c->CallMethod("Step");
  c->CallMethod("Step");
  EXPECT_EQ(first, 1);
  EXPECT_EQ(second, 1);
}

// Called outside any frame, so the component goes at once: the running
// operation and what it holds stay until it returns.
TEST(NamedCalls, AnOperationMayDestroyItsComponentWhileRunning) {
  auto* c = GameObject::Create("a")->AddComponent<Silent>();
  // Taken beforehand, because the component can't be asked for its id once it is gone.
  const ObjectId id = c->Id();
  std::vector<int> seen;
  c->RegisterMethod("Go", [c, &seen, kept = std::vector<int>{1, 2, 3}] {
    World::Get().DestroyImmediate(c);
    // Reads the capture after the component and its map of operations are gone; the pointer held
    // by CallMethod is what keeps it alive.
    seen = kept;
  });
  EXPECT_TRUE(c->CallMethod("Go"));
  EXPECT_FALSE(Object::IsAlive(id));
  EXPECT_EQ(seen, std::vector<int>({1, 2, 3}));
}

// Keeps itself in an index shared by all its instances, from Awake to OnDestroy. Leaving out the
// removal would leave a dangling pointer for ForEachActive to follow.
class Indexed : public Component {
 public:
  static ComponentIndex<Indexed>& Index() {
    static ComponentIndex<Indexed> index;
    return index;
  }

 protected:
  void Awake() override { Index().Add(this); }
  void OnDestroy() override { Index().Remove(this); }
};

// Collects the index's active components into a vector, so both content and order can be compared
// with the world's lookup.
std::vector<Indexed*> FromTheIndex() {
  std::vector<Indexed*> out;
  Indexed::Index().ForEachActive([&](Indexed* c) { out.push_back(c); });
  return out;
}

// One that wakes late (its object was inactive) still comes in the world's
// order, and one switched off or destroyed is left out, as the scan does.
TEST(ComponentIndex, FindsWhatTheWorldsLookupByTypeFinds) {
  GameObject* sleeper = GameObject::Create("sleeper");
  sleeper->SetActive(false);
  auto* first = GameObject::Create("first")->AddComponent<Indexed>();
  auto* late = sleeper->AddComponent<Indexed>();
  auto* third = GameObject::Create("third")->AddComponent<Indexed>();
  // The sleeper's component has not woken, so it isn't in the index yet: both sides give first and
  // third.
  EXPECT_EQ(FromTheIndex(), World::Get().FindObjectsOfType<Indexed>());
  sleeper->SetActive(true);
  // Execution orders are equal, so the registered order decides. The late one was added between
  // the others and is inserted there, although it woke last.
  EXPECT_EQ(FromTheIndex(), (std::vector<Indexed*>{first, late, third}));
  EXPECT_EQ(FromTheIndex(), World::Get().FindObjectsOfType<Indexed>());
  third->SetEnabled(false);
  World::Get().DestroyImmediate(first);
  // The two are left out in different ways: the destroyed one was removed from the index, while
  // the disabled one is still held and skipped by IsActiveAndEnabled.
  EXPECT_EQ(FromTheIndex(), std::vector<Indexed*>{late});
  EXPECT_EQ(FromTheIndex(), World::Get().FindObjectsOfType<Indexed>());
}

TEST(Messages, SendMessageReachesEveryComponentOfTheObjectOnly) {
  GameObject* go = GameObject::Create("a");
  auto* a = go->AddComponent<Pinger>();
  go->AddComponent<Silent>();
  auto* b = go->AddComponent<Pinger>();
  b->SetEnabled(false);  // disabled components still receive messages
  GameObject* child = GameObject::Create("child");
  child->transform()->SetParent(go->transform());
  auto* c = child->AddComponent<Pinger>();
  LogCapture log;
  go->SendMessage("Ping", std::string("hi"));
  EXPECT_EQ(a->pings, 1);
  EXPECT_EQ(b->pings, 1);
  EXPECT_EQ(c->pings, 0);
  EXPECT_EQ(std::any_cast<std::string>(a->lastArgument), "hi");
  // Silent has no such operation, but that is no error as long as another component of the object
  // answers.
  EXPECT_EQ(log.Lines().size(), 0u);
}

TEST(Messages, BroadcastReachesActiveChildrenToo) {
  GameObject* root = GameObject::Create("root");
  auto* r = root->AddComponent<Pinger>();
  GameObject* kid = GameObject::Create("kid");
  kid->transform()->SetParent(root->transform());
  auto* k = kid->AddComponent<Pinger>();
  GameObject* grandKid = GameObject::Create("grandkid");
  grandKid->transform()->SetParent(kid->transform());
  auto* g = grandKid->AddComponent<Pinger>();
  GameObject* sleeper = GameObject::Create("sleeper");
  sleeper->transform()->SetParent(root->transform());
  auto* s = sleeper->AddComponent<Pinger>();
  // Switched off only after its Pinger woke and registered the operation, so it is missed because
  // the object is inactive, not because the name is unknown.
  sleeper->SetActive(false);
  root->BroadcastMessage("Ping");
  EXPECT_EQ(r->pings, 1);
  EXPECT_EQ(k->pings, 1);
  EXPECT_EQ(g->pings, 1);
  EXPECT_EQ(s->pings, 0);
}

TEST(Messages, AMissingReceiverIsAnErrorUnlessNotRequired) {
  GameObject* go = GameObject::Create("a");
  go->AddComponent<Silent>();
  LogCapture log;
  go->SendMessage("Nobody");
  EXPECT_TRUE(log.Contains(LogLevel::Error, "SendMessage Nobody has no receiver!"));
  go->BroadcastMessage("Nobody");
  EXPECT_TRUE(log.Contains(LogLevel::Error, "BroadcastMessage Nobody has no receiver!"));
  // Drops the errors provoked above, so the empty log at the end speaks for the two optional sends
  // alone.
  log.Clear();
  go->SendMessage("Nobody", {}, SendMessageOptions::DontRequireReceiver);
  go->BroadcastMessage("Nobody", {}, SendMessageOptions::DontRequireReceiver);
  EXPECT_TRUE(log.Lines().empty());
}

TEST(Messages, AReceiverMayDestroyTheObjectOnTheWay) {
  GameObject* go = GameObject::Create("a");
  auto* first = go->AddComponent<Silent>();
  auto* second = go->AddComponent<Pinger>();
  first->RegisterMethod("Ping", [go] { Destroy(go); });
  Ref<GameObject> ref(go);
  go->SendMessage("Ping");
  EXPECT_EQ(second->pings, 1);  // the destroy waits for the end of the frame
  World::Get().Step(0.01f);
  EXPECT_TRUE(ref == nullptr);
}

// ---- component lookup ----

class Base : public Component {};
class Derived : public Base {};

TEST(ComponentLookup, IsPolymorphicAndWalksTheHierarchy) {
  GameObject* root = GameObject::Create("root");
  auto* rootBase = root->AddComponent<Base>();
  GameObject* mid = GameObject::Create("mid");
  mid->transform()->SetParent(root->transform());
  auto* derived = mid->AddComponent<Derived>();
  GameObject* leaf = GameObject::Create("leaf");
  leaf->transform()->SetParent(mid->transform());
  GameObject* hidden = GameObject::Create("hidden");
  hidden->transform()->SetParent(root->transform());
  auto* hiddenDerived = hidden->AddComponent<Derived>();
  hidden->SetActive(false);

  EXPECT_EQ(mid->GetComponent<Base>(), derived);
  EXPECT_EQ(root->GetComponent<Derived>(), nullptr);
  // The leaf has no component of these types, so the search climbs and stops at mid, before the
  // Base on the root.
  EXPECT_EQ(leaf->GetComponentInParent<Base>(), derived);
  EXPECT_EQ(leaf->GetComponentInParent<Derived>(), derived);
  EXPECT_EQ(mid->GetComponentInParent<Silent>(), nullptr);
  EXPECT_EQ(root->GetComponentInChildren<Derived>(), derived);
  // Parents come before their children, and the inactive branch is left out unless asked for with
  // true.
  EXPECT_EQ(root->GetComponentsInChildren<Base>(), (std::vector<Base*>{rootBase, derived}));
  EXPECT_EQ(root->GetComponentsInChildren<Base>(true),
            (std::vector<Base*>{rootBase, derived, hiddenDerived}));
  EXPECT_EQ(root->GetComponents<Component>().size(), 2u);  // the transform and Base
  EXPECT_NE(root->GetComponent<Transform>(), nullptr);
}

// An interface that sits after the component part, so a cast to it moves
// the pointer; and a family of types, more than the cast's table holds.
struct Face {
  virtual ~Face() = default;
  int mark = 7;
};
template <int N>
class Plain : public Component {};
template <int N>
class WithFace : public Component, public Face {};
template <int N>
class DerivedWithFace : public WithFace<N> {};

// Adds three components for each N in turn, so the result is laid out in threes: Plain<N> at 3N,
// WithFace<N> at 3N + 1 and DerivedWithFace<N> at 3N + 2.
template <int... N>
std::vector<Component*> AddFamily(GameObject* go, std::integer_sequence<int, N...>) {
  std::vector<Component*> out;
  ((out.push_back(go->AddComponent<Plain<N>>()), out.push_back(go->AddComponent<WithFace<N>>()),
    out.push_back(go->AddComponent<DerivedWithFace<N>>())),
   ...);
  return out;
}

TEST(ComponentLookup, TheCastGivesWhatDynamicCastGivesForEveryTypeTimeAndAgain) {
  GameObject* go = GameObject::Create("family");
  std::vector<Component*> all = AddFamily(go, std::make_integer_sequence<int, 24>{});
  all.push_back(go->AddComponent<Derived>());
  // A null pointer must come back as null; the cast checks for it before typeid, which would throw
  // on it.
  all.push_back(nullptr);
  // A pair of types seen in one round can be answered from the table in the next, so repeated
  // rounds compare stored offsets with dynamic_cast as well as fresh ones.
  for (int round = 0; round < 3; ++round) {
    for (Component* c : all) {
      EXPECT_EQ(ComponentCast<Face>(c), dynamic_cast<Face*>(c));
      EXPECT_EQ(ComponentCast<Base>(c), dynamic_cast<Base*>(c));
      EXPECT_EQ(ComponentCast<WithFace<3>>(c), dynamic_cast<WithFace<3>*>(c));
      // typeid ignores const, so this cast can use the table entry left by the plain Face cast
      // above.
      const Component* constant = c;
      EXPECT_EQ(ComponentCast<const Face>(constant), dynamic_cast<const Face*>(constant));
      EXPECT_EQ(ComponentCast<Component>(c), c);
    }
  }
  Face* face = ComponentCast<Face>(all[1]);
  ASSERT_NE(face, nullptr);
  // Compared as bare addresses: Face lies behind the component part, so a stored offset of zero
  // would be wrong here.
  EXPECT_NE(static_cast<void*>(face), static_cast<void*>(all[1]));
  EXPECT_EQ(face->mark, 7);
  // Index 3 * 5 + 1 = 16 is WithFace<5> itself. DerivedWithFace<5> at 17 would match the type too,
  // but the one added first is found.
  EXPECT_EQ(go->GetComponent<WithFace<5>>(), dynamic_cast<WithFace<5>*>(all[3 * 5 + 1]));
  EXPECT_EQ(World::Get().FindObjectsOfType<DerivedWithFace<9>>().size(), 1u);
}

TEST(ComponentLookup, EnabledAndActiveFlags) {
  GameObject* go = GameObject::Create("a");
  auto* c = go->AddComponent<Silent>();
  EXPECT_TRUE(c->IsActiveAndEnabled());
  EXPECT_EQ(c->gameObject(), go);
  EXPECT_EQ(c->transform(), go->transform());
  c->SetEnabled(false);
  EXPECT_FALSE(c->IsActiveAndEnabled());
  c->SetEnabled(true);
  go->SetActive(false);
  EXPECT_FALSE(c->IsActiveAndEnabled());
  // Deactivating the object leaves the component's own switch alone, so it counts as active again
  // once the object does.
  EXPECT_TRUE(c->enabled());
}

}  // namespace
}  // namespace engine

namespace engine {
namespace {

// A receiver that destroys, at once, the component or object it is given.
class Destroyer : public Component {
 public:
  Object* victim = nullptr;

 protected:
  void Awake() override {
    RegisterMethod("Ping", [this] {
      // The exchange clears the field before the destroy begins. The victim may be this
      // component's own object, after which no member may be touched, and a second message finds
      // nothing left to destroy.
      if (victim) DestroyImmediate(std::exchange(victim, nullptr));
    });
  }
};

TEST(MessagesLifetime, AReceiverDestroyedBeforeOrDuringSendMessageIsNotCalled) {
  struct Case {
    const char* name;
    bool wholeObject, during;
  };
  // The destroyer is added first, so in the cases marked during it receives the message before the
  // victim and removes it while the send is still going on.
  for (const Case& c : {Case{"component, before", false, false}, Case{"component, during", false, true},
                        Case{"object, during", true, true}}) {
    GameObject* go = GameObject::Create("a");
    auto* destroyer = go->AddComponent<Destroyer>();
    auto* victim = go->AddComponent<Pinger>();
    auto* after = go->AddComponent<Pinger>();
    Object* target = c.wholeObject ? static_cast<Object*>(go) : victim;
    Ref<Pinger> victimRef(victim), afterRef(after);
    if (c.during)
      destroyer->victim = target;
    else
      DestroyImmediate(target);
    go->SendMessage("Ping");  // would touch freed memory if the dead were called
    EXPECT_FALSE(victimRef) << c.name;
    // When the whole object was destroyed, the last Pinger went with it and its count can't be
    // read.
    if (!c.wholeObject) {
      EXPECT_EQ(after->pings, 1) << c.name;
    }
  }
}

TEST(MessagesLifetime, ABroadcastSkipsAChildDestroyedBeforeOrByAnEarlierReceiver) {
  for (bool during : {false, true}) {
    GameObject* root = GameObject::Create("root");
    GameObject* first = GameObject::Create("first");
    GameObject* second = GameObject::Create("second");
    first->transform()->SetParent(root->transform());
    second->transform()->SetParent(root->transform());
    auto* destroyer = first->AddComponent<Destroyer>();
    // Held by Ref alone, since the component is gone by the time it is checked, whichever way its
    // object was destroyed.
    Ref<Pinger> victim(second->AddComponent<Pinger>());
    auto* rootPinger = root->AddComponent<Pinger>();
    if (during)
      destroyer->victim = second;
    else
      DestroyImmediate(second);
    root->BroadcastMessage("Ping");
    EXPECT_FALSE(victim);
    EXPECT_EQ(rootPinger->pings, 1);
  }
}

TEST(InvokesLifetime, ACallDueInTheSameFrameAsItsOwnersDestroyIsNotMade) {
  auto* destroyer = GameObject::Create("d")->AddComponent<Destroyer>();
  auto* victim = GameObject::Create("v")->AddComponent<Pinger>();
  World::Get().Step(0.1f);
  destroyer->victim = victim->gameObject();
  // Scheduled before the victim's calls for the same time, which puts the destroy ahead of them in
  // that frame.
  destroyer->Invoke("Ping", 0.1f);
  victim->Invoke("Ping", 0.1f);
  victim->InvokeRepeating("Ping", 0.1f, 0.1f);
  Ref<Pinger> ref(victim);
  World::Get().Step(0.1f);  // the destroyer's call comes first and destroys it at once
  EXPECT_FALSE(ref);
  // Runs on to the repeating call's next time, so one left in the schedule would come up here.
  World::Get().Step(0.1f);
}

}  // namespace
}  // namespace engine

namespace engine {
namespace {

TEST(InvokesLifetime, ACallWhoseOwnerWasDestroyedBeforeItWasDueIsNotMade) {
  auto* victim = GameObject::Create("v")->AddComponent<Pinger>();
  victim->Invoke("Ping", 0.1f);
  victim->InvokeRepeating("Ping", 0.0f, 0.1f);
  auto* other = GameObject::Create("o")->AddComponent<Pinger>();
  // A control with the same delay: it shows that calls still fire after another owner's were
  // dropped.
  other->Invoke("Ping", 0.1f);
  DestroyImmediate(victim->gameObject());
  World::Get().Step(0.1f);
  World::Get().Step(0.1f);
  EXPECT_EQ(other->pings, 1);
}

// Wakes once, destroying itself at once.
class SelfDestroying : public Component {
 protected:
  void Awake() override { DestroyImmediate(this); }
};

TEST(LifecycleLifetime, AComponentThatDestroysItselfInAwakeDuringActivationLeavesTheOthersAwake) {
  GameObject* go = GameObject::Create("a");
  go->SetActive(false);
  // The object is inactive, so Awake waits. Both components then wake in the same activation, and
  // the first one disappears while that is under way.
  go->AddComponent<SelfDestroying>();
  auto* after = go->AddComponent<Pinger>();
  go->SetActive(true);  // with ASan, touching the freed component would fail here
  EXPECT_EQ(go->GetComponent<SelfDestroying>(), nullptr);
  EXPECT_TRUE(after->HasMethod("Ping"));  // its Awake ran
  World::Get().Step(0.01f);
  EXPECT_TRUE(after->IsActiveAndEnabled());
}

}  // namespace
}  // namespace engine
