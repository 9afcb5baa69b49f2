/*
 * Checks the service scope against the process-wide state it changes: MainGame's two fields, the
 * client's transport and the way real-time sessions open. The fixture gives each test its own data
 * folder and empty preferences, and Removed is the common check that a scope left nothing behind.
 * Between them the tests cover normal closing, chosen options, borrowed services, moves and a
 * failed start.
 */
#include "game/online/game_services.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>

#include "engine/app/application.h"
#include "engine/objects/world.h"
#include "framework/core/notifications.h"
#include "framework/core/player_prefs.h"
#include "game/foundation/backend_clock.h"
#include "game/foundation/data_manager.h"
#include "game/foundation/main_game.h"
#include "game/foundation/used_events.h"
#include "game/online/game_sparks_manager.h"
#include "platform/backend_client.h"
#include "platform/backend_transport.h"
#include "platform/testing/scripted_transport.h"

namespace Net {
namespace {

using Comp::MainGame;
using Make = GameServices::Make;

class GameServicesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::random_device rd;
    // Two random numbers in the name keep runs at the same time out of each other's folder.
    folder_ = std::filesystem::temp_directory_path() / ("game_services_" + std::to_string(rd()) + std::to_string(rd()));
    // An empty Options::folder falls back to this path, so a default Start writes its backend
    // here.
    engine::Application::SetDataPath(folder_);
    Zelvo::PlayerPrefs::DeleteAll();  // the preference store is process-wide: no record yet
  }
  void TearDown() override {
    // The sign-outs of services that closed ask a backend that is gone.
    platform::BackendClient::Instance().AbandonRequests();
    Zelvo::PlayerPrefs::DeleteAll();
    std::error_code ignored;
    // With an error code the removal does not throw, so a file that cannot be deleted does not
    // fail the test.
    std::filesystem::remove_all(folder_, ignored);
  }
  // Each step is a thirtieth of a second, so 10 frames are a third of a second of game time.
  static void Frames(int n) {
    for (int i = 0; i < n; ++i) engine::World::Get().Step(1.0f / 30.0f);
  }
  // A real-time session that tries to open, through whatever way to a relay there is.
  static void OpenASession() {
    platform::RTSession session("relay", 1, "token", {});
    session.Connect();
  }
  // True only when both fields are empty and the client has no backend. It does not look at the
  // session factory; OpenASession is there to test that.
  static bool Removed() {
    return !MainGame::dataManager && !MainGame::gamesparksManager && !platform::BackendClient::Instance().Available();
  }
  std::filesystem::path folder_;
};

TEST_F(GameServicesTest, TheBackendAndTheServicesComeInOrderAndGoInReverse) {
  {
    std::optional<GameServices> services = GameServices::Start({});
    ASSERT_TRUE(services);
    ASSERT_NE(services->Backend(), nullptr);
    EXPECT_TRUE(std::filesystem::exists(folder_ / "backend.sqlite"));
    EXPECT_EQ(MainGame::dataManager, &services->Record());
    EXPECT_EQ(MainGame::gamesparksManager, &services->Manager());
    EXPECT_TRUE(services->Record().Initialized());
    EXPECT_TRUE(services->Manager().Initialized());
    EXPECT_TRUE(platform::BackendClient::Instance().Available());
    ASSERT_NE(services->Root(), nullptr);
    EXPECT_EQ(services->Root()->Name(), "Services");

    // The manager signs out while it is still the game's, over the backend.
    services->Manager().DeviceLoginPlayer({});
    Frames(10);
    ASSERT_TRUE(services->Manager().IsPlayerAuthenticated());
    // The order inside Close cannot be seen afterwards, so the handler notes during the sign-out
    // whether the manager and the backend were both still there.
    bool installedAtSignOut = false;
    Zelvo::Subscriptions on;
    on.On<>(UsedEvents::OnNetLoggedOut, [&] {
      installedAtSignOut = MainGame::gamesparksManager && platform::BackendClient::Instance().Available();
    });
    // Taken before Close, which destroys the object and resets the reference that Root reads.
    const engine::ObjectId root = services->Root()->Id();
    services->Close();
    EXPECT_TRUE(installedAtSignOut);
    EXPECT_TRUE(Removed());
    EXPECT_FALSE(engine::Object::IsAlive(root));
    // The backend in this process stays until the scope goes.
    EXPECT_NE(services->Backend(), nullptr);
  }
  EXPECT_TRUE(Removed());
}

TEST_F(GameServicesTest, OptionsSayWhichAreInstalled) {
  auto scripted = std::make_shared<platform::ScriptedTransport>();
  int opened = 0;
  GameServices::Options options;
  options.embedded = false;
  options.transport = scripted;
  // Counts the attempts and returns no connection, so the test needs no relay.
  options.connections = [&](const std::string&, int, const std::string&) {
    ++opened;
    return std::unique_ptr<platform::RTConnection>();
  };
  options.record = Make::No;
  options.backendClock = true;
  options.root = "Rig";
  std::optional<GameServices> services = GameServices::Start(std::move(options));
  ASSERT_TRUE(services);
  EXPECT_EQ(services->Backend(), nullptr);
  EXPECT_FALSE(std::filesystem::exists(folder_ / "backend.sqlite"));
  EXPECT_EQ(MainGame::dataManager, nullptr);
  EXPECT_EQ(MainGame::gamesparksManager, &services->Manager());
  EXPECT_EQ(services->Root()->Name(), "Rig");
  services->Manager().DeviceLoginPlayer({});
  EXPECT_EQ(scripted->sent.size(), 1u);
  OpenASession();
  EXPECT_EQ(opened, 1);
  // The manager's clock is the dog model's until the end.
  Frames(3);
  // Guards the next check: without a manager the dog model's clock reads zero, so two zero times
  // would match and prove nothing.
  ASSERT_NE(services->Manager().ServerTimeNow(), Zelvo::DateTime(0, Zelvo::DateTimeKind::Utc));
  EXPECT_EQ(Data::BackendTimeNow(), services->Manager().ServerTimeNow());
  services.reset();
  EXPECT_TRUE(Removed());
  OpenASession();
  // Still 1, because closing cleared the factory and the second session never reached the counter.
  EXPECT_EQ(opened, 1);
  EXPECT_EQ(Data::BackendTimeNow(), Zelvo::DateTime(0, Zelvo::DateTimeKind::Utc));
}

TEST_F(GameServicesTest, ServicesAlreadyInstalledAreUsedAndLeftInPlace) {
  GameServices::Options outerOptions;
  // No backend and no transport: the outer scope brings only the record and the manager, so the
  // client is unconnected until the inner scope starts its own backend.
  outerOptions.embedded = false;
  std::optional<GameServices> outer = GameServices::Start(std::move(outerOptions));
  ASSERT_TRUE(outer);
  {
    GameServices::Options options;
    options.record = options.manager = Make::UnlessInstalled;
    std::optional<GameServices> inner = GameServices::Start(std::move(options));
    ASSERT_TRUE(inner);
    EXPECT_EQ(&inner->Record(), &outer->Record());
    EXPECT_EQ(&inner->Manager(), &outer->Manager());
    // The inner scope made neither service, so its object was never created.
    EXPECT_EQ(inner->Root(), nullptr);
    EXPECT_TRUE(platform::BackendClient::Instance().Available());
  }
  // The inner scope's backend went; the outer's services stay.
  EXPECT_EQ(MainGame::dataManager, &outer->Record());
  EXPECT_EQ(MainGame::gamesparksManager, &outer->Manager());
  EXPECT_TRUE(outer->Manager().Initialized());
  EXPECT_FALSE(platform::BackendClient::Instance().Available());
}

TEST_F(GameServicesTest, AMovedFromScopeRemovesNothing) {
  GameServices::Options options;
  options.embedded = false;
  options.transport = std::make_shared<platform::ScriptedTransport>();
  std::optional<GameServices> moved = GameServices::Start(std::move(options));
  ASSERT_TRUE(moved);
  // Moves the scope out of the optional; the reset that follows destroys the emptied one, which
  // must leave the taker's services alone.
  GameServices taker = std::move(*moved);
  moved.reset();
  EXPECT_EQ(MainGame::gamesparksManager, &taker.Manager());
  EXPECT_TRUE(platform::BackendClient::Instance().Available());
  ASSERT_NE(taker.Root(), nullptr);
  // Move assignment closes the taker's own services first, then takes over a scope that was never
  // open.
  taker = GameServices();  // takes nothing over, after removing its own
  EXPECT_TRUE(Removed());
}

TEST_F(GameServicesTest, ABackendThatCannotStartLeavesNothingInstalled) {
  // The parent must exist for the blocking file to be created; with a file at the folder's path,
  // the backend cannot make its folder.
  std::filesystem::create_directories(folder_.parent_path());
  { std::ofstream blocker(folder_); }  // a file where the folder should be
  EXPECT_FALSE(GameServices::Start({}));
  EXPECT_TRUE(Removed());
  std::filesystem::remove(folder_);
}

}  // namespace
}  // namespace Net
