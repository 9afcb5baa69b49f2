/*
 * Turns the asset's tuning values into the skills tutorial, ready to run. Loading starts from the
 * defaults and replaces what passes its check. Building then makes a switched-off controller with
 * the scripter, lets the tutorial match supply arena, dogs and controls, and adds the skill
 * center, bonestick points, skill buttons and screens, handing the scripter a reference to the
 * parts it steers. The root objects made here join the match's root list, and the controller is
 * switched on last, when those references are in place.
 */
#include "game/tutorial/tutorial_skill_scene.h"

#include <cmath>
#include <string>

#include "engine/app/log.h"
#include "engine/files/assets.h"
#include "engine/physics/physics.h"
#include "engine/ui/button.h"
#include "engine/ui/graphic.h"
#include "engine/ui/tree.h"
#include "game/foundation/sound_asset.h"
#include "game/foundation/dog_model.h"
#include "game/match/dog/match_dog.h"
#include "game/match/roster/net_player_controller.h"
#include "game/match/skills/player_skills.h"
#include "game/match/skills/skill_effects.h"
#include "game/match/skills/skill_scene.h"
#include "game/screens/hud_panel_fade.h"
#include "game/screens/hud_splash.h"
#include "game/tutorial/tutorial_skill_center.h"
#include "game/tutorial/tutorial_spawner_bonesticks.h"

namespace {

namespace tree = engine::tree;
using engine::GameObject;
using Tutorial_Match::Control;
using Json = nlohmann::json;
using S = Tutorial_Skill_Scripter;

constexpr const char* kAsset = "Tutorial/Skills";
constexpr const char* kSounds = "Sounds/Tutorial/Intro";

// A value of the asset that passes the check, else the default (logged).
template <class T, class Check>
void Take(const Json& json, const char* key, T& value, Check ok) {
  // A missing key keeps the default without a log entry; only a value that is there but unusable
  // is logged.
  if (!json.contains(key)) return;
  const Json& v = json.at(key);
  try {
    // A wrong type throws here and the catch is empty on purpose of flow: it falls through to the
    // same log line as a failed check. A matchTime of 0 fails Between(1, 600), so it stays 60.
    T read = v.get<T>();
    if (ok(read)) {
      value = read;
      return;
    }
  } catch (const Json::exception&) {
  }
  engine::Log::Error(std::string("Tutorial_Gameplay_Skills: \"") + key + "\" is out of range; the default is used");
}

// Both ends count as inside: Between(1, 600) takes 1 and 600 but not 0.5.
auto Between(float low, float high) {
  return [low, high](float v) { return std::isfinite(v) && v >= low && v <= high; };
}

// The types are tested before get<float>, which would throw on a string; the callers of this
// function don't catch.
bool ReadVector(const Json& v, engine::Vector3& out) {
  if (!v.is_array() || v.size() != 3 || !v[0].is_number() || !v[1].is_number() || !v[2].is_number()) return false;
  out = {v[0].get<float>(), v[1].get<float>(), v[2].get<float>()};
  return std::isfinite(out.x) && std::isfinite(out.y) && std::isfinite(out.z);
}

// Handed to SkillScene::Add as the maker of the center. It returns the base type, but the object
// is a Tutorial_SkillCenter, which the cast in BuildTutorialSkill relies on.
SkillCenter* TutorialCenter(GameObject* object) {
  auto* center = object->AddComponent<Tutorial_SkillCenter>();
  SkillEffects::AddEffects(object);
  return center;
}

// A bonestick point of this scene: off while it is set up (the point reads
// its effects when it wakes), its stick the first child.
Tutorial_Spawner_Bonesticks* Point(GameObject* parent, const std::string& name, int id, engine::Vector3 at,
                                   bool stickShown, float minTime, float maxTime) {
  GameObject* go = GameObject::Create(name);
  go->SetActive(false);
  if (parent) go->transform()->SetParent(parent->transform(), false);
  go->transform()->SetPosition(at);
  GameObject* stick = GameObject::Create("Bonestick");
  stick->transform()->SetParent(go->transform(), false);
  stick->SetTag("BoneStick");
  auto* trigger = stick->AddComponent<engine::SphereCollider>();
  trigger->SetRadius(0.5f);
  trigger->SetIsTrigger(true);
  // True for the first stick, which can be taken at once; false for the match's points, whose
  // sticks come after a wait.
  stick->SetActive(stickShown);
  DogModel::RegisterEffectKinds();  // the ring is one of the dogs' effects
  auto* point = go->AddComponent<Tutorial_Spawner_Bonesticks>();
  point->spawnerID = id;
  point->spawnerParticlesPrefab = "Effects/BoneStick";
  point->boneSpawnSound = SoundAsset::Get("Sounds/Match/Effects", "boneSpawnSound");
  point->invokeInstantiation = true;
  point->minTime = minTime;
  point->maxTime = maxTime;
  // Switched on only after the id, effects, sound and wait bounds are filled in, since waking the
  // point reads them.
  go->SetActive(true);
  return point;
}

}  // namespace

// Values are checked one by one, so a bad one costs only itself, except for the list of points,
// which is taken whole or not at all.
TutorialSkillValues LoadTutorialSkillValues() {
  TutorialSkillValues v;
  const auto json = engine::Assets::LoadJson(kAsset);
  if (!json || !json->is_object()) {
    engine::Log::Error("Tutorial_Gameplay_Skills: the asset \"Tutorial/Skills\" can't be read; the defaults are used");
    return v;
  }
  Take(*json, "matchTime", v.matchTime, Between(1, 600));
  Take(*json, "timeToShowScreen2", v.timeToShowScreen2, Between(0, 600));
  Take(*json, "fountain", v.fountain, [](int f) { return f >= 0 && f <= 16; });
  Take(*json, "minTime", v.minTime, Between(0, 600));
  Take(*json, "maxTime", v.maxTime, Between(0, 600));
  // Compared only once both are read, because either may still be a default. With a minTime of 10
  // and no maxTime in the asset, the default 8 is too low, so both become 10.
  if (v.maxTime < v.minTime) {
    engine::Log::Error("Tutorial_Gameplay_Skills: \"maxTime\" is below \"minTime\"; both are " +
                       std::to_string(v.minTime));
    v.maxTime = v.minTime;
  }
  Take(*json, "greenBarSprite", v.greenBarSprite, [](const std::string& id) { return !id.empty(); });
  // A missing "firstStick" turns into an empty object, in which the reads below find nothing and
  // keep the defaults. One that is not an object is passed over.
  if (const Json first = json->value("firstStick", Json::object()); first.is_object()) {
    Take(first, "id", v.firstStickId, [](int) { return true; });
    Take(first, "delay", v.firstStickDelay, Between(0, 600));
    if (first.contains("offset") && !ReadVector(first.at("offset"), v.firstStickOffset))
      engine::Log::Error("Tutorial_Gameplay_Skills: the first stick's \"offset\" is not three numbers; the default is used");
  }
  if (json->contains("matchPoints")) {
    const Json& list = json->at("matchPoints");
    // Gathered apart from v, so a bad third entry throws away the two already read and the default
    // points stay.
    std::vector<TutorialSkillValues::Point> points;
    bool good = list.is_array() && !list.empty();
    // An empty array stands in when the list is unusable, as the loop would otherwise also walk
    // the members of an object or a single value.
    for (const Json& p : good ? list : Json::array()) {
      TutorialSkillValues::Point point;
      if (!p.is_object() || !p.contains("id") || !p.at("id").is_number_integer() || !p.contains("position") ||
          !ReadVector(p.at("position"), point.position)) {
        good = false;
        break;
      }
      point.id = p.at("id").get<int>();
      points.push_back(point);
    }
    if (good)
      v.matchPoints = std::move(points);
    else
      engine::Log::Error("Tutorial_Gameplay_Skills: \"matchPoints\" is not a list of points; the defaults are used");
  }
  return v;
}

std::optional<TutorialSkillScene> BuildTutorialSkill(std::shared_ptr<const DogList> breeds, PanelMaker panels) {
  const TutorialSkillValues values = LoadTutorialSkillValues();
  if (!panels) panels = PanelOf<HUD_PanelFade>();
  // A maker that returns another kind of panel gives an empty reference here. The references are
  // used unchecked below, so the maker passed in has to produce HUD_PanelFade panels.
  auto screenPanel = [&panels](GameObject* parent, const char* name) {
    return engine::Ref<HUD_PanelFade>(dynamic_cast<HUD_PanelFade*>(panels(tree::Panel(parent, name))));
  };

  GameObject* controller = GameObject::Create(std::string("Tutorial_Gameplay_Skills"));
  controller->SetActive(false);
  auto* s = controller->AddComponent<Tutorial_Skill_Scripter>();
  std::optional<Tutorial_Match::Scene> match =
      Tutorial_Match::Build(*s, {.fountain = values.fountain, .breeds = breeds, .panels = panels});
  if (!match) {
    // The controller is in no root list yet, so it has to be destroyed here or it would stay in
    // the world after a failed build.
    engine::World::Get().DestroyImmediate(controller);
    return std::nullopt;
  }
  TutorialSkillScene scene;
  scene.scripter = s;
  s->matchTime = values.matchTime;
  s->timeToShowScreen2 = values.timeToShowScreen2;
  s->greenBarSprite = values.greenBarSprite;
  s->textLoopSound = SoundAsset::Get(kSounds, "textLoopSound");
  // Refers into match, so it can't be used once match is moved into the result near the end.
  const MatchScene::Scene& m = match->match;

  // The skill center, whose participants are the four dogs, the player's first.
  if (m.colours) {
    auto* center = static_cast<Tutorial_SkillCenter*>(
        SkillScene::Add(m.arena.root ? m.arena.root->transform() : nullptr, m.colours, TutorialCenter));
    for (const MatchDog::Parts& dog : m.dogs) center->playerListArray.emplace_back(dog.net);
    s->skillCenter = center;
    // With an arena the center hangs below the arena's root; without one it is a root itself and
    // has to be listed.
    if (!m.arena.root) match->match.roots.emplace_back(center->gameObject());
  } else {
    engine::Log::Error("Tutorial_Gameplay_Skills: the team palette cannot be read; the skills have no effects");
  }
  // The player's dog is the first one, and front() needs the match to hold at least one dog.
  s->playerSkills = m.dogs.front().object->GetComponent<PlayerSkills>();

  // The first stick in front of the player, there from the start; the
  // match's points, off until the match.
  const engine::Vector3 start = m.dogs.front().object->transform()->position();
  // The offset counts from the player's start: a start at z = -10 and the default offset of 4 put
  // the stick at z = -6. Passing the delay as both bounds makes the wait fixed instead of random.
  scene.firstStick = Point(nullptr, "InitialBonestickSpawner", values.firstStickId, start + values.firstStickOffset,
                           true, values.firstStickDelay, values.firstStickDelay);
  s->initialBonestickSpawner = scene.firstStick->gameObject();
  s->bone = scene.firstStick->Bonestick();
  match->match.roots.emplace_back(scene.firstStick->gameObject());
  GameObject* points = GameObject::Create("MatchBonestickSpawners");
  for (const TutorialSkillValues::Point& p : values.matchPoints)
    scene.matchPoints.push_back(Point(points, "Bonestick Point " + std::to_string(p.id), p.id, p.position, false,
                                      values.minTime, values.maxTime));
  // Switched off before a frame has run, which leaves the points' Start, and the first wait it
  // schedules, to the match.
  points->SetActive(false);
  s->matchBonestickSpawners = points;
  match->match.roots.emplace_back(points);

  // Over the controls: the dog's own skill, the three skills, the counter.
  GameObject* controls = match->controls;
  s->hud_DogSkill = screenPanel(controls, "DogSkill");
  engine::Button* dogSkill =
      Control(s->hud_DogSkill->gameObject(), "DogSkillButton", s, "PlayerUsesSkill", [s] { s->PlayerUsesSkill(); });
  // The button can show its icon on screen before the player is allowed to press it; the scripter
  // unlocks it later.
  dogSkill->interactable = false;
  s->dogSkillButton = dogSkill;
  s->dogSkillIcon = tree::Node<engine::Image>(dogSkill->gameObject(), "Icon");
  s->hud_Skills = screenPanel(controls, "Skills");
  for (int slot = 1; slot <= 3; ++slot) {
    const std::string name = "Skill" + std::to_string(slot);
    engine::Button* button = tree::ButtonOn(s->hud_Skills->gameObject(), name, "");
    // The slot is captured by value because the loop variable is gone by the time of a click. The
    // skills are looked up at each click, so a click does nothing once they no longer exist.
    button->onClick.AddListener(s, "UseSkill" + std::to_string(slot), [s, slot] {
      if (PlayerSkills* skills = s->playerSkills.Get()) skills->UseSkill(slot);
    });
  }
  s->hud_Bones = screenPanel(controls, "Bones");
  auto* counter = s->hud_Bones->gameObject()->AddComponent<HUD_Bones>();
  counter->textCounter = tree::Label(s->hud_Bones->gameObject(), "Count", "0");
  counter->maxBones = tree::Label(s->hud_Bones->gameObject(), "Max", "");

  // --- The screens ---
  GameObject* canvas = GameObject::Create("TutorialCanvas");
  canvas->AddComponent<engine::Canvas>();
  scene.canvas = canvas;
  match->match.roots.emplace_back(canvas);
  // One row per screen, in screen order. Screens 2 and 5 have no button because the player leaves
  // them by an action: picking up the stick and using the dog's skill.
  const struct {
    engine::Ref<HUD_PanelFade> S::*panel;
    engine::Ref<engine::Text> S::*text;
    engine::Ref<GameObject> S::*button;  // none: the screen has no continue control
    void (S::*operation)();
  } screens[] = {
      {&S::tutorialScreen1, &S::textScreen1, &S::buttonScreen1, &S::Screen1Continue},
      {&S::tutorialScreen2, &S::textScreen2, nullptr, nullptr},
      {&S::tutorialScreen3, &S::textScreen3, &S::buttonScreen3, &S::Screen3Continue},
      {&S::tutorialScreen4, &S::textScreen4, &S::buttonScreen4, &S::Screen4Continue},
      {&S::tutorialScreen5, &S::textScreen5, nullptr, nullptr},
      {&S::tutorialScreen6, &S::textScreen6, &S::buttonScreen6, &S::Screen6Continue},
      {&S::tutorialScreen7, &S::textScreen7, &S::buttonScreen7, &S::Screen7Continue},
      {&S::tutorialScreen8, &S::textScreen8, &S::buttonScreen8, &S::Screen8Continue},
      {&S::tutorialScreen9, &S::textScreen9, &S::buttonScreen9, &S::Screen9Continue},
  };
  int number = 1;
  for (const auto& screen : screens) {
    // The number comes from the row's position: the third row gives "Screen3", "Screen3Button" and
    // "Screen3Continue". Moving a row therefore renames its parts and no longer fits the members
    // it points to.
    const std::string name = "Screen" + std::to_string(number++);
    engine::Ref<HUD_PanelFade> panel = screenPanel(canvas, name.c_str());
    s->*screen.panel = panel;
    s->*screen.text = tree::Label(panel->gameObject(), "Text", "");
    if (!screen.button) continue;
    const std::string operation = name + "Continue";
    // The operation is copied into the handler, since the table is local and ends with this
    // function.
    engine::Button* button = Control(panel->gameObject(), (name + "Button").c_str(), s, operation.c_str(),
                                     [s, op = screen.operation] { (s->*op)(); });
    // Hidden until its prompt is typed.
    button->gameObject()->SetActive(false);
    s->*screen.button = button->gameObject();
  }

  Tutorial_Match::AddEndScreen(*s, canvas, panels);

  // Must come before the move below, after which match no longer holds the root list.
  match->match.roots.emplace_back(controller);
  scene.match = std::move(*match);
  controller->SetActive(true);
  return scene;
}
