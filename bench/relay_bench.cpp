// The relay over ENet on loopback: N concurrent matches of four peers (all
// scripted test peers, as the drivers of three rivals would be), each peer
// sending ops 101, 102 and 103 ten times a second for its dog. Goals: 1,000
// matches with a p99 delivery under 5 ms, 4,000 held with a p99 under 20 ms.
//
// BM_RelayMatches/<matches>/<workers>/<period_us>: the relay on that many
// workers (server/relay_workers.h), each taking datagrams as they come (0)
// or once per period; one worker is the relay as it was, one thread for
// every match, and the baseline of the same run. It holds at most 1,000
// matches (ENet's 4,095 peers a host). Reported: the matches held (all four
// peers admitted, none lost), the seconds the peers took to be admitted,
// packets in, owed (each packet goes to the three others) and out a second
// while measuring, the delivery's p50, p99 and p99.9, the datagrams the
// kernel dropped for full receive buffers meanwhile, on the relay's sockets
// and on the peers', and the cores the relay's threads and the peers' used.
// The peers run on eight threads of their own.
//
// Peers connect a few at a time per client thread and each sends its ready
// (op 202) once admitted, as the game's client does. (Connecting all at once
// and readying a thread's peers only when all of them were in made the run
// hold no match at all: the connect storm overflowed the relay's socket, the
// lost connects came back after ENet's doubling waits, and the relay closed
// every match nobody had readied in 15 s.)

#include <benchmark/benchmark.h>

#include <enet/enet.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <time.h>
#include <vector>

#include "server/relay.h"
#include "server/relay_workers.h"
#include "server/server_log.h"
#include "wire/enet_init.h"
#include "wire/rt_ops.h"

namespace {

using Clock = std::chrono::steady_clock;
namespace op = wire::op;

constexpr int kClientThreads = 8;
constexpr int kConnectsInFlight = 64;  // per client thread
constexpr int kSocketBuffer = 4 * 1024 * 1024;
constexpr double kSendPeriod = 0.1;    // ten times a second
constexpr double kWarmUp = 1.0;        // seconds before anything counts
constexpr double kMeasure = 5.0;
constexpr auto kAdmitLimit = std::chrono::seconds(60);

std::int64_t NowNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch()).count();
}
double Since(Clock::time_point t) { return std::chrono::duration<double>(Clock::now() - t).count(); }
double CpuSeconds(clockid_t clock) {
  timespec ts{};
  clock_gettime(clock, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

// Datagrams the kernel dropped for full receive buffers, summed over the
// loopback sockets bound to these ports.
long long UdpDrops(const std::vector<int>& ports) {
  std::ifstream in("/proc/net/udp");
  std::string line;
  std::getline(in, line);  // the heading
  long long drops = 0;
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    std::vector<std::string> f;
    for (std::string x; fields >> x;) f.push_back(x);
    if (f.size() < 13) continue;
    const auto colon = f[1].find(':');
    if (colon == std::string::npos) continue;
    const int port = std::stoi(f[1].substr(colon + 1), nullptr, 16);
    if (std::find(ports.begin(), ports.end(), port) != ports.end()) drops += std::stoll(f.back());
  }
  return drops;
}

struct Peer {
  int match = 0;
  int port = 0;  // of the worker holding the match
  std::string token;
  ENetPeer* peer = nullptr;
  int id = 0;  // the relay's peer id, once admitted
  double nextSend = 0;
  bool lost = false;
};

// One client thread's peers on one ENet host.
struct Client {
  std::vector<Peer> peers;
  ENetHost* host = nullptr;
  std::vector<std::int64_t> latenciesNs;
  std::uint64_t sent = 0, received = 0;
  int admitted = 0, connecting = 0;
  std::size_t nextConnect = 0;
  bool measuring = false;
  double cpuSeconds = 0;  // this thread's while measuring

  void Handle(ENetEvent& e) {
    Peer* p = static_cast<Peer*>(e.peer->data);
    if (e.type == ENET_EVENT_TYPE_CONNECT) {
      Send(*p, wire::EncodeJoin(p->token), true);
    } else if (e.type == ENET_EVENT_TYPE_DISCONNECT) {
      if (!p->id) --connecting;
      p->lost = true;
    } else if (e.type == ENET_EVENT_TYPE_RECEIVE) {
      wire::Message m;
      if (wire::Decode(std::span(e.packet->data, e.packet->dataLength), m)) {
        if (m.kind == wire::MessageKind::Accept && !p->id) {
          p->id = m.peer;
          ++admitted, --connecting;
          wire::Fields ready;
          ready.SetInt(1, p->id - 1);
          wire::Bytes out;
          wire::EncodeClientPacket(op::kPlayerReady, {}, ready, out);
          Send(*p, out, true);
        } else if (m.kind == wire::MessageKind::RelayPacket && m.packet.sender != wire::kRelaySender && measuring) {
          ++received;
          if (auto t = m.packet.fields.GetLong(9)) latenciesNs.push_back(NowNs() - *t);
        }
      }
      enet_packet_destroy(e.packet);
    }
  }

  // Keeps a few connects in flight, so the relay's socket never sees them all at once.
  void Connect() {
    while (connecting < kConnectsInFlight && nextConnect < peers.size()) {
      Peer& p = peers[nextConnect++];
      ENetAddress address;
      enet_address_set_host_ip(&address, "127.0.0.1");
      address.port = static_cast<enet_uint16>(p.port);
      p.peer = enet_host_connect(host, &address, 2, 0);
      if (!p.peer) {
        p.lost = true;
        continue;
      }
      p.peer->data = &p;
      enet_peer_timeout(p.peer, 0, 10000, 30000);
      ++connecting;
    }
  }

  void Service() {
    ENetEvent e;
    int got = enet_host_service(host, &e, 0);
    while (got > 0) {
      Handle(e);
      got = enet_host_check_events(host, &e);
    }
    enet_host_flush(host);
  }

  void SendPoses(double now) {
    wire::Bytes out;
    wire::Fields f;
    for (Peer& p : peers) {
      if (!p.id || p.lost || now < p.nextSend) continue;
      p.nextSend += kSendPeriod;
      const std::int64_t t = NowNs();
      const int player = p.id - 1;
      f.Clear();
      f.SetInt(1, player), f.SetVector3(2, 1, 0, 2), f.SetVector4(3, 0, 0, 0, 1), f.SetLong(9, t);
      SendPacket(p, op::kPositionRotation, f, out);
      f.Clear();
      f.SetInt(1, player), f.SetFloat(2, 0.5f), f.SetInt(3, 0), f.SetLong(9, t);
      SendPacket(p, op::kPeeAmount, f, out);
      f.Clear();
      f.SetInt(1, player), f.SetInt(2, 1), f.SetLong(9, t);
      SendPacket(p, op::kPeeState, f, out);
    }
  }

  void SendPacket(Peer& p, int opCode, const wire::Fields& f, wire::Bytes& out) {
    wire::EncodeClientPacket(opCode, {}, f, out);
    if (Send(p, out, false) && measuring) ++sent;
  }

  // False when ENet did not take it (the peer is gone).
  bool Send(Peer& p, const wire::Bytes& bytes, bool reliable) {
    ENetPacket* packet = enet_packet_create(bytes.data(), bytes.size(), reliable ? ENET_PACKET_FLAG_RELIABLE : 0);
    if (enet_peer_send(p.peer, reliable ? 0 : 1, packet) == 0) return true;
    enet_packet_destroy(packet);
    return false;
  }
};

void BM_RelayMatches(benchmark::State& state) {
  server::Log::SetSink([](server::LogLevel, std::string_view) {});
  const int matches = static_cast<int>(state.range(0));
  const std::size_t workers = static_cast<std::size_t>(state.range(1));
  wire::StartENet(server::Log::Error);
  for (auto _ : state) {
    server::Relay first(std::make_shared<server::SystemClock>());
    server::RelayWorkersOptions options;
    options.workers = workers;
    options.servicePeriod = std::chrono::microseconds(state.range(2));
    const std::size_t peersPerWorker = (static_cast<std::size_t>(matches) * 4 + workers - 1) / workers;
    options.server.maxPeers = peersPerWorker + 16;
    options.server.maxPeersPerAddress = static_cast<std::size_t>(matches) * 4 + 16;
    options.server.packetsPerSecond = 1000;
    options.server.joinTimeoutSeconds = 60;
    auto relays = server::RelayWorkers::Start(first, options);
    if (!relays) {
      state.SkipWithError("the relay could not listen");
      return;
    }
    std::vector<Client> clients(kClientThreads);
    for (int m = 0; m < matches; ++m) {
      const auto placed = relays->CreateMatch({"a" + std::to_string(m), "b" + std::to_string(m),
                                               "c" + std::to_string(m), "d" + std::to_string(m)});
      for (std::size_t k = 0; k < placed.match.tokens.size(); ++k) {
        Peer p;
        p.match = m, p.port = placed.port, p.token = placed.match.tokens[k];
        clients[(m * 4 + static_cast<int>(k)) % kClientThreads].peers.push_back(std::move(p));
      }
    }
    std::vector<int> relayPorts, clientPorts(kClientThreads);
    for (std::size_t k = 0; k < relays->Size(); ++k) relayPorts.push_back(relays->Port(k));
    std::atomic<int> admittedThreads{0};
    std::atomic<bool> go{false}, measure{false};
    std::vector<double> admitSeconds(kClientThreads);
    std::vector<std::thread> threads;
    const auto start = Clock::now();
    for (int t = 0; t < kClientThreads; ++t) {
      threads.emplace_back([&, t] {
        Client& c = clients[t];
        c.host = enet_host_create(nullptr, c.peers.size() + 1, 2, 0, 0);
        enet_socket_set_option(c.host->socket, ENET_SOCKOPT_RCVBUF, kSocketBuffer);
        enet_socket_set_option(c.host->socket, ENET_SOCKOPT_SNDBUF, kSocketBuffer);
        ENetAddress bound;
        enet_socket_get_address(c.host->socket, &bound);
        clientPorts[t] = bound.port;
        // Every peer in (or given up), then the matches' start packets.
        while (c.nextConnect < c.peers.size() || c.connecting > 0) {
          if (Clock::now() - start > kAdmitLimit) break;
          c.Connect();
          c.Service();
          std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        admitSeconds[t] = Since(start);
        ++admittedThreads;
        while (!go) {
          c.Service();
          std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        // Peers spread their sends over the period.
        const auto t0 = Clock::now();
        for (std::size_t i = 0; i < c.peers.size(); ++i) c.peers[i].nextSend = kSendPeriod * i / c.peers.size();
        for (;;) {
          const double now = Since(t0);
          if (now > kWarmUp + kMeasure) break;
          const bool measuring = measure.load(std::memory_order_relaxed);
          if (measuring && !c.measuring) c.cpuSeconds = -CpuSeconds(CLOCK_THREAD_CPUTIME_ID);
          c.measuring = measuring;
          c.SendPoses(now);
          c.Service();
          std::this_thread::sleep_for(std::chrono::microseconds(100));
        }
        c.cpuSeconds += CpuSeconds(CLOCK_THREAD_CPUTIME_ID);
      });
    }
    while (admittedThreads < kClientThreads) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::this_thread::sleep_for(std::chrono::milliseconds(500));  // the start packets go out
    go = true;
    std::this_thread::sleep_for(std::chrono::duration<double>(kWarmUp));
    const long long relayDrops = UdpDrops(relayPorts), clientDrops = UdpDrops(clientPorts);
    const double cpu0 = CpuSeconds(CLOCK_PROCESS_CPUTIME_ID);
    const auto measured = Clock::now();
    measure = true;
    for (auto& t : threads) t.join();
    const double cpu = CpuSeconds(CLOCK_PROCESS_CPUTIME_ID) - cpu0, wall = Since(measured);

    std::vector<std::int64_t> all;
    std::uint64_t sent = 0, received = 0;
    double clientCpu = 0;
    std::vector<int> inMatch(static_cast<std::size_t>(matches), 0);
    for (Client& c : clients) {
      all.insert(all.end(), c.latenciesNs.begin(), c.latenciesNs.end());
      sent += c.sent, received += c.received, clientCpu += c.cpuSeconds;
      for (const Peer& p : c.peers)
        if (p.id && !p.lost) ++inMatch[static_cast<std::size_t>(p.match)];
    }
    std::sort(all.begin(), all.end());
    auto percentile = [&](double q) {
      return all.empty() ? 0.0 : all[std::min(all.size() - 1, static_cast<std::size_t>(q * all.size()))] / 1e6;
    };
    std::size_t relayMatches = 0;
    for (std::size_t k = 0; k < relays->Size(); ++k) relayMatches += relays->RelayOf(k).MatchCount();
    state.counters["matches_held"] = static_cast<double>(std::count(inMatch.begin(), inMatch.end(), 4));
    state.counters["relay_matches"] = static_cast<double>(relayMatches);
    state.counters["admit_s"] = *std::max_element(admitSeconds.begin(), admitSeconds.end());
    state.counters["in_per_s"] = static_cast<double>(sent) / kMeasure;
    state.counters["owed_per_s"] = 3.0 * static_cast<double>(sent) / kMeasure;
    state.counters["out_per_s"] = static_cast<double>(received) / kMeasure;
    state.counters["p50_ms"] = percentile(0.5);
    state.counters["p99_ms"] = percentile(0.99);
    state.counters["p999_ms"] = percentile(0.999);
    // The relay's threads' share: the process's CPU less the peers' threads'.
    state.counters["relay_cores"] = (cpu - clientCpu) / wall;
    state.counters["peer_cores"] = clientCpu / wall;
    state.counters["relay_drops"] = static_cast<double>(UdpDrops(relayPorts) - relayDrops);
    state.counters["peer_drops"] = static_cast<double>(UdpDrops(clientPorts) - clientDrops);
    relays->Stop();
    for (Client& c : clients) {
      for (Peer& p : c.peers)
        if (p.peer) enet_peer_reset(p.peer);
      enet_host_destroy(c.host);
    }
  }
}

// The relay as it was (one worker) against four and eight, by the number of
// matches; then eight whose workers take their datagrams once per period.
BENCHMARK(BM_RelayMatches)
    ->ArgNames({"matches", "workers", "period_us"})
    ->Args({250, 1, 0})
    ->Args({500, 1, 0})
    ->Args({1000, 1, 0})
    ->Args({250, 4, 0})
    ->Args({500, 4, 0})
    ->Args({1000, 4, 0})
    ->Args({2000, 4, 0})
    ->Args({4000, 4, 0})
    ->Args({1000, 8, 0})
    ->Args({4000, 8, 0})
    ->Args({1000, 8, 250})
    ->Args({1000, 8, 500})
    ->Args({1000, 8, 1000})
    ->Args({2000, 8, 500})
    ->Args({4000, 8, 250})
    ->Args({4000, 8, 500})
    ->Args({4000, 8, 1000})
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
