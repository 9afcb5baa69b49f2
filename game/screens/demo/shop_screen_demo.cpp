/*
 * Plays a scripted visit to the home screen's shop against a backend in this process and fails the
 * run where the backend's numbers are not the expected ones. Demo opens the stage, funds the
 * account and calls the ShopSteps methods in a fixed order, since each purchase counts on the
 * balances left by the one before. A step taps buttons by their scene path, lets the requests
 * settle, prints the screen and reads the balances back. Two steps write false values into the
 * client's record to get past the screen's own checks; the balances read back replace them.
 */
#include "game/screens/demo/shop_screen_demo.h"

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "engine/app/application.h"
#include "engine/app/log.h"
#include "engine/objects/world.h"
#include "engine/ui/tree.h"
#include "engine/ui/ui_driver.h"
#include "framework/core/notifications.h"
#include "game/care/demo/demo_backend.h"
#include "game/foundation/data_manager.h"
#include "game/foundation/global_variables.h"
#include "game/foundation/main_game.h"
#include "game/foundation/used_events.h"
#include "game/online/game_sparks_manager.h"
#include "game/screens/coin_indicator.h"
#include "game/screens/demo/home_demo.h"
#include "game/screens/demo/shelter_demo.h"
#include "game/screens/event_scheduler.h"
#include "game/screens/shop.h"
#include "game/screens/shortage_popups.h"
#include "platform/backend_client.h"
#include "platform/store.h"

namespace ShopScreenDemo {

namespace {

namespace tree = engine::tree;
using Json = platform::BackendData;
using engine::UiDriver;

// 2026-12-27 14:00 UTC, on the backend's clock and the device's (one hour east).
constexpr std::int64_t kStartMs = 1798380000000;
constexpr int kOffsetMinutes = 60;

// A reference to the live client record, not a copy: AtTheCap and ShortOfCoins forge values by
// writing through it. It needs the data manager to exist, which Summary checks before it prints.
Data::GameData& Record() { return Comp::MainGame::dataManager->GameData(); }

// A missing label reads "(none)" and a present but blank one reads "", so the callers that test
// for an empty refusal still print a label that is not there.
std::string Label(const engine::Ref<engine::Text>& label) {
  const engine::Text* t = label.Get();
  return t ? t->text : std::string("(none)");
}

// Red and white are told apart by the green channel alone: white has it at 1 and red near 0, so
// 0.5 splits them. A missing label counts as white.
std::string Colour(const engine::Ref<engine::Text>& label) {
  const engine::Text* t = label.Get();
  return t && t->color.g < 0.5f ? "red" : "white";
}

std::string State(const engine::GameObject* go) {
  if (!go) return "missing";
  return UiDriver::IsShown(go) ? "shown" : "hidden";
}

// Greyed means that the button is on screen but would not take a click. A missing button reads as
// hidden.
std::string Tappable(const engine::Button* button) {
  if (!button || !UiDriver::IsShown(button->gameObject())) return "hidden";
  return UiDriver::IsClickable(button) ? "shown" : "greyed";
}

}  // namespace

// The pointer kept by the home scene comes first; the search by path serves a scene that did not
// fill it.
ShopController* ShopSteps::Shop() {
  return run_.home.shop ? run_.home.shop : tree::Find<ShopController>(Root(), "Shop");
}
HUD_Shop_CardConfirmationPanel* ShopSteps::Panel() {
  return tree::Find<HUD_Shop_CardConfirmationPanel>(Root(), "Shop/BuyCards");
}
// Returns false so that a step can fail and leave in one expression, as in "return Fail(...)" or
// "check || Fail(...)".
bool ShopSteps::Fail(const std::string& what) {
  run_.Fail(what);
  return false;
}
// Goes through the UI driver, so a hidden or disabled button fails the step instead of being
// pressed. Settling before the return means the caller can read labels and balances at once, with
// the answers already in.
bool ShopSteps::Tap(std::string_view path, std::string_view what) {
  Out() << "Tap: " << what << "\n";
  engine::Button* button = tree::Find<engine::Button>(Root(), path);
  if (!button || !UiDriver::Click(button)) return Fail("the button " + std::string(path) + " cannot be tapped");
  ShelterDemo::Settle(run_);
  return true;
}

// A card the account has never held has no entry among the currencies, and reads as 0.
int ShopSteps::Cards(const std::string& name) {
  const Json& c = run_.services->Manager().Currencies();
  return c.contains(name) && c[name].is_number() ? c[name].get<int>() : 0;
}
// The rotation's dog card ID becomes a currency name: ID 1 gives DOG_0001.
std::string ShopSteps::DogCard() { return "DOG_000" + std::to_string(Record().ShopCurrentDogCardID); }

// The backend's balances, read again, and what the counters count to.
void ShopSteps::Balances(const std::string& after) {
  // The re-read overwrites the client's record with what the backend holds. The steps that forge a
  // value rely on this: their checks come after Balances, when the forged number is gone.
  run_.services->Manager().RefreshPlayerData({});
  ShelterDemo::Settle(run_);
  // The counters run up to a new balance over many frames; printed at once, they would show a
  // number on the way.
  run_.Frames(150);  // the counters' count
  const auto counter = [](CoinIndicator* c) { return c ? Label(c->coinText) : std::string("-"); };
  Out() << "Backend after " << after << ": bones " << Record().SoftCurrency << ", coins " << Record().HardCurrency
        << ", " << DogCard() << " cards " << Cards(DogCard()) << ", dog offer bought "
        << Record().ShopCurrentDogCardBought << " of " << Remote::shopMaxPerItem << " (counters show "
        << counter(run_.home.bones) << " and " << counter(run_.home.coins) << ")\n";
}

void ShopSteps::PrintRefusal() {
  const std::string refusal = Label(Shop()->refusalText);
  Out() << "Shop says: " << (refusal.empty() ? "nothing" : "\"" + refusal + "\"") << "\n";
}

// Needs the goods to be listed already, since it reads the shop, its cards and their groups
// without checking most of them for null.
void ShopSteps::PrintShop() {
  ShopController* shop = Shop();
  Out() << "Countdown: \"" << Label(shop->shopDescriptionRemainingTime) << "\"\n";
  for (std::size_t i = 0; i < shop->shopItems.size(); ++i) {
    const ShopItemCard* card = shop->shopItems[i].Get();
    const engine::CanvasGroup* group = shop->itemsCanvasGroup[i].Get();
    const engine::Image* cost = card->costIcon.Get();
    // Goods of cost type 5 carry the store's own price text and are printed as sold at the store;
    // the others name the sprite of their cost icon, as in "50 Icons/Coins".
    const bool realMoney = card->Item().costType == 5;
    Out() << "Pack " << i << ": \"" << Label(card->packName) << "\" (" << card->ItemID() << ", order "
          << card->Item().order << "), " << Label(card->reward) << " for " << Label(card->costText) << " "
          << (realMoney ? "at the store"
              : cost    ? std::string(cost->sprite)
                        : "")
          << ", picture " << std::string(card->icon.Get()->sprite) << (card->Item().isFancy ? ", fancy" : "")
          << ", shown " << (group ? group->alpha() : 0.0f) << "\n";
  }
  // The canvas groups are one list for packs and tiles: a pack uses its own index, and the two
  // card tiles sit at 6 and 7. Adding a pack to the scene would shift these two numbers.
  const struct {
    const char* name;
    const engine::Ref<HUD_ShopItem_Card>& tile;
    std::size_t group;
  } tiles[] = {{"Dog card", shop->dogCardButton, 6}, {"Skill card", shop->skillCardButton, 7}};
  for (const auto& t : tiles) {
    const HUD_ShopItem_Card* tile = t.tile.Get();
    Out() << t.name << ": \"" << Label(tile->panelText) << "\", level " << Label(tile->levelText) << ", cards "
          << Label(tile->cardsAvailablesText) << "/" << Label(tile->cardsRequirementText) << ", bar "
          << tile->cardsFillbar.Get()->fillAmount() << ", pack " << Label(tile->cardsToBuyText) << " for "
          << Label(tile->buttonText) << " bones in " << Colour(tile->buttonText) << ", buy "
          << Tappable(tile->tileButton.Get()) << ", sold out " << State(tile->alreadyBoughtFeedback.Get()) << ", shown "
          << shop->itemsCanvasGroup[t.group].Get()->alpha() << "\n";
  }
  PrintRefusal();
}

bool ShopSteps::Open() {
  run_.Step("The shop");
  Out() << "Tap: the shop tab\n";
  // Clicked directly and not through Tap, whose settling would run frames and let the reveal begin
  // before the hidden state below is printed.
  if (!UiDriver::Click(tree::Find<engine::Button>(Root(), "Navigation/ShopTab")))
    return Fail("the shop tab cannot be tapped");
  // Stops at the first frame on which the goods are in, when the first pack still has alpha 0 and
  // cannot be tapped.
  if (!run_.Until([this] { return !Shop()->WaitingOnRefresh(); })) return Fail("the goods did not come");
  Out() << "The goods are in; before the reveal the first pack is shown " << Shop()->itemsCanvasGroup[0].Get()->alpha()
        << " and "
        << (UiDriver::IsClickable(tree::Find<engine::Button>(Root(), "Shop/Content/Packs/Pack0/Buy")) ? "tappable"
                                                                                                      : "not tappable")
        << "\n";
  // Long enough for the reveal schedule to show the offers that PrintShop reads next.
  run_.Frames(30);
  Out() << "After the reveal schedule (" << Shop()->bounceScheduler.Get()->actions.size() << " steps):\n";
  PrintShop();
  return true;
}

// A pack's place in the shop's list is also the number in its scene path: BONES_PACK_1 listed at
// index 3 gives Shop/Content/Packs/Pack3/Buy. A good that is not listed gives an empty path, which
// the callers turn into a failure.
std::string ShopSteps::PackPath(std::string_view itemID) {
  for (std::size_t i = 0; i < Shop()->shopItems.size(); ++i)
    if (Shop()->shopItems[i].Get()->ItemID() == itemID) return "Shop/Content/Packs/Pack" + std::to_string(i) + "/Buy";
  return {};
}

// With the grant's 300 bones and 60 coins, the pack of 1000 bones for 50 coins leaves 1300 bones
// and 10 coins.
bool ShopSteps::BonePack() {
  run_.Step("A bone pack for coins");
  const std::string path = PackPath("BONES_PACK_1");
  if (path.empty()) return Fail("BONES_PACK_1 is not shown");
  const std::int64_t bones = Record().SoftCurrency;
  if (!Tap(path, "the 1000 bones pack")) return false;
  Out() << "Pop-up " << State(Shop()->popUpPanel.Get()->gameObject()) << ": \"" << Label(Shop()->popUpText)
        << "\"; offers " << State(Shop()->shopContent.Get()) << "\n";
  if (!Tap("Shop/PopUp/Confirm", "Buy")) return false;
  Out() << "Close button " << State(Shop()->closeButtonWhenBought.Get()) << "\n";
  PrintRefusal();
  Balances("the bone pack");
  // The pop-up must be closed before the next step taps another pack. The bones compared here come
  // from the backend, because Balances has already re-read them. A mismatch returns false with no
  // reason of its own, and Run then gives a general one.
  return Tap("Shop/PopUp/CloseWhenBought", "Close") && Record().SoftCurrency == bones + 1000;
}

bool ShopSteps::CoinPack() {
  run_.Step("A coin pack for real money");
  const std::string path = PackPath("COINS_PACK_1");
  if (path.empty()) return Fail("COINS_PACK_1 is not shown");
  const std::int64_t coins = Record().HardCurrency;
  Out() << "The store stand-in is told the person closes its dialog this time\n";
  // Must come before the tap, as it decides how the store answers the next purchase. It holds for
  // one purchase: the second tap goes through without another script.
  platform::Store::Get().ScriptPurchase(platform::Store::Outcome::Cancel);
  if (!Tap(path, "the 100 coins pack (the store's purchase, no pop-up)")) return false;
  PrintRefusal();
  Balances("the cancelled purchase");
  if (!Tap(path, "the 100 coins pack again")) return false;
  ShelterDemo::Settle(run_);
  // A purchase that is paid but not yet confirmed would still be in the store's list, so an empty
  // list shows that the whole exchange ended.
  Out() << "Store: "
        << (platform::Store::Get().Unconfirmed().empty() ? "paid and confirmed" : "a purchase left unconfirmed")
        << "\n";
  PrintRefusal();
  Balances("the paid purchase");
  // The starting coins were read before both tries, so this also proves that the cancelled one
  // credited nothing: 10 + 100 = 110, where two credits would give 210.
  return Record().HardCurrency == coins + 100 || Fail("the coin pack was not credited");
}

// The panel has two bars: the current count of cards, and the count as it would be after the
// purchase. The refusal is added only when its label holds text.
void ShopSteps::PrintPanel() {
  const HUD_Shop_CardConfirmationPanel* p = Panel();
  const std::string refusal = Label(p->refusalText);
  Out() << "Card panel " << State(p->gameObject()) << ": \"" << Label(p->title) << "\" (" << p->CardName()
        << "), level " << Label(p->level) << ", cards " << Label(p->cards) << "/" << Label(p->nextLevelCardsRequirement)
        << ", bar " << p->currentFillbar.Get()->fillAmount() << " (after the purchase "
        << p->speculativeFillbar.Get()->fillAmount() << ", " << std::string(p->currentFillbar.Get()->sprite) << "), "
        << Label(p->amountCards) << " for " << Label(p->buyText) << " in " << Colour(p->buyText) << ", Buy "
        << State(p->buyButton.Get()) << ", bought " << State(p->boughtGO.Get())
        << (refusal.empty() ? "" : ", says \"" + refusal + "\"") << "\n";
}

bool ShopSteps::CardOffer() {
  run_.Step("The dog card offer");
  if (!Tap("Shop/Content/Cards/DogCard/Buy", "the dog card")) return false;
  PrintPanel();
  if (!Tap("Shop/BuyCards/Buy", "Buy")) return false;
  // The bar fills frame by frame after the answer; the second print needs it at rest to show the
  // backend's count.
  run_.Frames(120);
  Out() << "The bar counted up to the backend's count:\n";
  PrintPanel();
  Balances("the card pack");
  const HUD_ShopItem_Card* tile = Shop()->dogCardButton.Get();
  // Reads the object's own switch and not whether it is visible, so the answer does not depend on
  // its parents or on the panel in front of the tile.
  const auto on = [](const engine::Ref<engine::GameObject>& go) {
    return go.Get() && go.Get()->activeSelf() ? "on" : "off";
  };
  Out() << "Behind the panel, the dog card tile: buy " << on(tile->button) << ", sold out "
        << on(tile->alreadyBoughtFeedback) << "; the skill card tile: buy " << on(Shop()->skillCardButton.Get()->button)
        << "\n";
  return Record().ShopCurrentDogCardBought == 1 || Fail("the backend did not count the card offer");
}

// Needs CardOffer to have run just before, with the offer bought once of one and the card panel
// still open.
bool ShopSteps::AtTheCap() {
  run_.Step("The dog card offer at its cap, refused");
  HUD_Shop_CardConfirmationPanel* panel = Panel();
  int before = transport_->sent;
  Out() << "A forged tap on the panel's hidden Buy\n";
  // Called on the panel itself, because Buy is hidden at the cap and Tap would fail on it. This
  // tries the screen's own check.
  panel->BuyItem();
  ShelterDemo::Settle(run_);
  Out() << "Requests sent: " << transport_->sent - before << "\n";
  PrintPanel();
  Out() << "The record is forged to say the offer was never bought; Buy again\n";
  // With the count back at 0 the screen sees a free offer and sends the request, so it is now the
  // backend that refuses it as sold out.
  Record().ShopCurrentDogCardBought = 0;
  before = transport_->sent;
  panel->BuyItem();
  ShelterDemo::Settle(run_);
  Out() << "Requests sent: " << transport_->sent - before << "\n";
  PrintPanel();
  Balances("the refusal (the backend's values)");
  if (!Tap("Shop/BuyCards/Close", "Close")) return false;
  run_.Frames(30);  // the offers listed again and revealed
  Out() << "The shop again:\n";
  PrintShop();
  // The record was forged to 0, so a 1 here can only come from the balances read again after the
  // refusal.
  return Record().ShopCurrentDogCardBought == 1;
}

// Refused twice: first by the screen, which compares the 450 coins with the 110 held, then by the
// backend, after the record is forged to hold enough.
bool ShopSteps::ShortOfCoins() {
  run_.Step("A bone pack the coins do not cover, refused");
  const std::string path = PackPath("BONES_PACK_3");
  if (path.empty()) return Fail("BONES_PACK_3 is not shown");
  const std::int64_t bones = Record().SoftCurrency, coins = Record().HardCurrency;
  if (!Tap(path, "the 12000 bones pack (450 coins)")) return false;
  // Counted from after the pack's tap, so that the number covers the confirmation alone.
  int before = transport_->sent;
  if (!Tap("Shop/PopUp/Confirm", "Buy")) return false;
  Out() << "Requests sent: " << transport_->sent - before << "; pop-up "
        << State(Shop()->popUpPanel.Get()->gameObject()) << "\n";
  PrintRefusal();
  if (!Tap(path, "the 12000 bones pack again")) return false;
  Out() << "The record is forged to hold 500 coins\n";
  // 500 covers the price of 450, so the screen lets the purchase through, while the backend still
  // holds 110 coins and turns it down.
  Record().HardCurrency = 500;
  before = transport_->sent;
  if (!Tap("Shop/PopUp/Confirm", "Buy")) return false;
  Out() << "Requests sent: " << transport_->sent - before << "; pop-up "
        << State(Shop()->popUpPanel.Get()->gameObject()) << "\n";
  PrintRefusal();
  Balances("the refusals (the backend's values)");
  // Set nowhere else, so a run that stops earlier reports that the refusals did not hold. The
  // comparison needs the re-read above it: without that the record would still say 500 coins.
  refusals_ = Record().HardCurrency == coins && Record().SoftCurrency == bones;
  return refusals_ || Fail("a refused purchase changed a balance");
}

namespace {

class Demo {
 public:
  // The output must be set before any step runs, since the steps print through the run's pointer
  // to it.
  explicit Demo(std::ostream& out) : out_(out) { run_.out = &out; }

  int Run() {
    out_ << "glorp: the shop on the home screen, headless, on a backend in this process\n";
    // The chain stops at the first step that returns false, and the later ones are skipped because
    // their balances would be wrong.
    const bool ok = Start() && HomeDemo::OpenHomePastTheGift(run_) && Fund() && steps_->Open() &&
                    steps_->BonePack() && steps_->CoinPack() && steps_->CardOffer() && steps_->AtTheCap() &&
                    steps_->ShortOfCoins();
    // Some steps return false without giving a reason; this makes sure that the run counts as
    // failed and says so.
    if (!ok && !run_.failed) run_.Fail("a step did not go as the backend decided");
    Summary();
    // The exit code is taken before the stage closes, and the stage is closed after a failed run
    // too, so that the clock, log and data folder are given back.
    const int code = HomeDemo::Finish(run_);
    Stop();
    return code;
  }

 private:
  bool Fail(const std::string& what) {
    run_.Fail(what);
    return false;
  }

  bool Start() {
    // Inside the data folder, so that what it prints names no process.
    if (!stage_.Open(run_, out_,
                     {"shop-screen-demo", engine::Application::DataPath(), kStartMs, kOffsetMinutes, {},
                      ShelterDemo::Described}))
      return false;
    // The traced transport exists only once the stage is open, so the steps are built here and not
    // in the constructor.
    transport_ = stage_.transport;
    steps_.emplace(run_, transport_);
    return true;
  }

  void Stop() { stage_.Close(); }

  // The amounts fit the whole script: 60 coins pay the 50 for the bone pack, and the 10 left plus
  // 100 bought stay well under the 450 of the last pack.
  bool Fund() {
    run_.Step("Bones and coins for the shop");
    out_ << "The developers' grant, on a test account for its length: 300 bones, 60 coins\n";
    if (!ShelterDemo::Grant(run_, 300, 60)) return Fail("the developers' grant was refused");
    Zelvo::Raise(UsedEvents::AddSoftCoins, 300);
    Zelvo::Raise(UsedEvents::AddHardCoins, 60);
    steps_->Balances("the grant");
    return true;
  }

  void Summary() {
    run_.Step("Shop summary");
    // A start that failed may leave no data manager; the other values printed here have fallbacks
    // of their own.
    if (!Comp::MainGame::dataManager) return;
    out_ << "Listings " << (steps_ && steps_->Shop() ? steps_->Shop()->Listings() : 0) << "; requests sent "
         << (transport_ ? transport_->sent : 0) << ", refused " << (transport_ ? transport_->refused : 0)
         << "; refusals held: " << (steps_ && steps_->RefusalsHeld() ? "yes" : "no") << "; log warnings "
         << stage_.warnings << ", errors " << stage_.errors << "\n";
  }

  std::ostream& out_;
  HomeDemo::Run run_;
  ShelterDemo::Stage stage_;
  std::shared_ptr<CareDemo::TracedTransport> transport_;
  // Holds a reference to run_, so it is declared after it and destroyed before it.
  std::optional<ShopSteps> steps_;
};

}  // namespace

int RunShopScreenDemo(std::ostream& out) {
  engine::World world;
  // The scene's objects need a current world. The Demo is a temporary that ends with the return
  // expression, while this world is still current.
  auto current = world.MakeCurrent();
  return Demo(out).Run();
}

}  // namespace ShopScreenDemo
