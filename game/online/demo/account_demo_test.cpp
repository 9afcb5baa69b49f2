/*
 * Runs the account demo in a throwaway folder and checks its return value and its printout. The
 * fixture points the application's data path at a randomly named folder and clears the saved
 * preferences, so a first run finds no account. One test runs the demo twice in that folder and
 * compares the account ids read from the two printouts; the other puts a plain file in the
 * folder's place.
 */
#include "game/online/demo/account_demo.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <regex>
#include <sstream>

#include "engine/app/application.h"
#include "framework/core/player_prefs.h"
#include "game/foundation/main_game.h"
#include "platform/backend_client.h"

namespace Net {
namespace {

class AccountDemoTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::random_device rd;
    folder_ = std::filesystem::temp_directory_path() / ("account_demo_" + std::to_string(rd()) + std::to_string(rd()));
    engine::Application::SetDataPath(folder_);
    Zelvo::PlayerPrefs::DeleteAll();  // the preference store is process-wide: no record yet
  }
  void TearDown() override {
    // The demo's sign-out at its end asks a backend that is gone by then.
    platform::BackendClient::Instance().AbandonRequests();
    Zelvo::PlayerPrefs::DeleteAll();
    // The error-code form does not throw, so a failed removal cannot fail the test; it also
    // removes the plain file the second test leaves.
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
  }
  static std::string AccountId(const std::string& printout) {
    std::smatch m;
    // Takes what stands between "id " and the next closing bracket: "id abc)" gives "abc". No
    // match gives an empty string.
    return std::regex_search(printout, m, std::regex("id ([^)]+)\\)")) ? m[1].str() : "";
  }
  std::filesystem::path folder_;
};

TEST_F(AccountDemoTest, ASecondRunSignsInToTheSameAccount) {
  std::ostringstream first;
  ASSERT_EQ(RunAccountDemo(first), 0) << first.str();
  EXPECT_NE(first.str().find("(new account"), std::string::npos) << first.str();
  EXPECT_NE(first.str().find("Currencies: XP 0, ELO 0, bones "), std::string::npos) << first.str();
  EXPECT_NE(first.str().find("Dogs: 0 adopted of 4"), std::string::npos) << first.str();
  EXPECT_EQ(Comp::MainGame::gamesparksManager, nullptr);
  EXPECT_EQ(Comp::MainGame::dataManager, nullptr);
  EXPECT_TRUE(std::filesystem::exists(folder_ / "backend.sqlite"));

  // Neither preferences nor folder are cleared between the runs.
  std::ostringstream second;
  ASSERT_EQ(RunAccountDemo(second), 0) << second.str();
  EXPECT_NE(second.str().find("(returning account"), std::string::npos) << second.str();
  // Two printouts without an id would compare equal below, so an empty one fails first.
  EXPECT_FALSE(AccountId(first.str()).empty());
  EXPECT_EQ(AccountId(second.str()), AccountId(first.str()));
}

TEST_F(AccountDemoTest, AFolderThatCannotHoldTheBackendIsReported) {
  std::filesystem::create_directories(folder_.parent_path());
  { std::ofstream blocker(folder_); }  // a file where the folder should be
  std::ostringstream out;
  EXPECT_EQ(RunAccountDemo(out), 1);
  EXPECT_NE(out.str().find("could not start"), std::string::npos) << out.str();
}

}  // namespace
}  // namespace Net
