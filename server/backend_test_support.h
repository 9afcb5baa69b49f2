#pragma once
// Test helpers: a backend on a fresh SQLite file in its own temporary folder,
// with a clock the test sets and cheap password hashing.

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <sstream>
#include <string>

#include "server/backend_service.h"

namespace server::testing {

using nlohmann::json;

class BackendFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    std::random_device rd;
    folder_ = std::filesystem::temp_directory_path() / ("backend_test_" + std::to_string(rd()) + std::to_string(rd()));
    std::filesystem::create_directories(folder_);
    clock_ = std::make_shared<ManualClock>(1700000000000);
    sessionClock_ = std::make_shared<ManualClock>(0);
    Start();
  }
  void TearDown() override {
    service_.reset();
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
  }

  std::string DatabasePath() const { return (folder_ / "backend.sqlite").string(); }

  // The options of the fixture's service.
  BackendOptions Options() const {
    BackendOptions options;
    options.databasePath = DatabasePath();
    options.deviceKey = kDeviceKey;
    options.clock = clock_;
    options.sessionClock = sessionClock_;
    options.hashStrength = HashStrength::Minimum;
    options.gamesServicesVerifier = verifier_;
    options.sessions = sessionLimits_;
    return options;
  }

  // (Re)starts the service on the same file, as after a process restart.
  void Start() {
    service_.reset();
    service_ = BackendService::Open(Options());
    ASSERT_NE(service_, nullptr);
  }

  // Runs SQL on the stopped service's file (the service holds it alone while it runs).
  void ExecSql(const std::string& sql) {
    service_.reset();
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(DatabasePath().c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
    sqlite3_close(db);
  }

  // The bytes of the store and its journal.
  std::string FileBytes() const {
    std::string all;
    for (const char* suffix : {"", "-wal"}) {
      std::ifstream in(DatabasePath() + suffix, std::ios::binary);
      std::stringstream ss;
      ss << in.rdbuf();
      all += ss.str();
    }
    return all;
  }

  static inline const std::string kDeviceKey = std::string(DeviceIdHasher::kKeyBytes, 'k');

  json Call(json request, const CallerContext& caller = {}) { return service_->Handle(request, caller); }

  // Signs in by device and returns the session token.
  std::string DeviceLogin(const std::string& deviceId = "device-1", json* replyOut = nullptr) {
    json reply = Call({{"@class", "DeviceAuthenticationRequest"}, {"deviceId", deviceId}});
    EXPECT_FALSE(reply.contains("error")) << reply.dump();
    if (replyOut) *replyOut = reply;
    return reply.value("authToken", "");
  }

  json Event(const std::string& token, const std::string& key, json attributes = json::object()) {
    return Call({{"@class", "LogEventRequest"}, {"authToken", token}, {"eventKey", key}, {"attributes", attributes}});
  }

  // The event must be accepted.
  json Ok(const std::string& token, const std::string& key, json attributes = json::object()) {
    json reply = Event(token, key, std::move(attributes));
    EXPECT_FALSE(reply.contains("error")) << key << ": " << reply.dump();
    return reply;
  }

  json Details(const std::string& token) {
    json reply = Call({{"@class", "AccountDetailsRequest"}, {"authToken", token}});
    EXPECT_FALSE(reply.contains("error")) << reply.dump();
    return reply;
  }

  static json Dog(const json& details, int id) {
    for (const auto& d : details["scriptData"]["DOGS"]["dogs"])
      if (d["id"] == id) return d;
    return json();
  }
  static json Card(const json& details, int id) {
    for (const auto& c : details["scriptData"]["CARDS"]["cards"])
      if (c["id"] == id) return c;
    return json();
  }

  std::filesystem::path folder_;
  std::shared_ptr<ManualClock> clock_;
  std::shared_ptr<ManualClock> sessionClock_;
  SessionLimits sessionLimits_;
  GamesServicesVerifier verifier_;
  std::unique_ptr<BackendService> service_;
};

}  // namespace server::testing
