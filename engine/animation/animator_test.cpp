/*
 * Drives animators through one shared JSON graph and checks the states, clips, events, parameters
 * and bone rotations that come out. Typically a test writes a parameter, steps the world by whole
 * frames and compares the current state, so the frame counts are part of what is checked. Events
 * arrive at components through the "Ping" method they register, while a state's behaviour writes
 * to a journal that the fixture empties before each test. The loader tests at the end parse small
 * graphs directly and look at the returned pointer and the captured log.
 */
#include "engine/animation/animator.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/objects/game_object.h"
#include "engine/app/log.h"
#include "engine/math/rotation.h"
#include "engine/objects/world.h"
#include "engine/testing/log_capture.h"

namespace engine {
namespace {

// The graph's times fall on multiples of this step: Idle's event at 0.5 is due after five frames
// and Jump, 0.5 s long, ends five frames after its entry. Another value would shift the frame
// counts the tests rely on.
constexpr float kFrame = 0.1f;

// A small graph: Idle ↔ Walk on "Speed", Jump on a trigger, Sleep while a
// bool holds, Bark from any state on a trigger, and a mouth layer.
const char* kGraph = R"({
  "name": "Test",
  "bones": ["Body/Head"],
  "parameters": [
    {"name": "Speed", "type": "float"},
    {"name": "Factor", "type": "float", "default": 1},
    {"name": "Jump", "type": "trigger"},
    {"name": "Bark", "type": "trigger"},
    {"name": "Sleep", "type": "bool"},
    {"name": "Height", "type": "int", "default": 1},
    {"name": "Open", "type": "bool"}
  ],
  "layers": [
    {"name": "Base Layer", "defaultState": "Idle", "states": [
      {"name": "Idle", "length": 1, "loop": true,
       "events": [{"time": 0, "function": "Ping", "string": "idle"}, {"time": 0.5, "function": "Ping", "int": 5}],
       "pose": [{"bone": "Body/Head", "euler": [10, 0, 0]}],
       "transitions": [
         {"to": "Walk", "when": ["Speed > 0.5"]},
         {"to": "Jump", "when": ["Jump"]},
         {"to": "Sleep", "when": ["Sleep", "Height == 1"]}]},
      {"name": "Walk", "length": 0.4, "loop": true, "speedParameter": "Factor",
       "events": [{"time": 0.25, "function": "Ping", "float": 0.25}],
       "transitions": [{"to": "Idle", "when": ["Speed < 0.5"]}]},
      {"name": "Jump", "length": 0.5, "behaviours": ["Recorder"],
       "transitions": [{"to": "Idle", "exitTime": 1}]},
      {"name": "Sleep", "length": 2, "loop": true,
       "transitions": [{"to": "Idle", "when": ["!Sleep"]}]},
      {"name": "Bark", "length": 0.3, "transitions": [{"to": "Idle", "exitTime": 1}]}
    ], "anyState": [{"to": "Bark", "when": ["Bark"]}]},
    {"name": "Mouth", "weight": 1, "states": [
      {"name": "Closed", "length": 1, "loop": true, "transitions": [{"to": "Opened", "when": ["Open"]}]},
      {"name": "Opened", "length": 1, "loop": true, "pose": [{"bone": "Body/Head", "euler": [0, 40, 0]}],
       "transitions": [{"to": "Closed", "when": ["!Open"]}]}
    ]}
  ]
})";

// Shared by the Recorder instances and the tests, because the animator creates its behaviours
// through a factory and the tests hold no pointer to them. It outlives a single test, so it has to
// be cleared in SetUp.
std::vector<std::string>& Journal() {
  static std::vector<std::string> j;
  return j;
}

// Writes one line per callback, such as "enter Jump 0" with the layer index, or "update Jump"
// without it. Only the Jump state of the graph names this behaviour, so the other states leave no
// lines.
class Recorder : public StateMachineBehaviour {
 public:
  void OnStateEnter(Animator&, const AnimatorStateInfo& s, int layer) override {
    Journal().push_back("enter " + s.state->name + " " + std::to_string(layer));
  }
  void OnStateUpdate(Animator&, const AnimatorStateInfo& s, int) override {
    Journal().push_back("update " + s.state->name);
  }
  void OnStateExit(Animator&, const AnimatorStateInfo& s, int) override { Journal().push_back("exit " + s.state->name); }
};

class Pinger : public Component {
 public:
  std::vector<std::string> calls;

 protected:
  void Awake() override {
    // The pointer form of any_cast gives null on a type mismatch, so the chain tries one exact
    // type after another. An int 5 becomes "5", a float 0.25 becomes "0.250000" cut to "0.25", and
    // an empty argument becomes "-".
    RegisterMethod("Ping", [this](const std::any& a) {
      if (auto* s = std::any_cast<std::string>(&a)) calls.push_back(*s);
      else if (auto* i = std::any_cast<int>(&a)) calls.push_back(std::to_string(*i));
      else if (auto* f = std::any_cast<float>(&a)) calls.push_back(std::to_string(*f).substr(0, 4));
      else calls.push_back("-");
    });
  }
};

// Gives each test its own dog with the child path Body/Head, which is the bone path the graph
// lists, plus an animator and a Pinger on the root object.
struct AnimatorTest : ::testing::Test {
  GameObject* dog = GameObject::Create("dog");
  Transform* head = nullptr;
  Animator* animator = nullptr;
  Pinger* pinger = nullptr;

  void SetUp() override {
    // The graph refers to the behaviour by name, so the factory must be registered before the
    // controller is set; an unknown name is only logged and skipped.
    RegisterStateMachineBehaviour("Recorder", [] { return std::make_unique<Recorder>(); });
    Journal().clear();
    GameObject* body = GameObject::Create("Body");
    // The hierarchy is complete before SetController, because bone paths are looked up from the
    // animator's object at that point and a missing bone is skipped with a warning.
    body->transform()->SetParent(dog->transform());
    GameObject* h = GameObject::Create("Head");
    h->transform()->SetParent(body->transform());
    head = h->transform();
    animator = dog->AddComponent<Animator>();
    animator->SetController(AnimatorController::FromJson(nlohmann::json::parse(kGraph), "test"));
    // A fatal failure in SetUp keeps the test body from running, so a graph that does not load
    // cannot lead to a null controller being used further on.
    ASSERT_NE(animator->controller(), nullptr);
    pinger = dog->AddComponent<Pinger>();
  }
  // Steps the whole world, so every animator and component in it advances, not just the fixture's
  // own.
  void Frames(int n) {
    for (int i = 0; i < n; ++i) World::Get().Step(kFrame);
  }
};

// No state is entered by SetController alone: the name is empty until the first step, which enters
// one state per layer and records two changes.
TEST_F(AnimatorTest, EntersTheDefaultStatesOnTheFirstFrame) {
  EXPECT_EQ(animator->CurrentStateName(), "");
  Frames(1);
  EXPECT_EQ(animator->CurrentStateName(0), "Idle");
  // The Mouth layer names no default state, so its first listed state is the one entered.
  EXPECT_EQ(animator->CurrentStateName(1), "Closed");
  ASSERT_EQ(animator->StateChanges().size(), 2u);
  EXPECT_EQ(animator->StateChanges()[0].to, "Idle");
  EXPECT_TRUE(animator->IsPlaying("Idle"));
  EXPECT_EQ(animator->GetLayerIndex("Mouth"), 1);
  const AnimatorStateInfo info = animator->GetCurrentAnimatorStateInfo(0);
  EXPECT_TRUE(info.IsName("Idle"));
  EXPECT_TRUE(info.IsName("Base Layer.Idle"));
  EXPECT_FALSE(info.IsName("Walk"));
  EXPECT_EQ(info.shortNameHash, Animator::StringToHash("Idle"));
  // The first frame both enters the default state and advances it: 0.1 s of a 1 s state is 0.1. A
  // state entered by a transition starts at 0 in its entry frame instead.
  EXPECT_NEAR(info.normalizedTime, 0.1f, 1e-5f);
}

// Walks the graph by its conditions, allowing one step for each transition. Sleep needs the bool
// and Height == 1 together, so with Height at 2 the animator stays in Idle although the bool is
// set.
TEST_F(AnimatorTest, FloatAndBoolConditionsMoveBetweenStates) {
  Frames(1);
  animator->SetFloat("Speed", 1);
  Frames(1);
  EXPECT_EQ(animator->CurrentStateName(), "Walk");
  animator->SetFloat("Speed", 0);
  Frames(1);
  EXPECT_EQ(animator->CurrentStateName(), "Idle");
  animator->SetBool("Sleep", true);
  animator->SetInteger("Height", 2);  // both conditions must hold
  Frames(2);
  EXPECT_EQ(animator->CurrentStateName(), "Idle");
  animator->SetInteger("Height", 1);
  Frames(1);
  EXPECT_EQ(animator->CurrentStateName(), "Sleep");
  animator->SetBool("Sleep", false);
  Frames(1);
  EXPECT_EQ(animator->CurrentStateName(), "Idle");
}

// A trigger reads as true through GetBool until a transition takes it. Jump then leaves by its
// exit time alone, and with the trigger gone Idle has no reason to enter it again.
TEST_F(AnimatorTest, ATriggerIsUsedUpByTheTransitionItFires) {
  Frames(1);
  animator->SetTrigger("Jump");
  EXPECT_TRUE(animator->GetBool("Jump"));
  Frames(1);
  EXPECT_EQ(animator->CurrentStateName(), "Jump");
  EXPECT_FALSE(animator->GetBool("Jump"));
  Frames(5);  // 0.5 s: the exit time is reached
  EXPECT_EQ(animator->CurrentStateName(), "Idle");
  Frames(3);
  EXPECT_EQ(animator->CurrentStateName(), "Idle");  // not again without a new trigger
}

// A trigger that the current state cannot use stays set across frames and state changes, until a
// transition takes it or ResetTrigger clears it.
TEST_F(AnimatorTest, AnUnusedTriggerWaitsAndResetTriggerDropsIt) {
  Frames(1);
  animator->SetFloat("Speed", 1);
  Frames(1);
  animator->SetTrigger("Jump");  // Walk has no way to Jump
  Frames(3);
  EXPECT_TRUE(animator->GetBool("Jump"));
  animator->SetFloat("Speed", 0);
  // Two frames because a layer takes one transition per frame here: the first goes from Walk to
  // Idle, the second from Idle to Jump on the trigger that was still waiting.
  Frames(2);
  EXPECT_EQ(animator->CurrentStateName(), "Jump");
  animator->SetTrigger("Jump");
  animator->ResetTrigger("Jump");
  EXPECT_FALSE(animator->GetBool("Jump"));
}

// With Speed at 1 and Bark set, both Idle to Walk and any state to Bark are possible in the same
// frame, and the any-state transition wins.
TEST_F(AnimatorTest, AnyStateTransitionsComeFirstAndNotIntoThemselves) {
  Frames(1);
  animator->SetFloat("Speed", 1);
  animator->SetTrigger("Bark");
  Frames(1);
  EXPECT_EQ(animator->CurrentStateName(), "Bark");
  // Bark is 0.3 s long and only 0.1 s has passed after the next frame, so its exit time is not
  // reached. The any-state transition does not re-enter the state it leads to, which leaves the
  // trigger set.
  animator->SetTrigger("Bark");
  Frames(1);
  EXPECT_EQ(animator->CurrentStateName(), "Bark");
  EXPECT_TRUE(animator->GetBool("Bark"));  // no transition used it
}

// Event times are fractions of the state's length. Idle lasts 1 s, so its events come at 0 s and
// 0.5 s, then at 1.0 s and 1.5 s in the second loop.
TEST_F(AnimatorTest, EventsFireAtTheirNormalisedTimesAndAgainOnEveryLoop) {
  Frames(1);  // Idle entered: its event at 0 fires
  EXPECT_EQ(pinger->calls, std::vector<std::string>({"idle"}));
  Frames(4);
  EXPECT_EQ(pinger->calls.size(), 2u);  // 0.5 reached
  EXPECT_EQ(pinger->calls.back(), "5");
  Frames(5);  // 1.0: the loop starts again
  EXPECT_EQ(pinger->calls.size(), 3u);
  EXPECT_EQ(pinger->calls.back(), "idle");
  Frames(1);
  // EventsFired covers the latest frame only: at 1.1 s nothing is due and the list is empty, and
  // at 1.5 s it holds the one event of that frame.
  ASSERT_EQ(animator->EventsFired().size(), 0u);
  Frames(4);
  ASSERT_EQ(animator->EventsFired().size(), 1u);
  EXPECT_EQ(animator->EventsFired()[0].function, "Ping");
  EXPECT_EQ(animator->EventsFired()[0].state, "Idle");
}

// Listeners of one event, in component order: the first destroys the
// second and then itself; the second is not reached, the third is.
class Sweeper : public Component {
 public:
  Component* victim = nullptr;

 protected:
  void Awake() override {
    RegisterMethod("Ping", [this](const std::any&) {
      // The victim goes first because its pointer is read through this object. Once the second
      // call has destroyed the component, nothing in the lambda may touch its members.
      World::Get().DestroyImmediate(victim);
      World::Get().DestroyImmediate(this);
    });
  }
};

// Component order decides who hears the event first, so the Sweeper is added before the two
// Pingers. The list of listeners changes while the event is being delivered.
TEST_F(AnimatorTest, AnEventReachesNoListenerAnEarlierOneDestroyed) {
  GameObject* other = GameObject::Create("other");
  auto* own = other->AddComponent<Animator>();
  own->SetController(animator->controller());
  auto* sweeper = other->AddComponent<Sweeper>();
  auto* doomed = other->AddComponent<Pinger>();
  auto* last = other->AddComponent<Pinger>();
  sweeper->victim = doomed;
  // The ids are taken while both components still exist; after the frame their pointers dangle,
  // and only an id can still be asked whether its object is alive.
  const ObjectId sweeperId = sweeper->Id(), doomedId = doomed->Id();
  Frames(1);  // Idle entered: its event at 0 fires
  EXPECT_FALSE(Object::IsAlive(sweeperId));
  EXPECT_FALSE(Object::IsAlive(doomedId));
  EXPECT_EQ(last->calls, std::vector<std::string>({"idle"}));
  Frames(5);  // 0.5: the event again, now for the last listener only
  EXPECT_EQ(last->calls, std::vector<std::string>({"idle", "5"}));
}

TEST_F(AnimatorTest, TheSpeedParameterScalesTheStatesTime) {
  Frames(1);
  animator->SetFloat("Speed", 1);
  Frames(1);
  // Drops the "idle" call from the first frame, so that what follows can only come from Walk.
  pinger->calls.clear();
  // Walk: 0.4 s long, event at 0.25 (0.1 s in); at factor 0.5 it takes 0.2 s.
  animator->SetFloat("Factor", 0.5f);
  Frames(1);
  EXPECT_TRUE(pinger->calls.empty());
  Frames(1);
  EXPECT_EQ(pinger->calls, std::vector<std::string>({"0.25"}));
  EXPECT_NEAR(animator->GetCurrentAnimatorStateInfo(0).normalizedTime, 0.25f, 1e-5f);
}

// The entry frame brings the enter call and no update. Updates follow in the next frames, and the
// exit call is the last line once the exit time leads back to Idle, which has no behaviour.
TEST_F(AnimatorTest, BehavioursHearEnterUpdateAndExit) {
  Frames(1);
  animator->SetTrigger("Jump");
  Frames(1);
  EXPECT_EQ(Journal(), std::vector<std::string>({"enter Jump 0"}));
  Frames(5);
  ASSERT_GE(Journal().size(), 3u);
  EXPECT_EQ(Journal()[1], "update Jump");
  EXPECT_EQ(Journal().back(), "exit Jump");
  EXPECT_EQ(animator->CurrentStateName(), "Idle");
}

// A pose is an offset applied on top of the rest rotation, not an absolute rotation, hence the
// products rest * Euler(...) in the expected values. A rest rotation other than identity is what
// makes the difference visible.
TEST_F(AnimatorTest, ThePoseIsWrittenEveryFrameAndLayersBlendOverIt) {
  head->SetLocalRotation(Quaternion::AngleAxis(5, Vector3::Up()));
  animator->Rebind();  // the rest pose is the head's rotation now
  const Quaternion rest = head->localRotation();
  Frames(1);
  EXPECT_NEAR(Angle(head->localRotation(), rest * Quaternion::Euler(10, 0, 0)), 0, 1e-3f);
  head->SetLocalRotation(Quaternion::Identity());  // code turned it: the next frame poses it again
  Frames(1);
  EXPECT_NEAR(Angle(head->localRotation(), rest * Quaternion::Euler(10, 0, 0)), 0, 1e-3f);
  animator->SetBool("Open", true);
  animator->SetLayerWeight(1, 0.5f);
  // In this frame the mouth layer moves to Opened and its pose is already blended in: halfway, at
  // weight 0.5, between the base layer's 10 degrees about x and its own 40 degrees about y.
  Frames(1);
  const Quaternion expected = Slerp(rest * Quaternion::Euler(10, 0, 0), rest * Quaternion::Euler(0, 40, 0), 0.5f);
  EXPECT_NEAR(Angle(head->localRotation(), expected), 0, 1e-2f);
  // A state without a pose for the bone leaves it at rest.
  animator->SetBool("Open", false);
  animator->SetFloat("Speed", 1);
  // Both layers change state here, the base to Walk and the mouth to Closed. Neither has a pose,
  // so nothing of the earlier rotations may remain on the head.
  Frames(1);
  EXPECT_NEAR(Angle(head->localRotation(), rest), 0, 1e-3f);
}

// A clip put in place of a named one plays its length, loop and pose in
// every state that plays that clip; the states, events and transitions stay
// the graph's, and no clip puts the graph's own back.
TEST_F(AnimatorTest, AReplacedClipPlaysInItsStatesUntilTheGraphsOwnIsPutBack) {
  const Quaternion rest = head->localRotation();
  auto nod = std::make_shared<AnimationClip>();
  nod->name = "Nod";
  nod->length = 0.5f;
  nod->loop = false;
  nod->pose = {{"Body/Head", {0, 0, 30}, {}}};
  Frames(1);
  ASSERT_EQ(animator->CurrentClipName(), "Idle");  // a state's clip is its own name unless the graph says
  // The replacement is looked up by clip name. It succeeds here because Idle names no clip in the
  // graph and so plays one called "Idle".
  EXPECT_TRUE(animator->OverrideClip("Idle", nod));
  Frames(1);
  EXPECT_EQ(animator->CurrentStateName(), "Idle");
  EXPECT_EQ(animator->CurrentClipName(), "Nod");
  EXPECT_NEAR(Angle(head->localRotation(), rest * Quaternion::Euler(0, 0, 30)), 0, 1e-3f);
  const AnimatorStateInfo info = animator->GetCurrentAnimatorStateInfo(0);
  EXPECT_FLOAT_EQ(info.length, 0.5f);
  EXPECT_FALSE(info.loop);
  // The elapsed seconds survive the swap, not the fraction: 0.1 s played before it plus 0.1 s
  // after it is 0.2 s, which is 0.4 of the new length. Keeping the fraction would give 0.1 + 0.2 =
  // 0.3.
  EXPECT_NEAR(info.normalizedTime, 0.4f, 1e-4f);  // 0.2 s of 0.5
  // The graph's transitions still lead out and back.
  animator->SetFloat("Speed", 1);
  Frames(1);
  EXPECT_EQ(animator->CurrentStateName(), "Walk");
  EXPECT_EQ(animator->CurrentClipName(), "Walk");
  animator->SetFloat("Speed", 0);
  Frames(1);
  // The replacement belongs to the clip name and not to one visit of the state, so leaving Idle
  // and coming back finds Nod again.
  EXPECT_EQ(animator->CurrentClipName(), "Nod");
  // Replaced back: the graph's clip, length and pose again.
  EXPECT_TRUE(animator->OverrideClip("Idle", nullptr));
  Frames(1);
  EXPECT_EQ(animator->CurrentClipName(), "Idle");
  EXPECT_FLOAT_EQ(animator->GetCurrentAnimatorStateInfo(0).length, 1);
  EXPECT_NEAR(Angle(head->localRotation(), rest * Quaternion::Euler(10, 0, 0)), 0, 1e-3f);
  // The controller can be shared by several animators, so a replacement must stay with the
  // animator that asked for it.
  EXPECT_EQ(animator->controller()->layers[0].states[0].length, 1);  // the graph itself never changed
}

// The two mistakes end differently: an unknown clip name makes OverrideClip return false and
// changes nothing, while an unknown bone only costs that one pose entry and the clip is still put
// in place.
TEST_F(AnimatorTest, AClipNoStatePlaysAndABoneTheGraphLacksAreLoggedAndIgnored) {
  LogCapture log;
  auto clip = std::make_shared<AnimationClip>();
  clip->name = "Other";
  clip->pose = {{"Body/Tail", {0, 90, 0}, {}}, {"Body/Head", {5, 0, 0}, {}}};
  EXPECT_FALSE(animator->OverrideClip("ShibaInu_Idle", clip));
  EXPECT_TRUE(log.Contains(LogLevel::Warning, "plays the clip \"ShibaInu_Idle\"; nothing replaced"));
  Frames(1);
  EXPECT_EQ(animator->CurrentClipName(), "Idle");
  EXPECT_TRUE(animator->OverrideClip("Idle", clip));
  EXPECT_TRUE(log.Contains(LogLevel::Warning, "poses the bone \"Body/Tail\""));
  Frames(1);
  EXPECT_EQ(animator->CurrentClipName(), "Other");
  // Another graph drops the replacements, which named the old graph's clips.
  animator->SetController(AnimatorController::FromJson(nlohmann::json::parse(kGraph), "again"));
  Frames(1);
  EXPECT_EQ(animator->CurrentClipName(), "Idle");
}

// The clip name falls back to the state's name when "clip" is absent, so Sit plays "Sit".
TEST(AnimatorControllerLoad, AStateNamesTheClipItPlays) {
  const auto graph = AnimatorController::FromJson(nlohmann::json::parse(R"({"name": "G", "parameters": [], "layers": [{"name": "L",
      "states": [{"name": "Idle", "clip": "ShibaInu_Idle", "length": 1}, {"name": "Sit", "length": 1}]}]})"), "test");
  ASSERT_NE(graph, nullptr);
  EXPECT_EQ(graph->layers[0].states[0].clip, "ShibaInu_Idle");
  EXPECT_EQ(graph->layers[0].states[1].clip, "Sit");
}

// Covers a name the graph does not declare and a write of the wrong type. Neither creates nor
// converts a parameter, so both bools still read false.
TEST_F(AnimatorTest, WritesTheGraphLacksAreLoggedOnceAndChangeNothing) {
  LogCapture log;
  animator->SetBool("Nope", true);
  animator->SetBool("Nope", true);
  animator->SetFloat("Sleep", 1);  // a bool, not a float
  EXPECT_FALSE(animator->GetBool("Nope"));
  EXPECT_FALSE(animator->GetBool("Sleep"));
  // One warning for "Nope", although it is written twice and read once, and one for the float
  // write to Sleep.
  EXPECT_EQ(log.Count(LogLevel::Warning), 2u);
  EXPECT_TRUE(log.Contains("is not a float"));
  EXPECT_FALSE(animator->HasParameter(Animator::StringToHash("Nope")));
  EXPECT_TRUE(animator->HasParameter(Animator::StringToHash("Sleep")));
}

// Speed is written before recording starts and must not appear, which leaves Height, Sleep and
// Jump at indexes 0 to 2. A trigger is recorded like any other write.
TEST_F(AnimatorTest, ParameterWritesAreRecordedInOrderWhileAsked) {
  animator->SetFloat("Speed", 3);
  animator->SetRecordParameters(true);
  animator->SetInteger("Height", 4);
  animator->SetBool("Sleep", true);
  animator->SetTrigger("Jump");
  const auto& h = animator->ParameterHistory();
  ASSERT_EQ(h.size(), 3u);
  EXPECT_EQ(h[0].name, "Height");
  EXPECT_EQ(h[0].value, 4);
  EXPECT_EQ(h[1].type, AnimatorParameterType::Bool);
  EXPECT_EQ(h[2].name, "Jump");
  animator->ClearParameterHistory();
  EXPECT_TRUE(animator->ParameterHistory().empty());
}

// Play takes effect at once, without a step, and returns false for a state the graph lacks. Rebind
// puts the parameters back to their declared defaults, and the next step enters the default state
// instead of staying in Sleep.
TEST_F(AnimatorTest, PlayJumpsAndRebindRestoresTheDefaults) {
  Frames(1);
  EXPECT_TRUE(animator->Play("Sleep"));
  EXPECT_EQ(animator->CurrentStateName(), "Sleep");
  EXPECT_FALSE(animator->Play("Nowhere"));
  animator->SetFloat("Factor", 3);
  animator->Rebind();
  EXPECT_EQ(animator->GetFloat("Factor"), 1);
  EXPECT_EQ(animator->GetInteger("Height"), 1);
  Frames(1);
  EXPECT_EQ(animator->CurrentStateName(), "Idle");
}

// Writes made in the frame's updates count in the same frame.
class Kicker : public Component {
 public:
  Animator* target = nullptr;

 protected:
  void Update() override {
    if (Time::FrameCount() % 2 == 0) target->SetTrigger("Bark");
  }
};

// The order inside one frame is the point: if the animator ran before Update, the trigger would
// still be set after the step and Bark would not be entered yet.
TEST_F(AnimatorTest, RunsInTheFrameLoopAfterTheUpdates) {
  Frames(1);
  auto* kicker = GameObject::Create("kicker")->AddComponent<Kicker>();
  // The loop below stops on an odd frame count, whichever count the test starts from, so the
  // Kicker first fires in the single frame after it.
  kicker->target = animator;
  while (Time::FrameCount() % 2 != 1) Frames(1);
  Frames(1);  // an even frame: the trigger is set in Update, used in the late step
  EXPECT_EQ(animator->CurrentStateName(), "Bark");
  EXPECT_FALSE(animator->GetBool("Bark"));
}

// Feeds two animators the same writes and compares the state after each of 40 steps. They share
// one controller, so playback data kept in the graph instead of the animator could make the second
// run differ.
TEST_F(AnimatorTest, TwoRunsOfOneScriptAgree) {
  auto run = [](Animator* a) {
    std::vector<std::string> states;
    a->Rebind();
    for (int f = 0; f < 40; ++f) {
      // Speed is 1 for three steps out of every seven and Bark is set on each ninth, so the two
      // patterns drift against each other and meet the states at varying moments.
      a->SetFloat("Speed", f % 7 < 3 ? 1.0f : 0.0f);
      if (f % 9 == 0) a->SetTrigger("Bark");
      a->Evaluate(1.0f / 30);
      states.emplace_back(a->CurrentStateName());
    }
    return states;
  };
  Animator* other = GameObject::Create("other")->AddComponent<Animator>();
  other->SetController(animator->controller());
  other->SetEnabled(false);
  animator->SetEnabled(false);
  EXPECT_EQ(run(animator), run(other));
}

// The copy shares the controller pointer but has to find its bones under its own root; a binding
// carried over from the dog would leave the copy's head unposed.
TEST_F(AnimatorTest, ACopyRunsTheSameGraphOnItsOwnBones) {
  GameObject* copy = GameObject::Instantiate(*dog);
  auto* a = copy->GetComponent<Animator>();
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->controller(), animator->controller());
  Frames(1);
  EXPECT_EQ(a->CurrentStateName(), "Idle");
  Transform* copyHead = copy->transform()->Find("Body/Head");
  EXPECT_NEAR(Angle(copyHead->localRotation(), Quaternion::Euler(10, 0, 0)), 0, 1e-3f);
}

// Each row is valid JSON that breaks one rule of the graph format, paired with a fragment of the
// error it must log. The result is null in each case, never a partly loaded graph.
TEST(AnimatorControllerLoad, MalformedGraphsAreRefusedWithTheirProblem) {
  struct Case {
    const char* json;
    const char* problem;
  };
  const Case cases[] = {
      {R"([])", "must be an object"},
      {R"({"layers": []})", "\"parameters\" must be a list"},
      {R"({"parameters": [], "layers": []})", "at least one layer"},
      {R"({"parameters": [{"name": "A", "type": "vector"}], "layers": [{"name": "L", "states": [{"name": "S", "length": 1}]}]})", "unknown type"},
      {R"({"parameters": [{"name": "A", "type": "bool"}, {"name": "A", "type": "float"}], "layers": []})", "declared twice"},
      {R"({"parameters": [{"name": "A", "type": "bool", "default": 3}], "layers": []})", "does not fit"},
      {R"({"parameters": [], "layers": [{"name": "L", "states": []}]})", "at least one state"},
      {R"({"parameters": [], "layers": [{"name": "L", "states": [{"name": "S"}]}]})", "\"length\" is missing"},
      {R"({"parameters": [], "layers": [{"name": "L", "states": [{"name": "S", "length": -1}]}]})", "0 or more"},
      {R"({"parameters": [], "layers": [{"name": "L", "defaultState": "X", "states": [{"name": "S", "length": 1}]}]})", "default state"},
      {R"({"parameters": [], "layers": [{"name": "L", "states": [{"name": "S", "length": 1, "transitions": [{"to": "T", "exitTime": 1}]}]}]})", "no state \"T\""},
      {R"({"parameters": [], "layers": [{"name": "L", "states": [{"name": "S", "length": 1, "transitions": [{"to": "S"}]}]}]})", "needs a condition or an exit time"},
      {R"({"parameters": [], "layers": [{"name": "L", "states": [{"name": "S", "length": 1, "transitions": [{"to": "S", "when": ["Missing"]}]}]}]})", "names no parameter"},
      {R"({"parameters": [{"name": "F", "type": "float"}], "layers": [{"name": "L", "states": [{"name": "S", "length": 1, "transitions": [{"to": "S", "when": ["F == 1"]}]}]}]})", "does not fit the float"},
      {R"({"parameters": [{"name": "F", "type": "float"}], "layers": [{"name": "L", "states": [{"name": "S", "length": 1, "transitions": [{"to": "S", "when": ["F > x"]}]}]}]})", "no number"},
      {R"({"parameters": [], "layers": [{"name": "L", "states": [{"name": "S", "length": 1, "pose": [{"bone": "Head"}]}]}]})", "which \"bones\" does not list"},
      {R"({"parameters": [], "layers": [{"name": "L", "states": [{"name": "S", "length": 1, "speedParameter": "Q"}]}]})", "not a float parameter"},
      {R"({"parameters": [], "layers": [{"name": "L", "states": [{"name": "S", "length": 1, "events": [{"time": 0.5}]}]}]})", "\"function\" is missing"},
      {R"({"parameters": [], "layers": [{"name": "L", "states": [{"name": "S", "length": 1}, {"name": "S", "length": 2}]}]})", "declared twice"},
  };
  for (const Case& c : cases) {
    // A fresh capture per row, so an error logged for an earlier row cannot satisfy a later one.
    LogCapture log;
    EXPECT_EQ(AnimatorController::FromJson(nlohmann::json::parse(c.json), "case"), nullptr) << c.json;
    EXPECT_TRUE(log.Contains(LogLevel::Error, c.problem)) << c.json;
  }
}

// Having no graph is a quiet state: writes are ignored without the warning that an undeclared
// parameter brings when a graph is set.
TEST(AnimatorControllerLoad, AnAnimatorWithoutAGraphDoesNothing) {
  LogCapture log;
  auto* a = GameObject::Create("bare")->AddComponent<Animator>();
  a->SetBool("X", true);
  a->Evaluate(0.1f);
  EXPECT_EQ(a->CurrentStateName(), "");
  EXPECT_EQ(a->layerCount(), 0);
  EXPECT_EQ(log.Count(LogLevel::Warning), 0u);
  EXPECT_EQ(AnimatorController::Load("Animation/NoSuchGraph"), nullptr);
}

// A component built directly has no object whose bones could be looked up, so SetController keeps
// it unbound. Until it is bound, Play returns false and parameter writes are dropped.
TEST(AnimatorControllerLoad, AnAnimatorNotOnAnObjectYetWaitsToBind) {
  Animator detached;
  detached.SetController(AnimatorController::FromJson(nlohmann::json::parse(kGraph), "test"));
  EXPECT_FALSE(detached.Play("Idle"));  // nothing to bind to yet: no state entered, no crash
  detached.SetBool("Sleep", true);
  EXPECT_FALSE(detached.GetBool("Sleep"));
}

// Names that lead outside the graph, to code or to the object's children, are not load errors: the
// graph loads, each gap is logged as a warning, and the state still plays.
TEST(AnimatorControllerLoad, UnknownBehavioursAndBonesAreLoggedAndSkipped) {
  LogCapture log;
  auto c = AnimatorController::FromJson(nlohmann::json::parse(R"({"bones": ["Missing"], "parameters": [],
      "layers": [{"name": "L", "states": [{"name": "S", "length": 1, "behaviours": ["NoSuchBehaviour"]}]}]})"),
                                        "case");
  ASSERT_NE(c, nullptr);
  auto* a = GameObject::Create("bare")->AddComponent<Animator>();
  a->SetController(c);
  EXPECT_TRUE(log.Contains(LogLevel::Warning, "no state behaviour \"NoSuchBehaviour\""));
  EXPECT_TRUE(log.Contains(LogLevel::Warning, "bone \"Missing\" not found"));
  a->Evaluate(0.1f);
  EXPECT_EQ(a->CurrentStateName(), "S");
}

}  // namespace
}  // namespace engine
