/*
 * Exercises the signer against real key files in a scratch data path. The tests build signers from
 * settings or from a seed, then compare public keys, verify signatures, or look at the key file
 * and the log. An unusable key named by the settings gives no signer, while a damaged default key
 * is replaced. The data path is set for the whole program, so the fixture points it at an emptied
 * folder before each test.
 */
#include "platform/receipt_signer.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>

#include "engine/app/application.h"
#include "engine/app/log.h"
#include "engine/testing/log_capture.h"

namespace platform {
namespace {

// The process id keeps runs side by side apart. SetUp empties the folder but does not create it,
// so a first use starts with no folder at all.
struct ReceiptSignerTest : ::testing::Test {
  std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("glorp-signer-" + std::to_string(::getpid()));
  void SetUp() override {
    std::filesystem::remove_all(dir);
    engine::Application::SetDataPath(dir);
  }
  void TearDown() override { std::filesystem::remove_all(dir); }
};

TEST_F(ReceiptSignerTest, GeneratesAnOwnerOnlyKeyOnFirstUseAndKeepsIt) {
  auto first = ReceiptSigner::FromSettings(BuildSettings{});
  ASSERT_TRUE(first);
  struct stat st {};
  ASSERT_EQ(::stat(ReceiptSigner::DefaultKeyFile().c_str(), &st), 0);
  // The mask drops the file-type bits that st_mode also carries.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  auto again = ReceiptSigner::FromSettings(BuildSettings{});
  ASSERT_TRUE(again);
  EXPECT_EQ(first->PublicKeyBase64(), again->PublicKeyBase64());

  std::ifstream pub(dir / "keys" / "receipt_signing.pub");
  std::string published;
  pub >> published;
  EXPECT_EQ(published, first->PublicKeyBase64());
}

TEST_F(ReceiptSignerTest, SignaturesVerifyOnlyForTheSameDataAndKey) {
  auto signer = ReceiptSigner::FromSettings(BuildSettings{});
  ASSERT_TRUE(signer);
  const std::string sig = signer->Sign("order-1");
  const std::string pk = signer->PublicKeyBase64();
  EXPECT_TRUE(ReceiptSigner::Verify("order-1", sig, pk));
  EXPECT_FALSE(ReceiptSigner::Verify("order-2", sig, pk));
  EXPECT_FALSE(ReceiptSigner::Verify("order-1", "not base64!", pk));
  // Four Base64 characters without padding hold 3 bytes, short of the 32 of a public key.
  EXPECT_FALSE(ReceiptSigner::Verify("order-1", sig, "AAAA"));
  auto other = ReceiptSigner::FromSeedBase64(ToBase64(std::string(32, '\7')));
  ASSERT_TRUE(other);
  EXPECT_FALSE(ReceiptSigner::Verify("order-1", sig, other->PublicKeyBase64()));
}

TEST_F(ReceiptSignerTest, AKeyFromTheEnvironmentSettingIsUsedAsGiven) {
  BuildSettings s;
  s.receiptSigningKeyBase64 = ToBase64(std::string(32, '\1'));
  auto a = ReceiptSigner::FromSettings(s);
  auto b = ReceiptSigner::FromSeedBase64(s.receiptSigningKeyBase64);
  ASSERT_TRUE(a && b);
  EXPECT_EQ(a->PublicKeyBase64(), b->PublicKeyBase64());
  EXPECT_FALSE(std::filesystem::exists(ReceiptSigner::DefaultKeyFile()));

  // Well-formed Base64 but too short: eight characters with one pad hold 5 bytes, not the 32 of a
  // seed.
  s.receiptSigningKeyBase64 = "c2hvcnQ=";
  engine::LogCapture log;
  EXPECT_FALSE(ReceiptSigner::FromSettings(s));
  EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "GLORP_RECEIPT_SIGNING_KEY"));
}

TEST_F(ReceiptSignerTest, ANamedKeyFileMustExistAndHoldAKey) {
  BuildSettings s;
  s.receiptSigningKeyFile = dir / "named.key";
  engine::LogCapture log;
  EXPECT_FALSE(ReceiptSigner::FromSettings(s));
  std::filesystem::create_directories(dir);
  // The temporary stream closes at the end of the statement, so the key is on disk before it is
  // read.
  std::ofstream(s.receiptSigningKeyFile) << ToBase64(std::string(32, '\2')) << "\n";
  ::chmod(s.receiptSigningKeyFile.c_str(), 0644);
  EXPECT_TRUE(ReceiptSigner::FromSettings(s));
  struct stat st {};
  ::stat(s.receiptSigningKeyFile.c_str(), &st);
  EXPECT_EQ(st.st_mode & 0777, 0600u) << "tightened to owner-only";
}

TEST_F(ReceiptSignerTest, ADamagedDefaultKeyIsReplacedWithAWarning) {
  std::filesystem::create_directories(ReceiptSigner::DefaultKeyFile().parent_path());
  std::ofstream(ReceiptSigner::DefaultKeyFile()) << "garbage";
  engine::LogCapture log;
  EXPECT_TRUE(ReceiptSigner::FromSettings(BuildSettings{}));
  EXPECT_TRUE(log.Contains(engine::LogLevel::Warning, "damaged"));
}

}  // namespace
}  // namespace platform
