/*
 * Drives the panel fade with hand-stepped frames of 0.1 s, so each expected alpha or scale follows
 * from the number of frames run. Each test builds a panel, starts or stops a show, steps the world
 * and then reads the group's alpha, the child's scale and the callback count. Values read before
 * any step show what a call does at once; those read after one show what its routine has done
 * since.
 */
#include "game/screens/hud_panel_fade.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/app/log.h"
#include "engine/objects/world.h"
#include "engine/testing/log_capture.h"

namespace {

// The pointers stay null until Build runs, and `count` captures the fixture, so one counter serves
// each show a test starts.
struct PanelFadeTest : ::testing::Test {
  engine::GameObject* panel = nullptr;
  engine::GameObject* content = nullptr;
  engine::CanvasGroup* group = nullptr;
  HUD_PanelFade* fade = nullptr;
  int called = 0;
  Zelvo::Callback<> count = Zelvo::Callback<>([this] { ++called; });

  // Panels are authored inactive; their settings are set before activation.
  void Build(bool bounce, bool fadeIn, float timeToFade = 0.3f) {
    Frames(1);  // calls come from inside the game's frames, with a frame time set
    panel = engine::GameObject::Create("Panel");
    panel->SetActive(false);
    group = panel->AddComponent<engine::CanvasGroup>();
    content = engine::GameObject::Create("Content");
    content->transform()->SetParent(panel->transform());
    fade = panel->AddComponent<HUD_PanelFade>();
    fade->bounceOnEnable = bounce;
    fade->fadeInOnEnable = fadeIn;
    fade->timeToFade = timeToFade;
    fade->timeToScale = 0.5f;
    fade->gameObjectToScale = content;
  }
  static void Frames(int n, float dt = 0.1f) {
    for (int i = 0; i < n; ++i) engine::World::Get().Step(dt);
  }
};

TEST_F(PanelFadeTest, EnableOnAnInactivePanelFadesItInAndCallsBack) {
  Build(false, true);
  fade->Enable(count);
  EXPECT_TRUE(panel->activeSelf());
  EXPECT_TRUE(fade->PanelEnabled());
  EXPECT_FLOAT_EQ(group->alpha(), 0);
  EXPECT_FALSE(group->interactable);
  EXPECT_TRUE(group->blocksRaycasts);
  // Two frames of 0.1 s are 0.2 s of the 0.3 s fade, hence an alpha of 2/3 and a callback still
  // pending. The third frame below completes the time.
  Frames(2);
  EXPECT_NEAR(group->alpha(), 2.0f / 3.0f, 1e-4);
  EXPECT_EQ(called, 0);
  Frames(1);
  EXPECT_FLOAT_EQ(group->alpha(), 1);
  EXPECT_TRUE(group->interactable);
  EXPECT_EQ(called, 1);
}

TEST_F(PanelFadeTest, ZeroFadeTimeEndsInTheFrameItStarts) {
  Build(false, true, 0);
  // No frame is stepped after this call, so the full alpha and the callback must both come from
  // within Enable itself.
  fade->Enable(count);
  EXPECT_FLOAT_EQ(group->alpha(), 1);
  EXPECT_EQ(called, 1);
}

TEST_F(PanelFadeTest, DisableDuringAFadeInFadesOutFromFullAndDeactivates) {
  Build(false, true);
  fade->Enable(count);
  // One frame leaves the alpha part way up. The value of 1 expected after Disable shows that
  // hiding starts from full, not from where the fade-in stopped.
  Frames(1);
  fade->Disable();
  EXPECT_FALSE(fade->PanelEnabled());
  EXPECT_FLOAT_EQ(group->alpha(), 1);
  EXPECT_FALSE(group->interactable);
  // Four frames make 0.4 s, one more than the 0.3 s fade needs, so rounding in the summed time
  // cannot decide the result.
  Frames(4);
  EXPECT_FALSE(panel->activeSelf());
  EXPECT_EQ(called, 0);  // the cancelled show never calls back
}

TEST_F(PanelFadeTest, DisableOnAnInactivePanelOnlyMarksIt) {
  Build(false, true);
  fade->Disable();
  EXPECT_FALSE(panel->activeSelf());
  EXPECT_FALSE(fade->PanelEnabled());
  EXPECT_EQ(engine::World::Get().RoutineCount(), 0u);
}

TEST_F(PanelFadeTest, EnableOnAShownPanelRestartsTheShowWithTheNewCallback) {
  Build(false, true);
  fade->Enable({});
  Frames(4);
  ASSERT_FLOAT_EQ(group->alpha(), 1);
  fade->Enable(count);
  EXPECT_FLOAT_EQ(group->alpha(), 0);
  Frames(4);
  EXPECT_EQ(called, 1);
}

TEST_F(PanelFadeTest, NeitherBounceNorFadeChangesNothingAndNeverCallsBack) {
  Build(false, false);
  // A value that is neither 0 nor 1 reveals a write from a fade or a bounce.
  group->SetAlpha(0.4f);
  fade->Enable(count);
  Frames(10);
  EXPECT_FLOAT_EQ(group->alpha(), 0.4f);
  EXPECT_EQ(called, 0);
  EXPECT_TRUE(fade->PanelEnabled());
}

TEST_F(PanelFadeTest, TheBounceOvershootsAndEndsAtFullScale) {
  Build(true, true);
  fade->Enable(count);
  EXPECT_FLOAT_EQ(group->alpha(), 1);
  EXPECT_TRUE(group->interactable);
  EXPECT_FLOAT_EQ(content->transform()->localScale().x, 0.5f);
  float highest = 0;
  // Five frames cover the 0.5 s of timeToScale. The peak is sampled in each frame because the
  // overshoot has settled back to 1 by the end.
  for (int i = 0; i < 5; ++i) {
    Frames(1);
    highest = std::max(highest, content->transform()->localScale().x);
  }
  EXPECT_GT(highest, 1.0f);
  EXPECT_FLOAT_EQ(content->transform()->localScale().x, 1.0f);
  EXPECT_FLOAT_EQ(content->transform()->localScale().z, 1.0f);
  EXPECT_EQ(called, 1);
}

TEST_F(PanelFadeTest, BounceOnAFadingPanelSetsFullAlphaAtOnce) {
  Build(false, true);
  // Activation alone starts the fade-in here, with no call to Enable, so Bounce has a running fade
  // to replace.
  panel->SetActive(true);
  fade->Bounce();
  EXPECT_FLOAT_EQ(group->alpha(), 1);
  EXPECT_FLOAT_EQ(content->transform()->localScale().y, 0.5f);
}

TEST_F(PanelFadeTest, AMissingGroupIsLoggedAndTheShowGoesOn) {
  // Build would add a canvas group, so this test makes its own bare panel and steps one frame
  // first to have a frame time set.
  Frames(1);
  panel = engine::GameObject::Create("Bare");
  panel->SetActive(false);
  fade = panel->AddComponent<HUD_PanelFade>();
  fade->timeToFade = 0.2f;
  engine::LogCapture log;
  fade->Enable(count);
  Frames(3);
  EXPECT_TRUE(log.Contains("Bare CanvasGroup not found!"));
  EXPECT_EQ(called, 1);
}

}  // namespace
