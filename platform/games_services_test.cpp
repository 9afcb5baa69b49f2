/*
 * Drives the sign-in through its singleton with accounts taken from a file, from the environment
 * or from nowhere. Since the object outlives each test, SetUp configures and activates it again
 * and TearDown signs out and turns the debug log off. Callbacks arrive through VendorDispatcher,
 * so the fixture's Authenticate runs the queue by hand to get an answer.
 */
#include "platform/games_services.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>

#include "engine/app/application.h"
#include "engine/app/log.h"
#include "engine/testing/log_capture.h"
#include "platform/vendor_dispatcher.h"

namespace platform {
namespace {

struct GamesServicesTest : ::testing::Test {
  std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("glorp-games-" + std::to_string(::getpid()));
  void SetUp() override {
    ::unsetenv("GLORP_GAMES_SERVICES_TEST_ACCOUNT");
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    engine::Application::SetDataPath(dir);
    // Designated initialisers turn codes on for every test; one that wants none has to configure
    // again.
    services.Configure({.requestServerAuthCode = true, .forceRefresh = false});
    services.Activate();
  }
  void TearDown() override {
    services.SignOut();
    services.SetDebugLog(false);
    ::unsetenv("GLORP_GAMES_SERVICES_TEST_ACCOUNT");
    std::filesystem::remove_all(dir);
  }

  // The callback holds a reference to the local result, so the queue must be run before this
  // returns. No value means that the callback did not run, which differs from both true and false.
  std::optional<bool> Authenticate() {
    std::optional<bool> result;
    services.Authenticate([&](bool ok) { result = ok; });
    EXPECT_FALSE(result.has_value()) << "answers in a later frame";
    VendorDispatcher::RunPending();
    return result;
  }
  GamesServices& services = GamesServices::Get();
};

TEST_F(GamesServicesTest, NotAvailableWithoutATestAccount) {
  engine::LogCapture log;
  // An optional without a value is not equal to false, so this also proves that the callback ran.
  EXPECT_EQ(Authenticate(), false);
  EXPECT_FALSE(services.IsAuthenticated());
  EXPECT_EQ(services.GetServerAuthCode(), "");
  EXPECT_TRUE(log.Contains("not available"));
}

TEST_F(GamesServicesTest, ATestAccountFromTheFileSignsInWithAOneTimeCode) {
  std::ofstream(dir / "games_services.json")
      << R"({"test_account":{"player_id":"g-42","display_name":"Tester"}})";
  engine::LogCapture log;
  services.SetDebugLog(true);
  EXPECT_EQ(Authenticate(), true);
  EXPECT_EQ(services.UserDisplayName(), "Tester");
  const std::string code = services.GetServerAuthCode();
  // 24 random bytes written as hex.
  ASSERT_EQ(code.size(), 48u);
  // The debug log is on to make the sign-in as talkative as it gets, and still no line may contain
  // the code.
  for (const auto& line : log.Lines()) EXPECT_EQ(line.text.find(code), std::string::npos);
  EXPECT_EQ(services.RedeemServerAuthCode(code), "g-42");
  // The first redemption removed the entry, so the same code is now as unknown as an invented one.
  EXPECT_EQ(services.RedeemServerAuthCode(code), std::nullopt);
  EXPECT_EQ(services.RedeemServerAuthCode("made-up"), std::nullopt);

  EXPECT_EQ(Authenticate(), true);
  EXPECT_NE(services.GetServerAuthCode(), code);
}

TEST_F(GamesServicesTest, EnvironmentAccountAndNoCodeUnlessAsked) {
  ::setenv("GLORP_GAMES_SERVICES_TEST_ACCOUNT", "Env Player", 1);
  // Default settings request no code, undoing what SetUp asked for.
  services.Configure({});
  EXPECT_EQ(Authenticate(), true);
  EXPECT_EQ(services.UserDisplayName(), "Env Player");
  EXPECT_EQ(services.GetServerAuthCode(), "");
}

TEST_F(GamesServicesTest, AFileWithoutAnAccountIsNotAvailable) {
  // A display name alone is not enough: the missing player id reads as null, which fails the
  // string check.
  std::ofstream(dir / "games_services.json") << R"({"test_account":{"display_name":"No id"}})";
  engine::LogCapture log;
  EXPECT_EQ(Authenticate(), false);
  EXPECT_TRUE(log.Contains(engine::LogLevel::Warning, "names no test account"));
}

}  // namespace
}  // namespace platform
