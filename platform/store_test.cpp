/*
 * Tests that paid purchases survive a damaged ledger file and that receipts carry the configured
 * signature and account. The ledger tests write the file by hand, call Restart so the shared Store
 * reads it, then inspect the entries, the log and the copies set aside. The signing test runs a
 * purchase through a listener, with RunPending delivering the store's posted answers. The Store
 * outlives each test, so whatever a test sets on it has to be undone.
 */
#include "platform/store.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/app/application.h"
#include "engine/app/log.h"
#include "engine/testing/log_capture.h"
#include "platform/vendor_dispatcher.h"

namespace platform {
namespace {

struct StoreLedgerTest : ::testing::Test {
  // The process id keeps test processes running at the same time out of each other's ledger.
  std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("glorp-store-" + std::to_string(::getpid()));
  void SetUp() override {
    std::filesystem::remove_all(dir);
    engine::Application::SetDataPath(dir);
    // The tests write the ledger through ofstream, which creates no folders, and SetAside throws
    // if the folder is missing.
    std::filesystem::create_directories(Store::LedgerFile().parent_path());
    Store::Get().Restart();  // the ledger of this test's folder: none yet
  }
  void TearDown() override {
    std::filesystem::remove_all(dir);
    Store::Get().Restart();  // and the next test finds no purchase of this one
  }
};

// Directory order is unspecified, so callers may rely on the count but not on which copy comes
// first.
std::vector<std::filesystem::path> SetAside() {
  std::vector<std::filesystem::path> out;
  for (const auto& e : std::filesystem::directory_iterator(Store::LedgerFile().parent_path()))
    if (e.path().filename().string().starts_with("ledger.json.damaged-")) out.push_back(e.path());
  return out;
}

std::string Read(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

constexpr const char* kOpen = R"({"transactionId":"T1","productId":"p","type":"Consumable",
    "purchaseTimeMs":5,"receipt":"r","confirmed":false})";

TEST_F(StoreLedgerTest, ADamagedEntryIsSkippedAndTheGoodOnesKept) {
  // Three entries: an id that is a number, the good one, and a bare string. That makes two damaged
  // and one kept.
  const std::string text = std::string("[") + R"({"transactionId": 5}, )" + kOpen + R"(, "junk"])";
  // The temporary stream closes at the end of this statement, so the text is on disk before
  // Restart reads it.
  std::ofstream(Store::LedgerFile()) << text;
  engine::LogCapture log;
  Store& store = Store::Get();
  store.Restart();  // the app starts again and reads its ledger
  ASSERT_EQ(store.Unconfirmed().size(), 1u) << "the open paid purchase is still handed over";
  EXPECT_EQ(store.Unconfirmed()[0].transactionId, "T1");
  EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "2 damaged entries of the ledger"));
  // The damaged entries are kept for inspection in a copy; the ledger stays.
  const auto aside = SetAside();
  ASSERT_EQ(aside.size(), 1u);
  EXPECT_EQ(Read(aside[0]), text);
  EXPECT_TRUE(std::filesystem::exists(Store::LedgerFile()));
}

TEST_F(StoreLedgerTest, EachUnreadableLedgerIsSetAsideUnderItsOwnName) {
  Store& store = Store::Get();
  // The first text is not JSON at all; the second parses but is an object where the ledger is an
  // array.
  for (const char* damaged : {"not json", "{\"an\": \"object\"}"}) {
    std::ofstream(Store::LedgerFile()) << damaged;
    engine::LogCapture log;
    store.Restart();
    EXPECT_TRUE(store.Ledger().empty());
    EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "is unreadable"));
  }
  // The second damage did not overwrite the first copy.
  const auto aside = SetAside();
  ASSERT_EQ(aside.size(), 2u);
  EXPECT_NE(Read(aside[0]), Read(aside[1]));
}

TEST_F(StoreLedgerTest, OpenPurchasesAreReadBackFromTheLedger) {
  std::ofstream(Store::LedgerFile()) << R"([{"transactionId":"T1","productId":"p","type":"Consumable",
    "purchaseTimeMs":5,"receipt":"r","confirmed":false}])";
  Store::Get().Restart();  // the app starts again and reads its ledger
  auto open = Store::Get().Unconfirmed();
  ASSERT_EQ(open.size(), 1u);
  EXPECT_EQ(open[0].transactionId, "T1");
  EXPECT_EQ(open[0].receipt, "r");
}

// A listener that takes every purchase and keeps the last receipt.
struct KeepReceipts : IStoreListener {
  std::string receipt;
  bool initialized = false;
  void OnInitializeFailed(InitializationFailureReason) override {}
  PurchaseProcessingResult ProcessPurchase(const PurchaseEventArgs& e) override {
    receipt = e.purchasedProduct->receipt();
    return PurchaseProcessingResult::Complete;
  }
  void OnPurchaseFailed(Product*, PurchaseFailureReason) override {}
  void OnInitialized(IStoreController*, IExtensionProvider*) override { initialized = true; }
};

TEST_F(StoreLedgerTest, ReceiptsAreSignedByTheStoresSigningWhenOneIsSet) {
  Store& store = Store::Get();
  // The fake signature depends on its input: 120 bytes give "sig-of-120", so the check below ties
  // it to the length of the receipt's signed data.
  store.SetReceiptSigning([](std::string_view data) { return "sig-of-" + std::to_string(data.size()); });
  KeepReceipts listener;
  const std::string product = store.Offers().front().id;
  Store::Initialize(&listener, ConfigurationBuilder::Instance(StandardPurchasingModule::Instance())
                                   .AddProduct(product, ProductType::Consumable));
  VendorDispatcher::RunPending();
  ASSERT_TRUE(listener.initialized);
  // Set before the purchase starts, since the account goes into the data that gets signed.
  store.SetObfuscatedAccountId("account-7");
  store.InitiatePurchase(product);
  VendorDispatcher::RunPending();
  const auto parts = ParseReceipt(listener.receipt);
  ASSERT_TRUE(parts.has_value());
  EXPECT_EQ(parts->signature, "sig-of-" + std::to_string(parts->signedData.size()));
  const auto data = nlohmann::json::parse(parts->signedData);
  EXPECT_EQ(data["productId"], product);
  // The buyer's account is signed in with the purchase.
  EXPECT_EQ(data["obfuscatedAccountId"], "account-7");
  store.SetObfuscatedAccountId("");
  // The listener lives on this test's stack, so the Store must drop its pointer before the test
  // returns.
  store.DetachListener(&listener);
  // Restart keeps the signing, so TearDown would not clear it.
  store.SetReceiptSigning(nullptr);
}

TEST(StoreReceiptTest, MalformedReceiptsDoNotParse) {
  // In turn: no text, no fields, a Payload that is not JSON, and a Payload whose "json" is a
  // number.
  for (const char* text : {"", "{}", R"({"Payload":"x"})", R"({"Payload":"{\"json\":1}"})"})
    EXPECT_FALSE(ParseReceipt(text)) << text;
}

}  // namespace
}  // namespace platform
