#pragma once
// Feeding and watering the selected dog: the player drags a bowl from its
// spawn point, held outside the dog's circle (dog radius + bowl radius) at
// verticalPosition; put down, "AI_MoveToEat" / "AI_MoveToDrink" sends the
// home dog to it; the dog's "Bowl_StartEating" / "Bowl_StartDrinking"
// empties the bowl and, 3.5 s on, makes the reward popup (one bone); the
// dog's "ActivityFinished_Food" / "ActivityFinished_Water" ends the
// activity (feelings and timer to the backend, "ActivityFinished").
// FoodActivity with FoodBowl and WaterActivity with WaterBowl are one
// design: BowlActivity holds it, the two differ by their table (Kind).

#include <memory>
#include <string>
#include <vector>

#include "engine/math/vector.h"
#include "engine/objects/object.h"
#include "engine/time/routine.h"
#include "framework/services/sound/audio_clip_wrapper.h"
#include "game/care/dog_activity.h"

class DogAnimator;
class DraggableObject;
struct CareSettings;
namespace engine {
class GameObject;
class ParticleSystem;
class Renderer;
class Transform;
}

// What a bowl shares: its fade, its popup and its start event.
class Bowl : public engine::Component {
 public:
  float bowlFadeTime = 0.6f;
  // Starts the fade routine: main colour and "_OutlineColor" to transparent,
  // then the bowl's object is deactivated.
  void FadeBowl();
  // The reward popup, a world unit above the bowl, no parent.
  void InstantiateXP();

 protected:
  void Awake() override;
  virtual void StartUsing() = 0;
  virtual const char* StartEvent() const = 0;
  engine::Ref<engine::Renderer> bowlRenderer;
  engine::Ref<engine::GameObject> rewardTemplate;
  engine::Ref<engine::ParticleSystem> FindParticles(const char* name) const;

 private:
  engine::Routine Fade();
  float _fadingTime = 0;
};

class FoodBowl final : public engine::Cloneable<FoodBowl, Bowl> {
 public:
  std::vector<engine::Ref<engine::GameObject>> step1, step2, step3;
  bool Started() const { return _started; }
  float ElapsedTime() const { return _elapsedTime; }

 protected:
  void Awake() override;
  void Update() override;
  void StartUsing() override;
  const char* StartEvent() const override { return "Bowl_StartEating"; }

 private:
  engine::Ref<engine::ParticleSystem> particles;
  float _elapsedTime = 0;
  bool _started = false;
};

class WaterBowl final : public engine::Cloneable<WaterBowl, Bowl> {
 public:
  bool Drinking() const { return _drinking; }
  engine::Transform* Water() const { return water.Get(); }
  engine::Renderer* WaterRenderer() const { return waterRenderer.Get(); }

 protected:
  void Awake() override;
  void Update() override;
  void StartUsing() override;
  const char* StartEvent() const override { return "Bowl_StartDrinking"; }

 private:
  engine::Ref<engine::Transform> water;
  engine::Ref<engine::Renderer> waterRenderer;
  engine::Ref<engine::ParticleSystem> particlesSplash, particlesRipples;
  engine::Vector3 _originalPosition;
  float _timeElapsed = 0;
  bool _drinking = false;
};

class BowlActivity : public DogActivity {
 public:
  // The bowl to copy (inactive; MakeFoodBowlTemplate / MakeWaterBowlTemplate).
  engine::Ref<engine::GameObject> bowlTemplate;
  engine::Ref<engine::Transform> spawnPoint;
  Zelvo::Sound::AudioClipWrapperPtr bowlPlacedSound;
  float verticalPosition = 0.05f;
  float bowlRadius = 0.45f;  // foodRadius / waterRadius

  void StartActivity() override;
  void EndActivity() override;
  void ActivityCompleted() override;
  void DraggablePlaced() override;
  void DraggableNotPlaced() override;
  void SetDog(DogAnimator* dog);

  engine::GameObject* CurrentBowl() const { return _instance.Get(); }
  DraggableObject* CurrentDraggable() const { return _draggable.Get(); }
  engine::Vector3 DogCenter() const { return _dogCenter; }
  float DogRadius() const { return _dogRadius; }

  // The values of the yard's asset on this activity and its bowl template,
  // made under it.
  void Configure(const CareSettings& settings, engine::Transform* spawn);

 protected:
  struct Kind {
    ActivityType type;
    const char* activityName;  // analytics
    const char* moveEvent;     // raised with the bowl's position
    const char* finishEvent;   // heard from the home dog
    DogHealth::HealthStates need;
  };
  explicit BowlActivity(Kind kind) : kind_(kind) {}
  BowlActivity(const BowlActivity&) = default;
  virtual std::unique_ptr<Analytics_Events::Event> OwnStartEvent() const = 0;
  virtual engine::GameObject* MakeTemplate(engine::Transform* parent, const CareSettings& settings) const = 0;

  void Start() override;
  void Update() override;

 private:
  void MakeBowl();
  void OnActivityFinished();

  Kind kind_;
  engine::Ref<engine::GameObject> _instance;
  engine::Ref<engine::Transform> _bowlTransform;
  engine::Ref<DraggableObject> _draggable;
  engine::Ref<DogAnimator> _currentDogAnimator;
  engine::Vector3 _bowlPosition;
  engine::Vector3 _dogCenter;
  float _dogRadius = 0;
};

class FoodActivity final : public engine::Cloneable<FoodActivity, BowlActivity> {
 public:
  FoodActivity();

 protected:
  std::unique_ptr<Analytics_Events::Event> OwnStartEvent() const override;
  engine::GameObject* MakeTemplate(engine::Transform* parent, const CareSettings& settings) const override;
};

class WaterActivity final : public engine::Cloneable<WaterActivity, BowlActivity> {
 public:
  WaterActivity();

 protected:
  std::unique_ptr<Analytics_Events::Event> OwnStartEvent() const override;
  engine::GameObject* MakeTemplate(engine::Transform* parent, const CareSettings& settings) const override;
};
