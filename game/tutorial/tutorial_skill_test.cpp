/*
 * Plays the skills tutorial the way a user would: it taps buttons, puts the dog on the first
 * stick, and checks screens, input, skill uses and what is reported to the backend. SetUp builds
 * the scene for a player with a dog named Nube, runs frames until the scripter is set up and then
 * records skill uses in uses_. Most of the later tests begin with UpToScreen5 and differ in when
 * the skill is used. Waits in seconds are turned into frames at thirty a second.
 */
#include "game/tutorial/tutorial_skill_scene.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "engine/testing/log_capture.h"
#include "engine/ui/ui_driver.h"
#include "framework/core/notifications.h"
#include "game/foundation/used_events.h"
#include "game/match/dog/player_glorp.h"
#include "game/match/dog/player_movement.h"
#include "game/match/input/player_input.h"
#include "game/match/roster/net_player_controller.h"
#include "game/match/skills/player_skills.h"
#include "game/match/skills/skill_set_scriptable.h"
#include "game/screens/hud_panel_fade.h"
#include "game/tutorial/testing/backend_rig.h"
#include "game/tutorial/tutorial_skill_center.h"
#include "game/tutorial/tutorial_spawner_bonesticks.h"

namespace {

using engine::UiDriver;

class SkillTutorialTest : public TutorialTesting::BackendRig {
 protected:
  void SetUp() override {
    BackendRig::SetUp();
    // A failed ASSERT in the base or in a helper returns only from that function, so SetUp has to
    // stop by itself.
    if (HasFatalFailure()) return;
    PlayerWithDog("Ann", 1, "Nube");
    if (HasFatalFailure()) return;
    scene_ = BuildTutorialSkill(breeds_);
    ASSERT_TRUE(scene_);
    s_ = scene_->scripter;
    // The setup takes several frames; the limit turns a setup that never ends into a failure
    // instead of a hang.
    for (int i = 0; i < 200 && !s_->SetUp(); ++i) Frame();
    ASSERT_TRUE(s_->SetUp());
    heard_.push_back(Zelvo::Notifications<int, int>::Connect(
        UsedEvents::PlayerUsesSkill, Zelvo::Callback<int, int>([this](int p, int id) { uses_.push_back({p, id}); })));
  }
  void TearDown() override {
    // The callback writes into uses_, so it is disconnected before the rig is taken down.
    heard_.clear();
    BackendRig::TearDown();
  }

  // Continue buttons stay hidden until their prompt is typed, so a tap has to wait; the default
  // allows 400 frames.
  bool Tap(std::string_view control, int frames = 400) { return TapWhenReachable(*s_, control, frames); }
  engine::GameObject* Dog() { return s_->player.Get(); }
  // The dog walks onto the first stick and physics sees it there.
  void PickTheFirstStick() {
    Dog()->transform()->SetPosition(s_->bone->transform()->position());
    Frames(3);
  }
  bool InputOn() { return s_->_input->InputEnabled(); }
  std::string English(const std::string& id) { return l10n_->GetMessage(id).value_or("<missing " + id + ">"); }
  std::string WithName(std::string text) {
    // Replaces each tag in the text; 9 is the length of "<dogname>". The name put in contains no
    // tag, so the loop ends.
    for (std::size_t at; (at = text.find("<dogname>")) != std::string::npos;) text.replace(at, 9, "Nube");
    return text;
  }
  // An empty reference counts as not shown.
  bool Shown(const engine::Ref<HUD_PanelFade>& panel) { return panel && panel->PanelEnabled(); }
  std::size_t Reports() const {
    // Counts repeats too, so a tutorial reported twice gives 2.
    return static_cast<std::size_t>(std::count(transport_->kinds.begin(), transport_->kinds.end(), "TUTORIAL_COMPLETED"));
  }
  // From the start to screen 5 up, its prompt still typing.
  void UpToScreen5() {
    ASSERT_TRUE(Tap("Screen1Button"));
    // The active screen is 2 as soon as screen 1 is left, although its panel appears only after
    // timeToShowScreen2. Picking the stick within that wait goes straight to screen 3.
    ASSERT_EQ(s_->_activeScreen, 2);
    PickTheFirstStick();
    ASSERT_EQ(s_->_activeScreen, 3);
    ASSERT_TRUE(Tap("Screen3Button"));
    ASSERT_EQ(s_->_activeScreen, 4);
    ASSERT_TRUE(Tap("Screen4Button"));
    ASSERT_EQ(s_->_activeScreen, 5);
  }

  std::optional<TutorialSkillScene> scene_;
  Tutorial_Skill_Scripter* s_ = nullptr;
  std::vector<std::pair<int, int>> uses_;
  std::vector<engine::Connection> heard_;
};

TEST_F(SkillTutorialTest, TheStartSetsUpTheSkillsAndTheFirstScreen) {
  // Reads the same asset as the scene, so changed tuning values don't break the comparison.
  const TutorialSkillValues v = LoadTutorialSkillValues();
  EXPECT_EQ(s_->matchTime, v.matchTime);
  EXPECT_EQ(s_->_activeScreen, 1);
  EXPECT_FALSE(InputOn());
  EXPECT_TRUE(s_->_playerGlorp->_canPee) << "the player may pee from the start";
  EXPECT_EQ(s_->_playerMovement.Get(), Dog()->GetComponent<PlayerMovement>());
  // Each rival has its breed's three skills.
  const auto catalogue = SkillSetScriptable::Shipped();
  for (std::size_t i = 0; i < 3; ++i) {
    const auto* skills = s_->iaPlayers[i]->GetComponent<PlayerSkills>();
    const auto* set = catalogue->GetSkillSet(s_->RivalDogs()[i]);
    ASSERT_TRUE(set);
    // Compares addresses: the rival must hold the catalogue's own skill object, not an equal copy.
    EXPECT_EQ(skills->skill1, set->skill1.get());
    EXPECT_EQ(skills->skill3, set->skill3.get());
    EXPECT_FALSE(s_->iaPlayers[i]->activeSelf());
  }
  // The first stick is there to take; the match's points are off.
  EXPECT_TRUE(s_->bone->activeSelf());
  EXPECT_TRUE(scene_->firstStick->BonestickEnabled());
  EXPECT_FALSE(s_->matchBonestickSpawners->activeSelf());
  ASSERT_TRUE(Until([&] { return s_->buttonScreen1->activeSelf(); }));
  EXPECT_EQ(s_->textScreen1->text, English("TUTORIAL_041"));
  // The skill center knows only the player.
  ASSERT_TRUE(s_->skillCenter->TablesReady());
  EXPECT_EQ(s_->skillCenter->playerList.size(), 1u);
}

TEST_F(SkillTutorialTest, TheSecondScreenShowsWhenTheStickTakesTooLong) {
  ASSERT_TRUE(Tap("Screen1Button"));
  EXPECT_TRUE(InputOn());
  // With a wait of 5 s this runs 147 frames, just short of the 150 needed; the six after it reach
  // 153.
  Frames(static_cast<int>(LoadTutorialSkillValues().timeToShowScreen2 * 30) - 3);
  EXPECT_FALSE(s_->_screen2Enabled);
  Frames(6);
  EXPECT_TRUE(s_->_screen2Enabled);
  EXPECT_TRUE(Shown(s_->tutorialScreen2));
  EXPECT_EQ(s_->_activeScreen, 2);
  PickTheFirstStick();
  EXPECT_EQ(s_->_activeScreen, 3);
  EXPECT_FALSE(Shown(s_->tutorialScreen2));
  EXPECT_TRUE(Shown(s_->tutorialScreen3));
}

TEST_F(SkillTutorialTest, TheFirstStickPickedEarlySkipsTheSecondScreen) {
  ASSERT_TRUE(Tap("Screen1Button"));
  PickTheFirstStick();
  EXPECT_TRUE(s_->_bonePicked);
  EXPECT_EQ(s_->_activeScreen, 3) << "screen 3 at once";
  EXPECT_TRUE(Shown(s_->tutorialScreen3));
  EXPECT_FALSE(InputOn());
  EXPECT_EQ(s_->playerSkills->CurrentBonesticks(), 1);
  // The dog's own skill button, with its icon, but not usable yet.
  EXPECT_TRUE(Shown(s_->hud_DogSkill));
  EXPECT_EQ(s_->dogSkillIcon->sprite, s_->playerSkills->skill1->sprite);
  EXPECT_FALSE(s_->dogSkillButton->interactable);
  // The wait for screen 2 runs out later: nothing shows.
  Frames(static_cast<int>(LoadTutorialSkillValues().timeToShowScreen2 * 30) + 10);
  EXPECT_FALSE(s_->_screen2Enabled);
  EXPECT_FALSE(Shown(s_->tutorialScreen2));
  EXPECT_EQ(s_->_activeScreen, 3);
}

TEST_F(SkillTutorialTest, TheSkillUsedBeforeItsPromptIsTypedFiresWithNoBonesticksOnThePlayerAlone) {
  UpToScreen5();
  // With nothing to pay with, the use below shows that the tutorial's skill button asks for no
  // bonesticks.
  s_->playerSkills->SetCurrentBonesticks(0);
  ASSERT_FALSE(InputOn()) << "screen 4 left the input off";
  EXPECT_NE(s_->textScreen5->text, WithName(English("TUTORIAL_045"))) << "still typing";
  // Clicks at once instead of using Tap, to catch the prompt while it still types.
  ASSERT_TRUE(UiDriver::Click("DogSkillButton"));
  const int own = static_cast<int>(s_->playerSkills->skill1->skillID);
  // One use, by player 0, of the skill in the first slot.
  EXPECT_EQ(uses_, (std::vector<std::pair<int, int>>{{0, own}}));
  EXPECT_EQ(s_->playerSkills->CurrentBonesticks(), 0);
  EXPECT_EQ(s_->skillCenter->playerList.size(), 1u) << "the effect sees only the player";
  EXPECT_EQ(s_->_activeScreen, 6);
  EXPECT_FALSE(Shown(s_->tutorialScreen5));
  Frames(3);
  // The first click closed the button, so this one finds nothing to press and no second use is
  // heard.
  EXPECT_FALSE(UiDriver::Click("DogSkillButton")) << "one use";
  EXPECT_EQ(uses_.size(), 1u);
}

TEST_F(SkillTutorialTest, TheFifthScreensPromptGivesTheInputBackWhenTyped) {
  UpToScreen5();
  EXPECT_FALSE(InputOn());
  // The input comes back with the last letter of the prompt, not when screen 5 appears.
  ASSERT_TRUE(Until([&] { return s_->textScreen5->text == WithName(English("TUTORIAL_045")); }));
  EXPECT_TRUE(InputOn());
  EXPECT_EQ(s_->textScreen4->text, WithName(English("TUTORIAL_044")));
}

// The fifth prompt still types behind the sixth screen when the skill is
// used early; its end leaves the input off, and only the match gives it back.
TEST_F(SkillTutorialTest, TheSkillUsedBeforeTheFifthPromptIsTypedKeepsTheInputOffUntilTheMatch) {
  UpToScreen5();
  const std::string fifth = WithName(English("TUTORIAL_045"));
  ASSERT_NE(s_->textScreen5->text, fifth) << "still typing";
  ASSERT_TRUE(UiDriver::Click("DogSkillButton"));
  ASSERT_EQ(s_->_activeScreen, 6);
  // The early click doesn't stop the typing. Its end would normally give the input back, so the
  // check has to come after it.
  ASSERT_TRUE(Until([&] { return s_->textScreen5->text == fifth; }));
  Frames(2);
  EXPECT_FALSE(InputOn()) << "the fifth prompt typed with screen 6 up";
  for (const char* control : {"Screen6Button", "Screen7Button", "Screen8Button"}) {
    ASSERT_TRUE(Tap(control)) << control;
    Frames(2);
    EXPECT_FALSE(InputOn()) << "after " << control << ", screen " << s_->_activeScreen;
  }
  ASSERT_TRUE(Tap("Screen9Button"));
  EXPECT_TRUE(InputOn()) << "the match starts with the input on";
}

// A scene left mid-tutorial reports nothing, so the play button brings the
// tutorial back; nothing the scripter started reaches it once it is gone.
TEST_F(SkillTutorialTest, ASceneLeftMidTutorialReportsNothing) {
  UpToScreen5();
  ASSERT_TRUE(UiDriver::Click("DogSkillButton"));
  loader_->LoadScene("MainMenu", 0);
  ASSERT_TRUE(Until([&] { return !loaded_.empty(); }, 60));
  // Sends events of the tutorial by hand, to show that none of them revives or reports it after
  // the scene change.
  Zelvo::Notifications<>::Invoke(UsedEvents::SkillTutorial_Finished);
  Zelvo::Notifications<int, int>::Invoke(UsedEvents::PlayerUsesSkill, 0, 0);
  Zelvo::Notifications<int>::Invoke(UsedEvents::InstantiateBonestick, 101);
  // Ten seconds, longer than the default waits of 5 s for screen 2 and at most 8 s for a stick, so
  // a timer left running would have fired.
  Frames(10 * 30);
  Settle();
  EXPECT_EQ(engine::World::Get().FindObjectOfType<Tutorial_Skill_Scripter>(), nullptr);
  EXPECT_EQ(Reports(), 0u);
  // Number 2 is the tutorial that the full run below marks as reported.
  EXPECT_FALSE(Manager().IsTutorialReported(2));
}

TEST_F(SkillTutorialTest, TheWholeFlowEndsOnThreeFifthsAndHomeWithTheTutorialReported) {
  // Captures the log from here on; the last check wants no error in the whole run.
  engine::LogCapture log;
  UpToScreen5();
  // Waits for the typed prompt, so this run takes the ordinary path and not the early use tested
  // above.
  ASSERT_TRUE(Until([&] { return InputOn(); }));
  ASSERT_TRUE(UiDriver::Click("DogSkillButton"));
  Frame();
  EXPECT_FALSE(InputOn());
  ASSERT_TRUE(Tap("Screen6Button"));
  EXPECT_EQ(s_->_activeScreen, 7);
  EXPECT_FALSE(Shown(s_->hud_DogSkill));
  EXPECT_TRUE(Shown(s_->hud_Skills));
  ASSERT_TRUE(Tap("Screen7Button"));
  EXPECT_EQ(s_->_activeScreen, 8);
  EXPECT_TRUE(Shown(s_->hud_Bones));
  ASSERT_TRUE(Tap("Screen8Button"));
  EXPECT_EQ(s_->_activeScreen, 9);
  ASSERT_TRUE(Until([&] { return s_->buttonScreen9->activeSelf(); }));
  EXPECT_EQ(s_->textScreen9->text, English("TUTORIAL_049"));
  EXPECT_FALSE(s_->_matchStarted);
  ASSERT_TRUE(Tap("Screen9Button"));

  // The match: the rivals loose, the match's points on, the first one off,
  // and two frames after the countdown every dog in the skill center.
  EXPECT_EQ(s_->_activeScreen, 0);
  EXPECT_TRUE(s_->_matchStarted);
  EXPECT_TRUE(InputOn());
  EXPECT_TRUE(s_->matchCanvas->activeSelf());
  for (const auto& rival : s_->iaPlayers) EXPECT_TRUE(rival->activeSelf());
  EXPECT_FALSE(s_->initialBonestickSpawner->activeSelf());
  EXPECT_TRUE(s_->matchBonestickSpawners->activeSelf());
  // One frame more than the two the skill center needs after the countdown.
  Frames(3);
  EXPECT_EQ(s_->skillCenter->playerList.size(), 4u);
  // The tables are ordered by player number, so entry 2 has to be player 2.
  EXPECT_EQ(s_->skillCenter->playerList[2]->PlayerNumber(), 2);
  // The match's sticks grow back within their bounds.
  const TutorialSkillValues v = LoadTutorialSkillValues();
  // With a maxTime of 8 s this runs 242 frames, past the longest wait a point can draw.
  Frames(static_cast<int>(v.maxTime * 30) + 2);
  for (const Tutorial_Spawner_Bonesticks* point : scene_->matchPoints) EXPECT_TRUE(point->BonestickEnabled());

  // Cuts the match short so that the results come within the 400 frames allowed below.
  s_->matchTime = 3.5f;
  HUD_GameOverPanel* results = scene_->match.results;
  ASSERT_TRUE(Until([&] { return results->gameObject()->activeSelf(); }, 400));
  EXPECT_EQ(results->TutorialKind(), HUD_GameOverPanel::Tutorial::Skills);
  ASSERT_TRUE(Until([&] { return results->popupButtons->activeSelf(); }, 600));
  // The tutorial match pays nothing; the check for GRANT_SOFTCOIN at the end confirms it on the
  // backend's side.
  EXPECT_FALSE(results->Paid());
  Settle();
  EXPECT_EQ(Reports(), 0u) << "the match's end reports nothing";

  // Closing the results leads to the end screen and doesn't load a scene yet.
  ASSERT_TRUE(Tap("TutorialCloseButton"));
  EXPECT_TRUE(loaded_.empty()) << "the results are left for the end screen";
  EXPECT_TRUE(Shown(engine::Ref<HUD_PanelFade>(dynamic_cast<HUD_PanelFade*>(s_->endTutorialScreen.Get()))));
  ASSERT_TRUE(Until([&] { return UiDriver::IsClickable(UiDriver::FindButton("ExitButton")); }, 200));
  EXPECT_EQ(s_->tutorialCompletedPartsText->text, "3/5");
  // The bar shows the same share as the text: 3 of 5 is 0.6.
  EXPECT_FLOAT_EQ(s_->fillbar->fillAmount(), 0.6f);
  EXPECT_EQ(s_->fillbar->sprite, v.greenBarSprite);
  Settle();
  EXPECT_EQ(Reports(), 0u) << "not before the end screen is left";
  ASSERT_TRUE(Tap("ExitButton"));
  Settle();
  // Leaving through the exit button is what sends the report, and it goes out once.
  EXPECT_EQ(Reports(), 1u);
  EXPECT_TRUE(Manager().IsTutorialReported(2));
  ASSERT_TRUE(Until([&] { return !loaded_.empty(); }, 60));
  EXPECT_EQ(loaded_, (std::vector<std::string>{"MainMenu"}));
  const auto& kinds = transport_->kinds;
  // Looks at everything sent during the run, not only at what followed the exit.
  EXPECT_EQ(std::count(kinds.begin(), kinds.end(), "GRANT_SOFTCOIN"), 0);
  EXPECT_EQ(log.Count(engine::LogLevel::Error), 0u);
}

}  // namespace
