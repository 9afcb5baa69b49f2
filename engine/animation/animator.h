#pragma once
// The animator: an authored state graph run per object, headless.
//
// A controller (the asset) holds named parameters (float, int, bool,
// trigger), layers, and per layer the states and transitions. A state has a
// length in seconds, a loop flag, a speed (optionally times a float
// parameter), animation events at normalised times, named behaviours with
// enter, update and exit hooks, and a pose: Euler offsets (and a sine swing
// over the state's time) of the bones the graph names. A transition fires
// when all its conditions hold and, when it has one, once the state's
// normalised time has reached its exit time; any-state transitions are
// tried first. Transitions are immediate (no cross-fade), at most one per
// layer and frame; the triggers their conditions name are used up.
//
// The animator evaluates in the update phase at the animator's execution
// order, after the game's own updates (input, AI, movement, default), so
// parameters they write count in the same frame, and before every late
// step, so the poses it writes are there for code that adjusts bones
// afterwards (head tracking). Writes from routines and delayed calls, which
// run after the updates, count in the next frame.
// Events call the named operation on the object's components
// (SendMessage). Under a fixed frame time everything is deterministic.
//
// Parameter names and ids: Animator::StringToHash maps a name to a stable
// 32-bit id (FNV-1a). Writing a parameter the controller lacks, or with the
// wrong kind, changes nothing and is logged once per animator and name.

#include <any>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/objects/component.h"
#include "engine/objects/execution_order.h"
#include "engine/math/vector.h"

namespace engine {

class Animator;

enum class AnimatorParameterType { Float, Int, Bool, Trigger };

struct AnimationEvent {
  float time = 0;  // normalised time in the state
  std::string functionName;
  std::any argument;  // empty, float, int or std::string
};

struct AnimatorCondition {
  enum class Mode { If, IfNot, Greater, Less, Equals, NotEqual };
  Mode mode = Mode::If;
  int parameter = -1;  // index into the controller's parameters
  float threshold = 0;
};

struct AnimatorTransition {
  int destination = -1;  // state index in the layer
  std::vector<AnimatorCondition> conditions;
  bool hasExitTime = false;
  float exitTime = 1;
  bool canTransitionToSelf = false;  // any-state transitions only
};

// A bone's local rotation in a state: rest × Euler(euler + swing × sin(2π t)),
// t the state's normalised time.
struct BonePose {
  int bone = -1;  // index into the controller's bones
  Vector3 euler;
  Vector3 swing;
};

// What a state plays: its length, loop and pose. A state names its clip
// (its own name unless the graph says); an animator may put another clip in
// place of a named one, its graph unchanged. Bones are named by their path.
struct AnimationClip {
  struct Bone {
    std::string path;
    Vector3 euler;
    Vector3 swing;
  };
  std::string name;
  float length = 1;  // seconds
  bool loop = false;
  std::vector<Bone> pose;
};

struct AnimatorState {
  std::string name;
  std::string clip;      // the name of the clip it plays
  int nameHash = 0;      // of the name
  int fullPathHash = 0;  // of "<layer>.<name>"
  float length = 1;      // seconds
  bool loop = false;
  float speed = 1;
  int speedParameter = -1;  // a float parameter the speed is multiplied by
  std::vector<AnimationEvent> events;
  std::vector<std::string> behaviours;
  std::vector<BonePose> pose;
  std::vector<AnimatorTransition> transitions;
};

struct AnimatorLayer {
  std::string name;
  float defaultWeight = 1;
  int defaultState = 0;
  std::vector<AnimatorState> states;
  std::vector<AnimatorTransition> anyStateTransitions;
};

struct AnimatorParameter {
  std::string name;
  int nameHash = 0;
  AnimatorParameterType type = AnimatorParameterType::Float;
  float defaultFloat = 0;
  int defaultInt = 0;
  bool defaultBool = false;
};

class AnimatorController {
 public:
  std::string name;
  std::vector<AnimatorParameter> parameters;
  std::vector<AnimatorLayer> layers;
  std::vector<std::string> bones;  // paths below the animator's object

  // Index of the parameter with that id, or -1.
  int ParameterIndex(int nameHash) const;
  // Index of the named state in the layer, or -1.
  int StateIndex(int layer, std::string_view stateName) const;

  // Reads the asset format (see assets/Animation/README.md); nothing, with
  // the problem logged, when the graph is malformed.
  static std::shared_ptr<const AnimatorController> FromJson(const nlohmann::json& json,
                                                             std::string_view origin);
  static std::shared_ptr<const AnimatorController> Load(std::string_view assetPath);

 private:
  std::vector<std::pair<int, int>> byHash_;  // (id, index), sorted
};

// What a behaviour or a query learns of a state.
struct AnimatorStateInfo {
  const AnimatorState* state = nullptr;
  int shortNameHash = 0;
  int fullPathHash = 0;
  float normalizedTime = 0;  // grows past 1 as the state goes on or loops
  float length = 0;
  bool loop = false;
  bool IsName(std::string_view name) const;
};

// Hooks run by the animator for the states that name the behaviour.
class StateMachineBehaviour {
 public:
  virtual ~StateMachineBehaviour() = default;
  virtual void OnStateEnter(Animator&, const AnimatorStateInfo&, int /*layerIndex*/) {}
  virtual void OnStateUpdate(Animator&, const AnimatorStateInfo&, int /*layerIndex*/) {}
  virtual void OnStateExit(Animator&, const AnimatorStateInfo&, int /*layerIndex*/) {}
};

using StateMachineBehaviourFactory = std::function<std::unique_ptr<StateMachineBehaviour>()>;
// Behaviours are named in the asset; each name is made by its factory. A
// name without a factory is logged when an animator binds and skipped.
void RegisterStateMachineBehaviour(std::string name, StateMachineBehaviourFactory factory);

class Animator final : public Cloneable<Animator> {
 public:
  static constexpr int kExecutionOrder = ExecutionOrder::Animator;
  static int StringToHash(std::string_view name);

  Animator() = default;
  // A copy has the same controller and speed and binds afresh.
  Animator(const Animator& other);
  ~Animator() override;

  void SetController(std::shared_ptr<const AnimatorController> controller);
  const std::shared_ptr<const AnimatorController>& controller() const { return controller_; }

  float speed = 1;

  void SetFloat(std::string_view name, float value) { SetFloat(StringToHash(name), value); }
  void SetFloat(int id, float value);
  float GetFloat(std::string_view name) const { return GetFloat(StringToHash(name)); }
  float GetFloat(int id) const;
  void SetInteger(std::string_view name, int value) { SetInteger(StringToHash(name), value); }
  void SetInteger(int id, int value);
  int GetInteger(std::string_view name) const { return GetInteger(StringToHash(name)); }
  int GetInteger(int id) const;
  void SetBool(std::string_view name, bool value) { SetBool(StringToHash(name), value); }
  void SetBool(int id, bool value);
  bool GetBool(std::string_view name) const { return GetBool(StringToHash(name)); }
  bool GetBool(int id) const;
  void SetTrigger(std::string_view name) { SetTrigger(StringToHash(name)); }
  void SetTrigger(int id);
  void ResetTrigger(std::string_view name) { ResetTrigger(StringToHash(name)); }
  void ResetTrigger(int id);
  bool HasParameter(int id) const;

  int layerCount() const;
  int GetLayerIndex(std::string_view layerName) const;
  float GetLayerWeight(int layer) const;
  void SetLayerWeight(int layer, float weight);

  AnimatorStateInfo GetCurrentAnimatorStateInfo(int layer) const;
  // The layer's current state's name; empty before the first evaluation.
  std::string_view CurrentStateName(int layer = 0) const;
  bool IsPlaying(std::string_view stateName, int layer = 0) const;
  // Jumps to a state (running exit and enter hooks); false for an unknown one.
  bool Play(std::string_view stateName, int layer = 0, float normalizedTime = 0);
  // Parameters back to their defaults, layers to their default states,
  // bones to their rest pose.
  void Rebind();

  // Plays `clip` wherever the graph plays the clip named `name` (a state's
  // time and its events, hooks and transitions stay the graph's); no clip
  // puts the graph's own back. A name no state plays is logged and ignored
  // (false). Kept until replaced or the animator gets another graph.
  bool OverrideClip(std::string_view name, std::shared_ptr<const AnimationClip> clip);
  // The name of the clip the layer's current state plays now.
  std::string_view CurrentClipName(int layer = 0) const;

  // Advances the graph by dt seconds; the update phase does this every frame.
  void Evaluate(float dt);

  // What the last evaluation did (and Play since), for tools and tests.
  struct FiredEvent {
    int layer;
    std::string state;
    std::string function;
  };
  struct StateChange {
    int layer;
    std::string from;
    std::string to;
  };
  const std::vector<FiredEvent>& EventsFired() const { return eventsFired_; }
  const std::vector<StateChange>& StateChanges() const { return stateChanges_; }

  // Every parameter write, while recording is on.
  struct ParameterWrite {
    std::int64_t frame;
    std::string name;
    AnimatorParameterType type;
    float value;  // bools and triggers as 0 or 1
  };
  void SetRecordParameters(bool on) { recording_ = on; }
  const std::vector<ParameterWrite>& ParameterHistory() const { return history_; }
  void ClearParameterHistory() { history_.clear(); }

 protected:
  void Awake() override;
  void Update() override;

 private:
  struct Value {
    float f = 0;
    int i = 0;
    bool b = false;
  };
  struct LayerRun {
    int state = -1;  // -1: not entered yet
    double time = 0;  // seconds in the state
    double previousNormalized = -1;
    float weight = 1;
  };
  struct BoneBinding {
    Ref<Transform> transform;
    Quaternion rest;
  };

  struct ClipOverride {
    std::string name;
    std::shared_ptr<const AnimationClip> clip;
    std::vector<BonePose> pose;  // its bones as the graph's
  };
  // What a state plays now: the graph's own or its clip's override.
  struct Motion {
    float length;
    bool loop;
    const std::vector<BonePose>* pose;
  };
  Motion MotionOf(int layer, int state) const;
  void ResolveOverrides();

  enum class Hook { Enter, Update, Exit };
  // The index of a writable parameter of that kind, or -1 (logged once).
  int Writable(int id, AnimatorParameterType type) const;
  void Record(int index, float value);
  void Bind();
  // These return false when a hook or an event destroyed the animator or
  // gave it another graph; the caller stops then.
  bool RunHooks(int layer, int state, Hook hook);
  bool Enter(int layer, int state, double normalizedTime);
  bool Exit(int layer);
  bool FireEvents(int layer, double from, double to);
  bool TryTransitions(int layer);
  bool Holds(const AnimatorTransition& t, const LayerRun& run, float length) const;
  void Consume(const AnimatorTransition& t);
  void ApplyPose();
  AnimatorStateInfo Info(int layer) const;

  std::shared_ptr<const AnimatorController> controller_;
  std::vector<Value> values_;
  std::vector<LayerRun> layers_;
  std::vector<BoneBinding> bones_;
  std::vector<Quaternion> posed_;  // scratch of ApplyPose
  std::vector<unsigned char> seen_;
  // Per state (flattened over the layers): the behaviours made for it.
  std::vector<std::size_t> stateOffset_;  // first flat index of each layer
  std::vector<std::vector<std::unique_ptr<StateMachineBehaviour>>> behaviours_;
  std::vector<std::unique_ptr<StateMachineBehaviour>> retired_;
  std::vector<ClipOverride> overrides_;
  std::vector<int> overrideOf_;  // per flat state: index into overrides_, or -1
  std::vector<FiredEvent> eventsFired_;
  std::vector<StateChange> stateChanges_;
  std::vector<ParameterWrite> history_;
  mutable std::vector<int> warned_;
  std::uint64_t epoch_ = 0;  // counts graph changes
  bool bound_ = false;
  bool recording_ = false;
};

}  // namespace engine
