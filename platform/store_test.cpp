#include "platform/store.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>

#include "engine/application.h"
#include "engine/log.h"

namespace platform {
namespace {

struct StoreLedgerTest : ::testing::Test {
  std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("glorp-store-" + std::to_string(::getpid()));
  void SetUp() override {
    std::filesystem::remove_all(dir);
    engine::Application::SetDataPath(dir);
    std::filesystem::create_directories(Store::LedgerFile().parent_path());
  }
  void TearDown() override { std::filesystem::remove_all(dir); }
};

TEST_F(StoreLedgerTest, ADamagedLedgerIsSetAsideAndTheStoreStartsEmpty) {
  std::ofstream(Store::LedgerFile()) << R"([{"transactionId": 5}])";
  engine::LogCapture log;
  Store& store = Store::Get();
  EXPECT_TRUE(store.Ledger().empty());
  EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "damaged"));
  std::filesystem::path aside = Store::LedgerFile();
  aside += ".damaged";
  EXPECT_TRUE(std::filesystem::exists(aside));
}

TEST_F(StoreLedgerTest, OpenPurchasesAreReadBackFromTheLedger) {
  std::ofstream(Store::LedgerFile()) << R"([{"transactionId":"T1","productId":"p","type":"Consumable",
    "purchaseTimeMs":5,"receipt":"r","confirmed":false}])";
  auto open = Store::Get().Unconfirmed();
  ASSERT_EQ(open.size(), 1u);
  EXPECT_EQ(open[0].transactionId, "T1");
  EXPECT_EQ(open[0].receipt, "r");
}

TEST(StoreReceiptTest, MalformedReceiptsDoNotParse) {
  for (const char* text : {"", "{}", R"({"Payload":"x"})", R"({"Payload":"{\"json\":1}"})"})
    EXPECT_FALSE(ParseReceipt(text)) << text;
}

}  // namespace
}  // namespace platform
