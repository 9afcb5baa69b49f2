/*
 * Exercises an event bus whose channels are picked by the pair of argument types and name:
 * AddListener stores a Callback, Invoke runs the channel's callbacks before returning, and the
 * assertions compare what they recorded. Names come as text or as compile-time types, and many
 * cases are repeated in both forms. The bus is static, so a listener left behind would outlive its
 * test and the locals it points to. Tests therefore either empty their channels before they end or
 * name the channels they leave filled to a BusSweep. The static_asserts near the end check at
 * compile time which calls a declared event accepts.
 */
#include "framework/core/notifications.h"

#include <gtest/gtest.h>

#include <any>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "engine/objects/game_object.h"
#include "engine/app/log.h"
#include "engine/objects/world.h"
#include "engine/testing/log_capture.h"
#include "framework/core/testing/bus_sweep.h"

namespace Zelvo {
namespace {

// Each handler appends a line of text, so comparing one vector checks which handlers ran, in what
// order and with which arguments.
struct Recorder {
  std::vector<std::string> calls;
  void A() { calls.push_back("A"); }
  void B() { calls.push_back("B"); }
  void C() { calls.push_back("C"); }
  void Int(int v) { calls.push_back("int:" + std::to_string(v)); }
  // Only x is recorded, and std::to_string prints it with six decimals: 4 with {1, 0, 0} becomes
  // "intvec:4,1.000000".
  void IntVec(int v, engine::Vector3 p) { calls.push_back("intvec:" + std::to_string(v) + "," + std::to_string(p.x)); }
};

// No sweep is needed because the channel is back to zero listeners before r, which the callbacks
// point to, goes out of scope.
TEST(Notifications, DuplicatesRunTwiceAndRemovalTakesOneAtATime) {
  Recorder r;
  auto a = Callback<>::Bind<&Recorder::A>(&r);
  Notifications<>::AddListener("Ping", a);
  Notifications<>::AddListener("Ping", a);
  Notifications<>::Invoke("Ping");
  EXPECT_EQ(r.calls, (std::vector<std::string>{"A", "A"}));

  // A freshly bound callback equals the stored ones, so a caller need not keep the original to
  // unsubscribe. One of the two equal entries goes, taking the count from 2 to 1.
  Notifications<>::RemoveListener("Ping", Callback<>::Bind<&Recorder::A>(&r));
  EXPECT_EQ(Notifications<>::ListenerCount("Ping"), 1u);
  Notifications<>::RemoveListener("Ping", a);
  EXPECT_EQ(Notifications<>::ListenerCount("Ping"), 0u);
  r.calls.clear();
  Notifications<>::Invoke("Ping");
  EXPECT_TRUE(r.calls.empty());
  // Removing what is not there does nothing.
  Notifications<>::RemoveListener("Ping", a);
  // A name with no listeners must be accepted as quietly as a known name whose listener has
  // already gone.
  Notifications<>::RemoveListener("Nobody", a);
}

// The survivors run in the order they were added: A, B, C without B runs as A, then C.
TEST(Notifications, OrderIsKeptAfterRemovingTheMiddleOne) {
  Testing::BusSweep sweep;
  sweep.Off<>("E");
  Recorder r;
  Notifications<>::AddListener("E", Callback<>::Bind<&Recorder::A>(&r));
  Notifications<>::AddListener("E", Callback<>::Bind<&Recorder::B>(&r));
  Notifications<>::AddListener("E", Callback<>::Bind<&Recorder::C>(&r));
  Notifications<>::RemoveListener("E", Callback<>::Bind<&Recorder::B>(&r));
  Notifications<>::Invoke("E");
  EXPECT_EQ(r.calls, (std::vector<std::string>{"A", "C"}));
}

// RemoveListener depends on this equality to find the entry to take out. Both halves count: the
// same method on another object differs, and so does another method on the same object.
TEST(Notifications, HandlerIdentityIsTargetPlusMethod) {
  Recorder r1, r2;
  EXPECT_EQ(Callback<>::Bind<&Recorder::A>(&r1), Callback<>::Bind<&Recorder::A>(&r1));
  EXPECT_FALSE(Callback<>::Bind<&Recorder::A>(&r1) == Callback<>::Bind<&Recorder::A>(&r2));
  EXPECT_FALSE(Callback<>::Bind<&Recorder::A>(&r1) == Callback<>::Bind<&Recorder::B>(&r1));
  // A lambda has no target and method to compare, so only copies of one Callback are equal. A
  // second lambda with the same empty body is a different listener, which means a lambda's
  // Callback must be kept if it is to be removed later.
  Callback<> lambda([] {});
  Callback<> copy = lambda;
  EXPECT_EQ(lambda, copy);
  EXPECT_FALSE(lambda == Callback<>([] {}));
}

TEST(Notifications, SignaturesAreSeparateChannels) {
  Testing::BusSweep sweep;
  sweep.Off<int>("RefreshBonesHUD").Off<int, engine::Vector3>("RefreshBonesHUD").Off<std::string, std::any>("X");
  Recorder r;
  Notifications<int>::AddListener("RefreshBonesHUD", Callback<int>::Bind<&Recorder::Int>(&r));
  Notifications<int, engine::Vector3>::AddListener(
      "RefreshBonesHUD", Callback<int, engine::Vector3>::Bind<&Recorder::IntVec>(&r));
  Notifications<int>::Invoke("RefreshBonesHUD", 3);
  Notifications<int, engine::Vector3>::Invoke("RefreshBonesHUD", 4, engine::Vector3{1, 0, 0});
  // Nobody listens to the bool form of this name, so the raise reaches neither the int listener
  // nor the int and Vector3 one.
  Notifications<bool>::Invoke("RefreshBonesHUD", true);
  EXPECT_EQ(r.calls, (std::vector<std::string>{"int:3", "intvec:4,1.000000"}));

  int heard = 0;
  Notifications<std::string, std::any>::AddListener("X", Callback<std::string, std::any>(
                                                              [&](const std::string&, const std::any&) { ++heard; }));
  // Argument types must match exactly. A std::any could hold a string, but this raise still goes
  // to a different table from the string and std::any listener, so heard stays 0.
  Notifications<std::any, std::any>::Invoke("X", std::any(1), std::any(2));
  EXPECT_EQ(heard, 0);
  // Names are case-sensitive.
  Notifications<int>::Invoke("refreshboneshud", 5);
  // Still the two entries from before: the lower-case raise added nothing.
  EXPECT_EQ(r.calls.size(), 2u);
}

TEST(Notifications, ChangesDuringARaiseTakeEffectOnTheNextRaise) {
  Testing::BusSweep sweep;
  sweep.Off<>("Go");
  std::vector<std::string> calls;
  Callback<> late([&] { calls.push_back("late"); });
  // Declared first and assigned afterwards so that the lambda can capture self by reference and
  // pass the finished Callback to RemoveListener. By the time it runs, self equals the copy stored
  // in the channel.
  Callback<> self;
  self = Callback<>([&] {
    calls.push_back("self");
    Notifications<>::RemoveListener("Go", self);
    Notifications<>::AddListener("Go", late);
  });
  Notifications<>::AddListener("Go", self);
  // The raise works from the list it started with, [self]. Meanwhile the channel becomes [late],
  // which is what the second raise runs.
  Notifications<>::Invoke("Go");
  EXPECT_EQ(calls, (std::vector<std::string>{"self"}));
  Notifications<>::Invoke("Go");
  EXPECT_EQ(calls, (std::vector<std::string>{"self", "late"}));
}

TEST(Notifications, NestedRaiseOfTheSameEvent) {
  Testing::BusSweep sweep;
  sweep.Off<int>("Nest");
  int depth = 0, calls = 0;
  Notifications<int>::AddListener("Nest", Callback<int>([&](int n) {
                                    ++calls;
                                    depth = std::max(depth, n);
                                    // The handler raises its own event while it is still running:
                                    // 1 raises 2, 2 raises 3, and the guard stops there. That
                                    // gives three calls, with 3 as the largest value seen.
                                    if (n < 3) Notifications<int>::Invoke("Nest", n + 1);
                                  }));
  Notifications<int>::Invoke("Nest", 1);
  EXPECT_EQ(calls, 3);
  EXPECT_EQ(depth, 3);
}

TEST(Notifications, AThrowingHandlerStopsOnlyThatRaise) {
  Testing::BusSweep sweep;
  sweep.Off<>("T");
  std::vector<std::string> calls;
  bool fail = true;
  Notifications<>::AddListener("T", Callback<>([&] { calls.push_back("first"); }));
  Notifications<>::AddListener("T", Callback<>([&] {
                                 if (fail) throw std::runtime_error("boom");
                                 calls.push_back("second");
                               }));
  Notifications<>::AddListener("T", Callback<>([&] { calls.push_back("third"); }));
  // The exception leaves through Invoke to the raiser, and "third" is not reached in this raise.
  // The listeners stay registered, so the next raise runs the full list.
  EXPECT_THROW(Notifications<>::Invoke("T"), std::runtime_error);
  EXPECT_EQ(calls, (std::vector<std::string>{"first"}));
  fail = false;
  Notifications<>::Invoke("T");
  // The first "first" comes from the raise that threw, the other three entries from the complete
  // one.
  EXPECT_EQ(calls, (std::vector<std::string>{"first", "first", "second", "third"}));
}

TEST(Notifications, ClearAndRemoveAllTouchOnlyTheirTable) {
  Testing::BusSweep sweep;
  sweep.Off<bool>("A").Off<>("");
  int ints = 0, bools = 0, plain = 0;
  Notifications<int>::AddListener("A", Callback<int>([&](int) { ++ints; }));
  Notifications<int>::AddListener("B", Callback<int>([&](int) { ++ints; }));
  Notifications<bool>::AddListener("A", Callback<bool>([&](bool) { ++bools; }));
  Notifications<>::AddListener("A", Callback<>([&] { ++plain; }));
  // Clear empties the int table under both names, A and B. The bool and no-argument listeners of
  // "A" live in other tables and still run once each.
  Notifications<int>::Clear();
  Notifications<int>::Invoke("A", 1);
  Notifications<int>::Invoke("B", 1);
  Notifications<bool>::Invoke("A", true);
  Notifications<>::Invoke("A");
  EXPECT_EQ(ints, 0);
  EXPECT_EQ(bools, 1);
  EXPECT_EQ(plain, 1);
  // Narrower than Clear: it empties one name in one table, so plain stays at 1 after the next
  // raise.
  Notifications<>::RemoveAllListeners("A");
  Notifications<>::Invoke("A");
  EXPECT_EQ(plain, 1);
  // The empty text is an ordinary name.
  Notifications<>::AddListener("", Callback<>([&] { ++plain; }));
  Notifications<>::Invoke("");
  EXPECT_EQ(plain, 2);
}

// Being a Component, it can be destroyed by the engine while still subscribed, which the bus has
// to detect. Recorder is a plain struct and has no such lifetime.
class Listener : public engine::Component {
 public:
  int heard = 0;
  void OnPing() { ++heard; }
};

TEST(Notifications, AListenerWhoseComponentDiedIsDroppedNotCalled) {
  // Capturing starts before the raise that meets the dead listener, so that its warning is caught.
  engine::LogCapture log;
  auto* go = engine::GameObject::Create("Listener");
  auto* l = go->AddComponent<Listener>();
  Notifications<>::AddListener("Ping", Callback<>::Bind<&Listener::OnPing>(l));
  Notifications<>::Invoke("Ping");
  // The last read through l. Once the object is destroyed the pointer dangles, so the rest is
  // judged by the listener count and the log.
  EXPECT_EQ(l->heard, 1);
  engine::World::Get().DestroyImmediate(go);
  Notifications<>::Invoke("Ping");  // would touch freed memory if called
  EXPECT_EQ(Notifications<>::ListenerCount("Ping"), 0u);
  EXPECT_TRUE(log.Contains(engine::LogLevel::Warning, "\"Ping\""));
}

TEST(Notifications, EveryHandlerOfTheRaisedListIsCalledEvenIfRemovedMeanwhile) {
  // The first handler empties the channel while its list is being walked:
  // the raise keeps walking the list it took, which must still be alive.
  Recorder r;
  auto b = Callback<>::Bind<&Recorder::B>(&r);
  auto c = Callback<>::Bind<&Recorder::C>(&r);
  Callback<> first([&] {
    r.calls.push_back("first");
    Notifications<>::RemoveAllListeners("Walk");
  });
  Notifications<>::AddListener("Walk", first);
  Notifications<>::AddListener("Walk", b);
  Notifications<>::AddListener("Walk", c);
  Notifications<>::Invoke(BusEvent<"Walk">{});
  EXPECT_EQ(r.calls, (std::vector<std::string>{"first", "B", "C"}));
  // The channel was emptied during the first raise, so this one adds nothing and the size stays 3.
  Notifications<>::Invoke(BusEvent<"Walk">{});
  EXPECT_EQ(r.calls.size(), 3u);
}

// A name known at compile time and the same name as text are one channel,
// whichever form subscribes, raises or unsubscribes, and whichever comes first.
TEST(Notifications, ACompileTimeNameAndItsTextAreOneChannel) {
  using Score = BusEvent<"Score", int>;
  Recorder r;
  auto onScore = Callback<int>::Bind<&Recorder::Int>(&r);

  Notifications<int>::Invoke(Score{}, 0);  // before the channel exists: nothing, and nothing breaks
  Notifications<int>::AddListener("Score", onScore);
  // Score{} was already raised once while nobody listened. That must not stick: the channel since
  // made through the text form has to be found now.
  Notifications<int>::Invoke(Score{}, 1);
  Notifications<int>::Invoke("Score", 2);
  // Subscribed by text, removed by type. Raises 3 and 4 then go unheard in both forms.
  Notifications<int>::RemoveListener(Score{}, onScore);
  Notifications<int>::Invoke(Score{}, 3);
  Notifications<int>::Invoke("Score", 4);
  EXPECT_EQ(r.calls, (std::vector<std::string>{"int:1", "int:2"}));

  // The other way round: subscribed by type, raised and removed by text. Only 5 is heard, because
  // 6 comes after the removal.
  Notifications<int>::AddListener(Score{}, onScore);
  EXPECT_EQ(Notifications<int>::ListenerCount("Score"), 1u);
  Notifications<int>::Invoke("Score", 5);
  Notifications<int>::RemoveListener("Score", onScore);
  Notifications<int>::Invoke(Score{}, 6);
  EXPECT_EQ(r.calls, (std::vector<std::string>{"int:1", "int:2", "int:5"}));
  EXPECT_EQ(Notifications<int>::ListenerCount("Score"), 0u);
}

TEST(Notifications, CompileTimeNamesKeepSignaturesAndNamesApart) {
  Testing::BusSweep sweep;
  sweep.Off<>("Bark").Off<int>("Bark").Off<>("bark");
  Recorder r;
  Notifications<>::AddListener(BusEvent<"Bark">{}, Callback<>::Bind<&Recorder::A>(&r));
  Notifications<int>::AddListener(BusEvent<"Bark", int>{}, Callback<int>::Bind<&Recorder::Int>(&r));
  Notifications<>::AddListener(BusEvent<"bark">{}, Callback<>::Bind<&Recorder::B>(&r));
  Notifications<>::Invoke(BusEvent<"Bark">{});
  Notifications<int>::Invoke(BusEvent<"Bark", int>{}, 7);
  // Same name with a payload nobody subscribed to, then a name nobody subscribed to. Neither may
  // reach the listeners of "Bark".
  Notifications<bool>::Invoke(BusEvent<"Bark", bool>{}, true);
  Notifications<>::Invoke(BusEvent<"Growl">{});
  // B is missing because "Bark" and "bark" are separate names in compile-time form too.
  EXPECT_EQ(r.calls, (std::vector<std::string>{"A", "int:7"}));
  Notifications<>::Invoke(BusEvent<"bark">{});
  EXPECT_EQ(r.calls.back(), "B");
}

TEST(Notifications, ChangesDuringACompileTimeRaiseTakeEffectOnTheNextRaise) {
  Testing::BusSweep sweep;
  sweep.Off<>("GoFixed").Off<>("MadeDuringARaise");
  using Go = BusEvent<"GoFixed">;
  std::vector<std::string> calls;
  Callback<> late([&] { calls.push_back("late"); });
  Callback<> self;
  self = Callback<>([&] {
    calls.push_back("self");
    Notifications<>::RemoveListener(Go{}, self);
    Notifications<>::AddListener(Go{}, late);
    Notifications<>::AddListener(BusEvent<"MadeDuringARaise">{}, late);  // a new channel too
  });
  // The first raise runs only self, which swaps itself for late and also subscribes late to a new
  // channel. The second raise gives one "late", and the text raise of the new channel gives the
  // other.
  Notifications<>::AddListener(Go{}, self);
  Notifications<>::Invoke(Go{});
  EXPECT_EQ(calls, (std::vector<std::string>{"self"}));
  Notifications<>::Invoke(Go{});
  Notifications<>::Invoke("MadeDuringARaise");
  EXPECT_EQ(calls, (std::vector<std::string>{"self", "late", "late"}));
}

TEST(Notifications, ADeadListenerIsDroppedOnACompileTimeRaiseWithItsName) {
  Testing::BusSweep sweep;
  sweep.Off<>("PingFixed");
  engine::LogCapture log;
  auto* go = engine::GameObject::Create("Listener");
  auto* l = go->AddComponent<Listener>();
  // A live listener next to the dead one shows that only the dead entry is dropped: kept is still
  // called, and the count goes from 2 to 1.
  auto* kept = engine::GameObject::Create("Kept")->AddComponent<Listener>();
  Notifications<>::AddListener(BusEvent<"PingFixed">{}, Callback<>::Bind<&Listener::OnPing>(l));
  Notifications<>::AddListener(BusEvent<"PingFixed">{}, Callback<>::Bind<&Listener::OnPing>(kept));
  engine::World::Get().DestroyImmediate(go);
  Notifications<>::Invoke(BusEvent<"PingFixed">{});  // would touch freed memory if called
  EXPECT_EQ(kept->heard, 1);
  EXPECT_EQ(Notifications<>::ListenerCount("PingFixed"), 1u);
  // The warning has to carry the name as text even though the raise was made with a type.
  EXPECT_TRUE(log.Contains(engine::LogLevel::Warning, "\"PingFixed\""));
}

TEST(Notifications, ListenerChangesOnAnotherThreadNeverCorruptARaise) {
  Testing::BusSweep sweep;
  sweep.Off<int>("Busy");
  // Relaxed order is enough because only the total matters, and it is read after the writer has
  // been joined.
  std::atomic<int> heard{0};
  Callback<int> keep([&](int) { heard.fetch_add(1, std::memory_order_relaxed); });
  // Added before the writer starts and not removed while it runs, so each raise finds it. That is
  // what makes an exact total of 20000 a fair demand.
  Notifications<int>::AddListener("Busy", keep);
  std::atomic<bool> stop{false};
  std::thread writer([&] {
    // The raising thread may run churn at any moment, so it captures nothing and leaves the count
    // alone. Using one Callback for adding and removing lets each removal match its addition.
    Callback<int> churn([](int) {});
    while (!stop) {
      Notifications<int>::AddListener("Busy", churn);
      // A second name makes the writer change the table around "Busy" as well as the list inside
      // it.
      Notifications<int>::AddListener("Other", churn);
      Notifications<int>::RemoveListener("Busy", churn);
      Notifications<int>::RemoveListener("Other", churn);
    }
  });
  for (int i = 0; i < 20000; ++i) Notifications<int>::Invoke("Busy", i);
  stop = true;
  // The writer uses stop by reference, so it has to finish before the locals go out of scope.
  writer.join();
  EXPECT_EQ(heard.load(), 20000);
}

// The same with compile-time raises, while the other thread also keeps
// making new channels, so the index of channels is replaced under the raise.
TEST(Notifications, NewChannelsOnAnotherThreadNeverCorruptACompileTimeRaise) {
  Testing::BusSweep sweep;
  sweep.Off<int>("BusyFixed");
  // The writer leaves its listener in each Fresh channel it makes, so all 2000 possible names are
  // given to the sweep.
  for (int n = 0; n < 2000; ++n) sweep.Off<int>("Fresh" + std::to_string(n));
  using Busy = BusEvent<"BusyFixed", int>;
  std::atomic<int> heard{0};
  Notifications<int>::AddListener(Busy{}, Callback<int>([&](int) { heard.fetch_add(1, std::memory_order_relaxed); }));
  std::atomic<bool> stop{false};
  std::thread writer([&] {
    Callback<int> churn([](int) {});
    // The bound keeps the names within the 2000 swept above, and stop ends the loop early if the
    // raises finish first.
    for (int n = 0; n < 2000 && !stop; ++n) {
      Notifications<int>::AddListener(Busy{}, churn);
      Notifications<int>::AddListener("Fresh" + std::to_string(n), churn);
      Notifications<int>::RemoveListener(Busy{}, churn);
    }
  });
  for (int i = 0; i < 20000; ++i) Notifications<int>::Invoke(Busy{}, i);
  stop = true;
  writer.join();
  // churn may run during some raises but does not touch heard, so the total is one per raise.
  EXPECT_EQ(heard.load(), 20000);
}

// A declared event takes only its own payload: any other signature, or a
// bare name (declared without a payload), is refused at compile time rather
// than reaching another channel through the name's text.
template <class Event, class... Args>
concept RaisableAs = requires(const Event& event, const Args&... args) { Notifications<Args...>::Invoke(event, args...); };
// All four calls must compile for this to hold, so a negated HeardAs shows that at least one of
// them is refused.
template <class Event, class... Args>
concept HeardAs = requires(const Event& event, const Callback<Args...>& handler) {
  Notifications<Args...>::AddListener(event, handler);
  Notifications<Args...>::RemoveListener(event, handler);
  Notifications<Args...>::Connect(event, handler);
  Notifications<Args...>::ListenerCount(event);
};
// No payload is stated here: the free Raise has to work out the channel from the event and the
// values given.
template <class Event, class... Given>
concept FreeRaisable = requires(const Event& event, const Given&... args) { Zelvo::Raise(event, args...); };
template <class Event, class F>
concept FreeConnectable = requires(const Event& event, F handler) { Zelvo::Connect(event, handler); };
// Stated may be empty, which leaves On to find the payload itself. Otherwise it names the form
// outright.
template <class Event, class F, class... Stated>
concept SubscribableAs = requires(Subscriptions& on, const Event& event, F handler) { on.On<Stated...>(event, handler); };

using Pose = BusEvent<"PoseDeclared", int, engine::Vector3>;
using Bones = BusEventForms<"BonesDeclared", Payload<int>, Payload<int, engine::Vector3>>;
using Follow = BusEventForms<"FollowDeclared", Payload<const engine::Object*>, Payload<engine::Vector3>>;
using Bare = EventName<"BareName">;

static_assert(RaisableAs<Pose, int, engine::Vector3>);
static_assert(!RaisableAs<Pose, int>);
static_assert(!RaisableAs<Pose, int, engine::Vector4>);
// The order of the payload counts as well as its types.
static_assert(!RaisableAs<Pose, engine::Vector3, int>);
static_assert(HeardAs<Pose, int, engine::Vector3>);
static_assert(!HeardAs<Pose, int>);
static_assert(RaisableAs<Bones, int> && RaisableAs<Bones, int, engine::Vector3>);
// Vector3 is part of one of the Bones payloads, but a part is not a form of its own.
static_assert(!RaisableAs<Bones, bool> && !HeardAs<Bones, engine::Vector3>);
// Args is empty here, so even a raise without arguments is refused for a name with no declared
// payload.
static_assert(!RaisableAs<Bare> && !HeardAs<Bare>);
// By text nothing can be checked, so it stays open.
static_assert(RaisableAs<std::string_view, int>);

static_assert(FreeRaisable<Pose, int, engine::Vector3> && !FreeRaisable<Pose, int>);
// Refused for one value too many, and for a string where the payload has an int.
static_assert(!FreeRaisable<Pose, int, engine::Vector3, int> && !FreeRaisable<Pose, std::string, engine::Vector3>);
static_assert(FreeRaisable<Bones, int> && FreeRaisable<Bones, int, engine::Vector3> && !FreeRaisable<Bones>);
// An int fits neither the pointer form nor the Vector3 form.
static_assert(FreeRaisable<Follow, engine::Vector3> && !FreeRaisable<Follow, int>);
static_assert(!FreeRaisable<Bare>);
static_assert(FreeConnectable<Pose, void (*)(int, engine::Vector3)>);
static_assert(!FreeConnectable<Pose, void (*)(int)>);
// The handler's parameters decide which of the two forms is connected.
static_assert(FreeConnectable<Bones, void (*)(int)> && FreeConnectable<Bones, void (*)(int, engine::Vector3)>);
static_assert(!FreeConnectable<Bare, void (*)()>);
static_assert(SubscribableAs<Pose, void (*)(int, engine::Vector3)>);
static_assert(SubscribableAs<Pose, void (*)(int, engine::Vector3), int, engine::Vector3>);
// Handler and stated payload agree with each other, but Pose declares no int-only form.
static_assert(!SubscribableAs<Pose, void (*)(int), int>);
static_assert(SubscribableAs<Bones, void (*)(int, engine::Vector3), int, engine::Vector3>);

TEST(Notifications, TheFreeRaiseAndConnectTakeTheDeclaredPayload) {
  Testing::BusSweep sweep;
  sweep.Off<int, engine::Vector3>("PoseDeclared");
  Recorder r;
  std::vector<std::string> heard;
  {
    // The handler takes the vector by const reference while the payload declares it by value, and
    // both still mean the same channel. The connection lasts until the closing brace.
    engine::Connection pose = Connect(Pose{}, [&](int v, const engine::Vector3& p) {
      heard.push_back("pose:" + std::to_string(v) + "," + std::to_string(p.x));
    });
    Notifications<int, engine::Vector3>::AddListener(Pose{}, Callback<int, engine::Vector3>::Bind<&Recorder::IntVec>(&r));
    Raise(Pose{}, 2, engine::Vector3{1, 0, 0});
    // A raise by text reaches the listeners that subscribed through Pose, so both record it.
    Notifications<int, engine::Vector3>::Invoke("PoseDeclared", 3, engine::Vector3{2, 0, 0});
  }
  Raise(Pose{}, 4, engine::Vector3{3, 0, 0});  // the connection is gone
  EXPECT_EQ(heard, (std::vector<std::string>{"pose:2,1.000000", "pose:3,2.000000"}));
  // The plain listener was not tied to the block, so it also hears the third raise, which the
  // connection misses. It is still registered at the end, hence the sweep.
  EXPECT_EQ(r.calls, (std::vector<std::string>{"intvec:2,1.000000", "intvec:3,2.000000", "intvec:4,3.000000"}));
}

// Each form of a name is its own channel; the values raised, or what the
// handler takes, pick the form.
TEST(Notifications, TheFormsOfANameAreSeparateChannels) {
  std::vector<std::string> heard;
  // Declared after heard, as is follow below, so both are destroyed before the vector their
  // handlers write to.
  Subscriptions on;
  on.On(Bones{}, [&](int n) { heard.push_back("count:" + std::to_string(n)); });
  // The form is stated here, whereas the line above leaves it to be read from the lambda's single
  // int parameter.
  on.On<int, engine::Vector3>(Bones{}, [&](int n, const engine::Vector3& at) {
    heard.push_back("at:" + std::to_string(n) + "," + std::to_string(at.x));
  });
  engine::Connection follow = Connect(Follow{}, [&](const engine::Vector3& to) { heard.push_back("to:" + std::to_string(to.x)); });
  Raise(Bones{}, 3);
  Raise(Bones{}, 4, engine::Vector3{5, 0, 0});
  Notifications<int>::Invoke(Bones{}, 6);
  Raise(Follow{}, engine::Vector3{7, 0, 0});
  // The cast gives the null its pointer type, which is what selects the Object form over the
  // Vector3 one.
  Raise(Follow{}, static_cast<const engine::Object*>(nullptr));  // the other form: nobody listens
  EXPECT_EQ(heard, (std::vector<std::string>{"count:3", "at:4,5.000000", "count:6", "to:7.000000"}));
  // One listener per form: the int channel does not count the int and Vector3 listener, though
  // both share the name.
  EXPECT_EQ(Notifications<int>::ListenerCount(Bones{}), 1u);
  EXPECT_EQ((Notifications<int, engine::Vector3>::ListenerCount("BonesDeclared")), 1u);
}

}  // namespace
}  // namespace Zelvo
