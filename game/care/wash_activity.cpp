/*
 * Runs a dog's wash through soap, shower and brush, each with a draggable tool. Configure builds
 * the templates and surfaces, SetZones and SetDog bind the dog, and StartActivity resets the state
 * and schedules the first tool. Update then moves the camera, fades bubbles and casts a ray under
 * the finger, handing hits to the soap or brush step, while water reports its hits through a
 * particle trigger. NextPhase ends each phase and schedules the next one by method name, up to
 * ActivityCompleted, which reports the bones earned and restores dog and camera. EndActivity drops
 * the tool and the subscription.
 */
#include "game/care/wash_activity.h"

#include <algorithm>
#include <numeric>

#include "engine/app/log.h"
#include "engine/math/euler.h"
#include "engine/math/random.h"
#include "engine/math/rotation.h"
#include "engine/objects/game_object.h"
#include "engine/objects/layers.h"
#include "engine/objects/world.h"
#include "engine/render/camera.h"
#include "engine/render/particles.h"
#include "engine/render/renderer.h"
#include "engine/time/time.h"
#include "engine/ui/tree.h"
#include "framework/core/notifications.h"
#include "framework/services/sound/sound_manager.h"
#include "game/care/ai_dog_activities.h"
#include "game/care/dog_touchable_zones.h"
#include "game/care/draggable_object.h"
#include "game/care/home_yard.h"
#include "game/foundation/dog_animator.h"
#include "game/foundation/main_game.h"
#include "game/foundation/used_events.h"
#include "game/match/arena/arena.h"

namespace {

constexpr float kToolDelay = 0.65f;      // the first tool, after the start
constexpr float kShowerDelay = 2;        // after the soap phase ends
constexpr float kBrushDelay = 3;         // after the shower phase ends
constexpr float kFinishDelay = 3;        // after the brush phase ends
constexpr float kPopupDelay = 1;         // after each phase end
constexpr float kCameraReturn = 2.8f;    // seconds back to the home view
constexpr float kRayLength = 100;
constexpr float kShowerBelow = 50;       // pixels below the finger the shower aims
constexpr float kSoapMoved = 0.25f;      // soap moved farther than this sounds
constexpr float kBubbleSpacing = 0.15f;
constexpr float kHeadBrushShake = 0.6f;  // seconds of brushing the head before a shake
const engine::Vector3 kSoapTurn{45, -205, -84};
const engine::Vector3 kBrushTurn{-61.5f, -38, -282};

// The clamp on t keeps a long frame from carrying the camera past its target.
engine::Vector3 Lerp(engine::Vector3 a, engine::Vector3 b, float t) {
  t = engine::Clamp01(t);
  return a + (b - a) * t;
}

// A tool: its touch sphere and its drag.
engine::GameObject* MakeTool(engine::GameObject* parent, const char* name, float minDragTime) {
  engine::GameObject* go = engine::tree::Child(parent, name);
  // The template stays inactive; InstantiateObject switches on the copy it makes.
  go->SetActive(false);
  go->AddComponent<engine::SphereCollider>()->SetRadius(0.2f);
  go->AddComponent<DraggableObject>()->minDragTime = minDragTime;
  return go;
}

}  // namespace

// --- Bubble ---

void Bubble::Start() { _renderer = gameObject()->GetComponent<engine::SpriteRenderer>(); }

// A higher perc moves the lifetime towards its maximum and the speed towards its minimum, so a
// long-lived bubble also slides slowly.
void Bubble::SetLifetime(float perc) {
  _lifetime = _currentLifetime = engine::Lerp(minBubbleLifetime, maxBubbleLifetime, perc);
  _speed = engine::Lerp(maxBubbleSpeed, minBubbleSpeed, perc);
}

// The bubble slides down by the time it is charged, so it rests while nothing spends it. Once this
// returns false the caller forgets the bubble, and its own Update finishes it.
bool Bubble::DecreaseLifetime(float time) {
  _currentLifetime -= time;
  transform()->SetPosition(transform()->position() + -engine::Vector3::Up() * (_speed * time));
  return _currentLifetime > 0;
}

// While lifetime is left, alpha follows the share remaining: with minAlpha 0.4 and half the
// lifetime left it is 0.7. Once the lifetime is spent, the bubble loses alpha at 1 per second
// while sliding on, and destroys itself at 0. Without a sprite it goes at once.
void Bubble::Update() {
  engine::SpriteRenderer* sprite = _renderer.Get();
  if (_currentLifetime > 0) {
    if (sprite && _lifetime > 0) sprite->color = {1, 1, 1, engine::Lerp(minAlpha, 1, _currentLifetime / _lifetime)};
    return;
  }
  const float dt = engine::Time::DeltaTime();
  const float alpha = (sprite ? sprite->color.a : 0) - dt;
  if (sprite) sprite->color = {1, 1, 1, alpha};
  transform()->SetPosition(transform()->position() + -engine::Vector3::Up() * (_speed * dt));
  if (alpha <= 0) engine::World::Get().Destroy(gameObject());
}

// --- WaterParticles ---

void WaterParticles::Start() {
  // Water hangs under the tool and the tool under the activity, as Configure and InstantiateObject
  // arrange them; another level in between would cut the link to the wash.
  const engine::Transform* tool = transform()->parent();
  const engine::Transform* activity = tool ? tool->parent() : nullptr;
  wash = activity ? activity->gameObject()->GetComponent<WashActivity>() : nullptr;
  engine::ParticleSystem* water = gameObject()->GetComponent<engine::ParticleSystem>();
  if (!wash || !water) {
    engine::Log::Warning("WaterParticles: no wash two levels up or no particle system; the water washes nothing");
    return;
  }
  Keep(water->TriggerStay().Connect(this, [this](engine::Collider* zone) {
    // Looked up again on each report, so water that outlasts the wash does nothing.
    if (WashActivity* w = wash.Get()) w->WaterHitsZone(zone->gameObject());
  }));
}

// --- BrushHair ---

engine::GameObject* BrushHair::GetHair(int dogID) const {
  // The sign is tested before the cast, since a negative id would otherwise turn into a huge
  // index.
  if (dogID < 0 || static_cast<std::size_t>(dogID) >= dogHair.size()) return nullptr;
  return dogHair[static_cast<std::size_t>(dogID)].Get();
}

engine::ParticleSystem* BrushHair::GetParticle(int dogID) const {
  engine::GameObject* hair = GetHair(dogID);
  return hair ? hair->GetComponent<engine::ParticleSystem>() : nullptr;
}

void BrushHair::PlayParticle(int dogID) {
  engine::GameObject* hair = GetHair(dogID);
  if (!hair) return;
  // Activated first, because StopAllParticles switches the whole object off and not just its
  // emission.
  hair->SetActive(true);
  if (engine::ParticleSystem* p = GetParticle(dogID); p && !p->isPlaying()) p->Play();
}

void BrushHair::StopParticle(int dogID) {
  if (engine::ParticleSystem* p = GetParticle(dogID); p && p->isPlaying()) p->Stop();
}

void BrushHair::StopAllParticles() {
  for (const auto& hair : dogHair)
    if (engine::GameObject* go = hair.Get()) go->SetActive(false);
}

// --- WashActivity ---

void WashActivity::Configure(const CareSettings& settings, engine::Transform* dogSpot) {
  const CareSettings::Wash& w = settings.wash;
  tuning = w;

  engine::GameObject* self = gameObject();
  const engine::Vector3 at = dogSpot ? dogSpot->position() : engine::Vector3::Zero();
  const engine::Quaternion facing = dogSpot ? dogSpot->rotation() : engine::Quaternion::Identity();
  // The level direction from the dog to the flat surface; dropping y keeps the surface upright. An
  // offset of (3, 1, 4) becomes (0.6, 0, 0.8) before the spot's own turn. A zero horizontal offset
  // has no direction, so the spot's backward axis stands in.
  engine::Vector3 toView = facing * engine::Vector3{w.surfaceOffset.x, 0, w.surfaceOffset.z};
  toView = toView.SqrMagnitude() > 0 ? toView.Normalized() : facing * -engine::Vector3::Forward();
  spawnPoint = engine::tree::Child(self, "Tool Spawn")->transform();
  spawnPoint->SetPosition(at + facing * w.spawn);
  rewardTemplate = MakeRewardTemplate(transform(), settings);

  soapTemplate = MakeTool(self, "Soap", w.minDragTime);
  engine::GameObject* shower = MakeTool(self, "Shower", w.minDragTime);
  // The water has to remain the shower's first child: InstantiateObject fetches it with
  // GetChild(0) to give it its trigger colliders.
  engine::GameObject* water = engine::tree::Child(shower, "Water");
  auto* stream = water->AddComponent<engine::ParticleSystem>();
  stream->emission.rateOverTime = 120;
  stream->main.startLifetime = 0.6f;
  stream->trigger.radius = w.waterRadius;
  stream->trigger.length = w.waterLength;
  water->AddComponent<WaterParticles>();
  water->transform()->SetLocalRotation(engine::LookRotation(-toView));
  showerTemplate = shower;
  brushTemplate = MakeTool(self, "Brush", w.minDragTime);

  engine::GameObject* bubble = engine::tree::Child(self, "Bubble");
  bubble->SetActive(false);
  bubble->AddComponent<engine::SpriteRenderer>();
  auto* b = bubble->AddComponent<Bubble>();
  b->minAlpha = w.bubbleMinAlpha;
  b->minBubbleLifetime = w.minBubbleLifetime, b->maxBubbleLifetime = w.maxBubbleLifetime;
  b->minBubbleSpeed = w.minBubbleSpeed, b->maxBubbleSpeed = w.maxBubbleSpeed;
  bubbleTemplate = bubble;

  // The wash views look at the dog from its front right, where every wash
  // zone shows: the flat surface stands between the dog and that view,
  // facing it; the cylinder wraps the dog for the shower, and the water
  // sprays from the view's side into the dog.
  const int layer = Arena::EnsureLayer("DraggableSurface");
  engine::GameObject* flat = engine::tree::Child(self, "Wash Surface");
  flat->transform()->SetPosition(at + facing * w.surfaceOffset);
  // Turns the plane's normal from straight up to the view direction.
  flat->transform()->SetRotation(engine::FromToRotation(engine::Vector3::Up(), toView));
  flat->SetLayer(layer);
  flat->AddComponent<engine::PlaneCollider>()->SetSize({4, 4});
  draggableSurface = flat;
  engine::GameObject* round = engine::tree::Child(self, "Shower Surface");
  // Puts the lower end half a unit below the spot: a height of 3 centres it at 1, spanning -0.5 to
  // 2.5.
  round->transform()->SetPosition(at + engine::Vector3::Up() * (w.cylinderHeight * 0.5f - 0.5f));
  round->SetLayer(layer);
  auto* cylinder = round->AddComponent<engine::CapsuleCollider>();
  cylinder->SetRadius(w.cylinderRadius);
  cylinder->SetHeight(w.cylinderHeight);
  // Off at first, because soap is dragged on the flat surface; the shower and brush phases swap
  // the two.
  round->SetActive(false);
  draggableSurfaceCylinder = round;
  sfxSoapLoop = CareSound("soap_loop", 2, true);
  sfxShowerLoop = CareSound("shower_loop", 3, true);
  sfxBrushes = {CareSound("brush_1", 0.25f), CareSound("brush_2", 0.25f), CareSound("brush_3", 0.3f)};
  cleanParticles = engine::tree::Child(self, "Clean Particles")->AddComponent<engine::ParticleSystem>();
  // Stays quiet until a phase ends or the brushing stretch completes, and then plays a single
  // burst.
  cleanParticles->main.playOnAwake = false;
  cleanParticles->main.loop = false;
}

// These names are the ones the Invoke calls use as text, so a renamed entry has to be changed in
// both places.
void WashActivity::Awake() {
  RegisterMethod("InstantiateObject", std::function<void()>([this] { InstantiateObject(); }));
  RegisterMethod("StartShowerPhase", std::function<void()>([this] { StartShowerPhase(); }));
  RegisterMethod("StartBrushPhase", std::function<void()>([this] { StartBrushPhase(); }));
  RegisterMethod("ActivityCompleted", std::function<void()>([this] { ActivityCompleted(); }));
  RegisterMethod("InstantiateXP", std::function<void()>([this] { InstantiateXP(); }));
}

void WashActivity::Start() {
  _camera = engine::Camera::main();
  // SetDog may have recorded the camera already; recording again here would overwrite the offset
  // wash view with the home view.
  if (!_cameraTransform.Get()) RecordCamera();
  initialMouse = engine::Vector3::Zero();
}

void WashActivity::RecordCamera() {
  if (!_camera.Get()) _camera = engine::Camera::main();
  const engine::Camera* camera = _camera.Get();
  if (!camera) return;
  _cameraTransform = camera->transform();
  // Target and home view start out equal, so Update leaves the camera in place until SetDog adds
  // the dog's offsets.
  _cameraPosition = _cameraPositionOriginal = camera->transform()->position();
  _cameraRotation = engine::EulerAngles(camera->transform()->rotation());
  _cameraRotationOriginal = camera->transform()->rotation();
}

void WashActivity::SetZones(DogTouchableZones* zones) {
  touchableWrapper = zones;
  // One mark per zone, all cleared; with no zones the list is empty and nothing can be counted.
  _zonesTouched.assign(zones ? zones->touchableZones.size() : 0, false);
  _countZonesTouched = 0;
}

void WashActivity::SetDog(AI_DogActivities* dog) {
  _currentDogAI = dog;
  if (!dog) {
    engine::Log::Warning("WashActivity: no dog bound to the wash");
    return;
  }
  // The dog's own behaviour pauses for the wash and ActivityCompleted enables it again, as it does
  // with the collider sets swapped below.
  dog->SetEnabled(false);
  engine::GameObject* model = dog->gameObject();
  _currentDogAnimator = model->GetComponent<DogAnimator>();
  _dogWashActivity = model->GetComponent<DogWashActivity>();
  if (auto* zones = model->GetComponent<DogTouchableZones>()) {
    zones->SetActiveExerciseColliders(false);
    zones->SetActiveWashColliders(true);
  }
  if (!_cameraTransform.Get()) RecordCamera();
  if (const engine::Transform* camera = _cameraTransform.Get()) {
    const DogWashActivity* view = _dogWashActivity.Get();
    // The offsets are added to where the camera is now, so bind the dog while the camera still
    // shows the home view. Without a DogWashActivity the view stays as it is.
    _cameraPosition = camera->position() + (view ? view->cameraOffset : engine::Vector3{});
    _cameraRotation = engine::EulerAngles(camera->rotation()) + (view ? view->cameraRotationOffset : engine::Vector3{});
  }
}

void WashActivity::StartActivity() {
  currentActivity = ActivityType::Wash;
  gameObject()->SetActive(true);
  _currentPhase = WashPhase::SOAP;
  Invoke("InstantiateObject", kToolDelay);
  _frontLegSoapCompleted = _neckSoapCompleted = _backLegSoapCompleted = false;
  _soapCompleted = _showerCompleted = _brushCompleted = _extraBrushCompleted = _cleanBubbles = false;
  _soapState = SoapState::NONE;
  _totalBonesticksEarned = 0;
  _bubblesMade = _goodStrokes = _badStrokes = 0;
  // Bubbles left over from an earlier wash sit under the dog, not under this object, so they have
  // to be destroyed one by one.
  for (const auto& bubble : _bubblesPlaced)
    if (Bubble* b = bubble.Get()) engine::World::Get().Destroy(b->gameObject());
  _bubblesPlaced.clear();
  _bubblesPosition.clear();
  _inputXValues.clear();
  _inputYValues.clear();
  _timeDoingBadBrush = _timeTouchingHead = previousX = previousY = _timeForNextBrushSound = 0;
  // Upper limits on the brushing and soaping time, drawn anew for each wash. They run down while
  // the tool works on the dog, and finishing the goals early shortens them.
  _fallbackBrushTime = engine::Random::Range(tuning.minBrushFallbackTime, tuning.maxBrushFallbackTime);
  _fallbackSoapTime = engine::Random::Range(tuning.minSoapFallbackTime, tuning.maxSoapFallbackTime);
  // The flag keeps a second start without EndActivity between from subscribing twice.
  if (!_listening) {
    Zelvo::Notifications<>::AddListener(UsedEvents::BrushCompleted, Zelvo::Callback<>::Bind<&WashActivity::BrushCompleted>(this));
    _listening = true;
  }
  ReportStart("Bath", std::make_unique<Analytics_Events::Activity_Wash_Start>());
}

void WashActivity::InstantiateObject() {
  const engine::GameObject* original = nullptr;
  engine::Vector3 turn = kBrushTurn;
  switch (_currentPhase) {
    case WashPhase::SOAP: original = soapTemplate.Get(), turn = kSoapTurn; break;
    // The shower gets no turn of its own, so its water keeps the direction Configure gave it.
    case WashPhase::SHOWER: original = showerTemplate.Get(), turn = {}; break;
    default: original = brushTemplate.Get(); break;
  }
  const engine::Transform* spawn = spawnPoint.Get();
  // Without a tool neither soaping nor brushing can advance, hence an error and not a warning.
  if (!original || !spawn) {
    engine::Log::Error("WashActivity: no tool template or spawn point; the phase has no tool");
    return;
  }
  engine::GameObject* tool = engine::GameObject::Instantiate(*original, spawn->position(),
                                                             engine::Quaternion::Euler(turn.x, turn.y, turn.z), transform());
  tool->SetActive(true);
  if (_currentPhase == WashPhase::SHOWER && tool->transform()->childCount() > 0) {
    // The water is told of every collider of every wash zone, by index.
    engine::ParticleSystem* water = tool->transform()->GetChild(0)->gameObject()->GetComponent<engine::ParticleSystem>();
    if (const DogTouchableZones* zones = touchableWrapper.Get(); water && zones) {
      water->trigger.enabled = true;
      // The index runs on across zones: two colliders in the first and three in the second fill
      // slots 0 to 4. Restarting it per zone would overwrite earlier ones.
      int index = 0;
      for (const TouchableZone& zone : zones->touchableZones)
        for (const auto& c : zone.colliders) water->SetTriggerCollider(index++, c.Get());
    }
  }
  _objectInstance = tool;
  _objectDraggable = tool->GetComponent<DraggableObject>();
}

// The marks belong to one phase, so the shower and the brush both begin by clearing them.
void WashActivity::ClearZoneMarks() {
  _countZonesTouched = 0;
  std::fill(_zonesTouched.begin(), _zonesTouched.end(), false);
}

void WashActivity::StartShowerPhase() {
  ClearZoneMarks();
  _currentPhase = WashPhase::SHOWER;
  InstantiateObject();
  // One drag surface at a time: the shower tool is led around the cylinder, and the flat plane
  // would otherwise be in its way.
  if (engine::GameObject* flat = draggableSurface.Get()) flat->SetActive(false);
  if (engine::GameObject* round = draggableSurfaceCylinder.Get()) round->SetActive(true);
  Loop(sfxShowerLoop, _showerLooping, true);
}

void WashActivity::StartBrushPhase() {
  ClearZoneMarks();
  _currentPhase = WashPhase::BRUSH;
  InstantiateObject();
  if (engine::GameObject* flat = draggableSurface.Get()) flat->SetActive(true);
  if (engine::GameObject* round = draggableSurfaceCylinder.Get()) round->SetActive(false);
}

// A released tool is thrown away and a new one of the same phase appears at the spawn point, so
// the player can pick it up again.
void WashActivity::DraggablePlaced() {
  if (engine::GameObject* tool = _objectInstance.Get()) engine::World::Get().Destroy(tool);
  _objectInstance = nullptr;
  _objectDraggable = nullptr;
  const int zones = static_cast<int>(_zonesTouched.size());
  if (_countZonesTouched >= zones - 1 && !_touchTimeActive) return;  // only a dog with fewer than two wash zones
  InstantiateObject();
}

void WashActivity::Loop(const Zelvo::Sound::AudioClipWrapperPtr& clip, bool& playing, bool on) {
  // Acts on changes alone, so callers may ask for the same state every frame. The flag follows the
  // request even when there is no sound service or clip.
  if (playing == on) return;
  playing = on;
  Zelvo::Sound::SoundManager* sounds = Comp::MainGame::soundManager;
  if (!sounds || !clip) return;
  if (on) sounds->PlayFX(clip, false);
  else sounds->StopFX(clip, false);
}

void WashActivity::Stretch(bool on) {
  if (DogAnimator* dog = _currentDogAnimator.Get()) dog->PlayStretchingAnimation(on);
}

// Checks the system's state before each call, since the brush asks for emission on every frame it
// touches the dog.
void WashActivity::HairEmission(bool on) {
  const DogWashActivity* view = _dogWashActivity.Get();
  engine::ParticleSystem* hair = view ? view->hairParticles.Get() : nullptr;
  if (!hair) return;
  if (on && !hair->isPlaying()) hair->Play();
  if (!on && hair->isEmitting()) hair->Stop();
}

// Ray hits and water reports name an object, not a zone, so the zone is found by comparing that
// object with the owners of its colliders.
bool WashActivity::ZoneHas(std::size_t zone, const engine::GameObject* go) const {
  const DogTouchableZones* zones = touchableWrapper.Get();
  if (!zones || !go || zone >= zones->touchableZones.size()) return false;
  for (const auto& c : zones->touchableZones[zone].colliders)
    if (const engine::Collider* collider = c.Get(); collider && collider->gameObject() == go) return true;
  return false;
}

// References and positions are parallel lists, and the same index has to leave both or later
// bubbles would pair with the wrong positions.
void WashActivity::DropBubble(std::size_t i) {
  _bubblesPlaced.erase(_bubblesPlaced.begin() + static_cast<std::ptrdiff_t>(i));
  _bubblesPosition.erase(_bubblesPosition.begin() + static_cast<std::ptrdiff_t>(i));
}

void WashActivity::SpendBubbles(float time, const engine::Transform* onlyUnder) {
  // Goes from the back so that erasing an entry does not shift those still to be visited.
  for (std::size_t i = _bubblesPlaced.size(); i-- > 0;) {
    Bubble* b = _bubblesPlaced[i].Get();
    // The bubble was destroyed elsewhere, for example along with its parent; its entry would
    // otherwise keep the shower from ending.
    if (!b) {
      DropBubble(i);
      continue;
    }
    // Compares direct parents, which works because SoapStep hangs each bubble right under the
    // collider's object it touched.
    if (onlyUnder && b->transform()->parent() != onlyUnder) continue;
    if (!b->DecreaseLifetime(time)) DropBubble(i);
  }
}

void WashActivity::Update() {
  const float dt = engine::Time::DeltaTime();
  engine::Transform* camera = _cameraTransform.Get();
  DogAnimator* dog = _currentDogAnimator.Get();

  // 1. The camera towards the wash view.
  if (camera && _currentPhase != WashPhase::COMPLETED) {
    // Closes a share of the remaining distance each frame, about a fifteenth at 30 frames a
    // second, so the camera slows as it arrives. After the wash CameraReturn moves it instead.
    camera->SetPosition(Lerp(camera->position(), _cameraPosition, 2 * dt));
    camera->SetRotation(engine::Slerp(camera->rotation(),
                                      engine::Quaternion::Euler(_cameraRotation.x, _cameraRotation.y, _cameraRotation.z), 2 * dt));
  }
  // 2. After the shower every bubble fades.
  if (_cleanBubbles) SpendBubbles(dt);
  // 3. A head shake throws the head's and ears' bubbles off.
  if (dog && dog->IsShakingHead()) {
    if (const DogTouchableZones* zones = touchableWrapper.Get()) {
      for (const TouchableZone& zone : zones->touchableZones) {
        if (zone.zone != TouchZone::HEAD && zone.zone != TouchZone::EARS) continue;
        for (const auto& c : zone.colliders) {
          // Three times normal speed: a bubble with 1.5 seconds left is gone after half a second
          // of shaking.
          if (const engine::Collider* collider = c.Get()) SpendBubbles(3 * dt, collider->transform());
        }
      }
    }
  }
  // 4. Under the shower bubbles fade even without water, so the phase ends.
  if (_currentPhase == WashPhase::SHOWER) {
    // A tenth of normal speed: 2 seconds of lifetime last 20 without water. Water hits are charged
    // on top of this.
    if (!_bubblesPlaced.empty() || _showerCompleted) SpendBubbles(0.1f * dt);
    if (_bubblesPlaced.empty() && !_showerCompleted) {
      // The phase value stays SHOWER until the delayed brush phase starts, so this flag is what
      // keeps NextPhase from running again each frame. A shower entered without bubbles ends on
      // its first update.
      _showerCompleted = true;
      NextPhase();
    }
  }
  // 5. The tool on the dog.
  const DraggableObject* tool = _objectDraggable.Get();
  if (tool && _objectInstance.Get() && tool->BeingDragged()) {
    engine::Vector2 screen = tool->LastTouch();
    // Aims under the finger so the dog stays visible: a touch at height 400 casts the ray at 350.
    if (_currentPhase == WashPhase::SHOWER) screen.y -= kShowerBelow;
    const engine::Camera* cam = _camera.Get();
    // Only the TouchZone layer is tested, so the drag surfaces in front of the dog do not block
    // the ray.
    std::optional<engine::RaycastHit> hit;
    if (cam)
      hit = engine::Physics::Raycast(cam->ScreenPointToRay({screen.x, screen.y, 0}), kRayLength,
                                     engine::LayerMask::GetMask({"TouchZone"}));
    if (hit) {
      _hit = *hit;
      if (_currentPhase == WashPhase::SOAP) SoapStep(dt);
      else if (_currentPhase == WashPhase::BRUSH) BrushStep(dt);
      // Leaves before the stroke buffers are cleared, so a brush that stays on the dog keeps its
      // history. In the shower phase a hit does nothing here, since the water reports its own
      // contacts.
      return;
    }
    if (_currentPhase == WashPhase::BRUSH) {
      // Once the stretch has been paid for, missing the dog no longer changes that animation.
      if (!_extraBrushCompleted) {
        Stretch(false);
        _inputXValues.clear();
        _inputYValues.clear();
      }
      HairEmission(false);
    }
  } else {
    // 6. No tool in hand.
    if (dog && (_currentPhase == WashPhase::SHOWER || _currentPhase == WashPhase::BRUSH)) dog->StopBathTouchZone();
    if (_currentPhase == WashPhase::BRUSH) HairEmission(false);
  }
  // 7. Lifting the brush (or missing the dog) ends the stroke. Both stroke
  // buffers are emptied here: a stroke's vertical speeds from before the
  // lift would otherwise judge the next stroke, which starts with no
  // horizontal ones.
  _inputXValues.clear();
  _inputYValues.clear();
  Loop(sfxSoapLoop, _soapLooping, false);
}

void WashActivity::SoapStep(float dt) {
  const engine::Vector3 point = _hit.point;
  // Measured from the last point that passed, not from the previous frame, so slow movement adds
  // up: steps of 0.1 pass on the third, at 0.3.
  if (engine::Vector3::Distance(point, initialMouse) > kSoapMoved) {
    initialMouse = point;
    Loop(sfxSoapLoop, _soapLooping, true);
  } else {
    Loop(sfxSoapLoop, _soapLooping, false);
  }
  // Runs down only while soap touches the dog. When it is used up the phase ends, even if some
  // zones are unfinished.
  _fallbackSoapTime -= dt;
  if (_fallbackSoapTime <= 0 && !_soapCompleted) {
    // Set before NextPhase, because the phase value stays SOAP during the delay before the shower.
    _soapCompleted = true;
    NextPhase();
  }
  engine::GameObject* touched = _hit.gameObject();
  // Compares with the places where bubbles were made, so holding the soap still does not pile them
  // up.
  const bool near = std::any_of(_bubblesPosition.begin(), _bubblesPosition.end(), [&](engine::Vector3 p) {
    return engine::Vector3::Distance(p, point) < kBubbleSpacing;
  });
  if (!near && touched) {
    if (const engine::GameObject* original = bubbleTemplate.Get()) {
      // Parented to the touched object so the bubble moves with that part of the dog and can be
      // spent by zone.
      engine::GameObject* bubble =
          engine::GameObject::Instantiate(*original, point, engine::Quaternion::Identity(), touched->transform());
      const float r = engine::Random::Range(0.05f, 0.08f);
      bubble->transform()->SetLocalScale({r, r, 1});
      bubble->SetActive(true);
      Bubble* b = bubble->GetComponent<Bubble>();
      _bubblesPosition.push_back(bubble->transform()->position());
      _bubblesPlaced.emplace_back(b);
      // Sizes from 0.05 to 0.08 give 0.6 to 1.2, so a larger bubble gets at least the lifetime of
      // a smaller one.
      if (b) b->SetLifetime((r - 0.02f) / 0.05f);
      ++_bubblesMade;
    }
  }
  const DogTouchableZones* zones = touchableWrapper.Get();
  DogAnimator* dog = _currentDogAnimator.Get();
  if (!zones) return;
  // One zone is soaped at a time. The first unfinished leg or neck zone touched claims _soapState,
  // and the others gain nothing until it is finished or a touch on the head drops it.
  for (std::size_t i = 0; i < zones->touchableZones.size(); ++i) {
    if (!ZoneHas(i, touched)) continue;
    const TouchZone zone = zones->touchableZones[i].zone;
    SoapState state = SoapState::NONE;
    bool* done = nullptr;
    switch (zone) {
      case TouchZone::FRONT_LEGS: state = SoapState::FRONT_LEG, done = &_frontLegSoapCompleted; break;
      case TouchZone::NECK: state = SoapState::NECK, done = &_neckSoapCompleted; break;
      case TouchZone::BACK_LEGS: state = SoapState::BACK_LEG, done = &_backLegSoapCompleted; break;
      case TouchZone::HEAD:
      case TouchZone::EARS:
        // The head shakes the soap off: a zone in progress loses its state.
        if (!dog || !dog->IsShakingHead()) {
          // Dropping the state also drops the progress: the next touch on a zone starts from zero
          // with a new goal time.
          _soapState = SoapState::NONE;
          if (dog) dog->PlayBathTouchZone(TouchZone::HEAD);
        }
        continue;
      default: continue;
    }
    if (!*done && _soapState == SoapState::NONE) {
      _soapState = state;
      if (dog) dog->PlayBathTouchZone(zone);
      // Time adds up over touching frames alone, and lifting the soap does not reset it, so a zone
      // can be finished in several strokes.
      _elapsedTouchTime = 0;
      _soapGoalTime = engine::Random::Range(tuning.minSoapZoneTouchTime, tuning.maxSoapZoneTouchTime);
    }
    if (_soapState != state) continue;
    _elapsedTouchTime += dt;
    // With a goal of 2 seconds and frames of a thirtieth, this takes about 60 touching frames.
    if (_soapGoalTime > _elapsedTouchTime) continue;
    _soapState = SoapState::NONE;
    *done = true;
    if (dog) {
      dog->StopBathTouchZone();
      dog->ShakeTail();
    }
    InstantiateXP();
    // With all three zones done the phase only needs to wind down. The minimum can shorten the
    // wait but not extend it: 5 seconds left with a draw of 2 gives 2, while 1 left stays 1.
    if (_frontLegSoapCompleted && _neckSoapCompleted && _backLegSoapCompleted)
      _fallbackSoapTime = std::min(_fallbackSoapTime, engine::Random::Range(tuning.minSoapExtraTime, tuning.maxSoapExtraTime));
  }
}

void WashActivity::WaterHitsZone(engine::GameObject* zoneObject) {
  const DogTouchableZones* zones = touchableWrapper.Get();
  if (!zones || !zoneObject) return;
  DogAnimator* dog = _currentDogAnimator.Get();
  const std::size_t n = zones->touchableZones.size();
  for (std::size_t i = 0; i < n; ++i) {
    if (!ZoneHas(i, zoneObject)) continue;
    // Charges full frame time, but only to bubbles on the object that was hit, so the player has
    // to move the water over the whole dog.
    SpendBubbles(engine::Time::DeltaTime(), zoneObject->transform());
    if (dog) dog->PlayShowerTouchZone(zones->touchableZones[i].zone);
    // Each zone counts once per phase. The flag is raised with one zone still dry: for five zones,
    // at the fourth.
    if (i < _zonesTouched.size() && !_zonesTouched[i]) {
      ++_countZonesTouched;
      if (_countZonesTouched == static_cast<int>(n) - 1) _touchTimeActive = true;
      _zonesTouched[i] = true;
    }
  }
}

void WashActivity::BrushStep(float dt) {
  HairEmission(true);
  _timeForNextBrushSound -= dt;
  if (_timeForNextBrushSound <= 0) {
    // A random gap between brush sounds keeps them from falling into a steady beat.
    _timeForNextBrushSound = engine::Random::Range(0.15f, 0.3f);
    if (!sfxBrushes.empty()) {
      // Relies on the integer Range leaving out its upper bound, since the size itself is no valid
      // index.
      const auto& clip = sfxBrushes[static_cast<std::size_t>(engine::Random::Range(0, static_cast<int>(sfxBrushes.size())))];
      if (Zelvo::Sound::SoundManager* sounds = Comp::MainGame::soundManager; sounds && clip) sounds->PlayFX(clip, false);
    }
  }
  const DogWashActivity* view = _dogWashActivity.Get();
  if (engine::ParticleSystem* hair = view ? view->hairParticles.Get() : nullptr) {
    // The hair flies from the point being brushed, so the emitter follows the hit.
    hair->transform()->SetPosition(_hit.point);
    if (const engine::GameObject* tool = _objectInstance.Get()) hair->transform()->SetLocalScale(tool->transform()->localScale());
  }
  const DogTouchableZones* zones = touchableWrapper.Get();
  const engine::GameObject* touched = _hit.gameObject();
  std::optional<TouchZone> zone;
  if (zones)
    for (std::size_t i = 0; i < zones->touchableZones.size() && !zone; ++i)
      if (ZoneHas(i, touched)) zone = zones->touchableZones[i].zone;
  if (zone == TouchZone::HEAD || zone == TouchZone::EARS) {
    // Head and ears build up towards a shake and leave the phase timer alone, so brushing just the
    // head does not end the phase.
    _timeTouchingHead += dt;
    if (_timeTouchingHead > kHeadBrushShake) {
      _timeTouchingHead = 0;
      if (DogAnimator* dog = _currentDogAnimator.Get()) dog->ShakeHead();
    }
  } else if (zone) {
    _fallbackBrushTime -= dt;
  }
  // Tested on every brushing frame, also over the head, because BrushCompleted may have shortened
  // the time meanwhile.
  if (_fallbackBrushTime <= 0 && !_brushCompleted) {
    _brushCompleted = true;
    NextPhase();
  }
  if (_extraBrushCompleted) return;
  // Strokes are judged on the body and legs; elsewhere the buffers and the previous point stay
  // unchanged.
  if (zone != TouchZone::BODY && zone != TouchZone::BACK_LEGS && zone != TouchZone::FRONT_LEGS) return;
  // Judged from earlier frames, before this one's speeds are added, so the first frame of a stroke
  // has an empty buffer and counts as bad.
  if (GoodStroke(_inputXValues, _inputYValues, tuning.brushMinSpeed, tuning.brushMaxSpeed)) {
    ++_goodStrokes;
    Stretch(true);
  } else {
    ++_badStrokes;
    // Bad time adds up and a good frame does not clear it; the stretch stops once the sum passes
    // the limit, which tolerates short slips.
    _timeDoingBadBrush += dt;
    if (_timeDoingBadBrush > tuning.timeToCancelGoodBrush) {
      _timeDoingBadBrush = 0;
      Stretch(false);
    }
  }
  // Speeds in units per second: 0.05 moved in a thirtieth of a second is 1.5. A frame without time
  // is left out, as it would divide by zero.
  if (dt > 0) {
    _inputXValues.push_back(std::fabs(_hit.point.x - previousX) / dt);
    _inputYValues.push_back(std::fabs(_hit.point.y - previousY) / dt);
  }
  // A sliding window over the latest frames; the oldest value leaves both buffers so that they
  // cover the same frames.
  if (static_cast<int>(_inputXValues.size()) > tuning.brushFramesBuffer) {
    _inputXValues.erase(_inputXValues.begin());
    if (!_inputYValues.empty()) _inputYValues.erase(_inputYValues.begin());
  }
  previousX = _hit.point.x;
  previousY = _hit.point.y;
}

// A stroke is good when it is at least as much sideways as vertical and its mean sideways speed
// lies strictly between the limits. Speeds of 2 and 4 across and 1 and 1 up average 3 and 1, which
// passes for limits 1 and 5.
bool WashActivity::GoodStroke(const std::vector<float>& xs, const std::vector<float>& ys, float min, float max) {
  if (xs.empty()) return false;
  const auto mean = [](const std::vector<float>& v) {
    return v.empty() ? 0.0f : std::accumulate(v.begin(), v.end(), 0.0f) / static_cast<float>(v.size());
  };
  const float mx = mean(xs), my = mean(ys);
  return mx >= my && min < mx && mx < max;
}

void WashActivity::BrushCompleted() {
  // Once, and only while the brush is in hand: a stretch the animation
  // finishes after the phase has ended pays nothing more.
  if (_extraBrushCompleted || _currentPhase != WashPhase::BRUSH) return;
  _extraBrushCompleted = true;
  if (DogAnimator* dog = _currentDogAnimator.Get()) dog->ShakeTail();
  InstantiateXP();
  // Lets the phase end soon after the goal is met, without lengthening a wait that is already
  // shorter.
  _fallbackBrushTime = std::min(_fallbackBrushTime, engine::Random::Range(tuning.minBrushExtraTime, tuning.maxBrushExtraTime));
  if (engine::ParticleSystem* p = cleanParticles.Get()) p->Play();
}

void WashActivity::NextPhase() {
  // The tool goes at once and the references with it, so Update treats the pause between phases as
  // having no tool in hand.
  if (engine::GameObject* tool = _objectInstance.Get()) engine::World::Get().Destroy(tool);
  _objectInstance = nullptr;
  _objectDraggable = nullptr;
  if (engine::ParticleSystem* p = cleanParticles.Get()) p->Play();
  switch (_currentPhase) {
    case WashPhase::SOAP:
      // Only the next phase is scheduled; _currentPhase changes when that call arrives, and the
      // callers' completed flags bridge the gap.
      Invoke("StartShowerPhase", kShowerDelay);
      Loop(sfxSoapLoop, _soapLooping, false);
      break;
    case WashPhase::SHOWER:
      // Bubbles the shower leaves behind keep fading through the brush phase.
      _cleanBubbles = true;
      Invoke("StartBrushPhase", kBrushDelay);
      if (DogAnimator* dog = _currentDogAnimator.Get()) dog->PlayBathShake();
      Loop(sfxShowerLoop, _showerLooping, false);
      break;
    default:
      if (DogAnimator* dog = _currentDogAnimator.Get()) dog->Celebrate();
      HairEmission(false);
      // The delay of 3 seconds outlasts the camera's 2.8, so the view is home before the wash is
      // closed.
      Invoke("ActivityCompleted", kFinishDelay);
      // Set before the camera routine starts, as Update would otherwise keep pulling the camera
      // back to the wash view.
      _currentPhase = WashPhase::COMPLETED;
      Stretch(false);
      StartRoutine(CameraReturn());
      break;
  }
  // One bone for each finished phase. With three soap zones and one stretch, a wash pays up to
  // seven, and the last comes 1 second after the brush, ahead of the report at 3.
  Invoke("InstantiateXP", kPopupDelay);
}

void WashActivity::InstantiateXP() {
  const engine::GameObject* popup = rewardTemplate.Get();
  const engine::Transform* spawn = spawnPoint.Get();
  // Popup and bone belong together: when nothing can be shown, nothing is counted.
  if (!popup || !spawn) {
    engine::Log::Warning("WashActivity: no reward template or spawn point; no popup, no bone");
    return;
  }
  // Stays zero without a camera or dog, which leaves the popup straight above the spawn point.
  engine::Vector3 away;
  const engine::Camera* camera = _camera.Get();
  if (const AI_DogActivities* dog = _currentDogAI.Get(); camera && dog)
    away = (camera->transform()->position() - dog->transform()->position()).Normalized();
  // Raised by 1.5 and moved 1.5 along the line from camera to dog, away from the viewer.
  const engine::Vector3 at = spawn->position() + engine::Vector3::Up() * 1.5f - away * 1.5f;
  engine::GameObject* copy = engine::GameObject::Instantiate(*popup, at, engine::Quaternion::Identity(), nullptr);
  copy->SetActive(true);
  ++_totalBonesticksEarned;
}

engine::Routine WashActivity::CameraReturn() {
  engine::Transform* camera = _cameraTransform.Get();
  if (!camera) co_return;
  // The turn starts from the rotation the camera has reached, which may still be short of the wash
  // view.
  const engine::Quaternion recorded = camera->rotation();
  float t = 0;
  while (t < kCameraReturn) {
    // Time is added before the move, so the last pass reaches a share of 1 or more and the clamp
    // lands the position on the home view.
    t += engine::Time::DeltaTime();
    // Fetched again each frame, since the camera can disappear while the routine waits.
    if (engine::Transform* c = _cameraTransform.Get()) {
      c->SetPosition(Lerp(_cameraPosition, _cameraPositionOriginal, t / kCameraReturn));
      c->SetRotation(engine::Slerp(recorded, _cameraRotationOriginal, t / kCameraReturn));
    }
    co_await engine::NextFrame{};
  }
}

void WashActivity::ActivityCompleted() {
  // The bones are reported here, so popups have to be counted by now; a later one would miss the
  // total.
  ReportFinish(DogHealth::HealthStates::DIRTY, "Bath", _totalBonesticksEarned);
  if (AI_DogActivities* dog = _currentDogAI.Get()) {
    dog->SetEnabled(true);
    if (auto* zones = dog->gameObject()->GetComponent<DogTouchableZones>()) {
      zones->SetActiveWashColliders(false);
      zones->SetActiveExerciseColliders(true);
    }
  }
  if (DogAnimator* dog = _currentDogAnimator.Get()) dog->EndBathActivity();
  Stretch(false);
  if (engine::Transform* camera = _cameraTransform.Get()) {
    // Sets the exact home view, whatever the routine's last frame left.
    camera->SetPosition(_cameraPositionOriginal);
    camera->SetRotation(_cameraRotationOriginal);
  }
}

// Also works in the middle of a phase: the tool is removed and the object switched off, but no
// result is reported.
void WashActivity::EndActivity() {
  if (engine::GameObject* tool = _objectInstance.Get()) engine::World::Get().Destroy(tool);
  _objectInstance = nullptr;
  _objectDraggable = nullptr;
  gameObject()->SetActive(false);
  if (_listening) {
    // Has to bind the same method and object as the AddListener call, so that the bus can find the
    // entry to remove.
    Zelvo::Notifications<>::RemoveListener(UsedEvents::BrushCompleted, Zelvo::Callback<>::Bind<&WashActivity::BrushCompleted>(this));
    _listening = false;
  }
  Stretch(false);
}
