// Dog and skill upgrades on the home scene as the game builds it, on the
// backend in this process: every level and balance is the backend's.

#include "game/screens/upgrade_panels.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "framework/core/number_format.h"
#include "game/foundation/global_variables.h"
#include "game/foundation/used_events.h"
#include "game/match/skills/skill_set_scriptable.h"
#include "game/screens/screen_texts.h"
#include "game/screens/shortage_popups.h"
#include "game/screens/testing/home_fixture.h"

namespace {

namespace tree = engine::tree;
using engine::UiDriver;

// Drives the upgrade panels of the built home scene against the in-process backend. Grant stocks
// the backend with bones and cards, while writing to Record() changes only the device's copy, so a
// test can make the two disagree and see whose word counts. Tests prepare that state, open a panel
// by clicks or direct calls, let the backend answer, then read labels, shown objects and the
// record. SetUp speeds up the done panel's counting and counts jingles, which stand as the sign of
// a successful upgrade.
class UpgradeTest : public HomeSceneFixture {
 protected:
  void SetUp() override {
    // Set ahead of the base SetUp, so the flag is already in place when the scene is built.
    pastTheGift_ = true;
    HomeSceneFixture::SetUp();
    // A fatal failure in the base SetUp returns only from that function. Without this check the
    // lines below would go through scene pointers that may not have been set.
    if (HasFatalFailure()) return;
    // Both halves count into the same number, so a test sees how many jingles played but not which
    // panel played them.
    Home()->hooks.playUpgradeJingle = [this] { ++jingles_; };
    Shelter()->hooks.playUpgradeJingle = [this] { ++jingles_; };
    // Long counts run fast here.
    Done()->speedOfValueIncreaseOnDogAttributes = 1000;
    Done()->speedOfValueIncreaseOnSkill = 100;
    Done()->cardsDrainPerStep = 1000;
  }

  HomeUpgradePanels* Home() { return run_.home.upgradePanels; }
  DogShelterUpgrades* Shelter() { return run_.home.shelterUpgrades; }
  UpgradeDogsAndSkills* Done() { return run_.home.upgradeDone; }
  void OpenShelter() {
    Click("Navigation/ShelterTab");
    // An ASSERT in a helper leaves only the helper: the failure is recorded, but the calling test
    // runs on.
    ASSERT_TRUE(Shown("Shelter/Content/DogUpgrades"));
  }
  // The upgrade-done panel run to its end by frames.
  void CountToTheEnd() {
    // Bounded, so a count that gets stuck fails the test instead of hanging it.
    ASSERT_TRUE(run_.Until([this] { return Done()->Finished(); }, 600));
  }

  // Starts at 0 for each test, since gtest builds a new fixture object for every one.
  int jingles_ = 0;
};

// ---- the shelter's rows ----

TEST_F(UpgradeTest, OwnedDogsComeByLevelThenIdAndTheOthersGreyAfterThem) {
  // The levels must be written before the shelter opens, because opening rebuilds the rows. Dog 2
  // has level 5, dogs 0 and 3 share level 3, and dog 1 is left unowned, which gives the order 2,
  // 0, 3, 1.
  Record().DogsData[0].level = 3;
  Record().DogsData[2].adopted = true;
  Record().DogsData[2].level = 5;
  Record().DogsData[3].adopted = true;
  Record().DogsData[3].level = 3;
  OpenShelter();
  const auto rows = Shelter()->DogRows();
  // Fatal, because the fixed indexes 0 to 3 below would otherwise read past the end.
  ASSERT_GE(rows.size(), 4u);
  std::vector<int> ids;
  for (const auto* row : rows) ids.push_back(row->ID());
  EXPECT_EQ(ids[0], 2);
  EXPECT_EQ(ids[1], 0) << "equal levels keep id order";
  EXPECT_EQ(ids[2], 3);
  EXPECT_EQ(ids[3], 1) << "the dog not owned comes last";
  EXPECT_TRUE(UiDriver::IsShown(rows[3]->filterNotFounded.Get()));
  EXPECT_FALSE(UiDriver::IsShown(rows[0]->filterNotFounded.Get()));
  EXPECT_EQ(rows[0]->level.Get()->text, "5");
  EXPECT_EQ(rows[0]->cardsRequirement.Get()->text, "100");
  EXPECT_EQ(rows[0]->upgradeCostButton.Get()->text, "2000");
}

TEST_F(UpgradeTest, ARowAtTheTopShowsMaxAndOffersNothing) {
  // 12 is the top level for a dog, so there is no next need or cost. It also puts dog 0 first in
  // the list, which is why front() is its row.
  Record().DogsData[0].level = 12;
  OpenShelter();
  const HUD_DogShelter_Upgrade_Button* row = Shelter()->DogRows().front();
  EXPECT_EQ(row->cardsRequirement.Get()->text, "MAX");
  EXPECT_EQ(row->upgradeCostButton.Get()->text, "MAX");
  // With no need to divide by, the bar is simply full.
  EXPECT_FLOAT_EQ(row->fillbar.Get()->fillAmount(), 1);
  EXPECT_FALSE(row->Upgradable());
  EXPECT_FALSE(UiDriver::IsShown(row->updateGO.Get()));
  EXPECT_FALSE(UiDriver::IsShown(row->infoGO.Get()));
}

TEST_F(UpgradeTest, CardsMakeARowGreenFromTheBackendsCount) {
  // Two cards against a need of 2 at level 1 fill the bar to 2/2 = 1. No bones are granted, so the
  // row turns green on cards alone; bones matter only when the upgrade is asked for.
  Grant(0, "DOG_0000", 2);
  OpenShelter();
  const HUD_DogShelter_Upgrade_Button* row = Shelter()->DogRows().front();
  EXPECT_EQ(row->cardsAvailable.Get()->text, "2");
  EXPECT_FLOAT_EQ(row->fillbar.Get()->fillAmount(), 1);
  EXPECT_TRUE(row->Upgradable()) << "cards equal to the need are enough";
  EXPECT_EQ(row->pawImage.Get()->sprite, ShippedUpgradeLook()->pawGreen);
}

TEST_F(UpgradeTest, SkillsAreFoundByIdWhateverTheirPlaceInTheList) {
  // The same skills, listed backwards: rows still carry the skill of their id.
  auto reversed = std::make_shared<SkillSetScriptable>(*SkillSetScriptable::Shipped());
  // Reorders a copy, leaving the shared shipped set as it was. Code that took a list position for
  // a skill id would now show the wrong title or select the wrong skill.
  std::reverse(reversed->skillList.begin(), reversed->skillList.end());
  // Must be in place before the shelter opens, as the rows are built from it then.
  Shelter()->skill = reversed;
  OpenShelter();
  const auto rows = Shelter()->SkillRows();
  ASSERT_FALSE(rows.empty());
  for (const HUD_DogShelter_Upgrade_Button* row : rows) {
    const auto skill = reversed->GetSkillByID(row->ID());
    ASSERT_TRUE(skill);
    EXPECT_EQ(row->title.Get()->text, ScreenTexts::Text(skill->skillName, skill->skillName)) << row->ID();
  }
  Shelter()->SelectSkill(rows.front()->ID());
  ASSERT_TRUE(Shelter()->SelectedSkill());
  EXPECT_EQ(static_cast<int>(Shelter()->SelectedSkill()->skillID), rows.front()->ID());
}

// ---- the dog upgrade ----

TEST_F(UpgradeTest, ADogUpgradeRisesWithTheBackendsYesAndCountsEveryRow) {
  // Exactly the price of going from level 1 to 2: 100 bones and 2 cards. Both balances must
  // therefore end at 0.
  Grant(100, "DOG_0000", 2);
  OpenShelter();
  // Collects the tutorial events in the order they fire. The listeners are connected before the
  // first click, since choosing the row already raises "picked".
  std::vector<std::string> heard;
  engine::Connection picked = Zelvo::Connect(UsedEvents::Tutorial_Dog_Picked, [&heard] { heard.emplace_back("picked"); });
  engine::Connection clicked =
      Zelvo::Connect(UsedEvents::Tutorial_Dog_UpgradeClicked, [&heard] { heard.emplace_back("clicked"); });
  engine::Connection upgraded =
      Zelvo::Connect(UsedEvents::Tutorial_Dog_Upgraded, [&heard] { heard.emplace_back("upgraded"); });
  Click("Shelter/Content/DogUpgrades/DogRow");
  ASSERT_TRUE(Shown("DogUpgrade"));
  EXPECT_EQ(TextAt("DogUpgrade/Cards/Needed"), "2");
  EXPECT_EQ(TextAt("DogUpgrade/Bones"), "100");
  EXPECT_TRUE(tree::Find<engine::Button>(Root(), "DogUpgrade/Upgrade")->interactable);
  Click("DogUpgrade/Upgrade");
  // Click lets the backend's answer arrive before it returns, so the new level can be read at
  // once.
  EXPECT_EQ(Record().DogsData[0].level, 2);
  EXPECT_EQ(Record().SoftCurrency, 0);
  EXPECT_EQ(jingles_, 1);
  EXPECT_EQ(TextAt("DogUpgrade/Level"), "2");
  EXPECT_EQ(TextAt("DogUpgrade/Cards/Needed"), "4");
  // The done panel: the bar drains, then the rows count up in turn.
  ASSERT_TRUE(Shown("UpgradeDone"));
  EXPECT_GE(Done()->IndexEmptySpace(), 3) << "speed, capacity and glorp at least";
  CountToTheEnd();
  // Only the rows filled for this upgrade are checked, as upgradeData may hold more. Each must
  // stop exactly at old value plus gain, however large the step. Skill values print up to two
  // decimals, dog attributes as whole numbers.
  for (int i = 0; i < Done()->IndexEmptySpace(); ++i) {
    const auto& row = Done()->upgradeData[static_cast<std::size_t>(i)];
    EXPECT_TRUE(UiDriver::IsShown(row.parentGO.Get())) << i;
    EXPECT_EQ(row.newData.Get()->text,
              Zelvo::NumberFormat::Format(row.isSkill ? "{0:0.##}" : "{0:0}", {row.oldDataNumber + row.upgradeDataNumber}))
        << i;
  }
  // The drain of 1000 per step far exceeds the 2 cards held, yet the label stops at 0 and does not
  // go negative.
  EXPECT_EQ(TextAt("UpgradeDone/Cards/Owned"), "0");
  Touch();
  EXPECT_FALSE(Shown("UpgradeDone")) << "a touch on the last row closes it";
  EXPECT_TRUE(Shown("Shelter/Content"));
  EXPECT_EQ(heard, (std::vector<std::string>{"picked", "clicked", "upgraded"}));
}

TEST_F(UpgradeTest, ARefusedDogUpgradeIsSaidAndLeavesLevelAndBones) {
  Grant(0, "DOG_0000", 2);
  // The device believes it has the bones; the backend knows better.
  Record().SoftCurrency = 100;
  // Opens the panel without the shelter. The refresh comes first because it selects the dog and
  // fills the labels that the panel then shows.
  Home()->RefreshUpdateDogPanel(0);
  Home()->ShowUpgradePanel(true);
  Settle();
  Click("DogUpgrade/Upgrade");
  EXPECT_EQ(Record().DogsData[0].level, 1);
  EXPECT_EQ(jingles_, 0) << "no jingle for a refusal";
  EXPECT_EQ(TextAt("DogUpgrade/Refusal"), "The upgrade did not go through. Nothing was spent.");
  EXPECT_FALSE(Shown("UpgradeDone"));
  // The 100 written on the device is replaced by the backend's 0, so a refusal also corrects the
  // wrong balance that led to it.
  EXPECT_EQ(Record().SoftCurrency, 0) << "the backend's balance, read again";
}

TEST_F(UpgradeTest, FewBonesOpenTheShortagePopUpForTheMissingBones) {
  Grant(30, "DOG_0000", 2);
  Home()->RefreshUpdateDogPanel(0);
  Home()->ShowUpgradePanel(true);
  Settle();
  // A low green part tells the red of a cost that can't be paid from the usual light text.
  EXPECT_LT(tree::Find<engine::Text>(Root(), "DogUpgrade/Bones")->color.g, 0.5f) << "red";
  Click("DogUpgrade/Upgrade");
  const HUD_NotEnoughBones* bones = tree::Find<HUD_NotEnoughBones>(Root(), "NotEnoughBones");
  ASSERT_TRUE(bones);
  // The cost of 100 less the 30 held leaves 70 to buy.
  EXPECT_EQ(bones->BonesToBuy(), 70);
  EXPECT_TRUE(Shown("NotEnoughBones"));
  EXPECT_EQ(Record().DogsData[0].level, 1);
}

TEST_F(UpgradeTest, FewCardsGreyTheButtonAndSayHowManyAreMissing) {
  // Bones are plentiful at 500 against a cost of 100, so cards alone block the upgrade. One of 2
  // leaves 1 missing and the bar at 0.5.
  Grant(500, "DOG_0000", 1);
  Home()->RefreshUpdateDogPanel(0);
  Home()->ShowUpgradePanel(true);
  Settle();
  EXPECT_FALSE(tree::Find<engine::Button>(Root(), "DogUpgrade/Upgrade")->interactable);
  EXPECT_TRUE(Shown("DogUpgrade/CardsHint"));
  EXPECT_EQ(TextAt("DogUpgrade/CardsHint/Text"), "1 more cards needed");
  EXPECT_FLOAT_EQ(tree::Find<engine::Image>(Root(), "DogUpgrade/Cards/Bar")->fillAmount(), 0.5f);
}

TEST_F(UpgradeTest, ADogAtTheTopShowsMaxAndSendsNothing) {
  Record().DogsData[0].level = 12;
  Home()->RefreshUpdateDogPanel(0);
  Home()->ShowUpgradePanel(true);
  Settle();
  EXPECT_EQ(TextAt("DogUpgrade/Cards/Needed"), "MAX");
  EXPECT_EQ(TextAt("DogUpgrade/Bones"), "MAX");
  EXPECT_FALSE(Shown("DogUpgrade/Upgrade"));
  EXPECT_FLOAT_EQ(tree::Find<engine::Image>(Root(), "DogUpgrade/Cards/Bar")->fillAmount(), 1);
  // Called directly because the button is hidden: the method itself must turn down a dog at the
  // top. There is no Settle before the next check, as a request already answered would no longer
  // count as outstanding.
  Home()->UpgradeDog();
  EXPECT_EQ(platform::BackendClient::Instance().Outstanding(), 0);
  EXPECT_FALSE(Home()->Upgrading());
}

// ---- the upgrade-done panel ----

TEST_F(UpgradeTest, TheDonePanelHearsTouchesOnlyWhileShown) {
  Touch();  // hidden: nothing is kept for the next upgrade
  Done()->SetGeneralData("", "Rex", 2, 0, 4);
  // The last number is the gain, not the target: 10 + 40 counts up to 50, and the next row's 5 +
  // 20 to 25.
  Done()->AddUpgrade(std::nullopt, "Speed", 10, 40, false);
  Done()->AddUpgrade(std::nullopt, "Capacity", 5, 20, false);
  // Undoes the fast step from SetUp. At 1 per physics step the gain of 40 takes 40 steps, so the
  // row is still counting after the three frames below.
  Done()->speedOfValueIncreaseOnDogAttributes = 1;
  Done()->StartUpgrading();
  ASSERT_TRUE(run_.Until([this] { return Done()->Counting(); }));
  run_.Frames(3);
  const std::string counting = Done()->upgradeData[0].newData.Get()->text;
  EXPECT_NE(counting, "50") << "the first row counts, not finished by the early touch";
  // Shown: a touch cuts the counting row short, the next row follows.
  Touch();
  run_.Frames(2);
  EXPECT_EQ(Done()->upgradeData[0].newData.Get()->text, "50");
  EXPECT_EQ(Done()->IndexForAnimation(), 1);
  Done()->speedOfValueIncreaseOnDogAttributes = 1000;
  CountToTheEnd();
  EXPECT_EQ(Done()->upgradeData[1].newData.Get()->text, "25");
  Touch();
  EXPECT_FALSE(Shown("UpgradeDone"));
  // Closing also empties the rows and hides them, so the next upgrade fills from row 0 and shows
  // nothing left over.
  EXPECT_EQ(Done()->IndexEmptySpace(), 0);
  EXPECT_FALSE(UiDriver::IsShown(Done()->upgradeData[0].parentGO.Get()));
}

TEST_F(UpgradeTest, ADonePanelWithoutANextNeedShowsADashAndEnds) {
  Done()->SetGeneralData("", "Rex", 12, 9, std::nullopt);
  EXPECT_EQ(Done()->cardsNeeded.Get()->text, "-");
  // A gain of 0 makes the target equal the old value, so the row must finish at 10 without moving.
  Done()->AddUpgrade(std::nullopt, "Speed", 10, 0, false);
  Done()->speedOfValueIncreaseOnDogAttributes = 0;  // a step that never moves still ends
  Done()->StartUpgrading();
  CountToTheEnd();
  EXPECT_EQ(Done()->upgradeData[0].newData.Get()->text, "10");
}

// ---- skill upgrades ----

TEST_F(UpgradeTest, ASkillUpgradeOnTheHomePanelRisesOnlyWithTheBackendsYes) {
  const SkillSetScriptable::SkillSet* set = SkillSetScriptable::Shipped()->GetSkillSet(0);
  ASSERT_TRUE(set && set->skill2);
  // Checked up front so that a change in the shipped skill data fails here rather than as a
  // puzzling result further down.
  ASSERT_FALSE(set->skill2->specialDogSkill);
  const int id = static_cast<int>(set->skill2->skillID);
  ASSERT_TRUE(Record().IsCardUnlocked(id)) << "the first dog's second skill comes unlocked at level 1";
  const std::string code = GlobalVariables::Cards.at(id);
  Grant(100, code, 2);
  Home()->RefreshUpdateDogPanel(0);
  Home()->ShowUpgradePanel(true);
  Settle();
  Click("DogUpgrade/Skills/Skill2");
  ASSERT_TRUE(Shown("SkillUpgrade"));
  EXPECT_EQ(TextAt("SkillUpgrade/Cards/Needed"), "2");
  EXPECT_TRUE(tree::Find<engine::Button>(Root(), "SkillUpgrade/Upgrade")->interactable);
  const int before = Record().GetCard(id)->level;
  // Called directly instead of clicked, because Click would let the answer in and the moment
  // before it could not be observed.
  Home()->UpgradeSkill();
  EXPECT_EQ(Record().GetCard(id)->level, before) << "nothing before the answer";
  Settle();
  EXPECT_EQ(Record().GetCard(id)->level, before + 1);
  EXPECT_EQ(jingles_, 1);
  EXPECT_TRUE(Shown("SkillResult/SkillUpgraded"));
  EXPECT_EQ(TextAt("SkillResult/SkillUpgraded/Level"), std::to_string(before + 1));
  EXPECT_EQ(Record().SoftCurrency, 0);

  // Refused: the device believes it holds the bones again.
  Grant(0, code, 4);
  // Only the device gets these bones, so its own check passes and the request reaches the backend,
  // which holds none and refuses.
  Record().SoftCurrency = 200;
  // Loads the same skill as the Skill2 button, slots being counted from 1, so the panel works with
  // the new level, cards and bones.
  Home()->LoadSkillInfo(2);
  Home()->UpgradeSkill();
  Settle();
  EXPECT_EQ(Record().GetCard(id)->level, before + 1);
  // Still the one jingle from the successful upgrade above.
  EXPECT_EQ(jingles_, 1);
  EXPECT_EQ(TextAt("SkillUpgrade/Refusal"), "The upgrade did not go through. Nothing was spent.");
}

TEST_F(UpgradeTest, ASkillAtLevelTenShowsMaxAndNoGain) {
  const SkillSetScriptable::SkillSet* set = SkillSetScriptable::Shipped()->GetSkillSet(0);
  const int id = static_cast<int>(set->skill2->skillID);
  // Skills top out at 10, dogs at 12. The level is set on the device only, which is enough here
  // since nothing is sent to the backend.
  Record().GetCard(id)->level = 10;
  Home()->RefreshUpdateDogPanel(0);
  Home()->LoadSkillInfo(2);
  Settle();
  EXPECT_EQ(TextAt("SkillUpgrade/Cards/Needed"), "MAX");
  EXPECT_EQ(TextAt("SkillUpgrade/Bones"), "MAX");
  EXPECT_FALSE(Shown("SkillUpgrade/Upgrade"));
  EXPECT_FALSE(Shown("SkillUpgrade/Param1Improvement"));
  OpenShelter();
  // The shelter's pop-up shows the same skill, so both panels must agree on what the top level
  // looks like.
  Shelter()->SelectSkill(id);
  EXPECT_EQ(TextAt("Shelter/SkillPopUp/Cards/Needed"), "MAX");
  EXPECT_FALSE(Shown("Shelter/SkillPopUp/Upgrade"));
}

TEST_F(UpgradeTest, TheShelterSkillPopUpUpgradesThroughTheDonePanel) {
  const SkillSetScriptable::SkillSet* set = SkillSetScriptable::Shipped()->GetSkillSet(0);
  const int id = static_cast<int>(set->skill2->skillID);
  Grant(100, GlobalVariables::Cards.at(id), 2);
  OpenShelter();
  Shelter()->SelectSkill(id);
  Settle();
  // The pop-up takes the place of the shelter's content, which comes back only once the done panel
  // is closed by the touch at the end.
  EXPECT_FALSE(Shown("Shelter/Content"));
  Click("Shelter/SkillPopUp/Upgrade");
  EXPECT_EQ(Record().GetCard(id)->level, 2);
  EXPECT_EQ(jingles_, 1);
  ASSERT_TRUE(Shown("UpgradeDone"));
  CountToTheEnd();
  Touch();
  EXPECT_FALSE(Shown("UpgradeDone"));
  EXPECT_TRUE(Shown("Shelter/Content"));
}

}  // namespace
