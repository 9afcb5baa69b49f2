/*
 * Runs the whole shop demo once and looks for lines from its stages in the printout: the goods,
 * the rotation, the purchase and its replay, and the upgrades. It then checks that the data path
 * set beforehand is back in place and that no backend was started there.
 */
#include "game/online/demo/shop_demo.h"

#include <gtest/gtest.h>

#include <sstream>

#include "engine/app/application.h"
#include "framework/core/player_prefs.h"

namespace Net {
namespace {

// The preference store is process-wide: the demo's record is not the next test's.
class ShopDemo : public ::testing::Test {
 protected:
  void SetUp() override { Zelvo::PlayerPrefs::DeleteAll(); }
  void TearDown() override { Zelvo::PlayerPrefs::DeleteAll(); }
};

TEST_F(ShopDemo, WalksTheShopAndLeavesThePlayersFolderAlone) {
  const auto data = std::filesystem::temp_directory_path() / ("shop_demo_player_" + std::to_string(::getpid()));
  engine::Application::SetDataPath(data);
  std::ostringstream out;
  ASSERT_EQ(RunShopDemo(out), 0) << out.str();
  const std::string text = out.str();
  // Each line is searched for in the whole text, so their order is not checked. The times sit on
  // both sides of a slot change: 02:59:59 is slot 0, 03:00:00 is slot 1.
  for (const char* line :
       {"shop    COINS_PACK_1: 100 coins for 1.99 real money (store product com.korvane.glorp.coinspack1)",
        "shelter SHELTER_DOG_1: dog #1 for 2500 bones",
        "server time 2024-03-01T02:59:59Z: slot 0", "server time 2024-03-01T03:00:00Z: slot 1",
        "server time 2024-03-02T00:30:00Z: slot 0", "next refresh 2024-03-01T03:00:00Z",
        "verified and credited by the backend, consumed: yes", "confirmed with the store: yes",
        "the receipt replayed: refused {\"signedData\":\"ALREADY_CREDITED\"}",
        "balances after the replay: bones 0, coins 100", "dog #0 upgraded: yes, level 2",
        "skill card 1 upgraded: yes, level 2", "balances after the upgrades: bones 0, coins 100"})
    EXPECT_NE(text.find(line), std::string::npos) << line << "\n" << text;
  // Its accounts, keys and store ledger were its own.
  EXPECT_EQ(engine::Application::DataPath(), data);
  // A backend run in this folder would have left its database under this name.
  EXPECT_FALSE(std::filesystem::exists(data / "backend.sqlite"));
}

}  // namespace
}  // namespace Net
