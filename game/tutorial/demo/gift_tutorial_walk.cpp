/*
 * Drives a live home scene through both parts of the gift tutorial by tapping its buttons, and
 * writes what the screens show to a stream as it goes. Walk points the run's output at that stream
 * and hands over to Go, which puts a tracing transport in front of the backend and then runs the
 * offer, the gift part and the upgrade part in that order, stopping at the first that fails. The
 * parts share the scripter that the offer finds or attaches, and the Result they fill in as they
 * go, so a failed walk still leaves what it had seen. Waiting means running frames until a
 * condition holds or the scene has settled.
 */
#include "game/tutorial/demo/gift_tutorial_walk.h"

#include <cstdio>
#include <string_view>

#include "engine/objects/world.h"
#include "engine/ui/tree.h"
#include "engine/ui/ui_driver.h"
#include "framework/core/notifications.h"
#include "framework/services/input/input_manager.h"
#include "game/care/demo/demo_backend.h"
#include "game/care/gift_activity.h"
#include "game/foundation/data_manager.h"
#include "game/foundation/global_variables.h"
#include "game/foundation/main_game.h"
#include "game/online/embedded_backend.h"
#include "game/online/game_sparks_manager.h"
#include "game/screens/demo/shelter_demo.h"
#include "game/screens/hud_main_menu.h"
#include "game/screens/upgrade_panels.h"
#include "game/tutorial/tutorial_gift_upgrade.h"
#include "platform/backend_client.h"

namespace GiftTutorialWalk {

namespace {

namespace tree = engine::tree;
using engine::UiDriver;
using Json = platform::BackendData;

// Ends in a slash so that child paths can be appended; Offer cuts that last character off to look
// up the tutorial's own object.
constexpr std::string_view kRoot = "Tutorial_GiftAndUpgrade/";

// The tutorial's own requests; the account reads around them are left out.
std::string Described(const Json& request) {
  // A request that is not an object gets an empty kind, which matches none of the keys below and
  // so gives an empty description.
  const std::string what = request.is_object() ? request.value("eventKey", "") : "";
  for (const char* key :
       {"ADD_VICTORY", "GRANT_LOOTBOX", "GRANT_CARD", "GRANT_SOFTCOIN", "UPGRADE_DOG", "TUTORIAL_COMPLETED"})
    if (what == key) return what + " " + request.value("attributes", Json::object()).dump();
  return {};
}

class Walker {
 public:
  Walker(HomeDemo::Run& run, std::ostream& out, const Options& options, Result& result)
      : run_(run), out_(out), options_(options), result_(result) {}

  bool Go() {
    // Record() and Online() dereference these without a check of their own, so they are proved
    // here before any step runs.
    if (!run_.home.root || !Comp::MainGame::dataManager || !Manager())
      return Fail("no home scene or backend to walk the tutorial on");
    // A transport given in the options wins. The run's services are asked when there is none, so a
    // run without services has to bring its own transport or the walk stops here.
    std::shared_ptr<platform::Transport> inner = options_.transport;
    if (!inner && run_.services && run_.services->Backend()) inner = run_.services->Backend()->Transport();
    if (!inner) return Fail("no transport to the backend");
    // The printing callback holds this Walker by pointer, which is why Go waits for the
    // outstanding answers before it returns.
    trace_ = std::make_shared<CareDemo::TracedTransport>(
        inner, [this](const std::string& line) { out_ << "  " << line << "\n"; }, Described);
    trace_->traced = true;
    platform::BackendClient::Instance().SetTransport(trace_);
    // The outcome is kept rather than returned at once: the steps below must run after a failure
    // too, or the client would go on sending through the trace.
    const bool ok = Offer() && GiftPart() && UpgradePart();
    ShelterDemo::Settle(run_);
    // Put back first, then every answer of the trace in before it goes.
    platform::BackendClient::Instance().SetTransport(inner);
    run_.Until([] { return platform::BackendClient::Instance().Outstanding() == 0; });
    // Read after the wait above, so that a refusal arriving late is still counted.
    result_.requests = trace_->sent;
    result_.refused = trace_->refused;
    result_.done = ok;
    return ok;
  }

 private:
  Data::GameData& Record() { return Comp::MainGame::dataManager->GameData(); }
  // The run's own services', or the game's when the run walks the game's home.
  Net::GameSparksManager* Manager() {
    if (run_.services) return &run_.services->Manager();
    // Gives null when the game's manager is unset or of another type; Go turns that into a
    // failure.
    return dynamic_cast<Net::GameSparksManager*>(Comp::MainGame::gamesparksManager);
  }
  Net::GameSparksManager& Online() { return *Manager(); }
  engine::GameObject* Root() { return run_.home.root; }
  // A negative SelectedDog, say -1, becomes a huge index in the cast, so at() throws instead of
  // reading outside the list.
  const Data::PlayerDogData& Dog() { return Record().DogsData.at(static_cast<std::size_t>(Record().SelectedDog)); }

  // Returns false after recording the failure, so that a step can end with "return Fail(...)".
  bool Fail(const std::string& what) {
    run_.Fail("the gift tutorial: " + what);
    return false;
  }
  bool Shown(std::string_view path) {
    // A missing object counts as not shown, so "hidden" in the output can also mean that the path
    // was not found.
    const engine::GameObject* go = tree::Find(Root(), path);
    return go && UiDriver::IsShown(go);
  }
  std::string TextAt(std::string_view path) {
    const engine::Text* t = tree::Find<engine::Text>(Root(), path);
    return t ? t->text : std::string("(none)");
  }
  std::string Screen(int n) { return std::string(kRoot) + "Screen" + std::to_string(n); }
  bool Tap(std::string_view path, const std::string& what) {
    // Printed before the attempt, so a transcript that stops at a failed tap names the control.
    // Settling after the click lets the next step read the state the tap led to.
    out_ << "Tap: " << what << "\n";
    engine::Button* button = tree::Find<engine::Button>(Root(), path);
    if (!button || !UiDriver::Click(button)) return Fail("the button " + std::string(path) + " cannot be tapped");
    ShelterDemo::Settle(run_);
    return true;
  }
  // A finger down away from every button, as the input service hands it
  // over: on the bus, and to the gift while it shows an item card.
  void Touch(GiftActivity* gift = nullptr) {
    const auto touch = std::make_shared<Zelvo::In::TouchEx>(0, 10.0f, 10.0f);
    Zelvo::Raise(Zelvo::In::InputManager::kTouchStartEvent, touch);
    // Without a gift the touch goes out on the bus alone, which is how the upgrade part closes its
    // done panel.
    if (gift) gift->NextScreen(touch);
    run_.Frames(1);
  }

  void PrintTabs(const std::string& when) {
    out_ << "Tabs " << when << ":";
    for (const char* tab : {"ShelterTab", "ShopTab"}) {
      const std::string path = std::string("Navigation/") + tab;
      out_ << " " << tab << " " << HomeDemo::ButtonState(tree::Find<engine::Button>(Root(), path))
           << (Shown(path + "/DisabledTooltip") ? " with its hint" : "");
    }
    out_ << "\n";
  }

  // The screen typed to its end (its continue button shown, when it has one), and its text.
  bool Typed(int n) {
    const std::string text = Screen(n) + "/Text", next = Screen(n) + "/Continue";
    // Asks whether the button exists at all, shown or not; the wait below is what requires it to
    // be shown.
    const bool hasNext = tree::Find(Root(), next) != nullptr;
    // A screen is still typing while its text is empty or still holds the marker that opens the
    // hidden rest. Where a Continue button exists it must be shown as well; a screen without one
    // is finished on its text alone.
    const auto typed = [&] {
      const engine::Text* t = tree::Find<engine::Text>(Root(), text);
      if (!t || t->text.empty() || t->text.find(TutorialPrompts::kHiddenOpen) != std::string::npos) return false;
      return !hasNext || Shown(next);
    };
    if (!run_.Until(typed, options_.patienceFrames))
      return Fail("screen " + std::to_string(n) + " never finished typing");
    out_ << "Screen " << n << ": \"" << TextAt(text) << "\"" << (hasNext ? "; Continue shown" : "; no button: it waits")
         << "\n";
    return true;
  }
  bool Continue(int n) { return Typed(n) && Tap(Screen(n) + "/Continue", "Continue"); }

  bool EndScreen() {
    const std::string exit = std::string(kRoot) + "EndScreen/Exit/Button";
    // Waits for the exit to be clickable rather than merely present, since the tap at the end of
    // this method fails on a button that does not take clicks yet.
    if (!run_.Until([&] { return UiDriver::IsClickable(tree::Find<engine::Button>(Root(), exit)); },
                    options_.patienceFrames))
      return Fail("the end screen's exit never came");
    const std::string parts = TextAt(std::string(kRoot) + "EndScreen/Parts");
    const engine::Image* bar = tree::Find<engine::Image>(Root(), std::string(kRoot) + "EndScreen/Bar");
    char fill[16];
    // A fill of 0.8 prints as "80%"; a missing bar prints as "0%".
    std::snprintf(fill, sizeof fill, "%.0f%%", bar ? bar->fillAmount() * 100 : 0.0f);
    out_ << "End screen: \"" << parts << "\", bar " << fill << ", tick "
         << (Shown(std::string(kRoot) + "EndScreen/Tick") ? "shown" : "hidden") << ", exit shown\n";
    // Stored before the tap, so the count is kept even if the exit then fails.
    result_.parts.push_back(parts);
    return Tap(exit, "the exit");
  }

  bool Offer() {
    run_.Step("The gift tutorial offered");
    scripter_ = tree::Find<Tutorial_GiftAndUpgrade_Scripter>(Root(), kRoot.substr(0, kRoot.size() - 1));
    if (!scripter_) {
      // A home scene built without it: attached as the game's scene table does.
      scripter_ = AttachGiftAndUpgradeTutorial(run_.home);
      if (!scripter_) return Fail("it cannot be attached to the home scene");
    }
    PrintTabs("before it");
    // Printed ahead of the offer, so that a "not offered" can be read against the state it was
    // decided on.
    out_ << "Tutorials 1 and 2 "
         << (Online().IsTutorialReported(1) && Online().IsTutorialReported(2) ? "reported" : "not both reported")
         << "; Tutorial_Gift " << (Online().Tutorial_Gift() ? "true" : "false") << "\n";
    result_.dogLevelBefore = Dog().level;
    // A tutorial that already runs is left alone. Otherwise the home screen's own hook makes the
    // offer, and the check after it turns a tutorial that did not start into a failure.
    if (!scripter_->Running() && run_.home.screen && run_.home.screen->hooks.offerTutorials) {
      out_ << "The home screen's start offers its tutorials\n";
      run_.home.screen->hooks.offerTutorials();
    }
    if (!scripter_->Running()) return Fail("not offered");
    ShelterDemo::Settle(run_);
    return true;
  }

  bool GiftPart() {
    run_.Step("The gift part");
    // Refreshed and settled first, so that the victories read below follow the backend's answer
    // and not an older copy.
    Online().RefreshPlayerData({});
    ShelterDemo::Settle(run_);
    result_.victories = Dog().victories;
    out_ << "\"" << Dog().name << "\" has " << result_.victories << " victories ("
         << GlobalVariables::victoriesToOpenGift << " open a gift); answers pending " << scripter_->VictoriesPending()
         << "\n";
    // Both conditions are needed: no grant still waiting for its answer, and enough victories on
    // the record to open a gift.
    if (scripter_->VictoriesPending() != 0 || result_.victories < GlobalVariables::victoriesToOpenGift)
      return Fail("the victories were not granted");
    if (!Typed(1)) return false;
    // Two samples five frames apart, printed side by side for the reader; the walk does not
    // compare them.
    const float still = scripter_->GiftScale();
    run_.Frames(5);
    char bounce[96];
    std::snprintf(bounce, sizeof bounce, "The gift button bounces: scale %.2f, then %.2f\n", still,
                  scripter_->GiftScale());
    out_ << bounce;
    if (!Tap("Home/Activities/Gift", "the gift button")) return false;
    out_ << "Screen 1 " << (Shown(Screen(1)) ? "still shown" : "hidden") << "\n";
    GiftActivity* gift = engine::World::Get().FindObjectOfType<GiftActivity>();
    if (!gift) return Fail("no gift on the home scene");
    // One item card per touch, until the opening has shown its last.
    for (int i = 0; i < 20 && scripter_->CurrentScreen() == 1; ++i) {
      // Waits for a card whose animation is over, or for the tutorial to leave screen 1, after
      // which there is no card to count. A wait that runs out is not a failure in itself: the
      // touch is still sent, the loop ends after twenty passes at the latest, and the check for
      // screen 2 below decides.
      run_.Until(
          [&] {
            return (!gift->ShownKind().empty() && !gift->ContentAnimationActive()) || scripter_->CurrentScreen() != 1;
          },
          options_.patienceFrames);
      if (scripter_->CurrentScreen() != 1) break;
      const engine::Text* name = gift->cardText.Get();
      const engine::Text* quantity = gift->cardQuantity.Get();
      out_ << "Gift item: " << gift->ShownKind() << " \"" << (name ? name->text : "") << "\" "
           << (quantity ? quantity->text : "") << "; touch\n";
      ++result_.giftItems;
      Touch(gift);
    }
    ShelterDemo::Settle(run_);
    if (scripter_->CurrentScreen() != 2) return Fail("the gift's opening never ended");
    out_ << "The opening has shown its last item; Tutorial_Gift " << (Online().Tutorial_Gift() ? "true" : "false")
         << "\n";
    PrintTabs("before the part ends");
    if (!Continue(2)) return false;
    // Refreshed again because leaving screen 2 is followed by the top-up, and the cards and bones
    // below are to include it.
    Online().RefreshPlayerData({});
    ShelterDemo::Settle(run_);
    // Cards are held as a currency whose code is looked up by dog id. A dog without a code, or a
    // currency the player does not hold, counts as 0 cards.
    const auto code = GlobalVariables::DogCards.find(Dog().id);
    result_.cardsAfterTopUp =
        code == GlobalVariables::DogCards.end() ? 0 : Online().Currencies().value(code->second, 0);
    result_.bonesAfterTopUp = Record().SoftCurrency;
    out_ << "Topped up to the next level: " << result_.cardsAfterTopUp << " cards, " << result_.bonesAfterTopUp
         << " bones\n";
    PrintTabs("after the gift part");
    return EndScreen();
  }

  void PrintDonePanel(const UpgradeDogsAndSkills& done) {
    // IndexEmptySpace is used as the number of filled rows: at 3, indexes 0 to 2 are printed as
    // rows 1 to 3. A label that is not set prints as empty text.
    for (int i = 0; i < done.IndexEmptySpace(); ++i) {
      const auto& row = done.upgradeData[static_cast<std::size_t>(i)];
      const auto text = [](const engine::Ref<engine::Text>& t) { return t.Get() ? t.Get()->text : std::string(); };
      out_ << "  row " << i + 1 << ": " << text(row.upgradeName) << " counted to " << text(row.newData) << " ("
           << text(row.upgradeData) << ")\n";
    }
  }

  bool UpgradePart() {
    run_.Step("The upgrade part");
    out_ << "Tutorial waits at step " << scripter_->CurrentScreen() << " for the shelter\n";
    if (!Tap("Navigation/ShelterTab", "the shelter tab")) return false;
    for (int n : {4, 5, 6})
      if (!Continue(n)) return false;
    // Screen 7 is waited for but not continued: tapping the dog's row is what moves it on, as the
    // Upgrade button does for screen 9.
    if (!Typed(7)) return false;
    if (!Tap("Shelter/Content/DogUpgrades/DogRow", "the dog's row")) return false;
    if (!Continue(8) || !Typed(9)) return false;
    out_ << "Dog upgrade panel: level " << TextAt("DogUpgrade/Level") << ", cards " << TextAt("DogUpgrade/Cards/Owned")
         << "/" << TextAt("DogUpgrade/Cards/Needed") << ", bones " << TextAt("DogUpgrade/Bones") << "; upgrade button "
         << HomeDemo::ButtonState(tree::Find<engine::Button>(Root(), "DogUpgrade/Upgrade")) << "\n";
    if (!Tap("DogUpgrade/Upgrade", "Upgrade")) return false;
    UpgradeDogsAndSkills* done = run_.home.upgradeDone;
    // This wait has its own limit of 3000 frames, so a shorter patience in the options does not
    // cut it down.
    if (!done || !run_.Until([done] { return done->Finished(); }, 3000))
      return Fail("the upgrade-done panel never finished");
    out_ << "Upgrade-done panel: level " << (done->cardsLevel.Get() ? done->cardsLevel.Get()->text : "") << "\n";
    PrintDonePanel(*done);
    out_ << "Touch: the panel closes\n";
    Touch();
    ShelterDemo::Settle(run_);
    for (int n : {10, 11, 12, 13, 14})
      if (!Continue(n)) return false;
    if (!EndScreen()) return false;
    result_.dogLevelAfter = Dog().level;
    out_ << "Tutorial " << (scripter_->Running() ? "still running" : "ended") << "; \"" << Dog().name << "\" level "
         << result_.dogLevelBefore << " -> " << result_.dogLevelAfter << "\n";
    // Fail is reached only when the scripter still runs, and its false then becomes the result.
    return !scripter_->Running() || Fail("it did not end after \"5/5\"");
  }

  HomeDemo::Run& run_;
  std::ostream& out_;
  // This and the result are references to what Walk was given, so a Walker must not outlive that
  // call.
  const Options& options_;
  Result& result_;
  std::shared_ptr<CareDemo::TracedTransport> trace_;
  // Null until Offer has succeeded; the gift and upgrade parts use it without a check, so they
  // must come after it.
  Tutorial_GiftAndUpgrade_Scripter* scripter_ = nullptr;
};

}  // namespace

bool Walk(HomeDemo::Run& run, std::ostream& out, const Options& options, Result* result) {
  // Stands in when the caller wants no result, so the Walker can write its fields without asking.
  Result local;
  // The run's headings and failures go where the walk prints.
  std::ostream* before = run.out;
  run.out = &out;
  const bool ok = Walker(run, out, options, result ? *result : local).Go();
  run.out = before;
  return ok;
}

}  // namespace GiftTutorialWalk
