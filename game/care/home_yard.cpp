/*
 * Turns one JSON asset into the home scene's surroundings, the tuning values of its care
 * activities and a dog that can be touched, fed and washed. BuildHomeYard makes the objects and
 * returns them together with the parsed settings; SetUpHomeDog then takes such settings and fits
 * out a model that already exists. LoadCareSettings gives the settings alone, and
 * MakeRewardTemplate applies their popup part to a coin popup. The asset is loaded afresh by each
 * function that needs it, so no parsed data is shared between calls. Values that cannot be read
 * fall back to defaults in code, which lets the scene come up even without the asset.
 */
#include "game/care/home_yard.h"

#include <algorithm>
#include <initializer_list>
#include <optional>
#include <utility>
#include <string>

#include <nlohmann/json.hpp>

#include "engine/app/log.h"
#include "engine/files/assets.h"
#include "engine/math/rotation.h"
#include "engine/physics/physics.h"
#include "engine/render/camera.h"
#include "engine/render/particles.h"
#include "engine/ui/tree.h"
#include "game/care/ai_dog_activities.h"
#include "game/care/dog_touchable_zones.h"
#include "game/care/gain_soft_coin.h"
#include "game/foundation/json_fields.h"
#include "game/match/arena/arena.h"

namespace {

using Json = nlohmann::json;
constexpr const char* kAsset = "Care/HomeYard";

// Each field of the asset read, or its default with a warning naming the key.
const JsonFields::Reader kFields("HomeYard");

engine::Vector3 Vec(const Json& j, std::string_view key, engine::Vector3 fallback) { return kFields.Vec(j, key, fallback); }
float Num(const Json& j, std::string_view key, float fallback) { return kFields.Number(j, key, fallback); }
bool Flag(const Json& j, std::string_view key, bool fallback) { return kFields.Flag(j, key, fallback); }
const Json& Object(const Json& j, std::string_view key) { return kFields.Object(j, key); }

// An asset that parses but has an array or a plain value at its root counts as unreadable too,
// because the callers look up named sections in it. The error is logged on every call, so one
// missing asset can show up several times in the log.
std::optional<Json> LoadAsset() {
  std::optional<Json> json = engine::Assets::LoadJson(kAsset);
  if (!json || !json->is_object()) {
    engine::Log::Error("HomeYard: the asset " + std::string(kAsset) + " cannot be read; the care defaults are used");
    return std::nullopt;
  }
  return json;
}

// Starts from a default CareSettings and passes each field's present value as its own fallback.
// The defaults therefore live only in the struct, and an asset may give just some of the keys.
CareSettings Settings(const Json& json) {
  CareSettings s;
  const Json& bowls = Object(json, "bowls");
  s.minDragTime = Num(bowls, "minDragTime", s.minDragTime);
  s.cancelDistance = Num(bowls, "cancelDistance", s.cancelDistance);
  s.foodRadius = Num(bowls, "foodRadius", s.foodRadius);
  s.waterRadius = Num(bowls, "waterRadius", s.waterRadius);
  s.verticalPosition = Num(bowls, "verticalPosition", s.verticalPosition);
  s.bowlFadeTime = Num(bowls, "bowlFadeTime", s.bowlFadeTime);
  s.scaleFactorDragging = Num(bowls, "scaleFactorDragging", s.scaleFactorDragging);
  const Json& dog = Object(json, "dog");
  s.dogRadius = Num(dog, "dogRadius", s.dogRadius);
  s.speedMovement = Num(dog, "speedMovement", s.speedMovement);
  s.speedWalkMovement = Num(dog, "speedWalkMovement", s.speedWalkMovement);
  s.speedRotation = Num(dog, "speedRotation", s.speedRotation);
  s.maxTimeFollowing = Num(dog, "maxTimeFollowing", s.maxTimeFollowing);
  s.maxBallSpeed = Num(dog, "maxBallSpeed", s.maxBallSpeed);
  s.mouthSpot = Vec(dog, "mouthSpot", s.mouthSpot);
  const Json& popup = Object(json, "popup");
  s.timeEntry = Num(popup, "timeEntry", s.timeEntry);
  s.timeExit = Num(popup, "timeExit", s.timeExit);
  s.lifeTime = Num(popup, "lifeTime", s.lifeTime);
  s.fadeEntry = Flag(popup, "fadeEntry", s.fadeEntry);
  s.bounceEntry = Flag(popup, "bounceEntry", s.bounceEntry);
  s.movementSpeed = Num(popup, "movementSpeed", s.movementSpeed);
  // The curve is optional: when the key is absent, not an array or empty, s.bounce keeps its
  // default and nothing is logged here.
  if (const auto it = popup.find("bounce"); it != popup.end() && it->is_array() && !it->empty()) {
    // Filled on the side and assigned only when every key is good, so a bad entry cannot leave
    // half a curve. With [[0, 0], [0.5]] the first key is added, the second has one element
    // instead of two, and the whole curve is dropped.
    engine::AnimationCurve curve;
    bool ok = true;
    for (const Json& key : *it) {
      if (!key.is_array() || key.size() != 2 || !key[0].is_number() || !key[1].is_number()) {
        ok = false;
        break;
      }
      curve.AddKey(key[0].get<float>(), key[1].get<float>());
    }
    if (ok) s.bounce = curve;
    else engine::Log::Warning("HomeYard: the popup's 'bounce' keys are not [time, value] pairs; a straight rise is used");
  }
  const Json& fetch = Object(json, "exercise");
  CareSettings::Exercise& e = s.exercise;
  e.ballRadius = Num(fetch, "ballRadius", e.ballRadius);
  e.ballMass = Num(fetch, "ballMass", e.ballMass);
  e.bounciness = Num(fetch, "bounciness", e.bounciness);
  e.friction = Num(fetch, "friction", e.friction);
  e.xForceFactor = Num(fetch, "xForceFactor", e.xForceFactor);
  e.minYForce = Num(fetch, "minYForce", e.minYForce);
  e.maxYForce = Num(fetch, "maxYForce", e.maxYForce);
  e.minZForce = Num(fetch, "minZForce", e.minZForce);
  e.maxZForce = Num(fetch, "maxZForce", e.maxZForce);
  e.minDragTime = Num(fetch, "minDragTime", e.minDragTime);
  e.cameraAngle = Num(fetch, "cameraAngle", e.cameraAngle);
  e.ballSpawn = Vec(fetch, "ballSpawn", e.ballSpawn);
  e.surfaceCenter = Vec(fetch, "surfaceCenter", e.surfaceCenter);
  e.surfaceSize = Vec(fetch, "surfaceSize", e.surfaceSize);
  e.twoXPWallCenter = Vec(fetch, "twoXPWallCenter", e.twoXPWallCenter);
  e.twoXPWallSize = Vec(fetch, "twoXPWallSize", e.twoXPWallSize);
  const Json& bath = Object(json, "wash");
  CareSettings::Wash& w = s.wash;
  // Pairs each key with a pointer to its field, so the value under the pointer serves as the
  // fallback and is then overwritten. Only float fields fit in this table; a new one needs its
  // line here or it stays at its default.
  for (auto [key, field] : std::initializer_list<std::pair<const char*, float*>>{
           {"minSoapFallbackTime", &w.minSoapFallbackTime}, {"maxSoapFallbackTime", &w.maxSoapFallbackTime},
           {"minSoapExtraTime", &w.minSoapExtraTime}, {"maxSoapExtraTime", &w.maxSoapExtraTime},
           {"minSoapZoneTouchTime", &w.minSoapZoneTouchTime}, {"maxSoapZoneTouchTime", &w.maxSoapZoneTouchTime},
           {"minBrushFallbackTime", &w.minBrushFallbackTime}, {"maxBrushFallbackTime", &w.maxBrushFallbackTime},
           {"minBrushExtraTime", &w.minBrushExtraTime}, {"maxBrushExtraTime", &w.maxBrushExtraTime},
           {"brushMinSpeed", &w.brushMinSpeed}, {"brushMaxSpeed", &w.brushMaxSpeed},
           {"timeToCancelGoodBrush", &w.timeToCancelGoodBrush}, {"minDragTime", &w.minDragTime},
           {"bubbleMinAlpha", &w.bubbleMinAlpha}, {"minBubbleLifetime", &w.minBubbleLifetime},
           {"maxBubbleLifetime", &w.maxBubbleLifetime}, {"minBubbleSpeed", &w.minBubbleSpeed},
           {"maxBubbleSpeed", &w.maxBubbleSpeed}, {"cylinderRadius", &w.cylinderRadius},
           {"cylinderHeight", &w.cylinderHeight}, {"waterRadius", &w.waterRadius}, {"waterLength", &w.waterLength}})
    *field = Num(bath, key, *field);
  // An int, so it is read as a float and cut to a whole number, then held at 1 or more: 4.9 gives
  // 4, while 0 and -3 give 1.
  w.brushFramesBuffer = std::max(1, static_cast<int>(Num(bath, "brushFramesBuffer", static_cast<float>(w.brushFramesBuffer))));
  w.spawn = Vec(bath, "spawn", w.spawn);
  w.surfaceOffset = Vec(bath, "surfaceOffset", w.surfaceOffset);
  return s;
}

// The position goes to SetPosition as it is, so a caller holding a point in a model's own space
// converts it with TransformPoint first, as SetUpHomeDog does.
engine::GameObject* Child(engine::GameObject* parent, const std::string& name, engine::Vector3 position) {
  engine::GameObject* go = engine::tree::Child(parent, name);
  go->transform()->SetPosition(position);
  return go;
}

}  // namespace

// Each call makes its own wrapper and clip, so the loop flag of one does not touch another made
// under the same name.
Zelvo::Sound::AudioClipWrapperPtr CareSound(const char* name, float seconds, bool loop) {
  auto clip = std::make_shared<Zelvo::Sound::AudioClipWrapper>();
  clip->audio = engine::AudioClip::Create(name, seconds);
  clip->loop = loop;
  return clip;
}

// The values are copied into the template once; changing the settings afterwards does not reach a
// template already made.
engine::GameObject* MakeRewardTemplate(engine::Transform* parent, const CareSettings& s) {
  engine::GameObject* popup = Gain_SoftCoin::MakeTemplate(parent);
  if (auto* gain = popup->GetComponent<Gain_SoftCoin>()) {
    gain->timeEntry = s.timeEntry;
    gain->timeExit = s.timeExit;
    gain->lifeTime = s.lifeTime;
    gain->fadeEntry = s.fadeEntry;
    gain->bounceEntry = s.bounceEntry;
    gain->movementSpeed = s.movementSpeed;
    gain->bounceAnimation = s.bounce;
  }
  return popup;
}

// Without the asset this skips Settings and returns the plain defaults, so LoadAsset's error is
// not followed by messages for single fields.
CareSettings LoadCareSettings() {
  const std::optional<Json> json = LoadAsset();
  return json ? Settings(*json) : CareSettings{};
}

// The floor, the arena, the spots and the camera made here all hang under yard.root, so the yard
// moves and goes as one.
HomeYard BuildHomeYard(engine::GameObject* parent) {
  HomeYard yard;
  const std::optional<Json> json = LoadAsset();
  // An unreadable asset becomes an empty object, and the code below runs unchanged on its
  // fallbacks. The copy is held for the whole build because the sections taken below are
  // references that may point into it.
  const Json asset = json ? *json : Json::object();
  yard.settings = Settings(asset);
  yard.root = engine::GameObject::Create("Home Yard");
  if (parent) yard.root->transform()->SetParent(parent->transform(), false);

  // The floor the tools slide on.
  const Json& floor = Object(asset, "floor");
  // The default centre and size put the floor's top at height 0: -0.05 plus half of 0.1. The
  // default dog spot lies at that height, so change the two together.
  yard.floor = Child(yard.root, "Floor", Vec(floor, "center", {0, -0.05f, 0}));
  yard.floor->SetLayer(Arena::EnsureLayer("DraggableSurface"));
  yard.floor->AddComponent<engine::BoxCollider>()->SetSize(Vec(floor, "size", {16, 0.1f, 12}));

  // The grid and the obstacles, as a match arena builds them.
  if (const auto it = asset.find("arena"); it != asset.end()) {
    // Shapes that cannot be parsed also leave the grid and the obstacles unset; the error below
    // covers only a missing 'arena' key.
    if (std::optional<Arena::ArenaData> arena = Arena::ParseShapes(*it, "HomeYard")) {
      Arena::ArenaObjects built = Arena::Build(*arena);
      built.root->transform()->SetParent(yard.root->transform(), true);
      yard.grid = built.grid;
      yard.obstacles = built.obstacles;
    }
  } else {
    engine::Log::Error("HomeYard: no 'arena'; the yard has no grid and no obstacles");
  }

  const Json& spot = Object(asset, "dogSpot");
  yard.dogSpot = Child(yard.root, "Dog Spot", Vec(spot, "position", {0, 0, 2}))->transform();
  // The facing is a turn in degrees about the vertical axis. The default 180 makes a model that
  // looks along +z look along -z, towards the default camera at z -10.
  yard.dogSpot->SetRotation(engine::Quaternion::Euler(0, Num(spot, "facing", 180), 0));
  yard.foodSpawn = Child(yard.root, "Food Spawn", Vec(asset, "foodSpawn", {-4, 0.05f, -5}))->transform();
  yard.waterSpawn = Child(yard.root, "Water Spawn", Vec(asset, "waterSpawn", {5, 0.05f, -5}))->transform();

  const Json& home = Object(asset, "homeCamera");
  // Only recorded for the caller: no camera is moved to this view here, and the one made below is
  // placed from the separate 'camera' section.
  yard.homeView = {Vec(home, "position", yard.homeView.position), Vec(home, "lookAt", yard.homeView.lookAt)};
  // A main camera that already exists is kept where it is, and yard.camera is then not set, so
  // callers cannot count on having one.
  if (!engine::Camera::main()) {
    const Json& camera = Object(asset, "camera");
    yard.camera = Child(yard.root, "Main Camera", {});
    yard.camera->SetTag("MainCamera");
    yard.camera->AddComponent<engine::Camera>();
    PlaceCamera(yard.camera->transform(), {Vec(camera, "position", {0, 9, -10}), Vec(camera, "lookAt", {0, 0, 0})});
  }
  return yard;
}

// The camera looks along lookAt minus position: from (0, 9, -10) to the origin that is (0, -9,
// 10), forward and down. The two points must differ, or there is no direction to look in.
void PlaceCamera(engine::Transform* camera, const CameraView& view) {
  if (!camera) return;
  camera->SetPosition(view.position);
  camera->SetRotation(engine::LookRotation(view.lookAt - view.position, engine::Vector3::Up()));
}

// Meant to run once for a model, since each call adds the components again. The breed must match
// the asset's keys exactly; it selects the touch zones' scale and the wash view, which are read
// from the asset because the settings do not carry them.
AI_DogActivities* SetUpHomeDog(engine::GameObject* model, std::string_view breed, const CareSettings& settings) {
  if (!model) return nullptr;
  // The authored spot is relative to the model. Being a child, the mouth then follows the dog as
  // it moves.
  engine::GameObject* mouth = Child(model, "Mouth Spot", model->transform()->TransformPoint(settings.mouthSpot));
  auto* follower = model->AddComponent<AI_MainMenu_Controller>();
  follower->playerID = 0;
  follower->isOwner = true;
  auto* ai = model->AddComponent<AI_DogActivities>();
  ai->speedMovement = settings.speedMovement;
  ai->speedWalkMovement = settings.speedWalkMovement;
  ai->speedRotation = settings.speedRotation;
  ai->maxTimeFollowing = settings.maxTimeFollowing;
  ai->maxBallSpeed = settings.maxBallSpeed;
  ai->dogRadius = settings.dogRadius;
  ai->mouthSpot = mouth->transform();
  ai->dogInfo.developmentName = std::string(breed);

  // The touch zones: spheres of the authored layout, scaled by breed.
  const std::optional<Json> json = LoadAsset();
  const Json& zones = json ? Object(*json, "touchZones") : Object(Json::object(), "touchZones");
  const std::string breedName(breed);
  // The contains test has to come first: operator[] on a const Json must not be given a missing
  // key. A breed with no entry of its own uses scale 1 without a message.
  const float scale = zones.contains(breedName) && zones[breedName].is_object()
                          ? Num(zones[breedName], "scale", 1)
                          : 1;
  auto* touchable = model->AddComponent<DogTouchableZones>();
  // The breed's wash view and the hair the brush lifts.
  auto* washView = model->AddComponent<DogWashActivity>();
  const Json& views = json ? Object(Object(*json, "wash"), "views") : Object(Json::object(), "views");
  if (views.contains(breedName) && views[breedName].is_object()) {
    washView->cameraOffset = Vec(views[breedName], "cameraOffset", {});
    washView->cameraRotationOffset = Vec(views[breedName], "cameraRotationOffset", {});
  } else {
    // The offsets then keep the component's own defaults; the rest of the wash set-up still goes
    // ahead.
    engine::Log::Warning("HomeYard: no wash view for " + breedName + "; the camera stays where it is");
  }
  washView->hairParticles = engine::tree::Child(model, "Brush Hair")->AddComponent<engine::ParticleSystem>();
  // Turned off so that the hair does not start by itself; whatever does the brushing has to play
  // it.
  washView->hairParticles->main.playOnAwake = false;
  const int layer = Arena::EnsureLayer("TouchZone");
  if (const auto it = zones.find("zones"); it != zones.end() && it->is_array()) {
    for (const Json& z : *it) {
      TouchZone zone = TouchZone::NONE;
      // The checks run in this order because get<std::string> throws on a value that is not a
      // string. A bad entry costs only itself, and the zones after it are still made.
      if (!z.is_object() || !z.contains("zone") || !z["zone"].is_string() ||
          !TouchZoneFromName(z["zone"].get<std::string>(), zone)) {
        engine::Log::Warning("HomeYard: a touch zone without a known 'zone' name is left out");
        continue;
      }
      // The scale applies to the centre before the change to world space, and to the radius below,
      // so the layout keeps its proportions. At scale 1.5 a centre 0.5 high with radius 0.2
      // becomes 0.75 and 0.3.
      const engine::Vector3 at = model->transform()->TransformPoint(Vec(z, "center", {0, 0.5f, 0}) * scale);
      const float radius = Num(z, "radius", 0.2f) * scale;
      // Two colliders a zone: the wash's (off until a wash) and home play's
      // (taps on the dog, the ball), which the home screen's zones name.
      auto sphere = [&](const std::string& name, bool enabled) {
        engine::GameObject* go = Child(model, name + " " + TouchZoneName(zone), at);
        go->SetLayer(layer);
        auto* collider = go->AddComponent<engine::SphereCollider>();
        collider->SetRadius(radius);
        // As triggers the spheres notice contact without blocking movement.
        collider->SetIsTrigger(true);
        collider->SetEnabled(enabled);
        return collider;
      };
      engine::SphereCollider* wash = sphere("Wash", false);
      engine::SphereCollider* play = sphere("Touch", true);
      touchable->touchableZones.push_back(TouchableZone{zone, {wash}});
      touchable->mainMenuIdleBreakerZones.push_back(TouchableZone{zone, {play}});
      // The same collider as in mainMenuIdleBreakerZones, not a further one: switching it off for
      // one use switches it off for the others, the post-match ones below included. The wash
      // collider is separate and is listed only in touchableZones.
      touchable->exerciseColliders.emplace_back(play);
      // There is a single head collider, so with two HEAD entries in the asset the later one wins,
      // while every NECK entry is kept.
      if (zone == TouchZone::HEAD) touchable->postMatchHead = play;
      if (zone == TouchZone::NECK) touchable->postMatchNeck.emplace_back(play);
    }
  }
  return ai;
}
