// The relay over ENet on loopback: N concurrent matches of four peers (all
// scripted test peers, as the drivers of three rivals would be), each peer
// sending ops 101, 102 and 103 ten times a second for its dog. Goal: 1,000
// matches held with a p99 delivery under 5 ms. Reports the matches held,
// packets in and out per second and the delivery's p50 and p99.
//
// The relay runs on one thread (its network, its matches' scripts); the
// peers run on four client threads of their own.

#include <benchmark/benchmark.h>

#include <enet/enet.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "server/enet_relay.h"
#include "server/relay.h"
#include "server/server_log.h"
#include "wire/enet_init.h"
#include "wire/rt_ops.h"

namespace {

using Clock = std::chrono::steady_clock;
namespace op = wire::op;

constexpr int kClientThreads = 4;
constexpr double kSendPeriod = 0.1;   // ten times a second
constexpr double kWarmUp = 1.0;       // seconds before delivery times count
constexpr double kMeasure = 5.0;

std::int64_t NowNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch()).count();
}

// The relay and its thread.
struct RelayRig {
  explicit RelayRig(std::size_t peers) : relay(std::make_shared<server::SystemClock>()) {
    server::RelayServerOptions o;
    o.maxPeers = peers + 16;
    o.maxPeersPerAddress = peers + 16;
    o.packetsPerSecond = 1000;
    o.joinTimeoutSeconds = 60;
    front = std::make_unique<server::ENetRelayServer>(relay, o);
    ok = front->Start();
    thread = std::thread([this] {
      auto next = Clock::now();
      while (!stop) {
        front->Service(1);
        if (Clock::now() >= next) {
          front->Tick();
          next = Clock::now() + std::chrono::milliseconds(10);
        }
      }
    });
  }
  ~RelayRig() {
    stop = true;
    thread.join();
  }
  server::Relay relay;
  std::unique_ptr<server::ENetRelayServer> front;
  bool ok = false;
  std::atomic<bool> stop{false};
  std::thread thread;
};

struct Peer {
  ENetPeer* peer = nullptr;
  std::string token;
  int id = 0;  // the relay's peer id, once admitted
  double nextSend = 0;
  bool connected = false;
};

// One client thread's peers on one ENet host.
struct Client {
  std::vector<Peer> peers;
  ENetHost* host = nullptr;
  std::vector<std::int64_t> latenciesNs;
  std::uint64_t sent = 0, received = 0;
  int admitted = 0, lost = 0;

  void Handle(ENetEvent& e, bool measuring) {
    Peer* p = static_cast<Peer*>(e.peer->data);
    if (e.type == ENET_EVENT_TYPE_CONNECT) {
      p->connected = true;
      const auto join = wire::EncodeJoin(p->token);
      enet_peer_send(e.peer, 0, enet_packet_create(join.data(), join.size(), ENET_PACKET_FLAG_RELIABLE));
    } else if (e.type == ENET_EVENT_TYPE_DISCONNECT) {
      p->connected = false;
      ++lost;
    } else if (e.type == ENET_EVENT_TYPE_RECEIVE) {
      wire::Message m;
      if (wire::Decode(std::span(e.packet->data, e.packet->dataLength), m)) {
        if (m.kind == wire::MessageKind::Accept) {
          p->id = m.peer;
          ++admitted;
        } else if (m.kind == wire::MessageKind::RelayPacket && m.packet.sender != wire::kRelaySender) {
          ++received;
          if (auto t = m.packet.fields.GetLong(9); t && measuring) latenciesNs.push_back(NowNs() - *t);
        }
      }
      enet_packet_destroy(e.packet);
    }
  }

  void Service(bool measuring) {
    ENetEvent e;
    int got = enet_host_service(host, &e, 0);
    while (got > 0) {
      Handle(e, measuring);
      got = enet_host_check_events(host, &e);
    }
  }

  void SendPoses(double now) {
    wire::Bytes out;
    wire::Fields f;
    for (Peer& p : peers) {
      if (!p.id || now < p.nextSend) continue;
      p.nextSend += kSendPeriod;
      const std::int64_t t = NowNs();
      const int player = p.id - 1;
      f.Clear();
      f.SetInt(1, player), f.SetVector3(2, 1, 0, 2), f.SetVector4(3, 0, 0, 0, 1), f.SetLong(9, t);
      Send(p, op::kPositionRotation, f, out);
      f.Clear();
      f.SetInt(1, player), f.SetFloat(2, 0.5f), f.SetInt(3, 0), f.SetLong(9, t);
      Send(p, op::kPeeAmount, f, out);
      f.Clear();
      f.SetInt(1, player), f.SetInt(2, 1), f.SetLong(9, t);
      Send(p, op::kPeeState, f, out);
    }
  }

  void Send(Peer& p, int opCode, const wire::Fields& f, wire::Bytes& out) {
    wire::EncodeClientPacket(opCode, {}, f, out);
    enet_peer_send(p.peer, 1, enet_packet_create(out.data(), out.size(), 0));
    ++sent;
  }
};

void BM_RelayMatches(benchmark::State& state) {
  server::Log::SetSink([](server::LogLevel level, std::string_view) { (void)level; });
  const int matches = static_cast<int>(state.range(0));
  const std::size_t peerCount = static_cast<std::size_t>(matches) * 4;
  wire::StartENet(server::Log::Error);
  for (auto _ : state) {
    RelayRig rig(peerCount);
    if (!rig.ok) {
      state.SkipWithError("the relay could not listen");
      return;
    }
    std::vector<Client> clients(kClientThreads);
    for (int m = 0; m < matches; ++m) {
      const auto made = rig.relay.CreateMatch({"a" + std::to_string(m), "b" + std::to_string(m),
                                               "c" + std::to_string(m), "d" + std::to_string(m)});
      for (std::size_t k = 0; k < made.tokens.size(); ++k)
        clients[(m * 4 + static_cast<int>(k)) % kClientThreads].peers.push_back({nullptr, made.tokens[k]});
    }
    std::atomic<int> ready{0};
    std::atomic<bool> go{false};
    std::vector<std::thread> threads;
    const auto start = Clock::now();
    for (Client& c : clients) {
      threads.emplace_back([&, &c = c] {
        c.host = enet_host_create(nullptr, c.peers.size() + 1, 2, 0, 0);
        ENetAddress address;
        enet_address_set_host_ip(&address, "127.0.0.1");
        address.port = static_cast<enet_uint16>(rig.front->Port());
        for (Peer& p : c.peers) {
          p.peer = enet_host_connect(c.host, &address, 2, 0);
          p.peer->data = &p;
          enet_peer_timeout(p.peer, 0, 10000, 30000);
        }
        // Everyone admitted, then ready (op 202) so the matches start.
        while (c.admitted < static_cast<int>(c.peers.size()) && Clock::now() - start < std::chrono::seconds(60)) {
          c.Service(false);
          enet_host_flush(c.host);
          std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        wire::Fields readyFields;
        readyFields.SetInt(1, 0);
        wire::Bytes out;
        wire::EncodeClientPacket(op::kPlayerReady, {}, readyFields, out);
        for (Peer& p : c.peers)
          if (p.id) enet_peer_send(p.peer, 0, enet_packet_create(out.data(), out.size(), ENET_PACKET_FLAG_RELIABLE));
        ++ready;
        while (!go) {
          c.Service(false);
          enet_host_flush(c.host);
          std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        // Peers spread their sends over the period.
        const auto t0 = Clock::now();
        for (std::size_t i = 0; i < c.peers.size(); ++i) c.peers[i].nextSend = kSendPeriod * i / c.peers.size();
        for (;;) {
          const double now = std::chrono::duration<double>(Clock::now() - t0).count();
          if (now > kWarmUp + kMeasure) break;
          c.SendPoses(now);
          c.Service(now >= kWarmUp);
          enet_host_flush(c.host);
          std::this_thread::sleep_for(std::chrono::microseconds(100));
        }
      });
    }
    while (ready < kClientThreads) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::this_thread::sleep_for(std::chrono::milliseconds(500));  // the start packets go out
    go = true;
    for (auto& t : threads) t.join();

    std::vector<std::int64_t> all;
    std::uint64_t sent = 0, received = 0;
    int admitted = 0, lost = 0;
    for (Client& c : clients) {
      all.insert(all.end(), c.latenciesNs.begin(), c.latenciesNs.end());
      sent += c.sent, received += c.received, admitted += c.admitted, lost += c.lost;
    }
    std::sort(all.begin(), all.end());
    auto percentile = [&](double q) {
      return all.empty() ? 0.0 : all[std::min(all.size() - 1, static_cast<std::size_t>(q * all.size()))] / 1e6;
    };
    const double seconds = kWarmUp + kMeasure;
    state.counters["matches_held"] = static_cast<double>(admitted - lost) / 4;
    state.counters["in_per_s"] = sent / seconds;
    state.counters["out_per_s"] = received / seconds;
    state.counters["p50_ms"] = percentile(0.5);
    state.counters["p99_ms"] = percentile(0.99);
    state.counters["relay_matches"] = static_cast<double>(rig.relay.MatchCount());
    for (Client& c : clients) {
      for (Peer& p : c.peers) enet_peer_reset(p.peer);
      enet_host_destroy(c.host);
    }
  }
}

BENCHMARK(BM_RelayMatches)->Arg(250)->Arg(500)->Arg(1000)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
