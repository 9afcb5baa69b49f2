// Purchases with virtual currency and with real money, and the economy
// events. The backend decides every balance: the record changes only from
// its answers, and a refusal reads the account again so that whatever a
// screen changed ahead of the answer goes back to the backend's values.

#include "game/online/game_sparks_manager.h"

#include <algorithm>
#include <map>

#include <nlohmann/json.hpp>

#include "framework/services/ads/ads_manager.h"
#include "framework/services/analytics/custom_event.h"
#include "framework/services/purchases/purchase_manager2.h"
#include "game/foundation/analytics_events.h"
#include "game/foundation/global_variables.h"
#include "game/online/game_sparks_internal.h"
#include "platform/store.h"

namespace Net {

using namespace Internal;

namespace {

// An id missing from the table gives an empty name instead of an error, so the upgrade events
// below are still sent and the backend decides on them.
std::string TableName(const std::map<int, std::string>& table, int id) {
  auto it = table.find(id);
  return it == table.end() ? std::string() : it->second;
}

// Goods consumed again at most this many at a time, per good.
constexpr int kMaxResumedPerGood = 10;

}  // namespace

// Unpacks two layers: the receipt is a JSON object whose Payload is a string holding another JSON
// object, and that one holds the strings json and signature. Parsing runs without exceptions, so
// bad text gives a discarded value that fails is_object. Any missing piece returns early with
// parsed not set and neither string filled in. An empty signature still counts as parsed;
// VerifyReceipt deals with that case.
GameSparksManager::GooglePurchaseData::GooglePurchaseData(const std::string& receipt) {
  const auto outer = nlohmann::json::parse(receipt, nullptr, false);
  if (!outer.is_object() || !outer.contains("Payload") || !outer["Payload"].is_string()) return;
  const auto payload = nlohmann::json::parse(outer["Payload"].get<std::string>(), nullptr, false);
  if (!payload.is_object() || !payload.contains("json") || !payload["json"].is_string() ||
      !payload.contains("signature") || !payload["signature"].is_string())
    return;
  // The inner text is kept exactly as received. A signature covers the exact bytes, so writing the
  // parsed object out again could make it fail.
  inAppPurchaseData = payload["json"].get<std::string>();
  inAppDataSignature = payload["signature"].get<std::string>();
  parsed = true;
}

// Asks for a signature over data and passes it to done, or nullopt when the request is refused or
// the reply has no signature string. If the manager is gone by then, done is not called at all.
// The kind pointer is kept until the reply, so it must outlive the request; the callers pass
// string literals.
void GameSparksManager::SignByStandIn(const char* kind, std::string data,
                                      std::function<void(std::optional<std::string>)> done) {
  // The reference turns empty once the manager is gone, so each reply handler tests it before
  // touching a member. A plain this captured here could dangle by the time the answer comes.
  engine::Ref<GameSparksManager> self(this);
  platform::VendorSignRequest(kind, Client())
      .SetSignedData(std::move(data))
      .Send([self, kind, done = std::move(done)](const platform::BackendResponse& reply) {
        if (!self) return;
        const auto& body = reply.JSONData();
        if (reply.HasErrors() || !body.contains("signature") || !body["signature"].is_string()) {
          engine::Log::PrivateWarning(std::string("GameSparksManager: ") + kind + " was refused: " + reply.JSONString());
          return done(std::nullopt);
        }
        done(body["signature"].get<std::string>());
      });
}

// Nothing is undone locally; a fresh read of the account overwrites what was changed ahead of the
// answer.
void GameSparksManager::PutRecordBack() { RefreshPlayerData({}); }

// Must run once for each consume request answered, accepted or refused. The entry is erased at
// zero, so a good without an entry has no consumption on its way.
void GameSparksManager::ConsumeAnswered(const std::string& itemID) {
  auto it = _goodsBeingConsumed.find(itemID);
  if (it != _goodsBeingConsumed.end() && --it->second <= 0) _goodsBeingConsumed.erase(it);
}

// --- Virtual goods ---

void GameSparksManager::BuyShopItem(std::string itemID, int currency) {
  // Buying takes two requests: the first makes the good owned, the second consumes it. Success is
  // raised only after the second, and a refusal of either raises the error and reads the account
  // again.
  engine::Ref<GameSparksManager> self(this);
  platform::BuyVirtualGoodsRequest(Client())
      .SetShortCode(itemID)
      .SetCurrencyType(currency)
      .SetQuantity(1)
      .Send([self, itemID](const platform::BuyVirtualGoodsResponse& reply) {
        GameSparksManager* m = self.Get();
        if (!m) return;
        if (reply.HasErrors()) {
          Raise(UsedEvents::BuyItemError);
          m->PutRecordBack();
          return;
        }
        // If the run ends between the purchase and this consumption, the good stays owned, and
        // ResumeOwnedGoods can finish it later.
        m->ConsumeShopItem(itemID);
        m->SendPurchaseAnalytics(itemID);
      });
}

// Last step shared by purchases with virtual currency, verified receipts and resumed goods. It has
// no callback, so screens learn the result from the raised events alone.
void GameSparksManager::ConsumeShopItem(std::string itemID) {
  engine::Ref<GameSparksManager> self(this);
  // Counted before sending, so that ResumeOwnedGoods sees the request as being on its way from the
  // start.
  ++_goodsBeingConsumed[itemID];
  platform::ConsumeVirtualGoodRequest(Client())
      .SetShortCode(itemID)
      .SetQuantity(1)
      .Send([self, itemID](const platform::ConsumeVirtualGoodResponse& reply) {
        GameSparksManager* m = self.Get();
        if (!m) return;
        // Done ahead of the error check: a refused consumption left in the count would keep
        // ResumeOwnedGoods from trying that good again.
        m->ConsumeAnswered(itemID);
        if (reply.HasErrors()) {
          Raise(UsedEvents::BuyItemError);
          m->PutRecordBack();
          return;
        }
        m->RefreshPlayerData({});
        // A shelter good bought with real money adopts its dog, as one bought with bones does.
        if (auto dogID = reply.DogId()) {
          // A null dog, when the id is not in the record, leads to an unlock with an empty name
          // rather than none.
          const Data::PlayerDogData* dog = DogAt(*dogID, "ConsumeShopItem");
          m->UnlockDog(*dogID, dog ? dog->name : std::string(), EnumKorvane::DogSex::UNDEFINED, "Dog Shelter", {});
        }
        Raise(UsedEvents::BuyItemSuccess);
      });
}

// The same two steps as BuyShopItem, but for a caller who waits for a verdict. The callback
// travels along: a refused step answers it with false, and otherwise it ends up with UnlockDog, so
// true means more than a paid good.
void GameSparksManager::AdoptDog(std::string itemID, int currency, int dogID, Zelvo::Callback<bool> callback) {
  engine::Ref<GameSparksManager> self(this);
  platform::BuyVirtualGoodsRequest(Client())
      .SetShortCode(itemID)
      .SetCurrencyType(currency)
      .SetQuantity(1)
      .Send([self, itemID, dogID, callback](const platform::BuyVirtualGoodsResponse& reply) {
        GameSparksManager* m = self.Get();
        if (!m) return;
        if (reply.HasErrors()) {
          Raise(UsedEvents::BuyItemError);
          // The caller hears of the refusal before the account read starts, so it does not wait
          // for that second request.
          Call(callback, false);
          m->PutRecordBack();
          return;
        }
        m->ConsumeDogShelterItem(itemID, dogID, callback);
      });
}

void GameSparksManager::ConsumeDogShelterItem(std::string itemID, int dogID, Zelvo::Callback<bool> callback) {
  engine::Ref<GameSparksManager> self(this);
  ++_goodsBeingConsumed[itemID];
  platform::ConsumeVirtualGoodRequest(Client())
      .SetShortCode(itemID)
      .SetQuantity(1)
      .Send([self, itemID, dogID, callback](const platform::ConsumeVirtualGoodResponse& reply) {
        GameSparksManager* m = self.Get();
        if (!m) return;
        m->ConsumeAnswered(itemID);
        if (reply.HasErrors()) {
          Raise(UsedEvents::BuyItemError);
          Call(callback, false);
          m->PutRecordBack();
          return;
        }
        // The balances are read again without a callback; the caller's answer hangs on the unlock
        // alone.
        m->RefreshPlayerData({});
        // The backend names the good's dog; it is the one the unlock may adopt.
        int adopted = dogID;
        // With dogID 3 and a reply naming 5, dog 5 is unlocked and the difference is logged. A
        // reply that names no dog leaves 3.
        if (auto named = reply.DogId(); named && *named != dogID) {
          engine::Log::Warning("GameSparksManager::ConsumeDogShelterItem: " + itemID + " adopts dog " +
                               std::to_string(*named) + ", not " + std::to_string(dogID));
          adopted = *named;
        }
        const Data::PlayerDogData* dog = DogAt(adopted, "ConsumeDogShelterItem");
        m->UnlockDog(adopted, dog ? dog->name : std::string(), EnumKorvane::DogSex::UNDEFINED, "Dog Shelter",
                     callback);
        // Raised once the good is consumed, without waiting for the unlock's answer; the callback
        // reports that one.
        Raise(UsedEvents::BuyItemSuccess);
      });
}

// Reports each purchase, and on top of it at most one milestone per call, guarded by flags in the
// record. If real money was spent before the first purchase here, three purchases in a row report
// First_Bought_Product, then First_Bought_Product_After_Real_Money, then
// Second_Bought_Product_After_Real_Money.
void GameSparksManager::SendPurchaseAnalytics(const std::string& itemID) {
  Data::GameData* record = Record();
  auto bought = std::make_unique<Analytics_Events::Bought_Product>();
  bought->SetProductID(itemID);
  SendAnalytics(std::move(bought));
  // Without a record the milestones cannot be told apart, so only the general event goes out.
  if (!record) return;
  std::unique_ptr<Zelvo::Analytics::CustomEvent> once;
  // The order of the branches matters: the second purchase after real money is reached only when
  // the flag of the first one is already set.
  if (!record->Analytics_First_Product_Bought) {
    record->Analytics_First_Product_Bought = true;
    auto e = std::make_unique<Analytics_Events::First_Bought_Product>();
    e->SetProductID(itemID);
    once = std::move(e);
  } else if (record->Analytics_First_Product_Bought_RealMoney &&
             !record->Analytics_First_Product_Bought_After_RealMoney) {
    record->Analytics_First_Product_Bought_After_RealMoney = true;
    auto e = std::make_unique<Analytics_Events::First_Bought_Product_After_Real_Money>();
    e->SetProductID(itemID);
    once = std::move(e);
  } else if (record->Analytics_First_Product_Bought_RealMoney &&
             !record->Analytics_Second_Product_Bought_After_RealMoney) {
    record->Analytics_Second_Product_Bought_After_RealMoney = true;
    auto e = std::make_unique<Analytics_Events::Second_Bought_Product_After_Real_Money>();
    e->SetProductID(itemID);
    once = std::move(e);
  }
  // Most purchases pass no milestone and change no flag, so there is nothing to save.
  if (!once) return;
  SendAnalytics(std::move(once));
  SaveRecord();
}

// --- Real money ---

void GameSparksManager::BuyShopItemWithRealMoney(std::string itemID, std::string appStoreID) {
  // Only for the log: the good a receipt credits is the one the backend names.
  _itemIDToBeConsumed = std::move(itemID);
  Zelvo::Purchase::PurchaseManager2* purchases = Comp::MainGame::purchaseManager;
  if (!purchases) {
    engine::Log::Error("GameSparksManager::BuyShopItemWithRealMoney: there is no purchase service");
    return;
  }
  // This only starts the purchase. Crediting begins when the store hands over a product with its
  // receipt in ProductBought, which can also happen for purchases of an earlier run.
  purchases->BuyProduct(appStoreID);
}

// Sorts what the store hands over: no product is only logged, an unreadable receipt raises the
// error, a receipt ahead of the sign-in is queued, and the rest go to VerifyReceipt. Nothing is
// confirmed to the store here, as that has to wait for the backend.
void GameSparksManager::ProductBought(platform::Product* product) {
  if (!product) {
    engine::Log::Warning("GameSparksManager::ProductBought: the store reported no product");
    return;
  }
  const std::string productId = product->definition().id;
  GooglePurchaseData data(product->receipt());
  if (!data.Parsed()) {
    // Nothing to verify: the purchase fails here and stays pending in the store.
    engine::Log::Error("GameSparksManager::ProductBought: the receipt of " + productId +
                       " cannot be read; the purchase stays pending in the store");
    Raise(UsedEvents::BuyItemError);
    return;
  }
  if (!_playerAuthenticated) {
    // Handed over at start-up before the sign-in: sent once signed in.
    _receiptsBeforeSignIn.push_back({productId, std::move(data)});
    return;
  }
  VerifyReceipt(productId, std::move(data));
}

// Has the backend credit a receipt, then confirms it to the store and consumes the goods. A
// receipt without a signature takes two passes: the first fetches a signature and calls this
// method again with it filled in. A refusal in either pass leaves the purchase unconfirmed, so the
// store still holds it as pending.
void GameSparksManager::VerifyReceipt(std::string productId, GooglePurchaseData data) {
  engine::Ref<GameSparksManager> self(this);
  if (data.inAppDataSignature.empty()) {
    // The store signs on its side beside the backend (a network server's).
    std::string signedData = data.inAppPurchaseData;
    // The signed text is a copy, because the handler keeps the whole receipt for the second pass.
    return SignByStandIn("StoreStandInSignRequest", std::move(signedData),
                         [self, productId, data](std::optional<std::string> signature) mutable {
                           if (!self || !signature) return;
                           data.inAppDataSignature = std::move(*signature);
                           self->VerifyReceipt(productId, std::move(data));
                         });
  }
  platform::GooglePlayBuyGoodsRequest(Client())
      .SetSignature(data.inAppDataSignature)
      .SetSignedData(data.inAppPurchaseData)
      .Send([self, productId](const platform::BuyVirtualGoodsResponse& reply) {
        GameSparksManager* m = self.Get();
        if (!m) return;
        const std::vector<std::string> goods = reply.BoughtShortCodes();
        const auto& errors = reply.Errors();
        // Credited in an earlier run whose purchase was cut short: finished now.
        const bool creditedBefore = reply.HasErrors() && errors.contains("signedData") &&
                                    errors["signedData"] == "ALREADY_CREDITED" && !goods.empty();
        if ((reply.HasErrors() && !creditedBefore) || goods.empty()) {
          engine::Log::Warning("GameSparksManager::ProductBought: the backend refused the receipt of " + productId +
                               "; the purchase stays pending in the store: " + reply.JSONString());
          return;
        }
        // Confirming ends the pending state in the store, so it must come after the backend has
        // credited the receipt. Done earlier, a failed check would leave the player charged with
        // nothing left to retry.
        if (Zelvo::Purchase::PurchaseManager2* purchases = Comp::MainGame::purchaseManager)
          purchases->ConfirmPurchase(productId);
        if (!m->_itemIDToBeConsumed.empty() && std::find(goods.begin(), goods.end(), m->_itemIDToBeConsumed) == goods.end())
          engine::Log::Info("GameSparksManager::ProductBought: " + productId + " was " + goods.front() +
                            ", not the offer " + m->_itemIDToBeConsumed + " last started");
        // A receipt credited in an earlier run is left out, so finishing it does not count as a
        // new purchase. The flag set here also opens the after-real-money milestones in
        // SendPurchaseAnalytics.
        if (Data::GameData* record = Record(); record && !creditedBefore && !record->Analytics_First_Product_Bought_RealMoney) {
          record->Analytics_First_Product_Bought_RealMoney = true;
          auto first = std::make_unique<Analytics_Events::First_Bought_Product_Real_Money>();
          first->SetProductID(goods.front());
          m->SendAnalytics(std::move(first));
          SaveRecord();
        }
        // One receipt may credit several goods; each is consumed by its own request and can fail
        // alone.
        for (const std::string& good : goods) m->ConsumeShopItem(good);
      });
}

void GameSparksManager::OnSignedIn() {
  // The store and the ad network sign this account into what they sell and
  // pay from now on: the backend credits nobody else with it.
  platform::Store::Get().SetObfuscatedAccountId(Client().UserId());
  platform::RewardBasedVideoAd::Instance().SetUserId(Client().UserId());
  _resumeOwnedGoods = true;
  // The queue is emptied into a local list before any receipt is sent, so a later sign-in does not
  // send them a second time. The account ids above are set first.
  auto receipts = std::move(_receiptsBeforeSignIn);
  _receiptsBeforeSignIn.clear();
  for (auto& r : receipts) VerifyReceipt(std::move(r.productId), std::move(r.data));
}

// Takes the owned goods as short code and count. With 3 owned and 1 being consumed, 2 are left and
// 2 requests go out; with 25 owned and none on the way, 10 go out and the other 15 stay for a
// later call.
void GameSparksManager::ResumeOwnedGoods(const BackendData& owned) {
  for (const auto& [shortCode, count] : owned.items()) {
    if (!count.is_number_integer()) continue;
    // A good whose consumption is on its way is not consumed twice.
    const auto inFlight = _goodsBeingConsumed.find(shortCode);
    // Worked out before the loop, because ConsumeShopItem raises the very count that is subtracted
    // here.
    const std::int64_t left = count.get<std::int64_t>() - (inFlight == _goodsBeingConsumed.end() ? 0 : inFlight->second);
    if (left <= 0) continue;
    engine::Log::Info("GameSparksManager: " + std::to_string(left) + " of " + shortCode +
                      " left owned by an interrupted purchase are consumed now");
    for (std::int64_t i = 0; i < std::min<std::int64_t>(left, kMaxResumedPerGood); ++i) ConsumeShopItem(shortCode);
  }
}

// --- Rewarded ads ---

void GameSparksManager::OnRewardedAdCompleted(bool completed) {
  // An ad the player broke off earns nothing. A completed one does not pay by itself either: the
  // reward depends on the network's signed proof below.
  if (!completed) return;
  Zelvo::Ads::AdsManager* ads = Comp::MainGame::adsManager;
  Zelvo::Ads::AdMobProvider* provider = ads ? ads->GetAdMobProvider() : nullptr;
  // A missing ads service or provider ends up as a missing proof, so one check below covers these
  // cases together.
  auto proof = provider ? provider->TakeRewardProof() : std::nullopt;
  if (!proof || proof->signedData.empty()) {
    engine::Log::Warning("GameSparksManager: a rewarded ad ended without the network's reward");
    return;
  }
  SendAdReward(std::move(*proof));
}

// The counter tells SendSoftCoins that a reward is still open. An unsigned proof takes two passes:
// the count goes to 1, back to 0 when the signature arrives, and to 1 again as the method calls
// itself, so one ad is counted once.
void GameSparksManager::SendAdReward(platform::Reward proof) {
  ++_adRewardsInFlight;
  engine::Ref<GameSparksManager> self(this);
  if (proof.signature.empty()) {
    // The ad network signs on its side beside the backend (a network server's).
    std::string data = proof.signedData;
    return SignByStandIn("AdStandInSignRequest", std::move(data),
                         [self, proof](std::optional<std::string> signature) mutable {
                           GameSparksManager* m = self.Get();
                           if (!m) return;
                           // A failed signing also closes the reward; otherwise the bonuses
                           // waiting for it would never be sent.
                           if (!signature) return m->AdRewardAnswered();
                           // Lowered directly and not through AdRewardAnswered, which would
                           // release the waiting bonuses before the reward itself has been sent.
                           --m->_adRewardsInFlight;
                           proof.signature = std::move(*signature);
                           m->SendAdReward(std::move(proof));
                         });
  }
  platform::AdRewardRequest(Client())
      .SetSignature(proof.signature)
      .SetSignedData(proof.signedData)
      .Send([self](const platform::BackendResponse& reply) {
        GameSparksManager* m = self.Get();
        if (!m) return;
        if (reply.HasErrors())
          engine::Log::PrivateWarning("GameSparksManager: the backend refused a rewarded ad's reward: " + reply.JSONString());
        // Runs for refusals too: a bonus waits for the answer, not for a favourable one.
        m->AdRewardAnswered();
      });
}

// Releases the waiting grants when the last open reward is answered. With two ads open, the first
// answer lowers the count to 1 and returns; the second reaches 0 and sends them in the order they
// were queued.
void GameSparksManager::AdRewardAnswered() {
  if (--_adRewardsInFlight > 0) return;
  _adRewardsInFlight = 0;
  // Taken out of the member before sending, so a grant queued while these run goes into a fresh
  // list and does not disturb the loop.
  auto waiting = std::move(_grantsAfterAdReward);
  _grantsAfterAdReward.clear();
  for (auto& send : waiting) send();
}

// Sends at once when no ad reward is open, otherwise queues the whole request. A queued caller
// gets its callback only after the reward's answer and then the grant's own.
void GameSparksManager::SendSoftCoins(int softCoins, Zelvo::Callback<bool> callback) {
  engine::Ref<GameSparksManager> self(this);
  // The closure may run much later from the queue, so it carries its own copies and checks that
  // the manager still exists.
  auto send = [self, softCoins, callback] {
    if (GameSparksManager* m = self.Get())
      m->SendWithCallback("GRANT_SOFTCOIN", {Number("AMOUNT", softCoins)}, nullptr, callback);
  };
  // The bonus of an ad is due only once the backend has its reward.
  if (_adRewardsInFlight > 0)
    _grantsAfterAdReward.push_back(std::move(send));
  else
    send();
}

// --- Economy events ---

void GameSparksManager::SendEconomyEvent(const std::string& eventKey, const std::vector<Attribute>& attributes,
                                         std::function<void(GameSparksManager&)> onAccepted,
                                         Zelvo::Callback<bool> callback) {
  // Shared path of the events that spend or convert. A refusal is fully handled here: the callback
  // hears false and the account is read again. On success the callback is left alone, so
  // onAccepted has to answer it; that is why the callers below pass the same callback twice.
  engine::Ref<GameSparksManager> self(this);
  SendLogEvent(eventKey, attributes,
               [self, onAccepted = std::move(onAccepted), callback](const platform::LogEventResponse& reply) {
                 GameSparksManager* m = self.Get();
                 if (!m) return;
                 if (reply.HasErrors()) {
                   Call(callback, false);
                   m->PutRecordBack();
                   return;
                 }
                 onAccepted(*m);
               });
}

// Both amounts are sent as the caller worked them out. Acceptance changes nothing in the record
// here, so new balances show only after a later account read.
void GameSparksManager::ConvertSoftcoinsToHardcoins(int softCoins, int hardCoins, Zelvo::Callback<bool> callback) {
  SendEconomyEvent(
      "CONVERT_SOFT_TO_HARD", {Number("AMOUNT_SOFT", softCoins), Number("AMOUNT_HARD", hardCoins)},
      [callback](GameSparksManager&) { Call(callback, true); }, callback);
}

// There is no caller to inform, so the callback stays empty and a refusal shows only through the
// account read.
void GameSparksManager::Grant_Card(std::string cardName, int numCards) {
  SendEconomyEvent(
      "GRANT_CARD", {Text("CARD_NAME", std::move(cardName)), Number("AMOUNT", numCards)},
      [](GameSparksManager& m) {
        m.RetrieveDogData({});
        m.RetrieveCardData();
      },
      {});
}

// The callback is handed on to RetrieveDogData, so the final answer on success comes from that
// read and not from the upgrade event.
void GameSparksManager::Upgrade_Dog(int dogID, int numCards, int numSoftcoins, Zelvo::Callback<bool> callback) {
  SendEconomyEvent(
      "UPGRADE_DOG",
      {Number("DOG_ID", dogID), Text("CARD_NAME", TableName(GlobalVariables::DogCards, dogID)),
       Number("CARD_AMOUNT", numCards), Number("SOFTCOIN_AMOUNT", numSoftcoins)},
      [callback](GameSparksManager& m) { m.RetrieveDogData(callback); }, callback);
}

// Unlike Upgrade_Dog, the caller hears true as soon as the card read has been started, so it must
// not count on the new card data being there yet.
void GameSparksManager::Upgrade_Card(int cardID, int numCards, int numSoftcoins, Zelvo::Callback<bool> callback) {
  SendEconomyEvent(
      "UPGRADE_CARD",
      {Number("CARD_ID", cardID), Text("CARD_NAME", TableName(GlobalVariables::Cards, cardID)),
       Number("CARD_AMOUNT", numCards), Number("SOFTCOIN_AMOUNT", numSoftcoins)},
      [callback](GameSparksManager& m) {
        m.RetrieveCardData();
        Call(callback, true);
      },
      callback);
}

// Answers through a full account read, since the purchase touches the coin balance as well as the
// cards.
void GameSparksManager::BuyCard(std::string cardName, int cardAmount, int softcurrencyAmount, int type,
                                Zelvo::Callback<bool> callback) {
  SendEconomyEvent(
      "BUY_CARD",
      {Text("CARD_NAME", std::move(cardName)), Number("CARD_AMOUNT", cardAmount),
       Number("SOFTCOIN_AMOUNT", softcurrencyAmount), Number("CARD_TYPE", type)},
      [callback](GameSparksManager& m) { m.RefreshPlayerData(callback); }, callback);
}

// Goes past SendEconomyEvent because the callback is answered even when the manager is gone; only
// the steps that need a member test self. The lootbox text is sent as it was given, and a missing
// callback is logged but does not stop the grant.
void GameSparksManager::GrantLootbox(std::string lootbox, Zelvo::Callback<bool> callback) {
  if (!callback) engine::Log::Warning("GameSparksManager::GrantLootbox: no callback to answer");
  engine::Ref<GameSparksManager> self(this);
  SendLogEvent("GRANT_LOOTBOX", {Text("JSON", std::move(lootbox))},
               [self, callback](const platform::LogEventResponse& reply) {
                 if (reply.HasErrors()) {
                   engine::Log::PrivateInfo("Lootbox: Error Saving Player lootbox... " + reply.JSONString());
                   // The same order as in the other refusals: first the caller, then the account
                   // read.
                   Call(callback, false);
                   if (self) self->PutRecordBack();
                   return;
                 }
                 engine::Log::Info("Lootbox: Saved To GameSparks...");
                 // The backend marks the account's first credited box as the gift tutorial's.
                 if (self) self->_tutorialGift = true;
                 Call(callback, true);
               });
}

}  // namespace Net
