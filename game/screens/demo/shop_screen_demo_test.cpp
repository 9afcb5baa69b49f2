/*
 * Runs the shop demonstration end to end and checks its printed text, its exit code and the log,
 * then runs it twice to show that it repeats itself exactly.
 */
#include "game/screens/demo/shop_screen_demo.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>

#include "engine/testing/data_folder.h"
#include "engine/testing/log_capture.h"

namespace {

// The demonstration works in a folder under the data folder: each test gets
// a data folder of its own, so tests run side by side never share it.
class ShopScreenDemoTest : public ::testing::Test {
 protected:
  // Set before the test body, so the demonstration finds this folder as the data path when it
  // starts.
  engine::ScopedDataFolder folder_{"shop_screen_demo_"};
};

TEST_F(ShopScreenDemoTest, ACleanRunBuysWhatTheBackendSellsAndShowsWhatItRefuses) {
  engine::LogCapture log;
  std::ostringstream out;
  ASSERT_EQ(ShopScreenDemo::RunShopScreenDemo(out), 0) << out.str();
  const std::string text = out.str();
  // The balances can be followed through the list: 300 bones and 60 coins become 1300 and 10 after
  // the bone pack, 1300 and 110 after the coin pack, 1100 and 110 after the card, and the refusals
  // leave them there.
  for (const char* line :
       {"Tap: the shop tab", "before the reveal the first pack is shown 0 and not tappable",
        "Pack 0: \"Coin pouch\" (COINS_PACK_1, order 1), x100 for $1.99 at the store",
        "Pack 3: \"Bone bag\" (BONES_PACK_1, order 11), x1000 for 50 Icons/Coins", "Pop-up shown: \"Buy the Bone bag?\"",
        "sent     BuyVirtualGoodsRequest \"BONES_PACK_1\"", "Backend after the bone pack: bones 1300, coins 10",
        "Shop says: \"The purchase was cancelled: nothing was charged.\"", "Store: paid and confirmed",
        "Backend after the paid purchase: bones 1300, coins 110", "x1 for 200 in white, Buy shown",
        "Backend after the card pack: bones 1100, coins 110", "dog offer bought 1 of 1",
        "says \"Sold out: come back at the next refresh.\"", "answered BUY_CARD: refused {\"CARD_TYPE\":\"SOLD_OUT\"}",
        "Shop says: \"You do not have enough coins for this pack.\"",
        "Shop says: \"The purchase was refused: nothing was charged.\"",
        "Backend after the refusals (the backend's values): bones 1100, coins 110", "refusals held: yes",
        "log warnings 0, errors 0", "Every step done"})
    EXPECT_NE(text.find(line), std::string::npos) << line << "\n" << text;
  EXPECT_EQ(log.Count(engine::LogLevel::Warning), 0u) << text;
  EXPECT_EQ(log.Count(engine::LogLevel::Error), 0u) << text;
}

// Both runs share one process and one data folder, so anything the first leaves behind, such as a
// balance, a preference or a moved clock, would show as a difference in the second.
TEST_F(ShopScreenDemoTest, TwoRunsPrintTheSame) {
  std::ostringstream first, second;
  ASSERT_EQ(ShopScreenDemo::RunShopScreenDemo(first), 0) << first.str();
  ASSERT_EQ(ShopScreenDemo::RunShopScreenDemo(second), 0) << second.str();
  EXPECT_EQ(first.str(), second.str());
}

}  // namespace
