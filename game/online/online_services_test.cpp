#include "game/online/online_services.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <random>

#include "engine/app/application.h"
#include "engine/objects/game_object.h"
#include "engine/objects/world.h"
#include "framework/core/game.h"
#include "game/online/game_sparks_manager.h"

namespace Net {
namespace {

class Root final : public Zelvo::Game {
 protected:
  void Initialize() override {}
  void DeInitialize() override {}
};

class OnlineServicesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::random_device rd;
    folder_ = std::filesystem::temp_directory_path() / ("online_services_" + std::to_string(rd()) + std::to_string(rd()));
    engine::Application::SetDataPath(folder_);
  }
  void TearDown() override {
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
  }
  std::filesystem::path folder_;
};

TEST_F(OnlineServicesTest, NothingWithoutARoot) { EXPECT_EQ(AddEmbeddedGameSparksManager(), nullptr); }

TEST_F(OnlineServicesTest, TheRootGetsAClientOfTheEmbeddedBackend) {
  engine::GameObject::Create("Root")->AddComponent<Root>();
  GameSparksClient* client = AddEmbeddedGameSparksManager();
  ASSERT_NE(client, nullptr);
  EXPECT_EQ(Zelvo::Game::GetManager<GameSparksManager>(), client);
  EXPECT_TRUE(client->Initialized());
  EXPECT_TRUE(std::filesystem::exists(folder_ / "backend.sqlite"));

  bool signedIn = false;
  client->DeviceLoginPlayer("", GameSparksClient::AuthenticationCallback(
                                    [&](const platform::AuthenticationResponse& r) { signedIn = !r.HasErrors(); }));
  for (int i = 0; i < 10 && !signedIn; ++i) engine::World::Get().Step(1.0f / 30.0f);
  EXPECT_TRUE(signedIn);

  RemoveEmbeddedGameSparksManager();
  EXPECT_EQ(Zelvo::Game::GetManager<GameSparksManager>(), nullptr);
  EXPECT_FALSE(platform::BackendClient::Instance().Available());
}

}  // namespace
}  // namespace Net
