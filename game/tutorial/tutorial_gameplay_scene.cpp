/*
 * Turns the numbers of one asset into a playable tutorial scene. The values are read first, and a
 * value that can't be used falls back to its own default without affecting the rest. The match is
 * then built around a scripter on an inactive object, and the trigger, cameras, panels, labels and
 * buttons made here are stored in that scripter's fields. Controls call back into the scripter, so
 * it decides which screen comes next. The object is activated as the last step, once the fields
 * are filled.
 */
#include "game/tutorial/tutorial_gameplay_scene.h"

#include <cmath>
#include <string>

#include "engine/app/log.h"
#include "engine/files/assets.h"
#include "engine/physics/physics.h"
#include "engine/render/camera.h"
#include "engine/ui/button.h"
#include "engine/ui/graphic.h"
#include "engine/ui/tree.h"
#include "game/foundation/sound_asset.h"
#include "game/match/font_dynamic.h"

namespace {

namespace tree = engine::tree;
using engine::GameObject;
using Tutorial_Match::Control;
using Json = nlohmann::json;

constexpr const char* kAsset = "Tutorial/Gameplay";
constexpr const char* kSounds = "Sounds/Tutorial/Intro";

// A number of the asset within its range, else the default (logged).
void Read(const Json& json, const char* key, float& value, float low, float high) {
  // A missing key keeps the value passed in and logs nothing; only a key that is present but
  // unusable is reported.
  if (!json.contains(key)) return;
  const Json& v = json.at(key);
  // Both bounds are allowed. For "matchTime" with its range of 1 to 600, 600 is taken, while 601
  // is logged and 60 stays.
  if (v.is_number() && std::isfinite(v.get<double>()) && v.get<double>() >= low && v.get<double>() <= high) {
    value = v.get<float>();
    return;
  }
  engine::Log::Error(std::string("Tutorial_Gameplay: \"") + key + "\" is out of range; " + std::to_string(value) +
                     " is used");
}

void Read(const Json& json, const char* key, engine::Vector3& value) {
  if (!json.contains(key)) return;
  const Json& v = json.at(key);
  // All three entries are checked before the vector is written, so a bad array can't leave it half
  // changed. Unlike the single numbers, the components have no range.
  if (v.is_array() && v.size() == 3 && v[0].is_number() && v[1].is_number() && v[2].is_number()) {
    value = {v[0].get<float>(), v[1].get<float>(), v[2].get<float>()};
    return;
  }
  engine::Log::Error(std::string("Tutorial_Gameplay: \"") + key + "\" is not three numbers; the default is used");
}

}  // namespace

TutorialGameplayValues LoadTutorialGameplayValues() {
  TutorialGameplayValues v;
  const auto json = engine::Assets::LoadJson(kAsset);
  if (!json || !json->is_object()) {
    engine::Log::Error("Tutorial_Gameplay: the asset \"Tutorial/Gameplay\" can't be read; the defaults are used");
    return v;
  }
  Read(*json, "matchTime", v.matchTime, 1, 600);
  Read(*json, "teleportTime", v.teleportTime, 0, 600);
  Read(*json, "timeToShowTip", v.timeToShowTip, 0, 600);
  Read(*json, "timeForShowMovementZone", v.timeForShowMovementZone, 0, 600);
  Read(*json, "triggerRadius", v.triggerRadius, 0.1f, 50);
  // The trigger shrinks from this radius to the second one. If both were equal, a dog making the
  // first entry would already stand inside the second trigger. Only the exact value is refused, so
  // 3.1 would pass.
  if (v.triggerRadius == Tutorial_Gameplay_Scripter::kSecondTriggerRadius) {
    engine::Log::Error("Tutorial_Gameplay: the trigger's first radius may not be its second's; 5 is used");
    v.triggerRadius = 5;
  }
  // Read only fills floats, so the index goes through one and is then cut to a whole number: 2.7
  // becomes 2. The range of 0 to 16 doesn't tell whether the match has such a fountain.
  float fountain = static_cast<float>(v.fountain);
  Read(*json, "fountain", fountain, 0, 16);
  v.fountain = static_cast<int>(fountain);
  // An absent group is replaced by an empty object, in which Read finds no keys, so the group's
  // values keep their defaults.
  const Json hand = json->value("hand", Json::object());
  Read(hand, "frequency", v.handFrequency, 0, 100);
  Read(hand, "xAmplitude", v.handXAmplitude, 0, 2000);
  Read(hand, "yAmplitude", v.handYAmplitude, 0, 2000);
  const Json camera = json->value("auxCamera", Json::object());
  Read(camera, "position", v.auxCameraPosition);
  Read(camera, "rotation", v.auxCameraEuler);
  return v;
}

std::optional<TutorialGameplayScene> BuildTutorialGameplay(std::shared_ptr<const DogList> breeds, PanelMaker panels) {
  const TutorialGameplayValues values = LoadTutorialGameplayValues();
  if (!panels) panels = PanelOf<HUD_PanelFade>();
  // The cast gives an empty reference when the maker returns another kind of panel. Code below
  // uses several results without a check, so a caller's own maker must produce HUD_PanelFade too.
  auto screenPanel = [&panels](GameObject* parent, const char* name) {
    return engine::Ref<HUD_PanelFade>(dynamic_cast<HUD_PanelFade*>(panels(tree::Panel(parent, name))));
  };

  GameObject* controller = GameObject::Create("Tutorial_Gameplay");
  // Stays inactive until the end of the function, so the scripter doesn't start on fields that are
  // still empty.
  controller->SetActive(false);
  auto* s = controller->AddComponent<Tutorial_Gameplay_Scripter>();
  std::optional<Tutorial_Match::Scene> match =
      Tutorial_Match::Build(*s, {.fountain = values.fountain, .breeds = breeds, .panels = panels});
  if (!match) {
    // The controller joins the scene's roots only at the end, so on this early exit it has to be
    // destroyed by hand.
    engine::World::Get().DestroyImmediate(controller);
    return std::nullopt;
  }
  TutorialGameplayScene scene;
  scene.scripter = s;
  s->matchTime = values.matchTime;
  s->teleportTime = values.teleportTime;
  s->timeToShowTip = values.timeToShowTip;
  s->timeForShowMovementZone = values.timeForShowMovementZone;
  s->handFrequency = values.handFrequency;
  s->handXAmplitude = values.handXAmplitude;
  s->handYAmplitude = values.handYAmplitude;
  s->textLoopSound = SoundAsset::Get(kSounds, "textLoopSound");
  s->splashButton = match->glorpButton;

  // The trigger at the fountain.
  if (FontDynamic* font = s->fountain.Get()) controller->transform()->SetPosition(font->transform()->position());
  auto* trigger = controller->AddComponent<engine::SphereCollider>();
  trigger->SetIsTrigger(true);
  trigger->SetRadius(values.triggerRadius);

  // The fountain camera, off until the first glide; its pose is the fountain view.
  GameObject* aux = GameObject::Create("AuxCamera");
  aux->transform()->SetPosition(values.auxCameraPosition);
  aux->transform()->SetRotation(
      engine::Quaternion::Euler(values.auxCameraEuler.x, values.auxCameraEuler.y, values.auxCameraEuler.z));
  aux->AddComponent<engine::Camera>()->SetEnabled(false);
  s->auxCamera = aux->AddComponent<Tutorial_Aux_Camera>();
  // Objects created here without a parent are entered in the match's roots. The movement panels
  // need no entry, as they hang under the match's controls.
  match->match.roots.emplace_back(aux);

  // The movement hint over the controls: the zone to touch and the hand.
  GameObject* controls = match->controls;
  // The joystick's object already exists in the match, so the maker is applied to it directly
  // instead of to a new child.
  s->joystick = dynamic_cast<HUD_PanelFade*>(panels(match->joystick));
  s->movementInputZone = screenPanel(controls, "MovementZone");
  s->movementInputHand = screenPanel(controls, "MovementHand");
  s->movementInputHand->transform()->SetLocalPosition({0, -120, 0});

  // --- The screens ---
  GameObject* canvas = GameObject::Create("TutorialCanvas");
  canvas->AddComponent<engine::Canvas>();
  scene.canvas = canvas;
  match->match.roots.emplace_back(canvas);
  auto label = [](const engine::Ref<HUD_PanelFade>& screen) {
    return engine::Ref<engine::Text>(tree::Label(screen->gameObject(), "Text", ""));
  };
  // A continue control, hidden until its prompt is typed.
  auto hidden = [](engine::Button* button) {
    button->gameObject()->SetActive(false);
    return button->gameObject();
  };

  s->tutorialScreen1 = screenPanel(canvas, "Screen1");
  s->textScreen1 = label(s->tutorialScreen1);
  s->buttonScreen1 = hidden(Control(s->tutorialScreen1->gameObject(), "Screen1Button", s, "Screen1Continue",
                                    [s] { s->Screen1Continue(); }));
  s->tutorialScreen1Action = screenPanel(canvas, "Screen1Action");
  s->textScreen1Action = label(s->tutorialScreen1Action);
  s->tutorialScreen2 = screenPanel(canvas, "Screen2");
  s->textScreen2 = label(s->tutorialScreen2);
  s->buttonScreen2 = hidden(Control(s->tutorialScreen2->gameObject(), "Screen2Button", s, "Screen2Continue",
                                    [s] { s->Screen2Continue(); }));
  s->tipScreen = screenPanel(canvas, "TipScreen");
  s->tipText = label(s->tipScreen);

  // Screens 3 to 6: their continue controls are panels of their own.
  const struct {
    const char* screen;
    const char* button;
    engine::Ref<HUD_PanelFade> Tutorial_Gameplay_Scripter::*panel;
    engine::Ref<engine::Text> Tutorial_Gameplay_Scripter::*text;
    engine::Ref<HUD_PanelFade> Tutorial_Gameplay_Scripter::*control;
    void (Tutorial_Gameplay_Scripter::*operation)();
    const char* operationName;
  } steps[] = {
      {"Screen3", "Screen3Button", &Tutorial_Gameplay_Scripter::tutorialScreen3, &Tutorial_Gameplay_Scripter::textScreen3,
       &Tutorial_Gameplay_Scripter::buttonScreen3, &Tutorial_Gameplay_Scripter::Enable4thScreen, "Enable4thScreen"},
      {"Screen4", "Screen4Button", &Tutorial_Gameplay_Scripter::tutorialScreen4, &Tutorial_Gameplay_Scripter::textScreen4,
       &Tutorial_Gameplay_Scripter::buttonScreen4, &Tutorial_Gameplay_Scripter::Enable5thScreen, "Enable5thScreen"},
      {"Screen5", "Screen5Button", &Tutorial_Gameplay_Scripter::tutorialScreen5, &Tutorial_Gameplay_Scripter::textScreen5,
       &Tutorial_Gameplay_Scripter::buttonScreen5, &Tutorial_Gameplay_Scripter::Screen5Continue, "Screen5Continue"},
      {"Screen6", "Screen6Button", &Tutorial_Gameplay_Scripter::tutorialScreen6, &Tutorial_Gameplay_Scripter::textScreen6,
       &Tutorial_Gameplay_Scripter::buttonScreen6, &Tutorial_Gameplay_Scripter::Enable7thScreen, "Enable7thScreen"},
  };
  for (const auto& step : steps) {
    engine::Ref<HUD_PanelFade> screen = screenPanel(canvas, step.screen);
    s->*step.panel = screen;
    s->*step.text = label(screen);
    engine::Ref<HUD_PanelFade> control = screenPanel(screen->gameObject(), step.button);
    // The panel and the control inside it have different names: "Screen3Button" holds
    // "Screen3Continue", and the latter is the one to tap.
    const std::string name = std::string(step.screen) + "Continue";
    // The operation is copied into the callback, since the callback outlives both the loop
    // variable and the local table.
    Control(control->gameObject(), name.c_str(), s, step.operationName, [s, op = step.operation] { (s->*op)(); });
    s->*step.control = control;
  }
  s->tutorialScreen7 = screenPanel(canvas, "Screen7");
  s->textScreen7 = label(s->tutorialScreen7);

  Tutorial_Match::AddEndScreen(*s, canvas, panels);

  match->match.roots.emplace_back(controller);
  // The steps above still read from the match, so it is moved only now and must not be used
  // afterwards.
  scene.match = std::move(*match);
  controller->SetActive(true);
  return scene;
}
