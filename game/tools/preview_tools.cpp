/*
 * Drives the test scenes' previews: components that answer a mouse button, a key, a click or their
 * own start by acting on an animator, an effect or another object. Their references are set from
 * outside and checked before use; a missing one is skipped or logged. The splash and bone previews
 * build on PlayOnClick::OnClick, while the whistle also watches its particles each frame. The
 * copier walks two hierarchies in step by child index. The Labrador behaviours reach a graph by
 * the names RegisterLabradorSkillTests gives them.
 */
#include "game/tools/preview_tools.h"

#if GLORP_DEBUG_TOOLS

#include <algorithm>
#include <memory>

#include "engine/app/log.h"
#include "engine/input/input.h"
#include "engine/objects/world.h"
#include "engine/render/camera.h"
#include "engine/render/renderer.h"
#include "engine/time/time.h"
#include "engine/ui/tree.h"
#include "framework/core/easing.h"
#include "framework/core/utils.h"
#include "game/foundation/dog_effects.h"
#include "game/foundation/dog_particles.h"
#include "game/match/camera_movement.h"

// ---- HackMenuAnimations ----

void HackMenuAnimations::Start() {
  if (!animator) animator = gameObject()->GetComponent<engine::Animator>();
  if (engine::Animator* a = animator.Get()) {
    a->OverrideClip(kIdleClip, idleAnimation);
  } else {
    engine::Log::Warning("HackMenuAnimations: no animator on " + gameObject()->Name());
  }
}

void HackMenuAnimations::Update() {
  if (engine::Input::GetMouseButtonDown(0)) NextClip();
}

void HackMenuAnimations::NextClip() {
  engine::Animator* a = animator.Get();
  if (!a || dogAnimationClips.empty()) {
    engine::Log::Warning("HackMenuAnimations: no animator or no clips to show");
    return;
  }
  // The index starts at 0 and moves before it is used, so the first press shows clip 1 and clip 0
  // comes up after the wrap: with three clips, 1, 2, 0, 1.
  animationIndex = (animationIndex + 1) % static_cast<int>(dogAnimationClips.size());
  a->OverrideClip(kIdleClip, dogAnimationClips[static_cast<std::size_t>(animationIndex)]);
}

// ---- CopyComponentsInChildren ----

namespace {

// A copy of each component of type T of the source on the destination,
// enabled as the source's is; the pairs for colliders are recorded.
template <class T>
void CopyAll(engine::GameObject* from, engine::GameObject* to, CopyComponentsInChildren* table = nullptr) {
  for (T* source : from->GetComponents<T>()) {
    T* copy = to->AddComponent<T>(*source);
    copy->SetEnabled(source->enabled());
    // Decided when compiled: for ParticleSystem and Rigidbody the recording does not exist, so
    // those types are copied without a table.
    if constexpr (std::is_base_of_v<engine::Collider, T>)
      if (table) table->_equivalenceTableCollider.emplace_back(source, copy);
  }
}

}  // namespace

// Pairs the children of origin and destiny by index and hands each pair to Copy; the two roots
// themselves get nothing. The tables are cleared before the references are checked, so a run that
// stops early leaves them empty.
void CopyComponentsInChildren::CopyComponents() {
  _equivalenceTableTransform.clear();
  _equivalenceTableCollider.clear();
  engine::Transform* from = origin.Get();
  engine::Transform* to = destiny.Get();
  if (!from || !to) {
    engine::Log::Error("CopyComponentsInChildren: the origin or the destiny is missing");
    return;
  }
  for (int i = 0; i < from->childCount(); ++i) {
    // At this level a child without a counterpart is only reported and names are not compared;
    // deeper down, Copy does make the missing child and compares names.
    if (i >= to->childCount()) {
      engine::Log::Error("Error: The hierarchy is not the same: " + from->GetChild(i)->gameObject()->Name() +
                         " has no counterpart in " + to->gameObject()->Name());
      continue;
    }
    Copy(from->GetChild(i), to->GetChild(i));
  }
}

// Makes one destination part match its source, then goes down into the children. The part loses
// every component but its transform, even kinds that are not copied back, such as an animator; its
// own pose is kept.
void CopyComponentsInChildren::Copy(engine::Transform* source, engine::Transform* destination) {
  engine::GameObject* from = source->gameObject();
  engine::GameObject* to = destination->gameObject();
  engine::Log::Info("Trying to copy from " + from->Name() + " to " + to->Name());
  to->SetLayer(from->layer());
  to->SetTag(from->tag());
  _equivalenceTableTransform.emplace_back(source, destination);
  // Gathered first, because destroying components while walking the object's own list would change
  // it under the loop.
  std::vector<engine::Component*> old;
  for (const auto& c : to->components())
    if (c.get() != destination) old.push_back(c.get());
  for (engine::Component* c : old) engine::DestroyImmediate(c);
  CopyAll<engine::BoxCollider>(from, to, this);
  CopyAll<engine::CapsuleCollider>(from, to, this);
  CopyAll<engine::SphereCollider>(from, to, this);
  CopyAll<engine::ParticleSystem>(from, to);
  if (const auto* renderer = from->GetComponent<engine::ParticleSystemRenderer>())
    to->AddComponent<engine::ParticleSystemRenderer>()->sharedMaterial = renderer->sharedMaterial;
  CopyAll<engine::Rigidbody>(from, to);
  for (int i = 0; i < source->childCount(); ++i) {
    engine::Transform* child = source->GetChild(i);
    // Earlier rounds have filled the lower places, so a child made here lands at index i: with one
    // child present and three in the source, rounds 1 and 2 each add one. Only a made child takes
    // the source's local pose.
    if (i >= destination->childCount()) {
      engine::Transform* made = engine::tree::Child(to, child->gameObject()->Name())->transform();
      made->SetLocalPosition(child->localPosition());
      made->SetLocalRotation(child->localRotation());
      made->SetLocalScale(child->localScale());
    }
    engine::Transform* counterpart = destination->GetChild(i);
    // A different name skips this child with its whole subtree; the siblings after it are still
    // tried, each at its own index.
    if (child->gameObject()->Name() != counterpart->gameObject()->Name()) {
      engine::Log::Error("Error: The hierarchy is not the same: " + child->gameObject()->Name() +
                         " != " + counterpart->gameObject()->Name());
      continue;
    }
    Copy(child, counterpart);
  }
}

// ---- effect previews ----

void PlayOnClick::OnClick() {
  for (const auto& effect : {particleTry, particleTry2, particleTry3})
    if (engine::ParticleSystem* ps = effect.Get()) ps->Play(true);
  if (engine::Animator* a = animTry.Get()) a->SetTrigger("Play");
}

void PlayOnClickPee::OnClick() {
  PlayOnClick::OnClick();
  if (engine::GameObject* mesh = peeMesh.Get()) {
    mesh->SetActive(true);
    if (auto* splash = mesh->GetComponent<animationPee>()) splash->Reset();
  }
}

void playOnClickBone::OnClick() {
  PlayOnClick::OnClick();
  if (engine::GameObject* b = bone.Get()) b->SetActive(true);
}

void PlayOnClickWhistle::OnClick() {
  if (engine::ParticleSystem* ps = particleTry.Get()) {
    ps->gameObject()->SetActive(true);
    ps->Clear(true);  // from time 0
    ps->Play(true);
  }
  for (const auto& effect : {particleTry2, particleTry3})
    if (engine::ParticleSystem* ps = effect.Get()) ps->Play(true);
  if (engine::Animator* a = animTry.Get()) a->SetTrigger("Play");
  for (const auto& go : {image, PSGO})
    if (engine::GameObject* o = go.Get()) o->SetActive(true);
}

void PlayOnClickWhistle::Update() {
  const engine::ParticleSystem* ps = particleTry.Get();
  // A missing effect counts as having no particles, so the image and the extra object are hidden
  // then too.
  const bool live = ps && ps->particleCount() > 0;
  for (const auto& go : {image, PSGO})
    if (engine::GameObject* o = go.Get(); o && o->activeSelf() != live) o->SetActive(live);
}

// ---- diagnostics ----

void TestPemo::Start() {
  engine::Animator* a = _yorkshire.Get();
  const auto& graph = a ? a->controller() : nullptr;
  // A graph can only have come from an animator, so past this check a is not null and its speed
  // can be read.
  if (!graph) {
    engine::Log::Warning("TestPemo: no dog graph to list");
    return;
  }
  engine::Log::Info("(iii) RuntimeController " + graph->name);
  engine::Log::Info("(iii) AnimationClips found: ");
  for (const engine::AnimatorLayer& layer : graph->layers)
    for (const engine::AnimatorState& state : layer.states) engine::Log::Info("(iii) AnimationClip " + state.clip);
  engine::Log::Info("(iii) AnimController speed: " + std::to_string(a->speed));
}

void TestPemo::SetIdle() { StartRoutine(Flip(true)); }
void TestPemo::SetDrinking() { StartRoutine(Flip(false)); }

// Writes first at once and its opposite a frame later, so the flag ends as the opposite of first:
// SetIdle leaves it false, SetDrinking true.
engine::Routine TestPemo::Flip(bool first) {
  if (engine::Animator* a = _yorkshire.Get()) a->SetBool("IsDrinking", first);
  co_await engine::NextFrame{};
  // Looked up again, since the animator may have been destroyed during the wait.
  if (engine::Animator* a = _yorkshire.Get()) a->SetBool("IsDrinking", !first);
}

void TestXPFootPrint::Update() {
  const engine::KeyCode keys[] = {engine::KeyCode::Alpha1, engine::KeyCode::Alpha2, engine::KeyCode::Alpha3,
                                  engine::KeyCode::Alpha4};
  const engine::Ref<engine::GameObject>* templates[] = {&opt1, &opt2, &opt3, &opt4};
  const engine::Transform* at = spawn.Get();
  for (int i = 0; i < 4; ++i) {
    if (!engine::Input::GetKeyDown(keys[i])) continue;
    const engine::GameObject* original = templates[i]->Get();
    if (!original || !at) {
      engine::Log::Warning("TestXPFootPrint: no template " + std::to_string(i + 1) + " or no spawn point");
      continue;
    }
    engine::GameObject::Instantiate(*original, at->position(), at->rotation());
  }
}

void TestingStuff::Awake() {
  startPosition = transform()->position();
  // The target is fixed once, from where the object stands now, so the object must be placed
  // before Awake runs.
  finalPosition = startPosition - engine::Vector3{10, 0, 0};
  StartRoutine(Move());
}

engine::Routine TestingStuff::Move() {
  const Zelvo::Easing::Bounce bounce;
  float journey = 0;
  for (;;) {
    journey += engine::Time::DeltaTime() * speed;
    // The journey takes kDuration seconds at speed 1 and 2.5 at speed 2; the clamp then holds p at
    // 1.
    const float p = std::clamp(journey / kDuration, 0.0f, 1.0f);
    const engine::Vector3 at = transform()->position();
    // The step starts from the present position, not from startPosition, so the eased value is a
    // share of the distance still left: with 8 units to go, 0.25 moves it by 2. Once the value is
    // 1, later rounds keep it on finalPosition.
    transform()->SetPosition(at + (finalPosition - at) * bounce.EaseInOut(p));
    co_await engine::NextFrame{};
  }
}

void LevelHack::Start() {
  engine::Camera* camera = engine::Camera::main();
  CameraMovement* movement = camera ? camera->gameObject()->GetComponent<CameraMovement>() : nullptr;
  if (movement && hackPlayer) {
    movement->HackCamera(hackPlayer->transform());
  } else {
    engine::Log::Warning("LevelHack: no match camera on the main camera, or no hack player");
  }
  // Done whether or not the camera was found.
  if (engine::GameObject* canvas = deactivateCanvas.Get()) canvas->SetActive(false);
}

void peeColorPrueba::Update() {
  // Without colours, or with an ID outside the list, the effect keeps its last tint: of four
  // colours, 0 to 3 are taken.
  if (!colorInfo || colorID < 0 || colorID >= static_cast<int>(colorInfo->teamColors.size())) return;
  peeColor = colorInfo->teamColors[static_cast<std::size_t>(colorID)];
  if (engine::ParticleSystem* system = ps.Get()) system->main.startColor = peeColor;
}

void TestStickboneAnimation::Start() { anim = gameObject()->GetComponent<engine::Animator>(); }

void LabradorSkillTestIdle::OnStateExit(engine::Animator& animator, const engine::AnimatorStateInfo&, int) {
  if (auto* particles = animator.gameObject()->GetComponent<LabradorParticles>()) {
    particles->SkillUnique();
    particles->StopSkillUniqueIdle();
  }
}

void LabradorSkillTestIdle2::OnStateExit(engine::Animator& animator, const engine::AnimatorStateInfo&, int) {
  if (auto* particles = animator.gameObject()->GetComponent<LabradorParticles>()) {
    particles->StopSkillUnique();
    particles->SkillUniqueIdle();
  }
}

void RegisterLabradorSkillTests() {
  // These names must match the ones a graph lists under a state's behaviours. Each factory call
  // makes a new object and hands over its ownership.
  engine::RegisterStateMachineBehaviour("LabradorSkillTestIdle", [] { return std::make_unique<LabradorSkillTestIdle>(); });
  engine::RegisterStateMachineBehaviour("LabradorSkillTestIdle2", [] { return std::make_unique<LabradorSkillTestIdle2>(); });
}

#endif  // GLORP_DEBUG_TOOLS
