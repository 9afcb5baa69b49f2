/*
 * Runs the effect components on copies of the effect assets and steps the frame loop to watch them
 * over time. Copy hands out the instance, and Frame or Frames advance it. Values set at start-up
 * are therefore read only after a first step, while direct calls are checked at once. Between them
 * the cases cover timings derived from a duration, switching an effect off and on, liveness, and a
 * fade that ends by destroying its object.
 */
#include "game/foundation/control_fx.h"

#include <gtest/gtest.h>

#include "engine/objects/prefab.h"
#include "engine/objects/world.h"
#include "framework/services/testing/frame_test_support.h"
#include "game/foundation/dog_model.h"

namespace {

struct ControlFx : Zelvo::Testing::FrameTest {
  // A failed load is recorded as a test failure and gives null instead of a copy.
  engine::GameObject* Copy(std::string_view asset) {
    DogModel::RegisterEffectKinds();
    engine::GameObject* tmpl = engine::Prefabs::Load(asset);
    EXPECT_NE(tmpl, nullptr);
    return tmpl ? engine::GameObject::Instantiate(*tmpl) : nullptr;
  }
};

TEST_F(ControlFx, TheBonestickTimingsFollowItsDuration) {
  engine::GameObject* fx = Copy("Effects/BoneStick");
  auto* c = fx->GetComponent<ControlFX_BoneStick>();
  ASSERT_NE(c, nullptr);
  ASSERT_TRUE(c->psBase && c->psCircle && c->psBurst && c->psFade);
  EXPECT_NE(c->psBase.Get(), engine::Prefabs::Load("Effects/BoneStick")->GetComponentInChildren<engine::ParticleSystem>(true))
      << "a copy points at its own parts";
  Frame();  // starts
  EXPECT_EQ(c->duration, 2);
  EXPECT_EQ(c->psBase->main.startLifetime, 2);
  // The system runs one longer than the particles live: a duration of 2 gives 3 here, and 4 gives
  // 5 at the end.
  EXPECT_EQ(c->psBase->main.duration, 3);
  EXPECT_EQ(c->psCircle->main.startLifetime, 2);
  EXPECT_EQ(c->psCircle->main.duration, 3);
  EXPECT_NEAR(c->psBurst->main.startDelay, 1.3f, 1e-6f);
  EXPECT_EQ(c->psBurst->main.duration, 3);
  EXPECT_NEAR(c->GetBoneOffset(), 1.799f, 1e-5f);
  c->duration = 4;
  // No frame is stepped after this call, so the new duration has to reach the particle systems at
  // once.
  c->SetDuration();
  EXPECT_EQ(c->psBase->main.duration, 5);
}

TEST_F(ControlFx, EnablingAfterDisablingHidesTheFadeAndReplaysTheBase) {
  engine::GameObject* fx = Copy("Effects/BoneStick");
  auto* c = fx->GetComponent<ControlFX_BoneStick>();
  Frames(10);
  EXPECT_FALSE(c->psFade->activeSelf());
  c->DisableBonestickEffect();
  EXPECT_FALSE(c->psBase->gameObject()->activeSelf());
  EXPECT_TRUE(c->psFade->activeSelf());
  c->SetActiveDissappear();
  EXPECT_TRUE(c->psFade->activeSelf());
  Frames(5);
  c->EnableBonestickEffect();
  EXPECT_FALSE(c->psFade->activeSelf());
  EXPECT_TRUE(c->psBase->isPlaying());
  // Ten frames had played before the disable, so a time of 0 shows a restart, not a resume.
  EXPECT_EQ(c->psBase->time(), 0);
  EXPECT_TRUE(c->psCircle->isPlaying());
  Frames(5);  // ten a second
  EXPECT_GT(c->psBase->particleCount(), 0);
}

TEST_F(ControlFx, ALabradorEffectWithEveryEntryMissingIsNotAlive) {
  engine::GameObject* go = engine::GameObject::Create("fx");
  auto* c = go->AddComponent<ControlFX_Labrador>();
  EXPECT_FALSE(c->IsAlive());
  // Two entries that refer to nothing: the list is not empty, yet nothing in it can be alive.
  c->allPs = {engine::Ref<engine::ParticleSystem>(), engine::Ref<engine::ParticleSystem>()};
  EXPECT_FALSE(c->IsAlive());
  // Passes by getting through the null entries.
  c->setEmissionFalse();
  // A live system keeps it alive until its particles are gone.
  engine::GameObject* copy = Copy("Effects/Labrador_ChargeIdle");
  auto* fx = copy->GetComponent<ControlFX_Labrador>();
  ASSERT_EQ(fx->allPs.size(), 1u);
  Frames(3);
  EXPECT_TRUE(fx->IsAlive());
  fx->setEmissionFalse();
  // Stopping emission leaves the particles already out, so the effect still counts as alive right
  // here.
  EXPECT_TRUE(fx->IsAlive());
  Frames(30);
  EXPECT_FALSE(fx->IsAlive());
}

TEST_F(ControlFx, TheAffectedEffectsFadeOutStepsAndGoes) {
  engine::GameObject* copy = Copy("Effects/Charmed");
  auto* c = copy->GetComponent<ControlFX_AffectedLabrador>();
  Frames(20);  // the fade-in is over
  auto* ps = copy->GetComponent<engine::ParticleSystem>();
  c->StartRoutine(c->FadeOut());
  EXPECT_FALSE(ps->isEmitting());
  // Read before any frame, so the routine runs up to its first wait inside StartRoutine. From
  // there the alpha loses 0.1 every six frames: 0.24, 0.14, 0.04, -0.06.
  EXPECT_NEAR(c->mat()->GetFloat("_TintAlpha"), 0.24f, 1e-5f);
  Frames(6);
  EXPECT_NEAR(c->mat()->GetFloat("_TintAlpha"), 0.14f, 1e-5f);
  Frames(6);
  EXPECT_NEAR(c->mat()->GetFloat("_TintAlpha"), 0.04f, 1e-5f);
  Frames(6);
  EXPECT_NEAR(c->mat()->GetFloat("_TintAlpha"), -0.06f, 1e-5f);
  engine::Ref<engine::GameObject> ref(copy);
  // The object outlives the last step: it is there after 29 more frames and gone after 31.
  Frames(29);
  EXPECT_TRUE(ref);
  Frames(2);
  EXPECT_FALSE(ref);
}

}  // namespace
