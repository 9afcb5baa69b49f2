// Durable progress events through the backend, with group commit: 1, 8 and
// 64 sessions each send an event and wait for its acknowledgement, which
// comes only once the event's batch is synced to disk. Goals: at least 20,000
// durable events per second at 64 sessions, and a lone session's event
// acknowledged within about one sync of the disk (BM_DiskSync measures that
// sync on the same folder, in the same run). BM_ProgressEvents is the game's
// own path: the client library and the in-process transport, one session.
// BM_SignIn compares an unknown user name with a wrong password.
//
// Figures, with the machine's conditions, are in the README's Performance table.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "game/online/embedded_backend.h"
#include "server/backend_service.h"
#include "server/server_limits.h"

namespace {

using nlohmann::json;

constexpr int kMaxSessions = 64;

std::filesystem::path NewFolder(const char* name) {
  std::random_device rd;
  return std::filesystem::temp_directory_path() / (std::string(name) + "_" + std::to_string(rd()));
}

// One service and 64 signed-in accounts, each with a dog, shared by every run.
struct ServiceRig {
  ServiceRig() {
    folder = NewFolder("backend_bench");
    server::BackendOptions options;
    options.databasePath = (folder / "backend.sqlite").string();
    options.deviceKey = std::string(server::DeviceIdHasher::kKeyBytes, 'b');
    options.hashStrength = server::HashStrength::Minimum;
    service = server::BackendService::Open(options);
    for (int i = 0; i < kMaxSessions; ++i) {
      const json login =
          service->Handle({{"@class", "DeviceAuthenticationRequest"}, {"deviceId", "bench-" + std::to_string(i)}});
      tokens.push_back(login.value("authToken", ""));
      service->Handle({{"@class", "LogEventRequest"},
                       {"authToken", tokens.back()},
                       {"eventKey", "UNLOCK_DOG"},
                       {"attributes", {{"DOG_ID", 0}, {"DOG_NAME", "Rex"}, {"DOG_SEX", "M"}}}});
    }
  }
  ~ServiceRig() {
    service.reset();
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
  }
  static ServiceRig& Get() {
    static ServiceRig rig;
    return rig;
  }
  std::filesystem::path folder;
  std::unique_ptr<server::BackendService> service;
  std::vector<std::string> tokens;
};

// Each session (thread) sends a care timer and waits for its durable acknowledgement.
void BM_DurableEvents(benchmark::State& state) {
  ServiceRig& rig = ServiceRig::Get();
  const int session = state.thread_index();
  json request = {{"@class", "LogEventRequest"},
                  {"authToken", rig.tokens.at(static_cast<std::size_t>(session))},
                  {"eventKey", "UPDATE_DOG_TIMER"},
                  {"attributes", {{"DOG_ID", 0}, {"ACTIVITY", 1}, {"TIME", 0}}}};
  static std::atomic<std::uint64_t> batchesBefore, requestsBefore;
  if (session == 0) {
    const auto totals = rig.service->WriterTotals();
    batchesBefore = totals.batches;
    requestsBefore = totals.requests;
  }
  std::int64_t time = 63800000000, refused = 0;
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state) {
    request["attributes"]["TIME"] = ++time;
    refused += rig.service->Handle(request).contains("error");
  }
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  if (refused) state.SkipWithError("events were refused");
  state.SetItemsProcessed(state.iterations());
  // Mean time from send to durable acknowledgement, over the sessions.
  state.counters["ack_us"] =
      benchmark::Counter(seconds * 1e6 / static_cast<double>(state.iterations()), benchmark::Counter::kAvgThreads);
  if (session == 0) {
    const auto totals = rig.service->WriterTotals();
    const double batches = static_cast<double>(totals.batches - batchesBefore);
    state.counters["per_batch"] = batches > 0 ? static_cast<double>(totals.requests - requestsBefore) / batches : 0;
  }
}
BENCHMARK(BM_DurableEvents)->Threads(1)->Threads(8)->Threads(64)->UseRealTime()->Unit(benchmark::kMicrosecond);

// The disk's sync on the same folder: a small append and fdatasync, as a
// write-ahead log commit does.
void BM_DiskSync(benchmark::State& state) {
  const auto folder = NewFolder("disk_sync_bench");
  std::filesystem::create_directories(folder);
  const auto path = (folder / "log").string();
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
  const std::string page(4096, 'x');
  for (auto _ : state) {
    if (::write(fd, page.data(), page.size()) != static_cast<ssize_t>(page.size()) || ::fdatasync(fd) != 0)
      state.SkipWithError("the disk refused a write");
  }
  ::close(fd);
  std::error_code ignored;
  std::filesystem::remove_all(folder, ignored);
}
BENCHMARK(BM_DiskSync)->UseRealTime()->Unit(benchmark::kMicrosecond);

// The game's path: three progress events a frame through the client library
// and the in-process transport, one session. (A victory now needs a first
// place the relay reported, so the third event is a dog's name.)
void BM_ProgressEvents(benchmark::State& state) {
  const auto folder = NewFolder("backend_bench_client");
  platform::BackendClient client;
  server::BackendOptions options;
  options.hashStrength = server::HashStrength::Minimum;
  auto backend = Net::EmbeddedBackend::Start(folder, options);
  backend->Connect(client);
  platform::DeviceAuthenticationRequest(client).Send(nullptr);
  client.Pump();
  platform::LogEventRequest unlock(client);
  unlock.SetEventKey("UNLOCK_DOG").SetNumberAttribute("DOG_ID", 0).SetTextAttribute("DOG_NAME", "Rex");
  unlock.SetTextAttribute("DOG_SEX", "M").Send(nullptr);
  client.Pump();

  std::int64_t refused = 0, time = 63800000000;
  auto count = [&](const platform::LogEventResponse& r) { refused += r.HasErrors(); };
  platform::LogEventRequest timer(client), feelings(client), name(client);
  timer.SetEventKey("UPDATE_DOG_TIMER").SetNumberAttribute("DOG_ID", 0).SetNumberAttribute("ACTIVITY", 1);
  feelings.SetEventKey("UPDATE_DOG_FEELINGS").SetNumberAttribute("DOG_ID", 0).SetNumberAttribute("JOY", 5);
  feelings.SetNumberAttribute("DISCIPLINE", -2);
  name.SetEventKey("CHANGE_DOG_NAME").SetNumberAttribute("DOG_ID", 0).SetTextAttribute("DOG_SEX", "M");
  for (auto _ : state) {
    ++time;
    timer.SetNumberAttribute("TIME", time).Send(count);
    feelings.SetNumberAttribute("LOVE", time % 100).SetNumberAttribute("TIME", time).Send(count);
    name.SetTextAttribute("DOG_NAME", "Rex" + std::to_string(time % 10)).Send(count);
    client.Pump();
  }
  if (refused) state.SkipWithError("events were refused");
  state.SetItemsProcessed(state.iterations() * 3);
  backend.reset();
  std::error_code ignored;
  std::filesystem::remove_all(folder, ignored);
}
BENCHMARK(BM_ProgressEvents)->Unit(benchmark::kMicrosecond)->UseRealTime();

// Economy events through the client library and the embedded backend, one
// session, each one durable transaction: a bone pack bought with coins, the
// pack consumed, and a dog or skill-card upgrade at exactly the tables'
// cost. An account whose dog and cards reach their last levels is replaced
// by a fresh one, funded by the developers' grants of a test account, with
// the timer paused.
void BM_EconomyEvents(benchmark::State& state) {
  namespace lim = server::limits;
  const auto folder = NewFolder("backend_bench_economy");
  platform::BackendClient client;
  server::BackendOptions options;
  options.hashStrength = server::HashStrength::Minimum;
  auto backend = Net::EmbeddedBackend::Start(folder, options);
  backend->Connect(client);
  std::int64_t refused = 0;
  auto count = [&](const platform::BackendResponse& r) { refused += r.HasErrors(); };
  auto event = [&](const char* key, std::vector<std::pair<const char*, std::int64_t>> numbers,
                   std::vector<std::pair<const char*, std::string>> texts = {}) {
    platform::LogEventRequest request(client);
    request.SetEventKey(key);
    for (const auto& [n, v] : numbers) request.SetNumberAttribute(n, v);
    for (const auto& [n, v] : texts) request.SetTextAttribute(n, v);
    request.Send(count);
  };
  // What the current account can still be upgraded: its dog, then its two cards.
  struct Upgrade {
    const char* key;
    const char* idKey;
    int id;
    std::string cardName;
    int level, maxLevel;
  };
  std::vector<Upgrade> upgrades;
  int accounts = 0;
  auto freshAccount = [&] {
    client.SetDeviceId("bench-economy-" + std::to_string(accounts++));
    std::string userId;
    platform::DeviceAuthenticationRequest(client).Send(
        [&](const platform::AuthenticationResponse& r) { userId = r.UserId(); });
    client.Pump();
    backend->Service().SetTestAccount(userId, true);
    for (int i = 0; i < 12; ++i) event("GRANT_HARDCOIN", {{"AMOUNT", 149}});
    for (int i = 0; i < 60; ++i) event("GRANT_SOFTCOIN", {{"AMOUNT", 5000}});
    for (const char* card : {"DOG_0000", "DOG_0000", "SKILL_0001", "SKILL_0007"})
      event("GRANT_CARD", {{"AMOUNT", 5000}}, {{"CARD_NAME", card}});
    event("UNLOCK_DOG", {{"DOG_ID", 0}}, {{"DOG_NAME", "Rex"}, {"DOG_SEX", "M"}});
    event("UNLOCK_CARD", {{"CARD_ID", 1}});
    event("UNLOCK_CARD", {{"CARD_ID", 7}});
    client.Pump();
    upgrades = {{"UPGRADE_DOG", "DOG_ID", 0, "DOG_0000", 1, 12},
                {"UPGRADE_CARD", "CARD_ID", 1, "SKILL_0001", 1, 10},
                {"UPGRADE_CARD", "CARD_ID", 7, "SKILL_0007", 1, 10}};
  };
  freshAccount();
  platform::BuyVirtualGoodsRequest buy(client);
  buy.SetShortCode("BONES_PACK_1").SetCurrencyType(4).SetQuantity(1);
  platform::ConsumeVirtualGoodRequest consume(client);
  consume.SetShortCode("BONES_PACK_1").SetQuantity(1);
  for (auto _ : state) {
    while (!upgrades.empty() && upgrades.front().level >= upgrades.front().maxLevel) upgrades.erase(upgrades.begin());
    if (upgrades.empty()) {
      state.PauseTiming();
      freshAccount();
      state.ResumeTiming();
    }
    Upgrade& u = upgrades.front();
    buy.Send(count);
    consume.Send(count);
    event(u.key,
          {{u.idKey, u.id}, {"CARD_AMOUNT", lim::kNextLevelCards[u.level - 1]},
           {"SOFTCOIN_AMOUNT", lim::kNextLevelBones[u.level - 1]}},
          {{"CARD_NAME", u.cardName}});
    ++u.level;
    client.Pump();
  }
  if (refused) state.SkipWithError("economy events were refused");
  state.SetItemsProcessed(state.iterations() * 3);
  backend.reset();
  std::error_code ignored;
  std::filesystem::remove_all(folder, ignored);
}
BENCHMARK(BM_EconomyEvents)->Unit(benchmark::kMicrosecond)->UseRealTime();

// A user-name sign-in with the real password hashing: an unknown name (arg 0)
// must cost what a wrong password (arg 1) costs.
void BM_SignIn(benchmark::State& state) {
  const auto folder = NewFolder("backend_bench_signin");
  server::BackendOptions options;
  options.databasePath = (folder / "backend.sqlite").string();
  options.deviceKey = std::string(server::DeviceIdHasher::kKeyBytes, 'b');
  auto service = server::BackendService::Open(options);
  service->Handle({{"@class", "RegistrationRequest"}, {"displayName", "Ana"}, {"userName", "ana"}, {"password", "pw"}});
  const json request = {{"@class", "AuthenticationRequest"},
                        {"userName", state.range(0) == 0 ? "nobody" : "ana"},
                        {"password", "wrong"}};
  service->Handle(request);  // the first check also makes the decoy
  for (auto _ : state) benchmark::DoNotOptimize(service->Handle(request));
  service.reset();
  std::error_code ignored;
  std::filesystem::remove_all(folder, ignored);
}
BENCHMARK(BM_SignIn)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
