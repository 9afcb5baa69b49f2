#pragma once
// Test helpers: a backend on a fresh SQLite file in its own temporary folder,
// with a clock the test sets and cheap password hashing.

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <random>
#include <sstream>
#include <string>

#include "server/backend_service.h"
#include "server/vendor_signature.h"

namespace server::testing {

using nlohmann::json;

class BackendFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    std::random_device rd;
    folder_ = std::filesystem::temp_directory_path() / ("backend_test_" + std::to_string(rd()) + std::to_string(rd()));
    std::filesystem::create_directories(folder_);
    clock_ = std::make_shared<ManualClock>(1700000000000);
    sessionClock_ = std::make_shared<ManualClock>(0);
    Start();
  }
  void TearDown() override {
    service_.reset();
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
  }

  std::string DatabasePath() const { return (folder_ / "backend.sqlite").string(); }

  // The options of the fixture's service.
  BackendOptions Options() const {
    BackendOptions options;
    options.databasePath = DatabasePath();
    options.deviceKey = kDeviceKey;
    options.clock = clock_;
    options.sessionClock = sessionClock_;
    options.hashStrength = HashStrength::Minimum;
    options.gamesServicesVerifier = verifier_;
    options.sessions = sessionLimits_;
    options.catalog = catalog_;
    options.storePublicKey = StoreSigner().PublicKeyBase64();
    options.adNetworkPublicKey = AdSigner().PublicKeyBase64();
    return options;
  }

  // The authored catalogue the game ships.
  static json ShippedCatalog() {
    std::ifstream in(std::string(GLORP_SOURCE_DIR) + "/assets/Backend/VirtualGoods.json");
    return json::parse(in, nullptr, false);
  }
  // The vendors' keys, as the store and the ad network hold them.
  static const VendorSigner& StoreSigner() {
    static const VendorSigner signer = *VendorSigner::FromSeed(std::string(32, 's'));
    return signer;
  }
  static const VendorSigner& AdSigner() {
    static const VendorSigner signer = *VendorSigner::FromSeed(std::string(32, 'a'));
    return signer;
  }

  // (Re)starts the service on the same file, as after a process restart.
  void Start() {
    service_.reset();
    service_ = BackendService::Open(Options());
    ASSERT_NE(service_, nullptr);
  }

  // Runs SQL on the stopped service's file (the service holds it alone while it runs).
  void ExecSql(const std::string& sql) {
    service_.reset();
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(DatabasePath().c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
    sqlite3_close(db);
  }

  // The bytes of the store and its journal.
  std::string FileBytes() const {
    std::string all;
    for (const char* suffix : {"", "-wal"}) {
      std::ifstream in(DatabasePath() + suffix, std::ios::binary);
      std::stringstream ss;
      ss << in.rdbuf();
      all += ss.str();
    }
    return all;
  }

  static inline const std::string kDeviceKey = std::string(DeviceIdHasher::kKeyBytes, 'k');

  json Call(json request, const CallerContext& caller = {}) { return service_->Handle(request, caller); }

  // Signs in by device and returns the session token.
  std::string DeviceLogin(const std::string& deviceId = "device-1", json* replyOut = nullptr) {
    json reply = Call({{"@class", "DeviceAuthenticationRequest"}, {"deviceId", deviceId}});
    EXPECT_FALSE(reply.contains("error")) << reply.dump();
    if (replyOut) *replyOut = reply;
    users_[reply.value("authToken", "")] = reply.value("userId", "");
    return reply.value("authToken", "");
  }
  std::string UserOf(const std::string& token) { return users_[token]; }

  json Event(const std::string& token, const std::string& key, json attributes = json::object()) {
    return Call({{"@class", "LogEventRequest"}, {"authToken", token}, {"eventKey", key}, {"attributes", attributes}});
  }

  // The event must be accepted.
  json Ok(const std::string& token, const std::string& key, json attributes = json::object()) {
    json reply = Event(token, key, std::move(attributes));
    EXPECT_FALSE(reply.contains("error")) << key << ": " << reply.dump();
    return reply;
  }

  json Details(const std::string& token) {
    json reply = Call({{"@class", "AccountDetailsRequest"}, {"authToken", token}});
    EXPECT_FALSE(reply.contains("error")) << reply.dump();
    return reply;
  }

  static json Entry(const json& details, const char* group, const char* list, int id) {
    const json entries = details.value("scriptData", json::object()).value(group, json::object()).value(list, json::array());
    for (const auto& e : entries)
      if (e.value("id", -1) == id) return e;
    return json();
  }
  static json Dog(const json& details, int id) { return Entry(details, "DOGS", "dogs", id); }
  static json Card(const json& details, int id) { return Entry(details, "CARDS", "cards", id); }

  // Gives the account bones, coins and cards the way the developers' tools
  // do, on an account marked as a test account for the while.
  void Fund(const std::string& token, std::int64_t bones, std::int64_t coins = 0,
            const std::map<std::string, std::int64_t>& cards = {}) {
    ASSERT_TRUE(service_->SetTestAccount(UserOf(token), true));
    auto grant = [&](const char* key, std::int64_t amount, std::int64_t step, json extra = json::object()) {
      while (amount > 0) {
        const std::int64_t n = std::min(amount, step);
        extra["AMOUNT"] = n;
        Ok(token, key, extra);
        amount -= n;
      }
    };
    grant("GRANT_SOFTCOIN", bones, 5000);
    grant("GRANT_HARDCOIN", coins, 149);
    for (const auto& [name, count] : cards) grant("GRANT_CARD", count, 5000, {{"CARD_NAME", name}});
    ASSERT_TRUE(service_->SetTestAccount(UserOf(token), false));
  }

  // Adopts a shelter dog: the free first dog, else its shelter good bought and consumed.
  void Adopt(const std::string& token, int dogId, const std::string& name = "Rex") {
    const json details = Details(token);
    bool any = false, owned = false;
    for (const auto& d : details["scriptData"].value("DOGS", json::object()).value("dogs", json::array())) {
      any = any || d.value("unlocked", false);
      owned = owned || (d.value("unlocked", false) && d.value("id", -1) == dogId);
    }
    if (any && !owned) {
      const std::string code = "SHELTER_DOG_" + std::to_string(dogId);
      const VirtualGood* good = service_->Goods().Find(code);
      ASSERT_NE(good, nullptr);
      Fund(token, good->costType == kSoftCoin ? good->cost : 0, good->costType == kHardCoin ? good->cost : 0);
      ASSERT_FALSE(Buy(token, code, good->costType).contains("error"));
      ASSERT_FALSE(Consume(token, code).contains("error"));
    }
    Ok(token, "UNLOCK_DOG", {{"DOG_ID", dogId}, {"DOG_NAME", name}, {"DOG_SEX", "M"}});
  }

  json Buy(const std::string& token, const std::string& shortCode, int currencyType) {
    return Call({{"@class", "BuyVirtualGoodsRequest"},
                 {"authToken", token},
                 {"shortCode", shortCode},
                 {"currencyType", currencyType},
                 {"quantity", 1}});
  }
  json Consume(const std::string& token, const std::string& shortCode) {
    return Call({{"@class", "ConsumeVirtualGoodRequest"}, {"authToken", token}, {"shortCode", shortCode}, {"quantity", 1}});
  }

  // A receipt's parts as the store signs them, for a purchase made by the account.
  static json Receipt(const std::string& orderId, const std::string& productId, const std::string& accountId,
                      const std::string& package = "com.korvane.glorp") {
    const std::string data = json{{"orderId", orderId},
                                  {"packageName", package},
                                  {"productId", productId},
                                  {"purchaseTime", 1700000000000},
                                  {"purchaseState", 0},
                                  {"purchaseToken", "token-" + orderId},
                                  {"obfuscatedAccountId", accountId}}
                                 .dump();
    return json{{"signedData", data}, {"signature", StoreSigner().Sign(data)}};
  }
  json Verify(const std::string& token, json receipt) {
    receipt["@class"] = "GooglePlayBuyGoodsRequest";
    receipt["authToken"] = token;
    return Call(receipt);
  }

  // A rewarded ad's reward as the ad network signs it, for an ad shown to the account.
  static json AdReward(const std::string& rewardId, const std::string& accountId) {
    const std::string data = json{{"rewardId", rewardId},
                                  {"adUnitId", "glorp-test-rewarded"},
                                  {"rewardType", "Reward"},
                                  {"rewardAmount", 1},
                                  {"userId", accountId}}
                                 .dump();
    return json{{"signedData", data}, {"signature", AdSigner().Sign(data)}};
  }
  json Reward(const std::string& token, json reward) {
    reward["@class"] = "AdRewardRequest";
    reward["authToken"] = token;
    return Call(reward);
  }

  std::filesystem::path folder_;
  json catalog_ = ShippedCatalog();
  std::map<std::string, std::string> users_;  // session token -> user id
  std::shared_ptr<ManualClock> clock_;
  std::shared_ptr<ManualClock> sessionClock_;
  SessionLimits sessionLimits_;
  GamesServicesVerifier verifier_;
  std::unique_ptr<BackendService> service_;
};

}  // namespace server::testing
