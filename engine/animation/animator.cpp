/*
 * Reads a JSON graph of layered states into a checked, constant controller, plays it for each
 * animator and writes the resulting rotations to the bones. Bind turns the shared controller into
 * the animator's own parameter values, layer runs, behaviours and bone bindings. Evaluate then
 * advances layer after layer, fires events, runs hooks, takes at most one transition in each layer
 * and poses the bones last. Hooks and event receivers may destroy the animator or replace its
 * graph, so the steps that call them return false, and a caller that gets false must leave without
 * touching members.
 */
#include "engine/animation/animator.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <map>
#include <mutex>

#include "engine/files/assets.h"
#include "engine/objects/game_object.h"
#include "engine/app/log.h"
#include "engine/math/rotation.h"
#include "engine/time/time.h"

namespace engine {

namespace {

constexpr double kTwoPi = 6.283185307179586;
// A fraction of the state's length, so two microseconds in a state of two seconds. Both FireEvents
// and Holds allow for it.
constexpr double kTimeTolerance = 1e-6;  // of a state's normalised time

// Made on first use, so registrations from static initialisers work in whatever order they run,
// and never deleted, so it outlives other statics at exit. The transparent comparison permits
// lookups by string view.
std::map<std::string, StateMachineBehaviourFactory, std::less<>>& Behaviours() {
  static auto* factories = new std::map<std::string, StateMachineBehaviourFactory, std::less<>>();
  return *factories;
}

const char* TypeName(AnimatorParameterType t) {
  switch (t) {
    case AnimatorParameterType::Float: return "float";
    case AnimatorParameterType::Int: return "int";
    case AnimatorParameterType::Bool: return "bool";
    case AnimatorParameterType::Trigger: return "trigger";
  }
  return "?";
}

// ---- reading the asset ----

struct Reader {
  std::string origin;
  std::string problem;

  // Keeps the first problem, which is the most exact one: the general message about a pose entry
  // does not replace what Get or Vec reported just before. Returns false so that a caller can
  // report and leave in one statement.
  bool Fail(std::string what) {
    if (problem.empty()) problem = std::move(what);
    return false;
  }

  // An absent optional key leaves `out` untouched, so the initial value of the field passed in
  // acts as the format's default. A value of the wrong type is a failure even where the key is
  // optional.
  template <class T>
  bool Get(const nlohmann::json& j, const char* key, T& out, bool required, const std::string& where) {
    auto it = j.find(key);
    if (it == j.end()) return required ? Fail(where + ": \"" + key + "\" is missing") : true;
    try {
      out = it->get<T>();
    } catch (const nlohmann::json::exception&) {
      return Fail(where + ": \"" + key + "\" has the wrong type");
    }
    return true;
  }

  // Each element is checked before it is read, because get would throw on a text and nothing here
  // catches it. An absent key leaves `out` as it was.
  bool Vec(const nlohmann::json& j, const char* key, Vector3& out, const std::string& where) {
    auto it = j.find(key);
    if (it == j.end()) return true;
    if (!it->is_array() || it->size() != 3) return Fail(where + ": \"" + key + "\" must hold three numbers");
    for (const auto& n : *it)
      if (!n.is_number()) return Fail(where + ": \"" + key + "\" must hold three numbers");
    out = {(*it)[0].get<float>(), (*it)[1].get<float>(), (*it)[2].get<float>()};
    return true;
  }
};

// Strips blanks only; a tab stays in the name and the parameter is then not found.
std::string_view Trim(std::string_view s) {
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  return s;
}

// "Name" (bool true or trigger set), "!Name" (bool false), "Name > 0.5",
// "Name < 2", "Name == 1", "Name != 0".
bool ParseCondition(const AnimatorController& c, std::string_view text, AnimatorCondition& out,
                    std::string& error) {
  text = Trim(text);
  struct Op {
    std::string_view token;
    AnimatorCondition::Mode mode;
  };
  // The first token of this table that occurs anywhere in the text decides. There is no ">=" here:
  // "Speed >= 1" matches ">", leaves "= 1" as the number and is refused.
  static constexpr Op ops[] = {{"==", AnimatorCondition::Mode::Equals},
                               {"!=", AnimatorCondition::Mode::NotEqual},
                               {">", AnimatorCondition::Mode::Greater},
                               {"<", AnimatorCondition::Mode::Less}};
  std::string_view name = text;
  bool comparison = false;
  for (const Op& op : ops) {
    std::size_t at = text.find(op.token);
    if (at == std::string_view::npos) continue;
    name = Trim(text.substr(0, at));
    std::string_view number = Trim(text.substr(at + op.token.size()));
    float value = 0;
    auto [end, ec] = std::from_chars(number.data(), number.data() + number.size(), value);
    // The whole rest must be a number, so "Speed > 0.5s" is refused instead of being read as 0.5.
    if (ec != std::errc() || end != number.data() + number.size() || number.empty()) {
      error = "condition \"" + std::string(text) + "\" has no number to compare with";
      return false;
    }
    out.mode = op.mode;
    out.threshold = value;
    comparison = true;
    break;
  }
  if (!comparison) {
    out.mode = AnimatorCondition::Mode::If;
    // Looked at only when no comparison was found, so the "!" of "!=" is not taken for a negation.
    // The second Trim lets "! Grounded" pass as well.
    if (!name.empty() && name.front() == '!') {
      out.mode = AnimatorCondition::Mode::IfNot;
      name = Trim(name.substr(1));
    }
  }
  // Stored as an index, so all parameters must have been read before the first condition is
  // parsed.
  out.parameter = c.ParameterIndex(Animator::StringToHash(name));
  if (out.parameter < 0) {
    error = "condition \"" + std::string(text) + "\" names no parameter";
    return false;
  }
  const AnimatorParameterType type = c.parameters[static_cast<std::size_t>(out.parameter)].type;
  using M = AnimatorCondition::Mode;
  // Floats take no equality test, and a trigger can be tested for being set but not for being
  // unset. Holds relies on this check when it picks which field of the value to compare.
  const bool ok = (out.mode == M::If && (type == AnimatorParameterType::Bool || type == AnimatorParameterType::Trigger)) ||
                  (out.mode == M::IfNot && type == AnimatorParameterType::Bool) ||
                  ((out.mode == M::Greater || out.mode == M::Less) &&
                   (type == AnimatorParameterType::Float || type == AnimatorParameterType::Int)) ||
                  ((out.mode == M::Equals || out.mode == M::NotEqual) && type == AnimatorParameterType::Int);
  if (!ok) {
    error = "condition \"" + std::string(text) + "\" does not fit the " + TypeName(type) + " parameter";
    return false;
  }
  return true;
}

// Resolves the destination to an index in the layer, so the layer's list of states must be
// complete by now.
bool ReadTransition(Reader& r, const AnimatorController& c, const AnimatorLayer& layer, const nlohmann::json& j,
                    AnimatorTransition& t, const std::string& where) {
  if (!j.is_object()) return r.Fail(where + ": a transition must be an object");
  std::string to;
  if (!r.Get(j, "to", to, true, where)) return false;
  for (std::size_t i = 0; i < layer.states.size(); ++i)
    if (layer.states[i].name == to) t.destination = static_cast<int>(i);
  if (t.destination < 0) return r.Fail(where + ": no state \"" + to + "\" in layer \"" + layer.name + "\"");
  if (auto it = j.find("exitTime"); it != j.end()) {
    if (!it->is_number()) return r.Fail(where + ": \"exitTime\" must be a number");
    t.hasExitTime = true;
    t.exitTime = it->get<float>();
  }
  if (!r.Get(j, "canTransitionToSelf", t.canTransitionToSelf, false, where)) return false;
  std::vector<std::string> when;
  if (!r.Get(j, "when", when, false, where)) return false;
  for (const std::string& text : when) {
    AnimatorCondition cond;
    std::string error;
    if (!ParseCondition(c, text, cond, error)) return r.Fail(where + ": " + error);
    t.conditions.push_back(cond);
  }
  // Holds finds nothing to refuse in such a transition, so it would be taken on every evaluation.
  if (t.conditions.empty() && !t.hasExitTime)
    return r.Fail(where + ": a transition needs a condition or an exit time");
  return true;
}

bool ReadTransitions(Reader& r, const AnimatorController& c, const AnimatorLayer& layer, const nlohmann::json& j,
                     const char* key, std::vector<AnimatorTransition>& out, const std::string& where) {
  auto list = j.find(key);
  if (list == j.end()) return true;
  if (!list->is_array()) return r.Fail(where + ": \"" + key + "\" must be a list");
  for (const auto& tj : *list) {
    AnimatorTransition t;
    if (!ReadTransition(r, c, layer, tj, t, where + " " + key + " entry")) return false;
    // File order is kept because it is the priority: TryTransitions takes the first entry that
    // holds.
    out.push_back(std::move(t));
  }
  return true;
}

bool ReadEvent(Reader& r, const nlohmann::json& j, AnimationEvent& e, const std::string& where) {
  if (!j.is_object()) return r.Fail(where + ": an event must be an object");
  if (!r.Get(j, "time", e.time, true, where) || !r.Get(j, "function", e.functionName, true, where)) return false;
  if (e.functionName.empty()) return r.Fail(where + ": an event needs a function name");
  // An event carries one argument. If several are given, "float" goes before "int" and "int"
  // before "string", and the others are not looked at.
  if (auto it = j.find("float"); it != j.end()) {
    if (!it->is_number()) return r.Fail(where + ": \"float\" must be a number");
    e.argument = it->get<float>();
  } else if (auto iti = j.find("int"); iti != j.end()) {
    if (!iti->is_number_integer()) return r.Fail(where + ": \"int\" must be a whole number");
    e.argument = iti->get<int>();
  } else if (auto its = j.find("string"); its != j.end()) {
    if (!its->is_string()) return r.Fail(where + ": \"string\" must be a text");
    e.argument = its->get<std::string>();
  }
  return true;
}

}  // namespace

// A second registration under the same name replaces the first. Animators already bound keep the
// behaviours they made, because the factories are called only in Bind.
void RegisterStateMachineBehaviour(std::string name, StateMachineBehaviourFactory factory) {
  Behaviours()[std::move(name)] = std::move(factory);
}

// ---- controller ----

int AnimatorController::ParameterIndex(int nameHash) const {
  // byHash_ holds pairs of hash and index, sorted. Indices start at 0, so searching for the hash
  // with -1 lands on the first pair with that hash, if there is one.
  auto it = std::lower_bound(byHash_.begin(), byHash_.end(), std::pair<int, int>(nameHash, -1));
  return it != byHash_.end() && it->first == nameHash ? it->second : -1;
}

// Compares the short name only, so "Base.Run" is not found here although IsName accepts it.
int AnimatorController::StateIndex(int layer, std::string_view stateName) const {
  if (layer < 0 || layer >= static_cast<int>(layers.size())) return -1;
  const auto& states = layers[static_cast<std::size_t>(layer)].states;
  for (std::size_t i = 0; i < states.size(); ++i)
    if (states[i].name == stateName) return static_cast<int>(i);
  return -1;
}

// Parameters are read first, then all states, then transitions, events and poses, because the
// later parts store indices into the earlier ones. The first problem is logged and gives null, so
// a half-read controller never gets out.
std::shared_ptr<const AnimatorController> AnimatorController::FromJson(const nlohmann::json& json,
                                                                       std::string_view origin) {
  Reader r{std::string(origin), {}};
  auto c = std::make_shared<AnimatorController>();
  auto fail = [&]() -> std::shared_ptr<const AnimatorController> {
    Log::Error("AnimatorController " + r.origin + ": " + r.problem);
    return nullptr;
  };
  if (!json.is_object()) {
    r.Fail("the graph must be an object");
    return fail();
  }
  if (!r.Get(json, "name", c->name, false, "graph")) return fail();
  if (!r.Get(json, "bones", c->bones, false, "graph")) return fail();

  auto params = json.find("parameters");
  if (params == json.end() || !params->is_array()) {
    r.Fail("\"parameters\" must be a list");
    return fail();
  }
  for (const auto& p : *params) {
    AnimatorParameter ap;
    std::string type;
    const std::string where = "parameter " + std::to_string(c->parameters.size());
    if (!p.is_object()) {
      r.Fail(where + " must be an object");
      return fail();
    }
    if (!r.Get(p, "name", ap.name, true, where) || !r.Get(p, "type", type, true, where)) return fail();
    if (type == "float") ap.type = AnimatorParameterType::Float;
    else if (type == "int") ap.type = AnimatorParameterType::Int;
    else if (type == "bool") ap.type = AnimatorParameterType::Bool;
    else if (type == "trigger") ap.type = AnimatorParameterType::Trigger;
    else {
      r.Fail(where + " (\"" + ap.name + "\") has the unknown type \"" + type + "\"");
      return fail();
    }
    // A default must match its type, except that a float also takes a whole number: 1 suits a
    // float, but 1.0 does not suit an int.
    if (auto d = p.find("default"); d != p.end()) {
      if (ap.type == AnimatorParameterType::Bool && d->is_boolean()) ap.defaultBool = d->get<bool>();
      else if (ap.type == AnimatorParameterType::Int && d->is_number_integer()) ap.defaultInt = d->get<int>();
      else if (ap.type == AnimatorParameterType::Float && d->is_number()) ap.defaultFloat = d->get<float>();
      else {
        r.Fail(where + " (\"" + ap.name + "\") has a default that does not fit its type");
        return fail();
      }
    }
    ap.nameHash = Animator::StringToHash(ap.name);
    // Animators address parameters by hash alone, so two names with one hash could not be told
    // apart later.
    if (c->ParameterIndex(ap.nameHash) >= 0) {
      r.Fail("parameter \"" + ap.name + "\" is declared twice (or shares its id with another)");
      return fail();
    }
    c->byHash_.emplace_back(ap.nameHash, static_cast<int>(c->parameters.size()));
    // Sorted after each addition, since the duplicate check for the next parameter already uses
    // the binary search.
    std::sort(c->byHash_.begin(), c->byHash_.end());
    c->parameters.push_back(std::move(ap));
  }

  auto layers = json.find("layers");
  if (layers == json.end() || !layers->is_array() || layers->empty()) {
    r.Fail("\"layers\" must be a list of at least one layer");
    return fail();
  }
  // States first (transitions name them), then everything else.
  for (const auto& lj : *layers) {
    AnimatorLayer layer;
    const std::string where = "layer " + std::to_string(c->layers.size());
    if (!lj.is_object()) {
      r.Fail(where + " must be an object");
      return fail();
    }
    if (!r.Get(lj, "name", layer.name, true, where) || !r.Get(lj, "weight", layer.defaultWeight, false, where))
      return fail();
    auto states = lj.find("states");
    if (states == lj.end() || !states->is_array() || states->empty()) {
      r.Fail(where + ": \"states\" must be a list of at least one state");
      return fail();
    }
    for (const auto& sj : *states) {
      AnimatorState s;
      const std::string sw = where + " state " + std::to_string(layer.states.size());
      if (!sj.is_object()) {
        r.Fail(sw + " must be an object");
        return fail();
      }
      if (!r.Get(sj, "name", s.name, true, sw) || !r.Get(sj, "length", s.length, true, sw) ||
          !r.Get(sj, "loop", s.loop, false, sw) || !r.Get(sj, "speed", s.speed, false, sw))
        return fail();
      if (!r.Get(sj, "clip", s.clip, false, sw)) return fail();
      // Gives each state a clip name, so OverrideClip can address a state without "clip" by the
      // state's own name.
      if (s.clip.empty()) s.clip = s.name;
      // Written as a negated comparison so that NaN fails too. Zero is allowed, and the code that
      // divides by the length handles it separately.
      if (!(s.length >= 0) || !std::isfinite(s.length)) {
        r.Fail(sw + " (\"" + s.name + "\"): the length must be a number of seconds, 0 or more");
        return fail();
      }
      for (const auto& other : layer.states)
        if (other.name == s.name) {
          r.Fail(where + ": the state \"" + s.name + "\" is declared twice");
          return fail();
        }
      s.nameHash = Animator::StringToHash(s.name);
      s.fullPathHash = Animator::StringToHash(layer.name + "." + s.name);
      layer.states.push_back(std::move(s));
    }
    std::string defaultState;
    if (!r.Get(lj, "defaultState", defaultState, false, where)) return fail();
    if (!defaultState.empty()) {
      // Cleared first, so that a name matching no state shows up as a negative index below.
      layer.defaultState = -1;
      for (std::size_t i = 0; i < layer.states.size(); ++i)
        if (layer.states[i].name == defaultState) layer.defaultState = static_cast<int>(i);
      if (layer.defaultState < 0) {
        r.Fail(where + ": the default state \"" + defaultState + "\" is not one of its states");
        return fail();
      }
    }
    c->layers.push_back(std::move(layer));
  }
  for (std::size_t li = 0; li < c->layers.size(); ++li) {
    const auto& lj = (*layers)[li];
    AnimatorLayer& layer = c->layers[li];
    const std::string where = "layer \"" + layer.name + "\"";
    if (!ReadTransitions(r, *c, layer, lj, "anyState", layer.anyStateTransitions, where)) return fail();
    const auto& states = lj["states"];
    for (std::size_t si = 0; si < layer.states.size(); ++si) {
      // The first pass added exactly one state for each entry or gave up, so the same index fits
      // both lists.
      const auto& sj = states[si];
      AnimatorState& s = layer.states[si];
      const std::string sw = where + " state \"" + s.name + "\"";
      std::string speedParameter;
      if (!r.Get(sj, "speedParameter", speedParameter, false, sw)) return fail();
      if (!speedParameter.empty()) {
        // Evaluate multiplies by the float field of this parameter, so another type would supply a
        // number that its setter does not write.
        s.speedParameter = c->ParameterIndex(Animator::StringToHash(speedParameter));
        if (s.speedParameter < 0 ||
            c->parameters[static_cast<std::size_t>(s.speedParameter)].type != AnimatorParameterType::Float) {
          r.Fail(sw + ": the speed parameter \"" + speedParameter + "\" is not a float parameter");
          return fail();
        }
      }
      if (!r.Get(sj, "behaviours", s.behaviours, false, sw)) return fail();
      if (auto ev = sj.find("events"); ev != sj.end()) {
        if (!ev->is_array()) {
          r.Fail(sw + ": \"events\" must be a list");
          return fail();
        }
        for (const auto& ej : *ev) {
          AnimationEvent e;
          if (!ReadEvent(r, ej, e, sw + " event")) return fail();
          s.events.push_back(std::move(e));
        }
        // FireEvents walks this list from the front. The stable sort lets events of equal time
        // fire in the order of the file.
        std::stable_sort(s.events.begin(), s.events.end(),
                         [](const AnimationEvent& a, const AnimationEvent& b) { return a.time < b.time; });
      }
      if (auto pose = sj.find("pose"); pose != sj.end()) {
        if (!pose->is_array()) {
          r.Fail(sw + ": \"pose\" must be a list");
          return fail();
        }
        for (const auto& pj : *pose) {
          BonePose bp;
          std::string bone;
          if (!pj.is_object() || !r.Get(pj, "bone", bone, true, sw + " pose") ||
              !r.Vec(pj, "euler", bp.euler, sw + " pose") || !r.Vec(pj, "swing", bp.swing, sw + " pose")) {
            r.Fail(sw + ": a pose entry must be an object with a bone");
            return fail();
          }
          auto it = std::find(c->bones.begin(), c->bones.end(), bone);
          if (it == c->bones.end()) {
            r.Fail(sw + ": the pose names the bone \"" + bone + "\", which \"bones\" does not list");
            return fail();
          }
          // Bind fills bones_ in the order of this list, so the index serves for both.
          bp.bone = static_cast<int>(it - c->bones.begin());
          s.pose.push_back(bp);
        }
      }
      if (!ReadTransitions(r, *c, layer, sj, "transitions", s.transitions, sw)) return fail();
    }
  }
  return c;
}

std::shared_ptr<const AnimatorController> AnimatorController::Load(std::string_view assetPath) {
  auto json = Assets::LoadJson(assetPath);
  if (!json) {
    Log::Error("AnimatorController: no animation graph at \"" + std::string(assetPath) + "\"");
    return nullptr;
  }
  return FromJson(*json, assetPath);
}

// Takes "Run" as well as "Base.Run" for the state Run of the layer Base. An info without a state
// matches nothing, whatever its hashes hold.
bool AnimatorStateInfo::IsName(std::string_view name) const {
  const int h = Animator::StringToHash(name);
  return state && (h == shortNameHash || h == fullPathHash);
}

// ---- animator ----

int Animator::StringToHash(std::string_view name) {
  // This is 32-bit FNV-1a over the bytes, so upper and lower case give different ids. The bytes
  // are read as unsigned because a signed char would spread its sign over the upper bits. The
  // result may be negative and is still a valid id.
  std::uint32_t h = 2166136261u;
  for (unsigned char ch : name) {
    h ^= ch;
    h *= 16777619u;
  }
  return static_cast<int>(h);
}

// Copies the setup but not the running state: values, layer runs, behaviours and bone bindings are
// left out, since the bones must be looked up under the copy's own object. Bind builds them there.
Animator::Animator(const Animator& other)
    : Cloneable<Animator>(other),
      speed(other.speed),
      controller_(other.controller_),
      overrides_(other.overrides_),
      recording_(other.recording_) {}

Animator::~Animator() = default;

void Animator::SetController(std::shared_ptr<const AnimatorController> controller) {
  // Bind takes the current rotations as the rest pose, so the old graph's pose has to be undone
  // first or it would become the new rest.
  for (BoneBinding& b : bones_)
    if (Transform* t = b.transform.Get()) t->SetLocalRotation(b.rest);
  controller_ = std::move(controller);
  overrides_.clear();  // they named the old graph's clips
  // Tells a RunHooks or FireEvents loop further up the stack that its graph is gone and that it
  // must stop.
  ++epoch_;
  bound_ = false;
  eventsFired_.clear();
  stateChanges_.clear();
  if (gameObject()) Bind();
}

void Animator::Awake() {
  // Play, OverrideClip or SetController may have bound it already, and binding again would reset
  // what was set since.
  if (!bound_) Bind();
}

// Rebuilds everything derived from the controller, starting from empty lists, so it can run more
// than once. Parameters return to their defaults and the bones' present rotations become the rest
// pose; a caller that has already posed the bones must put them back first.
void Animator::Bind() {
  bound_ = true;
  values_.clear();
  layers_.clear();
  bones_.clear();
  // A hook of the old graph may be running (it asked for the change): its
  // behaviours live until the next evaluation.
  for (auto& list : behaviours_)
    for (auto& b : list) retired_.push_back(std::move(b));
  behaviours_.clear();
  stateOffset_.clear();
  // Not on an object yet (a copy being made): it binds when it wakes.
  if (!gameObject()) bound_ = false;
  if (!controller_ || !bound_) return;
  for (const AnimatorParameter& p : controller_->parameters) {
    Value v;
    v.f = p.defaultFloat;
    v.i = p.defaultInt;
    v.b = p.defaultBool;
    values_.push_back(v);
  }
  for (const AnimatorLayer& l : controller_->layers) {
    LayerRun run;
    run.weight = l.defaultWeight;
    layers_.push_back(run);
    // behaviours_ is one flat list over all layers, and a state's place in it is its layer's
    // offset plus its index. Layers of three and two states get the offsets 0 and 3, so state 1 of
    // layer 1 is entry 4.
    stateOffset_.push_back(behaviours_.size());
    for (const AnimatorState& s : l.states) {
      std::vector<std::unique_ptr<StateMachineBehaviour>> made;
      for (const std::string& name : s.behaviours) {
        auto it = Behaviours().find(name);
        if (it == Behaviours().end()) {
          Log::Warning("Animator: no state behaviour \"" + name + "\" (state \"" + s.name + "\")");
          continue;
        }
        // A factory may return null, which simply adds no behaviour.
        if (auto b = it->second()) made.push_back(std::move(b));
      }
      // Added even when empty, as the flat index needs one entry for each state.
      behaviours_.push_back(std::move(made));
    }
  }
  for (const std::string& path : controller_->bones) {
    Transform* t = transform() ? transform()->Find(path) : nullptr;
    if (!t) Log::Warning("Animator: bone \"" + path + "\" not found under " + gameObject()->Name());
    // A missing bone still takes its place, or the indices in the poses would point at the wrong
    // bones. Its empty reference is skipped when rotations are written.
    bones_.push_back({Ref<Transform>(t), t ? t->localRotation() : Quaternion::Identity()});
  }
  // Has to come last, because it needs the offsets and the number of states.
  ResolveOverrides();
}

// Prepares overrides for quick use: bone paths become indices into this graph's bones, and
// overrideOf_ maps each flat state index to an entry of overrides_, or to -1 for the graph's own
// clip.
void Animator::ResolveOverrides() {
  // behaviours_ has one entry for each state, so its size is the number of states.
  overrideOf_.assign(behaviours_.size(), -1);
  if (!controller_) return;
  for (std::size_t o = 0; o < overrides_.size(); ++o) {
    ClipOverride& entry = overrides_[o];
    entry.pose.clear();
    for (const AnimationClip::Bone& bone : entry.clip->pose) {
      auto it = std::find(controller_->bones.begin(), controller_->bones.end(), bone.path);
      if (it == controller_->bones.end()) {
        Log::Warning("Animator: the clip \"" + entry.clip->name + "\" poses the bone \"" + bone.path +
                     "\", which the graph does not list; skipped");
        continue;
      }
      entry.pose.push_back({static_cast<int>(it - controller_->bones.begin()), bone.euler, bone.swing});
    }
    // One override serves every state that plays the clip, in whichever layer.
    for (std::size_t l = 0; l < controller_->layers.size(); ++l)
      for (std::size_t st = 0; st < controller_->layers[l].states.size(); ++st)
        if (controller_->layers[l].states[st].clip == entry.name) overrideOf_[stateOffset_[l] + st] = static_cast<int>(o);
  }
}

bool Animator::OverrideClip(std::string_view name, std::shared_ptr<const AnimationClip> clip) {
  if (!bound_) Bind();
  bool played = false;
  if (controller_)
    for (const AnimatorLayer& l : controller_->layers)
      for (const AnimatorState& st : l.states) played = played || st.clip == name;
  if (!played) {
    Log::Warning("Animator: no state of " + (controller_ ? "\"" + controller_->name + "\"" : std::string("an animator without a graph")) +
                 " plays the clip \"" + std::string(name) + "\"; nothing replaced");
    return false;
  }
  // Removing the old entry first keeps at most one override for a name. A null clip therefore just
  // brings back the graph's own motion.
  std::erase_if(overrides_, [name](const ClipOverride& o) { return o.name == name; });
  if (clip) overrides_.push_back({std::string(name), std::move(clip), {}});
  // The erase may have shifted entries that overrideOf_ refers to by index, so the table is made
  // anew. An unbound animator gets this from Bind later.
  if (bound_) ResolveOverrides();
  return true;
}

// Gives the replacing clip's name where there is an override. The view points into that clip or
// the graph, so it must not be kept across a change of either.
std::string_view Animator::CurrentClipName(int layer) const {
  const AnimatorStateInfo info = Info(layer);
  if (!info.state) return {};
  const std::size_t flat =
      stateOffset_[static_cast<std::size_t>(layer)] + static_cast<std::size_t>(layers_[static_cast<std::size_t>(layer)].state);
  const int o = flat < overrideOf_.size() ? overrideOf_[flat] : -1;
  return o >= 0 ? std::string_view(overrides_[static_cast<std::size_t>(o)].clip->name) : std::string_view(info.state->clip);
}

// The one place where an override takes effect. It replaces length, loop and pose, while speed,
// events and transitions stay those of the graph's state. The pose pointer is good only until the
// overrides or the graph change.
Animator::Motion Animator::MotionOf(int layer, int state) const {
  const std::size_t flat = stateOffset_[static_cast<std::size_t>(layer)] + static_cast<std::size_t>(state);
  if (const int o = flat < overrideOf_.size() ? overrideOf_[flat] : -1; o >= 0) {
    const ClipOverride& entry = overrides_[static_cast<std::size_t>(o)];
    return {entry.clip->length, entry.clip->loop, &entry.pose};
  }
  const AnimatorState& s = controller_->layers[static_cast<std::size_t>(layer)].states[static_cast<std::size_t>(state)];
  return {s.length, s.loop, &s.pose};
}

// Starts the same graph afresh, with default parameters and new behaviours. Unlike SetController
// it keeps the clip overrides.
void Animator::Rebind() {
  if (bound_) {
    for (BoneBinding& b : bones_)
      if (Transform* t = b.transform.Get()) t->SetLocalRotation(b.rest);
  }
  Bind();
}

// Gives the index to write to, or -1 if the id is unknown or of another type; SetBool on a trigger
// is refused, for example. Each id is warned about once, so a call made every frame does not flood
// the log.
int Animator::Writable(int id, AnimatorParameterType type) const {
  const int index = controller_ ? controller_->ParameterIndex(id) : -1;
  const bool fits = index >= 0 && controller_->parameters[static_cast<std::size_t>(index)].type == type;
  if (fits && static_cast<std::size_t>(index) < values_.size()) return index;
  // Values do not exist before binding, so such a write is dropped without a warning.
  if (!bound_) return -1;  // not on an object yet
  if (controller_ && std::find(warned_.begin(), warned_.end(), id) == warned_.end()) {
    warned_.push_back(id);
    const std::string owner = gameObject() ? gameObject()->Name() : std::string("?");
    if (index < 0)
      Log::Warning("Animator on " + owner + ": no parameter with id " + std::to_string(id));
    else
      Log::Warning("Animator on " + owner + ": parameter \"" + controller_->parameters[static_cast<std::size_t>(index)].name +
                   "\" is not a " + TypeName(type));
  }
  return -1;
}

// Keeps each value as a float, with 1 and 0 for bools and triggers. Consume does not come through
// here, so a trigger used up by a transition leaves no entry.
void Animator::Record(int index, float value) {
  if (!recording_) return;
  const AnimatorParameter& p = controller_->parameters[static_cast<std::size_t>(index)];
  history_.push_back({Time::FrameCount(), p.name, p.type, value});
}

void Animator::SetFloat(int id, float value) {
  if (int i = Writable(id, AnimatorParameterType::Float); i >= 0) {
    values_[static_cast<std::size_t>(i)].f = value;
    Record(i, value);
  }
}
void Animator::SetInteger(int id, int value) {
  if (int i = Writable(id, AnimatorParameterType::Int); i >= 0) {
    values_[static_cast<std::size_t>(i)].i = value;
    Record(i, static_cast<float>(value));
  }
}
void Animator::SetBool(int id, bool value) {
  if (int i = Writable(id, AnimatorParameterType::Bool); i >= 0) {
    values_[static_cast<std::size_t>(i)].b = value;
    Record(i, value ? 1.0f : 0.0f);
  }
}
// The trigger stays set, over many frames if need be, until a transition that tests it is taken or
// ResetTrigger clears it. Setting it twice before that counts once.
void Animator::SetTrigger(int id) {
  if (int i = Writable(id, AnimatorParameterType::Trigger); i >= 0) {
    values_[static_cast<std::size_t>(i)].b = true;
    Record(i, 1);
  }
}
void Animator::ResetTrigger(int id) {
  if (int i = Writable(id, AnimatorParameterType::Trigger); i >= 0) {
    values_[static_cast<std::size_t>(i)].b = false;
    Record(i, 0);
  }
}

// Does not check the type: asking for an int parameter reads its float field, which SetInteger
// does not touch. An unknown id or an unbound animator gives 0 without a warning.
float Animator::GetFloat(int id) const {
  const int i = controller_ ? controller_->ParameterIndex(id) : -1;
  return i >= 0 && static_cast<std::size_t>(i) < values_.size() ? values_[static_cast<std::size_t>(i)].f : 0.0f;
}
int Animator::GetInteger(int id) const {
  const int i = controller_ ? controller_->ParameterIndex(id) : -1;
  return i >= 0 && static_cast<std::size_t>(i) < values_.size() ? values_[static_cast<std::size_t>(i)].i : 0;
}
// Works for triggers too, which read true until they are consumed or reset.
bool Animator::GetBool(int id) const {
  const int i = controller_ ? controller_->ParameterIndex(id) : -1;
  return i >= 0 && static_cast<std::size_t>(i) < values_.size() && values_[static_cast<std::size_t>(i)].b;
}
bool Animator::HasParameter(int id) const { return controller_ && controller_->ParameterIndex(id) >= 0; }

// Counts the graph's layers even before binding, when layers_ is still empty and GetLayerWeight
// answers 0.
int Animator::layerCount() const { return controller_ ? static_cast<int>(controller_->layers.size()) : 0; }

int Animator::GetLayerIndex(std::string_view layerName) const {
  for (int i = 0; i < layerCount(); ++i)
    if (controller_->layers[static_cast<std::size_t>(i)].name == layerName) return i;
  return -1;
}

float Animator::GetLayerWeight(int layer) const {
  return layer >= 0 && layer < static_cast<int>(layers_.size()) ? layers_[static_cast<std::size_t>(layer)].weight : 0.0f;
}

// The weight of layer 0 is stored but has no effect, since ApplyPose applies that layer in full.
void Animator::SetLayerWeight(int layer, float weight) {
  if (layer >= 0 && layer < static_cast<int>(layers_.size())) layers_[static_cast<std::size_t>(layer)].weight = Clamp01(weight);
}

AnimatorStateInfo Animator::Info(int layer) const {
  AnimatorStateInfo info;
  if (layer < 0 || layer >= static_cast<int>(layers_.size())) return info;
  const LayerRun& run = layers_[static_cast<std::size_t>(layer)];
  if (run.state < 0) return info;
  const AnimatorState& s = controller_->layers[static_cast<std::size_t>(layer)].states[static_cast<std::size_t>(run.state)];
  info.state = &s;
  info.shortNameHash = s.nameHash;
  info.fullPathHash = s.fullPathHash;
  const Motion m = MotionOf(layer, run.state);
  info.length = m.length;
  info.loop = m.loop;
  // Not wrapped for loops: 3 seconds into a state of 2 seconds gives 1.5. A state without length
  // reads 0 on entry and 1 once time has passed.
  info.normalizedTime = m.length > 0 ? static_cast<float>(run.time / m.length) : (run.time > 0 ? 1.0f : 0.0f);
  return info;
}

AnimatorStateInfo Animator::GetCurrentAnimatorStateInfo(int layer) const { return Info(layer); }

std::string_view Animator::CurrentStateName(int layer) const {
  const AnimatorStateInfo info = Info(layer);
  return info.state ? std::string_view(info.state->name) : std::string_view();
}

bool Animator::IsPlaying(std::string_view stateName, int layer) const { return CurrentStateName(layer) == stateName; }

// Runs one kind of hook on every behaviour of a state. They all get the same info, taken before
// the first of them ran. False means that the animator is gone or has another graph.
bool Animator::RunHooks(int layer, int state, Hook hook) {
  const std::size_t flat = stateOffset_[static_cast<std::size_t>(layer)] + static_cast<std::size_t>(state);
  if (behaviours_[flat].empty()) return true;
  const AnimatorStateInfo info = Info(layer);
  // The id and the epoch are copied to locals because the object itself may not survive a hook.
  const ObjectId self = Id();
  const std::uint64_t epoch = epoch_;
  // A hook may destroy the animator or give it another graph: stop then.
  for (std::size_t i = 0; i < behaviours_[flat].size(); ++i) {
    StateMachineBehaviour& b = *behaviours_[flat][i];
    if (hook == Hook::Enter) b.OnStateEnter(*this, info, layer);
    else if (hook == Hook::Update) b.OnStateUpdate(*this, info, layer);
    else b.OnStateExit(*this, info, layer);
    // The order matters: epoch_ is a member and may be read only once the animator is known to be
    // alive.
    if (!Object::IsAlive(self) || epoch != epoch_) return false;
  }
  return true;
}

// A layer that has not entered a state yet has nothing to leave, which counts as success.
bool Animator::Exit(int layer) {
  const LayerRun& run = layers_[static_cast<std::size_t>(layer)];
  return run.state < 0 || RunHooks(layer, run.state, Hook::Exit);
}

bool Animator::Enter(int layer, int state, double normalizedTime) {
  LayerRun& run = layers_[static_cast<std::size_t>(layer)];
  // State and time are set before the hook runs, so OnStateEnter already sees the new state.
  run.state = state;
  // Kept in seconds: starting at 0.5 in a state of 2 seconds sets 1 second.
  run.time = std::max(0.0, normalizedTime) * MotionOf(layer, state).length;
  // With -1 an event at time 0 still lies ahead and will fire. A start at 0.5 passes over the
  // events up to 0.5.
  run.previousNormalized = normalizedTime > 0 ? normalizedTime : -1;
  return RunHooks(layer, state, Hook::Enter);
}

bool Animator::Play(std::string_view stateName, int layer, float normalizedTime) {
  if (!bound_) Bind();
  if (!bound_) return false;
  const int state = controller_ ? controller_->StateIndex(layer, stateName) : -1;
  if (state < 0) {
    Log::Warning("Animator.Play: no state \"" + std::string(stateName) + "\" in layer " + std::to_string(layer));
    return false;
  }
  // Noted before the hooks, after which the old name is overwritten or the animator may be gone.
  // The entry stays until the next Evaluate clears the list.
  stateChanges_.push_back({layer, std::string(CurrentStateName(layer)), std::string(stateName)});
  // If the exit hook ended the animator or its graph, nothing is entered. The result is still
  // true, as it only says that the state was found.
  if (Exit(layer)) Enter(layer, state, normalizedTime);
  return true;
}

// Fires the events after `from` and up to `to`, both counted in lengths of the state, so an event
// at 0.5 in a clip of 2 seconds comes after 1 second. An event fires at most once in a call, even
// if a long frame spans several loops.
bool Animator::FireEvents(int layer, double from, double to) {
  const LayerRun& run = layers_[static_cast<std::size_t>(layer)];
  const AnimatorState& s = controller_->layers[static_cast<std::size_t>(layer)].states[static_cast<std::size_t>(run.state)];
  // A frame in which no time passes leaves both ends equal and so repeats nothing.
  if (s.events.empty() || !(to > from)) return true;
  const bool loop = MotionOf(layer, run.state).loop;
  // Shifted by a hair: summed frame times fall a few ulps short of a mark.
  from += kTimeTolerance;
  to += kTimeTolerance;
  const ObjectId self = Id();
  const std::uint64_t epoch = epoch_;
  for (const AnimationEvent& e : s.events) {
    const double t = e.time;
    bool fires;
    if (loop) {
      // The last repetition of the event at or before `to`.
      const double k = std::floor(to - t);
      // For an event at 0.25 and a frame from 0.9 to 1.3, k is 1 and 1.25 lies after 0.9, so it
      // fires; from 1.3 to 1.6 k is still 1 and it does not. A negative k means the event has not
      // been reached for the first time, which matters when `from` is -1.
      fires = k >= 0 && t + k > from;
    } else {
      // Time runs on past the end of a state that does not loop, so each event is passed only
      // once.
      fires = t > from && t <= to;
    }
    if (!fires) continue;
    // Recorded before the message goes out, because the receiver may destroy this animator.
    eventsFired_.push_back({layer, s.name, e.functionName});
    if (GameObject* go = gameObject()) go->SendMessage(e.functionName, e.argument, SendMessageOptions::DontRequireReceiver);
    // The list being walked belongs to the graph, which may have been freed along with its last
    // owner.
    if (!Object::IsAlive(self) || epoch != epoch_) return false;
  }
  return true;
}

// The exit time and all conditions must hold together; alternatives are written as separate
// transitions.
bool Animator::Holds(const AnimatorTransition& t, const LayerRun& run, float length) const {
  if (t.hasExitTime) {
    const double normalized = length > 0 ? run.time / length : (run.time > 0 ? 1.0 : 0.0);
    // The time is not wrapped, so in a looping state an exit time of 0.75 holds at every moment
    // after the first 0.75, not once in each pass.
    if (normalized + kTimeTolerance < t.exitTime) return false;
  }
  for (const AnimatorCondition& c : t.conditions) {
    const Value& v = values_[static_cast<std::size_t>(c.parameter)];
    const AnimatorParameterType type = controller_->parameters[static_cast<std::size_t>(c.parameter)].type;
    const float number = type == AnimatorParameterType::Int ? static_cast<float>(v.i) : v.f;
    bool ok = false;
    switch (c.mode) {
      case AnimatorCondition::Mode::If: ok = v.b; break;
      case AnimatorCondition::Mode::IfNot: ok = !v.b; break;
      case AnimatorCondition::Mode::Greater: ok = number > c.threshold; break;
      case AnimatorCondition::Mode::Less: ok = number < c.threshold; break;
      case AnimatorCondition::Mode::Equals: ok = v.i == static_cast<int>(c.threshold); break;
      case AnimatorCondition::Mode::NotEqual: ok = v.i != static_cast<int>(c.threshold); break;
    }
    if (!ok) return false;
  }
  return true;
}

// Clears only the triggers that the taken transition tests. The values are shared by all layers,
// so a lower layer can use up a trigger before a higher one sees it.
void Animator::Consume(const AnimatorTransition& t) {
  for (const AnimatorCondition& c : t.conditions)
    if (controller_->parameters[static_cast<std::size_t>(c.parameter)].type == AnimatorParameterType::Trigger)
      values_[static_cast<std::size_t>(c.parameter)].b = false;
}

bool Animator::TryTransitions(int layer) {
  // False when a hook or an event destroyed the animator or swapped its graph.
  const AnimatorLayer& l = controller_->layers[static_cast<std::size_t>(layer)];
  LayerRun& run = layers_[static_cast<std::size_t>(layer)];
  const AnimatorState& current = l.states[static_cast<std::size_t>(run.state)];
  const float length = MotionOf(layer, run.state).length;
  const AnimatorTransition* chosen = nullptr;
  for (const AnimatorTransition& t : l.anyStateTransitions) {
    // Without this, a bool that stays true would restart its state on every evaluation.
    if (t.destination == run.state && !t.canTransitionToSelf) continue;
    if (Holds(t, run, length)) {
      chosen = &t;
      break;
    }
  }
  if (!chosen)
    for (const AnimatorTransition& t : current.transitions)
      if (Holds(t, run, length)) {
        chosen = &t;
        break;
      }
  if (!chosen) return true;
  // Done before the hooks, so a trigger that one of them sets again is not wiped.
  Consume(*chosen);
  // Copied because `chosen` points into the graph, which the exit hook may replace.
  const int destination = chosen->destination;
  stateChanges_.push_back({layer, current.name, l.states[static_cast<std::size_t>(destination)].name});
  if (!Exit(layer) || !Enter(layer, destination, 0)) return false;
  // Events at the very start of the new state fire now, and only now.
  if (!FireEvents(layer, -1, 0)) return false;
  // Moves the mark from -1 to 0, so the next Evaluate begins after the events just fired.
  layers_[static_cast<std::size_t>(layer)].previousNormalized = 0;
  return true;
}

void Animator::ApplyPose() {
  // Layer by layer over each state's own pose list (the first entry for a
  // bone counts), rather than searching every list for every bone.
  const std::size_t count = bones_.size();
  posed_.resize(count);
  // Starting from rest lets a bone that no active state poses return to it, instead of keeping the
  // last frame's rotation.
  for (std::size_t b = 0; b < count; ++b) posed_[b] = bones_[b].rest;
  for (std::size_t l = 0; l < layers_.size(); ++l) {
    const LayerRun& run = layers_[l];
    // Layer 0 is the base and is applied whatever its weight; higher layers need a weight above 0.
    if (run.state < 0 || (l > 0 && run.weight <= 0)) continue;
    const Motion m = MotionOf(static_cast<int>(l), run.state);
    if (m.pose->empty()) continue;
    const double normalized = m.length > 0 ? run.time / m.length : 1.0;
    // One full wave for each pass: 0 at the start, 1 at a quarter, -1 at three quarters. An euler
    // angle of 10 with a swing of 20 thus goes from 10 to 30, then down to -10 and back.
    const float wave = static_cast<float>(std::sin(kTwoPi * normalized));
    seen_.assign(count, 0);
    for (const BonePose& p : *m.pose) {
      if (p.bone < 0 || static_cast<std::size_t>(p.bone) >= count) continue;
      const auto b = static_cast<std::size_t>(p.bone);
      if (seen_[b]) continue;
      seen_[b] = 1;
      const Vector3 e = p.euler + p.swing * wave;
      // Built on the rest rotation and not on the bone's current one, so offsets do not add up
      // from frame to frame.
      const Quaternion posed = bones_[b].rest * Quaternion::Euler(e.x, e.y, e.z);
      // Each higher layer blends from the result of the layers below it: at weight 0.5 the bone
      // ends halfway between that and its own pose.
      posed_[b] = l == 0 ? posed : Slerp(posed_[b], posed, run.weight);
    }
  }
  for (std::size_t b = 0; b < count; ++b)
    if (Transform* t = bones_[b].transform.Get()) t->SetLocalRotation(posed_[b]);
}

void Animator::Evaluate(float dt) {
  retired_.clear();
  eventsFired_.clear();
  stateChanges_.clear();
  if (!bound_) Bind();
  if (!controller_) return;
  // Negative and NaN steps both become 0. Hooks and transitions still run, so a changed parameter
  // takes effect even without time passing.
  if (!(dt > 0)) dt = 0;
  for (std::size_t li = 0; li < layers_.size(); ++li) {
    const int layer = static_cast<int>(li);
    if (layers_[li].state < 0) {
      const int first = controller_->layers[li].defaultState;
      stateChanges_.push_back({layer, "", controller_->layers[li].states[static_cast<std::size_t>(first)].name});
      if (!Enter(layer, first, 0)) return;
    }
    LayerRun& run = layers_[li];
    const AnimatorState& s = controller_->layers[li].states[static_cast<std::size_t>(run.state)];
    float rate = s.speed * speed;
    // The three factors multiply: state speed 2, animator speed 0.5 and a parameter of 3 give 3.
    if (s.speedParameter >= 0) rate *= values_[static_cast<std::size_t>(s.speedParameter)].f;
    // States do not play backwards; a negative rate holds them where they are.
    run.time += static_cast<double>(dt) * std::max(0.0f, rate);
    const float length = MotionOf(layer, run.state).length;
    // A state without length counts as played through at once, so its events up to time 1 fire in
    // its first evaluation.
    const double normalized = length > 0 ? run.time / length : 1.0;
    if (!FireEvents(layer, run.previousNormalized, normalized)) return;
    layers_[li].previousNormalized = normalized;
    // Comes before the transitions, so a parameter set in OnStateUpdate can change the state in
    // the same evaluation.
    if (!RunHooks(layer, layers_[li].state, Hook::Update)) return;
    if (!TryTransitions(layer)) return;
  }
  // Waits until all layers have moved, so a state entered just now is already the one that is
  // shown.
  ApplyPose();
}

void Animator::Update() { Evaluate(Time::DeltaTime()); }

}  // namespace engine
