#pragma once
// Test rig of the backend client: a root object with the data service (on a
// fresh application-data folder) and the backend client service, a record
// with one entry per dog, and frames to run.

#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <string>

#include "engine/app/application.h"
#include "engine/objects/game_object.h"
#include "engine/objects/world.h"
#include "framework/core/player_prefs.h"
#include "game/foundation/backend_clock.h"
#include "game/foundation/data_manager.h"
#include "game/foundation/dog_list.h"
#include "game/foundation/main_game.h"
#include "game/online/game_sparks_manager.h"
#include "platform/backend_client.h"
#include "platform/backend_transport.h"

namespace Net::testing {

using Json = platform::BackendData;

// A catalogue of n dogs with ids 0..n-1.
inline DogList Catalogue(int n) {
  DogList dogs;
  for (int i = 0; i < n; ++i) {
    DogInfo info;
    info.id = i;
    info.developmentName = "Dog" + std::to_string(i);
    dogs.list.push_back(info);
  }
  return dogs;
}

class OnlineFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    std::random_device rd;
    folder_ = std::filesystem::temp_directory_path() / ("online_test_" + std::to_string(rd()) + std::to_string(rd()));
    std::filesystem::create_directories(folder_);
    engine::Application::SetDataPath(folder_);
    root_ = engine::GameObject::Create("Root");
    data_ = root_->AddComponent<Data::DataManager>();
    data_->Initialize({});
    Comp::MainGame::dataManager = data_;
    Record().RefreshDogIndexing(Catalogue(4));
    manager_ = root_->AddComponent<GameSparksManager>();
    manager_->Initialize({});
    Comp::MainGame::gamesparksManager = manager_;
    Data::UseBackendClock(manager_);  // as the root hands it over
  }

  void TearDown() override {
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
  }

  Data::GameData& Record() { return data_->GameData(); }
  Data::PlayerDogData& Dog(int id) { return Record().DogsData.at(id); }
  static std::string StoredRecord() { return Zelvo::PlayerPrefs::GetString(Data::DataManager::GameDataKey, ""); }

  // One frame of 1/30 s.
  void Frame(int frames = 1) {
    for (int i = 0; i < frames; ++i) engine::World::Get().Step(1.0f / 30.0f);
  }

  std::filesystem::path folder_;
  engine::GameObject* root_ = nullptr;
  Data::DataManager* data_ = nullptr;
  GameSparksManager* manager_ = nullptr;
};

// The backend played by the test: every request is kept, and answered by hand.
class ScriptedFixture : public OnlineFixture {
 protected:
  void SetUp() override {
    OnlineFixture::SetUp();
    transport_ = std::make_shared<platform::ScriptedTransport>();
    platform::BackendClient::Instance().SetTransport(transport_);
  }

  // Drops what was sent so far and every request still waiting.
  void Forget() {
    transport_->sent.clear();
    transport_->pending.clear();
  }

  std::size_t SentCount() const { return transport_->sent.size(); }
  Json Sent(std::size_t i) const { return Json::parse(transport_->sent.at(i)); }
  Json LastSent() const { return Sent(SentCount() - 1); }
  std::size_t Waiting() const { return transport_->pending.size(); }

  // Answers the oldest waiting request; the reply is handed over next frame.
  void Answer(const Json& reply) {
    ASSERT_TRUE(transport_->Reply(reply.dump()));
    Frame();
  }
  void AnswerOk(Json fields = Json::object()) { Answer(fields); }
  void AnswerError(Json errors = Json{{"reason", "REFUSED"}}) { Answer(Json{{"error", errors}}); }

  // A successful sign-in reply that opens a session.
  static Json SignedIn(const std::string& displayName = "Player", const std::string& userId = "user-1",
                       bool newPlayer = false) {
    return Json{{"authToken", "token-" + userId},
                {"userId", userId},
                {"displayName", displayName},
                {"newPlayer", newPlayer}};
  }

  // Signs in by device and answers the account read that follows.
  void SignInByDevice(Json account = Json::object()) {
    manager_->DeviceLoginPlayer({});
    AnswerOk(SignedIn());
    Answer(account);
  }

  // Sets the server clock by answering a time request.
  void SetServerTime(std::int64_t unixMs) {
    manager_->Get_ServerTime();
    AnswerOk(Json{{"scriptData", {{"time", unixMs}}}});
  }

  static Json Attributes(const Json& request) { return request.value("attributes", Json::object()); }

  std::shared_ptr<platform::ScriptedTransport> transport_;
};

}  // namespace Net::testing
