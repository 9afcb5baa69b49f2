// The feelings tutorial over a stage host: a whole run to its report, a
// bubble that goes before it is tapped, and the minigame's two events.

#include "game/tutorial/tutorial_feelings.h"

#include <gtest/gtest.h>

#include "engine/testing/log_capture.h"
#include "engine/ui/graphic.h"
#include "framework/core/notifications.h"
#include "framework/services/i18n/localization_manager.h"
#include "game/foundation/main_game.h"
#include "game/care/testing/care_test_support.h"
#include "game/care/testing/feels_test_support.h"
#include "game/foundation/used_events.h"

namespace {

// Test fixture that builds the tutorial on the fixture's stage, with one EmptyMinigame behind
// every kind of bubble, so whichever index a bubble carries, the tests know which minigame opens.
class FeelingsTutorial : public CareTesting::FeelsFixture {
 protected:
  void SetUp() override {
    FeelsFixture::SetUp();
    l10n_ = root_->AddComponent<Zelvo::I18n::LocalizationManager>();
    l10n_->LoadLanguage("English");
    // The prompts are looked up through this static pointer, so English must be in place before a
    // test starts the tutorial.
    Comp::MainGame::i18nManager = l10n_;
    OpenStage();
    minigame_ = Add<EmptyMinigame>({0, 5, 0}, 1);
    // Five slots are the fewest that work: the tutorial's bubble asks for index 4,
    // kBubbleMinigame.
    host_->feelsMinigames.assign(5, minigame_);
    // Bubbles right of the camera drift left, toward the stop point.
    host_->cameraObject->transform()->SetPosition({0, 1, -10});
    // The bubble appears at x = 3 and is to be held at x = 1, both at the camera's height of 1.
    scripter_ = Tutorial_Feelings_Scripter::Build(stage_, PanelOf<FeelsStagePanel>(), {3, 1, 0}, {1, 1, 0});
    scripter_->mainMenu = host_;
  }
  void TearDown() override {
    // Cleared before the base tears down, so the static pointer does not outlast the component.
    Comp::MainGame::i18nManager = nullptr;
    FeelsFixture::TearDown();
  }
  // Screens count from 1 in the tutorial and from 0 in its arrays, so screen 5 is entry 4.
  std::string ScreenText(int screen) { return scripter_->screenTexts[static_cast<std::size_t>(screen - 1)]->text; }
  bool Shown(int screen) { return scripter_->screens[static_cast<std::size_t>(screen - 1)]->PanelEnabled(); }
  // Event keys of the recorded requests in sending order; one without a key gives an empty string
  // instead of failing.
  std::vector<std::string> Keys() const {
    std::vector<std::string> keys;
    for (std::size_t i = 0; i < SentCount(); ++i) keys.push_back(Sent(i).value("eventKey", ""));
    return keys;
  }
  void Tap(engine::Vector3 at) {
    CareTesting::Finger finger;
    finger.Press(at);
    finger.Lift();
  }

  Zelvo::I18n::LocalizationManager* l10n_ = nullptr;
  EmptyMinigame* minigame_ = nullptr;
  Tutorial_Feelings_Scripter* scripter_ = nullptr;
};

TEST_F(FeelingsTutorial, AWholeRunHoldsItsBubbleAtTheStopResetsTheFeelingsAndReportsSix) {
  EXPECT_TRUE(Tutorial_Feelings_Scripter::ShouldOffer(manager_, false));
  EXPECT_FALSE(Tutorial_Feelings_Scripter::ShouldOffer(manager_, true));
  CareTesting::Heard started("Tutorial_Feelings_MinigameStarted");
  scripter_->StartFeelingsTutorial("Rex", "Sad");
  // The prompt types itself out, so the texts are read only after these 300 frames.
  Frame(300);
  EXPECT_EQ(scripter_->CurrentScreen(), 1);
  EXPECT_NE(ScreenText(1).find("Rex"), std::string::npos) << ScreenText(1);
  EXPECT_NE(ScreenText(1).find("Sad"), std::string::npos) << ScreenText(1);
  for (int screen = 2; screen <= 5; ++screen) {
    scripter_->NextScreen();
    EXPECT_FALSE(Shown(screen - 1));
    EXPECT_TRUE(Shown(screen));
  }
  FeelMinigameBall* ball = scripter_->Bubble();
  ASSERT_TRUE(ball);
  // The raw pointer would dangle if the bubble were destroyed, while the Ref turns null; it is
  // asserted before ball is used again.
  engine::Ref<FeelMinigameBall> ref(ball);
  Frame(30 * 25);  // held at the stop: past a bubble's life, still there
  ASSERT_TRUE(ref.Get());
  // The tolerance sits just above kStopDistance, 0.2: coming from x = 3, the bubble may rest a
  // little short of 1, at up to 1.25.
  EXPECT_NEAR(ball->transform()->position().x, 1, 0.25f);
  Tap(ball->transform()->position());
  EXPECT_EQ(started.count, 1);
  EXPECT_FALSE(Shown(5));
  EXPECT_TRUE(minigame_->ForTutorial());
  // Empties the record, so what is read below was sent by the minigame's end and not by earlier
  // steps.
  Forget();
  UntilEnded(10);
  EXPECT_EQ(scripter_->CurrentScreen(), 6);
  AnswerAllOk();
  // The reset follows the win's own change of the feelings.
  const Net::testing::Json reset = LastSent();
  EXPECT_EQ(reset.value("eventKey", ""), "UPDATE_DOG_FEELINGS");
  // The default of -1 tells a missing attribute from one really sent as 0.
  EXPECT_EQ(Attributes(reset).value("LOVE", -1), 0);
  EXPECT_EQ(Attributes(reset).value("JOY", -1), 0);
  EXPECT_EQ(Attributes(reset).value("DISCIPLINE", -1), 0);
  // Thirty frames make a second here, so 31 just pass kRefreshDelay, 1 second.
  Frame(31);
  EXPECT_EQ(std::count(host_->calls.begin(), host_->calls.end(), "refresh"), 2);
  // Step 9 has no screen of its own: it hides screen 8, ends the run and sends the report.
  for (int screen = 7; screen <= 9; ++screen) scripter_->NextScreen();
  EXPECT_FALSE(Shown(8));
  EXPECT_FALSE(scripter_->Running());
  const Net::testing::Json report = LastSent();
  EXPECT_EQ(report.value("eventKey", ""), "TUTORIAL_COMPLETED");
  // The whole attribute object is compared, so an extra attribute fails the test too.
  EXPECT_EQ(Attributes(report), (Net::testing::Json{{"TUTORIAL_ID", 6}}));
  AnswerAllOk();
  EXPECT_FALSE(Tutorial_Feelings_Scripter::ShouldOffer(manager_, false));
  const std::size_t sent = SentCount();
  scripter_->NextScreen();  // beyond the last step: nothing
  EXPECT_EQ(SentCount(), sent);
}

TEST_F(FeelingsTutorial, ABubbleThatGoesBeforeItIsTappedEndsTheRunWithoutAReport) {
  // The bubble starts at x = 3 and drifts left, so its distance to x = 50 starts at 47 and only
  // grows.
  scripter_->minigamePositionStop->SetPosition({50, 1, 0});  // never reached
  scripter_->StartFeelingsTutorial("Rex", "Sad");
  for (int screen = 2; screen <= 5; ++screen) scripter_->NextScreen();
  engine::Ref<FeelMinigameBall> ball(scripter_->Bubble());
  ASSERT_TRUE(ball.Get());
  engine::LogCapture log;
  // 21 seconds, longer than a bubble that is not held lives.
  Frame(30 * 21);
  EXPECT_FALSE(ball.Get());
  EXPECT_FALSE(scripter_->Running());
  EXPECT_FALSE(Shown(5));
  for (const std::string& key : Keys()) EXPECT_NE(key, "TUTORIAL_COMPLETED");
  EXPECT_TRUE(Tutorial_Feelings_Scripter::ShouldOffer(manager_, false));
  EXPECT_FALSE(log.Contains(engine::LogLevel::Warning, ""));
}

TEST_F(FeelingsTutorial, TheHomeSceneLeftMidwayTakesTheRunWithoutAReport) {
  scripter_->StartFeelingsTutorial("Rex", "Sad");
  for (int screen = 2; screen <= 5; ++screen) scripter_->NextScreen();
  engine::World::Get().Destroy(stage_);
  // The scripter went with the stage, so scripter_ dangles from here on; the checks below use only
  // static calls and the sent requests.
  stage_ = nullptr;
  Frame(30 * 3);
  Zelvo::Raise(UsedEvents::Tutorial_Feelings_MinigameFinished);  // nobody hears it now
  for (const std::string& key : Keys()) EXPECT_NE(key, "TUTORIAL_COMPLETED");
  EXPECT_TRUE(Tutorial_Feelings_Scripter::ShouldOffer(manager_, false));
}

TEST_F(FeelingsTutorial, TheFinishedEventAdvancesOneStepAndResetsTheFeelingsWhereverTheTutorialIs) {
  scripter_->StartFeelingsTutorial("Rex", "Sad");
  scripter_->NextScreen();
  // With the record emptied at step 2, the key list below holds just what the event itself sends.
  Forget();
  Zelvo::Raise(UsedEvents::Tutorial_Feelings_MinigameFinished);
  EXPECT_EQ(scripter_->CurrentScreen(), 3);
  ASSERT_EQ(Keys(), std::vector<std::string>{"UPDATE_DOG_FEELINGS"});
}

TEST_F(FeelingsTutorial, OnlyTheTutorialsBubbleRaisesTheTwoEvents) {
  CareTesting::Heard started("Tutorial_Feelings_MinigameStarted");
  CareTesting::Heard finished("Tutorial_Feelings_MinigameFinished");
  engine::GameObject* templ = FeelMinigameBall::MakeTemplate(stage_);
  engine::GameObject* bubble = engine::GameObject::Instantiate(*templ, {0, 1, 0}, engine::Quaternion::Identity());
  bubble->SetActive(true);
  auto* ball = bubble->GetComponent<FeelMinigameBall>();
  // Without speed the bubble stays at {0, 1, 0}, where the tap lands.
  ball->movementSpeed = 0;
  // Index 4 is the tutorial's own kind of bubble, so the only difference left is that the tutorial
  // did not make this one.
  ball->InstantiateBall(host_, 4);
  Frame();
  Tap({0, 1, 0});
  // Proves that the tap did open the minigame; otherwise the two zero counts would pass without
  // testing anything.
  ASSERT_EQ(host_->Running(), minigame_);
  UntilEnded(10);
  EXPECT_EQ(started.count, 0);
  EXPECT_EQ(finished.count, 0);
}

}  // namespace
