/*
 * Runs a feeding or drinking activity around one draggable bowl, from its template to its fade.
 * Configure builds the template, StartActivity copies it, and SetDog then aims the dog at that
 * copy, so it has to come after StartActivity. Placing the bowl raises the move event with its
 * position; a failed placement swaps it for a fresh copy. The bowl and the activity don't call
 * each other during the meal: notifications start the bowl's emptying and report the finish.
 * EndActivity lets go of the bowl, which fades on its own.
 */
#include "game/care/food_activity.h"

#include "engine/app/log.h"
#include "engine/math/rotation.h"
#include "engine/objects/game_object.h"
#include "engine/objects/world.h"
#include "engine/physics/physics.h"
#include "engine/render/particles.h"
#include "engine/render/renderer.h"
#include "engine/time/time.h"
#include "framework/core/notifications.h"
#include "framework/services/sound/sound_manager.h"
#include "game/care/ai_dog_activities.h"
#include "game/care/draggable_object.h"
#include "game/care/gain_soft_coin.h"
#include "game/care/home_yard.h"
#include "game/foundation/dog_animator.h"
#include "game/foundation/global_variables.h"
#include "game/foundation/main_game.h"

namespace {

constexpr float kPopupDelay = 3.5f;   // after the bowl's start event
constexpr float kBowlLifeAfterEnd = 3;  // seconds from EndActivity to the bowl's destruction
constexpr float kBowlYaw = 80;        // every new bowl's turn about the vertical axis
const engine::Vector3 kLookOffset{0, 0.3f, 0};
// Local position the water sinks towards; the template starts it at height 0.2.
const engine::Vector3 kWaterLow{0, 0.11f, 0};

engine::Vector3 Lerp(engine::Vector3 a, engine::Vector3 b, float t) {
  // Clamped, so a t outside 0 to 1 gives an end point instead of overshooting.
  t = engine::Clamp01(t);
  return a + (b - a) * t;
}

engine::GameObject* Child(engine::GameObject* parent, const std::string& name, engine::Vector3 local) {
  engine::GameObject* go = engine::GameObject::Create(name);
  go->transform()->SetParent(parent->transform(), false);
  go->transform()->SetLocalPosition(local);
  return go;
}

// A bowl's root: its collider for the touch, its drag, its renderer with
// the two colours the fade needs, and its popup template.
engine::GameObject* BowlRoot(const std::string& name, engine::Transform* parent, const CareSettings& s, float radius) {
  // Inactive from the start and left so: this is only the original, and MakeBowl switches on each
  // copy.
  engine::GameObject* root = engine::GameObject::Create(name);
  root->SetActive(false);
  if (parent) root->transform()->SetParent(parent, false);
  root->AddComponent<engine::SphereCollider>()->SetRadius(radius);
  auto* drag = root->AddComponent<DraggableObject>();
  drag->minDragTime = s.minDragTime;
  drag->scaleFactorDragging = s.scaleFactorDragging;
  root->AddComponent<InputLimitCancelDraggable>()->distance = s.cancelDistance;
  auto* renderer = root->AddComponent<engine::MeshRenderer>();
  renderer->sharedMaterial = std::make_shared<engine::Material>(name);
  renderer->sharedMaterial->SetColor("_Color", engine::Color{1, 1, 1, 1});
  renderer->sharedMaterial->SetColor("_OutlineColor", engine::Color{0, 0, 0, 1});
  MakeRewardTemplate(root->transform(), s);
  return root;
}

}  // namespace

// --- Bowl ---

void Bowl::Awake() {
  bowlRenderer = gameObject()->GetComponent<engine::Renderer>();
  // The name must match the one Gain_SoftCoin::MakeTemplate gives its root.
  if (engine::Transform* popup = transform()->Find("Gain_SoftCoin")) rewardTemplate = popup->gameObject();
  Keep(Zelvo::Notifications<>::Connect(StartEvent(), Zelvo::Callback<>(this, [this] { StartUsing(); })));
  // The subclasses schedule the popup by this string through Invoke, so both spellings must stay
  // the same.
  RegisterMethod("InstantiateXP", std::function<void()>([this] { InstantiateXP(); }));
}

// Gives an empty reference when the child is absent; the callers test it and simply play no
// effect.
engine::Ref<engine::ParticleSystem> Bowl::FindParticles(const char* name) const {
  engine::Transform* t = transform()->Find(name);
  return t ? t->gameObject()->GetComponent<engine::ParticleSystem>() : nullptr;
}

// The bone is paid by the popup itself, so without a template nothing is granted. Having no
// parent, the copy is not switched off with the bowl when the fade ends, which would make
// Gain_SoftCoin pay at once and cut its show short.
void Bowl::InstantiateXP() {
  const engine::GameObject* popup = rewardTemplate.Get();
  if (!popup) {
    engine::Log::Warning("Bowl: no reward template; no popup, no bone");
    return;
  }
  engine::GameObject* copy = engine::GameObject::Instantiate(
      *popup, transform()->position() + engine::Vector3::Up() * 1.0f, engine::Quaternion::Identity(), nullptr);
  copy->SetActive(true);
}

void Bowl::FadeBowl() { StartRoutine(Fade()); }

engine::Routine Bowl::Fade() {
  engine::Renderer* renderer = bowlRenderer.Get();
  // Without a renderer the bowl is not deactivated here; the delayed Destroy in EndActivity
  // removes it.
  if (!renderer) co_return;
  const engine::MaterialPtr material = renderer->material();
  const engine::Color main = material->GetColor("_Color");
  const engine::Color outline = material->GetColor("_OutlineColor");
  // Only alpha changes; the target keeps the red, green and blue, so the bowl doesn't shift in
  // colour as it fades.
  const engine::Color mainClear{main.r, main.g, main.b, 0};
  const engine::Color outlineClear{outline.r, outline.g, outline.b, 0};
  // With bowlFadeTime 0.6, f is 0.25 after 0.15 s and an opaque colour is at alpha 0.75. A time of
  // 0 skips the loop, so nothing is divided by zero.
  while (_fadingTime < bowlFadeTime) {
    _fadingTime += engine::Time::DeltaTime();
    const float f = _fadingTime / bowlFadeTime;
    material->SetColor("_Color", engine::Color::Lerp(main, mainClear, f));
    material->SetColor("_OutlineColor", engine::Color::Lerp(outline, outlineClear, f));
    co_await engine::NextFrame{};
  }
  // Sets the exact end colours, whatever the last frame's step was.
  material->SetColor("_Color", mainClear);
  material->SetColor("_OutlineColor", outlineClear);
  gameObject()->SetActive(false);
}

// --- FoodBowl ---

void FoodBowl::Awake() {
  // The base call comes first: it connects the start event and registers the method that
  // StartUsing invokes later.
  Bowl::Awake();
  auto portion = [this](const char* name) {
    std::vector<engine::Ref<engine::GameObject>> out;
    if (engine::Transform* t = transform()->Find(name)) out.emplace_back(t->gameObject());
    return out;
  };
  // Portions that are already set are kept; the lookup by name only fills empty lists. A missing
  // child leaves the list empty, and hiding it does nothing.
  if (step1.empty()) step1 = portion("Portion 1");
  if (step2.empty()) step2 = portion("Portion 2");
  if (step3.empty()) step3 = portion("Portion 3");
  particles = FindParticles("Particles");
}

void FoodBowl::StartUsing() {
  _started = true;
  if (engine::ParticleSystem* p = particles.Get()) p->Play();
  Invoke("InstantiateXP", kPopupDelay);
}

void FoodBowl::Update() {
  if (!_started) return;
  _elapsedTime += engine::Time::DeltaTime();
  const float t = GlobalVariables::timeEating;
  auto hide = [](const std::vector<engine::Ref<engine::GameObject>>& step) {
    for (const auto& o : step)
      if (engine::GameObject* go = o.Get()) go->SetActive(false);
  };
  // The latest threshold is tested first, because a late time passes all three. With timeEating 8,
  // portion 1 goes at 2 s, portion 2 at 4 s and portion 3 at 6 s.
  if (_elapsedTime >= t * 3 * 0.25f) hide(step3);
  else if (_elapsedTime >= t * 0.5f) hide(step2);
  else if (_elapsedTime >= t * 0.25f) hide(step1);
}

// --- WaterBowl ---

void WaterBowl::Awake() {
  Bowl::Awake();
  if (engine::Transform* t = transform()->Find("Water")) {
    water = t;
    waterRenderer = t->gameObject()->GetComponent<engine::Renderer>();
  }
  particlesSplash = FindParticles("Splash");
  particlesRipples = FindParticles("Ripples");
}

void WaterBowl::StartUsing() {
  // The start is stored once, so each frame interpolates from a fixed point and not from the
  // position already lowered.
  if (engine::Transform* w = water.Get()) _originalPosition = w->localPosition();
  _drinking = true;
  if (engine::ParticleSystem* p = particlesSplash.Get()) p->Play();
  if (engine::ParticleSystem* p = particlesRipples.Get()) p->Play();
  Invoke("InstantiateXP", kPopupDelay);
}

void WaterBowl::Update() {
  if (!_drinking) return;
  _timeElapsed += engine::Time::DeltaTime();
  const float f = _timeElapsed / GlobalVariables::timeDrinking;
  // The water first sinks, then fades. With timeDrinking 5 it sinks until 4.4 s, reaching a height
  // of about 0.12 from 0.2, and its alpha runs from 1 at 4.4 s to 0 at 4.9 s.
  if (f > 0.88f) {
    if (engine::Renderer* r = waterRenderer.Get())
      r->material()->SetColor("_Color", engine::Color{1, 1, 1, engine::Lerp(1, 0, (f - 0.88f) / 0.1f)});
  } else if (engine::Transform* w = water.Get()) {
    w->SetLocalPosition(Lerp(_originalPosition, kWaterLow, f));
  }
}

// --- BowlActivity ---

void BowlActivity::Configure(const CareSettings& settings, engine::Transform* spawn) {
  // Must run before StartActivity, which needs both the spawn point and the template.
  spawnPoint = spawn;
  verticalPosition = settings.verticalPosition;
  bowlRadius = kind_.type == ActivityType::Food ? settings.foodRadius : settings.waterRadius;
  // A repeated Configure replaces the template, so the activity does not collect old ones.
  if (engine::GameObject* old = bowlTemplate.Get()) engine::World::Get().Destroy(old);
  bowlTemplate = MakeTemplate(transform(), settings);
}

void BowlActivity::Start() {
  Keep(Zelvo::Notifications<>::Connect(kind_.finishEvent, Zelvo::Callback<>(this, [this] { OnActivityFinished(); })));
}

void BowlActivity::MakeBowl() {
  const engine::GameObject* original = bowlTemplate.Get();
  const engine::Transform* spawn = spawnPoint.Get();
  // Logged and left without a bowl. Update, ActivityCompleted and DraggableNotPlaced each check
  // their references and return when these are empty.
  if (!original || !spawn) {
    engine::Log::Error(std::string("BowlActivity: no bowl template or spawn point; the ") + kind_.activityName +
                       " activity has no bowl");
    return;
  }
  engine::GameObject* bowl = engine::GameObject::Instantiate(*original, spawn->position(),
                                                             engine::Quaternion::Euler(0, kBowlYaw, 0), transform());
  bowl->SetActive(true);
  _instance = bowl;
  _bowlTransform = bowl->transform();
  _draggable = bowl->GetComponent<DraggableObject>();
}

void BowlActivity::StartActivity() {
  currentActivity = kind_.type;
  gameObject()->SetActive(true);
  MakeBowl();
  ReportStart(kind_.activityName, OwnStartEvent());
}

// A null dog is stored too, so the previous one is no longer told to look or to end its meal.
void BowlActivity::SetDog(DogAnimator* dog) {
  _currentDogAnimator = dog;
  if (!dog) {
    engine::Log::Warning(std::string("BowlActivity: no dog bound to the ") + kind_.activityName + " activity");
    return;
  }
  dog->StartLookAt(_bowlTransform.Get(), kLookOffset);
  const engine::Vector3 p = dog->transform()->position();
  // Taken once, on the ground plane: the circle that keeps the bowl out does not follow a dog that
  // moves afterwards.
  _dogCenter = {p.x, 0, p.z};
  // The component may sit above or below the animator's object, so parents are searched first,
  // then children.
  const AI_DogActivities* ai = dog->gameObject()->GetComponentInParent<AI_DogActivities>();
  if (!ai) ai = dog->gameObject()->GetComponentInChildren<AI_DogActivities>(true);
  if (ai) _dogRadius = ai->dogRadius;
  else engine::Log::Warning("BowlActivity: the bound dog has no AI_DogActivities; its radius is 0");
}

// Acts only while the bowl is dragged. Distance is measured with both heights at 0, so lifting the
// bowl doesn't let it into the circle. With dog radius 0.5 and bowl radius 0.45, a bowl dragged to
// 0.6 from the centre is pushed out to 0.95 in the same direction.
void BowlActivity::Update() {
  const DraggableObject* drag = _draggable.Get();
  engine::Transform* bowl = _bowlTransform.Get();
  if (!drag || !bowl || !drag->BeingDragged()) return;
  _bowlPosition = bowl->position();
  const engine::Vector3 flat{_bowlPosition.x, 0, _bowlPosition.z};
  const float r = _dogRadius + bowlRadius;
  if (engine::Vector3::Distance(flat, _dogCenter) < r) _bowlPosition = _dogCenter + (flat - _dogCenter).Normalized() * r;
  // Height is forced on every dragged frame, whether or not the bowl was pushed out.
  bowl->SetPosition({_bowlPosition.x, verticalPosition, _bowlPosition.z});
}

void BowlActivity::DraggablePlaced() {
  if (DogAnimator* dog = _currentDogAnimator.Get()) dog->StopLookAt();
  if (Zelvo::Sound::SoundManager* sounds = Comp::MainGame::soundManager; sounds && bowlPlacedSound)
    sounds->PlayFX(bowlPlacedSound, false);
  ActivityCompleted();
}

// Only announces where the bowl stands, which is the cue for the dog to walk there. The bowl and
// the activity stay as they are until EndActivity.
void BowlActivity::ActivityCompleted() {
  const engine::Transform* bowl = _bowlTransform.Get();
  if (!bowl) return;
  Zelvo::Notifications<engine::Vector3>::Invoke(kind_.moveEvent, bowl->position());
}

// The dog stops looking before its target is destroyed and is then aimed at the replacement, since
// MakeBowl has changed _bowlTransform.
void BowlActivity::DraggableNotPlaced() {
  engine::GameObject* bowl = _instance.Get();
  if (!bowl) return;
  DogAnimator* dog = _currentDogAnimator.Get();
  if (dog) dog->StopLookAt();
  engine::World::Get().Destroy(bowl);
  MakeBowl();
  if (dog) dog->StartLookAt(_bowlTransform.Get(), kLookOffset);
}

void BowlActivity::OnActivityFinished() { ReportFinish(kind_.need, kind_.activityName, 1); }

void BowlActivity::EndActivity() {
  if (engine::GameObject* bowl = _instance.Get()) {
    // Detached, keeping its place in the world, before this object is deactivated below; as a
    // child it would go inactive too and the fade would not be seen.
    bowl->transform()->SetParent(nullptr, true);
    // The delay must be longer than bowlFadeTime, or the bowl disappears in mid-fade.
    engine::World::Get().Destroy(bowl, kBowlLifeAfterEnd);
    if (Bowl* b = bowl->GetComponent<Bowl>()) b->FadeBowl();
  }
  // Cleared so that a late drag callback or Update finds no bowl and leaves the fading one alone.
  _instance = nullptr;
  _bowlTransform = nullptr;
  _draggable = nullptr;
  gameObject()->SetActive(false);
  if (DogAnimator* dog = _currentDogAnimator.Get()) dog->EndFoodActivity();
}

// --- The two kinds ---

FoodActivity::FoodActivity()
    : Cloneable(Kind{ActivityType::Food, "Food", "AI_MoveToEat", "ActivityFinished_Food", DogHealth::HealthStates::HUNGRY}) {}

std::unique_ptr<Analytics_Events::Event> FoodActivity::OwnStartEvent() const {
  return std::make_unique<Analytics_Events::Activity_Food_Start>();
}

engine::GameObject* FoodActivity::MakeTemplate(engine::Transform* parent, const CareSettings& s) const {
  engine::GameObject* root = BowlRoot("Food Bowl", parent, s, s.foodRadius);
  // FoodBowl::Awake finds the portions by these names. They stand at heights 0.05, 0.10 and 0.15.
  for (int i = 1; i <= 3; ++i) Child(root, "Portion " + std::to_string(i), {0, 0.05f * static_cast<float>(i), 0});
  Child(root, "Particles", {0, 0.2f, 0})->AddComponent<engine::ParticleSystem>();
  root->AddComponent<FoodBowl>()->bowlFadeTime = s.bowlFadeTime;
  return root;
}

WaterActivity::WaterActivity()
    : Cloneable(Kind{ActivityType::Water, "Water", "AI_MoveToDrink", "ActivityFinished_Water", DogHealth::HealthStates::THIRSTY}) {}

std::unique_ptr<Analytics_Events::Event> WaterActivity::OwnStartEvent() const {
  return std::make_unique<Analytics_Events::Activity_Water_Start>();
}

engine::GameObject* WaterActivity::MakeTemplate(engine::Transform* parent, const CareSettings& s) const {
  engine::GameObject* root = BowlRoot("Water Bowl", parent, s, s.waterRadius);
  engine::GameObject* water = Child(root, "Water", {0, 0.2f, 0});
  auto* renderer = water->AddComponent<engine::MeshRenderer>();
  // The water has a material of its own, so WaterBowl can fade it while the bowl stays opaque.
  renderer->sharedMaterial = std::make_shared<engine::Material>("Water");
  renderer->sharedMaterial->SetColor("_Color", engine::Color{1, 1, 1, 1});
  Child(root, "Splash", {0, 0.2f, 0})->AddComponent<engine::ParticleSystem>();
  Child(root, "Ripples", {0, 0.2f, 0})->AddComponent<engine::ParticleSystem>();
  root->AddComponent<WaterBowl>()->bowlFadeTime = s.bowlFadeTime;
  return root;
}
