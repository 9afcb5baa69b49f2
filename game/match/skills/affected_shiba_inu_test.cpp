/*
 * Runs the fade against simulated frames of 0.05 s, the same length as the routines' wait, so a
 * frame count translates directly into fade steps. The fixture builds the component with its area
 * and two particle systems; the tests read the material values between frames and watch a Ref to
 * learn when the object is gone.
 */
#include "game/match/skills/affected_shiba_inu.h"

#include <gtest/gtest.h>

#include <memory>

#include "engine/objects/game_object.h"
#include "engine/render/renderer.h"
#include "engine/objects/world.h"
#include "framework/services/testing/frame_test_support.h"

namespace {

struct AffectedShibaInuTest : Zelvo::Testing::FrameTest {
  engine::GameObject* object = nullptr;
  Affected_ShibaInu* fear = nullptr;
  engine::ParticleSystem* light = nullptr;
  engine::ParticleSystem* particles = nullptr;
  engine::MaterialPtr dog = std::make_shared<engine::Material>("Dog");

  void SetUp() override {
    FrameTest::SetUp();
    object = engine::GameObject::Create("Fear");
    engine::GameObject* area = engine::GameObject::Create("Area");
    // The area hangs under the fear object, while the two particle systems stand on objects of
    // their own.
    area->transform()->SetParent(object->transform(), false);
    area->AddComponent<engine::MeshRenderer>();
    light = engine::GameObject::Create("Light")->AddComponent<engine::ParticleSystem>();
    particles = engine::GameObject::Create("Particles")->AddComponent<engine::ParticleSystem>();
    fear = object->AddComponent<Affected_ShibaInu>();
    fear->areaMatGeo = area;
    fear->fakeLight = light;
    fear->fearParticles = {particles};
  }
};

TEST_F(AffectedShibaInuTest, TheAreaAndTheRimFadeInOverElevenStepsAndOutBeforeTheObjectGoes) {
  fear->SetDogMaterial(dog);
  // The zero-length step runs Start, and FadeIn goes as far as its first wait, so f is still 0.
  engine::World::Get().Step(0);
  const engine::MaterialPtr area = fear->areaMaterial();
  ASSERT_NE(area, nullptr);
  EXPECT_EQ(dog->GetFloat("_RimEfect"), 1);
  EXPECT_EQ(dog->GetFloat("_RimUseTexture"), 1);
  EXPECT_FLOAT_EQ(dog->GetFloat("_RimAmount"), 1.9f);
  EXPECT_EQ(area->GetFloat("_AlphaFade"), 0);
  // Five waits of 0.05 s bring f to 0.5, and the rim to 0.5 * 5 = 2.5.
  Frames(5, 0.05f);
  EXPECT_NEAR(area->GetFloat("_AlphaFade"), 0.5f, 1e-4);
  EXPECT_NEAR(dog->GetFloat("_RimIntensity"), 2.5f, 1e-3);
  Frames(10, 0.05f);
  EXPECT_NEAR(area->GetFloat("_AlphaFade"), 1, 1e-4) << "the eleventh step is 1";
  fear->StartRoutine(fear->FadeOut());
  EXPECT_FALSE(light->emission.enabled);
  EXPECT_FALSE(particles->emission.enabled);
  // FadeOut lowers f before its first wait, so 0.9 shows without a frame passing.
  EXPECT_NEAR(area->GetFloat("_AlphaFade"), 0.9f, 1e-4);
  Frames(12, 0.05f);
  EXPECT_EQ(area->GetFloat("_AlphaFade"), 0);
  EXPECT_EQ(dog->GetFloat("_RimIntensity"), 0);
  EXPECT_EQ(dog->GetFloat("_RimEfect"), 0);
  EXPECT_EQ(dog->GetFloat("_RimUseTexture"), 0);
  EXPECT_FLOAT_EQ(dog->GetFloat("_RimAmount"), 1.9f) << "the amount stays";
  engine::Ref<engine::GameObject> still = object;
  EXPECT_TRUE(still);
  // 21 frames make 1.05 s, just over the one-second wait.
  Frames(21, 0.05f);
  EXPECT_FALSE(still) << "a second after the rim went off";
}

TEST_F(AffectedShibaInuTest, WithoutADogMaterialOnlyTheAreaFades) {
  engine::Ref<engine::GameObject> still = object;
  engine::World::Get().Step(0);
  Frames(12, 0.05f);
  EXPECT_NEAR(fear->areaMaterial()->GetFloat("_AlphaFade"), 1, 1e-4);
  fear->StartRoutine(fear->FadeOut());
  // 40 frames make 2 s, enough for about 0.5 s of fading and the second after it.
  Frames(40, 0.05f);
  EXPECT_FALSE(still);
}

}  // namespace
