/*
 * Runs five short plays between the player and the dog, driven by touches, raycasts and animator
 * parameters. Three share one drag cycle: a touch that hits the prop marks it held, and each
 * update while held turns the finger's position into a camera ray, from which the subclass moves
 * the prop and decides when the play is won. The other two do not drag: one polls the dog's
 * animator from a coroutine, the other counts time from a single tap. Every start calls the base
 * start before anything else, and each finish stops its own listeners and effects around the call
 * to the base finish. Objects kept across frames are held as Refs and looked up again at each use,
 * since they may be destroyed in between.
 */
#include "game/care/feels/feels_minigames.h"

#include <cmath>

#include "engine/app/log.h"
#include "engine/input/input.h"
#include "engine/math/rotation.h"
#include "engine/objects/game_object.h"
#include "engine/objects/layers.h"
#include "engine/objects/world.h"
#include "engine/render/particles.h"
#include "engine/render/camera.h"
#include "engine/time/time.h"
#include "framework/core/notifications.h"
#include "framework/services/input/input_manager.h"
#include "framework/services/sound/sound_manager.h"
#include "game/care/ai_dog_activities.h"
#include "game/care/dog_touchable_zones.h"
#include "game/foundation/dog_animator.h"
#include "game/foundation/main_game.h"

namespace {

using Zelvo::In::InputManager;

// Read again at each call instead of cached. The callers test the result for null, so the plays
// run silently when there is no manager.
Zelvo::Sound::SoundManager* Sounds() { return Comp::MainGame::soundManager; }

// A hit on the prop or one of its parts.
bool HitsProp(const engine::RaycastHit& hit, const engine::GameObject* prop) {
  // The collider that was hit may sit on a child of the prop, so the walk climbs toward the root
  // until an ancestor is the prop itself.
  for (engine::Transform* t = hit.transform(); t; t = t->parent())
    if (t->gameObject() == prop) return true;
  return false;
}

// A prop under the camera object at its rest pose; an old one goes first.
engine::GameObject* PlaceProp(engine::Ref<engine::GameObject>& instance, engine::GameObject* templ,
                              engine::Transform* cam, engine::Vector3 at, engine::Vector3 euler) {
  // Destroying the old prop first keeps a replay from leaving two of them under the camera. The
  // reference is cleared even when there is no template, so nothing goes on using the old one.
  if (engine::GameObject* old = instance.Get()) engine::World::Get().Destroy(old);
  instance = nullptr;
  if (!templ) {
    engine::Log::Warning("FeelMinigame: no prop template; the minigame plays without its prop");
    return nullptr;
  }
  engine::GameObject* prop = engine::GameObject::Instantiate(*templ, cam);
  // Local values relative to the camera object: the prop rests at the same place in the view
  // wherever the camera stands.
  prop->transform()->SetLocalPosition(at);
  prop->transform()->SetLocalRotation(engine::Quaternion::Euler(euler.x, euler.y, euler.z));
  // Templates may be kept inactive, but the copy has to be visible and open to raycasts.
  prop->SetActive(true);
  instance = prop;
  return prop;
}

// Unit vector from one point to the other. From (0,0,0) to (0,3,4) the length is 5 and the result
// (0, 0.6, 0.8); equal points give the zero vector instead of a division by zero.
engine::Vector3 Direction(engine::Vector3 from, engine::Vector3 to) {
  const engine::Vector3 d = to - from;
  const float length = std::sqrt(engine::Vector3::Dot(d, d));
  return length > 0 ? d * (1 / length) : engine::Vector3{};
}

}  // namespace

// ---- FeelDragMinigame ----

int FeelDragMinigame::DraggableSurfaceMask() { return engine::LayerMask::GetMask({"DraggableSurface"}); }

// Empty when the camera is gone; callers then skip the touch or the frame.
std::optional<engine::Ray> FeelDragMinigame::RayAt(engine::Vector2 screen) const {
  const engine::Camera* camera = _camera.Get();
  if (!camera) return std::nullopt;
  return camera->ScreenPointToRay({screen.x, screen.y, 0});
}

// Does nothing when the dog or its animator is missing, so callers need no checks of their own.
void FeelDragMinigame::SetDogBool(const char* name, bool value) const {
  if (DogAnimator* dog = _dog.Get())
    if (engine::Animator* a = dog->animator()) a->SetBool(name, value);
}

void FeelDragMinigame::SetDogTrigger(const char* name) const {
  if (DogAnimator* dog = _dog.Get())
    if (engine::Animator* a = dog->animator()) a->SetTrigger(name);
}

// The base start must have run before this, because the camera transform and the dog are read
// here. The prop exists only after this call, so subclasses fetch its scale or components
// afterwards.
void FeelDragMinigame::StartDrag(const char* startTrigger, engine::Vector3 anchor) {
  _held = false;
  PlaceProp(_instantiatedPrefab, prefab.Get(), _cameraTransform.Get(), prefabInstantiatePoint, prefabInstantiateRotation);
  SetDogTrigger(startTrigger);
  // The listener holds a Ref, not a raw this: a touch raised after the minigame is destroyed finds
  // null and is ignored.
  engine::Ref<FeelDragMinigame> self(this);
  _touchStart = Zelvo::Connect(InputManager::kTouchStartEvent, [self](const Zelvo::In::TouchExPtr& touch) {
    if (FeelDragMinigame* me = self.Get()) me->TouchStart(touch);
  });
  if (engine::GameObject* sphere = sphereCollider.Get()) {
    engine::Transform* t = sphere->transform();
    // The sphere moves to the anchor and one unit up in its parent's space, but keeps its own
    // local depth. With a stored z of 4 and an anchor at local (0.5, -1, 6) it ends at (0.5, 0,
    // 4).
    const float depth = t->localPosition().z;
    t->SetPosition(anchor);
    t->SetLocalPosition(t->localPosition() + engine::Vector3::Up());
    engine::Vector3 local = t->localPosition();
    local.z = depth;
    t->SetLocalPosition(local);
    sphere->SetActive(true);
  }
}

// Leaves the prop alone on purpose: each subclass disposes of it differently, at once or through a
// coroutine that lets it fade or shrink.
void FeelDragMinigame::FinishDrag() {
  _touchStart = {};
  _touchEnd = {};
  if (engine::GameObject* sphere = sphereCollider.Get()) sphere->SetActive(false);
}

void FeelDragMinigame::TouchStart(const Zelvo::In::TouchExPtr& touch) {
  // Touches before the start or after the win must not pick up the prop.
  if (_miniGameCompleted || !_miniGameStarted || !touch) return;
  engine::GameObject* prop = _instantiatedPrefab.Get();
  auto ray = RayAt({touch->xpos, touch->ypos});
  if (!prop || !ray) return;
  // The hit must belong to the prop, so another object on prefabLayerMask that the ray reports
  // instead prevents the pick.
  auto hit = engine::Physics::Raycast(*ray, 100, prefabLayerMask);
  if (!hit || !HitsProp(*hit, prop)) return;
  engine::Ref<FeelDragMinigame> self(this);
  // The release is listened for only once the prop has been picked, so lifting a finger that
  // missed it has no effect.
  _touchEnd = Zelvo::Connect(InputManager::kTouchEndEvent, [self](const Zelvo::In::TouchExPtr& t) {
    if (FeelDragMinigame* me = self.Get()) me->TouchEnd(t);
  });
  _held = true;
  OnHold();
}

void FeelDragMinigame::TouchEnd(const Zelvo::In::TouchExPtr& /*touch*/) {
  _touchEnd = {};
  if (_held) LetGo();
}

// The prop is back at its rest pose before OnRelease runs, so the subclass hooks start from that
// pose. With no prop left, the hook still runs and can reset the dog.
void FeelDragMinigame::LetGo() {
  _held = false;
  if (engine::GameObject* prop = _instantiatedPrefab.Get()) {
    prop->transform()->SetLocalPosition(prefabInstantiatePoint);
    prop->transform()->SetLocalRotation(
        engine::Quaternion::Euler(prefabInstantiateRotation.x, prefabInstantiateRotation.y, prefabInstantiateRotation.z));
  }
  OnRelease();
}

void FeelDragMinigame::MinigameUpdate() {
  // The count check also guards GetTouch(0), which needs at least one finger down.
  if (_miniGameCompleted || !_held || engine::Input::TouchCount() == 0) return;
  Drag(engine::Input::GetTouch(0).position);
}

// ---- Pet ----

void PetMinigame::MinigameStart(DogAnimator* dog, engine::GameObject* cam, FeelsMinigameHost* menu) {
  FeelMinigame::MinigameStart(dog, cam, menu);
  // The same object can be played again, so time and colliders from an earlier play are cleared.
  _elapsedLoveTime = 0;
  _headCollider = nullptr;
  _neckColliders.clear();
  // Only the petting colliders stay on, so the TouchZone ray in Drag cannot land on an exercise or
  // wash collider. Without zones the head and neck stay empty: time still counts, but neither flag
  // is raised.
  if (DogTouchableZones* zones = dog ? dog->gameObject()->GetComponentInChildren<DogTouchableZones>(true) : nullptr) {
    zones->SetActiveExerciseColliders(false);
    zones->SetActiveWashColliders(false);
    zones->SetActivePostMatchPetColliders(true);
    _headCollider = zones->postMatchHead;
    _neckColliders = zones->postMatchNeck;
  } else {
    engine::Log::Warning("PetMinigame: the dog has no touch zones; petting counts on any touch zone");
  }
  StartDrag("Feels_Pet_Start", dog ? dog->transform()->position() : engine::Vector3{});
  // Read after StartDrag, which creates the hand. OnHold multiplies this stored scale and not the
  // current one, so repeated holds do not add up: a scale of 0.5 becomes 0.6 at each hold with the
  // default factor.
  if (engine::GameObject* hand = Prop()) _originalScale = hand->transform()->localScale();
  ReportStart("Pet", std::make_unique<Analytics_Events::Minigame_Pet>());
}

void PetMinigame::OnHold() {
  if (engine::GameObject* hand = Prop()) hand->transform()->SetLocalScale(_originalScale * scaleFactorDragHand);
}

void PetMinigame::OnRelease() {
  if (engine::GameObject* hand = Prop()) hand->transform()->SetLocalScale(_originalScale);
  SetDogBool("Feels_Pet_Head", false);
  SetDogBool("Feels_Pet_Neck", false);
}

void PetMinigame::Drag(engine::Vector2 screen) {
  engine::GameObject* hand = Prop();
  // The ray passes above the finger so that the fingertip does not cover the hand and the spot
  // being petted.
  auto ray = RayAt({screen.x, screen.y + kFingerOffsetPixels});
  if (!hand || !ray) return;
  _ray = *ray;
  // The hand follows the drag surface first; a hit on a touch zone below overrides this position.
  // Off the dog the hand therefore still moves with the finger.
  if (auto surface = engine::Physics::Raycast(_ray, 1000, DraggableSurfaceMask()))
    hand->transform()->SetPosition(surface->point);
  _hit = engine::Physics::Raycast(_ray, 1000, engine::LayerMask::GetMask({"TouchZone"}));
  // Leaving the zones lowers the flags but keeps the time gathered so far.
  if (!_hit) {
    SetDogBool("Feels_Pet_Head", false);
    SetDogBool("Feels_Pet_Neck", false);
    return;
  }
  // Only frames spent on a zone count, and the sum carries over from one hold to the next.
  _elapsedLoveTime += engine::Time::DeltaTime();
  if (_elapsedLoveTime >= timeMinigame) {
    // LetGo comes first because it works on the hand, which MinigameFinish then destroys. The
    // return is required: the local pointer must not be used after that.
    LetGo();
    MinigameFinish();
    return;
  }
  // Held 0.2 off the surface along its normal, so the hand does not sink into the dog.
  const engine::Vector3 point = _hit->point + _hit->normal * 0.2f;
  hand->transform()->SetPosition(point);
  // The target lies 1.2 normals out and the hand 0.2, so their difference is the normal itself and
  // the hand is turned by the surface alone.
  hand->transform()->SetRotation(engine::LookRotation(Direction(point, _hit->point + _hit->normal + _hit->normal * 0.2f)));
  if (DogAnimator* dog = _dog.Get()) {
    const engine::Vector3 center = _hit->transform()->position();
    const engine::Vector3 right = dog->transform()->right();
    // Compares the hit with two points one unit to either side of the zone's centre, along the
    // dog's right vector. A hit 0.3 to the side opposite that vector gives squares of 0.49 and
    // 1.69, so the flag is true. Squares are enough, as only their order matters.
    const engine::Vector3 a = _hit->point - (center - right), b = _hit->point - (center + right);
    SetDogBool("Feels_Pet_Right", engine::Vector3::Dot(a, a) < engine::Vector3::Dot(b, b));
  }
  // The two flags exclude each other. A hit on a zone that is neither head nor neck leaves both as
  // they were.
  if (_hit->collider == _headCollider.Get()) {
    SetDogBool("Feels_Pet_Head", true);
    SetDogBool("Feels_Pet_Neck", false);
  } else {
    for (const auto& neck : _neckColliders)
      if (_hit->collider == neck.Get()) {
        SetDogBool("Feels_Pet_Head", false);
        SetDogBool("Feels_Pet_Neck", true);
      }
  }
}

void PetMinigame::MinigameFinish() {
  FinishDrag();
  if (engine::GameObject* hand = Prop()) {
    // Hidden before the destruction, so the hand is out of view at once, whenever the object
    // itself goes.
    hand->SetActive(false);
    engine::World::Get().Destroy(hand);
  }
  _instantiatedPrefab = nullptr;
  // Both petting flags are lowered before the end trigger, so the animator does not get it while
  // still told to react to a touch.
  SetDogBool("Feels_Pet_Head", false);
  SetDogBool("Feels_Pet_Neck", false);
  SetDogTrigger("Feels_Pet_End");
  FeelMinigame::MinigameFinish();
}

// ---- Love ----

void LoveMinigame::MinigameStart(DogAnimator* dog, engine::GameObject* cam, FeelsMinigameHost* menu) {
  FeelMinigame::MinigameStart(dog, cam, menu);
  _elapsedLoveTime = 0;
  _headTransform = dog ? dog->headTransform.Get() : nullptr;
  // A dog without a head spot is still playable: its root transform stands in as the target.
  if (!_headTransform.Get() && dog) _headTransform = dog->transform();
  engine::Transform* head = _headTransform.Get();
  StartDrag("Feels_Love_Start", head ? head->position() : engine::Vector3{});
  // The component belongs to the new copy, so it is looked up again after StartDrag.
  _heartFloating = Prop() ? Prop()->GetComponent<HeartFloating>() : nullptr;
  ReportStart("Love", std::make_unique<Analytics_Events::Minigame_Love>());
}

// HeartFloating writes the position every frame while enabled and would fight the drag for it.
void LoveMinigame::OnHold() {
  if (HeartFloating* f = _heartFloating.Get()) f->Heart_Floating(false);
}

void LoveMinigame::OnRelease() {
  SetDogBool("Feels_Love_Receive", false);
  if (HeartFloating* f = _heartFloating.Get()) f->Heart_Floating(true);
}

void LoveMinigame::MinigameUpdate() {
  // The head moves with the animation, so the target follows it every frame, held or not. This
  // comes before the base update, whose drag then works with the current head position.
  if (!_miniGameCompleted)
    if (engine::GameObject* sphere = sphereCollider.Get(); sphere && _headTransform.Get())
      sphere->transform()->SetPosition(_headTransform->position());
  FeelDragMinigame::MinigameUpdate();
}

void LoveMinigame::Drag(engine::Vector2 screen) {
  engine::GameObject* heart = Prop();
  auto ray = RayAt(screen);
  if (!heart || !ray) return;
  _ray = *ray;
  _hit = engine::Physics::Raycast(_ray, 1000, DraggableSurfaceMask());
  // With no surface under the finger the heart stays where it is and no time counts.
  if (!_hit) return;
  const engine::Vector3 toCamera = Direction(_hit->point, _cameraTransform.Get() ? _cameraTransform->position() : _ray.origin);
  // Raised by 0.3 and pulled 0.3 toward the camera to stay in front of the surface. A hit at
  // (0,1,5) seen from (0,1,0) puts the heart at (0, 1.3, 4.7).
  heart->transform()->SetPosition(_hit->point + engine::Vector3::Up() * 0.3f + toCamera * 0.3f);
  // Other drag surfaces only carry the heart along; time counts on the head's sphere alone.
  if (_hit->gameObject() == sphereCollider.Get()) {
    _elapsedLoveTime += engine::Time::DeltaTime();
    SetDogBool("Feels_Love_Receive", true);
    if (_elapsedLoveTime >= timeMinigame) {
      // Cleared directly and not through LetGo, which would send the heart back to its rest pose:
      // FadeHeart has to start from where it was held.
      _held = false;
      MinigameFinish();
    }
  } else {
    SetDogBool("Feels_Love_Receive", false);
  }
}

void LoveMinigame::MinigameFinish() {
  FinishDrag();
  StartRoutine(FadeHeart());
  SetDogTrigger("Feels_Love_Ended");
  if (Zelvo::Sound::SoundManager* sounds = Sounds(); sounds && loveMinigameSound) sounds->PlayFX(loveMinigameSound, false);
  FeelMinigame::MinigameFinish();
}

engine::Routine LoveMinigame::FadeHeart() {
  // The coroutine takes the heart over from the field. Prop() then reports none, and a replay's
  // PlaceProp cannot destroy a heart that is still fading.
  engine::Ref<engine::GameObject> heart = _instantiatedPrefab;
  _instantiatedPrefab = nullptr;
  if (engine::GameObject* h = heart.Get())
    if (auto* p = h->GetComponentInChildren<engine::ParticleSystem>(true)) p->Play();
  // Lasts about one second, over which the heart rises 0.6 units. The last step can pass 1, so the
  // curve's input is clamped. With the default curve the scale is 1.25 halfway and 1.5 at the end,
  // whatever the heart's scale was before.
  for (float t = 0; t < 1;) {
    const float dt = engine::Time::DeltaTime();
    t += dt;
    if (engine::GameObject* h = heart.Get()) {
      h->transform()->SetPosition(h->transform()->position() + engine::Vector3::Up() * (0.6f * dt));
      h->transform()->SetLocalScale(engine::Vector3::One() * (1 + heartScaleCurve.Evaluate(engine::Clamp01(t))));
    }
    co_await engine::NextFrame{};
  }
  if (engine::GameObject* h = heart.Get()) engine::World::Get().Destroy(h);
}

// ---- Bone ----

void BoneMinigame::MinigameStart(DogAnimator* dog, engine::GameObject* cam, FeelsMinigameHost* menu) {
  FeelMinigame::MinigameStart(dog, cam, menu);
  // The mouth is looked for in three places: the animator's spot, the spot of the activities
  // component, then the dog's root. Drag does nothing without one.
  _dogMouth = dog ? dog->mouthSpot.Get() : nullptr;
  if (!_dogMouth.Get() && dog)
    if (AI_DogActivities* ai = dog->gameObject()->GetComponent<AI_DogActivities>()) _dogMouth = ai->mouthSpot.Get();
  if (!_dogMouth.Get() && dog) _dogMouth = dog->transform();
  StartDrag("Feels_Bone_Start", dog ? dog->transform()->position() : engine::Vector3{});
  // Active only during the play; MinigameFinish turns it off.
  if (engine::GameObject* plane = planeCollider.Get()) plane->SetActive(true);
  ReportStart("Bone", std::make_unique<Analytics_Events::Minigame_Bone>());
}

void BoneMinigame::OnRelease() {
  if (DogAnimator* dog = _dog.Get()) dog->StopLookAt();
}

void BoneMinigame::Drag(engine::Vector2 screen) {
  engine::GameObject* bone = Prop();
  auto ray = RayAt(screen);
  engine::Transform* mouth = _dogMouth.Get();
  if (!bone || !ray || !mouth) return;
  _ray = *ray;
  // Back from 100 units out: the farthest drag surface the ray crosses.
  const engine::Ray back{_ray.GetPoint(100), _ray.direction * -1};
  // With surfaces 5 and 20 units out, the reversed ray meets the one at 20 first, after 80 units.
  // Its range of 100 ends where the finger's ray began.
  _hit = engine::Physics::Raycast(back, 100, DraggableSurfaceMask());
  if (!_hit) return;
  const engine::Vector3 camera = _cameraTransform.Get() ? _cameraTransform->position() : _ray.origin;
  bone->transform()->SetPosition(_hit->point + engine::Vector3::Up() * 0.3f + Direction(_hit->point, camera) * 0.3f);
  if (engine::GameObject* look = lookAtPoint.Get()) {
    // The gaze is set again every frame, because a release ends it and the next hold has to bring
    // it back.
    look->transform()->SetPosition(bone->transform()->position());
    if (DogAnimator* dog = _dog.Get()) dog->StartLookAt(look->transform(), {});
  }
  const engine::Vector3 right = _cameraTransform.Get() ? _cameraTransform->right() : engine::Vector3::Right();
  // The side is judged along the camera's right vector: 45 degrees when the hit is left of the
  // mouth, 135 otherwise. At a distance of 1 or more the roll is 90, and it nears the side's angle
  // as the bone comes closer: half a unit away on the left gives 45 + 45 * 0.5 = 67.5.
  const float a = engine::Vector3::Dot(right, Direction(mouth->position(), _hit->point)) < 0 ? 45.0f : 135.0f;
  const engine::Vector3 d = mouth->position() - _hit->point;
  const float f = engine::Clamp01(std::sqrt(engine::Vector3::Dot(d, d)));
  const engine::Quaternion now = bone->transform()->rotation();
  const engine::Vector3 forward = now * engine::Vector3::Forward();
  // The current x and y angles kept: the z angle alone turns toward its target.
  const float yaw = std::atan2(forward.x, forward.z) * 57.29578f;
  // Rounding can push forward.y slightly past 1, where asin gives NaN, hence the clamp.
  const float pitch = -std::asin(std::fmax(-1.0f, std::fmin(1.0f, forward.y))) * 57.29578f;
  const engine::Quaternion target = engine::Quaternion::Euler(pitch, yaw, a + (90 - a) * f);
  // Covers a share of the remaining turn per frame, a tenth at 30 frames a second, so the bone
  // does not snap when the side changes.
  bone->transform()->SetRotation(engine::Slerp(now, target, engine::Time::DeltaTime() * 3));
  // The cosine of the angle between mouth and bone as seen from the camera. Above 0.999 means
  // within about 2.6 degrees; the distance in depth plays no part.
  const float dot = engine::Vector3::Dot(Direction(camera, mouth->position()), Direction(camera, bone->transform()->position()));
  if (dot > _dotValueMinigameCompleted) {
    // Skipping LetGo keeps the bone at the mouth and the dog's gaze on it while DelayBoneCatch
    // shrinks it.
    _held = false;
    SetDogTrigger("Feels_Bone_GrabBone");
    MinigameFinish();
  }
}

void BoneMinigame::MinigameFinish() {
  FinishDrag();
  StartRoutine(DelayBoneCatch());
  if (engine::GameObject* plane = planeCollider.Get()) plane->SetActive(false);
  FeelMinigame::MinigameFinish();
}

engine::Routine BoneMinigame::DelayBoneCatch() {
  engine::Ref<engine::GameObject> bone = _instantiatedPrefab;
  _instantiatedPrefab = nullptr;
  // Only x is tested. A bone of scale 1 goes through 0.8, 0.6, 0.4 and 0.2 to about 0, five frames
  // in all. The loop also ends if something else destroys the bone.
  while (engine::GameObject* b = bone.Get()) {
    if (b->transform()->localScale().x <= 0.1f) break;
    b->transform()->SetLocalScale(b->transform()->localScale() - engine::Vector3::One() * _boneScaleSpeed);
    co_await engine::NextFrame{};
  }
  if (engine::GameObject* b = bone.Get()) {
    b->SetActive(false);
    engine::World::Get().Destroy(b);
  }
  // The gaze ends only here after a win, once the bone is gone.
  if (DogAnimator* dog = _dog.Get()) dog->StopLookAt();
}

// ---- Stick ----

void StickMinigame::MinigameStart(DogAnimator* dog, engine::GameObject* cam, FeelsMinigameHost* menu) {
  FeelMinigame::MinigameStart(dog, cam, menu);
  if (engine::GameObject* old = _instantiatedPrefab.Get()) engine::World::Get().Destroy(old);
  _instantiatedPrefab = nullptr;
  _timedOut = false;
  // The play itself runs in the coroutine, which also ends it; MinigameUpdate has nothing to do.
  StartRoutine(ActivateMinigame());
  ReportStart("Stick", std::make_unique<Analytics_Events::Minigame_Stick>());
}

engine::Routine StickMinigame::ActivateMinigame() {
  co_await engine::WaitForSeconds{_delayOnInit};
  // Fetched after the wait, since the dog may have gone during it. The raw pointer is used only up
  // to the next suspension.
  DogAnimator* dog = _dog.Get();
  if (engine::GameObject* templ = stickPrefab.Get(); templ && dog) {
    engine::GameObject* stick = engine::GameObject::Instantiate(*templ, dog->transform());
    stick->SetActive(true);
    _instantiatedPrefab = stick;
  }
  engine::Animator* stickAnimator =
      _instantiatedPrefab.Get() ? _instantiatedPrefab->GetComponentInChildren<engine::Animator>(true) : nullptr;
  // A missing stick or component is logged but does not stop the play, as its end depends on the
  // dog's animation alone.
  if (!stickAnimator) engine::Log::Error("Stick animator not founded!");
  AI_DogActivities* ai = dog ? dog->gameObject()->GetComponent<AI_DogActivities>() : nullptr;
  if (!ai) engine::Log::Error("AI_DogActivities not founded!");
  if (stickAnimator && ai) stickAnimator->SetInteger("DogIndex", ai->dogInfo.id);
  engine::Animator* dogAnimator = dog ? dog->animator() : nullptr;
  if (dogAnimator) dogAnimator->SetTrigger("Feels_Stick");
  else engine::Log::Error("DogAnimator not founded");
  // The polling below suspends many times, so the animator is kept as a Ref. If it vanishes,
  // inCelebration turns false.
  engine::Ref<engine::Animator> watched(dogAnimator);
  float waited = 0;
  auto inCelebration = [&] {
    engine::Animator* a = watched.Get();
    return a && a->CurrentStateName(0) == _animStateName;
  };
  // First wait for the state to begin, then for it to end. Without this loop the second one would
  // finish at once, because the trigger has not yet brought the state. Both share one count, so
  // the timeout covers them together: 12 seconds are about 120 polls.
  while (!inCelebration() && waited < timeoutSeconds) {
    co_await engine::WaitForSeconds{kPollSeconds};
    waited += kPollSeconds;
  }
  while (inCelebration() && waited < timeoutSeconds) {
    co_await engine::WaitForSeconds{kPollSeconds};
    waited += kPollSeconds;
  }
  if (waited >= timeoutSeconds) {
    _timedOut = true;
    engine::Log::Info("StickMinigame: the dog's animation did not pass through \"" + _animStateName + "\" within " +
                      std::to_string(timeoutSeconds) + " s; the play ends");
  }
  MinigameFinish();
}

void StickMinigame::MinigameFinish() {
  FeelMinigame::MinigameFinish();
  if (engine::GameObject* stick = _instantiatedPrefab.Get()) engine::World::Get().Destroy(stick);
  _instantiatedPrefab = nullptr;
}

// ---- Whistle ----

void WhistleMinigame::MinigameStart(DogAnimator* dog, engine::GameObject* cam, FeelsMinigameHost* menu) {
  FeelMinigame::MinigameStart(dog, cam, menu);
  PlaceProp(_instantiatedPrefab, whistlePrefab.Get(), _cameraTransform.Get(), prefabInstantiatePoint,
            prefabInstantiateRotation);
  _elapsedTimeWhistling = 0;
  _whistleBeingPressed = false;
  // Taken from the new copy, so it has to follow PlaceProp.
  _whistleFloating = Whistle() ? Whistle()->GetComponent<WhistleFloating>() : nullptr;
  engine::Ref<WhistleMinigame> self(this);
  _touchStart = Zelvo::Connect(InputManager::kTouchStartEvent, [self](const Zelvo::In::TouchExPtr& touch) {
    if (WhistleMinigame* me = self.Get()) me->TouchStart(touch);
  });
  ReportStart("Whistle", std::make_unique<Analytics_Events::Minigame_Whistle>());
}

// A second tap does nothing, as decided: the count runs from the first tap
// and the release is not observed, so the whistle stays pressed until the win.
void WhistleMinigame::TouchStart(const Zelvo::In::TouchExPtr& touch) {
  // The pressed flag is what makes a second tap do nothing.
  if (_whistleBeingPressed || _miniGameCompleted || !_miniGameStarted || !touch) return;
  engine::GameObject* whistle = Whistle();
  const engine::Camera* camera = _camera.Get();
  if (!whistle || !camera) return;
  auto hit = engine::Physics::Raycast(camera->ScreenPointToRay({touch->xpos, touch->ypos, 0}));
  if (!hit || !HitsProp(*hit, whistle)) return;
  _whistleBeingPressed = true;
  if (Zelvo::Sound::SoundManager* sounds = Sounds()) {
    if (whistleLoop) sounds->PlayFX(whistleLoop, false);
    // The rest point is local to the camera and is converted to world space, so the sound comes
    // from where the whistle hangs.
    if (scaredLoop) sounds->PlayFX(scaredLoop, false, _cameraTransform.Get() ? _cameraTransform->TransformPoint(prefabInstantiatePoint) : prefabInstantiatePoint);
  }
  if (DogAnimator* dog = _dog.Get()) dog->SetFeelsFrightened(true);
  if (WhistleFloating* f = _whistleFloating.Get()) f->Whistle_Bounce(true);
  // Makes the count positive, which is the sign MinigameUpdate waits for before it adds time.
  _elapsedTimeWhistling += engine::Time::DeltaTime();
}

void WhistleMinigame::MinigameUpdate() {
  // A count of zero means no tap yet; without this test the play would be won by waiting.
  if (_miniGameCompleted || _elapsedTimeWhistling <= 0) return;
  _elapsedTimeWhistling += engine::Time::DeltaTime();
  if (_elapsedTimeWhistling >= minTime) MinigameFinish();
}

void WhistleMinigame::MinigameFinish() {
  // Undoes what TouchStart switched on: both sounds, the bounce and the dog's fright.
  _touchStart = {};
  _whistleBeingPressed = false;
  if (Zelvo::Sound::SoundManager* sounds = Sounds()) {
    if (whistleLoop) sounds->StopFX(whistleLoop, false);
    if (scaredLoop) sounds->StopFX(scaredLoop, true);
  }
  if (WhistleFloating* f = _whistleFloating.Get()) f->Whistle_Bounce(false);
  if (engine::GameObject* whistle = Whistle()) {
    whistle->SetActive(false);
    engine::World::Get().Destroy(whistle);
  }
  _instantiatedPrefab = nullptr;
  if (DogAnimator* dog = _dog.Get()) dog->SetFeelsFrightened(false);
  FeelMinigame::MinigameFinish();
}

// ---- Prop motions ----

void HeartFloating::Start() { _originalPosition = transform()->position(); }

void HeartFloating::Update() {
  // The clocks stand still while disabled, so the motion resumes at the phase it had. With the
  // default values both offsets begin near zero, because the vertical clock starts at a quarter
  // turn and cos(3 * 1.5708) is about 0: no jump at the start.
  if (!_heartFloating) return;
  const float dt = engine::Time::DeltaTime();
  _elapsedTimeHorizontal += dt;
  _elapsedTimeVertical += dt;
  transform()->SetPosition(_originalPosition +
                           transform()->right() * (amplitudeHorizontal * std::sin(_elapsedTimeHorizontal * frequencyHorizontal)) +
                           engine::Vector3::Up() * (amplitudeVertical * std::cos(_elapsedTimeVertical * frequencyVertical)));
}

void WhistleFloating::Start() { _originalPosition = transform()->position(); }

void WhistleFloating::Update() {
  const float dt = engine::Time::DeltaTime();
  // Each motion has its own clock, and the bobbing pauses during the bounce. The default bounce
  // swings the scale between 0.9 and 1.1.
  if (_bouncing) {
    _elapsedTimePressing += dt;
    transform()->SetLocalScale(engine::Vector3::One() * (1 + amplitudeBounce * std::sin(_elapsedTimePressing * frequencyBounce)));
  } else {
    _elapsedTime += dt;
    transform()->SetPosition(_originalPosition + engine::Vector3::Up() * (amplitude * std::sin(_elapsedTime * frequency)));
  }
}

// ---- InstantiateStickCelebration ----

void InstantiateStickCelebration::OnStateEnter(engine::Animator& animator, const engine::AnimatorStateInfo&, int) {
  if (engine::GameObject* templ = stick.Get()) {
    engine::GameObject* copy = engine::GameObject::Instantiate(*templ, animator.transform());
    copy->SetActive(true);
    // Remembered so that OnStateExit can remove exactly this copy.
    _instantiatedStick = copy;
  }
}

void InstantiateStickCelebration::OnStateExit(engine::Animator&, const engine::AnimatorStateInfo&, int) {
  if (engine::GameObject* copy = _instantiatedStick.Get()) engine::World::Get().Destroy(copy);
  _instantiatedStick = nullptr;
}

void InstantiateStickCelebration::Register(engine::GameObject* stickTemplate) {
  engine::Ref<engine::GameObject> templ(stickTemplate);
  // The factory captures a Ref, so a template destroyed later reads as null and OnStateEnter then
  // shows no stick.
  engine::RegisterStateMachineBehaviour("InstantiateStickCelebration", [templ] {
    auto behaviour = std::make_unique<InstantiateStickCelebration>();
    behaviour->stick = templ;
    return behaviour;
  });
}
