// The feelings tutorial on the home scene as the game builds it: offered as
// the screen's feels bubbles come on, for as long as tutorial 6 is not
// reported, and never over a run of its own.

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>

#include "engine/objects/world.h"
#include "engine/ui/graphic.h"
#include "game/foundation/scenes_names.h"
#include "game/online/game_sparks_manager.h"
#include "game/screens/demo/home_demo.h"
#include "game/screens/hud_main_menu.h"
#include "game/screens/hud_panel_fade.h"
#include "game/screens/main_menu_scene.h"
#include "game/screens/testing/home_rig.h"
#include "game/tutorial/tutorial_feelings.h"
#include "platform/backend_client.h"

namespace {

class FeelingsOnHome : public ::testing::Test {
 protected:
  void SetUp() override {
    // The home scene as the game's scene table builds it, or the screens' scene alone.
    rig_.world.AddSceneToBuild(std::string(ScenesNames::MainMenu), [this](engine::Scene&) {
      const MainMenuScene::Scene home = MainMenuScene::Build();
      if (withTutorial_) scripter_ = Tutorial_Feelings_Scripter::BuildOnHome(home, PanelOf<HUD_PanelFade>());
    });
    // An afternoon (2026-12-27 15:00 UTC): the dog is awake.
    rig_.Open(std::int64_t{1798383600000}, 0);
  }
  void TearDown() override { rig_.Close(); }

  HUD_MainMenu* Open() { return rig_.OpenHome(); }
  Net::GameSparksManager& Manager() { return run_.services->Manager(); }
  void Settle() {
    run_.Until([] { return platform::BackendClient::Instance().Outstanding() == 0; });
    run_.Frames(2);
  }
  // The bubbles off (the shop) and on again (back home).
  void BubblesOffAndOn(HUD_MainMenu* screen) {
    screen->NavigationOnClickShop();
    run_.Frames(30);
    ASSERT_FALSE(screen->FeelMinigamesEnabled());
    screen->NavigationOnClickHome();
    run_.Frames(30);
    ASSERT_TRUE(screen->FeelMinigamesEnabled());
  }

  HomeTesting::HomeRig rig_;
  HomeDemo::Run& run_ = rig_.run;
  bool withTutorial_ = true;
  Tutorial_Feelings_Scripter* scripter_ = nullptr;
};

TEST_F(FeelingsOnHome, TheBubblesComingOnStartTheTutorialForANewAccountUntilItIsReported) {
  ASSERT_FALSE(Manager().IsTutorialReported(Tutorial_Feelings_Scripter::kTutorialId));
  HUD_MainMenu* screen = Open();
  ASSERT_NE(scripter_, nullptr);
  EXPECT_TRUE(screen->FeelMinigamesEnabled());
  EXPECT_TRUE(scripter_->Running()) << "the bubbles came on as the screen started";
  EXPECT_EQ(scripter_->CurrentScreen(), 1);
  EXPECT_NE(scripter_->screenTexts[0]->text.find("Biscuit"), std::string::npos) << scripter_->screenTexts[0]->text;

  // A run under way is not started again.
  scripter_->NextScreen();
  BubblesOffAndOn(screen);
  EXPECT_TRUE(scripter_->Running());
  EXPECT_EQ(scripter_->CurrentScreen(), 2);

  // Its bubble gone before the tap: the run ends unreported, and the next
  // time the bubbles come on it is offered again from the start.
  scripter_->NextScreen();
  scripter_->NextScreen();
  ASSERT_NE(scripter_->Bubble(), nullptr);
  engine::World::Get().Destroy(scripter_->Bubble()->gameObject());
  run_.Frames(2);
  EXPECT_FALSE(scripter_->Running());
  BubblesOffAndOn(screen);
  EXPECT_TRUE(scripter_->Running());
  EXPECT_EQ(scripter_->CurrentScreen(), 1);

  // Played to its end, it reports 6 and is never offered again.
  while (scripter_->CurrentScreen() < 9) scripter_->NextScreen();
  Settle();
  EXPECT_TRUE(Manager().IsTutorialReported(Tutorial_Feelings_Scripter::kTutorialId));
  BubblesOffAndOn(screen);
  EXPECT_FALSE(scripter_->Running());
  EXPECT_EQ(scripter_->CurrentScreen(), 9);
}

TEST_F(FeelingsOnHome, AnAccountThatReportedSixGetsNoTutorial) {
  std::optional<bool> answered;
  Manager().TutorialCompleted(Tutorial_Feelings_Scripter::kTutorialId,
                              Zelvo::Callback<bool>([&answered](bool ok) { answered = ok; }));
  ASSERT_TRUE(run_.Until([&answered] { return answered.has_value(); }));
  ASSERT_TRUE(*answered);
  HUD_MainMenu* screen = Open();
  ASSERT_NE(scripter_, nullptr);
  EXPECT_TRUE(screen->FeelMinigamesEnabled());
  EXPECT_FALSE(scripter_->Running());
  BubblesOffAndOn(screen);
  EXPECT_FALSE(scripter_->Running());
  EXPECT_EQ(scripter_->CurrentScreen(), 0) << "no screen was ever shown";
}

TEST_F(FeelingsOnHome, TheHookLeftEmptyDoesNothing) {
  withTutorial_ = false;
  HUD_MainMenu* screen = Open();
  EXPECT_FALSE(screen->hooks.feelsBubblesOn);
  BubblesOffAndOn(screen);
  EXPECT_TRUE(rig_.world.FindObjectsOfType<Tutorial_Feelings_Scripter>().empty());
  EXPECT_FALSE(Manager().IsTutorialReported(Tutorial_Feelings_Scripter::kTutorialId));
}

}  // namespace
