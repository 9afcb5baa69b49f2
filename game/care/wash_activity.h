#pragma once
// Washing the home dog in three phases with three tools: soap, shower,
// brush. The camera moves in to the breed's wash view; the player drags
// each tool over the dog's wash zones (DogTouchableZones::touchableZones).
// The soap leaves bubbles where it touches and soaps the front legs, the
// neck and the back legs, one zone at a time; the shower's water washes
// the bubbles off; the brush, stroked along the body at a fitting speed,
// makes the dog stretch. A phase ends when its goal is met or its drawn
// time budget runs out; each success pays a bone through a reward popup;
// after the brush the dog celebrates, the camera returns and the activity
// finishes ("ActivityFinished").

#include <string>
#include <vector>

#include "engine/math/vector.h"
#include "engine/objects/component.h"
#include "engine/objects/object.h"
#include "engine/physics/physics.h"
#include "engine/time/routine.h"
#include "framework/services/sound/audio_clip_wrapper.h"
#include "game/care/dog_activity.h"
#include "game/care/home_yard.h"

class AI_DogActivities;
class DogAnimator;
class DogTouchableZones;
class DogWashActivity;
class DraggableObject;
namespace engine {
class Camera;
class GameObject;
class ParticleSystem;
class SpriteRenderer;
class Transform;
}

// A soap bubble on the dog: it lives its lifetime only as the wash spends
// it (DecreaseLifetime), fading towards minAlpha and sliding down; once
// spent it fades out on its own and goes.
class Bubble final : public engine::Cloneable<Bubble> {
 public:
  float minAlpha = 0.35f;
  float minBubbleLifetime = 2, maxBubbleLifetime = 4;
  float minBubbleSpeed = 0.02f, maxBubbleSpeed = 0.08f;

  // perc 0..1 (clamped): a larger bubble lives longer and falls slower.
  void SetLifetime(float perc);
  // Spends time of its life and slides it down; whether life is left.
  bool DecreaseLifetime(float time);
  float Lifetime() const { return _currentLifetime; }

 protected:
  void Start() override;
  void Update() override;

 private:
  float _currentLifetime = 0, _lifetime = 0, _speed = 0;
  engine::Ref<engine::SpriteRenderer> _renderer;
};

class WashActivity;

// On the shower's water: every listed zone collider inside the water, once
// per physics step, is handed to the wash two levels up.
class WaterParticles final : public engine::Cloneable<WaterParticles> {
 protected:
  void Start() override;

 private:
  engine::Ref<WashActivity> wash;
};

// The hair a brush lifts, one particle object per dog id; for animations
// and controls (nothing in the wash calls it).
class BrushHair final : public engine::Cloneable<BrushHair> {
 public:
  std::vector<engine::Ref<engine::GameObject>> dogHair;
  engine::ParticleSystem* GetParticle(int dogID) const;
  engine::GameObject* GetHair(int dogID) const;
  void PlayParticle(int dogID);
  void StopParticle(int dogID);
  void StopAllParticles();
};

class WashActivity final : public engine::Cloneable<WashActivity, DogActivity> {
 public:
  enum class WashPhase { SOAP = 0, SHOWER = 1, BRUSH = 2, COMPLETED = 3 };
  enum class SoapState { NONE = 0, FRONT_LEG = 1, NECK = 2, BACK_LEG = 3, BODY = 4 };

  engine::Ref<engine::GameObject> rewardTemplate, soapTemplate, showerTemplate, brushTemplate, bubbleTemplate;
  engine::Ref<engine::Transform> spawnPoint;
  engine::Ref<engine::GameObject> draggableSurface, draggableSurfaceCylinder;
  engine::Ref<engine::ParticleSystem> cleanParticles;
  Zelvo::Sound::AudioClipWrapperPtr sfxSoapLoop, sfxShowerLoop;
  std::vector<Zelvo::Sound::AudioClipWrapperPtr> sfxBrushes;

  // The phases' budgets, the soap's touching time, the brush's speed band
  // and buffer (and, for Configure, the bubbles and surfaces).
  CareSettings::Wash tuning;

  void StartActivity() override;
  void EndActivity() override;
  void ActivityCompleted() override;
  void DraggablePlaced() override;
  void DraggableNotPlaced() override {}
  void SetZones(DogTouchableZones* touchableZones);
  void SetDog(AI_DogActivities* dog);
  // Shower water on a zone collider's object (WaterParticles).
  void WaterHitsZone(engine::GameObject* zone);
  void NextPhase();
  // A stroke is good when it has samples, its mean horizontal speed is at
  // least its mean vertical one, and lies strictly inside (min, max).
  static bool GoodStroke(const std::vector<float>& xs, const std::vector<float>& ys, float min, float max);

  // The tools, the bubble, the popup and the two drag surfaces (placed
  // around the dog spot), made under this activity from the yard's values.
  void Configure(const CareSettings& settings, engine::Transform* dogSpot);

  // For the demonstration and tests.
  WashPhase Phase() const { return _currentPhase; }
  SoapState Soaping() const { return _soapState; }
  engine::GameObject* Tool() const { return _objectInstance.Get(); }
  DraggableObject* ToolDrag() const { return _objectDraggable.Get(); }
  std::size_t BubbleCount() const { return _bubblesPlaced.size(); }
  int BubblesMade() const { return _bubblesMade; }
  int TotalBones() const { return _totalBonesticksEarned; }
  bool SoapCompleted() const { return _soapCompleted; }
  bool ShowerCompleted() const { return _showerCompleted; }
  bool BrushDone() const { return _brushCompleted; }
  bool ExtraBrushDone() const { return _extraBrushCompleted; }
  int ZonesSoaped() const { return _frontLegSoapCompleted + _neckSoapCompleted + _backLegSoapCompleted; }
  float SoapBudget() const { return _fallbackSoapTime; }
  float BrushBudget() const { return _fallbackBrushTime; }
  std::size_t StrokeSamples() const { return _inputXValues.size(); }
  std::size_t VerticalSamples() const { return _inputYValues.size(); }
  // Strokes judged on the body so far, good and bad.
  int GoodStrokes() const { return _goodStrokes; }
  int BadStrokes() const { return _badStrokes; }

 protected:
  void Awake() override;
  void Start() override;
  void Update() override;

 private:
  void RecordCamera();
  void InstantiateObject();
  void StartShowerPhase();
  void StartBrushPhase();
  void InstantiateXP();
  void BrushCompleted();
  void SoapStep(float dt);
  void BrushStep(float dt);
  void ClearZoneMarks();
  // Spends `time` of the placed bubbles that pass (all when no filter),
  // dropping those whose life ended.
  void SpendBubbles(float time, const engine::Transform* onlyUnder = nullptr);
  void DropBubble(std::size_t i);
  void Stretch(bool on);
  void HairEmission(bool on);
  void Loop(const Zelvo::Sound::AudioClipWrapperPtr& clip, bool& playing, bool on);
  bool ZoneHas(std::size_t zone, const engine::GameObject* go) const;
  engine::Routine CameraReturn();

  engine::Ref<DogTouchableZones> touchableWrapper;
  std::vector<bool> _zonesTouched;
  int _countZonesTouched = 0;
  bool _touchTimeActive = false;
  engine::Ref<AI_DogActivities> _currentDogAI;
  engine::Ref<DogAnimator> _currentDogAnimator;
  engine::Ref<DogWashActivity> _dogWashActivity;
  engine::Ref<engine::GameObject> _objectInstance;
  engine::Ref<DraggableObject> _objectDraggable;
  engine::Ref<engine::Camera> _camera;
  engine::RaycastHit _hit;
  engine::Ref<engine::Transform> _cameraTransform;
  engine::Vector3 _cameraPositionOriginal;
  engine::Quaternion _cameraRotationOriginal;
  engine::Vector3 _cameraPosition;
  engine::Vector3 _cameraRotation;
  std::vector<engine::Vector3> _bubblesPosition;
  std::vector<engine::Ref<Bubble>> _bubblesPlaced;
  bool _cleanBubbles = false;
  WashPhase _currentPhase = WashPhase::SOAP;
  SoapState _soapState = SoapState::NONE;
  bool _soapCompleted = false, _frontLegSoapCompleted = false, _neckSoapCompleted = false, _backLegSoapCompleted = false;
  bool _showerCompleted = false, _brushCompleted = false, _extraBrushCompleted = false;
  float _fallbackSoapTime = 0, _fallbackBrushTime = 0;
  float _soapGoalTime = 0, _elapsedTouchTime = 0;
  engine::Vector3 initialMouse;
  float _timeForNextBrushSound = 0, _timeTouchingHead = 0, _timeDoingBadBrush = 0;
  std::vector<float> _inputXValues, _inputYValues;
  float previousX = 0, previousY = 0;
  int _totalBonesticksEarned = 0;
  int _bubblesMade = 0;
  int _goodStrokes = 0, _badStrokes = 0;
  bool _soapLooping = false, _showerLooping = false;
  bool _listening = false;  // to "BrushCompleted", between StartActivity and EndActivity
};
