/*
 * Turns a JSON description into a tree of objects under an inactive holder, ready to be copied.
 * Build registers the engine's readers, lets MakeTree check and create the objects, then passes
 * the components of the listed objects to the reader for their type. A reader pulls values through
 * PrefabSettings, which notes the keys asked for and the first problem; Done must come after the
 * reader, as it reports the keys left over. One error string runs through these stages, and once
 * it is set Build logs it and destroys the tree. Load adds a cache by asset path.
 */
#include "engine/objects/prefab.h"

#include <algorithm>
#include <map>
#include <memory>

#include "engine/files/assets.h"
#include "engine/render/disc_renderer.h"
#include "engine/app/log.h"
#include "engine/render/particles.h"
#include "engine/physics/physics.h"
#include "engine/render/renderer.h"
#include "engine/ui/graphic.h"
#include "engine/objects/world.h"

namespace engine {

namespace {

// Created on first use, so a registration made during static initialisation finds the map ready.
// std::less<> allows lookups by string_view without building a string.
std::map<std::string, Prefabs::ComponentReader, std::less<>>& Readers() {
  static auto* readers = new std::map<std::string, Prefabs::ComponentReader, std::less<>>();
  return *readers;
}

// Holds Refs, not plain pointers: a template that was destroyed reads as null, and Load then
// builds it again.
std::map<std::string, Ref<GameObject>, std::less<>>& Cache() {
  static auto* cache = new std::map<std::string, Ref<GameObject>, std::less<>>();
  return *cache;
}

bool ReadParticleSystem(GameObject& go, PrefabSettings& s) {
  auto* ps = go.AddComponent<ParticleSystem>();
  auto& m = ps->main;
  Vector3 size3{1, 1, 1};
  // Vec3 also succeeds when the key is absent, so presence is noted separately; otherwise every
  // system would be switched to three-axis sizes.
  bool has3 = s.json().contains("startSizeMultiplier");
  // The chain stops at the first bad value. The keys after it stay unread, but Done looks for
  // unknown keys only when no problem is recorded, so the real cause is reported.
  bool ok = s.Float("duration", m.duration) && s.Bool("loop", m.loop) && s.Float("startDelay", m.startDelay) &&
            s.Float("startLifetime", m.startLifetime) && s.Float("startSize", m.startSize) &&
            s.Vec3("startSizeMultiplier", size3) && s.Colour("startColor", m.startColor) &&
            s.Float("simulationSpeed", m.simulationSpeed) && s.Int("maxParticles", m.maxParticles) &&
            s.Bool("playOnAwake", m.playOnAwake) && s.Float("rate", ps->emission.rateOverTime) &&
            s.Bool("emission", ps->emission.enabled);
  if (has3) {
    m.startSize3D = true;
    m.startSizeXMultiplier = size3.x;
    m.startSizeYMultiplier = size3.y;
    m.startSizeZMultiplier = size3.z;
  }
  if (auto it = s.json().find("bursts"); ok && it != s.json().end()) {
    // This list is parsed by hand, so without the mark Done would call "bursts" an unknown
    // setting.
    s.MarkRead("bursts");
    if (!it->is_array()) return s.Fail("\"bursts\" must be a list of [time, count]");
    for (const auto& b : *it) {
      if (!b.is_array() || b.size() != 2 || !b[0].is_number() || !b[1].is_number_integer())
        return s.Fail("\"bursts\" must be a list of [time, count]");
      ps->emission.bursts.push_back({b[0].get<float>(), b[1].get<int>()});
    }
  }
  // A template never plays; its copies do when they wake.
  ps->Stop(false, ParticleSystem::StopBehavior::StopEmittingAndClear);
  return ok;
}

template <class R>
bool ReadRenderer(GameObject& go, PrefabSettings& s) {
  auto* r = go.AddComponent<R>();
  bool enabled = true;
  if (!s.Material("material", r->sharedMaterial) || !s.Bool("enabled", enabled)) return false;
  r->SetEnabled(enabled);
  // Only this kind asks for "velocityScale"; on the other renderers the key stays unread and Done
  // refuses it.
  if constexpr (std::is_same_v<R, ParticleSystemRenderer>) return s.Float("velocityScale", r->velocityScale);
  return true;
}

bool ReadCanvas(GameObject& go, PrefabSettings& s) {
  auto* c = go.AddComponent<Canvas>();
  std::string mode = "overlay";
  if (!s.Text("renderMode", mode) || !s.Float("planeDistance", c->planeDistance)) return false;
  if (mode == "overlay") c->renderMode = Canvas::RenderMode::ScreenSpaceOverlay;
  else if (mode == "camera") c->renderMode = Canvas::RenderMode::ScreenSpaceCamera;
  else if (mode == "world") c->renderMode = Canvas::RenderMode::WorldSpace;
  else return s.Fail("\"renderMode\" must be overlay, camera or world");
  return true;
}

bool ReadImage(GameObject& go, PrefabSettings& s) {
  auto* i = go.AddComponent<Image>();
  MaterialPtr material;
  std::string sprite = i->sprite;
  if (!s.Text("sprite", sprite) || !s.Colour("color", i->color) || !s.Material("material", material)) return false;
  i->sprite = sprite;
  // A null material means the key was absent, and the image then keeps the one it has.
  if (material) i->SetMaterial(material);
  return true;
}

bool ReadSphereCollider(GameObject& go, PrefabSettings& s) {
  auto* c = go.AddComponent<SphereCollider>();
  // The locals start from the new collider's own values, so a key left out changes nothing when
  // they are written back through the setters.
  float radius = c->radius();
  Vector3 center = c->center();
  bool trigger = false, enabled = true;
  if (!s.Float("radius", radius) || !s.Vec3("center", center) || !s.Bool("isTrigger", trigger) ||
      !s.Bool("enabled", enabled))
    return false;
  // The negated test refuses NaN as well as negatives; a radius of 0 passes, while a mass of 0
  // does not.
  if (!(radius >= 0)) return s.Fail("\"radius\" must not be negative");
  c->SetRadius(radius);
  c->SetCenter(center);
  c->SetIsTrigger(trigger);
  c->SetEnabled(enabled);
  return true;
}

bool ReadRigidbody(GameObject& go, PrefabSettings& s) {
  auto* b = go.AddComponent<Rigidbody>();
  float mass = b->mass();
  if (!s.Bool("isKinematic", b->isKinematic) || !s.Float("mass", mass)) return false;
  if (!(mass > 0)) return s.Fail("\"mass\" must be above 0");
  b->SetMass(mass);
  return true;
}

// The static's initialiser runs once, at the first Build. A kind registered under one of these
// names before that is replaced here; one registered afterwards replaces the engine's.
void RegisterEngineKinds() {
  static const bool done = [] {
    Prefabs::RegisterComponent("SphereCollider", ReadSphereCollider);
    Prefabs::RegisterComponent("Rigidbody", ReadRigidbody);
    Prefabs::RegisterComponent("DiscRenderer", ReadRenderer<DiscRenderer>);
    Prefabs::RegisterComponent("ParticleSystem", ReadParticleSystem);
    Prefabs::RegisterComponent("ParticleSystemRenderer", ReadRenderer<ParticleSystemRenderer>);
    Prefabs::RegisterComponent("MeshRenderer", ReadRenderer<MeshRenderer>);
    Prefabs::RegisterComponent("SkinnedMeshRenderer", ReadRenderer<SkinnedMeshRenderer>);
    Prefabs::RegisterComponent("Canvas", ReadCanvas);
    Prefabs::RegisterComponent("Image", ReadImage);
    return true;
  }();
  (void)done;
}

// An absent key is a success and leaves out at the caller's default, here zero or a scale of 1.
bool ReadVec(const nlohmann::json& j, const char* key, Vector3& out, std::string& error) {
  auto it = j.find(key);
  if (it == j.end()) return true;
  if (!it->is_array() || it->size() != 3 || !(*it)[0].is_number() || !(*it)[1].is_number() || !(*it)[2].is_number()) {
    error = std::string("\"") + key + "\" must hold three numbers";
    return false;
  }
  out = {(*it)[0].get<float>(), (*it)[1].get<float>(), (*it)[2].get<float>()};
  return true;
}

struct Pending {
  GameObject* object;
  // Points into the JSON given to Build, which must outlive the list.
  const nlohmann::json* node;
  std::string path;
};

// Makes the objects of a tree; its components come later.
GameObject* MakeTree(const nlohmann::json& node, Transform* parent, const std::string& path,
                     std::vector<Pending>& pending, std::string& error) {
  static const char* kKeys[] = {"name", "tag", "position", "euler", "scale", "active", "components", "children"};
  if (!node.is_object()) {
    error = path + ": an object must be described by an object";
    return nullptr;
  }
  // Keys and name are checked before anything is created, so these failures return nullptr and
  // leave nothing to clean up for this node.
  for (const auto& item : node.items()) {
    const std::string& key = item.key();
    if (std::none_of(std::begin(kKeys), std::end(kKeys), [&](const char* k) { return key == k; })) {
      error = path + ": unknown key \"" + key + "\"";
      return nullptr;
    }
  }
  auto name = node.find("name");
  if (name == node.end() || !name->is_string() || name->get<std::string>().empty()) {
    error = path + ": every object needs a \"name\"";
    return nullptr;
  }
  // The root "A" gives "A" and its child "B" gives "A/B", the place that error messages name.
  const std::string here = path.empty() ? name->get<std::string>() : path + "/" + name->get<std::string>();
  Vector3 position, euler, scale{1, 1, 1};
  if (!ReadVec(node, "position", position, error) || !ReadVec(node, "euler", euler, error) ||
      !ReadVec(node, "scale", scale, error)) {
    error = here + ": " + error;
    return nullptr;
  }
  // From here on a failure returns the object with error set, so that Build can destroy the
  // partial tree. Callers must therefore judge success by error, not by the pointer.
  GameObject* go = GameObject::Create(name->get<std::string>());
  // Joining the parent comes before any component is added, so components are added under the
  // inactive holder and do not wake.
  go->transform()->SetParent(parent, false);
  go->transform()->SetLocalPosition(position);
  go->transform()->SetLocalRotation(Quaternion::Euler(euler.x, euler.y, euler.z));
  go->transform()->SetLocalScale(scale);
  if (auto t = node.find("tag"); t != node.end()) {
    if (!t->is_string() || t->get<std::string>().empty()) {
      error = here + ": \"tag\" must be a name";
      return go;
    }
    go->SetTag(t->get<std::string>());
  }
  if (auto a = node.find("active"); a != node.end()) {
    if (!a->is_boolean()) {
      error = here + ": \"active\" must be true or false";
      return go;
    }
    go->SetActive(a->get<bool>());
  }
  // Queued before the children are visited, so a parent's components are read before those of its
  // children.
  pending.push_back({go, &node, here});
  if (auto children = node.find("children"); children != node.end()) {
    if (!children->is_array()) {
      error = here + ": \"children\" must be a list";
      return go;
    }
    for (const auto& child : *children) {
      // The result is ignored because the child already hangs under go; a failure shows in error.
      MakeTree(child, go->transform(), here, pending, error);
      if (!error.empty()) return go;
    }
  }
  return go;
}

}  // namespace

// ---- settings ----

const nlohmann::json* PrefabSettings::Find(const char* key) {
  auto it = json_.find(key);
  if (it == json_.end()) return nullptr;
  // Noted even if the value is then refused, since Done compares these keys with those in the
  // JSON.
  used_.emplace_back(key);
  return &*it;
}

bool PrefabSettings::Fail(std::string problem) {
  // The first problem wins, as later ones may only follow from it. Returning false lets a reader
  // write "return s.Fail(...)".
  if (problem_.empty()) problem_ = std::move(problem);
  return false;
}

bool PrefabSettings::Float(const char* key, float& out) {
  const nlohmann::json* j = Find(key);
  // Absent keys succeed and leave out untouched, in this getter and the ones below, so defaults
  // are whatever the caller put there.
  if (!j) return true;
  if (!j->is_number()) return Fail(std::string("\"") + key + "\" must be a number");
  out = j->get<float>();
  return true;
}

bool PrefabSettings::Int(const char* key, int& out) {
  const nlohmann::json* j = Find(key);
  if (!j) return true;
  // 20 passes but 20.0 does not, since the parser stores it as a floating-point number; Float
  // takes both.
  if (!j->is_number_integer()) return Fail(std::string("\"") + key + "\" must be a whole number");
  out = j->get<int>();
  return true;
}

bool PrefabSettings::Bool(const char* key, bool& out) {
  const nlohmann::json* j = Find(key);
  if (!j) return true;
  if (!j->is_boolean()) return Fail(std::string("\"") + key + "\" must be true or false");
  out = j->get<bool>();
  return true;
}

bool PrefabSettings::Text(const char* key, std::string& out) {
  const nlohmann::json* j = Find(key);
  if (!j) return true;
  if (!j->is_string()) return Fail(std::string("\"") + key + "\" must be a text");
  out = j->get<std::string>();
  return true;
}

bool PrefabSettings::Texts(const char* key, std::vector<std::string>& out) {
  const nlohmann::json* j = Find(key);
  if (!j) return true;
  if (!j->is_array()) return Fail(std::string("\"") + key + "\" must be a list of texts");
  // Gathered apart, so a bad entry halfway leaves out as it was.
  std::vector<std::string> texts;
  for (const auto& t : *j) {
    if (!t.is_string()) return Fail(std::string("\"") + key + "\" must be a list of texts");
    texts.push_back(t.get<std::string>());
  }
  out = std::move(texts);
  return true;
}

bool PrefabSettings::Vec3(const char* key, Vector3& out) {
  const nlohmann::json* j = Find(key);
  if (!j) return true;
  if (!j->is_array() || j->size() != 3 || !(*j)[0].is_number() || !(*j)[1].is_number() || !(*j)[2].is_number())
    return Fail(std::string("\"") + key + "\" must hold three numbers");
  out = {(*j)[0].get<float>(), (*j)[1].get<float>(), (*j)[2].get<float>()};
  return true;
}

namespace {
bool ColourOf(const nlohmann::json& j, Color& out) {
  if (!j.is_array() || (j.size() != 3 && j.size() != 4)) return false;
  for (const auto& n : j)
    if (!n.is_number()) return false;
  // Three numbers mean opaque: [0.5, 1, 0] becomes (0.5, 1, 0, 1).
  out = {j[0].get<float>(), j[1].get<float>(), j[2].get<float>(), j.size() == 4 ? j[3].get<float>() : 1.0f};
  return true;
}
}  // namespace

bool PrefabSettings::Colour(const char* key, Color& out) {
  const nlohmann::json* j = Find(key);
  if (!j) return true;
  if (!ColourOf(*j, out)) return Fail(std::string("\"") + key + "\" must be [r, g, b] or [r, g, b, a]");
  return true;
}

bool PrefabSettings::Material(const char* key, MaterialPtr& out) {
  const nlohmann::json* j = Find(key);
  if (!j) return true;
  const std::string bad = std::string("\"") + key + "\" must be { name, floats, colors }";
  if (!j->is_object()) return Fail(bad);
  // Filled in a local first, so out never receives a half-read material.
  auto m = std::make_shared<engine::Material>(j->value("name", std::string("Material")));
  for (const auto& [k, v] : j->items()) {
    if (k == "name") {
      if (!v.is_string()) return Fail(bad);
    } else if (k == "floats" && v.is_object()) {
      for (const auto& [name, value] : v.items()) {
        if (!value.is_number()) return Fail(bad);
        m->SetFloat(name, value.get<float>());
      }
    } else if (k == "colors" && v.is_object()) {
      for (const auto& [name, value] : v.items()) {
        Color c;
        if (!ColourOf(value, c)) return Fail(bad);
        m->SetColor(name, c);
      }
    } else {
      // Reached by unknown keys and also by "floats" or "colors" that are not objects.
      return Fail(bad);
    }
  }
  out = std::move(m);
  return true;
}

bool PrefabSettings::Done(std::string& error) {
  if (problem_.empty())
    for (const auto& [key, value] : json_.items()) {
      (void)value;
      // The loop runs on after a find, so of several unknown keys the last in the JSON's sorted
      // order is named.
      if (std::find(used_.begin(), used_.end(), key) == used_.end()) problem_ = "unknown setting \"" + key + "\"";
    }
  if (problem_.empty()) return true;
  error = where_ + ": " + problem_;
  return false;
}

// ---- templates ----

void Prefabs::RegisterComponent(std::string type, ComponentReader reader) {
  Readers()[std::move(type)] = std::move(reader);
}

GameObject* Prefabs::Holder() {
  static Ref<GameObject> holder;
  // True on the first call and again if the holder has been destroyed, in which case a new one is
  // made.
  if (!holder) {
    GameObject* go = GameObject::Create("Templates");
    go->SetActive(false);
    DontDestroyOnLoad(go);
    holder = go;
  }
  return holder.Get();
}

GameObject* Prefabs::Build(const nlohmann::json& json, std::string_view origin) {
  RegisterEngineKinds();
  std::vector<Pending> pending;
  std::string error;
  GameObject* root = MakeTree(json, Holder()->transform(), "", pending, error);
  // The breaks inside leave only the component loop; the error test in this condition is what ends
  // the outer one.
  for (std::size_t i = 0; error.empty() && i < pending.size(); ++i) {
    const Pending& p = pending[i];
    auto components = p.node->find("components");
    if (components == p.node->end()) continue;
    if (!components->is_array()) {
      error = p.path + ": \"components\" must be a list";
      break;
    }
    for (const auto& c : *components) {
      // end() stands for "no type" when c is not an object, and the test below checks that before
      // type is dereferenced.
      auto type = c.is_object() ? c.find("type") : c.end();
      if (!c.is_object() || type == c.end() || !type->is_string()) {
        error = p.path + ": every component needs a \"type\"";
        break;
      }
      auto reader = Readers().find(type->get<std::string>());
      if (reader == Readers().end()) {
        error = p.path + ": unknown component type \"" + type->get<std::string>() + "\"";
        break;
      }
      PrefabSettings settings(c, p.path + " " + type->get<std::string>());
      const bool read = reader->second(*p.object, settings);
      // Done is called even after a failed read because it holds the reason. A reader that returns
      // false without calling Fail gets the general message below.
      if (!settings.Done(error) || !read) {
        if (error.empty()) error = p.path + " " + type->get<std::string>() + ": unusable settings";
        break;
      }
    }
  }
  if (!error.empty()) {
    Log::Error("Template " + std::string(origin) + ": " + error);
    // Immediate, so the holder has no leftover child when Build returns. root is null if the top
    // node was refused before creation.
    if (root) World::Get().DestroyImmediate(root);
    return nullptr;
  }
  return root;
}

GameObject* Prefabs::Load(std::string_view assetPath) {
  auto& cache = Cache();
  if (auto it = cache.find(assetPath); it != cache.end() && it->second) return it->second.Get();
  auto json = Assets::LoadJson(assetPath);
  if (!json) {
    Log::Error("Template " + std::string(assetPath) + " not found");
    return nullptr;
  }
  GameObject* built = Build(*json, assetPath);
  // Only successes are kept, so a missing or malformed asset is tried and logged again at the next
  // Load. The assignment also overwrites an entry whose template has died.
  if (built) cache[std::string(assetPath)] = built;
  return built;
}

}  // namespace engine
