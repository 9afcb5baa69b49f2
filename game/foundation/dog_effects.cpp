/*
 * Drives the looks of several dog effects: cloud and howl sizes, a splash, a bone tint and digging
 * dust. Paths inside a template become references when a copy wakes, and later calls go through
 * those references and skip the ones that resolve to nothing. The splash runs by itself, from a
 * colour set before its first frame until it switches its own object off. The tint and the dust
 * wait for calls from outside and undo their work when destroyed: the rim values go to 0 and the
 * spawned dust is removed.
 */
#include "game/foundation/dog_effects.h"

#include <algorithm>

#include "engine/app/log.h"
#include "engine/time/time.h"
#include "engine/objects/world.h"
#include "game/foundation/control_fx.h"

// ---- SizeByLvl_SanBernardo ----

void SizeByLvl_SanBernardo::Awake() {
  // An empty path leaves the reference as it was, so one assigned by other means survives waking.
  if (!bigCloudPath.empty()) PS_BigCloud = FindBelow(transform(), bigCloudPath);
  if (!smallCloudPath.empty()) PS_SmallCloud = FindBelow(transform(), smallCloudPath);
}

void SizeByLvl_SanBernardo::SetScale(float sizeInputValue) {
  // Linear in the input: with the defaults an input of 5 gives 0.7 and 10 gives 1.4.
  const float a = minSize * sizeInputValue / minSize_RealValueConversion;
  if (engine::Transform* big = PS_BigCloud.Get()) {
    big->SetLocalScale({a, a, 1});
    engine::Vector3 p = big->localPosition();
    // The depth follows the scale, so a larger cloud moves further along negative z: about -1.59
    // at scale 0.7.
    p.z = a * -0.755f - 1.0625f;
    big->SetLocalPosition(p);
  }
  // The small cloud grows more slowly than the big one: 0.9 at a = 0.7, about 1.13 at a = 1.4.
  const float b = (a * 0.5f + 1) / 1.5f;
  if (engine::Transform* small = PS_SmallCloud.Get()) small->SetLocalScale({b, b, 1});
}

// ---- SizeByLvl_ShibaInu ----

void SizeByLvl_ShibaInu::Awake() {
  if (!areaPaths.empty()) {
    // Configured paths replace the whole list; without any, the existing entries stay.
    PS_Area.clear();
    for (const std::string& path : areaPaths) PS_Area.emplace_back(FindComponentBelow<engine::ParticleSystem>(transform(), path));
  }
  if (!fillerPath.empty()) PS_Filler = FindComponentBelow<engine::ParticleSystemRenderer>(transform(), fillerPath);
}

void SizeByLvl_ShibaInu::SetStartSize(float input) {
  // With the defaults an input of 3.75 gives 0.12, and the filler's velocity scale becomes -0.16.
  const float s = T1_minSize * input / minSize_RealValueConversion;
  for (const auto& ps : PS_Area)
    if (engine::ParticleSystem* p = ps.Get()) {
      // Sizes are set per axis here; y is not written and keeps its own value.
      p->main.startSize3D = true;
      p->main.startSizeXMultiplier = s;
      p->main.startSizeZMultiplier = s;
    }
  if (engine::ParticleSystemRenderer* filler = PS_Filler.Get()) filler->velocityScale = s * -3.0f + 0.2f;
}

// ---- animationPee ----

void animationPee::Awake() {
  if (!psPath.empty()) ps = FindComponentBelow<engine::ParticleSystem>(transform(), psPath);
}

// Stores the colour without touching the material. Start copies it there once, which is why the
// call has to come first.
void animationPee::SetColor(int colorSlot) {
  if (!colorInfo) {
    engine::Log::Warning("animationPee: no colour palette; the splash keeps its colour");
    return;
  }
  if (colorSlot < 0 || colorSlot > 3) {
    engine::Log::Warning("animationPee: colour slot " + std::to_string(colorSlot) + " is not 0 to 3; slot 0 is used");
    colorSlot = 0;
  }
  peeColor = colorInfo->matchTeamColors[static_cast<std::size_t>(colorSlot)];
}

void animationPee::Start() {
  animationTime_ = animLength;
  if (auto* r = gameObject()->GetComponent<engine::Renderer>()) material_ = r->material();
  if (!material_) material_ = std::make_shared<engine::Material>("Splash");
  // The material's own displacement is the peak that Update scales, so it must be read before the
  // 0 below overwrites it.
  displacement_ = material_->GetFloat("_Displacement");
  if (engine::ParticleSystem* p = ps.Get()) p->emission.enabled = false;
  material_->SetFloat("_Displacement", 0);
  scaleOrig_ = transform()->localScale().x;
  material_->SetColor("_TintColor", peeColor);
}

void animationPee::Update() {
  timeCurve_ += engine::Time::DeltaTime();
  // Progress through the splash, 0 to 1 and possibly beyond on the last frame. A length of 0 or
  // less counts as finished at once, which also avoids the division.
  const float r = animationTime_ > 0 ? timeCurve_ / animationTime_ : 1.0f;
  const float c = std::clamp(animCurve.Evaluate(r), 0.0f, 1.0f);
  if (material_) material_->SetFloat("_Displacement", displacement_ * c);
  const engine::Vector3 scale = transform()->localScale();
  // Both axes derive from the original x scale, with y negated for the mirroring; z is kept.
  transform()->SetLocalScale({scaleOrig_ * c, -scaleOrig_ * c, scale.z});
  engine::ParticleSystem* p = ps.Get();
  // Particles wait for the first 8 percent: with a length of 2 s they start after 0.16 s.
  if (p) p->emission.enabled = r > 0.08f;
  if (r >= 1) {
    gameObject()->SetActive(false);
    // Needed because the line above the end check has just switched emission on for this same
    // frame.
    if (p) p->emission.enabled = false;
  }
  if (material_) {
    material_->SetFloat("_AlphaThreshold", FadeIn.Evaluate(r));
    material_->SetFloat("_AlphaThreshold2", FadeOut.Evaluate(r));
  }
}

// Rewinds the time and flattens the splash. The object's active state and scale are left alone.
void animationPee::Reset() {
  timeCurve_ = 0;
  if (material_) material_->SetFloat("_Displacement", 0);
}

// ---- BoneColorHeritage ----

void BoneColorHeritage::Awake() {
  if (!ps1Path.empty()) ps1 = FindComponentBelow<engine::ParticleSystem>(transform(), ps1Path);
  if (!ps2Path.empty()) ps2 = FindComponentBelow<engine::ParticleSystem>(transform(), ps2Path);
}

// Shared first half of both SetColor overloads. On a bad slot or a missing palette it returns
// before changing anything, so the previous tint stays.
std::optional<engine::Color> BoneColorHeritage::Tint(const engine::MaterialPtr& dogMat, int ID) {
  if (!colorChart || ID < 0 || ID > 3) {
    engine::Log::Warning("BoneColorHeritage: no palette or colour slot " + std::to_string(ID) + " is not 0 to 3");
    return std::nullopt;
  }
  const engine::Color colour = colorChart->matchTeamColors[static_cast<std::size_t>(ID)];
  // Kept so that OnDestroy can clear the rim on the same material; it may be null, which the later
  // uses check.
  _materialDog = dogMat;
  setActiveRim(true);
  if (engine::ParticleSystem* p = ps1.Get()) p->main.startColor = colour;
  if (engine::ParticleSystem* p = ps2.Get()) p->main.startColor = colour;
  return colour;
}

void BoneColorHeritage::SetColor(const engine::MaterialPtr& dogMat, engine::Image* arrow1, engine::Image* arrow2, int ID,
                                 int /*originalColor*/) {
  const std::optional<engine::Color> colour = Tint(dogMat, ID);
  if (!colour) return;
  // Palette and index can be used unchecked here, because Tint has returned a colour only after
  // testing both.
  for (engine::Image* arrow : {arrow1, arrow2})
    if (arrow) arrow->SetMaterial(colorChart->matchSpriteGradientMaterials[static_cast<std::size_t>(ID)]);
  if (_materialDog) _materialDog->SetColor("_RimTint", *colour);
}

void BoneColorHeritage::SetColor(const engine::MaterialPtr& dogMat, const engine::MaterialPtr& arrowMat, int ID) {
  const std::optional<engine::Color> colour = Tint(dogMat, ID);
  if (!colour) return;
  if (arrowMat) arrowMat->SetColor("_Color", *colour);
  if (_materialDog) _materialDog->SetColor("_RimTint", *colour);
}

// Writes the configured rim values when switching on. False changes nothing; the values return to
// 0 in OnDestroy.
void BoneColorHeritage::setActiveRim(bool b) {
  if (!b || !_materialDog) return;
  _materialDog->SetFloat("_RimAmount", rimAmount);
  _materialDog->SetFloat("_RimIntensity", rimIntensity);
}

void BoneColorHeritage::OnDestroy() {
  if (!_materialDog) return;
  _materialDog->SetFloat("_RimAmount", 0);
  _materialDog->SetFloat("_RimIntensity", 0);
}

// ---- DogDiggingParticles ----

void DogDiggingParticles::Awake() {
  // Registering by name lets a message reach these methods without the sender knowing the class.
  RegisterMethod("StartDigging", [this] { StartDigging(); });
  RegisterMethod("StopDigging", [this] { StopDigging(); });
}

void DogDiggingParticles::StartDigging() {
  // A second start replaces the dust of the first.
  for (const auto& s : spawned_)
    if (engine::GameObject* go = s.Get()) engine::World::Get().DestroyImmediate(go);
  spawned_.clear();
  // Holds references, so filling a spot's systems fills the component's own public lists.
  struct Spot {
    engine::Ref<engine::Transform>& bone;
    engine::Ref<engine::GameObject>& dust;
    std::vector<engine::Ref<engine::ParticleSystem>>& systems;
  };
  Spot spots[] = {{root, dustRoot, particlesRoot}, {legL, dustL, particlesL}, {legR, dustR, particlesR}};
  for (Spot& spot : spots) {
    // Cleared before the check below, so a spot lacking its bone or template ends with an empty
    // list, not with systems of the previous dust.
    spot.systems.clear();
    engine::Transform* bone = spot.bone.Get();
    engine::GameObject* dust = spot.dust.Get();
    if (!bone || !dust) continue;
    engine::GameObject* instance = engine::GameObject::Instantiate(*dust, bone);
    spawned_.emplace_back(instance);
    // True includes inactive children, so their systems are listed and played too.
    for (engine::ParticleSystem* p : instance->GetComponentsInChildren<engine::ParticleSystem>(true)) {
      spot.systems.emplace_back(p);
      p->Play(true);
    }
  }
}

void DogDiggingParticles::StopDigging() {
  // Stops new particles while those in the air live on; the instances follow 3 seconds later. A
  // new start within that time removes them at once.
  for (auto* list : {&particlesRoot, &particlesL, &particlesR})
    for (const auto& ps : *list)
      if (engine::ParticleSystem* p = ps.Get()) p->Stop(true, engine::ParticleSystem::StopBehavior::StopEmitting);
  for (const auto& s : spawned_)
    if (engine::GameObject* go = s.Get()) engine::Destroy(go, 3.0f);
}

void DogDiggingParticles::OnDestroy() {
  // The instances hang below the bones, not below this component, so they are removed explicitly.
  for (const auto& s : spawned_)
    if (engine::GameObject* go = s.Get()) engine::Destroy(go);
}
