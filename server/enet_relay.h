#pragma once
// The relay over the network: an ENet host with one reliable-ordered channel
// (0) and one unreliable-sequenced channel (1). A peer first presents its
// access token (a Join message, wire/rt_wire.h); until it has, anything
// else ends the connection, and so does saying nothing for too long. Every
// message is size-bounded, each address may hold only so many connections,
// and each peer only so many packets a second (the rest are dropped).
//
// Threads: not thread-safe; one thread calls Service (and runs the relay's
// Tick between services, so the relay's sends happen on it too). Several
// servers, each on its own thread and port (the relay's workers,
// server/relay_workers.h), may share one count of connections per address.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "server/relay.h"
#include "wire/rt_wire.h"

struct _ENetHost;
struct _ENetPeer;
struct _ENetPacket;

namespace server {

struct RelayServerOptions {
  std::string address = "127.0.0.1";
  int port = 0;                         // 0: any free port
  std::size_t maxPeers = 4000;          // ENet's own limit is 4095
  std::size_t maxPeersPerAddress = 64;
  double joinTimeoutSeconds = 5;        // to present the token after connecting
  double packetsPerSecond = 200;        // per peer, with bursts up to twice that
  std::uint32_t peerTimeoutMs = 12000;  // a silent connection is dropped after this: a 10 s outage is kept
  // The socket's buffers: a burst (a match's start, a storm of connects)
  // waits in them instead of being dropped by the kernel. The system caps
  // them (net.core.rmem_max, wmem_max).
  int socketBufferBytes = 4 * 1024 * 1024;
};

// Connections held per address, shared by servers that answer for one relay.
class AddressCounts {
 public:
  // Counts one more; false (nothing counted) when the address holds limit already.
  bool Add(std::uint32_t address, std::size_t limit);
  void Remove(std::uint32_t address);

 private:
  std::mutex mutex_;
  std::unordered_map<std::uint32_t, std::size_t> counts_;
};

struct RelayServerCounters {
  std::uint64_t malformed = 0;
  std::uint64_t overRate = 0;
  std::uint64_t refusedConnections = 0;  // over the per-address bound
  std::uint64_t timedOutJoins = 0;
};

class ENetRelayServer {
 public:
  // counts: shared with the relay's other servers; its own when empty.
  ENetRelayServer(Relay& relay, RelayServerOptions options, std::shared_ptr<AddressCounts> counts = nullptr);
  ~ENetRelayServer();
  ENetRelayServer(const ENetRelayServer&) = delete;
  ENetRelayServer& operator=(const ENetRelayServer&) = delete;

  // Binds; false (logged) when it cannot.
  bool Start();
  int Port() const { return port_; }
  // The socket's receive buffer as the system holds it (Linux counts its
  // bookkeeping in, reporting twice what was set); 0 before Start.
  int ReceiveBufferBytes() const;
  // Sends what is queued, then handles the network's events for up to
  // waitMs; what they queue goes out with the next call (call it in a loop).
  void Service(std::uint32_t waitMs);
  // Sends what is queued now.
  void Flush();
  // Runs the relay's clock (matches, their scripts); sends go out on the next Service.
  void Tick();
  RelayServerCounters Counters() const { return counters_; }
  std::size_t Connections() const { return peers_.size(); }

 private:
  class Link;
  struct PeerState;
  using Clock = std::chrono::steady_clock;

  void OnConnect(_ENetPeer* peer);
  void OnReceive(_ENetPeer* peer, _ENetPacket* packet);
  void OnDisconnect(_ENetPeer* peer);
  void SweepJoins();
  void Send(_ENetPeer* peer, const wire::Bytes& bytes, wire::Delivery delivery);
  void SendPacket(_ENetPeer* peer, const wire::Packet& packet, wire::Delivery delivery);
  void DropCache();
  void Warn(PeerState& state, const char* what);

  Relay& relay_;
  RelayServerOptions options_;
  _ENetHost* host_ = nullptr;
  int port_ = 0;
  std::map<_ENetPeer*, std::unique_ptr<PeerState>> peers_;
  // Connections yet to present their token, oldest first: the sweep looks at
  // these alone, never at every connection.
  struct PendingJoin {
    _ENetPeer* peer;
    std::uint64_t serial;
    Clock::time_point connectedAt;
  };
  std::deque<PendingJoin> pendingJoins_;
  std::uint64_t nextSerial_ = 0;
  std::shared_ptr<AddressCounts> perAddress_;
  wire::Message message_;  // reused for every incoming message
  wire::Bytes buffer_;
  // One encoding of a packet forwarded to several peers, valid within one relay call.
  struct {
    const wire::Packet* source = nullptr;
    wire::Delivery delivery = wire::Delivery::Reliable;
    _ENetPacket* packet = nullptr;
  } cache_;
  RelayServerCounters counters_;
};

}  // namespace server
