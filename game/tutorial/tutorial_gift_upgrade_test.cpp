// The gift and upgrade tutorial over the home scene as the game builds it,
// on the backend in this process: the victories, the top-up and the upgrade
// are the backend's.

#include "game/tutorial/tutorial_gift_upgrade.h"

#include <gtest/gtest.h>

#include "framework/core/notifications.h"
#include "game/foundation/used_events.h"
#include "game/screens/hud_activity_button.h"
#include "game/screens/hud_main_menu.h"
#include "game/screens/testing/home_fixture.h"
#include "game/screens/upgrade_panels.h"

namespace {

namespace tree = engine::tree;
using engine::UiDriver;

class GiftUpgradeTutorialTest : public HomeSceneFixture {
 protected:
  void SetUp() override {
    HomeSceneFixture::SetUp();
    if (HasFatalFailure()) return;
    tutorial_ = AttachGiftAndUpgradeTutorial(run_.home);
    ASSERT_TRUE(tutorial_);
    run_.home.upgradeDone->speedOfValueIncreaseOnDogAttributes = 1000;
    run_.home.upgradeDone->speedOfValueIncreaseOnSkill = 100;
  }

  // Typed to its end, then its continue button pressed.
  void Continue(int screen) {
    const std::string at = "Tutorial_GiftAndUpgrade/Screen" + std::to_string(screen) + "/Continue";
    ASSERT_TRUE(run_.Until([&] { return Shown(at); }, 900)) << at;
    Click(at);
  }
  void ReportTutorials() {
    for (int id : {1, 2}) Online().TutorialCompleted(id, {});
    Settle();
    ReadBack();
    ASSERT_TRUE(Online().IsTutorialReported(1) && Online().IsTutorialReported(2));
  }
  void Offer() {
    ASSERT_TRUE(run_.home.screen->hooks.offerTutorials);
    run_.home.screen->hooks.offerTutorials();
    Settle();
  }
  // The first gift of the account, a box of the tables for a level-1 dog.
  void OpenTheGift() {
    std::optional<bool> granted;
    Online().GrantLootbox(R"({"dogID":0,"timeGift":1,"softcoins":12,"hardcoins":1,)"
                          R"("dogcards":[{"dogCardID":"DOG_0000","dogCardAmount":2}],)"
                          R"("skillcards":[{"skillCardID":"SKILL_0001","skillCardAmount":1}]})",
                          Zelvo::Callback<bool>([&granted](bool ok) { granted = ok; }));
    Settle();
    ASSERT_EQ(granted, true);
    ReadBack();
    // The gift activity raises it once the opening has shown its last item.
    Zelvo::Raise(UsedEvents::Tutorial_Gift_Opened);
    Settle();
  }
  void LeaveEndScreen(const std::string& parts) {
    const engine::Button* exit = tree::Find<engine::Button>(Root(), "Tutorial_GiftAndUpgrade/EndScreen/Exit/Button");
    ASSERT_TRUE(run_.Until([&] { return UiDriver::IsClickable(exit); }, 300));
    EXPECT_EQ(TextAt("Tutorial_GiftAndUpgrade/EndScreen/Parts"), parts);
    Click("Tutorial_GiftAndUpgrade/EndScreen/Exit/Button");
  }
  // From the end of the gift part up to the upgrade's wait (step 9).
  void WalkToTheUpgrade() {
    Click("Navigation/ShelterTab");
    EXPECT_EQ(tutorial_->CurrentScreen(), 4);
    for (int screen : {4, 5, 6}) Continue(screen);
    EXPECT_TRUE(tutorial_->PlayerMustClickImproveDog());
    Click("Shelter/Content/DogUpgrades/DogRow");
    Continue(8);
    EXPECT_TRUE(tutorial_->PlayerMustImproveDog());
    EXPECT_EQ(tutorial_->CurrentScreen(), 9);
  }

  Tutorial_GiftAndUpgrade_Scripter* tutorial_ = nullptr;
};

TEST_F(GiftUpgradeTutorialTest, ItIsNotOfferedBeforeTutorialsOneAndTwoAreReported) {
  Offer();
  EXPECT_FALSE(tutorial_->Running());
  EXPECT_EQ(Record().DogsData[0].victories, 0) << "no victory asked for";
  ReportTutorials();
  Offer();
  EXPECT_TRUE(tutorial_->Running());
  EXPECT_TRUE(tutorial_->PlayerMustsOpenTheGift());
}

TEST_F(GiftUpgradeTutorialTest, TheGiftPartTopsUpTheGiftsDogAndEndsOnFourOfFive) {
  ReportTutorials();
  const float still = run_.home.screen->giftActivityButton->transform()->localScale().x;
  Offer();
  // Three victories, each answered, before the gift bounces.
  EXPECT_EQ(tutorial_->VictoriesPending(), 0);
  ReadBack();
  EXPECT_EQ(Record().DogsData[0].victories, 3);
  run_.Frames(5);
  EXPECT_NE(tutorial_->GiftScale(), still) << "the gift bounces";
  ASSERT_TRUE(run_.Until([&] { return Shown("Tutorial_GiftAndUpgrade/Screen1"); }, 60));
  EXPECT_NE(TextAt("Tutorial_GiftAndUpgrade/Screen1/Text").find(Record().DogsData[0].name), std::string::npos);
  // The gift button tapped hides the first screen; a second opening skips nothing.
  Zelvo::Raise(UsedEvents::Tutorial_Gift_Onclick);
  Settle();
  EXPECT_FALSE(Shown("Tutorial_GiftAndUpgrade/Screen1"));
  OpenTheGift();
  EXPECT_EQ(tutorial_->CurrentScreen(), 2);
  EXPECT_FLOAT_EQ(tutorial_->GiftScale(), still);
  Zelvo::Raise(UsedEvents::Tutorial_Gift_Opened);
  Settle();
  EXPECT_EQ(tutorial_->CurrentScreen(), 2) << "a second opening moves nothing";
  for (const char* tab : {"Navigation/ShopTab", "Navigation/ShelterTab"})
    EXPECT_FALSE(UiDriver::IsClickable(tree::Find<engine::Button>(Root(), tab))) << tab << " locked before its end";
  // The top-up: the gift's 2 cards are the need, so only the bones go up to 100.
  Continue(2);
  for (const char* tab : {"Navigation/ShopTab", "Navigation/ShelterTab"}) {
    EXPECT_TRUE(UiDriver::IsClickable(tree::Find<engine::Button>(Root(), tab))) << tab << " unlocked by the gift part";
    EXPECT_FALSE(tree::Find(Root(), std::string(tab) + "/DisabledTooltip")->activeSelf()) << tab;
  }
  ReadBack();
  EXPECT_EQ(Online().Currencies().value("DOG_0000", 0), 2);
  EXPECT_EQ(Record().SoftCurrency, 100);
  LeaveEndScreen("4/5");
  EXPECT_TRUE(tutorial_->Running()) << "it waits for the dog centre";
  EXPECT_EQ(tutorial_->CurrentScreen(), 3);
}

TEST_F(GiftUpgradeTutorialTest, TheUpgradePartUpgradesThroughTheScreensAndEndsOnFiveOfFive) {
  ReportTutorials();
  Offer();
  Zelvo::Raise(UsedEvents::Tutorial_Gift_Onclick);
  OpenTheGift();
  Continue(2);
  LeaveEndScreen("4/5");
  WalkToTheUpgrade();
  Click("DogUpgrade/Upgrade");
  EXPECT_FALSE(Shown("Tutorial_GiftAndUpgrade/Screen9")) << "the upgrade press hides it";
  EXPECT_EQ(Record().DogsData[0].level, 2);
  ASSERT_TRUE(run_.Until([&] { return run_.home.upgradeDone->Finished(); }, 600));
  Touch();
  Settle();
  EXPECT_EQ(tutorial_->CurrentScreen(), 10);
  for (int screen : {10, 11, 12, 13, 14}) Continue(screen);
  LeaveEndScreen("5/5");
  EXPECT_FALSE(tutorial_->Running());
}

TEST_F(GiftUpgradeTutorialTest, ARefusedUpgradeIsShownAndTheTutorialWaits) {
  // The upgrade part alone, with the cards but none of the bones on the backend.
  Grant(0, "DOG_0000", 2);
  run_.home.screen->TutorialEnableNavigation();  // as the gift part's end did
  tutorial_->StartUpgradeTutorial(Record().DogsData[0].name, "");
  WalkToTheUpgrade();
  Record().SoftCurrency = 100;  // the device believes it holds the bones
  Click("DogUpgrade/Upgrade");
  EXPECT_EQ(Record().DogsData[0].level, 1);
  EXPECT_EQ(TextAt("DogUpgrade/Refusal"), "The upgrade did not go through. Nothing was spent.");
  EXPECT_EQ(tutorial_->CurrentScreen(), 9) << "it waits for an upgrade that is done";
  EXPECT_TRUE(tutorial_->Running());
  EXPECT_FALSE(Shown("Tutorial_GiftAndUpgrade/Screen10"));
}

}  // namespace
