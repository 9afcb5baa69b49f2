#pragma once
// Test rig of the backend client: a root object with the data service (on a
// fresh application-data folder) and the backend client service, a record
// with one entry per dog, and frames to run.

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

#include "engine/app/application.h"
#include "engine/objects/game_object.h"
#include "engine/objects/world.h"
#include "engine/testing/data_folder.h"
#include "framework/core/player_prefs.h"
#include "game/foundation/data_manager.h"
#include "game/foundation/dog_list.h"
#include "game/online/game_services.h"
#include "game/online/game_sparks_manager.h"
#include "platform/backend_client.h"
#include "platform/backend_transport.h"
#include "platform/testing/scripted_transport.h"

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
  void SetUp() override { Open(nullptr); }
  // The services go before the test's own members (a relay it plays, say).
  void TearDown() override {
    // The session the test signed in goes with it, while its services are there.
    platform::BackendClient::Instance().Reset();
    services_.reset();
    // Requests left unanswered (the services' own at their close too) go as
    // well: their replies would reach the next test.
    platform::BackendClient::Instance().AbandonRequests();
    Zelvo::PlayerPrefs::DeleteAll();
    dataFolder_.reset();
  }

  // A fresh folder, then the record and the backend client's manager on
  // "Root", the client's requests going to the transport given (none: the
  // client keeps what it has).
  void Open(std::shared_ptr<platform::Transport> transport) {
    dataFolder_.emplace("online_test_");
    folder_ = dataFolder_->path();
    // The preference store is process-wide: the record starts from nothing.
    Zelvo::PlayerPrefs::DeleteAll();
    GameServices::Options options;
    options.embedded = false;
    options.transport = std::move(transport);
    options.backendClock = true;  // as the root hands it over
    options.root = "Root";
    services_ = GameServices::Start(std::move(options));
    ASSERT_TRUE(services_);
    root_ = services_->Root();
    data_ = &services_->Record();
    manager_ = &services_->Manager();
    Record().RefreshDogIndexing(Catalogue(4));
  }

  Data::GameData& Record() { return data_->GameData(); }
  Data::PlayerDogData& Dog(int id) { return Record().DogsData.at(id); }
  static std::string StoredRecord() { return Zelvo::PlayerPrefs::GetString(Data::DataManager::GameDataKey, ""); }

  // One frame of 1/30 s.
  void Frame(int frames = 1) {
    for (int i = 0; i < frames; ++i) engine::World::Get().Step(1.0f / 30.0f);
  }

  std::optional<engine::ScopedDataFolder> dataFolder_;
  std::filesystem::path folder_;
  std::optional<GameServices> services_;
  engine::GameObject* root_ = nullptr;
  Data::DataManager* data_ = nullptr;
  GameSparksManager* manager_ = nullptr;
};

// The backend played by the test: every request is kept, and answered by hand.
class ScriptedFixture : public OnlineFixture {
 protected:
  void SetUp() override {
    transport_ = std::make_shared<platform::ScriptedTransport>();
    Open(transport_);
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
