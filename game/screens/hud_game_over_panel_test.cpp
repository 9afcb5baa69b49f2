/*
 * Tests the results screen from its static texts and pay tables up to whole match ends played
 * frame by frame. The fixture builds the hidden screen, Open activates it and hands over the
 * players and then the shares, and Seconds runs the frames in which podiums, pop-up and pay follow
 * one another. What the screen claims from the backend waits in the transport until a test answers
 * it, so Record() and the labels can be checked both before and after an acceptance or a refusal.
 * The podium order is random, so a team's labels are looked up through SlotOf and not by team
 * number.
 */
#include "game/online/online_events.h"
#include "game/screens/hud_game_over_panel.h"

#include <gtest/gtest.h>

#include "engine/app/log.h"
#include "engine/render/camera.h"
#include "engine/objects/world.h"
#include "engine/testing/log_capture.h"
#include "framework/core/date_time.h"
#include "framework/core/rich_text.h"
#include "game/foundation/global_variables.h"
#include "game/foundation/used_events.h"
#include "game/match/testing/match_test_support.h"

namespace {

using MatchTesting::Json;
using Zelvo::DateTime;
using Zelvo::TimeSpan;

// The percent is rounded, not cut: 0.12345 is 12.345 percent and shows as 12.35%. Trailing zeros
// are dropped, so 0.101 gives 10.1% and 0.25 gives 25%.
TEST(ResultsTexts, ShareIsPercentWithAtMostTwoDecimals) {
  const struct {
    float share;
    const char* text;
  } cases[] = {{0.5f, "50%"}, {0.12345f, "12.35%"}, {0.25f, "25%"}, {0, "0%"}, {1, "100%"}, {0.101f, "10.1%"}};
  for (const auto& c : cases) EXPECT_EQ(HUD_GameOverPanel::ShareText(c.share), c.text) << c.share;
}

// The ratings sit on both sides of a threshold: 299 is still level 1 and 300 is level 2, 3999 is
// level 11 and 4000 is level 12. Outside the table the level is held at its ends, so -5 gives 1
// and 99999 gives 12.
TEST(ResultsTexts, LevelsPayAndLimits) {
  const struct {
    long long elo;
    int level;
  } levels[] = {{0, 1}, {299, 1}, {300, 2}, {3999, 11}, {4000, 12}, {99999, 12}, {-5, 1}};
  for (const auto& c : levels) EXPECT_EQ(HUD_GameOverPanel::EvaluatePlayerLevel(c.elo), c.level) << c.elo;
  // Places are indexes from 0 here, so PlaceBones(0, 1) is the first place's pay at level 1 and
  // PlaceBones(3, 7) the fourth place's at level 7.
  EXPECT_EQ(HUD_GameOverPanel::PlaceBones(0, 1), 40);
  EXPECT_EQ(HUD_GameOverPanel::PlaceBones(0, 12), 80);
  EXPECT_EQ(HUD_GameOverPanel::PlaceBones(1, 12), 53);
  EXPECT_EQ(HUD_GameOverPanel::PlaceBones(2, 3), 16);
  EXPECT_EQ(HUD_GameOverPanel::PlaceBones(3, 7), 1);
  EXPECT_EQ(HUD_GameOverPanel::PlaceBones(0, 40), 10);  // no entry: the default
  EXPECT_EQ(HUD_GameOverPanel::DailyLimit(1), 800);
  EXPECT_EQ(HUD_GameOverPanel::DailyLimit(12), 1600);
  // Level 0 has no limit of its own and gets the 800 of level 1.
  EXPECT_EQ(HUD_GameOverPanel::DailyLimit(0), 800);
  EXPECT_EQ(HUD_GameOverPanel::PlaceElo(0), 20);
  EXPECT_EQ(HUD_GameOverPanel::PlaceElo(3), -18);
  EXPECT_EQ(HUD_GameOverPanel::SignedText(0), "+0");
  EXPECT_EQ(HUD_GameOverPanel::SignedText(-18), "-18");
}

// Hours are not folded into days, so 30 hours stay 30h, and a zero minute part is left out.
// Seconds show only when less than a minute is left, and a time that has run out gives an empty
// text.
TEST(ResultsTexts, CrownTimer) {
  const struct {
    TimeSpan left;
    const char* text;
  } cases[] = {{TimeSpan::FromHours(5), "5h"},
               {TimeSpan::FromMinutes(5 * 60 + 7), "5h 7min"},
               {TimeSpan::FromHours(30), "30h"},
               {TimeSpan::FromMinutes(59), "59min"},
               {TimeSpan::FromSeconds(42), "42s"},
               {TimeSpan::FromSeconds(0), ""},
               {TimeSpan::FromSeconds(-3), ""}};
  for (const auto& c : cases) EXPECT_EQ(HUD_GameOverPanel::CrownTimerText(c.left), c.text) << c.left.TotalSeconds();
}

TEST(ResultsTexts, TheTutorialsWinMovesAHundredthFromEachRivalThatHasSome) {
  // With a hundredth taken from each of three rivals, a step adds 0.03 to a. After about ten steps
  // a has risen from 0.2 to 0.5 and b has fallen from 0.6 to 0.5, just as c and d run out.
  float a = 0.2f, b = 0.6f, c = 0.1f, d = 0.1f;
  // The step count bounds the loop, so a call that kept returning true would end in the checks
  // below instead of hanging the test.
  int steps = 0;
  while (steps < 10001 && HUD_GameOverPanel::FakeWinMatchResults(a, b, c, d)) ++steps;
  EXPECT_GE(a, b);
  EXPECT_GE(a, c);
  // A rival is not drawn below zero, and the sum of 1 at the end shows that shares are moved
  // between teams and not created. The tolerance allows for float error over the steps.
  EXPECT_GE(c, 0.0f);
  EXPECT_GE(d, 0.0f);
  EXPECT_NEAR(a + b + c + d, 1.0f, 1e-4f);
}

// The screen as the game builds it, on four podiums with its labels,
// cameras and pop-up, over the backend client with a found match.
class ResultsTest : public MatchTesting::MatchFixture {
 protected:
  void SetUp() override {
    MatchFixture::SetUp();
    palette_ = MatchTesting::Palette();
    panel_ = ResultsScreen::Build({palette_, MatchTesting::Breeds(), nullptr, PanelOf<MatchTesting::TestPanel>()});
    // The cast holds because Build was given PanelOf<TestPanel> as its maker of pop-ups. A test
    // that builds another panel must not use popup_ for it, since this pointer stays with the
    // first one.
    popup_ = static_cast<MatchTesting::TestPanel*>(panel_->popup.Get());
    // Read before the screen is opened, because the camera then moves to the local player's dog.
    // The podium test compares the end of the pull-back with this position.
    view_ = panel_->gameOverCamera->transform()->position();
    // Quicker podiums, and the material of the crowns not won.
    for (const auto& podium : panel_->podiums) {
      // Shortens the wait: the podiums stop 0.5 + 0.3 + 0.6 = 1.4 s after the shares arrive,
      // against 0.5 + 0.5 + 1.5 = 2.5 s with the default phases. The times passed to Seconds in
      // the tests rest on these values.
      podium->timeToChangeSlowPhase = 0.3f;
      podium->timeToChangeFastPhase = 0.6f;
    }
    panel_->grayScaleMaterial = std::make_shared<engine::Material>("Gray");
  }

  // Four participants, player number p, the local human first; nullptr for `missing`.
  std::array<NetPlayerController*, 4> Players(int missing = -1) {
    // Value-initialised, so the entry of a missing player stays nullptr, which is how the screen
    // learns that this team has no dog to show.
    std::array<NetPlayerController*, 4> players{};
    for (int p = 0; p < 4; ++p) {
      if (p == missing) continue;
      engine::GameObject* dog = engine::GameObject::Create("Dog" + std::to_string(p));
      auto* net = dog->AddComponent<NetPlayerController>();
      net->SetIdentity(p == 0, p, p != 0);
      auto* selector = dog->AddComponent<DogSelector>();
      selector->dogsInfo = MatchTesting::Breeds();
      selector->SetDog(p, p);
      players[static_cast<std::size_t>(p)] = net;
    }
    return players;
  }

  // Build leaves the tree hidden, so it is activated first, then gets the players and last the
  // shares, which start the podiums. A test of a match whose shares do not arrive has to make the
  // first two calls itself.
  void Open(const std::array<float, 4>& shares, int extraBones = 0, int missing = -1) {
    panel_->gameObject()->SetActive(true);
    panel_->SetPlayerNamesAndDogs(Players(missing), extraBones);
    panel_->SetPodiumValues(shares[0], shares[1], shares[2], shares[3]);
  }

  // Turns the order round: CustomOrder gives the team of a slot, this gives the slot of a team.
  // With the order {2, 0, 3, 1}, team 3 is at slot 2. A team not in the order gives the order's
  // size, which for a full order is 4 and past the last podium, so call it after the order is set.
  int SlotOf(int team) const {
    const auto& order = panel_->CustomOrder();
    return static_cast<int>(std::find(order.begin(), order.end(), team) - order.begin());
  }

  // Requests sent with this event key.
  std::vector<Json> Requests(const std::string& key) const {
    // Looks through the requests sent since the test began, whether answered or not, and keeps
    // their order. That is why a test can tell the ad's bonus, grants[1], from the match's pay,
    // grants[0], though both use one event key.
    std::vector<Json> out;
    for (std::size_t i = 0; i < SentCount(); ++i)
      if (Sent(i).value("eventKey", "") == key) out.push_back(Sent(i));
    return out;
  }

  // Counts 30 frames to the second. The cast drops a part of a frame and the added frame makes up
  // for it, so Seconds(0.5f) runs 16 frames and a step due right at the end has had its turn.
  void Seconds(float s) { Frame(static_cast<int>(s * 30) + 1); }

  // First place at level 1 with 5 bones picked up and nothing paid today,
  // up to the moment its pay was claimed.
  void FirstPlacePaid(int gamesForRewarded) {
    FoundMatch(2);
    // A rating of 0 is level 1, where first place pays 40. With the 5 bones picked up the claim is
    // 45, far below that level's daily limit of 800.
    Record().EloPoints = 0;
    Record().bonesticksGainsToday = 0;
    Record().GamesForGameplayRewarded = gamesForRewarded;
    Open({0.4f, 0.3f, 0.2f, 0.1f}, 5);
    Seconds(4.4f);
    // A failed ASSERT leaves only this helper and not the test that called it, so the calling test
    // goes on and its own checks fail as well.
    ASSERT_TRUE(panel_->Paid());
  }

  // Answers every waiting request in order, refusing those with this event key.
  void AnswerAllRefusing(const std::string& key) {
    // Takes the requests from the front, so answers come in the order of sending, and goes on
    // until none waits, including requests sent in reply to an answer. The key is compared with an
    // empty default, so an empty argument refuses only a request without an event key.
    while (Waiting() > 0) {
      const Json request = Json::parse(transport_->pending.front().request);
      if (request.value("eventKey", "") == key)
        AnswerError();
      else
        AnswerOk();
    }
  }

  // Places in this list count from 1, while PlaceBones and PlaceElo take an index from 0: a fourth
  // place is stored as 4 and paid as 3.
  void RecentPlaces(std::vector<int> places) {
    Record().LastMatchesPositions = std::move(places);
    Record().LastMatchDate = DateTime::UtcNow();
  }

  std::shared_ptr<ColorInfo> palette_;
  HUD_GameOverPanel* panel_ = nullptr;
  MatchTesting::TestPanel* popup_ = nullptr;
  engine::Vector3 view_;  // where the closing camera stands
};

TEST_F(ResultsTest, TheOrderIsAPermutationAndEachSlotShowsItsTeam) {
  FoundMatch(2);
  Open({0.4f, 0.3f, 0.2f, 0.1f}, 0, 2);
  std::vector<int> order = panel_->CustomOrder();
  ASSERT_EQ(order.size(), 4u);
  std::sort(order.begin(), order.end());
  EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3}));
  EXPECT_EQ(panel_->playerNames[static_cast<std::size_t>(SlotOf(2))]->text, "Quitter");
  EXPECT_EQ(panel_->PodiumDog(SlotOf(2)), nullptr);
  EXPECT_EQ(panel_->playerNames[static_cast<std::size_t>(SlotOf(1))]->text, "Dog1");
  ASSERT_NE(panel_->PodiumDog(SlotOf(1)), nullptr);
  // PlayerToZoom is a podium slot and not a player number, so it is compared with the slot where
  // the local team 0 ended up.
  EXPECT_EQ(panel_->PlayerToZoom(), SlotOf(0));
  // The panel's colour follows the team and not the slot: team 3 is purple and team 1 blue
  // wherever the random order puts them.
  EXPECT_EQ(panel_->playerScorePanels[static_cast<std::size_t>(SlotOf(3))]->sprite, "GlorpPanelPurple");
  EXPECT_EQ(panel_->playerScorePanels[static_cast<std::size_t>(SlotOf(1))]->sprite, "GlorpPanelBlue");
  // Two humans: no adjustment; the quitter's team still gets a place.
  EXPECT_EQ(panel_->PlayersPositions(), (std::vector<int>{0, 1, 2, 3}));
}

TEST_F(ResultsTest, ANameIsShownAsWritten) {
  FoundMatch(2);
  std::array<NetPlayerController*, 4> players = Players();
  // The label takes the name of the dog's game object. Tags in it must show as plain characters
  // and not format the label or stand for another text, so the expected text is the escaped one.
  players[1]->gameObject()->SetName("<b>Dog1</b><defeatedusers>");
  panel_->gameObject()->SetActive(true);
  panel_->SetPlayerNamesAndDogs(players, 0);
  EXPECT_EQ(panel_->playerNames[static_cast<std::size_t>(SlotOf(1))]->text,
            Zelvo::EscapeRichText("<b>Dog1</b><defeatedusers>"));
}

TEST_F(ResultsTest, ASingleLeadingPlayerGivesAShareToTheStrongestRivalByRecentPlaces) {
  const struct {
    std::vector<int> recent;
    std::array<float, 4> shares;
    std::array<float, 4> expected;
    // Lists teams from first place to last, not the place of each team. Shares of {0.3, 0.1, 0.2,
    // 0.4} give {3, 0, 2, 1}: team 3 is first, the local team 0 second and team 1 last.
    std::vector<int> positions;
  } cases[] = {
      {{1}, {0.4f, 0.3f, 0.2f, 0.1f}, {0.3f, 0.4f, 0.2f, 0.1f}, {1, 0, 2, 3}},
      {{1, 2}, {0.4f, 0.3f, 0.2f, 0.1f}, {0.36f, 0.34f, 0.2f, 0.1f}, {0, 1, 2, 3}},
      {{2}, {0.4f, 0.3f, 0.2f, 0.1f}, {0.4f, 0.3f, 0.2f, 0.1f}, {0, 1, 2, 3}},
      {{}, {0.4f, 0.3f, 0.2f, 0.1f}, {0.4f, 0.3f, 0.2f, 0.1f}, {0, 1, 2, 3}},
      {{1}, {0.3f, 0.4f, 0.2f, 0.1f}, {0.3f, 0.4f, 0.2f, 0.1f}, {1, 0, 2, 3}},      // not leading
      {{1}, {0.4f, 0.2f, 0.2f, 0.2f}, {0.3f, 0.3f, 0.2f, 0.2f}, {0, 1, 2, 3}},      // tied rivals: team 2
      {{1}, {0.4f, 0.1f, 0.2f, 0.3f}, {0.3f, 0.1f, 0.2f, 0.4f}, {3, 0, 2, 1}},      // team 4 strongest
      {{1}, {0.05f, 0.0f, 0.0f, 0.0f}, {0.0f, 0.05f, 0.0f, 0.0f}, {1, 0, 2, 3}},    // never below 0
  };
  // One human in the match is what allows the adjustment. A leader whose recent places are {1}
  // gives 0.1 to the strongest rival, so 0.4 and 0.3 become 0.3 and 0.4; with {1, 2} it is 0.04,
  // and with {2} or no places nothing moves. A leader with only 0.05 gives just that.
  FoundMatch(1);
  for (const auto& c : cases) {
    RecentPlaces(c.recent);
    // The panel stays hidden and gets no players: shares and places are worked out within this
    // call, with no frame run. Each call starts from its own arguments, so one panel serves all
    // the cases.
    panel_->SetPodiumValues(c.shares[0], c.shares[1], c.shares[2], c.shares[3]);
    for (std::size_t i = 0; i < 4; ++i) EXPECT_NEAR(panel_->TeamsResult()[i], c.expected[i], 1e-6f) << i;
    EXPECT_EQ(panel_->PlayersPositions(), c.positions);
  }
}

TEST_F(ResultsTest, TwoHumansAreNeverAdjusted) {
  FoundMatch(2);
  // In a match with one human these places would take 0.1 from the leading 0.4. With two humans
  // the share must stay as it was counted.
  RecentPlaces({1});
  panel_->SetPodiumValues(0.4f, 0.3f, 0.2f, 0.1f);
  EXPECT_FLOAT_EQ(panel_->TeamsResult()[0], 0.4f);
}

TEST_F(ResultsTest, TheTutorialCountGrantsTheWinAndATieRanksTheLocalTeamFirst) {
  panel_->gameObject()->SetActive(true);
  std::array<engine::Transform*, 4> dogs{};
  for (int i = 0; i < 4; ++i) dogs[static_cast<std::size_t>(i)] = engine::GameObject::Create("T")->transform();
  panel_->SetPlayerNamesAndDogs(dogs);
  // The count arrives as a notification and not as a direct call, so the panel has to be listening
  // already. The dogs are set and a frame is run before it is raised.
  Frame();
  // Of 500 in total the player holds 100 and one rival 300, shares of 0.2 and 0.6, so the player
  // would lose without the granted win. The checks need no further frame after the notification.
  GlorpCounter::GlorpMapData map{100, 300, 50, 50, 500};
  Zelvo::Notifications<GlorpCounter::GlorpMapData>::Invoke(UsedEvents::SendGlorpMapData, map);
  EXPECT_EQ(panel_->PlayersPositions()[0], 0);
  EXPECT_GE(panel_->TeamsResult()[0], panel_->TeamsResult()[1]);
}

TEST_F(ResultsTest, TheTutorialFormBooksNothingAndItsCloseRaisesThatTutorialsEnd) {
  const struct {
    HUD_GameOverPanel::Tutorial tutorial;
    const char* heard;
  } cases[] = {{HUD_GameOverPanel::Tutorial::Gameplay, "GameplayTutorial_Finished"},
               {HUD_GameOverPanel::Tutorial::Skills, "SkillTutorial_Finished"}};
  FoundMatch(1);
  for (const auto& c : cases) {
    // A fresh panel for each case, since a closed one stays closed. It keeps the default podium
    // times, so the podiums stop at 2.5 s, the pop-up follows 0.5 s later and an online match
    // would pay 2 s after that, at 5 s. The 6 s run below covers this.
    panel_ = ResultsScreen::Build({palette_, MatchTesting::Breeds(), nullptr, PanelOf<MatchTesting::TestPanel>()});
    // Online this would pay the first place and offer the ad.
    Record().EloPoints = 0;
    // Not zero, so that both a payment and a reset of the day's gains would change the value
    // checked below.
    Record().bonesticksGainsToday = 5;
    Record().GamesForGameplayRewarded = 0;
    // Counted only now because finding the match may itself have sent requests; what matters is
    // that the number does not grow from here on.
    const std::size_t sentBefore = SentCount();
    panel_->SetTutorial(c.tutorial);
    panel_->gameObject()->SetActive(true);
    std::array<engine::Transform*, 4> dogs{};
    for (auto& dog : dogs) dog = engine::GameObject::Create("T")->transform();
    panel_->SetPlayerNamesAndDogs(dogs);
    Frame();
    Zelvo::Notifications<GlorpCounter::GlorpMapData>::Invoke(UsedEvents::SendGlorpMapData,
                                                             GlorpCounter::GlorpMapData{300, 100, 50, 50, 500});
    Seconds(6);
    ASSERT_TRUE(panel_->PopUpStarted());
    EXPECT_FALSE(panel_->Paid());
    EXPECT_EQ(SentCount(), sentBefore) << "a tutorial match sends the backend nothing";
    EXPECT_TRUE(Requests("GRANT_SOFTCOIN").empty());
    EXPECT_EQ(Record().bonesticksGainsToday, 5);
    EXPECT_EQ(Record().GamesForGameplayRewarded, 0);
    EXPECT_FALSE(panel_->MatchWithRewardedAd());
    EXPECT_FALSE(panel_->adsButton->activeSelf());
    EXPECT_FALSE(panel_->softCoinsText->gameObject()->activeSelf());
    EXPECT_FALSE(panel_->victoryPointsText->gameObject()->activeSelf());
    EXPECT_TRUE(panel_->popupButtons->activeSelf());

    // Both endings are listened for, so comparing the whole list shows that this tutorial's end is
    // raised once and the other's not at all.
    std::vector<std::string> heard;
    auto gameplay = Zelvo::Notifications<>::Connect(UsedEvents::GameplayTutorial_Finished,
                                                    Zelvo::Callback<>([&] { heard.push_back("GameplayTutorial_Finished"); }));
    auto skills = Zelvo::Notifications<>::Connect(UsedEvents::SkillTutorial_Finished,
                                                  Zelvo::Callback<>([&] { heard.push_back("SkillTutorial_Finished"); }));
    panel_->CloseTutorialPanel();
    Seconds(1);
    EXPECT_EQ(heard, (std::vector<std::string>{c.heard}));
    EXPECT_TRUE(panel_->PopupClosed());
    EXPECT_EQ(SentCount(), sentBefore);
  }
}

TEST_F(ResultsTest, PodiumsRiseToTheirSharesThenLabelsMedalsAndThePopUpFollow) {
  FoundMatch(2);
  Open({0.5f, 0.25f, 0.25f, 0.0f});
  Seconds(0.5f + 0.3f + 0.6f + 0.2f);
  for (int team = 0; team < 4; ++team) {
    const auto slot = static_cast<std::size_t>(SlotOf(team));
    EXPECT_TRUE(panel_->podiums[slot]->Finished());
    // The block is the podium's first child. Its height runs from minimumPosition 0 to
    // maximumPosition 4, so a share of 0.5 stops at 2, 0.25 at 1 and 0 stays at the bottom.
    const float y = panel_->podiums[slot]->transform()->GetChild(0)->localPosition().y;
    EXPECT_NEAR(y, 4.0f * panel_->TeamsResult()[static_cast<std::size_t>(team)], 1e-3f) << team;
  }
  const auto first = static_cast<std::size_t>(SlotOf(0));
  EXPECT_EQ(panel_->playerScores[first]->text, "50%");
  // The medal goes by place and hangs at the team's slot. Only the first and last places are
  // checked, because teams 1 and 2 are tied at 0.25.
  EXPECT_EQ(panel_->medals[first]->sprite, "Medal1");
  EXPECT_EQ(panel_->medals[static_cast<std::size_t>(SlotOf(3))]->sprite, "Medal4");
  // True already 0.2 s after the podiums stop, before the 0.5 s delay of the pop-up is over: it
  // tells that the sequence has begun, not that the pop-up can be seen.
  EXPECT_TRUE(panel_->PopUpStarted());
  // The camera pulled back to its own view.
  Seconds(4);
  // An exact comparison, so the pull-back has to end on the stored view itself and not merely
  // close to it.
  EXPECT_EQ(panel_->gameOverCamera->transform()->position(), view_);
  EXPECT_TRUE(panel_->playerCanvas[3]->activeSelf());
}

TEST_F(ResultsTest, NoSharesWithinEightSecondsLeavesWithoutPaying) {
  FoundMatch(2);
  panel_->gameObject()->SetActive(true);
  // Players but no shares: SetPodiumValues is left out on purpose, so the 8 s of
  // kLostConnectionSeconds run out within the 9 s. The 3 bones picked up must not be claimed
  // either.
  panel_->SetPlayerNamesAndDogs(Players(), 3);
  Seconds(9);
  EXPECT_FALSE(panel_->PopUpStarted());
  EXPECT_TRUE(Requests("GRANT_SOFTCOIN").empty());
}

TEST_F(ResultsTest, FirstPlacePaysUnderTheDailyLimitAndALateTimeReplyKeepsThatPay) {
  FoundMatch(2);
  Record().EloPoints = 0;  // level 1
  // Ten below the level 1 limit of 800. First place earns 40 + 5 = 45, of which only 800 - 790 =
  // 10 can still be paid, and that cut amount is also what the claim carries.
  Record().bonesticksGainsToday = 790;
  Record().GamesForGameplayRewarded = 3;
  // Dates the 790 as today's gains, so they count against the limit and a time reply from a later
  // day can clear them.
  Record().lastDayBonesticks = DateTime::UtcNow().Date();
  Open({0.4f, 0.3f, 0.2f, 0.1f}, 5);
  Seconds(4.4f);  // podiums 1.4 s, the pop-up 0.5 s later, the pay 2 s after that
  ASSERT_TRUE(panel_->Paid());
  EXPECT_EQ(panel_->FinalSoftCoins(), 10);
  EXPECT_EQ(Record().bonesticksGainsToday, 800);
  // A match without an ad lowers the counter by one; at 3 it is not yet this match's turn to offer
  // one.
  EXPECT_EQ(Record().GamesForGameplayRewarded, 2);
  EXPECT_FALSE(panel_->MatchWithRewardedAd());
  const auto grants = Requests("GRANT_SOFTCOIN");
  ASSERT_EQ(grants.size(), 1u);
  EXPECT_EQ(Attributes(grants[0])["AMOUNT"], 10);
  Seconds(1.6f);
  EXPECT_EQ(panel_->softCoinsText->text, "+10");
  EXPECT_EQ(panel_->victoryPointsText->text, "+20");
  EXPECT_EQ(panel_->crownText->text, "+1");
  EXPECT_TRUE(panel_->popupButtons->activeSelf());

  // The backend's time comes only now, on the next day: the new day keeps this match's pay.
  const std::int64_t tomorrow = (DateTime::UtcNow().Date().AddHours(24 + 12)).ToUnixSeconds() * 1000;
  while (Waiting() > 0) {
    const Json request = Json::parse(transport_->pending.front().request);
    if (request.value("eventKey", "") == "GET_TIME") {
      AnswerOk(Json{{"scriptData", {{"time", tomorrow}}}});
      break;
    }
    AnswerOk();
  }
  // The new day drops the 790 of the day before but not the 10 just paid, so the count is 10 and
  // neither 0 nor 800.
  EXPECT_EQ(Record().bonesticksGainsToday, 10);
}

TEST_F(ResultsTest, FourthPlaceShowsTheRatingLossAndClosingBooksAndSavesThePlace) {
  FoundMatch(2);
  Record().bonesticksGainsToday = 0;
  Record().GamesForGameplayRewarded = 0;
  RecentPlaces({1, 2, 3, 4, 1});
  Open({0.1f, 0.4f, 0.3f, 0.2f}, 2);
  Seconds(6);
  // One bone for the fourth place and the 2 picked up.
  EXPECT_EQ(panel_->FinalSoftCoins(), 3);
  EXPECT_EQ(panel_->victoryPointsText->text, "-18");
  EXPECT_TRUE(panel_->MatchWithRewardedAd());  // none for a while, under the limit
  EXPECT_TRUE(panel_->adsButton->activeSelf());
  // Offering the ad draws a new number of matches to wait until the next offer, from 5 to 15.
  EXPECT_GE(Record().GamesForGameplayRewarded, 5);
  EXPECT_LE(Record().GamesForGameplayRewarded, 15);
  const std::string stored = StoredRecord();
  panel_->OnPopUpClose(false);
  EXPECT_TRUE(panel_->PopupClosed());
  EXPECT_FALSE(popup_->shown);
  // The list holds five places: the new 4 goes on at the end and the oldest, the leading 1, falls
  // out.
  EXPECT_EQ(Record().LastMatchesPositions, (std::vector<int>{2, 3, 4, 1, 4}));
  EXPECT_TRUE(Requests("GRANT_ELO").empty());  // the start already took the fourth place's rating
  const auto last = Requests("UPDATE_LAST_MATCHES");
  ASSERT_EQ(last.size(), 1u);
  EXPECT_EQ(Attributes(last[0])["NEW_MATCH_POSITION"], 4);
  EXPECT_TRUE(Requests("ADD_VICTORY").empty());
  EXPECT_NE(StoredRecord(), stored);  // the bookings were saved
  panel_->OnPopUpClose(false);  // a second close books nothing more
  EXPECT_EQ(Record().LastMatchesPositions.size(), 5u);
}

TEST_F(ResultsTest, FirstPlaceClosingGrantsTheRatingAndTheVictory) {
  FoundMatch(2);
  Open({0.4f, 0.3f, 0.2f, 0.1f});
  Seconds(6);
  // Closes the panel directly, without going through the pop-up, and passes the local player's
  // podium slot.
  panel_->CloseEndGamePanel(panel_->PlayerToZoom());
  const auto elo = Requests("GRANT_ELO");
  ASSERT_EQ(elo.size(), 1u);
  // The match start already booked the fourth place's -18. First place is worth +20, so the grant
  // at the end has to be 20 + 18 = 38 to arrive there.
  EXPECT_EQ(Attributes(elo[0])["AMOUNT"], 38);
  EXPECT_EQ(Record().LastMatchesPositions.back(), 1);
}

TEST_F(ResultsTest, AWatchedRewardedAdPaysTheMultipliedBonusAndTheBonesticksAgain) {
  FoundMatch(2);
  Record().EloPoints = 0;
  Record().bonesticksGainsToday = 0;
  Record().GamesForGameplayRewarded = 0;
  Open({0.4f, 0.3f, 0.2f, 0.1f}, 5);
  Seconds(4.4f);
  ASSERT_TRUE(panel_->Paid());
  EXPECT_EQ(panel_->FinalSoftCoins(), 45);
  EXPECT_TRUE(panel_->MatchWithRewardedAd());
  panel_->RewardedAdClosed(true);
  // The bonus is twice the pay of 45, which adds 90 to the day's gains.
  EXPECT_EQ(Record().bonesticksGainsToday, 45 + 90);
  const auto grants = Requests("GRANT_SOFTCOIN");
  ASSERT_EQ(grants.size(), 2u);
  // The claim is 95, the bonus of 90 and the 5 bones picked up once more. Those 5 are paid but not
  // added to the day's gains, which grew by 90 only.
  EXPECT_EQ(Attributes(grants[1])["AMOUNT"], 95);
  EXPECT_TRUE(panel_->PopupClosed());  // and the results were booked on the way out
  EXPECT_EQ(Record().LastMatchesPositions.back(), 1);
}

// Each claim waits for the backend's answer: a refused pay is taken back
// from the day's gains and shown as nothing, a refused place is logged, and
// until both answers are in the claims are counted as unanswered.
TEST_F(ResultsTest, TheBackendsAnswersToTheClaimsAreSeenAndARefusedPayIsShownAsNothing) {
  engine::LogCapture log;
  FirstPlacePaid(3);
  EXPECT_EQ(panel_->FinalSoftCoins(), 45);
  EXPECT_EQ(panel_->ClaimsUnanswered(), 1);
  // Empty means that no answer has come yet. A refusal is a value that holds false, so further
  // down the tests first check that there is a value and then read it.
  EXPECT_FALSE(panel_->PayAccepted());
  // Answer in order; the pay's is refused.
  AnswerAllRefusing("GRANT_SOFTCOIN");
  ASSERT_TRUE(panel_->PayAccepted());
  EXPECT_FALSE(*panel_->PayAccepted());
  EXPECT_EQ(panel_->FinalSoftCoins(), 0);
  // The 45 were added when the claim was sent, so the refusal has to take them off again or they
  // would use up the day's limit.
  EXPECT_EQ(Record().bonesticksGainsToday, 0);
  // The refusal came before the count-up had finished, so the label must end at the corrected
  // amount and not at the 45 first counted.
  Seconds(1.6f);
  EXPECT_EQ(panel_->softCoinsText->text, "+0");
  EXPECT_TRUE(log.Contains("refused the match's pay of 45 bones"));

  panel_->OnPopUpClose(false);
  // The pay has been answered by now, so the one open claim is the place sent by closing.
  EXPECT_EQ(panel_->ClaimsUnanswered(), 1);
  EXPECT_FALSE(panel_->PlaceAccepted());
  AnswerAllRefusing("UPDATE_LAST_MATCHES");
  EXPECT_EQ(panel_->ClaimsUnanswered(), 0);
  ASSERT_TRUE(panel_->PlaceAccepted());
  EXPECT_FALSE(*panel_->PlaceAccepted());
  EXPECT_TRUE(log.Contains("refused the match's place 1"));
}

// Two dogs at one bonestick: this device counted it, the relay booked it for
// the other. The claim names its match, and the pop-up shows what the
// backend paid, not what this device counted.
TEST_F(ResultsTest, ThePayShownIsTheOneTheBackendAnswered) {
  engine::LogCapture log;
  FirstPlacePaid(3);
  EXPECT_EQ(panel_->FinalSoftCoins(), 45);
  const auto grants = Requests("GRANT_SOFTCOIN");
  ASSERT_EQ(grants.size(), 1u);
  EXPECT_EQ(Attributes(grants[0])["MATCH_ID"], "match-1");
  while (Waiting() > 0) {
    const Json request = Json::parse(transport_->pending.front().request);
    // Only the pay's answer names an amount. With 44 against the 45 claimed, the pay shown and the
    // day's gains both drop by one.
    AnswerOk(request.value("eventKey", "") == "GRANT_SOFTCOIN" ? Json{{"scriptData", {{"bones", 44}}}} : Json::object());
  }
  EXPECT_EQ(panel_->PayAccepted(), std::optional<bool>(true));
  EXPECT_EQ(panel_->FinalSoftCoins(), 44);
  EXPECT_EQ(Record().bonesticksGainsToday, 44);
  Seconds(1.6f);
  EXPECT_EQ(panel_->softCoinsText->text, "+44");
  EXPECT_TRUE(log.Contains("the backend paid 44 bones for the match, not 45"));
}

TEST_F(ResultsTest, ARefusedAdBonusIsTakenBackFromTheDaysGains) {
  engine::LogCapture log;
  FirstPlacePaid(0);  // no ad for a while: this match offers one
  ASSERT_TRUE(panel_->MatchWithRewardedAd());
  // The pay has to be answered before the ad closes, because the bonus uses the same event key:
  // left waiting, it would be refused together with the bonus below.
  AnswerAllRefusing("");  // the pay is accepted
  panel_->RewardedAdClosed(true);
  EXPECT_EQ(Record().bonesticksGainsToday, 45 + 90);
  AnswerAllRefusing("GRANT_SOFTCOIN");  // the bonus is not
  // Of the 135 only the bonus of 90 is taken back; the pay accepted earlier stays.
  EXPECT_EQ(Record().bonesticksGainsToday, 45);
  EXPECT_EQ(panel_->PayAccepted(), std::optional<bool>(true));
  EXPECT_TRUE(log.Contains("refused the ad's bonus of 90 bones"));
  EXPECT_EQ(panel_->ClaimsUnanswered(), 0);
}

TEST_F(ResultsTest, AcceptedClaimsKeepThePayShown) {
  FoundMatch(2);
  Record().EloPoints = 0;
  Record().bonesticksGainsToday = 0;
  Open({0.4f, 0.3f, 0.2f, 0.1f}, 5);
  // Here the answers come after the count-up has ended, and an acceptance that names no amount
  // leaves the counted 45 in place.
  Seconds(6);
  while (Waiting() > 0) AnswerOk();
  EXPECT_EQ(panel_->PayAccepted(), std::optional<bool>(true));
  EXPECT_EQ(panel_->FinalSoftCoins(), 45);
  EXPECT_EQ(panel_->softCoinsText->text, "+45");
  panel_->OnPopUpClose(false);
  while (Waiting() > 0) AnswerOk();
  EXPECT_EQ(panel_->PlaceAccepted(), std::optional<bool>(true));
  EXPECT_EQ(panel_->ClaimsUnanswered(), 0);
}

}  // namespace
