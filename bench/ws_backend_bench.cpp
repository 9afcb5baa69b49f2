// The backend over WebSocket on loopback: device sign-ins (new devices, the
// registration path, and known ones, the login path) and progress events
// per second, with the server's requests on one I/O thread (the store's
// writer has its own thread; its group commit syncs once per batch; a
// device sign-in goes from the I/O thread to the writer and back, the
// other requests through a worker).
// Published figures for a popular self-hosted game server on one CPU: about
// 400 registrations and 900 logins a second; the goal is ten times that.
// Each benchmark (argument: the connections sending at once) reports the
// requests per second, the CPU time the whole process (server and clients)
// spent per thousand requests, and the server's share of it: the process's
// time less what the client threads spent (each measures its own).

#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <time.h>

#include <atomic>
#include <filesystem>
#include <random>
#include <thread>
#include <vector>

#include "server/network_server.h"
#include "server/server_log.h"
#include "server/testing/net_test_support.h"

namespace {

using nlohmann::json;
using server::testing::WsClient;


double ThreadCpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

double CpuSeconds() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return u.ru_utime.tv_sec + u.ru_utime.tv_usec / 1e6 + u.ru_stime.tv_sec + u.ru_stime.tv_usec / 1e6;
}

struct ServerRig {
  ServerRig() {
    server::Log::SetSink([](server::LogLevel, std::string_view) {});
    std::random_device rd;
    folder = std::filesystem::temp_directory_path() / ("ws_bench_" + std::to_string(rd()) + std::to_string(rd()));
    server::NetworkServerOptions o;
    o.dataDir = folder;
    o.deviceKey = std::string(32, 'k');
    o.requests.threads = 1;
    o.requests.requestsPerSecond = 1e9;
    o.requests.maxConnectionsPerAddress = 1000;
    // Every client is on loopback, one address: its sign-ins are not what is measured.
    o.signIns.newAccountsBurst = o.signIns.signInsBurst = 1e12;
    o.sessions.maxSessions = 100'000'000;
    net = server::NetworkServer::Start(o);
  }
  ~ServerRig() {
    net.reset();
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
  }
  std::filesystem::path folder;
  std::unique_ptr<server::NetworkServer> net;
};

// Runs `perConnection` requests on each connection at once; fills the counters.
template <class Make>
void Drive(benchmark::State& state, ServerRig& rig, int perConnection, Make make, bool signIn) {
  const int kConnections = static_cast<int>(state.range(0));
  std::vector<std::unique_ptr<WsClient>> clients;
  for (int c = 0; c < kConnections; ++c) {
    clients.push_back(std::make_unique<WsClient>(rig.net->Port()));
    if (signIn) clients.back()->Call({{"@class", "DeviceAuthenticationRequest"}, {"deviceId", "d-" + std::to_string(c)}});
  }
  std::atomic<int> refused{0};
  std::vector<double> clientCpu(kConnections, 0.0);
  const double cpu0 = CpuSeconds();
  const auto t0 = std::chrono::steady_clock::now();
  std::vector<std::thread> threads;
  for (int c = 0; c < kConnections; ++c)
    threads.emplace_back([&, c] {
      const double mine0 = ThreadCpuSeconds();
      for (int i = 0; i < perConnection; ++i) {
        auto reply = clients[c]->Call(make(c, i));
        if (!reply || reply->contains("error")) ++refused;
      }
      clientCpu[c] = ThreadCpuSeconds() - mine0;
    });
  for (auto& t : threads) t.join();
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  const double requests = static_cast<double>(kConnections) * perConnection;
  state.SetIterationTime(seconds);
  state.counters["per_s"] = requests / seconds;
  const double all = CpuSeconds() - cpu0;
  double clientsCpu = 0;
  for (double t : clientCpu) clientsCpu += t;
  state.counters["cpu_ms_per_1000"] = all * 1e6 / requests;
  state.counters["server_cpu_ms_per_1000"] = (all - clientsCpu) * 1e6 / requests;
  state.counters["per_server_cpu_s"] = all > clientsCpu ? requests / (all - clientsCpu) : 0;
  if (refused) state.SkipWithError("requests were refused");
}

void BM_NewDeviceSignIns(benchmark::State& state) {
  ServerRig rig;
  int round = 0;
  for (auto _ : state) {
    ++round;
    Drive(
        state, rig, 4000 / static_cast<int>(state.range(0)),
        [&](int c, int i) {
          return json{{"@class", "DeviceAuthenticationRequest"},
                      {"deviceId", "new-" + std::to_string(round) + "-" + std::to_string(c) + "-" + std::to_string(i)}};
        },
        false);
  }
}

void BM_KnownDeviceSignIns(benchmark::State& state) {
  ServerRig rig;
  {
    WsClient setup(rig.net->Port());
    for (int c = 0; c < state.range(0); ++c)
      setup.Call({{"@class", "DeviceAuthenticationRequest"}, {"deviceId", "known-" + std::to_string(c)}});
  }
  for (auto _ : state)
    Drive(
        state, rig, 8000 / static_cast<int>(state.range(0)),
        [](int c, int) {
          return json{{"@class", "DeviceAuthenticationRequest"}, {"deviceId", "known-" + std::to_string(c)}};
        },
        false);
}

void BM_ProgressEvents(benchmark::State& state) {
  ServerRig rig;
  std::atomic<std::int64_t> time{63800000000};
  for (auto _ : state)
    Drive(
        state, rig, 4000 / static_cast<int>(state.range(0)),
        [&](int, int) {
          return json{{"@class", "LogEventRequest"},
                      {"eventKey", "UPDATE_DOG_TIMER"},
                      {"attributes", {{"DOG_ID", 0}, {"ACTIVITY", 1}, {"TIME", ++time}}}};
        },
        true);
}

BENCHMARK(BM_NewDeviceSignIns)->Arg(16)->Arg(64)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_KnownDeviceSignIns)->Arg(16)->Arg(64)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ProgressEvents)->Arg(16)->Arg(64)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
