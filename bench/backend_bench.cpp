// Progress events per second through the embedded backend: the client
// library, the in-process transport and the service with its SQLite commit
// per request. Goal: above 5,000 per second. Measured in a Release build on
// the 15-core development machine: about 5,200 to 6,300 events per second
// through the client library, 6,400 to 6,900 for the service alone; the
// synced commit (about 70 us) is most of each event's time.

#include <benchmark/benchmark.h>

#include <filesystem>
#include <random>

#include "engine/log.h"
#include "game/online/embedded_backend.h"

namespace {

struct Rig {
  Rig() {
    std::random_device rd;
    folder = std::filesystem::temp_directory_path() / ("backend_bench_" + std::to_string(rd()));
    server::BackendOptions options;
    options.hashStrength = server::HashStrength::Minimum;
    backend = Net::EmbeddedBackend::Start(folder, options);
    backend->Connect(client);
    platform::DeviceAuthenticationRequest(client).Send(nullptr);
    client.Pump();
    platform::LogEventRequest unlock(client);
    unlock.SetEventKey("UNLOCK_DOG").SetNumberAttribute("DOG_ID", 0).SetTextAttribute("DOG_NAME", "Rex");
    unlock.SetTextAttribute("DOG_SEX", "M").Send(nullptr);
    client.Pump();
  }
  ~Rig() {
    backend.reset();
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
  }
  std::filesystem::path folder;
  platform::BackendClient client;
  std::unique_ptr<Net::EmbeddedBackend> backend;
};

// One frame: a care timer, a feelings change and a victory sent, then pumped.
void BM_ProgressEvents(benchmark::State& state) {
  Rig rig;
  std::int64_t refused = 0, time = 63800000000;
  auto count = [&](const platform::LogEventResponse& r) { refused += r.HasErrors(); };
  platform::LogEventRequest timer(rig.client), feelings(rig.client), victory(rig.client);
  timer.SetEventKey("UPDATE_DOG_TIMER").SetNumberAttribute("DOG_ID", 0).SetNumberAttribute("ACTIVITY", 1);
  feelings.SetEventKey("UPDATE_DOG_FEELINGS").SetNumberAttribute("DOG_ID", 0).SetNumberAttribute("JOY", 5);
  feelings.SetNumberAttribute("DISCIPLINE", -2);
  victory.SetEventKey("ADD_VICTORY").SetNumberAttribute("DOG_ID", 0);
  for (auto _ : state) {
    ++time;
    timer.SetNumberAttribute("TIME", time).Send(count);
    feelings.SetNumberAttribute("LOVE", time % 100).SetNumberAttribute("TIME", time).Send(count);
    victory.Send(count);
    rig.client.Pump();
  }
  if (refused) state.SkipWithError("events were refused");
  state.SetItemsProcessed(state.iterations() * 3);
}
BENCHMARK(BM_ProgressEvents)->Unit(benchmark::kMicrosecond)->UseRealTime();

// The service alone, without the client library: one committed event each.
void BM_ServiceHandleEvent(benchmark::State& state) {
  Rig rig;
  nlohmann::json login = rig.backend->Service().Handle(
      {{"@class", "DeviceAuthenticationRequest"}, {"deviceId", rig.client.DeviceId()}});
  nlohmann::json request = {{"@class", "LogEventRequest"},
                            {"authToken", login["authToken"]},
                            {"eventKey", "UPDATE_DOG_TIMER"},
                            {"attributes", {{"DOG_ID", 0}, {"ACTIVITY", 2}, {"TIME", 0}}}};
  std::int64_t time = 63800000000;
  for (auto _ : state) {
    request["attributes"]["TIME"] = ++time;
    benchmark::DoNotOptimize(rig.backend->Service().Handle(request));
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ServiceHandleEvent)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
