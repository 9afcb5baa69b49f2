/*
 * Plays the gameplay tutorial in its real scene and checks what the player sees at each step. The
 * fixture prepares a player with a dog, builds the scene and runs frames until the scripter has
 * set itself up. Helpers then tap, wait for prompts and place the dog. Much of the flow hangs on
 * two entries into the fountain's trigger: the first within its outer radius, the second within 3
 * units. Waits are counted in frames, at 30 to the second.
 */
#include "game/tutorial/tutorial_gameplay_scene.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "engine/testing/log_capture.h"
#include "framework/core/notifications.h"
#include "game/foundation/used_events.h"
#include "game/match/camera_movement.h"
#include "game/match/dog/player_glorp.h"
#include "game/match/glorp_counter.h"
#include "game/tutorial/testing/backend_rig.h"

namespace {

using engine::UiDriver;
using Phase = Tutorial_Gameplay_Scripter::FountainPhase;

class GameplayTutorialTest : public TutorialTesting::BackendRig {
 protected:
  void SetUp() override {
    BackendRig::SetUp();
    // A failed ASSERT only returns from the function it stands in, so a failure inside the base
    // SetUp or PlayerWithDog has to be looked up here before going on.
    if (HasFatalFailure()) return;
    // WithName fills in the same dog name, so the two must be changed together.
    PlayerWithDog("Ann", 1, "Nube", EnumKorvane::DogSex::GIRL);
    if (HasFatalFailure()) return;
    scene_ = BuildTutorialGameplay(breeds_);
    ASSERT_TRUE(scene_);
    s_ = scene_->scripter;
    // The scripter gets ready over several frames. The limit of 200 turns a setup that never ends
    // into a failed assertion instead of a hang.
    for (int i = 0; i < 200 && !s_->SetUp(); ++i) Frame();
    ASSERT_TRUE(s_->SetUp());
  }

  bool Tap(std::string_view control, int frames = 400) { return TapWhenReachable(*s_, control, frames); }
  // A tap on the screen, then a frame.
  void TapScreen() {
    // Calls the handler directly without event data, so no control has to lie under the tap.
    s_->OnTouch(nullptr);
    Frame();
  }
  // The action screen's prompt typed and tapped away: the dog may walk.
  void UpToTheWalk() {
    ASSERT_TRUE(Tap("Screen1Button"));
    ASSERT_EQ(s_->_activeScreen, 1);
    // The wait matters: a tap while the prompt is typing would only complete the text and leave
    // the screen open.
    ASSERT_TRUE(Until([&] { return !s_->_printingMessage; }));
    TapScreen();
    ASSERT_EQ(s_->_activeScreen, 0);
    ASSERT_TRUE(s_->teleportEnabled);
  }
  engine::GameObject* Dog() { return s_->player.Get(); }
  // Puts the dog at a point and lets physics see it there.
  void PutDog(engine::Vector3 at) {
    Dog()->transform()->SetPosition(at);
    Frames(3);
  }
  engine::Vector3 Fountain() { return s_->transform()->position(); }
  // Within the trigger's first radius, outside its second.
  engine::Vector3 Edge() { return Fountain() + engine::Vector3{4.6f, 0, 0}; }
  std::string Shown(const engine::Ref<engine::Text>& label) { return label ? label->text : "<none>"; }
  // A missing text becomes a marker with its id, so a failed comparison shows which one is absent.
  std::string English(const std::string& id) { return l10n_->GetMessage(id).value_or("<missing " + id + ">"); }
  std::string WithName(std::string text) {
    // The 9 is the length of "<dogname>". Searching from the start each time still ends, because
    // the inserted name doesn't contain the placeholder.
    for (std::size_t at; (at = text.find("<dogname>")) != std::string::npos;) text.replace(at, 9, "Nube");
    return text;
  }
  Tutorial_Aux_Camera* Aux() { return s_->auxCamera.Get(); }
  engine::Camera* MatchCamera() { return s_->cameraMov->gameObject()->GetComponent<engine::Camera>(); }

  std::optional<TutorialGameplayScene> scene_;
  // Points into the built scene, so it must not be used once another scene has replaced it.
  Tutorial_Gameplay_Scripter* s_ = nullptr;
};

TEST_F(GameplayTutorialTest, TheValuesAreOursAndTheFirstRadiusIsNotTheSecond) {
  const TutorialGameplayValues v = LoadTutorialGameplayValues();
  EXPECT_NE(v.triggerRadius, Tutorial_Gameplay_Scripter::kSecondTriggerRadius);
  EXPECT_EQ(s_->_initialTriggerRadius, v.triggerRadius);
  EXPECT_EQ(s_->Phase(), Phase::First);
  EXPECT_EQ(s_->matchTime, v.matchTime);
  ASSERT_TRUE(Until([&] { return !s_->_printingMessage; }));
  EXPECT_EQ(Shown(s_->textScreen1), WithName(English("TUTORIAL_026")));
}

TEST_F(GameplayTutorialTest, ATapWhileTheActionPromptTypesCompletesItAndASecondTapEndsIt) {
  ASSERT_TRUE(Tap("Screen1Button"));
  TapScreen();  // while typing
  Frame();
  EXPECT_EQ(s_->_activeScreen, 1) << "the first tap only completes the prompt";
  // Screen 1 and its action screen use the same text id, so this checks the action screen's own
  // label.
  EXPECT_EQ(Shown(s_->textScreen1Action), WithName(English("TUTORIAL_026")));
  TapScreen();
  EXPECT_EQ(s_->_activeScreen, 0);
  EXPECT_TRUE(s_->teleportEnabled);
}

TEST_F(GameplayTutorialTest, TheFountainReachedBeforeItsTimerGlidesThereInATenthOfASecond) {
  UpToTheWalk();
  PutDog(Edge());
  // One entry does several things at once: it opens the second screen, shrinks the trigger to 3,
  // stops the timer and starts the camera glide.
  EXPECT_EQ(s_->_activeScreen, 2);
  EXPECT_EQ(s_->Phase(), Phase::Second);
  EXPECT_FALSE(s_->teleportEnabled) << "the timer stops";
  EXPECT_EQ(s_->Trigger()->radius(), 3);
  // A tenth of a second is three frames, so the glide must have ended by now, with only the
  // fountain camera enabled out of the two.
  Frames(3);
  EXPECT_FALSE(Aux()->Moving());
  EXPECT_LT((Aux()->transform()->position() - s_->desiredAuxCameraPosition).Magnitude(), 1e-4f);
  EXPECT_TRUE(Aux()->gameObject()->GetComponent<engine::Camera>()->enabled());
  EXPECT_FALSE(MatchCamera()->enabled());
  ASSERT_TRUE(Until([&] { return !s_->_printingMessage; }));
  EXPECT_EQ(Shown(s_->textScreen2), English("TUTORIAL_027") + "\n" + English("TUTORIAL_028"));
}

TEST_F(GameplayTutorialTest, TheTimerEndingFirstGlidesFromTheMatchCameraForASecond) {
  UpToTheWalk();
  // Changed on the running scripter: half a second is 15 frames, well within the 30 allowed below.
  s_->teleportTime = 0.5f;
  ASSERT_TRUE(Until([&] { return s_->_activeScreen == 2; }, 30));
  const engine::Vector3 from = s_->cameraMov->transform()->position();
  // The glide may already have moved a little when the wait returns, so the camera only has to be
  // within a tenth of the whole distance from its start.
  EXPECT_LT((Aux()->transform()->position() - from).Magnitude(),
            (s_->desiredAuxCameraPosition - from).Magnitude() * 0.1f)
      << "the glide starts at the match camera";
  EXPECT_EQ(s_->Phase(), Phase::Second);
  // 15 frames are half of the one-second glide. The 16 that follow make 31, one more than the full
  // second.
  Frames(15);
  EXPECT_TRUE(Aux()->Moving()) << "half way";
  Frames(16);
  EXPECT_FALSE(Aux()->Moving());
  EXPECT_LT((Aux()->transform()->position() - s_->desiredAuxCameraPosition).Magnitude(), 1e-4f);
  // The dog reaching the reduced trigger later is the second entry.
  ASSERT_TRUE(Tap("Screen2Button"));
  PutDog(Fountain());
  EXPECT_EQ(s_->_activeScreen, 3);
  EXPECT_EQ(s_->Phase(), Phase::Done);
  EXPECT_FALSE(s_->Trigger()->enabled());
}

TEST_F(GameplayTutorialTest, TheTipShowsOnceAndNeverAfterTheFountainIsReached) {
  UpToTheWalk();
  PutDog(Edge());
  ASSERT_TRUE(Tap("Screen2Button"));
  // The dog still stands at the edge, outside the reduced trigger, so the tip may appear. Half a
  // second is 15 of the 30 frames allowed.
  s_->timeToShowTip = 0.5f;
  ASSERT_TRUE(Until([&] { return s_->tipScreen->gameObject()->activeSelf(); }, 30));
  EXPECT_EQ(Shown(s_->tipText), WithName(English("TUTORIAL_029")));
  EXPECT_FALSE(s_->_couldDisplayTip);
  PutDog(Fountain());
  EXPECT_EQ(s_->_activeScreen, 3);
  Frames(20);
  EXPECT_FALSE(s_->tipScreen->gameObject()->activeSelf()) << "the tip goes with the third screen";
}

TEST_F(GameplayTutorialTest, TheFountainReachedBeforeTheTipKeepsItAway) {
  UpToTheWalk();
  PutDog(Edge());
  ASSERT_TRUE(Tap("Screen2Button"));
  PutDog(Fountain());
  EXPECT_EQ(s_->_activeScreen, 3);
  EXPECT_FALSE(s_->_couldDisplayTip);
  // Waits out the whole delay of the tip and one second more: for 10 seconds that is 330 frames.
  Frames(static_cast<int>(s_->timeToShowTip * 30) + 30);
  EXPECT_FALSE(s_->tipScreen->gameObject()->activeSelf());
}

TEST_F(GameplayTutorialTest, TheFourthPromptTakesTheDogsSex) {
  const struct {
    EnumKorvane::DogSex sex;
    const char* id;
  } cases[] = {{EnumKorvane::DogSex::GIRL, "TUTORIAL_032_F"}, {EnumKorvane::DogSex::BOY, "TUTORIAL_032_M"}};
  UpToTheWalk();
  PutDog(Edge());
  ASSERT_TRUE(Tap("Screen2Button"));
  PutDog(Fountain());
  for (const auto& c : cases) {
    // The sex is changed in the record and the screen is opened again directly, so one scene
    // covers both cases without replaying the flow.
    Record().DogsData[1].sex = c.sex;
    s_->Enable4thScreen();
    ASSERT_TRUE(Until([&] { return !s_->_printingMessage; }));
    EXPECT_EQ(Shown(s_->textScreen4), English(c.id) + "\n" + WithName(English("TUTORIAL_033")));
  }
  // If both texts were equal, the loop above would pass even with the sex ignored.
  EXPECT_NE(English("TUTORIAL_032_F"), English("TUTORIAL_032_M"));
}

TEST_F(GameplayTutorialTest, TheWholeFlowEndsOnTheEndScreenAndHome) {
  // Captures from here to the end of the test, so the final count of errors covers the whole flow
  // but not the building of the scene.
  engine::LogCapture log;
  UpToTheWalk();
  EXPECT_TRUE(s_->joystick->PanelEnabled());
  EXPECT_FALSE(s_->movementInputZone->PanelEnabled());
  PutDog(Edge());
  ASSERT_TRUE(Tap("Screen2Button"));
  PutDog(Fountain());
  ASSERT_EQ(s_->_activeScreen, 3);
  ASSERT_TRUE(Tap("Screen3Continue"));
  ASSERT_EQ(s_->_activeScreen, 4);
  // The splash button is locked during the fourth screen and released with the fifth.
  EXPECT_FALSE(s_->splashButton->interactable);
  ASSERT_TRUE(Tap("Screen4Continue"));
  ASSERT_EQ(s_->_activeScreen, 5);
  EXPECT_TRUE(s_->splashButton->interactable);
  EXPECT_TRUE(s_->_playerGlorp->_canPee);
  ASSERT_TRUE(Tap("Screen5Continue"));
  ASSERT_EQ(s_->_activeScreen, 0);
  // 140 frames are about 4.7 seconds, too early for the sixth screen. With 15 more it is about 5.2
  // seconds, just past the delay.
  Frames(5 * 30 - 10);
  EXPECT_EQ(s_->_activeScreen, 0);
  Frames(15);
  ASSERT_EQ(s_->_activeScreen, 6) << "five seconds after the fifth screen";
  ASSERT_TRUE(Tap("Screen6Continue"));
  ASSERT_EQ(s_->_activeScreen, 7);
  // The rivals are already visible behind the seventh screen, but the match starts only when that
  // screen is tapped away.
  for (const auto& rival : s_->iaPlayers) EXPECT_TRUE(rival->activeSelf());
  EXPECT_FALSE(s_->_matchStarted);
  TapScreen();  // completes the prompt
  Frame();
  EXPECT_EQ(s_->_activeScreen, 7);
  ASSERT_TRUE(Until([&] { return !s_->_printingMessage; }));
  EXPECT_EQ(Shown(s_->textScreen7), English("TUTORIAL_039") + "\n\n" + WithName(English("TUTORIAL_040")));
  TapScreen();
  EXPECT_EQ(s_->_activeScreen, 0);
  EXPECT_TRUE(s_->_matchStarted);
  EXPECT_TRUE(s_->matchCanvas->activeSelf());
  for (const auto& tank : s_->iaPlayersGlorp) EXPECT_GT(tank->peeAmount, 0);

  // A short match: the clock, the results 2 s after it, the count.
  s_->matchTime = 3.5f;
  HUD_GameOverPanel* results = scene_->match.results;
  ASSERT_TRUE(Until([&] { return results->gameObject()->activeSelf(); }, 400));
  EXPECT_EQ(s_->timerText->text, "00:00");
  ASSERT_TRUE(Until([&] { return results->popupButtons->activeSelf(); }, 600));
  EXPECT_FALSE(results->Paid());
  EXPECT_FALSE(results->softCoinsText->gameObject()->activeSelf());
  // The fake win: the player's team first.
  ASSERT_EQ(results->PlayersPositions().size(), 4u);
  EXPECT_EQ(results->PlayersPositions()[0], 0);
  Settle();
  EXPECT_TRUE(Manager().IsTutorialReported(1));

  ASSERT_TRUE(Tap("TutorialCloseButton"));
  EXPECT_TRUE(loaded_.empty()) << "the results are left for the end screen";
  ASSERT_TRUE(Until([&] { return UiDriver::IsClickable(UiDriver::FindButton("ExitButton")); }, 200));
  // This is the second of five parts, so the bar stands at 2 / 5 = 0.4.
  EXPECT_EQ(s_->tutorialCompletedPartsText->text, "2/5");
  EXPECT_FLOAT_EQ(s_->fillbar->fillAmount(), 0.4f);
  ASSERT_TRUE(Tap("ExitButton"));
  ASSERT_TRUE(Until([&] { return !loaded_.empty(); }, 60));
  EXPECT_EQ(loaded_, (std::vector<std::string>{"MainMenu"}));

  // What went to the backend: the report, once, and no pay.
  const auto& kinds = transport_->kinds;
  // Counting the requests, rather than looking for one, also catches a report sent twice.
  EXPECT_EQ(std::count(kinds.begin(), kinds.end(), "TUTORIAL_COMPLETED"), 1);
  EXPECT_EQ(std::count(kinds.begin(), kinds.end(), "GRANT_SOFTCOIN"), 0);
  EXPECT_EQ(log.Count(engine::LogLevel::Error), 0u);
}

TEST_F(GameplayTutorialTest, LeavingTheSceneMidTutorialReachesNothingDestroyed) {
  // Mid-glide, mid-typing, with the sixth screen's delayed call pending.
  UpToTheWalk();
  PutDog(Edge());
  ASSERT_TRUE(Tap("Screen2Button"));
  EXPECT_TRUE(Aux()->Moving());
  // Both operations are called out of turn to pile up pending work: this one starts the wait for
  // the sixth screen, and the next starts a prompt typing.
  s_->Screen5Continue();
  s_->Enable4thScreen();
  ASSERT_TRUE(s_->_printingMessage);
  loader_->LoadScene("MainMenu", 0);
  ASSERT_TRUE(Until([&] { return !loaded_.empty(); }, 60));
  // The events the scripter heard, taps, and the pending call's time.
  Zelvo::Notifications<>::Invoke(UsedEvents::GameplayTutorial_Finished);
  Zelvo::Notifications<>::Invoke(UsedEvents::StartMatch);
  Zelvo::Notifications<>::Invoke(UsedEvents::StartCountdown);
  Frames(7 * 30);
  EXPECT_EQ(engine::World::Get().FindObjectOfType<Tutorial_Gameplay_Scripter>(), nullptr);
}

}  // namespace
