/*
 * Checks adding and removing the embedded backend client on a scoped data folder: refused without
 * a root, and with one, a sign-in answered by the backend in this process before everything is
 * taken down again.
 */
#include "game/online/online_services.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "engine/app/application.h"
#include "engine/testing/data_folder.h"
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
  engine::ScopedDataFolder folder_{"online_services_"};
};

TEST_F(OnlineServicesTest, NothingWithoutARoot) { EXPECT_EQ(AddEmbeddedGameSparksManager(), nullptr); }

TEST_F(OnlineServicesTest, TheRootGetsAClientOfTheEmbeddedBackend) {
  engine::GameObject::Create("Root")->AddComponent<Root>();
  GameSparksClient* client = AddEmbeddedGameSparksManager();
  ASSERT_NE(client, nullptr);
  EXPECT_EQ(Zelvo::Game::GetManager<GameSparksManager>(), client);
  EXPECT_TRUE(client->Initialized());
  EXPECT_TRUE(std::filesystem::exists(folder_.path() / "backend.sqlite"));

  bool signedIn = false;
  client->DeviceLoginPlayer("", GameSparksClient::AuthenticationCallback(
                                    [&](const platform::AuthenticationResponse& r) { signedIn = !r.HasErrors(); }));
  // The reply comes in a later frame, so the world is stepped up to 10 times at 1/30 s, a third of
  // a second of game time, stopping at the first success.
  for (int i = 0; i < 10 && !signedIn; ++i) engine::World::Get().Step(1.0f / 30.0f);
  EXPECT_TRUE(signedIn);

  RemoveEmbeddedGameSparksManager();
  EXPECT_EQ(Zelvo::Game::GetManager<GameSparksManager>(), nullptr);
  // With its transport set to null the client library no longer reports itself available.
  EXPECT_FALSE(platform::BackendClient::Instance().Available());
}

}  // namespace
}  // namespace Net
