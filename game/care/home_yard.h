#pragma once
// The home yard: the floor the care tools slide on ("DraggableSurface"),
// the fences and the kennel ("Obstacles"), a small grid in the match's
// arena format that answers the home dog's path requests, the bowls' spawn
// points and the dog's spot; and the authored care values beside it, all
// read from assets/Care/HomeYard.json. The home scene's builder calls
// BuildHomeYard; SetUpHomeDog puts the home behaviour and the touch zones
// on a dog model.

#include <vector>

#include "engine/animation/animation_curve.h"
#include "engine/math/vector.h"
#include "engine/objects/game_object.h"
#include "framework/services/sound/audio_clip_wrapper.h"

class GridGenerator;
class AI_DogActivities;

struct CareSettings {
  // The bowls.
  float minDragTime = 0.4f;
  float cancelDistance = 0.9f;
  float foodRadius = 0.45f;
  float waterRadius = 0.45f;
  float verticalPosition = 0.05f;
  float bowlFadeTime = 0.6f;
  float scaleFactorDragging = 1;
  // The home dog.
  float dogRadius = 0.7f;
  float speedMovement = 5;
  float speedWalkMovement = 2.2f;
  float speedRotation = 6;
  float maxTimeFollowing = 8;
  float maxBallSpeed = 1.5f;
  engine::Vector3 mouthSpot{0, 0.45f, 0.75f};
  // The reward popup.
  float timeEntry = 0.3f;
  float timeExit = 0.4f;
  float lifeTime = 1.2f;
  bool fadeEntry = true;
  bool bounceEntry = true;
  float movementSpeed = 0.6f;
  engine::AnimationCurve bounce = engine::AnimationCurve::Linear(0, 0, 1, 1);
  // The fetch: the ball, its throw, where it lies and is dragged, the
  // two-bones volume and the camera's allowed turn.
  struct Exercise {
    float ballRadius = 0.15f;
    float ballMass = 1;
    float bounciness = 0.5f;
    float friction = 0.4f;
    float xForceFactor = 0.5f;
    float minYForce = 150, maxYForce = 300;
    float minZForce = 200, maxZForce = 450;
    float minDragTime = 0.2f;
    float cameraAngle = 25;
    engine::Vector3 ballSpawn{0.5f, 0.15f, -6};
    engine::Vector3 surfaceCenter{0.5f, 0.15f, -6};
    engine::Vector3 surfaceSize{8, 0, 3};  // x and z of the drag plane
    engine::Vector3 twoXPWallCenter{0.5f, 1, -1.5f};
    engine::Vector3 twoXPWallSize{3, 2, 0.3f};
  } exercise;
  // The wash: the phases' time budgets (seconds, drawn in each range), the
  // touching time a soaped zone needs, the brush's speed band (world
  // units a second) and its buffers, the bubbles, and the breeds' views.
  struct Wash {
    float minSoapFallbackTime = 8, maxSoapFallbackTime = 12;
    float minSoapExtraTime = 1, maxSoapExtraTime = 2;
    float minSoapZoneTouchTime = 0.6f, maxSoapZoneTouchTime = 1.2f;
    float minBrushFallbackTime = 6, maxBrushFallbackTime = 9;
    float minBrushExtraTime = 1, maxBrushExtraTime = 2;
    float brushMinSpeed = 0.5f, brushMaxSpeed = 4;
    float timeToCancelGoodBrush = 0.4f;
    int brushFramesBuffer = 6;
    float minDragTime = 0.3f;
    float bubbleMinAlpha = 0.35f;
    float minBubbleLifetime = 2, maxBubbleLifetime = 4;
    float minBubbleSpeed = 0.02f, maxBubbleSpeed = 0.08f;
    engine::Vector3 spawn{1.1f, 0.6f, 0.9f};          // from the dog spot, in its frame (x: its right)
    engine::Vector3 surfaceOffset{0.71f, 0.5f, 0.55f};  // the flat drag surface, likewise, facing the view
    float cylinderRadius = 0.9f;
    float cylinderHeight = 3;
    float waterRadius = 0.3f;
    float waterLength = 1.6f;
  } wash;
};

// A camera's authored place: where it stands and the point it looks at.
struct CameraView {
  engine::Vector3 position;
  engine::Vector3 lookAt;
};

struct HomeYard {
  engine::GameObject* root = nullptr;
  engine::GameObject* floor = nullptr;
  GridGenerator* grid = nullptr;
  std::vector<engine::GameObject*> obstacles;
  engine::Transform* foodSpawn = nullptr;
  engine::Transform* waterSpawn = nullptr;
  engine::Transform* dogSpot = nullptr;
  engine::GameObject* camera = nullptr;  // made only when the scene has no main camera
  // The home scene's view: the dog near enough for a tap's short ray, the
  // bowls' spawn points and the feels bubbles' heights in front of it.
  CameraView homeView{{0.5f, 6.5f, -6}, {0.5f, 0, -1.5f}};
  CareSettings settings;
};

// A care sound of ours: a clip of that name and length.
Zelvo::Sound::AudioClipWrapperPtr CareSound(const char* name, float seconds, bool loop = false);

// The reward popup's template (inactive) under parent, with the authored
// timings and bounce.
engine::GameObject* MakeRewardTemplate(engine::Transform* parent, const CareSettings& settings);

// The authored values alone; the defaults above, logged, when the asset
// cannot be read.
CareSettings LoadCareSettings();

// Points the camera's object at the view.
void PlaceCamera(engine::Transform* camera, const CameraView& view);

// Builds the yard under parent (the scene's root when none). A yard whose
// asset is missing or damaged is logged and has a bare floor and no grid.
HomeYard BuildHomeYard(engine::GameObject* parent);

// The home behaviour on a home dog model of the given breed
// ("Labrador", ...): AI_DogActivities with the authored speeds and radius,
// its path follower, a mouth spot, and the touch zones (spheres on the
// layer "TouchZone") in DogTouchableZones.
AI_DogActivities* SetUpHomeDog(engine::GameObject* model, std::string_view breed, const CareSettings& settings);
