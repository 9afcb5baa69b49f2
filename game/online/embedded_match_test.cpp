// A match against computer dogs on the relay embedded in the game: no network
// at all, the relay on the game's clock.

#include <gtest/gtest.h>

#include "engine/app/log.h"
#include "engine/files/assets.h"
#include "engine/testing/log_capture.h"
#include "game/online/game_services.h"
#include "game/online/testing/online_test_support.h"
#include "game/online/testing/realtime_test_support.h"

namespace Net::testing {
namespace {

class EmbeddedMatchTest : public OnlineFixture {
 protected:
  void SetUp() override {
    OnlineFixture::SetUp();
    GameServices::Options backend;
    backend.folder = folder_ / "backend";
    backend.backend.hashStrength = server::HashStrength::Minimum;
    backend.matchmaking.rivalsAfterSeconds = 1;
    backend.relay.script.matchLengthSeconds = kMatchSeconds;
    backend.record = backend.manager = GameServices::Make::No;
    backend_ = GameServices::Start(std::move(backend));
    ASSERT_TRUE(backend_);
  }
  void TearDown() override {
    backend_.reset();
    OnlineFixture::TearDown();
  }
  // Frames until the condition holds, at most a minute of game time.
  template <class F>
  bool FramesUntil(F done) {
    for (int i = 0; i < 1800 && !done(); ++i) Frame();
    return done();
  }

  static std::string Lines(const engine::LogCapture& log) {
    std::string all;
    for (const auto& line : log.Lines()) all += line.text + "\n";
    return all;
  }

  static constexpr double kMatchSeconds = 5;
  std::optional<GameServices> backend_;  // after the fixture's services, and gone before them
};

TEST_F(EmbeddedMatchTest, AComputerOnlyMatchReachesItsResults) {
  engine::LogCapture log;
  auto found = Listen<>("OnMatchFound");
  auto ready = Listen<int, std::vector<int>>("OnNetGameSessionReady");
  auto start = Listen<int, std::vector<int>, PlayerListInfo>("OnNetStartGame");
  auto rivals = Listen<int, int, int>("OnNetAIPlayerConnected");
  auto clocks = Listen<int, std::int64_t>("OnNetClockSync");
  auto results = Listen<int, GlorpMapData>("OnNetGlobalResults");

  manager_->DeviceLoginPlayer({});
  ASSERT_TRUE(FramesUntil([&] { return manager_->IsPlayerAuthenticated(); }));
  manager_->StartMatchmaking(1000);
  ASSERT_TRUE(FramesUntil([&] { return !found->empty(); })) << Lines(log);
  EXPECT_EQ(manager_->SessionInfo().GetPlayerCount(), 1);
  ASSERT_TRUE(FramesUntil([&] { return !ready->empty(); }));
  EXPECT_EQ((*ready)[0], std::make_tuple(1, std::vector<int>{1}));

  manager_->SendPlayerReady(2, {});
  ASSERT_TRUE(FramesUntil([&] { return clocks->size() >= 3; }));
  ASSERT_EQ(start->size(), 1u);
  const PlayerListInfo& roster = std::get<2>((*start)[0]);
  EXPECT_EQ(roster.peerId, (std::vector<std::uint32_t>{1, 2, 3, 4}));
  EXPECT_EQ(roster.GetDogID(1), 2u);
  ASSERT_EQ(rivals->size(), 3u);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(std::get<0>((*rivals)[i]), i + 2);
    EXPECT_EQ(std::get<1>((*rivals)[i]), 1);  // the one human drives them all
  }
  // The relay's clock follows the game's: a second of frames apart.
  EXPECT_NEAR(static_cast<double>(std::get<1>((*clocks)[2]) - std::get<1>((*clocks)[1])), 1000.0, 40.0);

  GlorpMapData counts;
  counts.team1 = 5, counts.team2 = 3, counts.team3 = 2, counts.team4 = 0, counts.total = 10;
  EXPECT_EQ(manager_->SendGlorpData(counts, {}), 0);  // before the end: not taken
  ASSERT_TRUE(FramesUntil([&] { return log.Contains("op 201 before the end of the match"); }));
  EXPECT_TRUE(results->empty());
  const std::int64_t end = std::get<1>((*clocks)[0]) + static_cast<std::int64_t>(kMatchSeconds * 1000);
  ASSERT_TRUE(FramesUntil([&] { return std::get<1>(clocks->back()) >= end; }));
  EXPECT_EQ(manager_->SendGlorpData(counts, {}), 0);
  ASSERT_TRUE(FramesUntil([&] { return !results->empty(); }));
  const GlorpMapData& shares = std::get<1>((*results)[0]);
  EXPECT_EQ(shares.team1, 5000);
  EXPECT_EQ(shares.team2, 3000);
  EXPECT_EQ(shares.team3, 2000);
  EXPECT_EQ(shares.team4, 0);
  // The backend heard the places.
  ASSERT_TRUE(FramesUntil([&] { return log.Contains("results of match"); }));
  EXPECT_TRUE(log.Contains("peer 1 place 1 share 5000"));
  EXPECT_EQ(manager_->DroppedPackets(), 0u);
}

// A glorp-server's relay keeps the shipped match's rules: its length, and
// the floor of the shipped arena's grid and of the glorp texture, which a
// count may not exceed. The game's own relay takes them from the scene.
TEST(RelayRules, AServersDefaultsAreTheShippedMatchs) {
  const auto settings = engine::Assets::LoadJson("Match/MatchSettings");
  const auto arena = engine::Assets::LoadJson("Arenas/Backyard");
  ASSERT_TRUE(settings && arena);
  const server::MatchScriptRules rules;
  EXPECT_EQ(rules.matchLengthSeconds, (*settings)["matchLength"].get<double>());
  EXPECT_EQ(rules.texturePixels,
            (*settings)["glorpTextureWidth"].get<int>() * (*settings)["glorpTextureHeight"].get<int>());
  EXPECT_EQ(rules.gridCells, (*arena)["grid"]["resolutionHorizontal"].get<int>() *
                                 (*arena)["grid"]["resolutionVertical"].get<int>());
  // The relay decides before a client, done waiting, shows its own count.
  EXPECT_LT(rules.countsWaitSeconds + 1, (*settings)["timeFallbackForServerResults"].get<double>());
}

}  // namespace
}  // namespace Net::testing
