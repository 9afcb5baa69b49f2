// The shop on the home scene as the game builds it, on the backend in this
// process: the packs listed at every opening, the card offers of the
// rotation, and every balance and card count as the backend decided it.

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "engine/math/random.h"
#include "engine/objects/world.h"
#include "engine/testing/log_capture.h"
#include "engine/ui/tree.h"
#include "engine/ui/ui_driver.h"
#include "framework/core/notifications.h"
#include "framework/core/player_prefs.h"
#include "game/foundation/data_manager.h"
#include "game/foundation/main_game.h"
#include "game/foundation/used_events.h"
#include "game/online/game_sparks_manager.h"
#include "game/online/online_events.h"
#include "game/screens/coin_indicator.h"
#include "game/screens/demo/home_demo.h"
#include "game/screens/demo/shelter_demo.h"
#include "game/screens/event_scheduler.h"
#include "game/screens/hud_main_menu.h"
#include "game/screens/shop.h"
#include "game/screens/shortage_popups.h"
#include "game/screens/testing/home_fixture.h"
#include "platform/store.h"

namespace {

namespace tree = engine::tree;
using engine::UiDriver;
using Offer = ShopItem::ShopItemData;

// Sorted must be stable: goods of equal order keep the sequence the backend listed them in, so the
// shop shows the same layout for the same listing.
TEST(ShopOrder, GoodsGoByOrderAndEqualOrdersKeepTheListing) {
  const auto offer = [](std::string id, int order) {
    Offer o;
    o.itemID = std::move(id);
    o.order = order;
    return o;
  };
  // The three goods of order 1 stand apart in this list, so a1, a2, a3 come out in that sequence
  // only when ties keep their places. The -1 of z shows that a negative order goes ahead of the
  // rest.
  const std::vector<Offer> listed = {offer("c", 3), offer("a1", 1), offer("b", 2), offer("a2", 1), offer("z", -1),
                                     offer("a3", 1)};
  std::vector<std::string> ids;
  for (const Offer& o : ShopController::Sorted(listed)) ids.push_back(o.itemID);
  EXPECT_EQ(ids, (std::vector<std::string>{"z", "a1", "a2", "a3", "b", "c"}));
  EXPECT_TRUE(ShopController::Sorted({}).empty());
}

// The pack is the largest one strictly below the requirement. At level 5 the requirement is 100,
// so the pack of 100 does not qualify and the offer is 40 cards for 8000; at level 6 it is 200 and
// the pack of 100 for 20000 does. From level 12 on there is no next level, so all three values are
// empty, even for a level as far out as 40.
TEST(ShopCardOffers, EachLevelGetsTheLastPackBelowItsRequirement) {
  const struct {
    int level;
    std::optional<int> requirement, cards, price;
  } cases[] = {{1, 2, 1, 200},      {2, 4, 1, 200},      {3, 10, 4, 800},       {4, 50, 40, 8000},
               {5, 100, 40, 8000},  {6, 200, 100, 20000}, {10, 2000, 100, 20000}, {11, 5000, 100, 20000},
               {12, std::nullopt, std::nullopt, std::nullopt}, {40, std::nullopt, std::nullopt, std::nullopt}};
  // Dogs and skill cards are held to the same table, so a change to the numbers of one kind alone
  // fails here.
  for (bool dog : {true, false})
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(dog ? "dog" : "skill") + " level " + std::to_string(c.level));
      const ShopCardOffer offer = ShopCardOffer::For(dog, c.level);
      EXPECT_EQ(offer.requirement, c.requirement);
      EXPECT_EQ(offer.packCards, c.cards);
      EXPECT_EQ(offer.packPrice, c.price);
    }
  // The bar comes from the numbers: none needed is a full bar.
  EXPECT_FLOAT_EQ(ShopCardOffer::Fill(6, 10), 0.6f);
  // 25 owned over 10 would be 2.5; the fill stops at 1.
  EXPECT_FLOAT_EQ(ShopCardOffer::Fill(25, 10), 1.0f);
  EXPECT_FLOAT_EQ(ShopCardOffer::Fill(3, std::nullopt), 1.0f);
  // A requirement of 0 counts as met, which also keeps the division by zero out of the fill.
  EXPECT_FLOAT_EQ(ShopCardOffer::Fill(3, 0), 1.0f);
}

// Countdown prints the parts of the time span, so whole days drop out: 26 hours and 5 seconds is
// one day, 2 hours and 5 seconds, shown as 02:00:05. A time already past keeps its sign in the
// seconds part.
TEST(ShopCountdown, ThePartsOfTheTimeLeftEvenPastZero) {
  using Zelvo::TimeSpan;
  EXPECT_EQ(ShopController::Countdown(TimeSpan::FromSeconds(3 * 3600 + 7 * 60 + 45)), "03:07:45");
  EXPECT_EQ(ShopController::Countdown(TimeSpan::FromSeconds(26 * 3600 + 5)), "02:00:05") << "parts, not totals";
  EXPECT_EQ(ShopController::Countdown(TimeSpan::FromSeconds(-5)), "00:00:-05");
}

// Records the amounts raised for bones and coins and counts the goods lists that arrive. Tests can
// then check what the shop announced separately from the balances in the record.
class ShopTest : public HomeSceneFixture {
 protected:
  void SetUp() override {
    // Seeded before the base set-up, so that random draws made while it runs are the same in every
    // run.
    engine::Random::InitState(7);
    pastTheGift_ = true;
    HomeSceneFixture::SetUp();
    // A fatal assertion in the base set-up only leaves that function; without this check the code
    // below would go on with a half-built scene.
    if (HasFatalFailure()) return;
    heard_.push_back(Zelvo::Notifications<int>::Connect(UsedEvents::AddSoftCoins,
                                                        Zelvo::Callback<int>([this](int n) { softRaised_.push_back(n); })));
    heard_.push_back(Zelvo::Notifications<int>::Connect(UsedEvents::AddHardCoins,
                                                        Zelvo::Callback<int>([this](int n) { hardRaised_.push_back(n); })));
    heard_.push_back(Zelvo::Notifications<std::vector<Offer>>::Connect(
        UsedEvents::GetShopData, Zelvo::Callback<std::vector<Offer>>([this](const std::vector<Offer>&) { ++listings_; })));
  }
  void TearDown() override {
    // The callbacks hold this fixture, so they are dropped before the base tears the scene down.
    heard_.clear();
    HomeSceneFixture::TearDown();
  }
  void ServicesStarted() override { ShelterDemo::StartPurchases(run_); }

  ShopController* Shop() { return run_.home.shop ? run_.home.shop : tree::Find<ShopController>(Root(), "Shop"); }
  HUD_Shop_CardConfirmationPanel* CardPanel() { return tree::Find<HUD_Shop_CardConfirmationPanel>(Root(), "Shop/BuyCards"); }
  HUD_ShopItem_Card* DogTile() { return Shop()->dogCardButton.Get(); }
  HUD_NotEnoughBones* Bones() { return tree::Find<HUD_NotEnoughBones>(Root(), "NotEnoughBones"); }
  std::string TextAt(const engine::Ref<engine::Text>& label) { return label.Get() ? label.Get()->text : "(none)"; }
  std::string Refusal() { return TextAt(Shop()->refusalText); }
  // Bones come first, then coins. A failed assertion leaves only this helper, and the calling test
  // carries on.
  void Grant(int bones, int coins) { ASSERT_TRUE(ShelterDemo::Grant(run_, bones, coins)); }
  // Hidden offers take no tap, so a test that clicks a pack or a card offer has to let the reveal
  // run first.
  void OpenShop() {
    Click("Navigation/ShopTab");
    run_.Frames(30);  // the reveal
  }
  // The pack card showing that good.
  std::string PackOf(std::string_view itemID) {
    // Which card shows a good depends on the goods' order, so the button is looked up by id.
    // BONES_PACK_1 is fourth in the shipped order, at index 3, which gives
    // Shop/Content/Packs/Pack3/Buy. A good that is not shown is recorded as a failure without
    // stopping the test.
    for (std::size_t i = 0; i < Shop()->shopItems.size(); ++i)
      if (Shop()->shopItems[i].Get()->ItemID() == itemID) return "Shop/Content/Packs/Pack" + std::to_string(i) + "/Buy";
    ADD_FAILURE() << itemID << " is not shown";
    return "";
  }
  int Cards(const std::string& name) {
    const auto& c = Online().Currencies();
    // A card the player has never owned may have no entry, which counts as 0. The key is checked
    // first because c is const and a lookup cannot add a missing one.
    return c.contains(name) && c[name].is_number() ? c[name].get<int>() : 0;
  }
  // Builds the currency name that Cards looks up: dog id 3 gives DOG_0003.
  std::string DogCardName() { return "DOG_000" + std::to_string(Record().ShopCurrentDogCardID); }

  std::vector<engine::Connection> heard_;
  std::vector<int> softRaised_, hardRaised_;
  int listings_ = 0;
};

TEST_F(ShopTest, EveryOpeningListsTheGoodsAgainInTheirOrder) {
  OpenShop();
  EXPECT_EQ(listings_, 1);
  // The listed goods of assets/Backend, by their order: three coin packs, then three bone packs.
  std::vector<std::string> shown;
  for (const auto& card : Shop()->shopItems) shown.push_back(card.Get()->ItemID());
  EXPECT_EQ(shown, (std::vector<std::string>{"COINS_PACK_1", "COINS_PACK_2", "COINS_PACK_3", "BONES_PACK_1", "BONES_PACK_2",
                                             "BONES_PACK_3"}));
  // A coin pack is paid with real money, so its price is the store's text and the currency icon is
  // hidden. The bone pack checked next costs coins and shows a plain number beside the coin icon.
  const ShopItemCard* coins = Shop()->shopItems[0].Get();
  EXPECT_EQ(TextAt(coins->reward), "x100");
  EXPECT_EQ(TextAt(coins->costText), "$1.99") << "the store's price";
  EXPECT_FALSE(coins->costIcon.Get()->gameObject()->activeSelf());
  const ShopItemCard* fancy = Shop()->shopItems[5].Get();
  EXPECT_EQ(TextAt(fancy->costText), "450");
  EXPECT_EQ(std::string(fancy->costIcon.Get()->sprite), "Icons/Coins");
  EXPECT_EQ(std::string(fancy->icon.Get()->sprite), "Shop/Bones3");
  EXPECT_EQ(std::string(fancy->background.Get()->sprite), "Shop/BackgroundFancy");
  // A size beyond the pictures shows the largest pile, one below them the smallest.
  ShopItemCard* card = Shop()->shopItems[3].Get();
  // Works on a copy of the shown item, so only the picture size differs between the calls.
  Offer big = card->Item();
  big.iconSize = 9;
  card->SetShopItem(big);
  EXPECT_EQ(std::string(card->icon.Get()->sprite), "Shop/Bones3");
  big.iconSize = -2;
  card->SetShopItem(big);
  EXPECT_EQ(std::string(card->icon.Get()->sprite), "Shop/Bones0");

  Click("Navigation/HomeTab");
  OpenShop();
  EXPECT_EQ(listings_, 2) << "listed again at the second opening";
  EXPECT_EQ(Shop()->Listings(), 2);
}

TEST_F(ShopTest, TheAuthoredScheduleAloneRevealsTheOffers) {
  // OpenShop would run 30 frames and let the reveal go by. Here the tab is clicked directly and
  // frames run only until the list arrives, to catch the offers while they are still hidden.
  ASSERT_TRUE(UiDriver::Click(tree::Find<engine::Button>(Root(), "Navigation/ShopTab")));
  ASSERT_TRUE(run_.Until([&] { return listings_ == 1; }));
  // The list has come, the schedule has not run its steps yet.
  for (const auto& group : Shop()->itemsCanvasGroup) {
    EXPECT_EQ(group.Get()->alpha(), 0.0f);
    EXPECT_FALSE(group.Get()->interactable);
  }
  engine::Button* firstPack = tree::Find<engine::Button>(Root(), "Shop/Content/Packs/Pack0/Buy");
  EXPECT_FALSE(UiDriver::IsClickable(firstPack)) << "a hidden offer takes no tap";
  const EventScheduler* schedule = Shop()->bounceScheduler.Get();
  ASSERT_EQ(schedule->actions.size(), 5u) << "the steps of assets/Screens/Shop.json";
  // The dog card's step comes first, 0.1 s in; the packs' at 0.45 s.
  run_.Frames(5);
  // Groups 0 to 5 belong to the six packs and group 6 to the dog card, so at this point the dog
  // card is in and the packs are not.
  EXPECT_EQ(Shop()->itemsCanvasGroup[6].Get()->alpha(), 1.0f);
  EXPECT_EQ(Shop()->itemsCanvasGroup[0].Get()->alpha(), 0.0f);
  run_.Frames(30);
  for (const auto& group : Shop()->itemsCanvasGroup) {
    EXPECT_EQ(group.Get()->alpha(), 1.0f);
    EXPECT_TRUE(group.Get()->interactable);
  }
  EXPECT_TRUE(UiDriver::IsClickable(firstPack));
  // A reveal naming an offer the shop has not is logged and skipped.
  engine::LogCapture log;
  Shop()->RevealOffer(42);
  EXPECT_TRUE(log.Contains(engine::LogLevel::Warning, "offer 42"));
}

// 60 coins less the price of 50 leaves 10, and the pack adds 1000 bones. The raised amounts are
// the changes, +1000 and -50, while the record holds the resulting balances.
TEST_F(ShopTest, ABonePackBoughtWithCoinsIsTheBackendsAndShownAsSuch) {
  Grant(0, 60);
  OpenShop();
  Click(PackOf("BONES_PACK_1"));
  EXPECT_EQ(TextAt(Shop()->popUpText), "Buy the Bone bag?");
  EXPECT_FALSE(Shown("Shop/Content"));
  // Forgets what the grant and the opening raised, so the lists below hold the purchase alone.
  softRaised_.clear();
  hardRaised_.clear();
  Click("Shop/PopUp/Confirm");
  ReadBack();
  EXPECT_EQ(Record().SoftCurrency, 1000);
  EXPECT_EQ(Record().HardCurrency, 10);
  EXPECT_EQ(softRaised_, (std::vector<int>{1000}));
  EXPECT_EQ(hardRaised_, (std::vector<int>{-50}));
  EXPECT_TRUE(Shown("Shop/PopUp/CloseWhenBought"));
  EXPECT_EQ(Refusal(), "");
  // Both counters count to the backend's balances (the shop lets the coin counter count).
  run_.Frames(150);
  EXPECT_EQ(run_.home.bones->Shown(), 1000);
  EXPECT_EQ(run_.home.coins->Shown(), 10);

  // Now 10 coins: the pack of 50 is refused on the screen, nothing sent.
  Click("Shop/PopUp/CloseWhenBought");
  Click(PackOf("BONES_PACK_1"));
  // ConfirmBuy is called directly and the count compared straight after it, so a request could not
  // have been sent and answered unnoticed in between.
  const std::size_t outstanding = platform::BackendClient::Instance().Outstanding();
  softRaised_.clear();
  Shop()->ConfirmBuy();
  EXPECT_EQ(platform::BackendClient::Instance().Outstanding(), outstanding);
  EXPECT_EQ(Refusal(), "You do not have enough coins for this pack.");
  Settle();
  EXPECT_FALSE(Shown("Shop/PopUp"));
  ReadBack();
  EXPECT_EQ(Record().HardCurrency, 10);
  EXPECT_TRUE(softRaised_.empty());
}

TEST_F(ShopTest, TheBackendsRefusalOfAPackIsShownAndTakesNothing) {
  Grant(0, 60);
  OpenShop();
  Click(PackOf("BONES_PACK_2"));
  // The record was told of coins the backend never gave.
  Record().HardCurrency = 500;
  // With 500 coins in the record the shop's own balance check passes, so this refusal can only
  // come from the backend, which still holds 60. Reading back then replaces the false 500.
  Click("Shop/PopUp/Confirm");
  EXPECT_EQ(Refusal(), "The purchase was refused: nothing was charged.");
  EXPECT_FALSE(Shown("Shop/PopUp"));
  ReadBack();
  EXPECT_EQ(Record().HardCurrency, 60);
  EXPECT_EQ(Record().SoftCurrency, 0);
}

TEST_F(ShopTest, ACancelledStorePurchaseIsShownAndAPaidOneCreditsOnlyTheCoins) {
  OpenShop();
  // A scripted outcome serves one purchase. The third click below has none left and goes through.
  // Coin packs go straight to the store from the card, with no pop-up to confirm.
  platform::Store::Get().ScriptPurchase(platform::Store::Outcome::Cancel);
  hardRaised_.clear();
  Click(PackOf("COINS_PACK_1"));
  EXPECT_EQ(Refusal(), "The purchase was cancelled: nothing was charged.");
  EXPECT_FALSE(Shop()->WaitingOnServerResponse());
  ReadBack();
  EXPECT_EQ(Record().HardCurrency, 0);
  EXPECT_TRUE(hardRaised_.empty());

  platform::Store::Get().ScriptPurchase(platform::Store::Outcome::Fail, platform::PurchaseFailureReason::PaymentDeclined);
  Click(PackOf("COINS_PACK_1"));
  EXPECT_EQ(Refusal(), "The store could not complete the purchase: nothing was charged.");

  Click(PackOf("COINS_PACK_1"));
  Settle();
  ReadBack();
  EXPECT_EQ(Record().HardCurrency, 100);
  EXPECT_EQ(hardRaised_, (std::vector<int>{100})) << "the gain only: real money takes no currency";
  EXPECT_TRUE(softRaised_.empty());
  EXPECT_EQ(Refusal(), "");
}

// Purchase results are notifications that other screens raise too. With no purchase of its own
// pending, the shop must ignore both, or it would announce a gain or a refusal that is not its
// own.
TEST_F(ShopTest, AnotherScreensPurchaseResultIsNotTheShops) {
  OpenShop();
  softRaised_.clear();
  hardRaised_.clear();
  Zelvo::Raise(UsedEvents::BuyItemSuccess);
  Zelvo::Raise(UsedEvents::BuyItemError);
  EXPECT_TRUE(softRaised_.empty());
  EXPECT_TRUE(hardRaised_.empty());
  EXPECT_EQ(Refusal(), "");
}

// The offer is a level 1 dog's: one card for 200 bones, with 2 needed for the next level. 500
// bones leave 300, and one card of two fills the bar to 0.5.
TEST_F(ShopTest, TheDogOfferIsCountedByTheBackendAndSoldOutAtTheCap) {
  Grant(500, 0);
  OpenShop();
  const std::string name = DogCardName();
  // Read before buying, so the count is checked as a gain of exactly one.
  const int owned = Cards(name);
  HUD_ShopItem_Card* tile = DogTile();
  EXPECT_EQ(TextAt(tile->buttonText), "200");
  EXPECT_EQ(TextAt(tile->cardsToBuyText), "x1");
  EXPECT_EQ(TextAt(tile->cardsRequirementText), "2");
  Click("Shop/Content/Cards/DogCard/Buy");
  HUD_Shop_CardConfirmationPanel* panel = CardPanel();
  ASSERT_TRUE(Shown("Shop/BuyCards"));
  EXPECT_FALSE(Shown("Shop/Content"));
  EXPECT_EQ(panel->CardName(), name);
  EXPECT_EQ(TextAt(panel->amountCards), "x1");
  EXPECT_FLOAT_EQ(panel->speculativeFillbar.Get()->fillAmount(), 0.5f);
  panel->_speedFillCurrentFillBar = 0;  // an authored step of 0 still ends the count
  Click("Shop/BuyCards/Buy");
  run_.Frames(120);  // the bar's count
  EXPECT_FALSE(panel->Animating());
  EXPECT_FLOAT_EQ(panel->currentFillbar.Get()->fillAmount(), 0.5f);
  ReadBack();
  EXPECT_EQ(Record().SoftCurrency, 300);
  EXPECT_EQ(Cards(name), owned + 1);
  EXPECT_EQ(Record().ShopCurrentDogCardBought, 1);
  EXPECT_EQ(TextAt(panel->cards), std::to_string(owned + 1));
  EXPECT_TRUE(Shown("Shop/BuyCards/Bought"));
  EXPECT_FALSE(Shown("Shop/BuyCards/Buy"));
  // The tile (behind the panel): sold out; the skill offer stays on sale.
  EXPECT_FALSE(tile->button.Get()->activeSelf());
  EXPECT_TRUE(tile->alreadyBoughtFeedback.Get()->activeSelf());
  EXPECT_TRUE(Shop()->skillCardButton.Get()->button.Get()->activeSelf());

  // At the cap the panel sends nothing; a stale counter is refused by the backend.
  panel->BuyItem();
  EXPECT_EQ(TextAt(panel->refusalText), "Sold out: come back at the next refresh.");
  // With the counter back at 0 and 300 bones against a price of 200, the panel's own checks pass
  // and the request reaches the backend, which still counts the earlier purchase.
  Record().ShopCurrentDogCardBought = 0;
  panel->BuyItem();
  Settle();
  EXPECT_EQ(TextAt(panel->refusalText), "The purchase was refused: nothing was charged.");
  ReadBack();
  EXPECT_EQ(Record().SoftCurrency, 300);
  EXPECT_EQ(Cards(name), owned + 1);
  EXPECT_EQ(Record().ShopCurrentDogCardBought, 1) << "the backend's counter again";
}

TEST_F(ShopTest, AShortBalanceAsksTheShortagePopUpForTheMissingBones) {
  Grant(80, 0);
  OpenShop();
  Click("Shop/Content/Cards/DogCard/Buy");
  EXPECT_EQ(CardPanel()->buyText.Get()->color.g, 0.0f) << "the price in red";
  Click("Shop/BuyCards/Buy");
  EXPECT_TRUE(Shown("NotEnoughBones"));
  // The pop-up is asked for the difference only: the price of 200 less the 80 owned.
  EXPECT_EQ(Bones()->BonesToBuy(), 120);
  EXPECT_FALSE(CardPanel()->Buying()) << "nothing sent";
  // Cancelled: the panel stays open and nothing is bought.
  Bones()->Cancel();
  Settle();
  EXPECT_TRUE(Shown("Shop/BuyCards"));
  ReadBack();
  EXPECT_EQ(Record().SoftCurrency, 80);
  EXPECT_EQ(Record().ShopCurrentDogCardBought, 0);
}

TEST_F(ShopTest, ACardAtItsTopLevelShowsMaxAndSellsNothing) {
  OpenShop();
  // Level 12 has no next level. The change is made in the record after the opening, so the tile
  // shows it only once RefreshData runs.
  Record().DogsData.at(static_cast<std::size_t>(Record().ShopCurrentDogCardID)).level = 12;
  HUD_ShopItem_Card* tile = DogTile();
  tile->RefreshData(true);
  EXPECT_EQ(TextAt(tile->cardsToBuyText), "MAX");
  EXPECT_EQ(TextAt(tile->cardsRequirementText), "-");
  EXPECT_FLOAT_EQ(tile->cardsFillbar.Get()->fillAmount(), 1.0f);
  EXPECT_EQ(std::string(tile->cardsFillbar.Get()->sprite), "Cards/BarFilled");
  // Neither the buy button nor the sold-out mark shows: a card at its top level is a different
  // state from an offer already bought.
  EXPECT_FALSE(UiDriver::IsShown(tile->button.Get()));
  EXPECT_FALSE(UiDriver::IsShown(tile->alreadyBoughtFeedback.Get()));

  HUD_Shop_CardConfirmationPanel* panel = CardPanel();
  // The tile's button is hidden at this level, so the panel is filled directly to check that it
  // refuses by itself.
  panel->SetCardData(Record().ShopCurrentDogCardID, HUD_ShopItem_Card::ShopItem_Card_Type::DOG, {});
  EXPECT_EQ(TextAt(panel->amountCards), "MAX");
  EXPECT_EQ(TextAt(panel->nextLevelCardsRequirement), "-");
  EXPECT_FALSE(Shown("Shop/BuyCards/Buy"));
  panel->BuyItem();
  EXPECT_FALSE(panel->Buying());
  EXPECT_EQ(TextAt(panel->refusalText), "This card is at its top level.");
}

TEST_F(ShopTest, PassingTheRotationTimeListsAgainOnceAndTheCountdownShowsIt) {
  OpenShop();
  const Zelvo::DateTime next = Online().NextShopRefreshTime();
  // The rotation must still lie ahead, or the opening itself could already have asked for fresh
  // goods and the count below would prove nothing.
  ASSERT_GT((next - Online().ServerTimeNow()).TotalSeconds(), 0);
  EXPECT_NE(TextAt(Shop()->shopDescriptionRemainingTime).find("New cards in "), std::string::npos);
  const int before = listings_;
  // Ticks are 100 ns, 10,000 to the millisecond, counted from an earlier start than the Unix
  // epoch. A rotation 5 s after the epoch is 50,000,000 ticks past it, so 5000 ms, and the added
  // 1000 puts the clock one second beyond it.
  serverClock_->SetMs((next.Ticks() - Zelvo::DateTime::UnixEpochTicks) / 10'000 + 1000);
  // Asks for the time again, so that the client learns of the moved clock.
  Online().Get_ServerTime();
  Settle();
  // Runs well past the first request: asking again on later frames, with the rotation time still
  // passed, would push the count above one.
  run_.Frames(120);
  EXPECT_EQ(listings_, before + 1) << "one request for the rotation time";
  EXPECT_FALSE(Shop()->WaitingOnRefresh());
  for (const auto& group : Shop()->itemsCanvasGroup) EXPECT_EQ(group.Get()->alpha(), 1.0f) << "revealed again";
}

}  // namespace
