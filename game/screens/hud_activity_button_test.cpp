/*
 * Drives the care buttons and the gift button through a scripted server clock and checks what a
 * player would see. A test makes its button with Make, switches it with EnableButton, writes a
 * last-served time or a victory count into the record of dog 1, and lets a frame pass so that the
 * countdown is written. Expected texts follow from the distance between that stored time and the
 * server's time, so the moment set in SetUp matters to the gift's midnight test. A label that
 * keeps its old text is also a result here: it shows that a countdown has stopped.
 */
#include "game/screens/hud_activity_button.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/ui/tree.h"
#include "framework/core/game.h"
#include "game/foundation/blackboard_variables.h"
#include "game/foundation/global_variables.h"
#include "game/online/testing/online_test_support.h"

namespace {

namespace tree = engine::tree;

// A care button as the home scene has it: its own image and button, the
// badges, the countdown, the icon with its second button.
class ActivityButtonTest : public Net::testing::ScriptedFixture {
 protected:
  void SetUp() override {
    ScriptedFixture::SetUp();
    // 2026-12-27 23:49:59 UTC.
    SetServerTime(1798415399000);
    // The needs and victories below are written to Dog(1), so that dog must be the selected one.
    Record().SelectedDog = 1;
  }

  template <class Button>
  Button* Make(EnumKorvane::DogActivities type) {
    auto* button = MakeActivityButton<Button>(nullptr, "ActivityButton", type, "", grey);
    Frame();  // awake, with the timer shown once served
    return button;
  }

  // Stored times are placed relative to the server's clock, which SetUp fixes, and not to the
  // machine's own.
  Zelvo::DateTime Now() const { return manager_->ServerTimeNow(); }
  // The countdown's text once the button has had a frame.
  std::string Shown(HUD_ActivityButton* button) {
    Frame();
    return button->timerText->text;
  }

  // The tests compare materials by pointer, so the button must be given this same object.
  engine::MaterialPtr grey = std::make_shared<engine::Material>("GreyScale");
};

TEST_F(ActivityButtonTest, AServedNeedCountsDownToItsDueTime) {
  auto* food = Make<HUD_ActivityButton>(EnumKorvane::DogActivities::FOOD);
  food->EnableButton(false, false);
  // Half a second over each, as the clock moves on with the frame.
  const struct {
    Zelvo::TimeSpan left;
    const char* text;
  } cases[] = {
      {Zelvo::TimeSpan::FromSeconds(26 * 3600 + 5 * 60 + 0.5), "26h 5min"},
      {Zelvo::TimeSpan::FromSeconds(3 * 3600 + 0.5), "3h"},
      {Zelvo::TimeSpan::FromSeconds(59 * 60 + 59.5), "59min"},
      {Zelvo::TimeSpan::FromSeconds(42.5), "42s"},
  };
  for (const auto& c : cases) {
    // The due time is the last meal plus hoursHungry. Taking those hours off here leaves exactly
    // c.left to run, whatever the constant's value. For 59 minutes 59.5 seconds the label reads
    // "59min": the seconds are dropped, not rounded up.
    Dog(1).healthState.lastFeed = Now() + c.left - Zelvo::TimeSpan::FromHours(GlobalVariables::hoursHungry);
    EXPECT_EQ(Shown(food), c.text);
  }
  // Due already: the label keeps its last text until the home screen refreshes the button.
  Dog(1).healthState.lastFeed = Now() - Zelvo::TimeSpan::FromHours(GlobalVariables::hoursHungry + 1);
  // The need was due an hour ago. The label is neither cleared nor rewritten, and Available stays
  // false, since time running out does not call EnableButton.
  EXPECT_EQ(Shown(food), "42s");
  EXPECT_FALSE(food->Available());
}

TEST_F(ActivityButtonTest, EachNeedFollowsItsOwnTimeAndNoCountdownRunsWhileAvailable) {
  const struct {
    EnumKorvane::DogActivities type;
    // A pointer to member lets one loop write a different time for each need. A button that
    // followed the wrong field would not show the expected minute.
    Zelvo::DateTime DogHealth::*last;
    float hours;
  } cases[] = {
      {EnumKorvane::DogActivities::WATER, &DogHealth::lastDrink, GlobalVariables::hoursThirsty},
      {EnumKorvane::DogActivities::WASH, &DogHealth::lastWash, GlobalVariables::hoursDirty},
      {EnumKorvane::DogActivities::EXERCISE, &DogHealth::lastExercise, GlobalVariables::hoursOutOfFit},
  };
  for (const auto& c : cases) {
    auto* button = Make<HUD_ActivityButton>(c.type);
    button->EnableButton(false, false);
    // 90.5 seconds are left, which is one whole minute, so "1min" is shown without the seconds.
    Dog(1).healthState.*c.last = Now() + Zelvo::TimeSpan::FromSeconds(90.5) - Zelvo::TimeSpan::FromHours(c.hours);
    EXPECT_EQ(Shown(button), "1min") << static_cast<int>(c.type);
    button->EnableButton(true, false);
    // The text is emptied by hand, so a countdown still running would fill it again in the next
    // frame and be noticed.
    button->timerText->text = "";
    EXPECT_EQ(Shown(button), "") << "the timer is hidden while the activity is available";
  }
}

TEST_F(ActivityButtonTest, AvailableAndServedShowTheirBadges) {
  auto* water = Make<HUD_ActivityButton>(EnumKorvane::DogActivities::WATER);
  Frame();
  // The second true checks the way back: everything the served state changed has to be undone.
  for (bool available : {true, false, true}) {
    water->EnableButton(available, false);
    EXPECT_EQ(water->Available(), available);
    EXPECT_EQ(water->notification->activeSelf(), available);
    EXPECT_EQ(water->tick->activeSelf(), !available);
    EXPECT_EQ(water->timer->activeSelf(), !available);
    EXPECT_EQ(water->ButtonImage()->enabled(), available) << "the button's own image";
    EXPECT_EQ(water->OwnButton()->interactable, available);
    // The icon's button works the opposite way to the button's own: it can be pressed while the
    // need is served.
    EXPECT_EQ(water->iconButton->enabled(), !available);
    EXPECT_EQ(water->iconButton->interactable, !available);
    EXPECT_EQ(water->activityIcon->material() == grey, !available);
  }
}

TEST_F(ActivityButtonTest, TheGiftCountsDownToTheNextServerDay) {
  auto* gift = Make<HUD_ActivityGiftButton>(EnumKorvane::DogActivities::GIFT);
  Frame();
  gift->EnableButton(false, false);
  // Unlike the care button, which hides its own image when served, the gift is checked for the
  // grey material.
  EXPECT_EQ(gift->ButtonImage()->material(), grey);
  EXPECT_TRUE(gift->tick->activeSelf());
  EXPECT_TRUE(gift->timer->activeSelf());
  EXPECT_FALSE(gift->notification->activeSelf());
  EXPECT_FALSE(gift->OwnButton()->interactable);
  // Taken today: the countdown runs to midnight, ten minutes and a second away.
  Dog(1).lastGiftTime = Now();
  // From 23:49:59 to midnight is 601 seconds. One frame takes off less than the spare second, so
  // ten whole minutes remain.
  EXPECT_EQ(Shown(gift), "10min");
  // These frames must use up more than that spare second, which brings the rest below 600 seconds.
  for (int i = 0; i < 30 * 2; ++i) Frame();
  EXPECT_EQ(Shown(gift), "9min");
  // At midnight nothing changes until the home screen refreshes the button.
  Dog(1).lastGiftTime = Now().AddHours(-24);
  // A gift taken 24 hours ago was due at the midnight that began this day, so the countdown is
  // over and the old text stays.
  EXPECT_EQ(Shown(gift), "9min");
}

TEST_F(ActivityButtonTest, TheGiftShowsTheCrownsStillNeeded) {
  auto* gift = Make<HUD_ActivityGiftButton>(EnumKorvane::DogActivities::GIFT);
  // MakeActivityButton makes no crowns, so the panel, its label and the three images are added
  // here.
  gift->crownsPanel = tree::Child(gift->gameObject(), "Crowns");
  gift->crownsText = tree::Label(gift->crownsPanel.Get(), "Text", "");
  for (int i = 0; i < 3; ++i) gift->crowns.emplace_back(tree::Node<engine::Image>(gift->crownsPanel.Get(), "Crown"));
  Frame();
  // Writes the row as letters, g for a grey crown and c for a coloured one: two victories out of
  // three give "ccg".
  auto crownsGrey = [&] {
    std::string shown;
    for (const auto& crown : gift->crowns) shown += crown->material() == grey ? 'g' : 'c';
    return shown;
  };

  Dog(1).victories = 2;
  gift->EnableButton(true, false);
  EXPECT_TRUE(gift->OwnButton()->interactable);
  EXPECT_FALSE(gift->tick->activeSelf());
  EXPECT_FALSE(gift->timer->activeSelf());
  // The gift is enabled but a victory is still lacking, so the crowns are shown in place of the
  // badge.
  EXPECT_FALSE(gift->notification->activeSelf());
  EXPECT_TRUE(gift->crownsPanel->activeSelf());
  EXPECT_EQ(gift->crownsText->text, "2/3");
  EXPECT_EQ(crownsGrey(), "ccg");

  // The third victory is the first place just won: it counts once its crown has flown in.
  Dog(1).victories = 3;
  Zelvo::Game::Blackboard().SetVariable(BlackBoardVariables::MatchFirstPlace, true, true);
  gift->EnableButton(true, false);
  // Three victories are stored, but the one just won is held back while aux is false, which leaves
  // 2/3.
  EXPECT_EQ(gift->crownsText->text, "2/3");
  EXPECT_FALSE(gift->notification->activeSelf());
  gift->EnableButton(true, true);
  EXPECT_TRUE(gift->notification->activeSelf());
  EXPECT_FALSE(gift->crownsPanel->activeSelf());
  // The flag lives on the game's blackboard and not on the button, so the test removes what it
  // set. A failed EXPECT does not end the test, so this line is still reached.
  Zelvo::Game::Blackboard().RemoveVariable(BlackBoardVariables::MatchFirstPlace, true);
}

}  // namespace
