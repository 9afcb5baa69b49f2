/*
 * Plays purchases, consumptions, adoptions, upgrades and grants against a scripted backend and
 * checks what the manager sends and whom it tells. A test makes a call on manager_, looks at
 * LastSent, feeds a reply, and looks again, since a reply often sets off the next request. Replies
 * go to the waiting requests oldest first, so an account read has to be answered before anything
 * sent after it. Outcomes show up as notification counts, callback answers and changes to the
 * player record.
 */
#include <gtest/gtest.h>

#include <optional>

#include "engine/app/log.h"
#include "engine/testing/log_capture.h"
#include "framework/core/notifications.h"
#include "framework/services/analytics/analytics_manager.h"
#include "game/online/testing/online_test_support.h"
#include "platform/analytics_service.h"
#include "game/foundation/main_game.h"
#include "game/foundation/used_events.h"
#include "game/online/game_sparks_manager.h"

namespace Net::testing {
namespace {

// Counts the buy and unlock notifications and collects callback answers, so a test can tell an
// outcome reported once from one reported twice or not at all.
class PurchasesTest : public ScriptedFixture {
 protected:
  void SetUp() override {
    ScriptedFixture::SetUp();
    SignInByDevice();
    // Drops the requests the sign-in sent, so that SentCount starts from zero and counts only the
    // test's own requests.
    Forget();
    success_ = Zelvo::Notifications<>::Connect(UsedEvents::BuyItemSuccess, Zelvo::Callback<>([this] { ++successes_; }));
    error_ = Zelvo::Notifications<>::Connect(UsedEvents::BuyItemError, Zelvo::Callback<>([this] { ++errors_; }));
    unlocked_ = Zelvo::Notifications<>::Connect(UsedEvents::DogUnlocked, Zelvo::Callback<>([this] { ++unlocks_; }));
    // The analytics service is process-wide: the test reads only what it sent.
    platform::AnalyticsService::Get().ClearCalls();
  }
  void TearDown() override {
    // The base goes first, so analytics calls made while it tears down are cleared too and do not
    // reach the next test.
    ScriptedFixture::TearDown();
    platform::AnalyticsService::Get().ClearCalls();
  }
  // Answers are kept in call order: {false, true} means two calls, the refusal first, and an empty
  // list means nothing has called back yet.
  Zelvo::Callback<bool> Keep() {
    return Zelvo::Callback<bool>([this](bool ok) { answers_.push_back(ok); });
  }
  Zelvo::Analytics::AnalyticsManager* Analytics() {
    // The analytics manager is registered in the services record as well as created, because
    // BuyShopItem is not handed it. Call this before buying in a test that reads analytics.
    auto* analytics = root_->AddComponent<Zelvo::Analytics::AnalyticsManager>();
    analytics->Initialize({std::string(Zelvo::Analytics::AnalyticsManager::kAnalyticsServiceSelector)});
    services_->Fields().Set(Comp::MainGame::analyticsManager, analytics);
    return analytics;
  }
  // The purchase events the analytics service was sent, once it sent what was ready.
  std::vector<std::string> Names(Zelvo::Analytics::AnalyticsManager*) {
    // Two frames run first so that queued events reach the service. The search is for a part of
    // the name, so First_Bought_Product matches too, and the list grows over the whole test
    // because nothing clears the calls in between.
    Frame(2);
    std::vector<std::string> names;
    for (const auto& call : platform::AnalyticsService::Get().Calls())
      if (call.name.find("Bought_Product") != std::string::npos) names.push_back(call.name);
    return names;
  }
  // An account read as the backend answers it, with this card's level.
  static Json AccountWithCard(int id, int level) {
    return Json{{"userId", "user-1"},
                {"currency3", 0},
                {"scriptData", {{"CARDS", {{"cards", Json::array({{{"id", id}, {"unlocked", true}, {"level", level}}})}}}}}};
  }

  int successes_ = 0, errors_ = 0, unlocks_ = 0;
  std::vector<bool> answers_;
  engine::Connection success_, error_, unlocked_;
};

TEST_F(PurchasesTest, AVirtualCurrencyPurchaseBuysThenConsumesAndSucceedsOnce) {
  auto* analytics = Analytics();
  const std::string before = StoredRecord();
  manager_->BuyShopItem("BONES_PACK_1", 4);
  // Parsing into nlohmann::json, which sorts its keys, compares the request's fields without
  // regard to their order.
  EXPECT_EQ(nlohmann::json::parse(LastSent().dump()),
            (nlohmann::json{{"@class", "BuyVirtualGoodsRequest"}, {"authToken", "token-user-1"},
                            {"shortCode", "BONES_PACK_1"}, {"currencyType", 4}, {"quantity", 1}}));
  AnswerOk(Json{{"boughtItems", {{{"shortCode", "BONES_PACK_1"}, {"quantity", 1}}}}});
  EXPECT_EQ(LastSent()["@class"], "ConsumeVirtualGoodRequest");
  EXPECT_EQ(LastSent()["shortCode"], "BONES_PACK_1");
  // The purchase's analytics go before its consumption is answered; the first purchase saves.
  EXPECT_EQ(Names(analytics), (std::vector<std::string>{"Bought_Product", "First_Bought_Product"}));
  EXPECT_TRUE(Record().Analytics_First_Product_Bought);
  EXPECT_NE(StoredRecord(), before);
  AnswerOk(Json{{"shortCode", "BONES_PACK_1"}, {"quantity", 1}});
  EXPECT_EQ(LastSent()["@class"], "AccountDetailsRequest");
  EXPECT_EQ(successes_, 1);
  EXPECT_EQ(errors_, 0);
  EXPECT_EQ(SentCount(), 3u);

  // The second purchase sends only "Bought_Product" and saves nothing.
  AnswerOk();
  Forget();
  const std::string saved = StoredRecord();
  // The consumption stays unanswered here: the purchase event already goes out with the answer to
  // the buy.
  manager_->BuyShopItem("BONES_PACK_1", 4);
  AnswerOk(Json{{"boughtItems", {{{"shortCode", "BONES_PACK_1"}, {"quantity", 1}}}}});
  EXPECT_EQ(Names(analytics), (std::vector<std::string>{"Bought_Product", "First_Bought_Product", "Bought_Product"}));
  EXPECT_EQ(StoredRecord(), saved);
}

TEST_F(PurchasesTest, AfterTheFirstRealMoneyPurchaseTheNextTwoAreReported) {
  auto* analytics = Analytics();
  Record().Analytics_First_Product_Bought = true;
  Record().Analytics_First_Product_Bought_RealMoney = true;
  // Each turn answers the buy, the consumption and the account read, so the next purchase starts
  // with nothing waiting. Turn one adds First_Bought_Product_After_Real_Money, turn two adds
  // Second_Bought_Product_After_Real_Money, and turn three sends Bought_Product alone.
  for (int i = 0; i < 3; ++i) {
    manager_->BuyShopItem("BONES_PACK_1", 4);
    AnswerOk();
    AnswerOk();
    AnswerOk();
  }
  EXPECT_EQ(Names(analytics),
            (std::vector<std::string>{"Bought_Product", "First_Bought_Product_After_Real_Money", "Bought_Product",
                                      "Second_Bought_Product_After_Real_Money", "Bought_Product"}));
}

TEST_F(PurchasesTest, ARefusedPurchaseOrConsumptionIsOneErrorAndReadsTheAccountAgain) {
  manager_->BuyShopItem("BONES_PACK_1", 3);
  AnswerError(Json{{"currencyType", "INVALID"}});
  EXPECT_EQ(errors_, 1);
  // An account read rather than a consumption follows, so a refused buy ends the chain.
  EXPECT_EQ(LastSent()["@class"], "AccountDetailsRequest");
  AnswerOk();
  manager_->ConsumeShopItem("BONES_PACK_1");
  AnswerError(Json{{"shortCode", "NOT_OWNED"}});
  EXPECT_EQ(errors_, 2);
  EXPECT_EQ(successes_, 0);
}

TEST_F(PurchasesTest, AnAdoptionBuysConsumesThenUnlocksTheDog) {
  Dog(2).name = "Bolt";
  manager_->AdoptDog("SHELTER_DOG_2", 3, 2, Keep());
  EXPECT_EQ(LastSent()["shortCode"], "SHELTER_DOG_2");
  EXPECT_EQ(LastSent()["currencyType"], 3);
  AnswerOk();
  EXPECT_EQ(LastSent()["@class"], "ConsumeVirtualGoodRequest");
  AnswerOk(Json{{"shortCode", "SHELTER_DOG_2"}, {"dogID", 2}});
  // Success belongs to the accepted consumption and is raised while the unlock is still waiting
  // for its answer.
  EXPECT_EQ(successes_, 1);
  EXPECT_TRUE(answers_.empty());  // the unlock answers the adoption
  // The accepted consumption sent two requests, the account read first and the unlock second.
  EXPECT_EQ(Sent(SentCount() - 2)["@class"], "AccountDetailsRequest");
  EXPECT_EQ(LastSent()["eventKey"], "UNLOCK_DOG");
  EXPECT_EQ(Attributes(LastSent()), (Json{{"DOG_ID", 2}, {"DOG_NAME", "Bolt"}, {"DOG_SEX", "U"}}));
  AnswerOk();  // the account read
  AnswerOk();  // the unlock
  EXPECT_EQ(answers_, (std::vector<bool>{true}));
  EXPECT_EQ(unlocks_, 1);
  EXPECT_TRUE(Dog(2).adopted);
}

TEST_F(PurchasesTest, AnAdoptionWhoseConsumptionIsRefusedUnlocksNothing) {
  manager_->AdoptDog("SHELTER_DOG_2", 3, 2, Keep());
  AnswerOk();
  AnswerError(Json{{"shortCode", "NOT_OWNED"}});
  EXPECT_EQ(errors_, 1);
  // A refusal answers the adoption at once, before the account read that follows it has come back.
  EXPECT_EQ(answers_, (std::vector<bool>{false}));
  EXPECT_EQ(unlocks_, 0);
  EXPECT_FALSE(Dog(2).adopted);
  AnswerOk();  // the account read after the refusal
  manager_->AdoptDog("SHELTER_DOG_1", 4, 1, Keep());
  AnswerError();
  EXPECT_EQ(errors_, 2);
  EXPECT_EQ(answers_, (std::vector<bool>{false, false}));
}

TEST_F(PurchasesTest, AShelterGoodConsumedFromTheShopAdoptsItsDog) {
  // A real-money shelter dog is consumed as a shop good; its dog is adopted all the same.
  manager_->ConsumeShopItem("SHELTER_DOG_3");
  AnswerOk(Json{{"shortCode", "SHELTER_DOG_3"}, {"dogID", 3}});
  // No AdoptDog call came before, so the unlock is set off by the consumption's answer alone.
  EXPECT_EQ(LastSent()["eventKey"], "UNLOCK_DOG");
  AnswerOk();
  AnswerOk();
  EXPECT_TRUE(Dog(3).adopted);
  EXPECT_EQ(successes_, 1);
}

// Each row names the expected event key, the call that should send it and its attributes. The two
// UPGRADE_DOG rows differ in the dog: dog 1 gives CARD_NAME DOG_0001, while dog 9 gives an empty
// CARD_NAME and the event is still sent.
TEST_F(PurchasesTest, EconomyEventsSendTheirAttributesInOrder) {
  struct Case {
    const char* key;
    std::function<void(GameSparksManager&)> call;
    Json attributes;
  } cases[] = {
      {"CONVERT_SOFT_TO_HARD", [](auto& m) { m.ConvertSoftcoinsToHardcoins(100, 6, {}); },
       Json{{"AMOUNT_SOFT", 100}, {"AMOUNT_HARD", 6}}},
      {"GRANT_CARD", [](auto& m) { m.Grant_Card("DOG_0001", 2); }, Json{{"CARD_NAME", "DOG_0001"}, {"AMOUNT", 2}}},
      {"UPGRADE_DOG", [](auto& m) { m.Upgrade_Dog(1, 2, 100, {}); },
       Json{{"DOG_ID", 1}, {"CARD_NAME", "DOG_0001"}, {"CARD_AMOUNT", 2}, {"SOFTCOIN_AMOUNT", 100}}},
      {"UPGRADE_DOG", [](auto& m) { m.Upgrade_Dog(9, 2, 100, {}); },
       Json{{"DOG_ID", 9}, {"CARD_NAME", ""}, {"CARD_AMOUNT", 2}, {"SOFTCOIN_AMOUNT", 100}}},
      {"UPGRADE_CARD", [](auto& m) { m.Upgrade_Card(7, 4, 200, {}); },
       Json{{"CARD_ID", 7}, {"CARD_NAME", "SKILL_0007"}, {"CARD_AMOUNT", 4}, {"SOFTCOIN_AMOUNT", 200}}},
      {"BUY_CARD", [](auto& m) { m.BuyCard("SKILL_0001", 1, 200, 1, {}); },
       Json{{"CARD_NAME", "SKILL_0001"}, {"CARD_AMOUNT", 1}, {"SOFTCOIN_AMOUNT", 200}, {"CARD_TYPE", 1}}},
      {"GRANT_LOOTBOX", [](auto& m) { m.GrantLootbox("{}", Zelvo::Callback<bool>([](bool) {})); },
       Json{{"JSON", "{}"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.key);
    // Without this, LastSent could still show the request of the row before when a call sends
    // nothing.
    Forget();
    c.call(*manager_);
    EXPECT_EQ(LastSent()["eventKey"], c.key);
    EXPECT_EQ(Attributes(LastSent()).dump(), c.attributes.dump());  // in the order the Part lists them
  }
}

TEST_F(PurchasesTest, ARefusedDogUpgradeCallsBackFalse) {
  manager_->Upgrade_Dog(1, 2, 100, Keep());
  AnswerError(Json{{"CARD_AMOUNT", "NOT_THE_COST"}});
  EXPECT_EQ(answers_, (std::vector<bool>{false}));
  AnswerOk();  // the account read after the refusal
  manager_->Upgrade_Dog(1, 2, 100, Keep());
  AnswerOk();
  // The dog data is read again; its read answers the upgrade.
  EXPECT_EQ(LastSent()["@class"], "AccountDetailsRequest");
  EXPECT_EQ(answers_.size(), 1u);
  AnswerOk();
  EXPECT_EQ(answers_, (std::vector<bool>{false, true}));
}

TEST_F(PurchasesTest, AnAcceptedCardUpgradeCallsBackBeforeTheCardsAreReadAgain) {
  manager_->Upgrade_Card(7, 2, 100, Keep());
  AnswerOk();
  // Unlike a dog upgrade, a card upgrade calls back with the backend's acceptance; the read it
  // sets off is still waiting.
  EXPECT_EQ(answers_, (std::vector<bool>{true}));
  EXPECT_EQ(LastSent()["@class"], "AccountDetailsRequest");
  EXPECT_EQ(Waiting(), 1u);
}

TEST_F(PurchasesTest, ARefusalPutsBackWhatTheScreenChangedAhead) {
  // The upgrade screen raises the card's level before the backend answers.
  Record().UnlockCard(7);
  Record().LevelUpCard(7);
  ASSERT_EQ(Record().GetCard(7)->level, 2);
  manager_->Upgrade_Card(7, 2, 100, {});
  AnswerError(Json{{"SOFTCOIN", "INSUFFICIENT"}});
  EXPECT_EQ(LastSent()["@class"], "AccountDetailsRequest");
  // The account read carries level 1, which overwrites the 2 in the record; the refusal itself
  // carries no level to go back to.
  Answer(AccountWithCard(7, 1));
  EXPECT_EQ(Record().GetCard(7)->level, 1);
}

TEST_F(PurchasesTest, CardPurchasesAndConversionsCallBackWithTheAnswer) {
  manager_->BuyCard("DOG_0001", 1, 200, 0, Keep());
  AnswerOk();
  EXPECT_TRUE(answers_.empty());  // the account read answers it
  AnswerOk();
  manager_->BuyCard("DOG_0001", 1, 200, 0, Keep());
  AnswerError();
  AnswerOk();  // the read after the refusal
  manager_->ConvertSoftcoinsToHardcoins(100, 6, Keep());
  AnswerError();
  AnswerOk();
  manager_->ConvertSoftcoinsToHardcoins(100, 6, Keep());
  AnswerOk();
  // In order: the accepted card purchase, the refused one, the refused conversion and the accepted
  // conversion. The last true came with the conversion's own answer, with no account read answered
  // after it.
  EXPECT_EQ(answers_, (std::vector<bool>{true, false, false, true}));
  EXPECT_EQ(Record().SoftCurrency, 0);  // the pop-up books the conversion itself
}

TEST_F(PurchasesTest, ALootBoxIsLoggedEitherWayAndAGrantedOneIsTheFirstGift) {
  engine::LogCapture log;
  EXPECT_FALSE(manager_->Tutorial_Gift());
  manager_->GrantLootbox("{\"dogID\":1}", Keep());
  AnswerOk();
  EXPECT_TRUE(manager_->Tutorial_Gift());
  manager_->GrantLootbox("{\"dogID\":1}", Keep());
  AnswerError(Json{{"JSON", "GIFT_NOT_DUE"}});
  EXPECT_EQ(answers_, (std::vector<bool>{true, false}));
  EXPECT_TRUE(log.Contains("Lootbox: Saved To GameSparks..."));
  EXPECT_TRUE(log.Contains("Lootbox: Error Saving Player lootbox... "));
  EXPECT_TRUE(log.Contains("GIFT_NOT_DUE"));
}

TEST_F(PurchasesTest, ACardGrantReadsTheDogsThenTheCards) {
  manager_->Grant_Card("DOG_0001", 2);
  AnswerOk();
  EXPECT_EQ(Waiting(), 2u);
  EXPECT_EQ(Sent(SentCount() - 2)["@class"], "AccountDetailsRequest");
  EXPECT_EQ(LastSent()["@class"], "AccountDetailsRequest");
}

TEST_F(PurchasesTest, AReceiptIsReadFromItsPayload) {
  using Data = GameSparksManager::GooglePurchaseData;
  // The payload is JSON text stored as a string inside the receipt, so reading it takes two
  // parses; the order under "json" is handed on as text.
  const std::string payload = Json{{"json", "{\"orderId\":\"1\"}"}, {"signature", "c2ln"}}.dump();
  const Data good(Json{{"Store", "GlorpStore"}, {"Payload", payload}}.dump());
  EXPECT_EQ(good.inAppPurchaseData, "{\"orderId\":\"1\"}");
  EXPECT_EQ(good.inAppDataSignature, "c2ln");
  EXPECT_TRUE(good.Parsed());
  // A receipt the store left for its side beside the backend to sign still reads.
  const Data unsignedData(Json{{"Payload", Json{{"json", "{}"}, {"signature", ""}}.dump()}}.dump());
  EXPECT_TRUE(unsignedData.Parsed());
  EXPECT_EQ(unsignedData.inAppDataSignature, "");
  // The bad receipts are, in turn: no Payload, no JSON at all, a Payload that is not JSON, a
  // Payload without a signature, and an empty string. A missing signature fails although an empty
  // one passes.
  for (const std::string& bad : {std::string("{\"Store\":\"GlorpStore\"}"), std::string("not json"),
                                 Json{{"Payload", "{not json"}}.dump(), Json{{"Payload", Json{{"json", "x"}}.dump()}}.dump(),
                                 std::string()}) {
    SCOPED_TRACE(bad);
    const Data data(bad);
    EXPECT_EQ(data.inAppPurchaseData, "");
    EXPECT_EQ(data.inAppDataSignature, "");
    EXPECT_FALSE(data.Parsed());
  }
}

}  // namespace
}  // namespace Net::testing
