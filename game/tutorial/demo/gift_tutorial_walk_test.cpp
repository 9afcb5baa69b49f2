// The scripted walk through the gift-and-upgrade tutorial on the home scene
// as the demonstrations build it, on the backend in this process.

#include "game/tutorial/demo/gift_tutorial_walk.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <sstream>
#include <string>
#include <string_view>

#include "engine/testing/log_capture.h"
#include "game/screens/testing/home_fixture.h"
#include "game/tutorial/testing/lines_in_order.h"

namespace {

using TutorialTesting::MissingInOrder;

// Adds to the home scene the one precondition these tests vary: whether tutorials 1 and 2 are
// reported.
class GiftTutorialWalkTest : public HomeSceneFixture {
 protected:
  void ReportTutorials() {
    // Settling afterwards lets both reports be answered before the walk asks whether they were
    // made.
    for (int id : {1, 2}) Online().TutorialCompleted(id, {});
    Settle();
  }
};

TEST_F(GiftTutorialWalkTest, ItWalksBothPartsToFiveOfFiveOnTheBackendsGrants) {
  ReportTutorials();
  // Set up after the reports, so the counts at the end cover the walk and not its preparation.
  engine::LogCapture log;
  std::ostringstream out;
  GiftTutorialWalk::Result result;
  ASSERT_TRUE(GiftTutorialWalk::Walk(run_, out, {}, &result)) << out.str();
  const std::string text = out.str();
  // An empty answer means that the lines were all found in this order. The list pairs sent
  // requests with their answers and sets the greyed tabs before the unlocked ones, so a step that
  // comes too early fails as surely as a missing one.
  EXPECT_EQ(MissingInOrder(text, {"Tabs before it: ShelterTab greyed",
                                  "ShopTab greyed",
                                  "sent     ADD_VICTORY",
                                  "answered ADD_VICTORY: ok",
                                  "has 3 victories",
                                  "Screen 1: \"",
                                  "The gift button bounces",
                                  "Tap: the gift button",
                                  "sent     GRANT_LOOTBOX",
                                  "answered GRANT_LOOTBOX: ok",
                                  "Gift item: ",
                                  "Tutorial_Gift true",
                                  "Tabs before the part ends: ShelterTab greyed",
                                  "Screen 2: \"",
                                  "Tabs after the gift part: ShelterTab shown ShopTab shown",
                                  "End screen: \"4/5\"",
                                  "Tap: the shelter tab",
                                  "Screen 4: \"",
                                  "Screen 7: \"",
                                  "Tap: the dog's row",
                                  "Screen 9: \"",
                                  "sent     UPGRADE_DOG",
                                  "answered UPGRADE_DOG: ok",
                                  "Upgrade-done panel: level",
                                  "Screen 14: \"",
                                  "End screen: \"5/5\"",
                                  "Tutorial ended"}),
            "")
      << text;
  EXPECT_EQ(text.find("<color="), std::string::npos) << "every screen printed once typed\n" << text;
  EXPECT_EQ(result.victories, 3);
  // The gift's contents are not pinned down; what matters is that at least one card was shown and
  // touched.
  EXPECT_GT(result.giftItems, 0);
  EXPECT_EQ(result.parts, (std::vector<std::string>{"4/5", "5/5"}));
  // The level going from 1 to 2 shows that the upgrade reached the player's record and not just
  // the done panel.
  EXPECT_EQ(result.dogLevelBefore, 1);
  EXPECT_EQ(result.dogLevelAfter, 2);
  EXPECT_EQ(result.bonesAfterTopUp, 100) << "the top-up is level 2's bones";
  EXPECT_EQ(result.refused, 0);
  EXPECT_TRUE(Online().Tutorial_Gift());
  EXPECT_EQ(log.Count(engine::LogLevel::Warning), 0u) << text;
  EXPECT_EQ(log.Count(engine::LogLevel::Error), 0u) << text;
}

// Leaves out ReportTutorials, so the offer is refused and the walk must end before its first part.
TEST_F(GiftTutorialWalkTest, BeforeTutorialsOneAndTwoItIsNotOfferedAndSendsNothing) {
  std::ostringstream out;
  GiftTutorialWalk::Result result;
  EXPECT_FALSE(GiftTutorialWalk::Walk(run_, out, {}, &result));
  // The failure is found in this stream because Walk points the run's own output at it for the
  // length of the call.
  EXPECT_NE(out.str().find("FAILED: the gift tutorial: not offered"), std::string::npos) << out.str();
  // Go copies the trace's count after a failed offer too, so this zero is a real count and not
  // just the field's default.
  EXPECT_EQ(result.requests, 0);
  EXPECT_EQ(Record().DogsData[0].victories, 0);
}

}  // namespace
