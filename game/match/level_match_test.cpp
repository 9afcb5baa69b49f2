/*
 * Drives one match controller through whole scenes with made-up relay packets and stepped frames,
 * then checks the HUD, the notifications raised and the messages sent to the relay. A test builds
 * the scene for a number of humans, sends the first clock, usually starts play directly, and then
 * moves the match by sending later clock times or by letting frames pass without any. Relay time
 * and frame time are separate here: clock packets decide the timer, the cues and the end, while
 * frames run the watchdog, the countdown and the wait for results. Listeners are registered before
 * the step they observe, because they record only what is raised afterwards.
 */
#include "game/match/level_match.h"

#include <gtest/gtest.h>

#include "engine/app/log.h"
#include "engine/objects/world.h"
#include "engine/testing/log_capture.h"
#include "game/match/font_dynamic.h"
#include "game/match/spawner_bonestick.h"
#include "game/match/testing/grid_test_support.h"
#include "game/match/testing/match_test_support.h"

namespace MatchTesting {
namespace {

using Net::testing::Listen;

// Too large for 32 bits, so the tests also exercise the clock as a 64-bit value.
constexpr std::int64_t kStart = 1'800'000'000'000;  // the relay's first clock, UTC ms
// The default matchLength of 120 s in milliseconds; the expected end times and the "02:00" texts
// depend on the two agreeing.
constexpr std::int64_t kLength = 120'000;

class LevelMatchTest : public MatchFixture {
 protected:
  // The number of humans chooses how the floor is counted at the end: 1 takes the grid, 2 or more
  // the glorp texture.
  void Build(int humans) {
    scene_ = BuildScene();
    Frame();
    FoundMatch(humans);
  }
  LevelMatch& Match() { return *scene_.match; }
  // The first clock, then play started at once (as the countdown would).
  void Play() {
    // The clock must come before StartMatch, since it sets the end time: kStart + 120,000. Once
    // play has started the end no longer moves, so tests read EndTimeMs() after this and place
    // their packets relative to it.
    Clock(kStart);
    Match().StartMatch();
    Frame();
  }
  // Runs 30 frames for a second, rounded to whole frames: 2.9 s is 87 frames and 0.2 s is 6. Waits
  // therefore stay at least a few frames away from the limit they test.
  void Seconds(float s) { Frame(static_cast<int>(std::lround(s * 30))); }
  // Stamps n pixels of a team colour into the glorp texture (row by row).
  void Paint(int team, int from, int n) {
    // Writes the exact palette word of the team, because the count recognises a team by its
    // colour. The team index starts at 0, and from + n must stay within the texture.
    const std::uint32_t word = engine::Color32::From(scene_.palette->matchTeamColors[static_cast<std::size_t>(team)]).Word();
    for (int i = from; i < from + n; ++i) scene_.texture->Words()[static_cast<std::size_t>(i)] = word;
  }

  Scene scene_;
};

TEST_F(LevelMatchTest, TheFirstClockStartsTheSceneAndUploadsTheFountains) {
  Build(2);
  engine::GameObject* fountain = engine::GameObject::Create("Fountain");
  auto* font = fountain->AddComponent<FontDynamic>();
  font->fontId = 7;
  font->minTimeOn = 3;
  Match().fonts.push_back(font);
  Match().listFontChanges.push_back({30, 7, Net::FontParameter::MIN_TIME_ON, 5});
  auto cleared = Listen<>("ClearRenderTexture");
  auto loading = Listen<>("DisableLoadingScreen");
  auto intro = Listen<>("StartLevelCameraIntro");

  Clock(kStart);
  EXPECT_EQ(cleared->size(), 1u);
  EXPECT_EQ(loading->size(), 1u);
  EXPECT_EQ(intro->size(), 1u);
  EXPECT_EQ(Match().ServerId(), kRelay);
  EXPECT_EQ(scene_.hud.timer->text, "02:00");
  EXPECT_EQ(scene_.hud.mapNameGroup->alpha(), 1.0f);
  ASSERT_EQ(SentCount(op::kFountainTable), 1u);
  EXPECT_EQ(SentOf(op::kFountainTable)[0]->fields.GetInt(1), 7);
  EXPECT_EQ(SentOf(op::kFountainTable)[0]->fields.GetFloat(4), 3.0f);
  ASSERT_EQ(SentCount(op::kFountainChange), 1u);
  EXPECT_EQ(SentOf(op::kFountainChange)[0]->fields.GetInt(3), 3);

  // Before play the end moves with every packet: the timer keeps the full length.
  Clock(kStart + 4000);
  // The end is the latest packet plus the full length, 4,000 + 120,000 ms after kStart, so time
  // spent in the intro takes nothing from play.
  EXPECT_EQ(Match().EndTimeMs(), kStart + 4000 + kLength);
  EXPECT_EQ(scene_.hud.timer->text, "02:00");
  // Both counts stay at 1: clearing the floor and uploading the tables belong to the first packet
  // alone.
  EXPECT_EQ(cleared->size(), 1u);
  EXPECT_EQ(SentCount(op::kFountainTable), 1u);
}

TEST_F(LevelMatchTest, TheTimerShowsMinutesAndSecondsOfWhatIsLeft) {
  // The cases sit on the edges of truncation: 59,999 ms is "00:59" and not "01:00", 900 ms is
  // already "00:00", and a time past the end is held at zero instead of showing a minus sign.
  struct Case {
    std::int64_t ms;
    const char* text;
  } cases[] = {{65'000, "01:05"}, {120'000, "02:00"}, {3'700, "00:03"}, {900, "00:00"}, {-4'000, "00:00"},
               {59'999, "00:59"}, {0, "00:00"}};
  for (const Case& c : cases) EXPECT_EQ(LevelMatch::TimerText(c.ms), c.text) << c.ms;
}

TEST_F(LevelMatchTest, TheLastSecondsCountDownAndHideTheTimerOnce) {
  Build(2);
  Play();
  const std::int64_t end = Match().EndTimeMs();
  auto positions = Listen<int>("Refresh_Positions_Gameplay");
  // 3,700 ms left truncates to 3 whole seconds, the first value that is counted down; the timer
  // and score panels are hidden in the same step.
  Clock(end - 3700);
  EXPECT_EQ(scene_.hud.timeOut->text, "3");
  EXPECT_EQ(scene_.hud.timeOutGroup->alpha(), 1.0f);
  EXPECT_EQ(Counted(scene_.hud.timerPanel)->disables, 1);
  EXPECT_EQ(Counted(scene_.hud.scorePanel)->disables, 1);
  Clock(end - 3100);  // the same second again
  EXPECT_EQ(Counted(scene_.hud.timerPanel)->disables, 1);
  // kNoLeader lies outside the team indices 0 to 3, so the last announcement before the end names
  // no team.
  ASSERT_FALSE(positions->empty());
  EXPECT_EQ(std::get<0>(positions->back()), LevelMatch::kNoLeader);
  Clock(end - 2200);
  EXPECT_EQ(scene_.hud.timeOut->text, "2");
  Clock(end - 1500);
  EXPECT_EQ(scene_.hud.timeOut->text, "1");
  Clock(end - 900);  // seconds component 0: nothing new
  EXPECT_EQ(scene_.hud.timeOut->text, "1");
}

TEST_F(LevelMatchTest, APacketAlreadyUnderTenSecondsCheersAndTheNextOneStartsRushTime) {
  Build(2);
  Play();
  const std::int64_t end = Match().EndTimeMs();
  auto half = Listen<>("HalfTimeMatch");
  auto rush = Listen<>("RushTimeMatch");
  // Nine seconds left is past several cue thresholds at once, as when the packets between were
  // lost. Half-time still fires, but rush time waits for the following packet.
  Clock(end - 9000);
  EXPECT_EQ(half->size(), 1u);
  EXPECT_TRUE(rush->empty());
  Clock(end - 8000);
  EXPECT_EQ(rush->size(), 1u);
  // Further packets below the thresholds repeat neither cue: each has its own flag that stays set.
  Clock(end - 7000);
  EXPECT_EQ(rush->size(), 1u);
  EXPECT_EQ(half->size(), 1u);
}

TEST_F(LevelMatchTest, ThePacketAtTheEndEndsTheMatchOnceAndLaterOnesOnlyKeepTheTimer) {
  Build(2);
  Play();
  const std::int64_t end = Match().EndTimeMs();
  auto ended = Listen<>("EndMatch");
  // One millisecond before the end is still play although the timer already reads zero; the end
  // itself is inclusive, so the packet at exactly the end time finishes the match.
  Clock(end - 1);
  EXPECT_TRUE(ended->empty());
  EXPECT_FALSE(Match().MatchIsOver());
  Clock(end);
  EXPECT_EQ(ended->size(), 1u);
  EXPECT_TRUE(Match().MatchIsOver());
  EXPECT_EQ(scene_.hud.timer->text, "00:00");
  EXPECT_EQ(scene_.hud.timeOut->text, "0");
  Clock(end + 1000);
  Clock(end + 2000);
  EXPECT_EQ(ended->size(), 1u);
  EXPECT_EQ(scene_.hud.timer->text, "00:00");
}

TEST_F(LevelMatchTest, WithOneRealPlayerTheGridIsCountedAndSentAtOnce) {
  Build(1);
  GridGenerator* grid = GridTesting::MakeGrid(GridTesting::Open(6, 6));
  // Team indices start at 0 while the map's members and the message fields start at 1: team 2 here
  // is team3 and field 3. Field 5 is the total.
  grid->PaintGridPointsInside(grid->Nodes()[0].position, 1.5f, 2);
  Match().grid = grid;
  Play();
  Clock(Match().EndTimeMs());
  const auto counts = SentOf(op::kCounts);
  // No frame has run since the end packet, so the grid count must have been sent from within the
  // handling of that packet.
  ASSERT_EQ(counts.size(), 1u);
  const auto expected = grid->GetGlorpMapData();
  EXPECT_EQ(counts[0]->fields.GetInt(3), expected.team3);
  EXPECT_EQ(counts[0]->fields.GetInt(5), expected.total);
  EXPECT_GT(*expected.team3, 0);
  EXPECT_FALSE(scene_.counter->IsCounting());
}

TEST_F(LevelMatchTest, WithTwoRealPlayersTheTextureIsCountedAndSentWhenTheCountEnds) {
  Build(2);
  Paint(1, 0, 30);
  Paint(3, 100, 12);
  Play();
  Clock(Match().EndTimeMs());
  // Unlike the grid, the texture count takes some frames, so nothing has been sent yet when the
  // end packet returns.
  EXPECT_EQ(SentCount(op::kCounts), 0u);
  EXPECT_TRUE(scene_.counter->IsCounting());
  Frame(3);
  const auto counts = SentOf(op::kCounts);
  ASSERT_EQ(counts.size(), 1u);
  EXPECT_EQ(counts[0]->fields.GetInt(1), 0);
  EXPECT_EQ(counts[0]->fields.GetInt(2), 30);
  EXPECT_EQ(counts[0]->fields.GetInt(4), 12);
  // The total is the sum of the team pixels, 30 + 12 = 42, and leaves out the unpainted part of
  // the texture.
  EXPECT_EQ(counts[0]->fields.GetInt(5), 42);
}

// Three and four humans count the texture as two do, and a relay that never
// answers still opens the results from that count.
class LevelMatchHumansTest : public LevelMatchTest, public ::testing::WithParamInterface<int> {};

TEST_P(LevelMatchHumansTest, TheTextureIsCountedSentAndShownWithoutResults) {
  Build(GetParam());
  // The two ranges, 0 to 19 and 50 to 69, do not overlap, so each team has 20 of 40 pixels and a
  // share of 0.5.
  Paint(0, 0, 20);
  Paint(2, 50, 20);
  Play();
  Clock(Match().EndTimeMs());
  EXPECT_TRUE(scene_.counter->IsCounting());
  Frame(3);
  const auto counts = SentOf(op::kCounts);
  ASSERT_EQ(counts.size(), 1u);
  EXPECT_EQ(counts[0]->fields.GetInt(1), 20);
  EXPECT_EQ(counts[0]->fields.GetInt(3), 20);
  EXPECT_EQ(counts[0]->fields.GetInt(5), 40);
  Seconds(Match().timeFallbackForServerResults + 0.5f);
  EXPECT_TRUE(Match().GameOverPanelEnabled());
  EXPECT_FALSE(Match().ResultsFromServer());
  EXPECT_FLOAT_EQ(scene_.results->shares[0], 0.5f);
  EXPECT_FLOAT_EQ(scene_.results->shares[2], 0.5f);
}

// Two humans are covered by the plain tests above. Deriving from the fixture does not run those
// again; only the parameterised test runs for 3 and 4.
INSTANTIATE_TEST_SUITE_P(Humans, LevelMatchHumansTest, ::testing::Values(3, 4));

TEST_F(LevelMatchTest, TheRelaysResultsOpenTheResultsScreenWithItsShares) {
  Build(2);
  Play();
  Match().PlayerGetBone();
  Match().PlayerGetBone();
  Clock(Match().EndTimeMs());
  // The relay's shares are ten-thousandths: 5000 becomes 0.5 and 2000 becomes 0.2. Nothing was
  // painted, so these values cannot come from the local count.
  Results(5000, 3000, 2000, 0);
  Frame();
  EXPECT_TRUE(Match().GameOverPanelEnabled());
  EXPECT_TRUE(Match().ResultsFromServer());
  EXPECT_TRUE(scene_.results->gameObject()->activeSelf());
  EXPECT_EQ(scene_.results->podiumCalls, 1);
  EXPECT_FLOAT_EQ(scene_.results->shares[0], 0.5f);
  EXPECT_FLOAT_EQ(scene_.results->shares[2], 0.2f);
  EXPECT_EQ(scene_.results->bones, 2);
  EXPECT_TRUE(Match().camerasAndSpots->activeSelf());
  Frame(30);
  EXPECT_EQ(scene_.results->podiumCalls, 1);  // opened once
}

TEST_F(LevelMatchTest, ResultsAloneEndTheMatchWithoutTheEndSteps) {
  Build(2);
  Play();
  auto ended = Listen<>("EndMatch");
  // The results arrive with no clock packet at the end time, so they alone must close the match
  // and open the screen.
  Results(2500, 2500, 2500, 2500);
  Frame();
  EXPECT_TRUE(Match().MatchIsOver());
  EXPECT_TRUE(Match().GameOverPanelEnabled());
  EXPECT_TRUE(ended->empty());
  // The match is already over, so a packet past the end must not run the end steps belatedly.
  Clock(Match().EndTimeMs() + 10);
  EXPECT_TRUE(ended->empty());
}

TEST_F(LevelMatchTest, WithoutResultsThePodiumFallsBackToThePixelCount) {
  Build(2);
  Paint(0, 0, 100);
  Paint(2, 200, 300);
  Play();
  Clock(Match().EndTimeMs());
  // The waits add up to 3.1 s, less than the header's default fallback of 5, so this test depends
  // on the scene setting a shorter one. The podium then shows 100 / 400 = 0.25 and 300 / 400 =
  // 0.75.
  Seconds(2.9f);
  Seconds(0.2f);
  ASSERT_TRUE(Match().GameOverPanelEnabled());
  EXPECT_FALSE(Match().ResultsFromServer());
  EXPECT_FLOAT_EQ(scene_.results->shares[0], 0.25f);
  EXPECT_FLOAT_EQ(scene_.results->shares[2], 0.75f);
  EXPECT_FLOAT_EQ(scene_.results->shares[1], 0.0f);
}

TEST_F(LevelMatchTest, WithoutResultsOrAPixelCountThePodiumShowsTheGrid) {
  Build(1);
  GridGenerator* grid = GridTesting::MakeGrid(GridTesting::Open(6, 6));
  // Two teams are painted around the first and last of the 36 nodes. With one human the texture is
  // not counted, so the grid is the only source left for the shares.
  grid->PaintGridPointsInside(grid->Nodes()[0].position, 1.1f, 0);
  grid->PaintGridPointsInside(grid->Nodes()[35].position, 1.1f, 3);
  Match().grid = grid;
  Play();
  Clock(Match().EndTimeMs());
  Seconds(3.1f);
  ASSERT_TRUE(Match().GameOverPanelEnabled());
  const auto counts = grid->GetGlorpMapData();
  EXPECT_FLOAT_EQ(scene_.results->shares[0], static_cast<float>(*counts.team1) / static_cast<float>(*counts.total));
  EXPECT_FLOAT_EQ(scene_.results->shares[3], static_cast<float>(*counts.team4) / static_cast<float>(*counts.total));
  EXPECT_GT(scene_.results->shares[0], 0.0f);
}

TEST_F(LevelMatchTest, AnEmptyFloorGivesSharesOfZeroNotNotANumber) {
  Build(2);
  Play();
  Clock(Match().EndTimeMs());
  Seconds(3.1f);
  ASSERT_TRUE(Match().GameOverPanelEnabled());
  // With nothing painted the total is 0, and a plain 0 / 0 would be not-a-number, which also fails
  // this comparison.
  for (float share : scene_.results->shares) EXPECT_EQ(share, 0.0f);
  const auto shares = LevelMatch::Shares({0, 0, 0, 0, 0}, false);
  for (float share : shares) EXPECT_FALSE(std::isnan(share));
  // Shares from the relay with a team missing count it as 0.
  const auto partial = LevelMatch::Shares({10000, std::nullopt, std::nullopt, std::nullopt, std::nullopt}, true);
  EXPECT_EQ(partial[0], 1.0f);
  EXPECT_EQ(partial[1], 0.0f);
}

// An outage the relay session survives (up to its 12 s) keeps the match.
TEST_F(LevelMatchTest, TheWatchdogLeavesAMatchWhoseClockStoppedLongerThanASessionOutage) {
  engine::LogCapture log;
  Build(2);
  Play();
  // Slightly more than the 12 s a session outage can last, and well below the 30 s watchdog.
  Seconds(12.5f);
  EXPECT_FALSE(Match().MatchIsOver());
  // This packet restarts the watchdog. Without that, the 12.5 s already waited plus the next 29.9
  // s would have ended the match before the check.
  Clock(kStart + 12000);
  Seconds(LevelMatch::kWatchdogSeconds - 0.1f);
  EXPECT_FALSE(Match().MatchIsOver());
  Seconds(0.2f);
  EXPECT_TRUE(Match().MatchIsOver());
  EXPECT_TRUE(Match().Abandoned());
  EXPECT_TRUE(log.Contains("no clock from the relay"));
  // An abandoned match has no results to show: no screen on the local count,
  // so no claim for a place the relay never gave.
  Seconds(Match().timeFallbackForServerResults + 1);
  EXPECT_FALSE(scene_.results->gameObject()->activeSelf());
}

// A session lost mid-play that gets back in: the match goes on with this
// player's dog as it was, the rival it drives stays its own, and the
// returning clock holds the watchdog off again.
TEST_F(LevelMatchTest, ASessionLostMidPlayThatGetsBackInKeepsTheMatchAndItsDog) {
  Build(2);
  MatchFixture::Roster({0, 1, 2, 3});
  Rivals({{3, 1, 4, 5}, {4, 2, 6, 7}});
  Play();
  engine::Transform* mine = scene_.roster->GetPlayer(0);
  ASSERT_NE(mine, nullptr);
  Seconds(5);
  relay_.Events().Lost("the relay ended the session or was lost");
  Frame(2);
  ASSERT_EQ(relay_.opened.size(), 2u);  // a new connection, the same token
  EXPECT_EQ(relay_.opened[1].token, relay_.opened[0].token);
  // About 20 s have now passed since the last clock, counting the 5 s before the loss, so the
  // watchdog has not yet run out.
  Seconds(15);
  EXPECT_FALSE(Match().MatchIsOver());
  relay_.Accept(1, {1, 2});
  Frame();
  Clock(kStart + 20000);
  // Another 29 s is only allowed because the returning clock reset the wait; counted from the
  // first clock it would be about 49 s.
  Seconds(LevelMatch::kWatchdogSeconds - 1);
  EXPECT_FALSE(Match().MatchIsOver());
  EXPECT_FALSE(Match().Abandoned());
  // The same pointer as before the loss: the dog was kept, not removed and spawned again.
  EXPECT_EQ(scene_.roster->GetPlayer(0), mine);
  EXPECT_TRUE(mine->gameObject()->GetComponent<NetPlayerController>()->IsPlayer());
  EXPECT_TRUE(scene_.roster->GetPlayer(2)->gameObject()->GetComponent<NetPlayerController>()->IsPlayer());
  EXPECT_NE(scene_.roster->GetPlayer(1), nullptr);  // the other was never heard leaving
}

// A relay that keeps the session but never sends a clock: the match is
// left once the relay's longest wait for the players and the watchdog are over.
TEST_F(LevelMatchTest, ARelayThatNeverSendsAClockIsLeftToo) {
  engine::LogCapture log;
  Build(2);
  // The limit is 15 + 30 = 45 s, and the waits stop at 44.8 s and then 45.2 s. The session stays
  // open throughout, so the 10 s limit for a lost one does not apply.
  Seconds(LevelMatch::kFirstClockWaitSeconds - 0.2f);
  EXPECT_FALSE(Match().MatchIsOver());
  Seconds(0.4f);
  EXPECT_TRUE(Match().MatchIsOver());
  EXPECT_TRUE(Match().Abandoned());
  EXPECT_TRUE(log.Contains("no clock from the relay"));
  Seconds(Match().timeFallbackForServerResults + 1);
  EXPECT_FALSE(scene_.results->gameObject()->activeSelf());
}

// Once the first clock came, the clock runs every second before play too.
TEST_F(LevelMatchTest, AClockThatStopsBeforePlayLeavesTheMatchAfterTheWatchdog) {
  Build(2);
  Clock(kStart);
  Frame();
  // Play never starts here; after the first clock the limit is the watchdog's 30 s, no longer the
  // 45 s allowed for that first packet.
  Seconds(LevelMatch::kWatchdogSeconds - 0.2f);
  EXPECT_FALSE(Match().MatchIsOver());
  Seconds(0.4f);
  EXPECT_TRUE(Match().Abandoned());
}

TEST_F(LevelMatchTest, AfterAPauseTwoSecondsWithoutAClockAreEnough) {
  Build(2);
  Play();
  engine::World::Get().SetPaused(true);
  Frame();
  EXPECT_TRUE(Counted(scene_.hud.loadingPanel)->gameObject()->activeSelf());
  EXPECT_EQ(scene_.hud.loadingGroup->alpha(), 1.0f);
  engine::World::Get().SetPaused(false);
  // Just over the 2 s limit that holds after a pause; without the pause the match would wait 30 s.
  Seconds(2.1f);
  EXPECT_TRUE(Match().MatchIsOver());
}

TEST_F(LevelMatchTest, ATutorialHasNoWatchdogAndNoPauseOverlay) {
  engine::LogCapture log;
  Build(2);
  // Set before play and before the pause, as both the overlay and the watchdog depend on it.
  Match().tutorialMatch = true;
  Play();
  engine::World::Get().SetPaused(true);
  Frame();
  EXPECT_EQ(scene_.hud.loadingGroup->alpha(), 0.0f);
  EXPECT_TRUE(log.Contains("Resume game at "));
  engine::World::Get().SetPaused(false);
  // Six times the 2 s that would end an ordinary match after a pause.
  Seconds(12);
  EXPECT_FALSE(Match().MatchIsOver());
}

TEST_F(LevelMatchTest, TheOverlayGoesWithAClockHalfASecondAfterTheResume) {
  Build(2);
  Play();
  engine::World::Get().SetPaused(true);
  Frame();
  engine::World::Get().SetPaused(false);
  // A packet right after the resume leaves the overlay up. It takes a packet at least half a
  // second later to remove it, which the 0.6 s wait below provides.
  Clock(kStart + 1000);
  EXPECT_EQ(Counted(scene_.hud.loadingPanel)->disables, 0);
  Seconds(0.6f);
  Clock(kStart + 2000);
  EXPECT_EQ(Counted(scene_.hud.loadingPanel)->disables, 1);
}

TEST_F(LevelMatchTest, LosingTheRelayBeforePlayReturnsToTheMainMenu) {
  engine::LogCapture log;
  Build(2);
  Seconds(15);  // the relay still gathering the players: no clock yet, but the session is there
  EXPECT_FALSE(Match().MatchIsOver());
  relay_.Events().Lost("the relay is gone");
  Frame();
  // The 10 s limit counts from the loss, not from the start of the scene: the 15 s before it do
  // not matter. The total also stays under the 45 s first-clock limit, so the logged reason can
  // only be the lost session.
  Seconds(9.8f);
  EXPECT_FALSE(Match().MatchIsOver());
  Seconds(0.4f);
  EXPECT_TRUE(Match().MatchIsOver());
  EXPECT_TRUE(log.Contains("the relay was lost before play"));
  EXPECT_TRUE(Match().Abandoned());
  Seconds(5);
  EXPECT_FALSE(scene_.results->gameObject()->activeSelf());
}

TEST_F(LevelMatchTest, TheLiveRankingFollowsTheMatchsQuicksort) {
  // The order lists the teams from the lowest count to the highest, so the last one leads. The
  // tied cases pin the exact quicksort: for four equal counts a stable sort would give 0, 1, 2, 3
  // and make team 3 the leader instead of team 1.
  struct Case {
    std::array<int, 4> counts;
    std::array<int, 4> order;
  } cases[] = {
      {{5, 5, 5, 5}, {2, 3, 0, 1}},
      {{5, 5, 0, 0}, {2, 3, 0, 1}},
      {{0, 0, 5, 5}, {1, 0, 3, 2}},
      {{1, 2, 3, 4}, {0, 1, 2, 3}},
      {{9, 1, 7, 3}, {1, 3, 2, 0}},
  };
  for (const Case& c : cases) {
    std::array<LevelMatch::TeamCount, 4> teams;
    for (int i = 0; i < 4; ++i) teams[static_cast<std::size_t>(i)] = {i, c.counts[static_cast<std::size_t>(i)]};
    // Both bounds are inclusive: 0 and 3 cover the four entries.
    LevelMatch::SortTeams(teams, 0, 3);
    std::array<int, 4> order;
    for (int i = 0; i < 4; ++i) order[static_cast<std::size_t>(i)] = teams[static_cast<std::size_t>(i)].first;
    EXPECT_EQ(order, c.order) << c.counts[0] << c.counts[1] << c.counts[2] << c.counts[3];
  }
}

TEST_F(LevelMatchTest, DuringPlayTheLeaderIsAnnouncedFromTheGrid) {
  Build(2);
  GridGenerator* grid = GridTesting::MakeGrid(GridTesting::Open(6, 6));
  grid->PaintGridPointsInside(grid->Nodes()[0].position, 1.5f, 1);
  Match().grid = grid;
  auto positions = Listen<int>("Refresh_Positions_Gameplay");
  Seconds(1);
  EXPECT_TRUE(positions->empty());  // not before play
  Play();
  // Longer than the default 0.5 s between grid refreshes, so at least one ranking has run since
  // play started.
  Seconds(0.6f);
  ASSERT_FALSE(positions->empty());
  EXPECT_EQ(std::get<0>(positions->back()), 1);
}

TEST_F(LevelMatchTest, TheCountdownStartsPlayAndTheBonestickSchedule) {
  Build(2);
  engine::GameObject* point = engine::GameObject::Create("Point");
  auto* spawner = point->AddComponent<Spawner_Bonestick>();
  spawner->spawnerID = 4;
  spawner->spawnerGroupID = 1;
  Match().bonestickSpawners.push_back(spawner);
  // In field order: group 1, activation after 5 s with up to 1 s delay, deactivation after 20 s
  // with up to 2 s delay, at most 3 biscuits.
  Match().listBonestickGroupChanges.push_back({1, 5, 1, 20, 2, 3});
  // Two entries share the time 0.5 s and the third is due at 5 s; their different minimums, 2, 3
  // and 1, tell them apart in the messages.
  Match().listBonestickSpawnerChanges = {{0.5f, 2, 4}, {0.5f, 3, 5}, {5, 1, 2}};
  auto countdown = Listen<>("StartCountdown");
  auto started = Listen<>("StartMatch");
  Clock(kStart);
  Zelvo::Notifications<>::Invoke("OnFinishedLevelCameraIntro");
  EXPECT_EQ(Counted(scene_.hud.mapNamePanel)->disables, 1);
  // The countdown waits 0.5 s and then steps once a second, so the checks fall just after each
  // step is due, at about 0.55, 1.55, 2.55 and 3.6 s.
  Seconds(0.55f);
  ASSERT_EQ(countdown->size(), 1u);
  EXPECT_EQ(scene_.hud.countdown->text, "3");
  EXPECT_EQ(Counted(scene_.hud.bonesPanel)->enables, 1);
  Seconds(1);
  EXPECT_EQ(scene_.hud.countdown->text, "2");
  Seconds(1);
  EXPECT_EQ(scene_.hud.countdown->text, "1");
  EXPECT_TRUE(started->empty());
  Seconds(1.05f);
  EXPECT_EQ(scene_.hud.countdown->text, "GLORP!");
  ASSERT_EQ(started->size(), 1u);
  EXPECT_TRUE(Match().MatchStarted());
  EXPECT_EQ(SentCount(op::kGroupTiming), 1u);
  EXPECT_EQ(SentOf(op::kSpawnerTable).at(0)->fields.GetInt(1), 4);
  // Two entries due together go out on two frames, in list order.
  while (SentCount(op::kRespawnInterval) == 0) Frame();
  EXPECT_EQ(SentOf(op::kRespawnInterval).at(0)->fields.GetFloat(1), 2.0f);
  Frame();
  ASSERT_EQ(SentCount(op::kRespawnInterval), 2u);
  EXPECT_EQ(SentOf(op::kRespawnInterval).at(1)->fields.GetFloat(1), 3.0f);
  Seconds(1.2f);
  EXPECT_EQ(scene_.hud.countdownGroup->alpha(), 0.0f);
  // Brings play to a little under 6 s, past the third entry's 5 s. Entry times count from the
  // start of play, not from the previous entry.
  Seconds(4);
  EXPECT_EQ(SentCount(op::kRespawnInterval), 3u);
}

TEST_F(LevelMatchTest, StartSpotsOutsideTheArenaAreRefused) {
  engine::LogCapture log;
  Build(2);
  Roster({0, 1, 2, 3});
  // The position in the list is the player and the value is the spot: player 0 goes to spot 3 and
  // player 1 to spot 2.
  FourValues(op::kStartSpots, {3, 2, 1, 0});
  NetPlayersController& roster = *scene_.roster;
  ASSERT_NE(roster.GetPlayer(0), nullptr);
  EXPECT_EQ(roster.GetPlayer(0)->position(), engine::Vector3(10, 0, -10));
  EXPECT_EQ(roster.GetPlayer(1)->position(), engine::Vector3(-10, 0, -10));
  // Spot 9 is refused rather than clamped, so player 1 stays where spot 2 put it, while player 0's
  // valid spot 0 in the same list is still applied.
  Match().OnChangePlayersPosition({0, 9, -1, 0});
  EXPECT_EQ(roster.GetPlayer(0)->position(), engine::Vector3(-10, 0, 10));
  EXPECT_EQ(roster.GetPlayer(1)->position(), engine::Vector3(-10, 0, -10));
  EXPECT_TRUE(log.Contains("start spot 9 of player 1 is not in the arena"));
}

TEST_F(LevelMatchTest, PlayAgainLooksForAMatchAtThePlayersRatingAndListensOnce) {
  Build(2);
  Record().EloPoints = 1234;
  const std::size_t before = Zelvo::Notifications<>::ListenerCount("OnMatchFound");
  Match().PlayAgain();
  Match().PlayAgain();
  // Two calls add one listener; a second one would handle the same found match twice.
  EXPECT_EQ(Zelvo::Notifications<>::ListenerCount("OnMatchFound"), before + 1);
  bool asked = false;
  // Other requests may have been sent too, so the list is searched for matchmaking ones. A missing
  // skill reads as -1 and fails, and the flag keeps the test from passing when no such request was
  // sent.
  for (std::size_t i = 0; i < SentCount(); ++i) {
    const Json request = Sent(i);
    if (request.value("@class", "") == ".MatchmakingRequest" || request.contains("matchShortCode")) {
      EXPECT_EQ(request.value("skill", -1), 1234);
      asked = true;
    }
  }
  EXPECT_TRUE(asked);
}

}  // namespace
}  // namespace MatchTesting
