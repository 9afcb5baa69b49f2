/*
 * Checks the previews by building small scenes in code, setting the components' references by hand
 * and stepping the world with Frame and Frames, thirty to the second. The first frame after a
 * component is added lets its Start run, so most tests step once before they send input or look at
 * results. Input is faked through InputDevice, and what a component logs is read back through
 * LogCapture. The fixture adds an animator with a tiny graph, which several tests share, and named
 * clips.
 */
#include "game/tools/preview_tools.h"

#include <gtest/gtest.h>

#if GLORP_DEBUG_TOOLS

#include <nlohmann/json.hpp>

#include <memory>
#include <string>
#include <vector>

#include "engine/app/log.h"
#include "engine/input/input.h"
#include "engine/objects/world.h"
#include "engine/render/camera.h"
#include "engine/render/material.h"
#include "engine/render/renderer.h"
#include "engine/testing/log_capture.h"
#include "engine/ui/tree.h"
#include "game/foundation/color_info.h"
#include "game/foundation/dog_particles.h"
#include "game/match/camera_movement.h"
#include "game/tools/testing/tools_fixture.h"

namespace {

// Adds to the tools fixture what the animator tests need: a graph whose state and clip can be told
// apart by name.
struct PreviewTools : ToolsTesting::ToolsTest {
  // An animator on its own object whose "Idle" plays the Shiba's idle clip,
  // with a "Play" trigger.
  engine::Animator* PreviewAnimator(const char* name) {
    auto* animator = Make(name)->AddComponent<engine::Animator>();
    // The idle state's clip must bear the name in HackMenuAnimations::kIdleClip, or the browser's
    // override would replace nothing. The "Play" trigger leads to a state of its own, so a test
    // can see by the state's name that the trigger was set.
    animator->SetController(engine::AnimatorController::FromJson(
        nlohmann::json::parse(R"({"name": "Preview", "parameters": [{"name": "Play", "type": "trigger"},
          {"name": "IsDrinking", "type": "bool"}],
          "layers": [{"name": "Base Layer", "states": [
            {"name": "Idle", "clip": "ShibaInu_Idle", "length": 1, "loop": true,
             "transitions": [{"to": "Played", "when": ["Play"]}]},
            {"name": "Played", "length": 1}]}]})"),
        "test"));
    return animator;
  }
  // The clip has a name and no other content of its own, as the tests compare only what
  // CurrentClipName returns.
  static std::shared_ptr<engine::AnimationClip> Clip(std::string name) {
    auto clip = std::make_shared<engine::AnimationClip>();
    clip->name = std::move(name);
    clip->loop = true;
    return clip;
  }
};

TEST_F(PreviewTools, TheAnimationBrowserGoesRoundItsClipsAtEachClick) {
  engine::Animator* animator = PreviewAnimator("Shiba");
  auto* browser = animator->gameObject()->AddComponent<HackMenuAnimations>();
  browser->idleAnimation = Clip("Idle_Preview");
  browser->dogAnimationClips = {Clip("Clip0"), Clip("Clip1"), Clip("Clip2")};
  // Runs Start, which puts the preview's own idle clip in before any click.
  Frame();
  EXPECT_EQ(animator->CurrentClipName(), "Idle_Preview");
  std::vector<std::string> shown;
  for (int click = 0; click < 4; ++click) {
    // Each click needs a press and a release with a frame after each: the browser answers the
    // press alone, and a button still held would not count as a new one.
    engine::InputDevice::SetMouseButton(0, true);
    Frame();
    engine::InputDevice::SetMouseButton(0, false);
    Frame();
    shown.emplace_back(animator->CurrentClipName());
  }
  // Four clicks on three clips show the wrap, and that Clip0 is not the first one shown.
  EXPECT_EQ(shown, (std::vector<std::string>{"Clip1", "Clip2", "Clip0", "Clip1"}));
  EXPECT_EQ(animator->CurrentStateName(), "Idle");  // the graph's state is the same
  // No clips: said, nothing changes.
  engine::LogCapture log;
  browser->dogAnimationClips.clear();
  browser->NextClip();
  EXPECT_TRUE(log.Contains(engine::LogLevel::Warning, "no clips to show"));
  EXPECT_EQ(animator->CurrentClipName(), "Clip1");
}

// Origin Body(box, body; tag, layer) > Head(sphere), Tail(capsule, off) >
// Tip; Leg(effect). Destiny Body(a sphere to go) > Head, Ear; Leg.
TEST_F(PreviewTools, TheCopierSkipsAChildWhoseNameDiffersAndCopiesTheRest) {
  engine::GameObject* origin = Make("Origin");
  engine::GameObject* body = engine::tree::Child(origin, "Body");
  body->SetTag("Player");
  body->SetLayer(5);
  body->AddComponent<engine::BoxCollider>()->SetSize({1, 2, 3});
  body->AddComponent<engine::Rigidbody>()->SetMass(4);
  engine::tree::Child(body, "Head")->AddComponent<engine::SphereCollider>()->SetRadius(0.7f);
  engine::GameObject* tail = engine::tree::Child(body, "Tail");
  // Switched off and given a child, so that a wrongly copied tail would show on the ear as a
  // collider, a child or both.
  tail->AddComponent<engine::CapsuleCollider>()->SetEnabled(false);
  engine::tree::Child(tail, "Tip");
  engine::GameObject* leg = engine::tree::Child(origin, "Leg");
  leg->AddComponent<engine::ParticleSystem>()->main.playOnAwake = false;
  auto material = std::make_shared<engine::Material>("Paws");
  leg->AddComponent<engine::ParticleSystemRenderer>()->sharedMaterial = material;
  engine::GameObject* paw = engine::tree::Child(leg, "Paw");
  paw->transform()->SetLocalPosition({0, -1, 0});
  paw->transform()->SetLocalScale({2, 2, 2});

  engine::GameObject* destiny = Make("Destiny");
  // Children are paired by their place, so the order they are made in matters here: Head stands
  // against Head, and Ear against Tail.
  engine::GameObject* body2 = engine::tree::Child(destiny, "Body");
  body2->AddComponent<engine::SphereCollider>();
  engine::tree::Child(body2, "Head");
  engine::GameObject* ear = engine::tree::Child(body2, "Ear");
  engine::GameObject* leg2 = engine::tree::Child(destiny, "Leg");

  auto* copier = Make("Copier")->AddComponent<CopyComponentsInChildren>();
  copier->origin = origin->transform();
  copier->destiny = destiny->transform();
  engine::LogCapture log;
  copier->CopyComponents();

  EXPECT_EQ(body2->tag(), "Player");
  EXPECT_EQ(body2->layer(), 5);
  EXPECT_EQ(body2->GetComponent<engine::SphereCollider>(), nullptr);  // what it had is gone
  ASSERT_NE(body2->GetComponent<engine::BoxCollider>(), nullptr);
  EXPECT_EQ(body2->GetComponent<engine::BoxCollider>()->size(), (engine::Vector3{1, 2, 3}));
  ASSERT_NE(body2->GetComponent<engine::Rigidbody>(), nullptr);
  EXPECT_FLOAT_EQ(body2->GetComponent<engine::Rigidbody>()->mass(), 4);
  ASSERT_NE(body2->transform()->GetChild(0)->gameObject()->GetComponent<engine::SphereCollider>(), nullptr);
  EXPECT_FLOAT_EQ(body2->transform()->GetChild(0)->gameObject()->GetComponent<engine::SphereCollider>()->radius(), 0.7f);
  // The tail's counterpart is named otherwise: skipped, said, untouched.
  EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "Error: The hierarchy is not the same: Tail != Ear"));
  EXPECT_EQ(ear->GetComponent<engine::CapsuleCollider>(), nullptr);
  EXPECT_EQ(ear->transform()->childCount(), 0);
  // The leg after it is still copied, its missing child made.
  ASSERT_NE(leg2->GetComponent<engine::ParticleSystem>(), nullptr);
  ASSERT_NE(leg2->GetComponent<engine::ParticleSystemRenderer>(), nullptr);
  // The same material object is expected, not an equal copy of it.
  EXPECT_EQ(leg2->GetComponent<engine::ParticleSystemRenderer>()->sharedMaterial, material);
  // The destiny's leg had no children, so the paw was made with the source's name and local pose.
  ASSERT_EQ(leg2->transform()->childCount(), 1);
  engine::Transform* madePaw = leg2->transform()->GetChild(0);
  EXPECT_EQ(madePaw->gameObject()->Name(), "Paw");
  EXPECT_EQ(madePaw->localPosition(), (engine::Vector3{0, -1, 0}));
  EXPECT_EQ(madePaw->localScale(), (engine::Vector3{2, 2, 2}));
  EXPECT_TRUE(log.Contains(engine::LogLevel::Info, "Trying to copy from Body to Body"));
  // Body, Head, Leg, Paw; the box and the head's sphere.
  EXPECT_EQ(copier->_equivalenceTableTransform.size(), 4u);
  // The effect and the body are copied but not recorded, and the skipped tail would have been a
  // third collider.
  EXPECT_EQ(copier->_equivalenceTableCollider.size(), 2u);
  // Again: the tables start afresh.
  copier->CopyComponents();
  // Without the clearing there would be 8 pairs. The paw made by the first run is now found as a
  // counterpart, so the count is again 4.
  EXPECT_EQ(copier->_equivalenceTableTransform.size(), 4u);
}

// One collider is off and one on, on the same part, so neither a copy that is on by default nor
// one flag used for the whole part would pass.
TEST_F(PreviewTools, TheCopiedCollidersKeepTheirEnabledState) {
  engine::GameObject* origin = Make("Origin");
  engine::GameObject* part = engine::tree::Child(origin, "Part");
  part->AddComponent<engine::CapsuleCollider>()->SetEnabled(false);
  part->AddComponent<engine::SphereCollider>();
  engine::GameObject* destiny = Make("Destiny");
  engine::GameObject* part2 = engine::tree::Child(destiny, "Part");
  auto* copier = Make("Copier")->AddComponent<CopyComponentsInChildren>();
  copier->origin = origin->transform();
  copier->destiny = destiny->transform();
  copier->CopyComponents();
  ASSERT_NE(part2->GetComponent<engine::CapsuleCollider>(), nullptr);
  EXPECT_FALSE(part2->GetComponent<engine::CapsuleCollider>()->enabled());
  EXPECT_TRUE(part2->GetComponent<engine::SphereCollider>()->enabled());
}

// Runs the three click previews through one body. The click goes through a PlayOnClick pointer, so
// it also shows that the derived versions override it and still do the base's work.
TEST_F(PreviewTools, EachClickPreviewPlaysItsEffectsAndTriggerThenShowsItsExtra) {
  struct Case {
    const char* name;
    // A lambda without captures turns into this pointer only if its return type is exactly
    // PlayOnClick*; that is why the two that make a derived preview spell out their return type.
    PlayOnClick* (*add)(engine::GameObject* go, engine::GameObject* extra);
  };
  const Case cases[] = {
      {"PlayOnClick", [](engine::GameObject* go, engine::GameObject*) { return go->AddComponent<PlayOnClick>(); }},
      {"playOnClickBone",
       [](engine::GameObject* go, engine::GameObject* extra) -> PlayOnClick* {
         auto* p = go->AddComponent<playOnClickBone>();
         p->bone = extra;
         return p;
       }},
      {"PlayOnClickPee",
       [](engine::GameObject* go, engine::GameObject* extra) -> PlayOnClick* {
         auto* p = go->AddComponent<PlayOnClickPee>();
         p->peeMesh = extra;
         return p;
       }},
  };
  for (const Case& c : cases) {
    engine::Animator* animator = PreviewAnimator(c.name);
    engine::GameObject* go = animator->gameObject();
    engine::GameObject* extra = engine::tree::Child(go, "Extra");
    // Hidden at first, so that being active later can only come from the click.
    extra->SetActive(false);
    PlayOnClick* preview = c.add(go, extra);
    preview->animTry = animator;
    engine::ParticleSystem* effects[3];
    for (int i = 0; i < 3; ++i) {
      effects[i] = engine::tree::Child(go, "Effect" + std::to_string(i))->AddComponent<engine::ParticleSystem>();
      // Not started by themselves, so an effect found playing was started by OnClick.
      effects[i]->main.playOnAwake = false;
    }
    preview->particleTry = effects[0];
    preview->particleTry2 = effects[1];
    preview->particleTry3 = effects[2];
    Frame();
    preview->OnClick();
    for (engine::ParticleSystem* e : effects) EXPECT_TRUE(e->isPlaying()) << c.name;
    // The trigger is only set by the click; the graph takes the transition when the world steps.
    Frame();
    EXPECT_EQ(animator->CurrentStateName(), "Played") << c.name;
    // The plain preview knows no extra object and must leave it hidden. The extra carries no
    // animationPee, so the splash preview is seen here to show it without having a splash to
    // reset.
    EXPECT_EQ(extra->activeSelf(), std::string(c.name) != "PlayOnClick") << c.name;
  }
}

TEST_F(PreviewTools, TheWhistlePreviewShowsItsImageWhileTheEffectHasParticles) {
  engine::GameObject* go = Make("Whistle");
  auto* preview = go->AddComponent<PlayOnClickWhistle>();
  engine::GameObject* effectObject = engine::tree::Child(go, "Effect");
  // The effect's object starts hidden, so the click has to show it before the effect can run.
  effectObject->SetActive(false);
  auto* effect = effectObject->AddComponent<engine::ParticleSystem>();
  effect->main.playOnAwake = false;
  effect->main.loop = false;
  // Emission lasts 0.2 s and a particle lives 0.3 s, so the last one is gone after about 0.5 s,
  // well within the 30 frames waited below.
  effect->main.duration = 0.2f;
  effect->main.startLifetime = 0.3f;
  effect->emission.rateOverTime = 50;
  preview->particleTry = effect;
  engine::GameObject* image = engine::tree::Child(go, "Image");
  engine::GameObject* extra = engine::tree::Child(go, "PSGO");
  image->SetActive(false);
  extra->SetActive(false);
  preview->image = image;
  preview->PSGO = extra;
  Frame();
  preview->OnClick();
  // Read before any frame has passed: the click itself shows the objects, without waiting for
  // Update.
  EXPECT_TRUE(effectObject->activeSelf());
  EXPECT_TRUE(image->activeSelf());
  // A tenth of a second at 50 particles a second gives about five, so the image now stays up
  // because of the count in Update.
  Frames(3);
  ASSERT_GT(effect->particleCount(), 0);
  EXPECT_TRUE(image->activeSelf());
  EXPECT_TRUE(extra->activeSelf());
  Frames(30);  // 1 s: the last particle is gone
  EXPECT_EQ(effect->particleCount(), 0);
  EXPECT_FALSE(image->activeSelf());
  EXPECT_FALSE(extra->activeSelf());
}

TEST_F(PreviewTools, EachNumberKeyDropsACopyOfItsTemplateAtTheSpawnPoint) {
  engine::GameObject* go = Make("Footprints");
  auto* footprints = go->AddComponent<TestXPFootPrint>();
  engine::GameObject* spawn = Make("Spawn");
  spawn->transform()->SetPosition({3, 0, -2});
  footprints->spawn = spawn->transform();
  // Pointers to the four slots let the loop fill opt1 to opt4 with templates named Print1 to
  // Print4.
  engine::Ref<engine::GameObject>* slots[] = {&footprints->opt1, &footprints->opt2, &footprints->opt3, &footprints->opt4};
  for (int i = 0; i < 4; ++i) *slots[i] = Make(("Print" + std::to_string(i + 1)).c_str());
  Frame();
  // Two keys go down in the same frame, and each must drop its own copy.
  engine::InputDevice::SetKey(engine::KeyCode::Alpha2, true);
  engine::InputDevice::SetKey(engine::KeyCode::Alpha4, true);
  Frame();
  Frame();  // held, not pressed again
  engine::InputDevice::SetKey(engine::KeyCode::Alpha2, false);
  engine::InputDevice::SetKey(engine::KeyCode::Alpha4, false);
  Frame();
  // Copies keep their template's name; the templates stand at the origin.
  const auto copies = [](const char* name) {
    int n = 0;
    for (engine::GameObject* o : engine::World::Get().AllObjects())
      if (o->Name() == name && o->transform()->position() == engine::Vector3{3, 0, -2}) ++n;
    return n;
  };
  // Keys 1 and 3 were not pressed; 2 and 4 give one copy each although they were held for two
  // frames.
  EXPECT_EQ(copies("Print1"), 0);
  EXPECT_EQ(copies("Print2"), 1);
  EXPECT_EQ(copies("Print3"), 0);
  EXPECT_EQ(copies("Print4"), 1);
  // The copies came from Instantiate and not from Make, so they are added to the fixture's list by
  // hand.
  for (engine::GameObject* o : engine::World::Get().AllObjects())
    if (o->Name().starts_with("Print") && o->transform()->position() == engine::Vector3{3, 0, -2}) made.emplace_back(o);
}

TEST_F(PreviewTools, TheBouncerReachesTenUnitsAlongMinusXAndKeepsRunning) {
  engine::GameObject* go = Make("Bouncer");
  // Placed before the component is added, because Awake takes the start from the object's position
  // at that moment.
  go->transform()->SetPosition({1, 2, 3});
  auto* bouncer = go->AddComponent<TestingStuff>();
  bouncer->speed = 2;
  // True before any frame has run, so Awake ran inside AddComponent: x goes from 1 to 1 - 10 = -9.
  EXPECT_EQ(bouncer->finalPosition, (engine::Vector3{-9, 2, 3}));
  // The journey is then 3 x 2 = 6, past kDuration's 5, so the ease is held at its end.
  Frames(90);  // 3 s at speed 2: the ease is done
  EXPECT_NEAR(go->transform()->position().x, -9, 1e-3f);
  const std::size_t routines = engine::World::Get().RoutineCount();
  Frames(3);
  // The count alone would also stay equal with no routine at all, so the check after it asks for
  // at least one.
  EXPECT_EQ(engine::World::Get().RoutineCount(), routines);
  EXPECT_GE(routines, 1u);
}

TEST_F(PreviewTools, TheGraphListingAndTheDrinkingFlip) {
  engine::Animator* animator = PreviewAnimator("Yorkshire");
  auto* pemo = Make("Pemo")->AddComponent<TestPemo>();
  pemo->_yorkshire = animator;
  engine::LogCapture log;
  Frame();
  EXPECT_TRUE(log.Contains(engine::LogLevel::Info, "(iii) RuntimeController Preview"));
  EXPECT_TRUE(log.Contains(engine::LogLevel::Info, "(iii) AnimationClip ShibaInu_Idle"));
  // The logged number has more digits after the 1; the text is matched as a part of the line.
  EXPECT_TRUE(log.Contains(engine::LogLevel::Info, "(iii) AnimController speed: 1"));
  const struct {
    void (TestPemo::*call)();
    bool first;
  } cases[] = {{&TestPemo::SetIdle, true}, {&TestPemo::SetDrinking, false}};
  for (const auto& c : cases) {
    (pemo->*c.call)();
    // Checked with no frame between, so the routine must run up to its first wait as soon as it is
    // started; the opposite value comes with the next frame.
    EXPECT_EQ(animator->GetBool("IsDrinking"), c.first);
    Frame();
    EXPECT_EQ(animator->GetBool("IsDrinking"), !c.first);
  }
}

TEST_F(PreviewTools, TheLevelHackPutsTheMatchCameraOnItsPlayerAndHidesTheCanvas) {
  engine::GameObject* cameraObject = Make("Main Camera");
  cameraObject->SetTag("MainCamera");
  cameraObject->AddComponent<engine::Camera>();
  // LevelHack looks for CameraMovement on the main camera's own object, so both components sit on
  // the same one.
  auto* movement = cameraObject->AddComponent<CameraMovement>();
  engine::GameObject* player = Make("Player");
  engine::GameObject* canvas = Make("Canvas");
  auto* hack = Make("LevelHack")->AddComponent<LevelHack>();
  hack->hackPlayer = player;
  hack->deactivateCanvas = canvas;
  Frame();
  EXPECT_EQ(movement->State(), CameraMovement::CameraPhase::FOLLOW_PLAYER);
  EXPECT_FALSE(canvas->activeSelf());
}

TEST_F(PreviewTools, TheTintTakesItsTeamColourEveryFrameAndTheStickboneCheckItsAnimator) {
  engine::GameObject* go = Make("Tint");
  auto* ps = go->AddComponent<engine::ParticleSystem>();
  ps->main.playOnAwake = false;
  auto* tint = go->AddComponent<peeColorPrueba>();
  tint->colorInfo = std::make_shared<ColorInfo>();
  tint->colorInfo->teamColors = {engine::Color{1, 0, 0, 1}, engine::Color{0, 1, 0, 1}, engine::Color{0, 0, 1, 1},
                                 engine::Color{1, 1, 0, 1}};
  tint->colorID = 2;
  tint->ps = ps;
  auto* stickbone = go->AddComponent<TestStickboneAnimation>();
  // Added after the component that looks for it. This works because the lookup is in Start, which
  // runs at the first frame, and not in Awake.
  auto* own = go->AddComponent<engine::Animator>();
  Frame();
  EXPECT_EQ(ps->main.startColor, (engine::Color{0, 0, 1, 1}));
  tint->colorID = 0;
  Frame();
  EXPECT_EQ(tint->peeColor, (engine::Color{1, 0, 0, 1}));
  EXPECT_EQ(ps->main.startColor, (engine::Color{1, 0, 0, 1}));
  tint->colorID = 9;  // no such team: left as it was
  Frame();
  EXPECT_EQ(ps->main.startColor, (engine::Color{1, 0, 0, 1}));
  EXPECT_EQ(stickbone->anim.Get(), own);
}

// Leaving the first state swaps the idle skill effect for the running one,
// leaving the second swaps it back.
TEST_F(PreviewTools, TheLabradorSkillStatesSwapItsEffectsAsTheyAreLeft) {
  // Registered before the graph is read, as the graph names the two behaviours.
  RegisterLabradorSkillTests();
  engine::GameObject* dog = Make("Labrador");
  auto* particles = dog->AddComponent<LabradorParticles>();
  particles->particleSystemGO = Make("Running");
  particles->particleSystemIdleGO = Make("Standing");
  particles->particleSystemGO->SetActive(false);
  particles->particleSystemIdleGO->SetActive(false);
  particles->boneToParticles = dog->transform();
  auto* animator = dog->AddComponent<engine::Animator>();
  animator->SetController(engine::AnimatorController::FromJson(
      nlohmann::json::parse(R"({"name": "LabradorSkill", "parameters": [{"name": "Next", "type": "trigger"}],
        "layers": [{"name": "Base Layer", "states": [
          {"name": "Idle", "length": 1, "loop": true, "behaviours": ["LabradorSkillTestIdle"],
           "transitions": [{"to": "Skill", "when": ["Next"]}]},
          {"name": "Skill", "length": 1, "loop": true, "behaviours": ["LabradorSkillTestIdle2"],
           "transitions": [{"to": "Idle", "when": ["Next"]}]}]}]})"),
      "test"));
  Frame();
  // The behaviours act only when a state is left, so the idle effect that the first exit has to
  // end is started by hand.
  particles->SkillUniqueIdle();
  ASSERT_NE(particles->currentIdleParticles(), nullptr);
  const struct {
    bool running, standing;
  } after[] = {{true, false}, {false, true}, {true, false}};
  for (const auto& a : after) {
    animator->SetTrigger("Next");
    Frame();
    EXPECT_EQ(particles->currentParticles() != nullptr, a.running);
    EXPECT_EQ(particles->currentIdleParticles() != nullptr, a.standing);
  }
  Frames(60);  // the ended effects fade and go
  // Copies bear their template's name, so a parent tells them from the two templates, which have
  // none. The running effect of the last step is still in use and is left out; any other copy
  // should have gone in these two seconds.
  for (engine::GameObject* o : engine::World::Get().AllObjects())
    if (o != particles->currentParticles() && (o->Name() == "Running" || o->Name() == "Standing") && o->transform()->parent())
      ADD_FAILURE() << "an ended effect stayed: " << o->Name();
}

}  // namespace

#endif  // GLORP_DEBUG_TOOLS
