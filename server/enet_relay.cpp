/*
 * Carries relay sessions over ENet. Service pulls network events: an accepted connection gets a
 * PeerState, its first well-formed message must be a Join, and later packets go to the relay under
 * the session that Join returned. The relay answers through the connection's Link, which sends to
 * the ENet peer. The Link is shared with the relay, so it is told to forget its peer when the
 * connection goes. Start must succeed before Service or Flush is called.
 */
#include "server/enet_relay.h"

#include <enet/enet.h>
#include <enet/time.h>
#include <sys/socket.h>

#include <algorithm>

#include "server/server_log.h"
#include "wire/enet_init.h"

namespace server {

namespace {

constexpr std::uint8_t kReliableChannel = 0;
constexpr std::uint8_t kUnreliableChannel = 1;

}  // namespace

struct ENetRelayServer::PeerState {
  std::uint64_t serial = 0;  // ENet reuses its peers: this tells one connection from a later one
  // Kept so that the address counted on connect is the one released at the end.
  std::uint32_t address = 0;
  Clock::time_point connectedAt;
  // Zero means there is nothing to Leave: not joined yet, or the relay has already ended the
  // session.
  RelaySession session = 0;
  std::shared_ptr<Link> link;
  double tokens = 0;
  Clock::time_point refilledAt;
  bool warned = false;
  bool closing = false;  // sent away; its last messages are not read
};

// How the relay reaches one ENet peer. The server clears the peer when the
// connection goes, so a late call reaches nobody.
class ENetRelayServer::Link final : public RelayLink {
 public:
  Link(ENetRelayServer& server, ENetPeer* peer) : server_(server), peer_(peer) {}
  void Forget() { peer_ = nullptr; }

  void Deliver(const wire::Packet& packet, wire::Delivery delivery) override {
    if (peer_) server_.SendPacket(peer_, packet, delivery);
  }
  void PeerConnected(int peerId) override {
    if (peer_)
      server_.Send(peer_, wire::EncodePeerEvent(wire::MessageKind::PeerConnected, peerId), wire::Delivery::Reliable);
  }
  void PeerDisconnected(int peerId) override {
    if (peer_)
      server_.Send(peer_, wire::EncodePeerEvent(wire::MessageKind::PeerDisconnected, peerId), wire::Delivery::Reliable);
  }
  void Closed() override {
    if (!peer_) return;
    // What is queued still goes out before the connection ends; the client
    // learns the match is over, so it does not try to join again.
    enet_peer_disconnect_later(peer_, wire::kDisconnectMatchOver);
    // The relay ended this session itself, so clearing it keeps OnDisconnect and the destructor
    // from calling Leave for it.
    auto it = server_.peers_.find(peer_);
    if (it != server_.peers_.end()) it->second->session = 0;
  }
  // Acknowledgements count: ENet pings a quiet peer, so a live one is heard
  // from every second or so even when it sends nothing itself.
  bool Silent() const override {
    // The ENet macro stays correct when its 32-bit millisecond clock wraps around.
    return !peer_ ||
           ENET_TIME_DIFFERENCE(enet_time_get(), peer_->lastReceiveTime) >= server_.options_.peerTimeoutMs;
  }
  // Takes the connection out of use at once: closing stops its input and the null peer_ stops its
  // output. The entry stays in peers_ so that OnDisconnect can still release its address count.
  void Replaced() override {
    if (!peer_) return;
    auto it = server_.peers_.find(peer_);
    if (it != server_.peers_.end()) {
      it->second->session = 0;
      it->second->closing = true;
    }
    // Should it still be there, it hears the session ended, as after a timeout.
    enet_peer_disconnect(peer_, 0);
    peer_ = nullptr;
  }

 private:
  ENetRelayServer& server_;
  ENetPeer* peer_;
};

// Takes one place for the address or refuses at the limit: with a limit of 2, a third Add returns
// false until a Remove. A refused caller holds no place and must not call Remove.
bool AddressCounts::Add(std::uint32_t address, std::size_t limit) {
  std::lock_guard lock(mutex_);
  std::size_t& held = counts_[address];
  if (held >= limit) {
    // With a limit of 0 the lookup above has just created this entry; erasing it keeps refused
    // addresses from filling the map.
    if (held == 0) counts_.erase(address);
    return false;
  }
  ++held;
  return true;
}

void AddressCounts::Remove(std::uint32_t address) {
  std::lock_guard lock(mutex_);
  auto it = counts_.find(address);
  if (it != counts_.end() && --it->second == 0) counts_.erase(it);
}

ENetRelayServer::ENetRelayServer(Relay& relay, RelayServerOptions options, std::shared_ptr<AddressCounts> counts)
    : relay_(relay),
      options_(std::move(options)),
      perAddress_(counts ? std::move(counts) : std::make_shared<AddressCounts>()) {}

// Each link forgets its peer before Leave, so whatever the relay calls on it in return sends
// nothing. The peers live inside the host, so they are disconnected before it is destroyed.
ENetRelayServer::~ENetRelayServer() {
  DropCache();
  for (auto& [peer, state] : peers_) {
    if (state->link) state->link->Forget();
    if (state->session) relay_.Leave(state->session);
    perAddress_->Remove(state->address);
    enet_peer_disconnect_now(peer, 0);
  }
  peers_.clear();
  if (host_) enet_host_destroy(host_);
}

bool ENetRelayServer::Start() {
  if (!wire::StartENet(Log::Error)) return false;
  ENetAddress address;
  if (enet_address_set_host_ip(&address, options_.address.c_str()) != 0) {
    Log::Error("ENetRelayServer: \"" + options_.address + "\" is no address to listen on");
    return false;
  }
  address.port = static_cast<enet_uint16>(options_.port);
  // ENet will not create a host with more peers than its protocol can number, so a larger setting
  // is cut down instead of making Start fail.
  const std::size_t peers = std::min<std::size_t>(options_.maxPeers, ENET_PROTOCOL_MAXIMUM_PEER_ID);
  host_ = enet_host_create(&address, peers, 2, 0, 0);
  if (!host_) {
    Log::Error("ENetRelayServer: cannot listen on " + options_.address + ":" + std::to_string(options_.port));
    return false;
  }
  host_->maximumPacketSize = wire::kMaxMessageBytes;
  host_->maximumWaitingData = 64 * 1024;
  if (options_.socketBufferBytes > 0) {
    enet_socket_set_option(host_->socket, ENET_SOCKOPT_RCVBUF, options_.socketBufferBytes);
    enet_socket_set_option(host_->socket, ENET_SOCKOPT_SNDBUF, options_.socketBufferBytes);
  }
  // With port 0 the system picks a free port, so the real one is read back from the socket.
  ENetAddress bound;
  enet_socket_get_address(host_->socket, &bound);
  port_ = bound.port;
  return true;
}

// Asks the socket instead of options_, since the system may grant another size than requested.
// Zero means there is no host or the query failed.
int ENetRelayServer::ReceiveBufferBytes() const {
  if (!host_) return 0;
  int bytes = 0;
  socklen_t length = sizeof bytes;
  if (getsockopt(host_->socket, SOL_SOCKET, SO_RCVBUF, &bytes, &length) != 0) return 0;
  return bytes;
}

// Logs once per connection, so a misbehaving client cannot flood the log; callers raise the
// counters themselves.
void ENetRelayServer::Warn(PeerState& state, const char* what) {
  if (state.warned) return;
  state.warned = true;
  Log::Warning(std::string("ENetRelayServer: ") + what + " (further ones of this connection are only counted)");
}

// Only the first call waits, for up to waitMs; the loop then drains what has already arrived
// without blocking. SweepJoins runs even when nothing came in, so joins also time out on a quiet
// host.
void ENetRelayServer::Service(std::uint32_t waitMs) {
  ENetEvent event;
  int got = enet_host_service(host_, &event, waitMs);
  while (got > 0) {
    switch (event.type) {
      case ENET_EVENT_TYPE_CONNECT: OnConnect(event.peer); break;
      case ENET_EVENT_TYPE_RECEIVE:
        OnReceive(event.peer, event.packet);
        // A received packet belongs to the caller, so it is freed here whichever way OnReceive
        // returned.
        enet_packet_destroy(event.packet);
        break;
      case ENET_EVENT_TYPE_DISCONNECT: OnDisconnect(event.peer); break;
      case ENET_EVENT_TYPE_NONE: break;
    }
    // The cache recognises a packet by its address, and message_ is reused for the next event, so
    // an entry kept longer could match new contents at the same place.
    DropCache();
    got = enet_host_check_events(host_, &event);
  }
  SweepJoins();
}

void ENetRelayServer::Flush() { enet_host_flush(host_); }

void ENetRelayServer::Tick() {
  relay_.Tick();
  DropCache();
}

void ENetRelayServer::OnConnect(ENetPeer* peer) {
  const std::uint32_t address = peer->address.host;
  if (!perAddress_->Add(address, options_.maxPeersPerAddress)) {
    ++counters_.refusedConnections;
    enet_peer_disconnect_now(peer, 0);
    return;
  }
  // Zero keeps ENet's default attempt limit. With minimum and maximum equal, reliable data left
  // unacknowledged for peerTimeoutMs ends the connection however many resends were made.
  enet_peer_timeout(peer, 0, options_.peerTimeoutMs, options_.peerTimeoutMs);
  auto state = std::make_unique<PeerState>();
  state->serial = ++nextSerial_;
  state->address = address;
  state->connectedAt = state->refilledAt = Clock::now();
  // The time limit is the same for all connections, so connect order is also deadline order and
  // SweepJoins can stop at the first entry not yet due.
  pendingJoins_.push_back({peer, state->serial, state->connectedAt});
  state->tokens = options_.packetsPerSecond * 2;
  peers_[peer] = std::move(state);
}

void ENetRelayServer::OnDisconnect(ENetPeer* peer) {
  auto it = peers_.find(peer);
  if (it == peers_.end()) return;
  PeerState& state = *it->second;
  if (state.link) state.link->Forget();
  if (state.session) relay_.Leave(state.session);
  perAddress_->Remove(state.address);
  peers_.erase(it);
}

void ENetRelayServer::SweepJoins() {
  const auto now = Clock::now();
  const auto limit =
      std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(options_.joinTimeoutSeconds));
  while (!pendingJoins_.empty() && now - pendingJoins_.front().connectedAt >= limit) {
    const PendingJoin due = pendingJoins_.front();
    pendingJoins_.pop_front();
    auto it = peers_.find(due.peer);
    if (it == peers_.end() || it->second->serial != due.serial) continue;  // gone already
    PeerState& state = *it->second;
    // A link exists as soon as a Join was tried, so only connections that never presented one are
    // sent away here.
    if (state.link || state.closing) continue;
    ++counters_.timedOutJoins;
    state.closing = true;
    enet_peer_disconnect(due.peer, 0);
  }
}

void ENetRelayServer::OnReceive(ENetPeer* peer, ENetPacket* packet) {
  auto it = peers_.find(peer);
  if (it == peers_.end()) return;
  PeerState& state = *it->second;
  if (state.closing) return;

  const auto now = Clock::now();
  // Each packet costs one token; elapsed time refills them, up to two seconds' worth. At 50
  // packets per second, a connection holding 20 has 45 after half a second, and an idle one stops
  // at 100.
  state.tokens = std::min(options_.packetsPerSecond * 2,
                          state.tokens + options_.packetsPerSecond *
                                             std::chrono::duration<double>(now - state.refilledAt).count());
  state.refilledAt = now;
  if (state.tokens < 1) {
    ++counters_.overRate;
    return Warn(state, "a connection sends more packets than allowed");
  }
  state.tokens -= 1;

  if (!wire::Decode(std::span(packet->data, packet->dataLength), message_)) {
    ++counters_.malformed;
    return Warn(state, "a malformed message was dropped");
  }
  if (!state.link) {
    if (message_.kind != wire::MessageKind::Join) {
      ++counters_.malformed;
      state.closing = true;
      enet_peer_disconnect(peer, 0);
      return Warn(state, "a connection spoke before presenting its token");
    }
    // Set before Join and kept even after a refusal, so a connection gets a single attempt.
    state.link = std::make_shared<Link>(*this, peer);
    const JoinResult joined = relay_.Join(message_.text, state.link);
    if (!joined.Ok()) {
      state.closing = true;
      Send(peer, wire::EncodeRefused(joined.refusal), wire::Delivery::Reliable);
      // Lets the refusal go out first; a plain enet_peer_disconnect would discard it with the rest
      // of the queue.
      enet_peer_disconnect_later(peer, 0);
      return;
    }
    state.session = joined.session;
    Send(peer, wire::EncodeAccept(joined.peerId, joined.activePeers), wire::Delivery::Reliable);
    return;
  }
  // The session is 0 here when the relay has closed it while the client was still sending.
  if (message_.kind != wire::MessageKind::ClientPacket || !state.session) {
    ++counters_.malformed;
    return Warn(state, "a message that is no packet was dropped");
  }
  // The flag on the received packet tells how the client sent it, and the relay is given the same
  // delivery.
  const wire::Delivery delivery =
      (packet->flags & ENET_PACKET_FLAG_RELIABLE) ? wire::Delivery::Reliable : wire::Delivery::UnreliableSequenced;
  relay_.Receive(state.session, message_.packet, message_.peers, delivery);
}

void ENetRelayServer::Send(ENetPeer* peer, const wire::Bytes& bytes, wire::Delivery delivery) {
  const bool reliable = delivery == wire::Delivery::Reliable;
  ENetPacket* packet = enet_packet_create(bytes.data(), bytes.size(), reliable ? ENET_PACKET_FLAG_RELIABLE : 0);
  // ENet takes over the packet only when the send succeeds; otherwise it is still ours to free.
  if (enet_peer_send(peer, reliable ? kReliableChannel : kUnreliableChannel, packet) != 0)
    enet_packet_destroy(packet);
}

// Encodes a packet once for a run of deliveries: the same source address and delivery reuse one
// ENet packet, whose reference count rises with each peer that takes it. Seven recipients in a row
// cost one encoding and seven sends.
void ENetRelayServer::SendPacket(ENetPeer* peer, const wire::Packet& packet, wire::Delivery delivery) {
  const bool reliable = delivery == wire::Delivery::Reliable;
  if (cache_.source != &packet || cache_.delivery != delivery || !cache_.packet) {
    DropCache();
    wire::EncodeRelayPacket(packet, buffer_);
    cache_.packet = enet_packet_create(buffer_.data(), buffer_.size(), reliable ? ENET_PACKET_FLAG_RELIABLE : 0);
    cache_.source = &packet;
    cache_.delivery = delivery;
  }
  // A failed send must not free the packet, which may be queued for other peers; DropCache frees
  // it if nobody took it.
  enet_peer_send(peer, reliable ? kReliableChannel : kUnreliableChannel, cache_.packet);
}

void ENetRelayServer::DropCache() {
  // A packet no peer took is ours to free; the others ENet frees once sent.
  if (cache_.packet && cache_.packet->referenceCount == 0) enet_packet_destroy(cache_.packet);
  cache_.packet = nullptr;
  cache_.source = nullptr;
}

}  // namespace server
