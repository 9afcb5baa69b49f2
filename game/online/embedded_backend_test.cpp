/*
 * Drives a platform client against an embedded backend on a temporary folder, with a clock the
 * tests control. Boot drops both and opens them again on that folder, which is how a test reaches
 * the next run of the game. The helpers send a request, pump the client through Settle until the
 * answer has landed in a local variable, and return it. The tests cover stored state across runs,
 * file permissions, refusals, pushed messages and a lost device key.
 */
#include "game/online/embedded_backend.h"

#include <gtest/gtest.h>

#include "engine/app/log.h"
#include "engine/testing/log_capture.h"

#include <sys/stat.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <random>

namespace Net {
namespace {

using platform::BackendData;
using server::BackendOptions;
using server::HashStrength;
using server::ManualClock;

// Seconds from 0001-01-01 to 1970-01-01, as the client counts its times.
constexpr std::int64_t kEpochSeconds = 62135596800;

class EmbeddedBackendTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::random_device rd;
    folder = std::filesystem::temp_directory_path() / ("embedded_backend_" + std::to_string(rd()) + std::to_string(rd()));
    // Kept outside Boot so that a reopened backend continues at the same moment. The trailing 123
    // ms would expose a time rounded to seconds on its way to the client.
    clock = std::make_shared<ManualClock>(1700000000123);
    Boot();
  }
  void TearDown() override {
    // The client goes first, because it holds the transport whose requests run in the backend's
    // service.
    client.reset();
    backend.reset();
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
  }
  // A fresh process: a new client and the backend reopened on the same folder.
  void Boot() {
    client.reset();
    // Closed before Start: a plain assignment would destroy the old backend only after the new one
    // had opened the same database.
    backend.reset();
    BackendOptions options;
    options.clock = clock;
    options.hashStrength = HashStrength::Minimum;
    backend = EmbeddedBackend::Start(folder, options);
    ASSERT_NE(backend, nullptr);
    client = std::make_unique<platform::BackendClient>();
    backend->Connect(*client);
  }
  // Pumps frames until every request is answered.
  void Settle() {
    // The limit of ten frames turns an answer that does not come into a failure instead of an
    // endless loop.
    for (int frame = 0; frame < 10 && client->Outstanding() > 0; ++frame) client->Pump();
    ASSERT_EQ(client->Outstanding(), 0u);
  }
  platform::AuthenticationResponse SignIn() {
    std::optional<platform::AuthenticationResponse> reply;
    // Send's callback writes to a local by reference, so Settle has to run before this function
    // returns.
    platform::DeviceAuthenticationRequest(*client).Send([&](const auto& r) { reply = r; });
    Settle();
    EXPECT_TRUE(reply && !reply->HasErrors());
    return *reply;
  }
  platform::LogEventResponse Event(const std::string& key, std::vector<std::pair<std::string, std::int64_t>> numbers) {
    platform::LogEventRequest request(*client);
    request.SetEventKey(key);
    for (const auto& [name, value] : numbers) request.SetNumberAttribute(name, value);
    std::optional<platform::LogEventResponse> reply;
    request.Send([&](const auto& r) { reply = r; });
    Settle();
    return *reply;
  }
  platform::AccountDetailsResponse Details() {
    std::optional<platform::AccountDetailsResponse> reply;
    platform::AccountDetailsRequest(*client).Send([&](const auto& r) { reply = r; });
    Settle();
    return *reply;
  }
  static BackendData Dog(const platform::AccountDetailsResponse& details, int id) {
    for (const auto& d : (*details.ScriptData())["DOGS"]["dogs"])
      if (d["id"] == id) return d;
    return BackendData();
  }

  std::filesystem::path folder;
  std::shared_ptr<ManualClock> clock;
  std::unique_ptr<EmbeddedBackend> backend;
  std::unique_ptr<platform::BackendClient> client;
};

TEST_F(EmbeddedBackendTest, SignInTimeAccountCareAndFeelingsRoundTrip) {
  const auto login = SignIn();
  EXPECT_EQ(login.NewPlayer(), true);
  EXPECT_TRUE(client->Authenticated());

  const auto time = Event("GET_TIME", {});
  ASSERT_NE(time.ScriptData(), nullptr);
  const std::int64_t nowMs = (*time.ScriptData())["time"];
  EXPECT_EQ(nowMs, 1700000000123);

  const auto fresh = Details();
  EXPECT_FALSE(fresh.HasErrors());
  EXPECT_EQ(fresh.UserId(), login.UserId());
  for (int n = 1; n <= 4; ++n) EXPECT_EQ(fresh.Currency(n), 0) << n;

  // The division drops the 123 ms: 1700000000 + 62135596800 gives 63835596800.
  const std::int64_t nowSeconds = kEpochSeconds + nowMs / 1000;
  // 63835596800 leaves 800 when divided by 3600, so the hour began at 63835596000.
  const std::int64_t hourStart = nowSeconds - nowSeconds % 3600;
  // Built by hand because Event carries numbers only, and the name and sex are text.
  platform::LogEventRequest unlock(*client);
  unlock.SetEventKey("UNLOCK_DOG").SetNumberAttribute("DOG_ID", 1).SetTextAttribute("DOG_NAME", "Rex").SetTextAttribute(
      "DOG_SEX", "M");
  bool unlocked = false;
  unlock.Send([&](const auto& r) { unlocked = !r.HasErrors(); });
  Settle();
  ASSERT_TRUE(unlocked);
  // Activity 0 is the one read back as time_food after the restart.
  EXPECT_FALSE(Event("UPDATE_DOG_TIMER", {{"DOG_ID", 1}, {"ACTIVITY", 0}, {"TIME", nowSeconds}}).HasErrors());
  // The negative joy checks that the sign survives storage as well as the number.
  EXPECT_FALSE(Event("UPDATE_DOG_FEELINGS",
                     {{"DOG_ID", 1}, {"LOVE", 12}, {"JOY", -3}, {"DISCIPLINE", 0}, {"TIME", hourStart}})
                   .HasErrors());

  Boot();  // the next run of the game
  const auto again = SignIn();
  // The new client got its device id from the same folder, so the account is recognised instead of
  // made again.
  EXPECT_EQ(again.NewPlayer(), false);
  EXPECT_EQ(again.UserId(), login.UserId());
  const BackendData dog = Dog(Details(), 1);
  EXPECT_EQ(dog["unlocked"], true);
  EXPECT_EQ(dog["name"], "Rex");
  EXPECT_EQ(dog["time_food"], nowSeconds);
  EXPECT_EQ(dog["feelings"]["love"], 12);
  EXPECT_EQ(dog["feelings"]["joy"], -3);
  EXPECT_EQ(dog["feelings"]["timeLastRefresh"], hourStart);
}

TEST_F(EmbeddedBackendTest, TheDataFolderIsOwnerOnlyAndHoldsNoDeviceIdBesideTheAccounts) {
  // Signing in first puts an account for this device in the database, without which the search for
  // its id would prove nothing.
  SignIn();
  struct stat st {};
  ASSERT_EQ(::stat(folder.c_str(), &st), 0);
  // The mask removes the file type bits and leaves the permissions.
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  ASSERT_EQ(::stat((folder / "backend.sqlite").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  // The hash key lives in the device's key store, not in the accounts' file.
  EXPECT_TRUE(std::filesystem::exists(folder / "keys" / "backend_device_ids.key"));
  const std::string deviceId = client->DeviceId();
  // Closing the backend lets SQLite finish its writing before the files are read. If the -wal file
  // is gone by then, it reads as empty and passes.
  backend.reset();
  for (const char* name : {"backend.sqlite", "backend.sqlite-wal"}) {
    std::ifstream in(folder / name, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(bytes.find(deviceId), std::string::npos) << name;
  }
  Boot();
  EXPECT_EQ(SignIn().NewPlayer(), false);
}

TEST_F(EmbeddedBackendTest, ARefusedEventReachesTheClientAsErrors) {
  SignIn();
  const auto reply = Event("GRANT_SOFTCOIN", {{"AMOUNT", 1000}});
  EXPECT_TRUE(reply.HasErrors());
  // The refusal is listed under the name of the attribute that caused it.
  EXPECT_EQ(reply.Errors()["AMOUNT"], "NOT_ENTITLED");
  EXPECT_EQ(Details().Currency(3), 0);
}

TEST_F(EmbeddedBackendTest, PushedMessagesReachOnlyTheSignedInPlayer) {
  const auto login = SignIn();
  int heard = 0;
  client->SetMessageHandler("MatchNotFoundMessage", [&](const platform::BackendMessage&) { ++heard; });
  // Sent to a stranger first and then to the signed-in player before a single pump: without
  // filtering, heard would be 2.
  backend->Service().PushMessage("someone-else", {{"@class", "MatchNotFoundMessage"}});
  backend->Service().PushMessage(login.UserId(), {{"@class", "MatchNotFoundMessage"}});
  client->Pump();
  EXPECT_EQ(heard, 1);
}

// A lost or damaged device-id key is named, and no new key takes the place
// the old one must go back to: the folder is left as it was.
TEST_F(EmbeddedBackendTest, ALostDeviceKeyIsNamedAndNothingIsWrittenInItsPlace) {
  const std::string user = SignIn().UserId();
  client.reset();
  backend.reset();
  const std::filesystem::path key = folder / "keys" / "backend_device_ids.key";
  std::string kept;
  {
    std::ifstream in(key, std::ios::binary);
    kept.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  ASSERT_EQ(kept.size(), 32u);
  // Records paths and sizes, not contents. Sorting is needed because directory iteration has no
  // fixed order, and a directory counts as 0.
  auto listing = [&] {
    std::vector<std::pair<std::string, std::uintmax_t>> files;
    for (const auto& e : std::filesystem::recursive_directory_iterator(folder))
      files.emplace_back(e.path().string(), e.is_regular_file() ? e.file_size() : 0);
    std::sort(files.begin(), files.end());
    return files;
  };
  // The empty string leaves the key file missing, while "short" writes 5 bytes where 32 are
  // needed, so both forms of the refusal are reached.
  for (const char* damaged : {"", "short"}) {
    std::filesystem::remove(key);
    if (*damaged) std::ofstream(key, std::ios::binary) << damaged;
    // Taken after the damage is done, so a difference can come only from Start.
    const auto before = listing();
    // A new capture for each round, so the first round's lines cannot satisfy the second.
    engine::LogCapture log;
    BackendOptions options;
    options.clock = clock;
    options.hashStrength = HashStrength::Minimum;
    // Called directly because Boot asserts that the backend opens.
    EXPECT_EQ(EmbeddedBackend::Start(folder, options), nullptr);
    EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "the device ids' key " + key.string())) << damaged;
    EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "restore that file (nothing was changed)"));
    EXPECT_EQ(listing(), before) << "the folder changed";
  }
  // Put back, the key opens the same accounts.
  std::filesystem::remove(key);
  std::ofstream(key, std::ios::binary) << kept;
  std::filesystem::permissions(key, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
  Boot();
  // The same user id shows that the refused starts left the accounts usable under the restored
  // key.
  EXPECT_EQ(SignIn().UserId(), user);
}

}  // namespace
}  // namespace Net
