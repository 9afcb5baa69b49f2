/*
 * Builds a playable set of feels minigames from one JSON asset, and supplies the host that runs
 * them. BuildFeelsStage first makes the host, popup, panel and bubble template, because the
 * minigames made in Fill are given the popup and panel. Fill then reads the asset part by part,
 * passing each field's present value as the fallback, so an absent key changes nothing. A value of
 * the wrong kind throws out of Fill, and what was built up to then stays. At play time the host
 * claims a minigame by index, starts it with itself as host, and releases it when the end is
 * reported.
 */
#include "game/care/feels/feels_stage.h"

#include <nlohmann/json.hpp>

#include "engine/animation/animator.h"
#include "engine/app/log.h"
#include "engine/files/assets.h"
#include "engine/objects/game_object.h"
#include "engine/objects/layers.h"
#include "engine/physics/physics.h"
#include "engine/ui/tree.h"
#include "game/care/feels/feel_minigame_ball.h"
#include "game/care/feels/feels_minigames.h"
#include "game/care/feels/feels_panel.h"
#include "game/care/feels/gain_feel.h"
#include "game/foundation/dog_animator.h"
#include "game/foundation/json_fields.h"

FeelMinigame* FeelsStageHost::PlayFeelsMinigame(int minigameType) {
  // Recorded before the claim, so a refused request also appears in calls.
  calls.push_back("play " + std::to_string(minigameType));
  FeelMinigame* minigame = Claim(minigameType, "FeelsStageHost");
  if (!minigame) return nullptr;
  minigame->MinigameStart(dog.Get(), cameraObject.Get(), this);
  return minigame;
}

// Release is the counterpart of the Claim in PlayFeelsMinigame.
void FeelsStageHost::FeelsMinigameEnded() {
  calls.push_back("ended");
  Release();
}

// The callback runs inside this call, so the caller's next step happens before Enable returns. The
// state is set first, so the callback already finds PanelEnabled() true and the object active.
void FeelsStagePanel::Enable(Zelvo::Callback<> callback) {
  _shown = true;
  ++enables;
  gameObject()->SetActive(true);
  if (callback) callback();
}

namespace {

using Json = nlohmann::json;

// A missing key or a list that does not have three numbers gives the whole fallback: [1, 2] is not
// filled up with a third value. Something other than a list of numbers throws a Json exception,
// which BuildFeelsStage catches.
engine::Vector3 Vec(const Json& j, const char* key, engine::Vector3 fallback) {
  const std::vector<float> v = j.value(key, std::vector<float>{fallback.x, fallback.y, fallback.z});
  return v.size() == 3 ? engine::Vector3{v[0], v[1], v[2]} : fallback;
}

// Returns a reference, and Fill keeps several of them, so the asset has to stay alive until Fill
// is done.
const Json& Part(const Json& j, const char* key) { return JsonFields::ObjectAt(j, key); }

// The template itself stays inactive; its collider radius is 0.3 unless the asset gives another.
engine::GameObject* PropTemplate(engine::GameObject* parent, const char* name, const Json& prop) {
  engine::GameObject* p = engine::tree::Child(parent, name);
  p->SetActive(false);
  p->AddComponent<engine::SphereCollider>()->SetRadius(prop.value("radius", 0.3f));
  return p;
}

template <class T>
T* Minigame(FeelsStage& stage, const Json& values) {
  // Every minigame is a component on the same root object, and they all share one popup and one
  // feedback panel.
  T* m = stage.root->AddComponent<T>();
  m->feelsIndicatorPrefab = stage.popup;
  m->feedbackPanel = stage.panel;
  m->feelsModificationValues = Vec(values, "feelsModificationValues", {});
  m->timeWaitOnFinish = values.value("timeWaitOnFinish", m->timeWaitOnFinish);
  return m;
}

// Adds what the dragged-prop minigames share: a prop template, where and how it is placed, and the
// surface it is dragged over. The caller creates the surface, since its name and radius differ for
// each minigame.
template <class T>
T* DragMinigame(FeelsStage& stage, const Json& values, const char* propName, engine::GameObject* surface) {
  T* m = Minigame<T>(stage, values);
  const Json& prop = Part(values, "prop");
  m->prefab = PropTemplate(stage.root, propName, prop);
  m->prefabInstantiatePoint = Vec(prop, "point", {0, -1, 4});
  m->prefabInstantiateRotation = Vec(prop, "rotation", {});
  m->sphereCollider = surface;
  return m;
}

// The layer is looked up by name, so "DraggableSurface" must match the project's layer exactly.
// The surface starts inactive.
engine::GameObject* DragSphere(engine::GameObject* parent, const char* name, float radius) {
  engine::GameObject* s = engine::tree::Child(parent, name);
  s->SetLayer(engine::LayerMask::NameToLayer("DraggableSurface"));
  s->AddComponent<engine::SphereCollider>()->SetRadius(radius);
  s->SetActive(false);
  return s;
}

void Fill(FeelsStage& stage, const Json& asset) {
  const Json& minigames = Part(asset, "minigames");
  const Json& popup = Part(asset, "popup");
  // The popup is a template shared by all the minigames, so its timings are set once here.
  if (auto* gain = stage.popup->GetComponent<Gain_Feel>()) {
    gain->timeEntry = popup.value("timeEntry", gain->timeEntry);
    gain->timeExit = popup.value("timeExit", gain->timeExit);
    gain->lifeTime = popup.value("lifeTime", gain->lifeTime);
    gain->fadeEntry = popup.value("fadeEntry", gain->fadeEntry);
    gain->bounceEntry = popup.value("bounceEntry", gain->bounceEntry);
    gain->delayFeels = popup.value("delayFeels", gain->delayFeels);
    gain->movementSpeed = popup.value("movementSpeed", gain->movementSpeed);
  }
  // Only stored here; BuildFeelsStage passes it to the bubble template after Fill.
  stage.bubbleSpeed = Part(asset, "bubble").value("movementSpeed", stage.bubbleSpeed);
  const Json& tutorial = Part(asset, "tutorial");
  stage.tutorialBubbleFrom = Vec(tutorial, "bubbleFrom", stage.tutorialBubbleFrom);
  stage.tutorialBubbleStop = Vec(tutorial, "bubbleStop", stage.tutorialBubbleStop);

  const Json& petValues = Part(minigames, "pet");
  auto* pet = DragMinigame<PetMinigame>(stage, petValues, "Hand", DragSphere(stage.root, "PetSurface", 0.1f));
  pet->timeMinigame = petValues.value("timeMinigame", pet->timeMinigame);
  pet->scaleFactorDragHand = petValues.value("scaleFactorDragHand", pet->scaleFactorDragHand);

  const Json& loveValues = Part(minigames, "love");
  auto* love = DragMinigame<LoveMinigame>(stage, loveValues, "Heart", DragSphere(stage.root, "HeadSurface", 0.5f));
  love->timeMinigame = loveValues.value("timeMinigame", love->timeMinigame);
  // The floating motion is added to the heart template, not to a heart in play, so it is set up
  // before any minigame starts.
  auto* heartFloat = love->prefab->AddComponent<HeartFloating>();
  const Json& heart = Part(loveValues, "float");
  heartFloat->amplitudeHorizontal = heart.value("amplitudeHorizontal", heartFloat->amplitudeHorizontal);
  heartFloat->frequencyHorizontal = heart.value("frequencyHorizontal", heartFloat->frequencyHorizontal);
  heartFloat->amplitudeVertical = heart.value("amplitudeVertical", heartFloat->amplitudeVertical);
  heartFloat->frequencyVertical = heart.value("frequencyVertical", heartFloat->frequencyVertical);

  auto* bone = DragMinigame<BoneMinigame>(stage, Part(minigames, "bone"), "Bone", DragSphere(stage.root, "BoneSurface", 0.1f));
  // Despite its name, planeCollider also gets a small sphere from DragSphere, on the same layer
  // and inactive like the other surfaces.
  bone->planeCollider = DragSphere(stage.root, "BonePlane", 0.1f);
  bone->lookAtPoint = engine::tree::Child(stage.root, "BoneLookAt");

  const Json& stickValues = Part(minigames, "stick");
  auto* stick = Minigame<StickMinigame>(stage, stickValues);
  stick->timeoutSeconds = stickValues.value("timeoutSeconds", stick->timeoutSeconds);
  engine::GameObject* stickProp = engine::tree::Child(stage.root, "Stick");
  stickProp->SetActive(false);
  // If the graph cannot be loaded, the stick is left without an Animator and the build goes on.
  if (auto graph = engine::AnimatorController::Load(asset.value("stickGraph", std::string("Animation/FeelsStick"))))
    stickProp->AddComponent<engine::Animator>()->SetController(graph);
  stick->stickPrefab = stickProp;

  const Json& whistleValues = Part(minigames, "whistle");
  auto* whistle = Minigame<WhistleMinigame>(stage, whistleValues);
  const Json& whistleProp = Part(whistleValues, "prop");
  whistle->whistlePrefab = PropTemplate(stage.root, "Whistle", whistleProp);
  whistle->prefabInstantiatePoint = Vec(whistleProp, "point", {0, -1, 3.5f});
  whistle->prefabInstantiateRotation = Vec(whistleProp, "rotation", {});
  whistle->minTime = whistleValues.value("minTime", whistle->minTime);
  auto* whistleFloat = whistle->whistlePrefab->AddComponent<WhistleFloating>();
  const Json& wf = Part(whistleValues, "float");
  whistleFloat->amplitude = wf.value("amplitude", whistleFloat->amplitude);
  whistleFloat->frequency = wf.value("frequency", whistleFloat->frequency);
  whistleFloat->amplitudeBounce = wf.value("amplitudeBounce", whistleFloat->amplitudeBounce);
  whistleFloat->frequencyBounce = wf.value("frequencyBounce", whistleFloat->frequencyBounce);

  // The order must match FeelsStage::Index and kNames, since the host picks by position: index 2
  // is the bone. The list is assigned last, so if an earlier value throws, it is not set at all.
  stage.host->feelsMinigames = {pet, love, bone, stick, whistle};
}

}  // namespace

FeelsStage BuildFeelsStage(engine::GameObject* parent, DogAnimator* dog, engine::GameObject* camera,
                           const PanelMaker& makePanel) {
  FeelsStage stage;
  stage.root = engine::tree::Child(parent, "Feels");
  stage.host = stage.root->AddComponent<FeelsStageHost>();
  stage.host->dog = dog;
  stage.host->cameraObject = camera;
  stage.popup = Gain_Feel::MakeTemplate(stage.root->transform());
  stage.panel = FeelsPanelMinigameFeedback::Make(stage.root, makePanel);
  stage.bubble = FeelMinigameBall::MakeTemplate(stage.root);
  // An unreadable asset is replaced by an empty object instead of skipping Fill, so all five
  // minigames are still built, on their default values.
  std::optional<Json> asset = engine::Assets::LoadJson("Care/Feels");
  if (!asset || !asset->is_object()) {
    engine::Log::Error("FeelsStage: the asset Care/Feels cannot be read; the feels defaults are used");
    asset = Json::object();
  }
  try {
    Fill(stage, *asset);
  } catch (const Json::exception& e) {
    engine::Log::Warning(std::string("FeelsStage: Care/Feels holds a value of the wrong kind (") + e.what() +
                         "); the stage is left as far as it was built");
  }
  // Placed after the try block so that the ball gets a speed even when Fill stopped early: the
  // asset's if it was read by then, otherwise 0.8.
  if (auto* ball = stage.bubble->GetComponent<FeelMinigameBall>()) ball->movementSpeed = stage.bubbleSpeed;
  return stage;
}
