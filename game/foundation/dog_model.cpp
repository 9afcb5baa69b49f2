/*
 * Builds a playable dog object from a JSON model asset. Create first resolves the asset's chain of
 * base models into one JSON value, then loads the skeleton and the animation graph, without which
 * no model is made. It instantiates the skeleton switched off, and ModelReader helpers look up
 * bones, templates and timelines while the components are filled in. Smaller missing pieces are
 * logged and left empty, so the model still appears. Timelines and graphs are kept in caches
 * shared by all models, and the effect component kinds are registered before any template is
 * loaded.
 */
#include "game/foundation/dog_model.h"

#include <map>
#include <optional>
#include <string>

#include "engine/animation/animator.h"
#include "engine/files/assets.h"
#include "engine/app/log.h"
#include "engine/objects/prefab.h"
#include "engine/render/renderer.h"
#include "engine/objects/world.h"
#include "game/foundation/control_fx.h"
#include "game/foundation/dog_animator.h"
#include "game/foundation/dog_effects.h"
#include "game/foundation/dog_particles.h"
#include "game/foundation/dog_sounds.h"

namespace {

// ---- component kinds of the effect templates ----

// [[time, value], ...] or [[time, value, inTangent, outTangent], ...]
bool Curve(engine::PrefabSettings& s, const char* key, engine::AnimationCurve& out) {
  // An absent key counts as success and leaves out as it was, so the component keeps its default
  // curve.
  auto it = s.json().find(key);
  if (it == s.json().end()) return true;
  // The value is taken from the raw JSON instead of through a typed reader, so the key has to be
  // marked as read by hand.
  s.MarkRead(key);
  const std::string bad = std::string("\"") + key + "\" must be a list of [time, value] keys";
  if (!it->is_array() || it->empty()) return s.Fail(bad);
  std::vector<engine::Keyframe> keys;
  for (const auto& k : *it) {
    // A key has two or four numbers; three, with only one tangent, is refused.
    if (!k.is_array() || (k.size() != 2 && k.size() != 4)) return s.Fail(bad);
    for (const auto& n : k)
      if (!n.is_number()) return s.Fail(bad);
    if (k.size() == 2)
      keys.emplace_back(k[0].get<float>(), k[1].get<float>());
    else
      keys.emplace_back(k[0].get<float>(), k[1].get<float>(), k[2].get<float>(), k[3].get<float>());
  }
  // Straight lines between keys given without tangents.
  for (std::size_t i = 0; i + 1 < keys.size(); ++i) {
    // This pass handles the gap between key i and the next one. For [[0, 0], [2, 1]] the slope is
    // 1 / 2 = 0.5, written as the first key's outTangent and the second key's inTangent. A key
    // with authored tangents keeps them.
    if (it->at(i).size() == 4) continue;
    const float dt = keys[i + 1].time - keys[i].time;
    // Two keys at the same time would divide by zero, so their slope is taken as 0.
    const float slope = dt != 0 ? (keys[i + 1].value - keys[i].value) / dt : 0;
    keys[i].outTangent = slope;
    // A next key of four numbers brought its own inTangent, which must not be overwritten.
    if (it->at(i + 1).size() == 2) keys[i + 1].inTangent = slope;
  }
  out = engine::AnimationCurve(std::move(keys));
  return true;
}

// Leaving the palette out is fine and keeps out unchanged, but naming one that does not load fails
// the component.
bool Palette(engine::PrefabSettings& s, const char* key, std::shared_ptr<ColorInfo>& out) {
  std::string path;
  if (!s.Text(key, path)) return false;
  if (path.empty()) return true;
  out = ColorInfo::Load(path);
  return out ? true : s.Fail(std::string("\"") + key + "\" names no usable palette");
}

// Ties each component name used in template JSON to a function that adds the component and reads
// its settings. References to other objects are stored only as path text here. The reads are
// joined with &&, so the first one that fails ends the chain and the later settings are not read.
void RegisterKinds() {
  using engine::GameObject;
  using engine::PrefabSettings;
  engine::Prefabs::RegisterComponent("ControlFX_Labrador", [](GameObject& go, PrefabSettings& s) {
    return s.Texts("allPs", go.AddComponent<ControlFX_Labrador>()->allPsPaths);
  });
  engine::Prefabs::RegisterComponent("ControlFX_BoneStick", [](GameObject& go, PrefabSettings& s) {
    auto* c = go.AddComponent<ControlFX_BoneStick>();
    return s.Text("psBase", c->psBasePath) && s.Text("psCircle", c->psCirclePath) && s.Text("psBurst", c->psBurstPath) &&
           s.Text("psFade", c->psFadePath) && s.Float("duration", c->duration);
  });
  engine::Prefabs::RegisterComponent("ControlFX_AffectedLabrador", [](GameObject& go, PrefabSettings& s) {
    auto* c = go.AddComponent<ControlFX_AffectedLabrador>();
    // Curve and Palette follow the same true-on-success convention as the settings' own readers,
    // so they can sit in the same chain.
    return s.Texts("particles", c->particlesPaths) && Curve(s, "fadeIn", c->fadeIn) && s.Float("scaleOrig", c->scaleOrig);
  });
  engine::Prefabs::RegisterComponent("SizeByLvl_SanBernardo", [](GameObject& go, PrefabSettings& s) {
    auto* c = go.AddComponent<SizeByLvl_SanBernardo>();
    return s.Text("bigCloud", c->bigCloudPath) && s.Text("smallCloud", c->smallCloudPath) &&
           s.Float("minSize", c->minSize) && s.Float("maxSize", c->maxSize) && s.Float("sizeInput", c->sizeInput);
  });
  engine::Prefabs::RegisterComponent("SizeByLvl_ShibaInu", [](GameObject& go, PrefabSettings& s) {
    auto* c = go.AddComponent<SizeByLvl_ShibaInu>();
    return s.Texts("area", c->areaPaths) && s.Text("filler", c->fillerPath) && s.Float("T1_minSize", c->T1_minSize) &&
           s.Float("T1_maxSize", c->T1_maxSize) && s.Float("sizeInput", c->sizeInput);
  });
  engine::Prefabs::RegisterComponent("animationPee", [](GameObject& go, PrefabSettings& s) {
    auto* c = go.AddComponent<animationPee>();
    return s.Text("ps", c->psPath) && s.Float("animLength", c->animLength) && Curve(s, "animCurve", c->animCurve) &&
           Curve(s, "FadeIn", c->FadeIn) && Curve(s, "FadeOut", c->FadeOut) && Palette(s, "colorInfo", c->colorInfo);
  });
  engine::Prefabs::RegisterComponent("BoneColorHeritage", [](GameObject& go, PrefabSettings& s) {
    auto* c = go.AddComponent<BoneColorHeritage>();
    return s.Text("ps1", c->ps1Path) && s.Text("ps2", c->ps2Path) && s.Float("rimAmount", c->rimAmount) &&
           s.Float("rimIntensity", c->rimIntensity) && Palette(s, "colorChart", c->colorChart);
  });
}

// ---- reading a model ----

// Reads a model asset's pieces; every missing piece is logged once, named
// with the model.
struct ModelReader {
  std::string origin;
  // Held by reference, so the resolved JSON must outlive the reader; in Create both are locals,
  // with the JSON declared first.
  const nlohmann::json& json;
  engine::GameObject* model;

  void Missing(const std::string& what) const { engine::Log::Error("DogModel " + origin + ": " + what + " not found"); }

  // Null for an absent section can be passed straight to the readers below, which then give their
  // fallback.
  const nlohmann::json* Section(const char* key) const {
    auto it = json.find(key);
    return it != json.end() && it->is_object() ? &*it : nullptr;
  }
  static std::string Text(const nlohmann::json* j, const char* key) {
    if (!j) return {};
    auto it = j->find(key);
    return it != j->end() && it->is_string() ? it->get<std::string>() : std::string();
  }
  // A wrong type gives the fallback just as a missing key does, without a log line.
  static float Number(const nlohmann::json* j, const char* key, float fallback) {
    if (!j) return fallback;
    auto it = j->find(key);
    return it != j->end() && it->is_number() ? it->get<float>() : fallback;
  }
  // Anything other than an array of exactly three numbers gives the default vector.
  static engine::Vector3 Vec(const nlohmann::json* j, const char* key) {
    if (!j) return {};
    auto it = j->find(key);
    if (it == j->end() || !it->is_array() || it->size() != 3) return {};
    for (const auto& n : *it)
      if (!n.is_number()) return {};
    return {(*it)[0].get<float>(), (*it)[1].get<float>(), (*it)[2].get<float>()};
  }
  // An empty or absent path means the bone is not wanted and is silent; only a path that matches
  // nothing under the model is logged. Callers must cope with null in both cases.
  engine::Transform* Bone(const nlohmann::json* j, const char* key) const {
    const std::string path = Text(j, key);
    if (path.empty()) return nullptr;
    engine::Transform* t = FindBelow(model->transform(), path);
    if (!t) Missing(std::string("bone \"") + path + "\" (" + key + ")");
    return t;
  }
  // Gives the loaded template itself, not a copy placed in the world.
  engine::GameObject* Template(const nlohmann::json* j, const char* key) const {
    const std::string path = Text(j, key);
    if (path.empty()) return nullptr;
    engine::GameObject* t = engine::Prefabs::Load(path);
    if (!t) Missing(std::string("template \"") + path + "\" (" + key + ")");
    return t;
  }
  engine::TimelineAssetPtr Timeline(const nlohmann::json* j, const char* key) const {
    const std::string path = Text(j, key);
    if (path.empty()) return nullptr;
    // Goes through the shared cache, so dogs naming the same timeline get the same object.
    auto t = DogModel::Timeline(path);
    if (!t) Missing(std::string("timeline \"") + path + "\" (" + key + ")");
    return t;
  }
};

// Finds the state by comparing the name of each value from 0 to 8. The upper limit is written out,
// so a state added after 8 is not found until it is raised. out is untouched when nothing matches.
bool FeelingFromName(std::string_view name, DogFeelings::FeelingStates& out) {
  for (int i = 0; i <= 8; ++i) {
    const auto f = static_cast<DogFeelings::FeelingStates>(i);
    if (FeelingName(f) == name) {
      out = f;
      return true;
    }
  }
  return false;
}

void ReadAnimator(const ModelReader& r, DogAnimator& dog) {
  const nlohmann::json* a = r.Section("animator");
  // A model without this section keeps the component's own defaults, not the fallbacks given
  // below.
  if (!a) return;
  dog.walkAnimationSpeedFactor = ModelReader::Number(a, "walkAnimationSpeedFactor", 1);
  dog.runAnimationSpeedFactor = ModelReader::Number(a, "runAnimationSpeedFactor", 1);
  dog.headTransform = r.Bone(a, "headTransform");
  dog.endHead = r.Bone(a, "endHead");
  dog.endHeadOffset = ModelReader::Vec(a, "endHeadOffset");
  dog.mouthSpot = r.Bone(a, "mouthSpot");
  dog.ballSocket = r.Bone(a, "ballSocket");
  // Unlike the Number calls, an absent key here leaves the value the component was constructed
  // with.
  if (auto it = a->find("initialFeelingState"); it != a->end() && it->is_number()) dog.initialFeelingState = it->get<float>();
  if (auto it = a->find("initialSleepingState"); it != a->end() && it->is_boolean())
    dog.initialSleepingState = it->get<bool>();
  dog.overexcitedBreaker = r.Timeline(a, "overexcitedBreaker");
  dog.happyBreaker = r.Timeline(a, "happyBreaker");
  dog.anxiousBreaker = r.Timeline(a, "anxiousBreaker");
  dog.frightenedBreaker = r.Timeline(a, "frightenedBreaker");
  dog.lazyBreaker = r.Timeline(a, "lazyBreaker");
  dog.naughtyBreaker = r.Timeline(a, "naughtyBreaker");
  dog.sadBreaker = r.Timeline(a, "sadBreaker");
  dog.shakeTail = r.Timeline(a, "shakeTail");
  dog.shakeHead = r.Timeline(a, "shakeHead");
  dog.barkWithMask = r.Timeline(a, "barkWithMask");
  dog.callingBreaker = r.Timeline(a, "callingBreaker");
  if (auto list = a->find("feelingIdleBreakers"); list != a->end() && list->is_array()) {
    for (const auto& f : *list) {
      DogAnimator::FeelingIdleBreakers record;
      // An unknown feeling drops the whole record, whereas an unknown zone further down drops just
      // that entry.
      if (!f.is_object() || !FeelingFromName(ModelReader::Text(&f, "feeling"), record.feeling)) {
        r.Missing("the feeling of an idle-breaker record");
        continue;
      }
      if (auto zones = f.find("zones"); zones != f.end() && zones->is_array())
        for (const auto& z : *zones) {
          DogAnimator::ZoneIdleBreakers entry;
          if (!z.is_object() || !TouchZoneFromName(ModelReader::Text(&z, "touchZone"), entry.touchZone)) {
            r.Missing("the zone of an idle-breaker entry");
            continue;
          }
          // The entry is kept even when its timeline is missing, so idleBreaker can be null.
          entry.idleBreaker = r.Timeline(&z, "idleBreaker");
          record.zones.push_back(std::move(entry));
        }
      dog.feelingIdleBreakers.push_back(std::move(record));
    }
  }
  dog.lookAtOffset = ModelReader::Vec(a, "lookAtOffset");
  dog.blendTime = ModelReader::Number(a, "blendTime", 1);
  dog.maxLookAtAngleRotation = ModelReader::Number(a, "maxLookAtAngleRotation", 60);
  dog.lookAtHeightOnMaxPoints = ModelReader::Number(a, "lookAtHeightOnMaxPoints", 0);
  dog.maxHeadLookAtPointLeft = r.Bone(a, "maxHeadLookAtPointLeft");
  dog.maxHeadLookAtPointRight = r.Bone(a, "maxHeadLookAtPointRight");
  if (auto points = a->find("maxHeadLookAtPoints"); points != a->end() && points->is_array())
    for (const auto& p : *points)
      if (p.is_string()) {
        engine::Transform* t = FindBelow(r.model->transform(), p.get<std::string>());
        if (!t) r.Missing("look-at point \"" + p.get<std::string>() + "\"");
        // A named point that was not found still takes a place as null, so the points after it are
        // not shifted.
        dog.maxHeadLookAtPoints.emplace_back(t);
      }
}

// Picks the particle component from "kind" and fills its own fields first, then the ones shared
// through DogParticles. Without a particles section nothing is added, and an unknown kind is
// logged and adds nothing.
DogParticles* AddParticles(const ModelReader& r) {
  const nlohmann::json* p = r.Section("particles");
  if (!p) return nullptr;
  const std::string kind = ModelReader::Text(p, "kind");
  DogParticles* base = nullptr;
  if (kind == "Labrador") {
    auto* l = r.model->AddComponent<LabradorParticles>();
    l->particleSystemGO = r.Template(p, "particleSystemGO");
    l->particleSystemIdleGO = r.Template(p, "particleSystemIdleGO");
    l->boneToParticles = r.Bone(p, "boneToParticles");
    base = l;
  } else if (kind == "SanBernardo") {
    auto* s = r.model->AddComponent<SanBernardoParticles>();
    s->particleSystemGO = r.Template(p, "particleSystemGO");
    // The fallback is 1, so leaving the key out does not mean an offset of zero.
    s->offset_destroy_particles = ModelReader::Number(p, "offset_destroy_particles", 1);
    base = s;
  } else if (kind == "ShibaInu") {
    auto* s = r.model->AddComponent<ShibaInuParticles>();
    s->particleSystemAreaGO = r.Template(p, "particleSystemAreaGO");
    s->particleSystemConeGO = r.Template(p, "particleSystemConeGO");
    s->boneToParticleArea = r.Bone(p, "boneToParticleArea");
    s->boneToParticleCone = r.Bone(p, "boneToParticleCone");
    s->offset_destroy_particles = ModelReader::Number(p, "offset_destroy_particles", 1);
    base = s;
  } else if (kind == "Yorkshire") {
    auto* y = r.model->AddComponent<YorkshireParticles>();
    y->_superGlorpParticles = r.Template(p, "_superGlorpParticles");
    base = y;
  } else if (kind == "Base") {
    // A dog with only the shared effects uses the plain base component.
    base = r.model->AddComponent<DogParticles>();
  } else {
    r.Missing("particle kind \"" + kind + "\"");
    return nullptr;
  }
  // From here base points at whichever component was added, so these keys mean the same for every
  // kind.
  base->scareParticles = r.Template(p, "scareParticles");
  base->whistleParticles = r.Template(p, "whistleParticles");
  base->charmedParticles = r.Template(p, "charmedParticles");
  base->charmedParticlesBone = r.Bone(p, "charmedParticlesBone");
  base->stinkedParticlesHead = r.Template(p, "stinkedParticlesHead");
  base->stinkedParticlesHeadBone = r.Bone(p, "stinkedParticlesHeadBone");
  base->stinkedParticlesColumn = r.Template(p, "stinkedParticlesColumn");
  base->stinkedParticlesColumnBone = r.Bone(p, "stinkedParticlesColumnBone");
  base->fakeStickBoneAffectedParticles = r.Template(p, "fakeStickBoneAffectedParticles");
  base->fakeStickBoneAffectedArrow = r.Template(p, "fakeStickBoneAffectedArrow");
  // "body" is read from the top level of the asset, not from the particles section, and names the
  // same object whose material Create may replace.
  if (engine::Transform* body = FindBelow(r.model->transform(), ModelReader::Text(&r.json, "body")))
    base->dogRenderer = body->gameObject()->GetComponent<engine::SkinnedMeshRenderer>();
  return base;
}

// A model asset with its "model" chain resolved (the nearer asset's keys win).
std::optional<nlohmann::json> Resolve(std::string_view assetPath, int depth = 0) {
  auto json = engine::Assets::LoadJson(assetPath);
  if (!json || !json->is_object()) {
    engine::Log::Error("DogModel: no model asset at " + std::string(assetPath));
    return std::nullopt;
  }
  auto base = json->find("model");
  // An asset with no "model" key is the end of the chain and is used as it stands.
  if (base == json->end()) return json;
  // depth starts at 0, so five links, or six assets in all, are accepted. The limit also ends a
  // chain that loops back on itself.
  if (!base->is_string() || depth > 4) {
    engine::Log::Error("DogModel " + std::string(assetPath) + ": \"model\" must name another model asset");
    return std::nullopt;
  }
  // The base is fully resolved first, so each nearer asset is laid over everything behind it.
  auto merged = Resolve(base->get<std::string>(), depth + 1);
  if (!merged) return std::nullopt;
  // Removed before merging, or the result would carry the link along with the resolved keys.
  json->erase("model");
  // A name is not inherited: without one of its own, the nearer asset ends up unnamed and Create
  // falls back to its file name.
  if (!json->contains("name")) merged->erase("name");
  // Merge patch works key by key inside objects. If the base has an animator section with
  // blendTime 1 and a lookAtOffset, and this asset sets only blendTime 2, the offset survives.
  // Arrays are replaced whole, and a null value removes the key.
  merged->merge_patch(*json);
  return merged;
}

}  // namespace

void DogModel::RegisterEffectKinds() {
  // The comma expression runs the registration as part of initialising a static, so repeated calls
  // register the kinds just once.
  static const bool done = (RegisterKinds(), true);
  (void)done;
}

engine::TimelineAssetPtr DogModel::Timeline(std::string_view assetPath) {
  // Never deleted, so cached timelines stay valid until the process ends. The transparent
  // std::less<> lets find take the string_view without building a string.
  static auto* cache = new std::map<std::string, engine::TimelineAssetPtr, std::less<>>();
  if (auto it = cache->find(assetPath); it != cache->end()) return it->second;
  auto json = engine::Assets::LoadJson(assetPath);
  engine::TimelineAssetPtr t = json ? engine::TimelineAsset::FromJson(*json, assetPath) : nullptr;
  // Only successes are stored, so a timeline that failed is read again, and logged again by its
  // reader, on the next request.
  if (t) (*cache)[std::string(assetPath)] = t;
  return t;
}

// Returns null, with the reason logged, before anything is put in the world if the asset, skeleton
// or graph is unusable. After that point a model is always returned, perhaps with pieces missing.
// parent may be null.
engine::GameObject* DogModel::Create(std::string_view assetPath, engine::Transform* parent) {
  // Comes before the first template load, because templates may contain these component kinds.
  RegisterEffectKinds();
  const auto json = Resolve(assetPath);
  if (!json) return nullptr;
  const std::string skeletonPath = ModelReader::Text(&*json, "skeleton");
  engine::GameObject* skeleton = skeletonPath.empty() ? nullptr : engine::Prefabs::Load(skeletonPath);
  if (!skeleton) {
    engine::Log::Error("DogModel " + std::string(assetPath) + ": no usable \"skeleton\"");
    return nullptr;
  }
  const std::string graphPath = ModelReader::Text(&*json, "graph");
  static auto* graphs = new std::map<std::string, std::shared_ptr<const engine::AnimatorController>, std::less<>>();
  std::shared_ptr<const engine::AnimatorController> graph;
  // The controller is shared by every model naming the same graph, while each model gets its own
  // Animator below.
  if (auto it = graphs->find(graphPath); it != graphs->end()) {
    graph = it->second;
  } else if (!graphPath.empty() && (graph = engine::AnimatorController::Load(graphPath))) {
    (*graphs)[graphPath] = graph;
  }
  if (!graph) {
    engine::Log::Error("DogModel " + std::string(assetPath) + ": no usable \"graph\"");
    return nullptr;
  }

  std::string name = ModelReader::Text(&*json, "name");
  // "Dogs/Labrador" gives "Labrador". Without a slash rfind returns npos, and npos + 1 wraps to 0,
  // so the whole path is the name.
  if (name.empty()) name = std::string(assetPath.substr(assetPath.rfind('/') + 1));
  // Built switched off, so every authored field is in place when the
  // components first wake and are enabled.
  engine::GameObject* model = engine::GameObject::Instantiate(*skeleton, parent);
  model->SetActive(false);
  model->SetName(name);
  // Under a parent the model sits at its origin without rotation; the scale, and the placement of
  // a model with no parent, stay as the skeleton has them.
  if (parent) {
    model->transform()->SetLocalPosition({});
    model->transform()->SetLocalRotation(engine::Quaternion::Identity());
  }
  const ModelReader r{std::string(assetPath), *json, model};

  if (engine::Transform* body = FindBelow(model->transform(), ModelReader::Text(&*json, "body")))
    if (auto* renderer = body->gameObject()->GetComponent<engine::SkinnedMeshRenderer>()) {
      // Wraps the whole asset only to use the material reader on one key.
      engine::PrefabSettings settings(*json, "model");
      engine::MaterialPtr material;
      // The skeleton's own material stays when none is named or it cannot be read. Only this
      // model's renderer is pointed at the new one.
      if (settings.Material("bodyMaterial", material) && material) renderer->sharedMaterial = material;
    }

  auto* animator = model->AddComponent<engine::Animator>();
  animator->SetController(graph);
  model->AddComponent<engine::TimelinePlayer>();
  ReadAnimator(r, *model->AddComponent<DogAnimator>());

  auto* sounds = model->AddComponent<DogSounds>();
  if (auto it = json->find("isMenuDog"); it != json->end() && it->is_boolean()) sounds->isMenuDog = it->get<bool>();
  const std::string soundPath = ModelReader::Text(&*json, "sounds");
  // Unlike a bone or template, an empty sound path is also reported as missing, because every dog
  // is expected to have sounds.
  if (auto clips = soundPath.empty() ? nullptr : DogSoundClips::Load(soundPath))
    sounds->AssignClips(*clips);
  else
    r.Missing("sound asset \"" + soundPath + "\"");

  AddParticles(r);
  // The section is optional, and without it the model has no digging component at all.
  if (const nlohmann::json* d = r.Section("digging")) {
    auto* dig = model->AddComponent<DogDiggingParticles>();
    dig->root = r.Bone(d, "root");
    dig->legL = r.Bone(d, "legL");
    dig->legR = r.Bone(d, "legR");
    dig->dustRoot = r.Template(d, "dustRoot");
    dig->dustL = r.Template(d, "dustL");
    dig->dustR = r.Template(d, "dustR");
  }
  // Only a literal true adds the menu component; a missing key, false or another type does not.
  if (auto it = json->find("menu"); it != json->end() && it->is_boolean() && it->get<bool>())
    model->AddComponent<DogAnimatorMenu>();
  // Has to stay last: components added or filled after this would wake with unset fields.
  model->SetActive(true);
  return model;
}
