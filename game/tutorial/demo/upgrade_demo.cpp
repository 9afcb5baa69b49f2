/*
 * Plays the gift tutorial, dog and skill upgrades and the shop on a headless home screen, printing
 * what the screens say beside what the backend holds. Run() chains the steps with &&, so each
 * starts from the panels, levels and balances the one before it left, and the first failure skips
 * the rest. Steps tap buttons by path, let the requests settle, then read labels from the tree.
 * Grant() supplies exactly what a step needs, and Balances() rereads the backend so that levels
 * are judged on its answer. The last step sends forged amounts and compares the holdings before
 * and after.
 */
#include "game/tutorial/demo/upgrade_demo.h"

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "engine/app/application.h"
#include "engine/app/log.h"
#include "engine/math/random.h"
#include "engine/objects/world.h"
#include "engine/time/time.h"
#include "engine/ui/tree.h"
#include "engine/ui/ui_driver.h"
#include "framework/core/player_prefs.h"
#include "framework/services/input/input_manager.h"
#include "game/care/demo/demo_backend.h"
#include "game/care/upgrade_costs.h"
#include "game/foundation/data_manager.h"
#include "game/foundation/global_variables.h"
#include "game/foundation/main_game.h"
#include "game/match/skills/skill_set_scriptable.h"
#include "game/online/game_sparks_manager.h"
#include "game/screens/coin_indicator.h"
#include "game/screens/demo/home_demo.h"
#include "game/screens/demo/shelter_demo.h"
#include "game/screens/demo/shop_screen_demo.h"
#include "game/screens/shop.h"
#include "game/screens/shortage_popups.h"
#include "game/screens/upgrade_panels.h"
#include "game/tutorial/demo/gift_tutorial_walk.h"
#include "platform/backend_client.h"
#include "platform/store.h"

namespace UpgradeDemo {

namespace {

namespace tree = engine::tree;
using Json = platform::BackendData;
using engine::UiDriver;

constexpr std::int64_t kStartMs = 1798380000000;  // 2026-12-27 14:00 UTC
constexpr int kOffsetMinutes = 60;
// The bones the first upgrade lacks, bought with coins; the coins the shop's bone pack takes.
constexpr int kShortBones = 50;
constexpr int kShopCoins = 60;
// The dog card offer's pack price at the dog's level then (3).
constexpr int kShopBones = 800;

// A reference into the device's own copy of the player data, which RefusedForBones() also writes
// through. It needs a live data manager, so Summary() checks for one before the first use.
Data::GameData& Record() { return Comp::MainGame::dataManager->GameData(); }

// A missing label prints as "(none)", which keeps it apart from a label that is there but empty.
std::string TextOf(const engine::Ref<engine::Text>& label) {
  const engine::Text* t = label.Get();
  return t ? t->text : std::string("(none)");
}

// One run from start to exit code. Members are destroyed in reverse order, so shop_ goes before
// the transport, the stage and the run it was built from.
class Demo {
 public:
  explicit Demo(std::ostream& out) : out_(out) { run_.out = &out; }

  int Run() {
    out_ << "glorp: the gift-and-upgrade tutorial, dog and skill upgrades and the shop on the home screen, headless, "
            "on a backend in this process\n";
    // The order is part of the script: SkillUpgrade() leaves its panel open for DogUpgrade() to
    // close, and spends the bones that make the dog upgrade fall short. Moving a step changes what
    // the later ones find.
    const bool ok = Start() && HomeDemo::SignIn(run_) && HomeDemo::EnsureAdoptedDog(run_) &&
                    HomeDemo::PastTheTutorials(run_) && HomeDemo::OpenHome(run_) && Tutorial() && NextHomeLoad() &&
                    Fund() && Rows() && SkillPopUp() && SkillUpgrade() && DogUpgrade() && RefusedForBones() &&
                    TopLevel() && ShopPart() && Forged();
    // Some steps return false without naming a reason, such as a level that did not rise. They get
    // this general one, while a reason already given is kept.
    if (!ok && !run_.failed) run_.Fail("a step did not go as the backend decided");
    Summary();
    // The exit code is taken while the stage is still open; Stop() closes it only afterwards. The
    // summary, the finish and the stop run after a failed step too.
    const int code = HomeDemo::Finish(run_);
    Stop();
    return code;
  }

 private:
  // These accessors read run_.home at each call because the home screen is opened twice, in Run()
  // and again in NextHomeLoad(). A panel pointer kept across the second opening would belong to
  // the earlier home.
  engine::GameObject* Root() { return run_.home.root; }
  HomeUpgradePanels* Home() { return run_.home.upgradePanels; }
  DogShelterUpgrades* Shelter() { return run_.home.shelterUpgrades; }
  UpgradeDogsAndSkills* Done() { return run_.home.upgradeDone; }
  Net::GameSparksManager& Online() { return run_.services->Manager(); }
  // Returns false so that a step can record its reason and stop in one statement.
  bool Fail(const std::string& what) {
    run_.Fail(what);
    return false;
  }
  // Goes through the driver, so a button that is missing or cannot be tapped fails the step
  // instead of being skipped. Settling before the return lets the caller read the screen as it
  // stands after the tap's requests.
  bool Click(std::string_view path) {
    engine::Button* button = tree::Find<engine::Button>(Root(), path);
    if (!button || !UiDriver::Click(button)) return Fail("the button " + std::string(path) + " cannot be tapped");
    ShelterDemo::Settle(run_);
    return true;
  }
  // For printing only: a path with no text gives "(none)" and does not fail the step.
  std::string At(std::string_view path) {
    const engine::Text* t = tree::Find<engine::Text>(Root(), path);
    return t ? t->text : std::string("(none)");
  }

  bool Start() {
    // Under the data folder, so that what it prints of it is the same each run.
    if (!stage_.Open(
            run_, out_,
            {"upgrade-demo", engine::Application::DataPath(), kStartMs, kOffsetMinutes, {}, ShelterDemo::Described}))
      return false;
    // Both can be set only once the stage is open. Until then transport_ is null and shop_ is
    // empty, which is why Summary() tests them.
    transport_ = stage_.transport;
    shop_.emplace(run_, transport_);
    return true;
  }

  void Stop() { stage_.Close(); }

  // The backend's balances, read again, and what the counters show of them.
  void Balances(const std::string& after) {
    // The refresh replaces the device's idea of its balances, including the one RefusedForBones()
    // makes up. The 90 frames that follow give the counters time to move before their texts are
    // read.
    Online().RefreshPlayerData({});
    ShelterDemo::Settle(run_);
    run_.Frames(90);
    // "-" means the home has no such counter, "(none)" a counter without its label.
    const auto counter = [](CoinIndicator* c) { return c ? TextOf(c->coinText) : std::string("-"); };
    // A card code the player has never held may be absent from the currencies, so the reads fall
    // back to 0.
    const Json& counts = Online().Currencies();
    out_ << "Backend after " << after << ": bones " << Record().SoftCurrency << ", coins " << Record().HardCurrency
         << ", " << DogCode() << " " << counts.value(DogCode(), 0) << ", " << SkillCode() << " "
         << counts.value(SkillCode(), 0) << "; dog level " << Record().DogsData[0].level << ", skill level "
         << SkillLevel() << " (counters show " << counter(run_.home.bones) << " and " << counter(run_.home.coins)
         << ")\n";
  }

  // The first dog's second skill: a card of level 1 (its first is the breed's own, which grows with the dog).
  const std::shared_ptr<const Skill>& FirstSkill() { return SkillSetScriptable::Shipped()->GetSkillSet(0)->skill2; }
  int SkillId() { return static_cast<int>(FirstSkill()->skillID); }
  std::string SkillCode() { return GlobalVariables::Cards.at(SkillId()); }
  std::string DogCode() { return GlobalVariables::DogCards.at(0); }
  // Gives 0 when the record has no card for the skill, so callers need no null check.
  int SkillLevel() {
    const Data::PlayerCardData* card = Record().GetCard(SkillId());
    return card ? card->level : 0;
  }

  // The developers' grant, on a test account for its length.
  bool Grant(int bones, int dogCards, int skillCards, int coins = 0) {
    // The account is a test account only between the two SetTestAccount calls, and the requests
    // settle before it is changed back. Forged() depends on that: it sends the same grant requests
    // from the ordinary account and expects them to be refused.
    server::BackendService& backend = run_.services->Backend()->Service();
    if (!backend.SetTestAccount(Online().PlayerID(), true)) return Fail("no test account for the grant");
    transport_->traced = false;
    // Sent in slices of at most 5000: 12000 bones go as 5000, 5000 and 2000. Zero or a negative
    // amount sends nothing, so callers may pass a plain difference between what is needed and what
    // is held.
    for (int left = bones; left > 0; left -= 5000) Online().Grant_SoftCoins(std::min(left, 5000), {});
    if (dogCards > 0) Online().Grant_Card(DogCode(), dogCards);
    if (skillCards > 0) Online().Grant_Card(SkillCode(), skillCards);
    if (coins > 0) Online().Grant_HardCoins(coins, {});
    ShelterDemo::Settle(run_);
    backend.SetTestAccount(Online().PlayerID(), false);
    transport_->traced = true;
    // Read again after the grant, so that the caller's next look at the record sees the new
    // balances.
    Online().RefreshPlayerData({});
    ShelterDemo::Settle(run_);
    return true;
  }

  // The gift tutorial walked as a person would: the tabs locked before it.
  bool Tutorial() {
    // The walk prints the tutorial's own requests; the demonstration's trace waits.
    transport_->traced = false;
    // The result goes into tutorial_, which Summary() prints at the end. Tracing is switched back
    // on before the outcome is looked at, so a failed walk does not leave it off.
    const bool walked = GiftTutorialWalk::Walk(run_, out_, {transport_}, &tutorial_);
    transport_->traced = true;
    if (!walked) return false;
    Balances("the tutorial");
    return true;
  }

  // The tabs as a later start of the game finds them.
  bool NextHomeLoad() {
    if (!HomeDemo::OpenHome(run_)) return false;
    // Set after OpenHome(), because the hooks belong to the panels of the home just loaded. Steps
    // compare jingles_ before and after a tap to tell whether the upgrade played its jingle.
    Home()->hooks.playUpgradeJingle = [this] { ++jingles_; };
    Shelter()->hooks.playUpgradeJingle = [this] { ++jingles_; };
    for (const char* tab : {"ShelterTab", "ShopTab"})
      out_ << "Tab " << tab << ": "
           << HomeDemo::ButtonState(tree::Find<engine::Button>(Root(), std::string("Navigation/") + tab)) << "\n";
    // Both tabs have to be open by now: Rows() enters the shelter through one of them.
    return UiDriver::IsClickable(tree::Find<engine::Button>(Root(), "Navigation/ShelterTab")) &&
           UiDriver::IsClickable(tree::Find<engine::Button>(Root(), "Navigation/ShopTab"));
  }

  // The next dog level's and skill level's costs, from the tables.
  UpgradeCosts::NextLevel DogNeeds() { return UpgradeCosts::DogNext(Record().DogsData[0].level); }
  // The costs are only there below the top level, so AtTop() has to be asked before cards or bones
  // are dereferenced.
  UpgradeCosts::NextLevel SkillNeeds() { return UpgradeCosts::SkillNext(SkillLevel()); }

  // Sets up the shortage that the two upgrade steps share, so it reads the levels and balances the
  // tutorial left and does not assume them.
  bool Fund() {
    run_.Step("Cards, bones and coins for two upgrades and the shop");
    const UpgradeCosts::NextLevel dog = DogNeeds(), skill = SkillNeeds();
    if (dog.AtTop() || skill.AtTop()) return Fail("no next level to upgrade to");
    out_ << "Dog level " << Record().DogsData[0].level << " -> " << Record().DogsData[0].level + 1 << " takes "
         << *dog.cards << " cards and " << *dog.bones << " bones; skill level " << SkillLevel() << " -> "
         << SkillLevel() + 1 << " takes " << *skill.cards << " cards and " << *skill.bones << " bones\n";
    // The bones fall short of both by kShortBones: the skill upgrade goes
    // through, the dog upgrade after it converts the missing bones first.
    const int bones = std::max(0, static_cast<int>(*dog.bones + *skill.bones - kShortBones - Record().SoftCurrency));
    // Only the missing cards are granted. With 4 needed and 1 held that is 3, and with more held
    // than needed it is 0.
    const int dogCards = std::max(0, *dog.cards - Online().Currencies().value(DogCode(), 0));
    const int skillCards = std::max(0, *skill.cards - Online().Currencies().value(SkillCode(), 0));
    // The first part pays for the 50 missing bones in DogUpgrade(), the second is left over for
    // the shop.
    const int coins = HUD_NotEnoughBones::CoinsFor(kShortBones) + kShopCoins;
    out_ << "The developers' grant: " << bones << " bones (" << kShortBones << " short), " << dogCards << " cards "
         << DogCode() << ", " << skillCards << " cards " << SkillCode() << ", " << coins << " coins\n";
    // Say the dog takes 400 bones, the skill 200 and 30 are held: the grant is 400 + 200 - 50 - 30
    // = 520, which makes 550. The skill upgrade leaves 350, and the dog upgrade is then 50 short.
    if (!Grant(bones, dogCards, skillCards, coins)) return false;
    Balances("the grant");
    return true;
  }

  void PrintRows(const char* kind, const std::vector<HUD_DogShelter_Upgrade_Button*>& rows) {
    for (const HUD_DogShelter_Upgrade_Button* row : rows) {
      // The filter over the row is optional, and a row without one counts as owned. Ownership is
      // tested first below, so a greyed row is reported as such whatever its card texts say.
      const bool notOwned = row->filterNotFounded.Get() && UiDriver::IsShown(row->filterNotFounded.Get());
      out_ << kind << " row: " << TextOf(row->title) << ", level " << TextOf(row->level) << ", cards "
           << TextOf(row->cardsAvailable) << "/" << TextOf(row->cardsRequirement) << ", bones "
           << TextOf(row->upgradeCostButton) << " — "
           << (notOwned                                 ? "greyed, not owned"
               : TextOf(row->cardsRequirement) == "MAX" ? "at the top, nothing to upgrade"
               : row->Upgradable()                      ? "upgrade mark"
                                                        : "cards short")
           << "\n";
    }
  }

  // Leaves the shelter tab open for the steps that follow. A shelter without dog rows fails here,
  // which is what lets DogUpgrade() take the front row without a check.
  bool Rows() {
    run_.Step("The shelter's upgrade rows");
    if (!Click("Navigation/ShelterTab")) return false;
    PrintRows("Dog", Shelter()->DogRows());
    PrintRows("Skill", Shelter()->SkillRows());
    return !Shelter()->DogRows().empty();
  }

  void PrintDogPanel() {
    out_ << "Dog upgrade panel: " << At("DogUpgrade/Name") << " (" << At("DogUpgrade/Race") << "), level "
         << At("DogUpgrade/Level") << "; speed " << At("DogUpgrade/Stats/Speed") << " "
         << At("DogUpgrade/Stats/SpeedGain") << ", capacity " << At("DogUpgrade/Stats/Capacity") << " "
         << At("DogUpgrade/Stats/CapacityGain") << ", glorp " << At("DogUpgrade/Stats/Glorp") << " "
         << At("DogUpgrade/Stats/GlorpGain") << "; cards " << At("DogUpgrade/Cards/Owned") << "/"
         << At("DogUpgrade/Cards/Needed") << ", bones " << At("DogUpgrade/Bones") << "; upgrade button "
         << HomeDemo::ButtonState(tree::Find<engine::Button>(Root(), "DogUpgrade/Upgrade")) << "\n";
    // The line appears only when the label holds text, so an ordinary look at the panel prints
    // nothing about a refusal.
    const std::string refusal = At("DogUpgrade/Refusal");
    if (!refusal.empty()) out_ << "Said on the panel: " << refusal << "\n";
  }

  // The done panel to its end, its counts printed, then closed by a touch.
  bool PlayDonePanel() {
    UpgradeDogsAndSkills* done = Done();
    if (!done || !UiDriver::IsShown(done->gameObject())) return Fail("no upgrade-done panel");
    out_ << "Upgrade-done panel: " << TextOf(done->cardName) << ", level " << TextOf(done->cardsLevel) << ", cards bar "
         << TextOf(done->cardsAmount) << "/" << TextOf(done->cardsNeeded) << "\n";
    int steps = 0;
    // Runs frame by frame and not for a fixed time, so the printed count is the panel's real
    // length. The limit of 3000 frames turns a panel that never ends into a failed step instead of
    // a hang.
    while (!done->Finished() && steps < 3000) {
      run_.Frames(1);
      ++steps;
    }
    if (!done->Finished()) return Fail("the upgrade-done panel never finished");
    // IndexEmptySpace() is the index after the last row in use, so the unused rows beyond it are
    // not printed.
    for (int i = 0; i < done->IndexEmptySpace(); ++i) {
      const auto& row = done->upgradeData[static_cast<std::size_t>(i)];
      out_ << "  row " << i + 1 << ": " << TextOf(row.upgradeName) << " counted to " << TextOf(row.newData) << " ("
           << TextOf(row.upgradeData) << ")\n";
    }
    out_ << "Counted in " << steps << " frames; a touch closes it\n";
    // The panel closes on a touch anywhere and not on a button, so the event is raised directly
    // and the settling that Click() would do follows by hand.
    Zelvo::Raise(Zelvo::In::InputManager::kTouchStartEvent, std::make_shared<Zelvo::In::TouchEx>(0, 10.0f, 10.0f));
    ShelterDemo::Settle(run_);
    out_ << "Upgrade-done panel " << (UiDriver::IsShown(done->gameObject()) ? "still shown" : "closed") << "\n";
    return true;
  }

  // The shelter's skill row of the first dog's second skill: its pop-up, then closed.
  bool SkillPopUp() {
    run_.Step("A skill's pop-up from the shelter");
    HUD_DogShelter_Upgrade_Button* row = nullptr;
    // The row is found by skill id and not by its position in the list, so the order of the
    // shelter's rows does not matter.
    for (HUD_DogShelter_Upgrade_Button* r : Shelter()->SkillRows())
      if (r->ID() == SkillId()) row = r;
    if (!row) return Fail("no shelter row for skill " + std::to_string(SkillId()));
    out_ << "Tap: the row of " << TextOf(row->title) << "\n";
    // The row's own button is tapped here, not a path, so this step reports its own failure and
    // settles by itself.
    if (!UiDriver::Click(row->gameObject()->GetComponent<engine::Button>()))
      return Fail("the skill row cannot be tapped");
    ShelterDemo::Settle(run_);
    out_ << "Skill pop-up " << (UiDriver::IsShown(tree::Find(Root(), "Shelter/SkillPopUp")) ? "shown" : "hidden")
         << ": " << At("Shelter/SkillPopUp/Name") << " (" << At("Shelter/SkillPopUp/Type") << "), level "
         << At("Shelter/SkillPopUp/Level") << "; " << At("Shelter/SkillPopUp/Param1Name") << " "
         << At("Shelter/SkillPopUp/Param1Value") << " " << At("Shelter/SkillPopUp/Param1Improvement") << "; cards "
         << At("Shelter/SkillPopUp/Cards/Owned") << "/" << At("Shelter/SkillPopUp/Cards/Needed") << ", bones "
         << At("Shelter/SkillPopUp/Bones") << "; upgrade button "
         << HomeDemo::ButtonState(tree::Find<engine::Button>(Root(), "Shelter/SkillPopUp/Upgrade")) << "\n";
    out_ << "Tap: Close\n";
    // Closed again because the next step taps a row of the shelter.
    if (!Click("Shelter/SkillPopUp/Close")) return false;
    out_ << "Skill pop-up " << (UiDriver::IsShown(tree::Find(Root(), "Shelter/SkillPopUp")) ? "still shown" : "closed")
         << "\n";
    return true;
  }

  bool DogUpgrade() {
    run_.Step("A dog upgrade, its bones shortage converted first");
    // Kept to be compared at the end with the level reread by Balances(), so an upgrade that only
    // the device believed in would not count.
    const int level = Record().DogsData[0].level;
    out_ << "The skill panel closed, back on the dog upgrade panel\n";
    // SkillUpgrade() ended with its panel still open, and the dog panel's upgrade button is wanted
    // next.
    if (!Click("HideSkillUpgrade")) return false;
    PrintDogPanel();
    const int before = jingles_;
    out_ << "Upgrade tapped\n";
    if (!Click("DogUpgrade/Upgrade")) return false;
    const HUD_NotEnoughBones* bones = tree::Find<HUD_NotEnoughBones>(Root(), "NotEnoughBones");
    // The pop-up has to come, since Fund() left the bones short. If it does not, either the
    // balance or the panel's own check is off, and the rest of the step would mean nothing.
    if (!bones || !UiDriver::IsShown(bones->gameObject())) return Fail("no bones shortage pop-up");
    out_ << "Bones pop-up: " << bones->BonesToBuy() << " bones for " << bones->CoinsToWaste() << " coins, \""
         << TextOf(bones->description) << "\"; Buy " << HomeDemo::ButtonState(bones->buyButton.Get()) << "\n";
    out_ << "Tap: Buy (the upgrade goes on once the bones are in)\n";
    // One tap does both: it buys the bones and lets the waiting upgrade go on. A second tap on
    // Upgrade here would ask for another level.
    if (!Click("NotEnoughBones/Buy")) return false;
    out_ << "Jingle played: " << (jingles_ > before ? "yes" : "no") << "\n";
    PrintDogPanel();
    if (!PlayDonePanel()) return false;
    out_ << "Dog upgrade panel " << (UiDriver::IsShown(tree::Find(Root(), "DogUpgrade")) ? "shown" : "closed")
         << ", the shelter's rows again:\n";
    PrintRows("Dog", {Shelter()->DogRows().front()});
    Balances("the dog upgrade");
    return Record().DogsData[0].level == level + 1;
  }

  // The gain label is asked whether it is shown before its text is read, since a hidden label can
  // still hold the text of an earlier level.
  void PrintSkillPanel() {
    out_ << "Skill upgrade panel: " << At("SkillUpgrade/Name") << ", level " << At("SkillUpgrade/Level") << "; "
         << At("SkillUpgrade/Param1Name") << " " << At("SkillUpgrade/Param1Value") << " "
         << (UiDriver::IsShown(tree::Find(Root(), "SkillUpgrade/Param1Improvement"))
                 ? At("SkillUpgrade/Param1Improvement")
                 : std::string("(no gain)"))
         << "; cards " << At("SkillUpgrade/Cards/Owned") << "/" << At("SkillUpgrade/Cards/Needed") << ", bones "
         << At("SkillUpgrade/Bones") << "; upgrade button "
         << HomeDemo::ButtonState(tree::Find<engine::Button>(Root(), "SkillUpgrade/Upgrade")) << "\n";
  }

  bool SkillUpgrade() {
    run_.Step("A skill upgrade the backend grants");
    const int level = SkillLevel();
    out_ << "The dog's row tapped, then its second skill\n";
    // The second tap needs the panel the first one opens, and || leaves it out when the first
    // fails.
    if (!Click("Shelter/Content/DogUpgrades/DogRow") || !Click("DogUpgrade/Skills/Skill2")) return false;
    PrintSkillPanel();
    const int before = jingles_;
    out_ << "Upgrade tapped\n";
    if (!Click("SkillUpgrade/Upgrade")) return false;
    out_ << "Jingle played: " << (jingles_ > before ? "yes" : "no") << "\n";
    // Remembered before the Close tap below, because the panel is hidden by the time the result is
    // returned.
    const bool shown = UiDriver::IsShown(tree::Find(Root(), "SkillResult/SkillUpgraded"));
    out_ << "Skill upgraded panel: " << (shown ? "shown" : "hidden") << ", level "
         << At("SkillResult/SkillUpgraded/Level") << ", " << At("SkillResult/SkillUpgraded/Param1Name") << " "
         << At("SkillResult/SkillUpgraded/Param1Value") << ", cards " << At("SkillResult/SkillUpgraded/Cards/Owned")
         << "/" << At("SkillResult/SkillUpgraded/Cards/Needed") << "\n";
    if (!Click("SkillResult/SkillUpgraded/Close")) return false;
    PrintSkillPanel();
    Balances("the skill upgrade");
    return shown && SkillLevel() == level + 1;
  }

  bool RefusedForBones() {
    run_.Step("An upgrade refused for bones");
    const int level = Record().DogsData[0].level;
    // Taken as a copy before the grant, so the same costs serve the grant, the made-up balance and
    // the printed lines.
    const UpgradeCosts::NextLevel next = DogNeeds();
    if (next.AtTop()) return Fail("the dog has no next level");
    // Only cards are granted, so that bones are the one thing the upgrade lacks and the refusal
    // can have no other cause.
    const int cards = std::max(0, *next.cards - Online().Currencies().value(DogCode(), 0));
    out_ << "The developers' grant: " << cards << " cards " << DogCode() << " (level " << level << " needs "
         << *next.cards << " cards and " << *next.bones << " bones; the backend holds " << Record().SoftCurrency
         << " bones)\n";
    if (!Grant(0, cards, 0)) return false;
    // The dog panel may or may not still be open after the last upgrade. The row is tapped only if
    // it is not.
    if (!UiDriver::IsShown(tree::Find(Root(), "DogUpgrade"))) {
      out_ << "The dog's row tapped\n";
      if (!Click("Shelter/Content/DogUpgrades/DogRow")) return false;
    }
    Home()->ShowSkillUpgradePanel(false);
    Home()->RefreshUpdateDogPanel(0);
    // A device that believes it holds the bones: the backend decides.
    Record().SoftCurrency = *next.bones;
    out_ << "The device believes it holds " << *next.bones << " bones\n";
    // The panel is refreshed after the balance is changed, so it offers the upgrade as affordable
    // and the tap sends a request instead of opening the shortage pop-up.
    Home()->RefreshUpdateDogPanel(0);
    PrintDogPanel();
    const int before = jingles_;
    out_ << "Upgrade tapped\n";
    if (!Click("DogUpgrade/Upgrade")) return false;
    out_ << "Jingle played: " << (jingles_ > before ? "yes" : "no") << "; upgrade-done panel "
         << (UiDriver::IsShown(Done()->gameObject()) ? "shown" : "hidden") << "\n";
    out_ << "Said on the panel: " << At("DogUpgrade/Refusal") << "\n";
    // This reread also ends the pretence, as the real balance replaces the made-up one. The panel
    // refresh after it then shows the shortage.
    Balances("the refusal");
    Home()->RefreshUpdateDogPanel(0);
    out_ << "The panel again, on the backend's balance:\n";
    PrintDogPanel();
    // The same tap on the true balance: now the device itself stops it with the pop-up, and
    // cancelling leaves the level as it was.
    if (!Click("DogUpgrade/Upgrade")) return false;
    const HUD_NotEnoughBones* bones = tree::Find<HUD_NotEnoughBones>(Root(), "NotEnoughBones");
    const bool popUp = bones && UiDriver::IsShown(bones->gameObject());
    out_ << "Upgrade tapped: the bones pop-up " << (popUp ? "shown" : "hidden") << " for "
         << (bones ? bones->BonesToBuy() : 0) << " bones; cancelled\n";
    if (popUp && !Click("NotEnoughBones/Cancel")) return false;
    out_ << "Dog upgrade panel " << (UiDriver::IsShown(tree::Find(Root(), "DogUpgrade")) ? "shown" : "closed") << "\n";
    // Passes only if the level never moved and the device's own check did catch the shortage the
    // second time.
    return Record().DogsData[0].level == level && popUp;
  }

  bool TopLevel() {
    run_.Step("A skill at its top level");
    // What the levels up to 10 take, granted, then upgraded without the screens.
    int cards = 0, bones = 0;
    // Each entry is the cost of leaving that level. From level 2, for example, entries 2 to 9 are
    // added up, which pays for eight upgrades and ends at 10.
    for (int level = SkillLevel(); level < 10; ++level) {
      cards += GlobalVariables::SkillNextLevelCardRequeriments.at(level).value_or(0);
      bones += GlobalVariables::SkillNextLevelBonestickRequeriments.at(level).value_or(0);
    }
    out_ << "The developers' grant: " << bones << " bones and " << cards << " cards " << SkillCode()
         << "; the upgrades to level 10 sent without the screens\n";
    // Grants the difference between the sum and what is held. If enough is held already the
    // difference is not positive and Grant() sends nothing for it.
    if (!Grant(static_cast<int>(bones - Record().SoftCurrency), 0, cards - Online().Currencies().value(SkillCode(), 0)))
      return false;
    transport_->traced = false;
    for (int level = SkillLevel(); level < 10; ++level) {
      // 0 while waiting, 1 granted, -1 refused. The callback writes to this local, so the loop
      // waits for the answer before moving on, and the next level is not asked for until this one
      // is in.
      int answered = 0;
      Online().Upgrade_Card(SkillId(), *GlobalVariables::SkillNextLevelCardRequeriments.at(level),
                            *GlobalVariables::SkillNextLevelBonestickRequeriments.at(level),
                            Zelvo::Callback<bool>([&answered](bool ok) { answered = ok ? 1 : -1; }));
      run_.Until([&answered] { return answered != 0; });
      if (answered != 1) return Fail("an upgrade to level " + std::to_string(level + 1) + " was refused");
      ShelterDemo::Settle(run_);
    }
    transport_->traced = true;
    // The upgrades went past the screens, so the panel has to be refreshed before it is shown or
    // it would still carry the old level.
    Home()->RefreshUpdateDogPanel(0);
    Home()->ShowUpgradePanel(true);
    ShelterDemo::Settle(run_);
    out_ << "The dog upgrade panel opened again, its second skill tapped\n";
    if (!Click("DogUpgrade/Skills/Skill2")) return false;
    PrintSkillPanel();
    out_ << "Upgrade pressed anyway (as code would): ";
    // UpgradeSkill() is called directly, past the button's state, to show that the code behind it
    // also sends nothing at the top level.
    const int sentBefore = transport_->sent;
    Home()->UpgradeSkill();
    ShelterDemo::Settle(run_);
    out_ << (transport_->sent == sentBefore ? "nothing sent" : "sent") << "\n";
    out_ << "The skill panel and the dog panel closed: the shelter's rows again\n";
    if (!Click("HideSkillUpgrade") || !Click("DogUpgrade/Close")) return false;
    for (const HUD_DogShelter_Upgrade_Button* row : Shelter()->SkillRows())
      if (row->ID() == SkillId()) PrintRows("Skill", {const_cast<HUD_DogShelter_Upgrade_Button*>(row)});
    Balances("the top level");
    // Compared after Balances(), so this holds only as long as its refresh does not add to the
    // transport's sent count.
    return SkillLevel() == 10 && transport_->sent == sentBefore;
  }

  bool ShopPart() {
    run_.Step("Bones for the shop");
    out_ << "The developers' grant: " << kShopBones
         << " bones, so that a second card pack is not short of bones and goes to the backend\n";
    if (!Grant(kShopBones, 0, 0)) return false;
    Balances("the grant");
    // The shop screen demonstration's own steps, on this account.
    return shop_->Open() && shop_->BonePack() && shop_->CoinPack() && shop_->CardOffer() && shop_->AtTheCap();
  }

  // What the backend holds that a forged request could change.
  struct Holding {
    std::int64_t bones = 0, coins = 0;
    int dogCards = 0, skillCards = 0, dogLevel = 0, skillLevel = 0, offerBought = 0;
    // Compares every field, so one added to Holding joins the check by itself once Held() fills
    // it.
    bool operator==(const Holding&) const = default;
  };
  // Refreshes first, so both snapshots are the backend's word and not the device's. The values are
  // matched to Holding's fields by position, and several share a type, so the two orders must be
  // kept the same.
  Holding Held() {
    Online().RefreshPlayerData({});
    ShelterDemo::Settle(run_);
    return {Record().SoftCurrency,
            Record().HardCurrency,
            Online().Currencies().value(DogCode(), 0),
            Online().Currencies().value(SkillCode(), 0),
            Record().DogsData[0].level,
            SkillLevel(),
            Record().ShopCurrentDogCardBought};
  }

  // One forged request through the client's own path; whether the backend refused it.
  bool Refused(const std::string& what, const std::function<void(Zelvo::Callback<bool>)>& send) {
    out_ << "Forged: " << what << "\n";
    const int refusedBefore = transport_->refused;
    std::optional<bool> answer;
    send(Zelvo::Callback<bool>([&answer](bool ok) { answer = ok; }));
    // The answer is written through a reference to a local, so the request has to be settled
    // before this method returns.
    ShelterDemo::Settle(run_);
    // Two signs are needed: the transport saw a refusal and no success was reported. An empty
    // answer also passes, which matters for Grant_Card, where no callback is handed on.
    const bool refused = transport_->refused > refusedBefore && answer != true;
    out_ << "  " << (refused ? "refused" : "NOT REFUSED") << "\n";
    if (refused) ++forgedRefused_;
    return refused;
  }

  bool Forged() {
    run_.Step("Forged amounts, sent as a forged client would");
    out_ << "Each goes through the client's request path with an amount the screens never send\n";
    // Taken just before the first forged request, after the shop has done its spending, so any
    // difference later comes from the requests below.
    const Holding before = Held();
    const int dogLevel = Record().DogsData[0].level;
    // Level 1's cost is a genuine row of the table but not the one for this skill, which
    // TopLevel() has brought to 10.
    const UpgradeCosts::NextLevel dog = DogNeeds(), first = UpgradeCosts::SkillNext(1);
    const HUD_Shop_CardConfirmationPanel* panel = tree::Find<HUD_Shop_CardConfirmationPanel>(Root(), "Shop/BuyCards");
    if (dog.AtTop() || first.AtTop() || !panel) return Fail("nothing to forge against");
    const std::string offer = panel->CardName();
    const int pack = panel->CardsToBuy(), price = panel->PackPrice();
    // Joined with &= and not &&, so each request is sent even when an earlier one was let through,
    // and the output shows the result of them all.
    bool all = true;
    all &= Refused("UPGRADE_DOG at level " + std::to_string(dogLevel) + " for 1 card and 1 bone (the table: " +
                       std::to_string(*dog.cards) + " cards and " + std::to_string(*dog.bones) + " bones)",
                   [this](Zelvo::Callback<bool> cb) { Online().Upgrade_Dog(0, 1, 1, std::move(cb)); });
    all &= Refused("UPGRADE_CARD of " + SkillCode() + ", at level " + std::to_string(SkillLevel()) +
                       ", for level 1's cost (" + std::to_string(*first.cards) + " cards and " +
                       std::to_string(*first.bones) + " bones)",
                   [this, first](Zelvo::Callback<bool> cb) {
                     Online().Upgrade_Card(SkillId(), *first.cards, *first.bones, std::move(cb));
                   });
    all &= Refused("BUY_CARD " + offer + ", " + std::to_string(pack + 4) + " cards (the pack: " + std::to_string(pack) +
                       ") for " + std::to_string(price) + " bones",
                   [this, offer, pack, price](Zelvo::Callback<bool> cb) {
                     // The card count alone is wrong here, the price being the real one: for a
                     // pack of 1 it asks for 5. The next request turns this round, with the right
                     // pack for 1 bone.
                     Online().BuyCard(offer, pack + 4, price, 0, std::move(cb));
                   });
    all &=
        Refused("BUY_CARD " + offer + ", " + std::to_string(pack) +
                    " card(s) for 1 bone (the price: " + std::to_string(price) + ")",
                [this, offer, pack](Zelvo::Callback<bool> cb) { Online().BuyCard(offer, pack, 1, 0, std::move(cb)); });
    all &= Refused("a second top-up of the tutorial: " + std::to_string(*dog.cards) + " cards " + DogCode(),
                   [this, dog](Zelvo::Callback<bool> cb) {
                     // This call takes no callback, so cb is left unused and the refusal shows
                     // only in the transport's count.
                     Online().Grant_Card(DogCode(), *dog.cards);
                     (void)cb;
                   });
    all &= Refused("a second top-up of the tutorial: " + std::to_string(*dog.bones) + " bones",
                   [this, dog](Zelvo::Callback<bool> cb) { Online().Grant_SoftCoins(*dog.bones, std::move(cb)); });
    const Holding after = Held();
    out_ << "Backend after the forged requests: bones " << after.bones << ", coins " << after.coins << ", " << DogCode()
         << " " << after.dogCards << ", " << SkillCode() << " " << after.skillCards << "; dog level " << after.dogLevel
         << ", skill level " << after.skillLevel << ", dog offer bought " << after.offerBought << " — "
         << (after == before ? "unchanged" : "CHANGED") << "\n";
    // Refusals alone are not enough: a request answered with a refusal that still moved a balance,
    // a level or the offer's count fails the step.
    forgedHeld_ = all && after == before;
    return forgedHeld_ || Fail("a forged amount was not refused");
  }

  void Summary() {
    run_.Step("Upgrade summary");
    // A run that stopped early may have no data manager yet, and the levels below are read through
    // it.
    if (!Comp::MainGame::dataManager) return;
    std::string parts;
    for (const std::string& p : tutorial_.parts) parts += (parts.empty() ? "" : ", ") + p;
    out_ << "Tutorial: " << tutorial_.victories << " victories, " << tutorial_.giftItems << " gift items, end screens "
         << (parts.empty() ? "none" : parts) << ", " << tutorial_.requests << " requests; dog level "
         << Record().DogsData[0].level << ", skill level " << SkillLevel() << "; jingles " << jingles_
         << "; upgrades sent "
         << (transport_ ? transport_->Count("UPGRADE_DOG") + transport_->Count("UPGRADE_CARD") : 0)
         << "; shop listings " << (shop_ && shop_->Shop() ? shop_->Shop()->Listings() : 0) << "; forged refused "
         << forgedRefused_ << (forgedHeld_ ? ", balances unchanged" : "") << "; requests refused "
         << (transport_ ? transport_->refused : 0) << "; log warnings " << stage_.warnings << ", errors "
         << stage_.errors << "\n";
  }

  std::ostream& out_;
  HomeDemo::Run run_;
  ShelterDemo::Stage stage_;
  std::shared_ptr<CareDemo::TracedTransport> transport_;
  // Optional because it is built from the transport, which exists only once Start() has opened the
  // stage.
  std::optional<ShopScreenDemo::ShopSteps> shop_;
  GiftTutorialWalk::Result tutorial_;
  int jingles_ = 0, forgedRefused_ = 0;
  bool forgedHeld_ = false;
};

}  // namespace

int RunUpgradeDemo(std::ostream& out) {
  // The world is made current before Demo is built and outlives it: the temporary is destroyed at
  // the end of the return expression, before current and world are.
  engine::World world;
  auto current = world.MakeCurrent();
  return Demo(out).Run();
}

}  // namespace UpgradeDemo
