/*
 * Raises a dog and one of its skills through the home screen's upgrade panels, on a backend in
 * this process, and checks the levels that the backend ends with. Demo moves the engine's data
 * path, clock, log and store into a setting of its own, wraps the backend's transport in a tracing
 * one, and gives it all back at the end. The steps run in a fixed order, each starting from the
 * levels, cards and open panels left by the one before. The client's record is only a copy of the
 * backend's: each step re-reads it before judging the result.
 */
#include "game/screens/demo/upgrade_demo.h"

#include <filesystem>
#include <memory>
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
#include "game/foundation/data_manager.h"
#include "game/foundation/global_variables.h"
#include "game/foundation/main_game.h"
#include "game/match/skills/skill_set_scriptable.h"
#include "game/online/game_sparks_manager.h"
#include "game/screens/coin_indicator.h"
#include "game/screens/demo/home_demo.h"
#include "game/screens/demo/shelter_demo.h"
#include "game/screens/shortage_popups.h"
#include "game/screens/upgrade_panels.h"
#include "platform/backend_client.h"
#include "platform/store.h"

namespace UpgradeDemo {

namespace {

namespace tree = engine::tree;
using Json = platform::BackendData;
using engine::UiDriver;

constexpr std::int64_t kStartMs = 1798380000000;  // 2026-12-27 14:00 UTC
// Given to the device's clock only, which therefore shows 15:00; the backend's clock starts at the
// same instant and takes no offset.
constexpr int kOffsetMinutes = 60;

// The client's live record by reference. RefusedForBones writes a false balance through it, and
// the next refresh from the backend overwrites that.
Data::GameData& Record() { return Comp::MainGame::dataManager->GameData(); }

// Only the upgrades are traced: the grants and account reads come with most steps.
std::string Described(const Json& request) {
  // A request that is not an object has no event key and counts as one to leave out. An empty
  // description is what keeps a request out of the trace.
  const std::string what = request.is_object() ? request.value("eventKey", "") : "";
  if (what != "UPGRADE_DOG" && what != "UPGRADE_CARD") return {};
  return what + " " + request.value("attributes", Json::object()).dump();
}

std::string TextOf(const engine::Ref<engine::Text>& label) {
  const engine::Text* t = label.Get();
  return t ? t->text : std::string("(none)");
}

class Demo {
 public:
  // The steps print partly through the run, so it needs its output before the first of them.
  explicit Demo(std::ostream& out) : out_(out) { run_.out = &out; }

  int Run() {
    out_ << "glorp: dog and skill upgrades on the home screen, headless, on a backend in this process\n";
    // Stops at the first step that fails. The order matters: the refusal needs a dog already at
    // level 2, and the top level starts from the skill's level 2.
    const bool ok = Start() && HomeDemo::OpenHomePastTheGift(run_) && Fund() && Rows() && DogUpgrade() &&
                    SkillUpgrade() && RefusedForBones() && TopLevel();
    // Several steps end in a plain comparison that gives no reason; this fails the run in their
    // place.
    if (!ok && !run_.failed) run_.Fail("a step did not go as the backend decided");
    Summary();
    const int code = HomeDemo::Finish(run_);
    // Reached after a failed start as well, so whatever Start had changed by then is undone.
    Stop();
    return code;
  }

 private:
  // This and the next three read the home scene kept by the run, so they are of use only after the
  // home screen has been opened.
  engine::GameObject* Root() { return run_.home.root; }
  HomeUpgradePanels* Home() { return run_.home.upgradePanels; }
  DogShelterUpgrades* Shelter() { return run_.home.shelterUpgrades; }
  UpgradeDogsAndSkills* Done() { return run_.home.upgradeDone; }
  Net::GameSparksManager& Online() { return run_.services->Manager(); }
  bool Fail(const std::string& what) {
    run_.Fail(what);
    return false;
  }
  // A button that is hidden or disabled fails the step, as it would stop a person. The frames run
  // afterwards let the request be answered and the panels change before the caller reads them.
  bool Click(std::string_view path) {
    engine::Button* button = tree::Find<engine::Button>(Root(), path);
    if (!button || !UiDriver::Click(button)) return Fail("the button " + std::string(path) + " cannot be tapped");
    ShelterDemo::Settle(run_);
    return true;
  }
  // Reads the text a person would see at that place in the scene, and not a field of the panel; a
  // path that leads to no text gives "(none)".
  std::string At(std::string_view path) {
    const engine::Text* t = tree::Find<engine::Text>(Root(), path);
    return t ? t->text : std::string("(none)");
  }

  bool Start() {
    // Kept first, because Stop needs it to put the data path back.
    previousData_ = engine::Application::DataPath();
    // Under the data folder, so that what it prints of it is the same each run.
    folder_ = previousData_ / "upgrade-demo";
    std::error_code ec;
    // A run that was cut short may have left the folder behind, and its saved account would change
    // the balances below. A folder that is not there is no error.
    std::filesystem::remove_all(folder_, ec);
    std::filesystem::create_directories(folder_, ec);
    engine::Application::SetDataPath(folder_);
    // The preferences and the store are reset after the path has moved, so that they start empty
    // in the new folder.
    Zelvo::PlayerPrefs::DeleteAll();
    platform::Store::Get().Restart();
    // A fixed seed gives the same random draws on every run, and so the same output.
    engine::Random::InitState(7);
    run_.clock = std::make_shared<engine::ManualClock>(kStartMs, kOffsetMinutes);
    engine::Time::SetClock(run_.clock);
    // Counts the warnings and errors, prints what is not plain information and hands each line on,
    // so a log capture set up by a test still sees everything. It holds this object, so it must be
    // taken out before the Demo ends.
    previousSink_ = engine::Log::SetSink([this](engine::LogLevel level, std::string_view line) {
      if (level == engine::LogLevel::Warning) ++warnings_;
      if (level == engine::LogLevel::Error) ++errors_;
      if (level != engine::LogLevel::Info) out_ << "  log: " << line << "\n";
      if (previousSink_) previousSink_(level, line);
    });
    // A flag of its own, because the previous sink may be empty and still be the right one to put
    // back.
    sinkSet_ = true;
    // Must be set before the services start, since the backend gets its clock from these options.
    run_.configure = [](Net::GameServices::Options& options) {
      options.backend.clock = std::make_shared<server::ManualClock>(kStartMs);
    };
    if (!HomeDemo::StartServices(run_)) return false;
    // Wraps the transport of the backend, which exists only once the services have started. The
    // client then talks to the wrapper, which passes the requests on and counts them.
    transport_ = std::make_shared<CareDemo::TracedTransport>(
        run_.services->Backend()->Transport(), [this](const std::string& line) { out_ << "  " << line << "\n"; },
        Described);
    transport_->traced = true;
    platform::BackendClient::Instance().SetTransport(transport_);
    return true;
  }

  void Stop() {
    // The engine lets go of the run's manual clock, so that later code does not find time standing
    // still.
    engine::Time::SetClock(nullptr);
    if (sinkSet_) engine::Log::SetSink(previousSink_);
    platform::Store::Get().Restart();
    // The path goes back before the folder is removed, so the application never points to a folder
    // that is gone.
    engine::Application::SetDataPath(previousData_);
    std::error_code ec;
    std::filesystem::remove_all(folder_, ec);
  }

  // The backend's balances, read again, and what the counters show of them.
  void Balances(const std::string& after) {
    // Replaces the client's record with the backend's values, including any that a step has
    // forged. The comparisons at the end of the steps rely on it.
    Online().RefreshPlayerData({});
    ShelterDemo::Settle(run_);
    // Gives the counters the frames to run up to the new balance before they are printed.
    run_.Frames(90);
    const auto counter = [](CoinIndicator* c) { return c ? TextOf(c->coinText) : std::string("-"); };
    const Json& counts = Online().Currencies();
    out_ << "Backend after " << after << ": bones " << Record().SoftCurrency << ", coins " << Record().HardCurrency
         << ", " << DogCode() << " " << counts.value(DogCode(), 0) << ", " << SkillCode() << " "
         << counts.value(SkillCode(), 0) << "; dog level " << Record().DogsData[0].level << ", skill level "
         << SkillLevel() << " (counters show " << counter(run_.home.bones) << " and " << counter(run_.home.coins)
         << ")\n";
  }

  // The first dog's second skill: a card of level 1 (its first is the breed's own, which grows with the dog).
  const std::shared_ptr<const Skill>& FirstSkill() { return SkillSetScriptable::Shipped()->GetSkillSet(0)->skill2; }
  // The same skill is behind the scene's path DogUpgrade/Skills/Skill2, so the levels read here
  // belong to the panel that the steps open.
  int SkillId() { return static_cast<int>(FirstSkill()->skillID); }
  std::string SkillCode() { return GlobalVariables::Cards.at(SkillId()); }
  std::string DogCode() { return GlobalVariables::DogCards.at(0); }
  // A skill without a card in the record reads as level 0.
  int SkillLevel() {
    const Data::PlayerCardData* card = Record().GetCard(SkillId());
    return card ? card->level : 0;
  }

  // The developers' grant, on a test account for its length.
  bool Grant(int bones, int dogCards, int skillCards) {
    server::BackendService& backend = run_.services->Backend()->Service();
    // The backend takes the grants from a test account only, so the account is made one here and
    // changed back below.
    if (!backend.SetTestAccount(Online().PlayerID(), true)) return Fail("no test account for the grant");
    // The grants are not part of what the demonstration shows, so they go out untraced.
    transport_->traced = false;
    // Sent in pieces of at most 5000: 12000 bones go out as 5000, 5000 and 2000. Zero or less
    // sends nothing, which lets TopLevel pass a difference without checking its sign.
    for (int left = bones; left > 0; left -= 5000) Online().Grant_SoftCoins(std::min(left, 5000), {});
    if (dogCards > 0) Online().Grant_Card(DogCode(), dogCards);
    if (skillCards > 0) Online().Grant_Card(SkillCode(), skillCards);
    // The answers must be in before the account stops being a test one, or a grant still under way
    // would be refused.
    ShelterDemo::Settle(run_);
    backend.SetTestAccount(Online().PlayerID(), false);
    transport_->traced = true;
    // Brings the granted bones and cards into the client's record, which the panels read.
    Online().RefreshPlayerData({});
    ShelterDemo::Settle(run_);
    return true;
  }

  bool Fund() {
    run_.Step("Cards and bones for two upgrades");
    out_ << "The developers' grant: 200 bones, 2 cards " << DogCode() << ", 2 cards " << SkillCode() << "\n";
    if (!Grant(200, 2, 2)) return false;
    Balances("the grant");
    return true;
  }

  // The order of the checks decides the words: a row that is not owned is greyed whatever its
  // counts, "MAX" in place of a card requirement means the top level, and only then does the
  // upgrade mark count. A row without the not-owned filter is taken as owned.
  void PrintRows(const char* kind, const std::vector<HUD_DogShelter_Upgrade_Button*>& rows) {
    for (const HUD_DogShelter_Upgrade_Button* row : rows) {
      const bool notOwned = row->filterNotFounded.Get() && UiDriver::IsShown(row->filterNotFounded.Get());
      out_ << kind << " row: " << TextOf(row->title) << ", level " << TextOf(row->level) << ", cards "
           << TextOf(row->cardsAvailable) << "/" << TextOf(row->cardsRequirement) << ", bones "
           << TextOf(row->upgradeCostButton) << " — "
           << (notOwned                                     ? "greyed, not owned"
               : TextOf(row->cardsRequirement) == "MAX"   ? "at the top, nothing to upgrade"
               : row->Upgradable()                        ? "upgrade mark"
                                                          : "cards short")
           << "\n";
    }
  }

  bool Rows() {
    run_.Step("The shelter's upgrade rows");
    if (!Click("Navigation/ShelterTab")) return false;
    PrintRows("Dog", Shelter()->DogRows());
    PrintRows("Skill", Shelter()->SkillRows());
    // Later steps tap the first dog's row and read it with front(), so an empty list has to stop
    // the run here.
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
    // The refusal label is blank until the backend turns an upgrade down, so nothing is printed
    // after a success.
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
    // One frame at a time, so that the number printed is the length of the animation. The limit of
    // 3000 turns a panel that never ends into a failed step instead of a hang.
    while (!done->Finished() && steps < 3000) {
      run_.Frames(1);
      ++steps;
    }
    if (!done->Finished()) return Fail("the upgrade-done panel never finished");
    // The rows are filled from the front and the index of the first empty one is also their
    // number: with 3, rows 0 to 2 are printed as 1 to 3.
    for (int i = 0; i < done->IndexEmptySpace(); ++i) {
      const auto& row = done->upgradeData[static_cast<std::size_t>(i)];
      out_ << "  row " << i + 1 << ": " << TextOf(row.upgradeName) << " counted to " << TextOf(row.newData) << " ("
           << TextOf(row.upgradeData) << ")\n";
    }
    out_ << "Counted in " << steps << " frames; a touch closes it\n";
    // The panel has no button for this; it listens for a touch anywhere, so the event is raised
    // directly.
    Zelvo::Raise(Zelvo::In::InputManager::kTouchStartEvent, std::make_shared<Zelvo::In::TouchEx>(0, 10.0f, 10.0f));
    ShelterDemo::Settle(run_);
    out_ << "Upgrade-done panel " << (UiDriver::IsShown(done->gameObject()) ? "still shown" : "closed") << "\n";
    return true;
  }

  bool DogUpgrade() {
    run_.Step("A dog upgrade the backend grants");
    if (!Click("Shelter/Content/DogUpgrades/DogRow")) return false;
    PrintDogPanel();
    const int before = jingles_;
    // Set on both panels before the tap, so the jingle is counted whichever of them plays it. The
    // hooks stay in place, and the later steps compare the same counter before and after their own
    // taps.
    Home()->hooks.playUpgradeJingle = [this] { ++jingles_; };
    Shelter()->hooks.playUpgradeJingle = [this] { ++jingles_; };
    out_ << "Upgrade tapped\n";
    if (!Click("DogUpgrade/Upgrade")) return false;
    out_ << "Jingle played: " << (jingles_ > before ? "yes" : "no") << "\n";
    PrintDogPanel();
    if (!PlayDonePanel()) return false;
    out_ << "Dog upgrade panel " << (UiDriver::IsShown(tree::Find(Root(), "DogUpgrade")) ? "shown" : "closed")
         << ", the shelter's rows again:\n";
    PrintRows("Dog", {Shelter()->DogRows().front()});
    Balances("the dog upgrade");
    // Read after Balances, so this is the backend's level and not one the client assumed when the
    // button was tapped.
    return Record().DogsData[0].level == 2;
  }

  // The improvement is hidden when the level brings none, as at the top; "(no gain)" is then
  // printed in place of whatever text the hidden label still holds.
  void PrintSkillPanel() {
    out_ << "Skill upgrade panel: " << At("SkillUpgrade/Name") << ", level " << At("SkillUpgrade/Level") << "; "
         << At("SkillUpgrade/Param1Name") << " " << At("SkillUpgrade/Param1Value") << " "
         << (UiDriver::IsShown(tree::Find(Root(), "SkillUpgrade/Param1Improvement")) ? At("SkillUpgrade/Param1Improvement")
                                                                                    : std::string("(no gain)"))
         << "; cards " << At("SkillUpgrade/Cards/Owned") << "/" << At("SkillUpgrade/Cards/Needed") << ", bones "
         << At("SkillUpgrade/Bones") << "; upgrade button "
         << HomeDemo::ButtonState(tree::Find<engine::Button>(Root(), "SkillUpgrade/Upgrade")) << "\n";
  }

  bool SkillUpgrade() {
    run_.Step("A skill upgrade the backend grants");
    out_ << "The dog's row tapped, then its second skill\n";
    // A skill is reached only through its dog: the row opens the dog panel, which holds the
    // skill's button.
    if (!Click("Shelter/Content/DogUpgrades/DogRow") || !Click("DogUpgrade/Skills/Skill2")) return false;
    PrintSkillPanel();
    const int before = jingles_;
    out_ << "Upgrade tapped\n";
    if (!Click("SkillUpgrade/Upgrade")) return false;
    out_ << "Jingle played: " << (jingles_ > before ? "yes" : "no") << "\n";
    // Read before the panel is closed two taps later, and kept for the result at the end.
    const bool shown = UiDriver::IsShown(tree::Find(Root(), "SkillResult/SkillUpgraded"));
    out_ << "Skill upgraded panel: " << (shown ? "shown" : "hidden") << ", level " << At("SkillResult/SkillUpgraded/Level")
         << ", " << At("SkillResult/SkillUpgraded/Param1Name") << " " << At("SkillResult/SkillUpgraded/Param1Value")
         << ", cards " << At("SkillResult/SkillUpgraded/Cards/Owned") << "/"
         << At("SkillResult/SkillUpgraded/Cards/Needed") << "\n";
    if (!Click("SkillResult/SkillUpgraded/Close")) return false;
    PrintSkillPanel();
    Balances("the skill upgrade");
    return shown && SkillLevel() == 2;
  }

  // The same upgrade is tried twice: with a forged balance, so that the request is sent and the
  // backend refuses it, and then with the true balance, where the screen offers to buy the missing
  // bones instead.
  bool RefusedForBones() {
    run_.Step("An upgrade refused for bones");
    out_ << "The developers' grant: 4 cards " << DogCode() << " (level 2 needs 4 cards and 200 bones; the backend holds "
         << Record().SoftCurrency << " bones)\n";
    // Cards alone, so that bones are the one thing missing.
    if (!Grant(0, 4, 0)) return false;
    // The skill panel is still open from the step before and would lie over the dog panel.
    Home()->ShowSkillUpgradePanel(false);
    Home()->RefreshUpdateDogPanel(0);
    // A device that believes it holds the bones: the backend decides.
    Record().SoftCurrency = 200;
    out_ << "The device believes it holds 200 bones\n";
    Home()->RefreshUpdateDogPanel(0);
    PrintDogPanel();
    const int before = jingles_;
    out_ << "Upgrade tapped\n";
    if (!Click("DogUpgrade/Upgrade")) return false;
    out_ << "Jingle played: " << (jingles_ > before ? "yes" : "no") << "; upgrade-done panel "
         << (UiDriver::IsShown(Done()->gameObject()) ? "shown" : "hidden") << "\n";
    out_ << "Said on the panel: " << At("DogUpgrade/Refusal") << "\n";
    Balances("the refusal");
    // The record is true again after Balances, but the panel keeps the numbers it was last given
    // until it is refreshed.
    Home()->RefreshUpdateDogPanel(0);
    out_ << "The panel again, on the backend's balance:\n";
    PrintDogPanel();
    // Nothing should reach the backend this time: the screen sees the shortage itself and opens
    // the pop-up.
    if (!Click("DogUpgrade/Upgrade")) return false;
    const HUD_NotEnoughBones* bones = tree::Find<HUD_NotEnoughBones>(Root(), "NotEnoughBones");
    const bool popUp = bones && UiDriver::IsShown(bones->gameObject());
    out_ << "Upgrade tapped: the bones pop-up " << (popUp ? "shown" : "hidden") << " for "
         << (bones ? bones->BonesToBuy() : 0) << " bones; cancelled\n";
    if (popUp && !Click("NotEnoughBones/Cancel")) return false;
    out_ << "Dog upgrade panel " << (UiDriver::IsShown(tree::Find(Root(), "DogUpgrade")) ? "shown" : "closed") << "\n";
    // Level 2 shows that neither tap raised the dog, and the pop-up that the second one was
    // stopped on the screen.
    return Record().DogsData[0].level == 2 && popUp;
  }

  bool TopLevel() {
    run_.Step("A skill at its top level");
    // What the levels up to 10 take, granted, then upgraded without the screens.
    int cards = 0, bones = 0;
    // The tables are indexed by the level one starts from, so from level 2 the sum runs over 2 to
    // 9, eight upgrades. A level without a requirement adds 0.
    for (int level = SkillLevel(); level < 10; ++level) {
      cards += GlobalVariables::SkillNextLevelCardRequeriments.at(level).value_or(0);
      bones += GlobalVariables::SkillNextLevelBonestickRequeriments.at(level).value_or(0);
    }
    out_ << "The developers' grant: " << bones << " bones and " << cards << " cards " << SkillCode()
         << "; the upgrades to level 10 sent without the screens\n";
    // Only the difference is granted: with 500 bones needed and 120 held, 380 are asked for.
    if (!Grant(static_cast<int>(bones - Record().SoftCurrency), 0, cards - Online().Currencies().value(SkillCode(), 0))) return false;
    // Placed after the grant, which switches the trace back on when it ends.
    transport_->traced = false;
    for (int level = SkillLevel(); level < 10; ++level) {
      // 0 while waiting, 1 for granted, -1 for refused. Each upgrade waits for its answer, because
      // the next one is valid only from the level this one reaches.
      int answered = 0;
      Online().Upgrade_Card(SkillId(), *GlobalVariables::SkillNextLevelCardRequeriments.at(level),
                            *GlobalVariables::SkillNextLevelBonestickRequeriments.at(level),
                            Zelvo::Callback<bool>([&answered](bool ok) { answered = ok ? 1 : -1; }));
      run_.Until([&answered] { return answered != 0; });
      if (answered != 1) return Fail("an upgrade to level " + std::to_string(level + 1) + " was refused");
      ShelterDemo::Settle(run_);
    }
    transport_->traced = true;
    // The levels changed behind the screens' back, so the panel is given the new values before it
    // is shown.
    Home()->RefreshUpdateDogPanel(0);
    Home()->ShowUpgradePanel(true);
    ShelterDemo::Settle(run_);
    out_ << "The dog upgrade panel opened again, its second skill tapped\n";
    if (!Click("DogUpgrade/Skills/Skill2")) return false;
    PrintSkillPanel();
    out_ << "Upgrade pressed anyway (as code would): ";
    const int sentBefore = transport_->sent;
    // Calls the handler itself, past the button, to show that the top level is checked there too
    // and not only by the button's state.
    Home()->UpgradeSkill();
    ShelterDemo::Settle(run_);
    out_ << (transport_->sent == sentBefore ? "nothing sent" : "sent") << "\n";
    out_ << "The skill panel and the dog panel closed: the shelter's rows again\n";
    // Closed from the top down: the skill panel first, then the dog panel beneath it.
    if (!Click("HideSkillUpgrade") || !Click("DogUpgrade/Close")) return false;
    for (const HUD_DogShelter_Upgrade_Button* row : Shelter()->SkillRows())
      if (row->ID() == SkillId()) PrintRows("Skill", {const_cast<HUD_DogShelter_Upgrade_Button*>(row)});
    Balances("the top level");
    // Both must hold: the backend has the skill at 10, and the extra press sent no request.
    return SkillLevel() == 10 && transport_->sent == sentBefore;
  }

  void Summary() {
    run_.Step("Upgrade summary");
    // Without a data manager there is no record to read, which is the case when the services did
    // not start.
    if (!Comp::MainGame::dataManager) return;
    out_ << "Dog level " << Record().DogsData[0].level << ", skill level " << SkillLevel() << "; jingles " << jingles_
         << "; upgrades sent " << (transport_ ? transport_->Count("UPGRADE_DOG") + transport_->Count("UPGRADE_CARD") : 0)
         << ", refused " << (transport_ ? transport_->refused : 0) << "; log warnings " << warnings_ << ", errors "
         << errors_ << "\n";
  }

  std::ostream& out_;
  HomeDemo::Run run_;
  std::filesystem::path previousData_, folder_;
  std::shared_ptr<CareDemo::TracedTransport> transport_;
  engine::Log::Sink previousSink_;
  bool sinkSet_ = false;
  int warnings_ = 0, errors_ = 0, jingles_ = 0;
};

}  // namespace

int RunUpgradeDemo(std::ostream& out) {
  engine::World world;
  // The scene is built in the current world, so this comes before the run. The Demo is gone by the
  // end of the return expression, before the world is.
  auto current = world.MakeCurrent();
  return Demo(out).Run();
}

}  // namespace UpgradeDemo
