/*
 * Runs the whole demonstration into a string stream and judges it three ways: by its return code,
 * by the printed text and by the log captured meanwhile. One test follows the story through the
 * printout, the other compares two runs with each other. Both stop at a non-zero return code and
 * show the printout, since later checks would say little about a run that broke off.
 */
#include "game/tutorial/demo/upgrade_demo.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <string_view>

#include "engine/testing/data_folder.h"
#include "engine/testing/log_capture.h"
#include "game/tutorial/testing/lines_in_order.h"

namespace {

using TutorialTesting::MissingInOrder;

// The demonstration works in a folder under the data folder: each test gets
// a data folder of its own, so tests run side by side never share it.
class UpgradeDemoTest : public ::testing::Test {
 protected:
  // A member of the fixture, so it is made before the test body and lasts until after it; the
  // demonstration finds its data folder in place for the whole run.
  engine::ScopedDataFolder folder_{"upgrade_demo_"};
};

TEST_F(UpgradeDemoTest, TheTutorialUpgradesShopAndForgedAmountsComeInOrderWithoutAWarning) {
  // Made before the run, so that the counts at the end cover everything the demonstration logs.
  engine::LogCapture log;
  std::ostringstream out;
  ASSERT_EQ(UpgradeDemo::RunUpgradeDemo(out), 0) << out.str();
  const std::string text = out.str();
  // Each entry is searched for from the end of the previous match, so a repeated entry needs an
  // occurrence of its own: the two "Forged: BUY_CARD" entries must be met twice, each followed by
  // its refusal. An entry moved in this list can therefore fail although its text is printed.
  // Comparing with an empty string makes a failure name the first entry not found.
  EXPECT_EQ(MissingInOrder(text,
                           {
                               "Tabs before it: ShelterTab greyed",
                               "End screen: \"4/5\"",
                               "End screen: \"5/5\"",
                               "Tab ShelterTab: shown",
                               "Tab ShopTab: shown",
                               "Dog row: ",
                               "Skill row: ",
                               "Skill pop-up shown: ",
                               "sent     UPGRADE_CARD",
                               "answered UPGRADE_CARD: ok",
                               "Skill upgraded panel: shown",
                               "Bones pop-up: 50 bones for ",
                               "sent     CONVERT_SOFT_TO_HARD",
                               "sent     UPGRADE_DOG",
                               "answered UPGRADE_DOG: ok",
                               "Upgrade-done panel: ",
                               "answered UPGRADE_DOG: refused",
                               "Jingle played: no",
                               "MAX",
                               "Pack 0: ",
                               "sent     BuyVirtualGoodsRequest \"BONES_PACK_1\"",
                               "Store: paid and confirmed",
                               "answered BUY_CARD: ok",
                               "answered BUY_CARD: refused {\"CARD_TYPE\":\"SOLD_OUT\"}",
                               "Forged: UPGRADE_DOG",
                               "answered UPGRADE_DOG: refused",
                               "Forged: UPGRADE_CARD",
                               "answered UPGRADE_CARD: refused",
                               "Forged: BUY_CARD",
                               "answered BUY_CARD: refused",
                               "Forged: BUY_CARD",
                               "answered BUY_CARD: refused",
                               "Forged: a second top-up",
                               "answered GRANT_CARD: refused",
                               "Forged: a second top-up",
                               "answered GRANT_SOFTCOIN: refused",
                               "unchanged",
                               "forged refused 6, balances unchanged",
                               "log warnings 0, errors 0",
                               "Every step done",
                           }),
            "")
      << text;
  // The ordered search passes over lines between its entries, so this phrase has to be looked for
  // in the whole text.
  EXPECT_EQ(text.find("NOT REFUSED"), std::string::npos) << text;
  EXPECT_EQ(log.Count(engine::LogLevel::Warning), 0u) << text;
  EXPECT_EQ(log.Count(engine::LogLevel::Error), 0u) << text;
}

TEST_F(UpgradeDemoTest, TwoRunsPrintTheSame) {
  // Both runs share one process and one data folder, so the second also shows that nothing the
  // first left behind changes the printout.
  std::ostringstream first, second;
  ASSERT_EQ(UpgradeDemo::RunUpgradeDemo(first), 0) << first.str();
  ASSERT_EQ(UpgradeDemo::RunUpgradeDemo(second), 0) << second.str();
  EXPECT_EQ(first.str(), second.str());
}

}  // namespace
