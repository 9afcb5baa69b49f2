/*
 * Turns match settings and build options into the live objects of a match scene, and takes them
 * down again. SettingsFromJson checks the text, and LoadSettings falls back on compiled values.
 * Build loads its data first, then creates the arena, fountains, bonestick points, cameras,
 * roster, skills, match controller and dogs, with later steps reading what earlier ones left in
 * the Scene. The match controller's object stays inactive until it is fully wired. Top-level
 * objects are noted in Scene::roots as they appear, and Destroy walks that list backwards.
 */
#include "game/match/match_scene.h"

#include <cmath>
#include <cstdint>
#include <stdexcept>
#include <type_traits>

#include <nlohmann/json.hpp>

#include "engine/animation/animator.h"
#include "engine/files/assets.h"
#include "engine/render/camera.h"
#include "engine/render/disc_renderer.h"
#include "engine/app/log.h"
#include "engine/objects/world.h"
#include "engine/physics/physics.h"
#include "engine/ui/tree.h"
#include "game/foundation/color_info.h"
#include "game/foundation/dog_list.h"
#include "game/foundation/dog_model.h"
#include "game/foundation/json_fields.h"
#include "game/foundation/sound_asset.h"
#include "game/match/ai/ai_controller.h"
#include "game/match/camera_movement.h"
#include "game/match/camera_pee.h"
#include "game/match/dog/match_dog.h"
#include "game/match/dog/player_glorp.h"
#include "game/match/dog/player_movement.h"
#include "game/match/font_dynamic.h"
#include "game/match/glorp_counter.h"
#include "game/match/roster/net_player_controller.h"
#include "game/match/roster/net_players_controller.h"
#include "game/match/skills/dog_selector.h"
#include "game/match/skills/skill_center.h"
#include "game/match/skills/skill_scene.h"
#include "game/match/spawner_bonestick.h"

namespace MatchScene {

namespace {

using Json = nlohmann::json;

// NaN fails the first comparison and infinity the second, so both are refused along with zero and
// negative values.
bool Positive(float v) { return v > 0 && v < 1e6f; }

// The settings' numbers are read only when they fit their type; each refusal
// names the key.
float FloatAt(const Json& json, const char* key) {
  // A missing key makes at() throw by itself, so a number read directly through this helper is
  // required, while one read through ValueAt is optional. Either exception derives from
  // std::exception and ends in SettingsFromJson's catch.
  const JsonFields::Read<float> f = JsonFields::Float(json.at(key));
  if (!f) throw std::out_of_range(std::string(key) + " " + f.problem);
  return *f.value;
}

int IntAt(const Json& json, const char* key) {
  const JsonFields::Read<int> i = JsonFields::Int(json.at(key));
  if (!i) throw std::out_of_range(std::string(key) + " " + i.problem);
  return *i.value;
}

// The type of the fallback picks the reader: an int setting goes through IntAt, anything else
// through FloatAt. Only an absent key yields the fallback; a key that is there with an unfit value
// throws instead of being quietly replaced.
template <typename T>
T ValueAt(const Json& json, const char* key, T fallback) {
  if (!json.contains(key)) return fallback;
  if constexpr (std::is_same_v<T, int>)
    return IntAt(json, key);
  else
    return FloatAt(json, key);
}

}  // namespace

// All or nothing: a syntax error, an unfit number, or a value outside the limits below gives
// nullopt and one logged error, never a half-filled Settings. Keys the text leaves out keep the
// defaults of the Settings struct, so an empty object {} is read as the defaults.
std::optional<Settings> SettingsFromJson(std::string_view text) {
  // The third argument turns parse exceptions off; bad text comes back as a discarded value, which
  // the next line tests. This call stands outside the try block, so it must not throw on bad
  // syntax.
  const Json json = Json::parse(text, nullptr, false);
  if (json.is_discarded() || !json.is_object()) {
    engine::Log::Error("MatchScene: the match settings are not a JSON object");
    return std::nullopt;
  }
  Settings s;
  try {
    // Each field is passed as its own fallback, so the struct's default is the one place where a
    // default is kept.
    s.matchLength = ValueAt(json, "matchLength", s.matchLength);
    s.refreshTimeMapData = ValueAt(json, "refreshTimeMapData", s.refreshTimeMapData);
    s.timeFallbackForServerResults = ValueAt(json, "timeFallbackForServerResults", s.timeFallbackForServerResults);
    s.countdownDelayTime = ValueAt(json, "countdownDelayTime", s.countdownDelayTime);
    s.radarScaleSpeed = ValueAt(json, "radarScaleSpeed", s.radarScaleSpeed);
    s.glorpTextureWidth = ValueAt(json, "glorpTextureWidth", s.glorpTextureWidth);
    s.glorpTextureHeight = ValueAt(json, "glorpTextureHeight", s.glorpTextureHeight);
    // An absent list counts as empty. Inside an entry every field is required, and one bad entry
    // refuses the whole settings, not just itself.
    for (const Json& c : json.value("fontChanges", Json::array())) {
      Net::FontModification m;
      m.timer = FloatAt(c, "timer");
      m.fontId = IntAt(c, "fontId");
      const int parameter = IntAt(c, "parameter");
      // Checked while still an int, because the cast below would turn any number into an enum
      // value without complaint.
      if (parameter < 0 || parameter > 6) throw std::out_of_range("fountain parameter " + std::to_string(parameter));
      m.parameter = static_cast<Net::FontParameter>(parameter);
      m.value = FloatAt(c, "value");
      s.fontChanges.push_back(m);
    }
    for (const Json& c : json.value("bonestickSpawnerChanges", Json::array())) {
      LevelMatch::Spawner_Bonestick_Modification m;
      m.timer = FloatAt(c, "timer");
      m.minValue = FloatAt(c, "minValue");
      m.maxValue = FloatAt(c, "maxValue");
      s.bonestickSpawnerChanges.push_back(m);
    }
  } catch (const std::exception& e) {
    engine::Log::Error(std::string("MatchScene: damaged match settings: ") + e.what());
    return std::nullopt;
  }
  // Lengths and refresh times must be above zero, while the fallback and countdown times may be
  // exactly 0. The texture's sides are limited to 1 to 4096, so width times height is at most
  // 16,777,216 and fits an int, as needed by code that multiplies the two.
  if (!Positive(s.matchLength) || !Positive(s.refreshTimeMapData) || s.timeFallbackForServerResults < 0 ||
      s.countdownDelayTime < 0 || s.glorpTextureWidth < 1 || s.glorpTextureHeight < 1 ||
      s.glorpTextureWidth > 4096 || s.glorpTextureHeight > 4096) {
    engine::Log::Error("MatchScene: match settings out of range");
    return std::nullopt;
  }
  return s;
}

Settings LoadSettings() {
  const std::optional<Json> json = engine::Assets::LoadJson("Match/MatchSettings");
  // The loaded JSON is turned back into text so that it passes through the same checks as settings
  // from elsewhere. Any refusal there drops the whole asset for the compiled values, so the caller
  // gets a usable Settings in every case.
  std::optional<Settings> s = json ? SettingsFromJson(json->dump()) : std::nullopt;
  if (!s) {
    engine::Log::Error("MatchScene: \"Match/MatchSettings\" cannot be read; the compiled values are used");
    return Settings{};
  }
  return *s;
}

namespace {

// The intro: one flight state of four seconds over the arena, then the
// camera goes to the local dog.
std::shared_ptr<const engine::AnimatorController> IntroController() {
  // A function-local static: the graph is made on the first call and shared by every match camera
  // after that. The default state and the only state take their name from the same constant and
  // have to stay equal.
  static const std::shared_ptr<const engine::AnimatorController> controller = engine::AnimatorController::FromJson(
      Json{{"name", "CameraIntro"},
           {"parameters", Json::array()},
           {"layers",
            Json::array({Json{{"name", "Base"},
                              {"defaultState", CameraIntroFlight::kState},
                              {"states", Json::array({Json{{"name", CameraIntroFlight::kState},
                                                           {"length", 4},
                                                           {"loop", false},
                                                           {"behaviours", Json::array({"OnCameraIntroFinished"})}}})}}})}},
      "camera intro");
  return controller;
}

engine::GameObject* MatchCamera(const Arena::ArenaData& data, Scene& scene) {
  engine::GameObject* go = engine::GameObject::Create("Main Camera");
  go->SetTag("MainCamera");
  // Two opposite corners average to the middle of the arena: corners at x = 20 and x = -20 give x
  // = 0.
  const engine::Vector3 centre = (data.referenceUpperRight + data.referenceDownLeft) * 0.5f;
  go->transform()->SetPosition(centre + engine::Vector3{0, 18, -16});
  go->transform()->SetRotation(engine::Quaternion::Euler(45, 0, 0));
  go->AddComponent<engine::Camera>();
  auto* flight = go->AddComponent<CameraIntroFlight>();
  // The last key is the resting position and angle set above, so the flight ends exactly where the
  // camera stands. Change one and the other has to follow, or the view jumps at the end.
  flight->keys = {{0, centre + engine::Vector3{-14, 22, -20}, {50, 30, 0}},
                  {0.5f, centre + engine::Vector3{14, 22, -20}, {50, -30, 0}},
                  {1, centre + engine::Vector3{0, 18, -16}, {45, 0, 0}}};
  auto* animator = go->AddComponent<engine::Animator>();
  animator->SetController(IntroController());
  // Left disabled, so building the scene does not start the intro; it waits for the animator to be
  // enabled.
  animator->SetEnabled(false);
  scene.camera = go->AddComponent<CameraMovement>();
  scene.camera->xMin = data.referenceUpperLeft.x;
  scene.camera->xMax = data.referenceUpperRight.x;
  // The camera stands 16 behind the point it frames, so its z limits are the arena's edges moved
  // back by the same 16. With edges at z = -20 and 20 the camera moves between -36 and 4. The x
  // limits need no such shift.
  scene.camera->zMin = data.referenceDownLeft.z - 16;
  scene.camera->zMax = data.referenceUpperLeft.z - 16;
  scene.camera->xAngle = 45;
  return go;
}

// The top-down camera of the glorp texture, framing the grid's rectangle.
engine::GameObject* GlorpCamera(const Arena::ArenaData& data, Scene& scene) {
  // Build must have created scene.glorpTexture before this runs, since both the camera's target
  // and the paint component take it from the scene here.
  engine::GameObject* go = engine::GameObject::Create("GlorpCamera");
  const engine::Vector3 centre = (data.referenceUpperRight + data.referenceDownLeft) * 0.5f;
  go->transform()->SetPosition(centre + engine::Vector3{0, 30, 0});
  go->transform()->SetRotation(engine::Quaternion::Euler(90, 0, 0));
  auto* camera = go->AddComponent<engine::Camera>();
  camera->orthographic = true;
  // An orthographic size is half the visible height: edges at z = 20 and z = -20 give 20, and the
  // view spans all 40. How much of x is seen then follows from the texture's width against its
  // height.
  camera->orthographicSize = (data.referenceUpperLeft.z - data.referenceDownLeft.z) * 0.5f;
  // Only depth is cleared between frames. The colour stays, which lets the paint pile up over the
  // match; clearing colour too would wipe it each frame.
  camera->clearFlags = engine::CameraClearFlags::Depth;
  camera->backgroundColor = {0, 0, 0, 0};
  camera->targetTexture = scene.glorpTexture;
  auto* pee = go->AddComponent<CameraPee>();
  pee->peeTexture = scene.glorpTexture;
  return go;
}

}  // namespace

namespace {

// The fountains' drinking areas open for good, as the stage has them.
void OpenFountains(const Arena::ArenaData& data, const Scene& scene) {
  for (std::size_t i = 0; i < scene.arena.fountains.size(); ++i) {
    auto* font = scene.arena.fountains[i]->AddComponent<FontDynamic>();
    // Fountains and their data are paired by index. One without an entry is still opened, with the
    // component's default type.
    if (i < data.fountains.size())
      font->fountainType = static_cast<FountainType>(static_cast<int>(data.fountains[i].fountainType));
    font->SwitchCollider(true);
  }
}

// The fountains as the match has them: closed, each with its water, until
// the relay's table and schedule switch them.
std::vector<engine::Ref<FontDynamic>> ScheduledFountains(const Arena::ArenaData& data, const Scene& scene) {
  // Pairs objects and data by index and stops at the shorter list. The result is handed to
  // LevelMatch::fonts by Build, in the arena's order.
  std::vector<engine::Ref<FontDynamic>> fonts;
  const auto waterGraph = engine::AnimatorController::Load("Animation/Fountain");
  if (!waterGraph) engine::Log::Error("MatchScene: no fountain water graph; the fountains stay dry");
  for (std::size_t i = 0; i < scene.arena.fountains.size() && i < data.fountains.size(); ++i) {
    const Arena::Fountain& f = data.fountains[i];
    auto* font = scene.arena.fountains[i]->AddComponent<FontDynamic>();
    font->fontId = f.fontId;
    // The water, after the drinking area (the fountain's first child): its
    // events open and close that area.
    if (waterGraph) {
      engine::GameObject* water = engine::GameObject::Create("Water");
      // False keeps the local transform, so the new object sits at the fountain's own place
      // instead of staying at the world's origin.
      water->transform()->SetParent(font->transform(), false);
      auto* animator = water->AddComponent<engine::Animator>();
      animator->SetController(waterGraph);
      water->AddComponent<FountainAnimation>();
      font->fountainAnimator = animator;
    }
    font->fountainType = static_cast<FountainType>(static_cast<int>(f.fountainType));
    font->stateTransitionTimeOffOn = f.stateTransitionTimeOffOn;
    font->stateTransitionTimeOnOff = f.stateTransitionTimeOnOff;
    font->minTimeOn = f.minTimeOn;
    font->minTimeOff = f.minTimeOff;
    font->turnOnProbability = f.turnOnProbability;
    font->turnOffProbability = f.turnOffProbability;
    fonts.emplace_back(font);
  }
  return fonts;
}

std::vector<engine::Ref<Spawner_Bonestick>> BonestickPoints(const Arena::ArenaData& data, const Scene& scene) {
  std::vector<engine::Ref<Spawner_Bonestick>> spawners;
  DogModel::RegisterEffectKinds();  // the points' ring is one of the dogs' effects
  for (std::size_t i = 0; i < scene.arena.bonestickPoints.size() && i < data.bonestickPoints.size(); ++i) {
    // Off while it is set up: the point reads its sound and effects when it wakes.
    engine::GameObject* at = scene.arena.bonestickPoints[i];
    at->SetActive(false);
    auto* point = at->AddComponent<Spawner_Bonestick>();
    point->spawnerID = data.bonestickPoints[i].spawnerID;
    point->spawnerGroupID = data.bonestickPoints[i].spawnerGroupID;
    point->spawnerParticlesPrefab = "Effects/BoneStick";
    point->boneSpawnSound = SoundAsset::Get("Sounds/Match/Effects", "boneSpawnSound");
    at->SetActive(true);
    spawners.emplace_back(point);
  }
  return spawners;
}

// The floor a tap lands on, on no layer the dogs' queries look at, and a
// camera looking straight down on the arena.
void AddStage(Scene& scene) {
  engine::GameObject* floor = engine::tree::Child(scene.arena.root, "Floor");
  floor->transform()->SetPosition({0, -0.5f, 0});
  // The box is 1 high and centred at y = -0.5, so its top face lies at y = 0. It reaches from -30
  // to 30 in x and from -25 to 25 in z.
  floor->AddComponent<engine::BoxCollider>()->SetSize({60, 1, 50});
  engine::GameObject* camera = engine::GameObject::Create("Main Camera");
  camera->SetTag("MainCamera");
  camera->transform()->SetPosition({0, 30, 0});
  camera->transform()->SetRotation(engine::Quaternion::Euler(90, 0, 0));
  scene.stageCamera = camera->AddComponent<engine::Camera>();
}

// The roster's dog: a match dog without its model, steered by the one-hand
// joystick, with a ground mark in its team's colour.
std::function<engine::GameObject*(engine::Vector3)> RosterDog(const Scene& scene) {
  // The palette and catalogue are captured by value, not through the Scene: the roster calls this
  // long after Build's local Scene has been returned. Both must therefore be in the scene before
  // this function is called.
  return [breeds = scene.breeds, colours = scene.colours](engine::Vector3 at) {
    MatchDog::Options o;
    o.position = at;
    o.model = false;
    o.control = MatchDog::Control::OneHand;
    // The first breed is only a start; the selector below is given the whole catalogue. Build
    // refuses an empty catalogue, so front() has something to return.
    MatchDog::Parts parts = MatchDog::Create(breeds->list.front(), o);
    parts.object->AddComponent<NetTransform>();
    // Every dog comes with the rivals' controller: the roster's set-up keeps
    // it on a computer dog (run by the client that owns it) and drops it from a human's.
    parts.object->AddComponent<AI_Controller>();
    auto* selector = parts.object->GetComponent<DogSelector>();
    selector->dogsInfo = breeds;
    selector->colorInfo = colours;
    // The mark the glorp camera stamps: a disc in the team's pee colour.
    if (engine::Transform* mark = parts.glorp->peeTransform.Get()) {
      auto* disc = mark->gameObject()->AddComponent<engine::DiscRenderer>();
      selector->peeRenderer = disc;
    }
    return parts.object;
  };
}

MatchDog::Parts MakeDog(const Dog& dog, const DogList& breeds) {
  const DogInfo* breed = breeds.GetDog(dog.breed);
  // An unknown breed becomes the catalogue's first, which exists because Build refuses an empty
  // list.
  if (!breed) breed = &breeds.list.front();
  MatchDog::Parts parts = MatchDog::Create(*breed, dog.options);
  if (dog.driver == Driver::Computer) {
    auto* ai = parts.object->AddComponent<AI_Controller>();
    parts.movement->SetInputModule(ai);
    ai->SetFirstOwner(dog.options.playerNumber);
  }
  // Runs last, so the caller's hook finds the computer's controller already in place and can
  // override anything done above.
  if (dog.setUp) dog.setUp(parts);
  return parts;
}

}  // namespace

// With controller and roster both off, Build makes no glorp texture, match camera or HUD and does
// not insist on a palette. The stage's own fixed camera takes the match camera's place.
Options Stage() {
  Options o;
  o.fountains = Fountains::Open;
  o.bonestickPoints = false;
  o.controller = false;
  o.roster = false;
  o.stage = true;
  return o;
}

// The order of the steps matters: data before objects, the texture before the cameras that use it,
// cameras before skills, and the level switched on before the dogs are made. Without an arena the
// start spots come from the options, and whatever needs the arena's data is left out.
std::optional<Scene> Build(const Options& o) {
  std::optional<Arena::ArenaData> data;
  if (!o.arena.empty()) data = Arena::Load(o.arena);
  Scene scene;
  const bool palette = o.controller || o.roster;  // the skills can do without one
  // A palette given by the caller wins; otherwise one is loaded only if some part wants it. A
  // failed load is fatal for the controller and the roster, but for skills alone it only costs the
  // effects, as the branch further down logs.
  scene.colours = o.colours ? o.colours : (palette || o.skills) ? ColorInfo::Load("Colors/ColorInfo") : nullptr;
  scene.breeds = o.breeds ? o.breeds : DogList::Load("Dogs/DogList");
  // Every refusal happens here, before the first object is created, so a nullopt leaves nothing in
  // the world to clean up.
  if ((!o.arena.empty() && !data) || (palette && !scene.colours) || !scene.breeds || scene.breeds->list.empty()) {
    engine::Log::Error("MatchScene: the arena, the palette or the dog catalogue cannot be read");
    return std::nullopt;
  }
  if (data) {
    scene.arena = Arena::Build(*data);
    scene.roots.emplace_back(scene.arena.root);
  }

  engine::GameObject* level = nullptr;
  if (o.controller) {
    level = engine::GameObject::Create("LevelMatch");
    // Kept inactive while its parts are added, so that LevelMatch and GlorpCounter wake only at
    // SetActive(true) below, with their fields filled in.
    level->SetActive(false);
    scene.roots.emplace_back(level);
    if (data) {
      // True keeps each spot's world position while it moves from the arena to the level. From
      // then on the spots are destroyed with the level, not with the arena.
      for (engine::GameObject* spot : scene.arena.startSpots) spot->transform()->SetParent(level->transform(), true);
    } else {
      for (std::size_t i = 0; i < o.spots.size(); ++i) {
        engine::GameObject* spot = engine::tree::Child(level, "Spot" + std::to_string(i));
        spot->transform()->SetPosition(o.spots[i]);
        scene.arena.startSpots.push_back(spot);
      }
    }
  }
  std::vector<engine::Ref<FontDynamic>> fonts;
  std::vector<engine::Ref<Spawner_Bonestick>> spawners;
  if (data) {
    if (o.fountains == Fountains::Open)
      OpenFountains(*data, scene);
    else
      fonts = ScheduledFountains(*data, scene);
    if (o.bonestickPoints) spawners = BonestickPoints(*data, scene);
    if (o.stage) {
      AddStage(scene);
      // Only the camera needs an entry of its own; the stage's floor hangs under the arena's root
      // and goes with it.
      scene.roots.emplace_back(scene.stageCamera->gameObject());
    }
  }
  if (o.controller) {
    // The texture is made even without an arena, since the counter reads it. The cameras are not,
    // because they are placed by the arena's corner points.
    scene.glorpTexture = engine::RenderTexture::Create(o.settings.glorpTextureWidth, o.settings.glorpTextureHeight,
                                                       "Glorp");
    if (data) {
      scene.glorpCamera = GlorpCamera(*data, scene);
      scene.roots.emplace_back(scene.glorpCamera);
      scene.roots.emplace_back(MatchCamera(*data, scene));
    }
  }
  if (o.roster) {
    engine::GameObject* rosterObject = engine::GameObject::Create("NetPlayersController");
    scene.roots.emplace_back(rosterObject);
    scene.roster = rosterObject->AddComponent<NetPlayersController>();
    scene.roster->colorInfo = scene.colours;
    scene.roster->dogBuilder = RosterDog(scene);
  }
  if (o.skills && scene.colours) {
    // Under the arena's root the skills go when the arena goes. Without an arena they are a
    // top-level object, which is why they are then added to the roots.
    scene.skills = SkillScene::Add(scene.arena.root ? scene.arena.root->transform() : nullptr, scene.colours);
    // True only when the stage camera is the sole view: a match camera, which moves, rules it out.
    // Both cameras must have been made by now for this to come out right.
    scene.skills->fixedCamera = scene.stageCamera && !scene.camera;
    if (!scene.arena.root) scene.roots.emplace_back(scene.skills->gameObject());
  } else if (o.skills) {
    engine::Log::Error("ArenaDemo: the team palette cannot be read; the match runs without skill effects");
  }

  if (o.controller) {
    scene.match = level->AddComponent<LevelMatch>();
    scene.counter = level->AddComponent<GlorpCounter>();
    scene.counter->glorpTexture = scene.glorpTexture;
    scene.counter->colorInfo = scene.colours;
    LevelMatch& m = *scene.match;
    const Settings& settings = o.settings;
    m.matchLength = settings.matchLength;
    m.refreshTimeMapData = settings.refreshTimeMapData;
    m.timeFallbackForServerResults = settings.timeFallbackForServerResults;
    m.countdownDelayTime = settings.countdownDelayTime;
    m.radarScaleSpeed = settings.radarScaleSpeed;
    m.tutorialMatch = o.offline;
    m.colorInfo = scene.colours;
    m.dogList = scene.breeds;
    m.grid = scene.arena.grid;
    // Moved, not copied: the local lists are spent after this. Both are empty when there is no
    // arena, and fonts also when the fountains are simply open.
    m.fonts = std::move(fonts);
    m.listFontChanges = settings.fontChanges;
    m.bonestickSpawners = std::move(spawners);
    m.listBonestickSpawnerChanges = settings.bonestickSpawnerChanges;
    if (data)
      for (const Arena::BonestickGroup& g : data->bonestickGroups)
        m.listBonestickGroupChanges.push_back({g.groupId, g.t_activation, g.t_activation_maxDelay, g.t_deactivation,
                                               g.t_deactivation_maxDelay, g.biscuits_max});
    m.peeCamera = scene.glorpCamera;
    // Built from the match itself, so it comes after the settings, palette and grid have been
    // assigned above.
    scene.hud = MatchHud::Build(m, o.hudPanels);
    scene.roots.emplace_back(scene.hud.canvas);
    // The hook gets the scene with its HUD in place, and the panel it returns is stored both in
    // the scene and in the match.
    if (o.results) m._gameOverPanel = scene.results = o.results(scene);
    m.camerasAndSpots = engine::GameObject::Create("CamerasAndSpots");
    scene.roots.emplace_back(m.camerasAndSpots.Get());
    // Must stay the last step of the wiring: this wakes the level's components, and a field set
    // later would be missed by whatever they read on waking.
    level->SetActive(true);
  }
  // The callback sees the finished scene, including the dogs made before this one, so dog 1 can be
  // placed relative to dog 0. Without a callback no dogs are made, whatever the count says.
  for (int i = 0; i < o.dogs && o.dog; ++i) scene.dogs.push_back(MakeDog(o.dog(i, scene), *scene.breeds));
  return scene;
}

// Dogs go first, then the roots from last made to first, so the level and HUD are gone before the
// arena they refer to. A root that was already destroyed reads as null and is skipped. The Scene
// itself is not cleared, so its pointers must not be used afterwards.
void Destroy(const Scene& scene) {
  engine::World& world = engine::World::Get();
  for (const MatchDog::Parts& dog : scene.dogs) world.DestroyImmediate(dog.object);
  for (auto it = scene.roots.rbegin(); it != scene.roots.rend(); ++it)
    if (engine::GameObject* go = it->Get()) world.DestroyImmediate(go);
}

}  // namespace MatchScene
