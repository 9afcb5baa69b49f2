/*
 * Drives the dog's particle effects on real models, frame by frame, and checks what is shown,
 * where it hangs and when it goes. The fixture builds a dog with its stage player and runs one
 * frame; a test then calls a skill, steps time and reads the result through Instances() and the
 * read-back accessors. Time advances by a thirtieth of a second per frame, so the frame counts are
 * chosen to land just before and just after an expected moment. The last tests take away templates
 * or scripts and check the logged lines.
 */
#include "game/foundation/dog_particles.h"

#include <gtest/gtest.h>

#include "engine/render/camera.h"
#include "engine/app/log.h"
#include "engine/objects/prefab.h"
#include "engine/testing/log_capture.h"
#include "engine/ui/graphic.h"
#include "engine/objects/world.h"
#include "game/foundation/control_fx.h"
#include "game/foundation/dog_effects.h"
#include "game/foundation/testing/dog_test_support.h"

namespace {

using DogTesting::DogTest;

struct DogParticlesTest : DogTest {
  StagePlayer* player = nullptr;

  template <class T>
  T* Particles(std::string_view asset, engine::GameObject** out = nullptr) {
    // Dog also fills in player, which tests use to move the dog, to number its owner or to destroy
    // the whole group.
    engine::GameObject* model = Dog(asset, &player);
    EXPECT_NE(model, nullptr);
    if (out) *out = model;
    // Start has to run before a test begins, since San Bernardo and Shiba Inu read their template
    // durations there.
    Frame();
    return model ? model->GetComponent<T>() : nullptr;
  }
  static int Count(const DogParticles& p, std::string_view name) {
    int n = 0;
    // The comparison adds 1 for each match. Instances() leaves out objects already marked for
    // destruction, so these do not count.
    for (engine::GameObject* go : p.Instances()) n += go->Name() == name;
    return n;
  }
};

TEST_F(DogParticlesTest, TheCharmedEffectIsShownOnceAndEndsAtOnce) {
  auto* p = Particles<DogParticles>("Dogs/Models/ShibaInu");
  p->SkillTurboChargeCharmedStart();
  // The second start must replace the first effect, not add another.
  p->SkillTurboChargeCharmedStart();
  EXPECT_EQ(Count(*p, "Charmed"), 1);
  ASSERT_NE(p->charmedInstance(), nullptr);
  EXPECT_EQ(p->charmedInstance()->transform()->parent(), p->charmedParticlesBone.Get());
  p->SkillTurboChargeCharmedEnd();
  // No frame is run in between: the end destroys the effect within the call.
  EXPECT_EQ(p->charmedInstance(), nullptr);
  EXPECT_EQ(Count(*p, "Charmed"), 0);
}

TEST_F(DogParticlesTest, TheCharmedEffectGrowsAndFadesItsTintIn) {
  auto* p = Particles<DogParticles>("Dogs/Models/Labrador");
  p->SkillTurboChargeCharmedStart();
  auto* fx = p->charmedInstance()->GetComponent<ControlFX_AffectedLabrador>();
  ASSERT_NE(fx, nullptr);
  Frame();
  ASSERT_NE(fx->mat(), nullptr);
  EXPECT_FLOAT_EQ(fx->mat()->GetFloat("_TintAlpha"), 0);
  Frames(6);  // 7 frames since it started: two more steps written
  EXPECT_NEAR(fx->mat()->GetFloat("_TintAlpha"), 0.2f, 1e-5f);
  // The curve rises from 0 to 1 over 0.4 s, read at the seconds since the start.
  EXPECT_NEAR(p->charmedInstance()->transform()->localScale().x, 7.0f / 30 / 0.4f * fx->scaleOrig, 1e-4f);
  // The total of 37 frames is 1.23 s, well past the end of the curve.
  Frames(30);
  EXPECT_NEAR(fx->mat()->GetFloat("_TintAlpha"), 0.3f, 1e-5f);  // ends after four steps
  EXPECT_FLOAT_EQ(p->charmedInstance()->transform()->localScale().x, fx->scaleOrig);
}

TEST_F(DogParticlesTest, StinkingAgainReplacesBothCloudsAndTheEndLetsThemFinish) {
  auto* p = Particles<DogParticles>("Dogs/Models/Yorkshire");
  p->SkillMegaFartStinkedStart();
  Frames(10);
  engine::GameObject* firstHead = p->stinkedHeadInstance();
  p->SkillMegaFartStinkedStart();
  EXPECT_NE(p->stinkedHeadInstance(), firstHead);
  EXPECT_EQ(Count(*p, "StinkHead"), 1);
  EXPECT_EQ(Count(*p, "StinkColumn"), 1);
  // The replacement clouds need particles of their own, or the end would have nothing to fade and
  // would remove them at once.
  Frames(10);
  p->SkillMegaFartStinkedEnd();
  auto* head = p->stinkedHeadInstance()->GetComponent<engine::ParticleSystem>();
  // The routine has already run to its first wait, so the stop shows without a frame.
  EXPECT_FALSE(head->isEmitting());
  EXPECT_GT(head->particleCount(), 0);
  Frame();
  EXPECT_NE(p->stinkedHeadInstance(), nullptr);  // still fading
  // With the frame above this makes 51 frames, or 1.7 s, more than the last particle's 1.5 s.
  Frames(50);  // the head cloud lives 1.5 s
  EXPECT_EQ(p->stinkedHeadInstance(), nullptr);
  EXPECT_EQ(p->stinkedColumnInstance(), nullptr);
}

TEST_F(DogParticlesTest, TheWhistleScreenEffectGrowsHoldsAndShrinksInTenFramesEach) {
  // The camera must exist before the effect starts, because the canvas looks up the main camera
  // once, when it is created.
  engine::GameObject* cam = engine::GameObject::Create("Main Camera");
  cam->SetTag("MainCamera");
  auto* camera = cam->AddComponent<engine::Camera>();
  auto* p = Particles<DogParticles>("Dogs/Models/Labrador");
  // A stun of 0 cuts the hold to its minimum, so the frames counted below are nearly all growing
  // and shrinking.
  p->SkillWhistleUI(0);
  const auto ui = p->Instances();
  ASSERT_EQ(ui.size(), 1u);
  engine::GameObject* screen = ui[0];
  EXPECT_EQ(screen->transform()->parent(), nullptr);
  EXPECT_EQ(screen->GetComponent<engine::Canvas>()->worldCamera.Get(), camera);
  engine::Transform* picture = screen->transform()->GetChild(0);
  EXPECT_NEAR(picture->localScale().x, 0.1f, 1e-5f);  // the first step is taken at once
  int grow = 1;
  // Uses the same limit as the effect for a full size of 1. The step taken in the call counts as
  // the first, so nine more frames bring the count to ten.
  while (picture->localScale().x < 0.97f) {
    Frame();
    ++grow;
  }
  EXPECT_EQ(grow, 10);
  int frames = 0;
  engine::Ref<engine::GameObject> alive(screen);
  // The limit of 40 lets the test fail instead of hanging if the screen is never destroyed.
  while (alive && frames < 40) {
    Frame();
    ++frames;
  }
  EXPECT_FALSE(alive);
  // Shrinking takes ten steps; up to three more frames are allowed for the hold and the removal.
  EXPECT_GE(frames, 10);
  EXPECT_LE(frames, 13);
}

TEST_F(DogParticlesTest, TheWhistleScareGoesAfterTheStun) {
  auto* p = Particles<DogParticles>("Dogs/Models/Labrador");
  p->SkillWhistleScare(1);
  EXPECT_EQ(Count(*p, "Scare"), 1);
  // 29 frames are 0.97 s, just short of the 1 s stun, and the two after them reach 1.03 s.
  Frames(29);
  EXPECT_EQ(Count(*p, "Scare"), 1);
  Frames(2);
  EXPECT_EQ(Count(*p, "Scare"), 0);
}

TEST_F(DogParticlesTest, TheSanBernardoCloudIsSizedLeftBehindAndRemoved) {
  engine::GameObject* model = nullptr;
  auto* p = Particles<SanBernardoParticles>("Dogs/Models/SanBernardo", &model);
  ASSERT_NE(p, nullptr);
  EXPECT_NEAR(p->particleDuration(), 3.2f, 1e-5f);  // the first system: 3 s and 0.2 s of delay
  p->SkillUnique(5, 0.5f);
  auto instances = p->Instances();
  ASSERT_EQ(instances.size(), 1u);
  engine::GameObject* cloud = instances[0];
  engine::Transform* big = cloud->transform()->Find("BigCloud");
  engine::Transform* small = cloud->transform()->Find("SmallCloud");
  EXPECT_NEAR(big->localScale().x, 0.7f, 1e-5f);
  EXPECT_EQ(big->localScale().z, 1);
  EXPECT_NEAR(big->localPosition().z, -1.591f, 1e-4f);
  EXPECT_NEAR(small->localScale().x, 0.9f, 1e-5f);
  // Until the delay is over the cloud is the dog's child and would follow it.
  EXPECT_EQ(cloud->transform()->parent(), model->transform());
  // 16 frames are 0.53 s, just past the delay of 0.5 s.
  Frames(16);
  EXPECT_EQ(cloud->transform()->parent(), nullptr);  // detached after the delay
  const engine::Vector3 left = cloud->transform()->position();
  // Moving the player carries the dog along, so an unchanged cloud position proves that it was
  // really left behind.
  player->transform()->SetPosition({5, 0, 0});
  EXPECT_EQ(cloud->transform()->position(), left);
  engine::Ref<engine::GameObject> ref(cloud);
  Frames(135);  // 5.03 s: before 3.2 + 2 s from the start
  EXPECT_TRUE(ref);
  // 158 frames in all, or 5.27 s, are past the 5.2 s at which the cloud is destroyed.
  Frames(7);
  EXPECT_FALSE(ref);
}

TEST_F(DogParticlesTest, TheShibaInuAreaIsSizedAndBothPartsGoAfterTheirOwnTimes) {
  auto* p = Particles<ShibaInuParticles>("Dogs/Models/ShibaInu");
  ASSERT_NE(p, nullptr);
  EXPECT_NEAR(p->particleAreaDuration(), 2.0f, 1e-5f);
  EXPECT_NEAR(p->particleConeDuration(), 1.8f, 1e-5f);  // the last system: 1.5 s and 0.3 s of delay
  p->SkillUnique(3.75f);
  EXPECT_EQ(Count(*p, "ShibaInu_HowlCone"), 1);
  ASSERT_EQ(Count(*p, "ShibaInu_HowlArea"), 1);
  engine::GameObject* area = nullptr;
  // The cone is in the list as well, so the area is picked by its name and not by its position.
  for (engine::GameObject* go : p->Instances())
    if (go->Name() == "ShibaInu_HowlArea") area = go;
  auto* ring = area->transform()->Find("Ring")->gameObject()->GetComponent<engine::ParticleSystem>();
  EXPECT_NEAR(ring->main.startSizeXMultiplier, 0.12f, 1e-6f);
  EXPECT_NEAR(ring->main.startSizeZMultiplier, 0.12f, 1e-6f);
  EXPECT_EQ(ring->main.startSizeYMultiplier, 1);
  auto* filler = area->transform()->Find("Filler")->gameObject()->GetComponent<engine::ParticleSystemRenderer>();
  EXPECT_NEAR(filler->velocityScale, -0.16f, 1e-5f);
  // 86 frames are 2.87 s: the cone ends at 1.8 + 1 = 2.8 s, the area only at 2 + 1 = 3 s.
  Frames(30 * 2 + 26);  // 2.8 s + a hair
  EXPECT_EQ(Count(*p, "ShibaInu_HowlCone"), 0);
  EXPECT_EQ(Count(*p, "ShibaInu_HowlArea"), 1);
  // 94 frames are 3.13 s, past the end of the area too.
  Frames(8);
  EXPECT_EQ(Count(*p, "ShibaInu_HowlArea"), 0);
}

TEST_F(DogParticlesTest, TheYorkshireSplashTakesTheUsersColourAndHidesAtTheEndOfItsClip) {
  engine::LogCapture log;
  auto* p = Particles<YorkshireParticles>("Dogs/Models/Yorkshire");
  ASSERT_NE(p, nullptr);
  // The arguments are a value this breed ignores, a lifetime of 3 s and colour slot 2.9, which is
  // cut to 2.
  p->SkillUnique(4, 3, 2.9f);
  EXPECT_TRUE(log.Contains(engine::LogLevel::Info, "SuperGlorp activated"));
  EXPECT_TRUE(log.Contains(engine::LogLevel::Info, "the super glorp splash takes colour slot 2.9"));
  auto instances = p->Instances();
  ASSERT_EQ(instances.size(), 1u);
  auto* pee = instances[0]->GetComponentInChildren<animationPee>();
  ASSERT_NE(pee, nullptr);
  EXPECT_EQ(pee->color(), ColorInfo::Load("Colors/ColorInfo")->matchTeamColors[2]);
  Frame();  // starts: tint set, displacement from 0
  EXPECT_EQ(pee->material()->GetColor("_TintColor"), pee->color());
  EXPECT_FLOAT_EQ(pee->displacement(), 1);
  auto* drops = pee->ps.Get();
  ASSERT_NE(drops, nullptr);
  EXPECT_FALSE(drops->emission.enabled);  // not before 8 % of the clip (0.12 s)
  Frames(2);
  EXPECT_FALSE(drops->emission.enabled);
  // The fourth frame, at 0.133 s, is the first one past 0.12 s; the third was at 0.1 s.
  Frame();
  EXPECT_TRUE(drops->emission.enabled);
  EXPECT_LT(pee->transform()->localScale().y, 0);  // mirrored on y
  Frames(45);  // 1.5 s: the clip is over
  // Hidden but not yet destroyed, because the clip is shorter than the 3 s the caller asked for.
  EXPECT_FALSE(pee->gameObject()->activeSelf());
  EXPECT_FALSE(drops->emission.enabled);
  // Reset must also work on the hidden object and bring the clip time and the displacement back to
  // their start.
  pee->Reset();
  EXPECT_EQ(pee->timeCurve(), 0);
  EXPECT_EQ(pee->material()->GetFloat("_Displacement"), 0);
  // 94 frames since the skill, or 3.13 s, are past the requested 3 s.
  Frames(45);  // destroyed after the caller's time
  EXPECT_TRUE(p->Instances().empty());
}

TEST_F(DogParticlesTest, TheLabradorsTimedChargeStopsEmittingAndGoesASecondLater) {
  auto* p = Particles<LabradorParticles>("Dogs/Models/Labrador");
  p->SkillUnique(1.0f);
  engine::GameObject* charge = p->currentParticles();
  ASSERT_NE(charge, nullptr);
  auto* fx = charge->GetComponent<ControlFX_Labrador>();
  Frame();  // value - offset = 0 s: the emission stops on the next frame
  for (const auto& ps : fx->allPs) EXPECT_FALSE(ps->isEmitting());
  engine::Ref<engine::GameObject> ref(charge);
  // The second of fading counts from the frame that stopped the emission, so the charge is still
  // there after 30 frames and gone after 32.
  Frames(29);
  EXPECT_TRUE(ref);
  Frames(2);
  EXPECT_FALSE(ref);
}

TEST_F(DogParticlesTest, TheLabradorsChargeFadesUntilNoParticleIsAlive) {
  auto* p = Particles<LabradorParticles>("Dogs/Models/Labrador");
  p->SkillUnique();
  p->SkillUnique();  // replaces
  EXPECT_EQ(Count(*p, "Labrador_Charge"), 1);
  // Gives the charge live particles; without them the fade would end at once and there would be
  // nothing to observe.
  Frames(15);
  engine::Ref<engine::GameObject> running(p->currentParticles());
  p->StopSkillUnique();
  EXPECT_EQ(p->currentParticles(), nullptr);
  // Started while the running charge still fades, to show that the two do not disturb each other.
  p->SkillUniqueIdle();
  ASSERT_NE(p->currentIdleParticles(), nullptr);
  Frame();
  EXPECT_TRUE(running);  // particles still alive
  // Together with the frame above, 19 frames are 0.63 s, just beyond that lifetime.
  Frames(18);  // the longest lifetime is 0.6 s
  EXPECT_FALSE(running);
  engine::Ref<engine::GameObject> idle(p->currentIdleParticles());
  p->StopSkillUniqueIdle();
  Frames(30);
  EXPECT_FALSE(idle);
}

TEST_F(DogParticlesTest, TheFakeStickboneColoursTheDogAndFadesOut) {
  auto* p = Particles<DogParticles>("Dogs/Models/Labrador");
  // The player number differs from the colour slot passed below, so a mix-up of the two would show
  // in the colours.
  player->playerNumber = 3;
  p->SkillFakeStickBoneAffectedStart(1);
  engine::GameObject* arrow = p->fakeStickBoneArrowInstance();
  engine::GameObject* particles = p->fakeStickBoneParticlesInstance();
  ASSERT_TRUE(arrow && particles);
  const DogAnimator* dog = p->gameObject()->GetComponent<DogAnimator>();
  const engine::Vector3 over = dog->headTransform->position() + engine::Vector3{0, 2, 0};
  EXPECT_NEAR((arrow->transform()->position() - over).Magnitude(), 0, 1e-5f);
  EXPECT_EQ(arrow->transform()->parent(), p->transform());
  const auto palette = ColorInfo::Load("Colors/ColorInfo");
  // The pointer shares the renderer's material, so the test can still read the rim after the
  // effect has been destroyed.
  const engine::MaterialPtr rim = p->dogRenderer->material();
  EXPECT_EQ(rim->GetFloat("_RimAmount"), 1.5f);
  EXPECT_EQ(rim->GetColor("_RimTint"), palette->matchTeamColors[1]);
  auto* heritage = particles->GetComponent<BoneColorHeritage>();
  EXPECT_EQ(heritage->ps1->main.startColor, palette->matchTeamColors[1]);
  for (auto* image : arrow->GetComponentsInChildren<engine::Image>())
    EXPECT_EQ(image->material(), palette->matchSpriteGradientMaterials[1]);
  Frames(15);  // both systems have live particles
  p->SkillFakeStickBoneAffectedEnd();
  EXPECT_EQ(p->fakeStickBoneArrowInstance(), nullptr);  // at once
  EXPECT_NE(p->fakeStickBoneParticlesInstance(), nullptr);
  Frames(40);
  EXPECT_EQ(p->fakeStickBoneParticlesInstance(), nullptr);
  EXPECT_EQ(rim->GetFloat("_RimAmount"), 0);  // the rim goes with the effect
  EXPECT_EQ(rim->GetFloat("_RimIntensity"), 0);
}

// The overload for an arrow with a material of its own; a slot outside the
// palette changes nothing.
TEST_F(DogParticlesTest, TheFakeStickboneColourGoesToAnArrowMaterialToo) {
  auto* p = Particles<DogParticles>("Dogs/Models/Labrador");
  p->SkillFakeStickBoneAffectedStart(1);
  auto* heritage = p->fakeStickBoneParticlesInstance()->GetComponent<BoneColorHeritage>();
  const auto palette = ColorInfo::Load("Colors/ColorInfo");
  // Fresh materials that belong to no renderer, so the values read below can only come from
  // SetColor.
  auto dog = std::make_shared<engine::Material>("Dog");
  auto arrow = std::make_shared<engine::Material>("Arrow");
  heritage->SetColor(dog, arrow, 2);
  EXPECT_EQ(arrow->GetColor("_Color"), palette->matchTeamColors[2]);
  EXPECT_EQ(dog->GetColor("_RimTint"), palette->matchTeamColors[2]);
  EXPECT_EQ(dog->GetFloat("_RimIntensity"), 1.31f);
  EXPECT_EQ(heritage->ps2->main.startColor, palette->matchTeamColors[2]);
  engine::LogCapture log;
  // One past the last valid slot: the arrow has to keep the colour of slot 2 from the call before.
  heritage->SetColor(dog, arrow, 4);
  EXPECT_EQ(arrow->GetColor("_Color"), palette->matchTeamColors[2]);
  EXPECT_TRUE(log.Contains(engine::LogLevel::Warning, "colour slot 4 is not 0 to 3"));
}

// Instances without a parent or detached from the dog used to outlive it.
TEST_F(DogParticlesTest, EveryInstanceGoesWithTheComponentThatMadeIt) {
  engine::GameObject* model = nullptr;
  auto* p = Particles<SanBernardoParticles>("Dogs/Models/SanBernardo", &model);
  // Held for 30 s, so the whistle's canvas is certainly still there when the dog is destroyed.
  p->SkillWhistleUI(30);
  p->SkillUnique(5, 0.1f);
  // Ten frames are 0.33 s, enough for the cloud to be detached after 0.1 s.
  Frames(10);
  std::vector<engine::Ref<engine::GameObject>> made;
  for (engine::GameObject* go : p->Instances()) made.emplace_back(go);
  ASSERT_EQ(made.size(), 2u);
  // Neither has a parent, so destroying the player's hierarchy cannot reach them; only the
  // component's own tracking can.
  for (const auto& m : made) EXPECT_EQ(m->transform()->parent(), nullptr);
  engine::Destroy(player->gameObject());
  // Destroy takes effect with the frame, not within the call.
  Frame();
  for (const auto& m : made) EXPECT_FALSE(m);
}

TEST_F(DogParticlesTest, MissingContentIsLoggedAndTheRestGoesOn) {
  auto* lab = Particles<LabradorParticles>("Dogs/Models/Labrador");
  lab->particleSystemGO.Reset();
  lab->particleSystemIdleGO.Reset();
  engine::LogCapture log;
  lab->SkillUnique();
  lab->SkillUniqueIdle();
  // The timed form logs the same error and still starts its routine, which gets an empty
  // reference.
  lab->SkillUnique(2.0f);
  EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "Particles not found!"));
  EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "Idle particles not found!"));
  // Two seconds let that routine finish its 1 s wait, where it must find nothing and end quietly.
  Frames(60);
  // An effect without its control script is destroyed at once by the fade.
  lab->particleSystemGO = engine::Prefabs::Load("Effects/Scare");
  lab->SkillUnique();
  engine::Ref<engine::GameObject> plain(lab->currentParticles());
  lab->StopSkillUnique();
  // The fade requests the destruction inside the call above, and this frame carries it out.
  Frame();
  EXPECT_FALSE(plain);
  // A value of 1 leaves no wait before the emission stop, so the missing script is reported within
  // two frames.
  lab->SkillUnique(1.0f);
  Frames(2);
  EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "Particles script not found!"));
  // The fake-stickbone end without its colouring script.
  lab->fakeStickBoneAffectedParticles = engine::Prefabs::Load("Effects/Scare");
  lab->SkillFakeStickBoneAffectedStart(0);
  lab->SkillFakeStickBoneAffectedEnd();
  // Checked without a frame, since the end takes its error path before any wait.
  EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "BoneColorHeritage not founded!"));
  EXPECT_EQ(lab->fakeStickBoneParticlesInstance(), nullptr);
}

TEST_F(DogParticlesTest, BreedsMissingTheirTemplatesLogTheirLines) {
  engine::LogCapture log;
  engine::GameObject* go = engine::GameObject::Create("bare");
  auto* sb = go->AddComponent<SanBernardoParticles>();
  auto* shiba = go->AddComponent<ShibaInuParticles>();
  // Runs both Start methods without templates, so the durations stay 0 and the three lines are
  // logged.
  Frame();
  EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "Particle system not founded!"));
  EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "Particle systems not founded!"));
  EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "Particles system not founded!"));
  sb->particleSystemGO = engine::Prefabs::Load("Effects/Scare");
  sb->SkillUnique(5, 1);
  EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "Sizbylvl sanbernardo not founded!"));
  shiba->particleSystemAreaGO = engine::Prefabs::Load("Effects/Scare");
  // The cone template is still missing here, and the area has to be reached all the same.
  shiba->SkillUnique(3);
  EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "SizeByLevel script not founded"));
  // The base hooks do nothing.
  DogParticles* base = sb;
  // San Bernardo overrides only the two-argument form, so these two calls through the base pointer
  // end in the empty base bodies.
  base->SkillUnique(1.0f);
  base->SkillUnique(1.0f, 2.0f, 3.0f);
}

}  // namespace
