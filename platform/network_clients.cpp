/*
 * Carries backend requests as JSON text over a WebSocket and real-time packets over ENet, each on
 * a thread of its own. A request is given an id and waits in a map, while its text is posted to
 * the io thread, which connects on demand, writes one text at a time and matches replies by id. A
 * generation number makes handlers of a dropped connection do nothing. On the ENet side, Send
 * fills an outbox under a mutex, and the thread empties it, sends once the relay has accepted the
 * join, and reports through the Events object until Close lets go of it.
 */
#include "platform/network_clients.h"

#include <enet/enet.h>

#include <atomic>
#include <chrono>
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>  // before Boost.Asio 1.74, which uses std::exchange without it

#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>
#include <nlohmann/json.hpp>

#include "engine/app/log.h"
#include "wire/enet_init.h"
#include "wire/rt_wire.h"

namespace platform {

namespace {

namespace beast = boost::beast;
namespace websocket = beast::websocket;
namespace net = boost::asio;
using tcp = net::ip::tcp;

// Over WebSocket the TCP connect and the handshake get five seconds apiece; over ENet the same
// time has to cover both connecting and being accepted.
constexpr auto kConnectTimeout = std::chrono::seconds(5);

// --- Requests over WebSocket ---

class WebSocketTransport final : public Transport {
 public:
  // The work guard keeps run() from returning while there is nothing to do, which is the case
  // until the first request is posted.
  WebSocketTransport(std::string host, int port)
      : host_(std::move(host)), port_(port), work_(net::make_work_guard(ioc_)), thread_([this] { ioc_.run(); }) {}

  // The thread is joined before the waiting replies are answered, so no handler can be using
  // pending_ and the loop needs no lock. These replies get an empty string, not the JSON error
  // that Drop builds.
  ~WebSocketTransport() override {
    work_.reset();
    ioc_.stop();
    thread_.join();
    // Requests still waiting are answered as failed.
    for (auto& [id, reply] : pending_) reply(std::string());
  }

  void Send(std::string request, ReplyCallback onReply) override {
    // With exceptions off, bad JSON gives a discarded value, which is not an object, so it leaves
    // by the same exit as an array or a number.
    auto body = nlohmann::json::parse(request, nullptr, false);
    if (!body.is_object()) return onReply(std::string());
    std::string id;
    {
      std::lock_guard lock(mutex_);
      id = "r" + std::to_string(++nextId_);
      // Registered before the text is posted, so the reply cannot arrive ahead of its entry.
      pending_[id] = std::move(onReply);
    }
    body["requestId"] = id;
    // By default dump throws on invalid UTF-8; the replace handler substitutes a character
    // instead. Posting hands the text to the io thread, so the queue and the connection state need
    // no lock.
    net::post(ioc_, [this, text = body.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace)]() mutable {
      Enqueue(std::move(text));
    });
  }

  void SetMessageCallback(MessageCallback onMessage) override {
    std::lock_guard lock(mutex_);
    onMessage_ = std::move(onMessage);
  }

 private:
  enum class State { Closed, Connecting, Open };

  // The rest runs on the transport's thread.
  void Enqueue(std::string text) {
    queue_.push_back(std::move(text));
    if (state_ == State::Closed) return Connect();
    // In the other cases the text just waits: the handshake handler starts the writing once the
    // connection is open, and the end of a running write takes up the next text.
    if (state_ == State::Open && !writing_) Write();
  }

  void Connect() {
    state_ = State::Connecting;
    // Each handler remembers the number of its attempt. The first attempt is 1; dropping it makes
    // the number 2 and connecting again makes it 3, so a late handler holding 1 returns before it
    // touches the new stream.
    const std::uint64_t gen = ++generation_;
    ws_.emplace(ioc_);
    // The handler holds the resolver, because destroying it would cancel the lookup.
    auto resolver = std::make_shared<tcp::resolver>(ioc_);
    resolver->async_resolve(host_, std::to_string(port_), [this, resolver, gen](beast::error_code ec,
                                                                                tcp::resolver::results_type found) {
      if (gen != generation_) return;
      if (ec) return Fail("no host named " + host_ + " can be found (" + ec.message() + ")");
      beast::get_lowest_layer(*ws_).expires_after(kConnectTimeout);
      beast::get_lowest_layer(*ws_).async_connect(found, [this, gen](beast::error_code ec, const tcp::endpoint&) {
        if (gen != generation_) return;
        if (ec == net::error::connection_refused)
          return Fail("nobody is listening at " + Address() + " (connection refused)");
        if (ec == beast::error::timeout)
          return Fail("nothing answered at " + Address() + " within " + std::to_string(kConnectTimeout.count()) +
                      " s (timeout)");
        if (ec) return Fail("cannot reach " + Address() + ": " + ec.message());
        beast::get_lowest_layer(*ws_).expires_after(kConnectTimeout);
        ws_->async_handshake(host_, "/", [this, gen](beast::error_code ec) {
          if (gen != generation_) return;
          if (ec == beast::error::timeout)
            return Fail(Address() + " took the connection but did not answer as a glorp server within " +
                        std::to_string(kConnectTimeout.count()) + " s (timeout)");
          if (ec) return Fail(Address() + " is not a glorp server (its answer to the WebSocket handshake: " +
                              ec.message() + ")");
          // The handshake's deadline would otherwise still be running and would break the read
          // below, which may wait a long time for a quiet server.
          beast::get_lowest_layer(*ws_).expires_never();
          ws_->set_option(websocket::stream_base::timeout::suggested(beast::role_type::client));
          state_ = State::Open;
          Read();
          if (!queue_.empty()) Write();
        });
      });
    });
  }

  void Write() {
    writing_ = true;
    ws_->text(true);
    // The stream allows one write at a time, which writing_ ensures. The buffer refers to the
    // front text without copying it, so the text is popped after the write has succeeded; adding
    // to the back of a deque does not move it.
    ws_->async_write(net::buffer(queue_.front()), [this, gen = generation_](beast::error_code ec, std::size_t) {
      if (gen != generation_) return;
      writing_ = false;
      if (ec) return Fail("the connection to the server broke: " + ec.message());
      queue_.pop_front();
      if (!queue_.empty()) Write();
    });
  }

  void Read() {
    ws_->async_read(buffer_, [this, gen = generation_](beast::error_code ec, std::size_t) {
      if (gen != generation_) return;
      if (ec) return Fail("the connection to the server was lost: " + ec.message());
      std::string text = beast::buffers_to_string(buffer_.data());
      // Emptied before the next read, which would append to the message just taken.
      buffer_.consume(buffer_.size());
      Arrived(std::move(text));
      Read();
    });
  }

  // A requestId that is still waiting takes its entry off the map, so the same id arriving twice
  // counts as a pushed message the second time. Everything else, even text that is not JSON, goes
  // to the message callback if one is set.
  void Arrived(std::string text) {
    const auto message = nlohmann::json::parse(text, nullptr, false);
    ReplyCallback reply;
    MessageCallback pushed;
    {
      std::lock_guard lock(mutex_);
      if (message.is_object() && message.contains("requestId") && message["requestId"].is_string()) {
        auto it = pending_.find(message["requestId"].get<std::string>());
        if (it != pending_.end()) {
          reply = std::move(it->second);
          pending_.erase(it);
        }
      }
      if (!reply) pushed = onMessage_;
    }
    // Called with the mutex released, since a callback that sends another request has to take it.
    if (reply)
      reply(std::move(text));
    else if (pushed)
      pushed(std::move(text));
  }

  std::string Address() const { return host_ + ":" + std::to_string(port_); }

  void Fail(const std::string& why) {
    engine::Log::Warning("WebSocketTransport: " + why);
    Drop(why);
  }

  // Every waiting request fails, told why; a session that was open is over.
  void Drop(const std::string& why) {
    // Remembered before the state changes: a connection that failed before opening fails its
    // requests but pushes no termination message.
    const bool wasOpen = state_ == State::Open;
    state_ = State::Closed;
    ++generation_;  // the handlers still pending belong to the connection that went
    writing_ = false;
    queue_.clear();
    if (ws_) {
      beast::error_code ignored;
      beast::get_lowest_layer(*ws_).socket().close(ignored);
    }
    std::map<std::string, ReplyCallback> waiting;
    MessageCallback pushed;
    {
      std::lock_guard lock(mutex_);
      // Taken out in one step, so the callbacks run without the lock and may send new requests
      // without disturbing the loop over the old ones.
      waiting.swap(pending_);
      pushed = onMessage_;
    }
    const std::string failed = nlohmann::json{{"error", {{"backend", "UNAVAILABLE"}, {"reason", why}}}}.dump();
    for (auto& [id, reply] : waiting) reply(failed);
    if (wasOpen && pushed) pushed(R"({"@class":"SessionTerminatedMessage"})");
  }

  std::string host_;
  int port_;
  net::io_context ioc_;
  net::executor_work_guard<net::io_context::executor_type> work_;
  std::optional<websocket::stream<beast::tcp_stream>> ws_;
  beast::flat_buffer buffer_;
  std::deque<std::string> queue_;
  State state_ = State::Closed;
  bool writing_ = false;
  std::uint64_t generation_ = 0;

  // Guards the three members below it, which the callers' threads share with the io thread.
  std::mutex mutex_;
  std::map<std::string, ReplyCallback> pending_;
  MessageCallback onMessage_;
  std::uint64_t nextId_ = 0;

  std::thread thread_;  // last: it starts once everything above exists
};

// --- The real-time session over ENet ---

class ENetConnection final : public RTConnection {
 public:
  ENetConnection(std::string host, int port, std::string token)
      : host_(std::move(host)), port_(port), token_(std::move(token)) {}
  ~ENetConnection() override { Close(); }

  // The events are stored before the thread starts, so even an immediate failure is reported. Call
  // it once for each object: stop_ is not reset, and assigning over a thread that is still
  // joinable ends the program.
  void Open(std::shared_ptr<Events> events) override {
    {
      std::lock_guard lock(mutex_);
      events_ = std::move(events);
    }
    thread_ = std::thread([this] { Run(); });
  }

  // True means queued, not delivered. It refuses a packet over the size limit, and any packet
  // before Open, after Close or once the session is lost.
  bool Send(int opCode, RTDelivery delivery, const wire::Fields& fields, std::span<const int> targets) override {
    wire::Bytes bytes;
    wire::EncodeClientPacket(opCode, targets, fields, bytes);
    if (bytes.size() > wire::kMaxMessageBytes) return false;
    std::lock_guard lock(mutex_);
    if (!events_ || lost_) return false;
    outbox_.push_back({std::move(bytes), delivery == RTDelivery::Reliable});
    return true;
  }

  // Tell holds the same mutex while it calls an event, so once the events are released here no
  // call is running and none can follow. A second Close finds nothing to join.
  void Close() override {
    {
      std::lock_guard lock(mutex_);
      events_.reset();
    }
    stop_ = true;
    if (thread_.joinable()) thread_.join();
  }

 private:
  struct Outgoing {
    wire::Bytes bytes;
    bool reliable;
  };

  // Runs fn on the events unless the connection was closed meanwhile.
  template <class F>
  void Tell(F fn) {
    // Held during the call, so an event must not call Send or Close on this connection: both would
    // wait for this mutex.
    std::lock_guard lock(mutex_);
    if (events_) fn(*events_);
  }
  // forGood: the relay let the session go (refused, or its match is over).
  void Lose(const std::string& why, bool forGood = false) {
    {
      std::lock_guard lock(mutex_);
      lost_ = true;
    }
    Tell([&](Events& e) { forGood ? e.Over(why) : e.Lost(why); });
  }

  // The host and the peer belong to this thread, as ENet does not lock them; other threads reach
  // it through outbox_ and stop_.
  void Run() {
    if (!wire::StartENet(engine::Log::Error)) return Lose("the network library did not start");
    // No listening address, one peer, two channels and no bandwidth limits. Channel 0 takes the
    // reliable packets and channel 1 the others.
    ENetHost* host = enet_host_create(nullptr, 1, 2, 0, 0);
    ENetAddress address;
    if (!host || enet_address_set_host(&address, host_.c_str()) != 0) {
      if (host) enet_host_destroy(host);
      return Lose("cannot find the relay " + host_);
    }
    address.port = static_cast<enet_uint16>(port_);
    host->maximumPacketSize = wire::kMaxMessageBytes;
    ENetPeer* peer = enet_host_connect(host, &address, 2, 0);
    bool connected = false, accepted = false, done = false;
    const auto started = std::chrono::steady_clock::now();
    wire::Message message;
    while (!stop_ && !done) {
      ENetEvent event;
      int got = enet_host_service(host, &event, 2);
      while (got > 0 && !done) {
        if (event.type == ENET_EVENT_TYPE_CONNECT) {
          connected = true;
          // Retries double, so a short minimum ends a session within two seconds of a cut.
          enet_peer_timeout(peer, 0, kRelaySessionTimeoutMs, kRelaySessionTimeoutMs);
          const auto join = wire::EncodeJoin(token_);
          enet_peer_send(peer, 0, enet_packet_create(join.data(), join.size(), ENET_PACKET_FLAG_RELIABLE));
        } else if (event.type == ENET_EVENT_TYPE_DISCONNECT) {
          if (connected && event.data == wire::kDisconnectMatchOver)
            Lose("the match is over", true);
          else
            Lose(connected ? "the relay ended the session or was lost" : "cannot reach the relay");
          done = true;
          // ENet has already reset this peer, so the code after the loop must not disconnect it.
          peer = nullptr;
        } else if (event.type == ENET_EVENT_TYPE_RECEIVE) {
          const bool ok = wire::Decode(std::span(event.packet->data, event.packet->dataLength), message);
          enet_packet_destroy(event.packet);
          if (!ok) {
            engine::Log::Warning("ENetConnection: a malformed message from the relay was dropped");
          } else if (Handle(message, accepted)) {
            done = true;
          }
        }
        if (!done) got = enet_host_check_events(host, &event);
      }
      // Counted from the start of the connect: a relay reached after four seconds has one second
      // left to accept.
      if (!done && !accepted && std::chrono::steady_clock::now() - started > kConnectTimeout) {
        Lose(connected ? "the relay did not admit this session in time" : "cannot reach the relay");
        done = true;
      }
      std::deque<Outgoing> out;
      {
        std::lock_guard lock(mutex_);
        // Done on each pass, accepted or not, so packets queued before the acceptance are let go
        // and not sent late.
        out.swap(outbox_);
      }
      if (peer && accepted)
        for (auto& o : out)
          enet_peer_send(peer, o.reliable ? 0 : 1,
                         enet_packet_create(o.bytes.data(), o.bytes.size(), o.reliable ? ENET_PACKET_FLAG_RELIABLE : 0));
      enet_host_flush(host);
    }
    // A peer is left after Close, a refusal or an expired wait. The notice goes out once, without
    // waiting for an answer.
    if (peer) {
      enet_peer_disconnect_now(peer, 0);
      enet_host_flush(host);
    }
    enet_host_destroy(host);
  }

  // True when the session is over.
  bool Handle(wire::Message& m, bool& accepted) {
    using K = wire::MessageKind;
    switch (m.kind) {
      case K::Accept:
        accepted = true;
        Tell([&](Events& e) { e.Accepted(m.peer, m.peers); });
        return false;
      case K::Refused:
        // A place still held by this session's last connection frees once
        // the relay notices that one gone; any other refusal is final.
        Lose("refused by the relay: " + m.text, m.text != "IN_USE");
        return true;
      case K::PeerConnected:
        Tell([&](Events& e) { e.PeerConnected(m.peer); });
        return false;
      case K::PeerDisconnected:
        Tell([&](Events& e) { e.PeerDisconnected(m.peer); });
        return false;
      case K::RelayPacket:
        if (accepted) Tell([&](Events& e) { e.Packet(m.packet); });
        return false;
      default:
        return false;
    }
  }

  std::string host_;
  int port_;
  std::string token_;
  std::mutex mutex_;
  std::shared_ptr<Events> events_;
  std::deque<Outgoing> outbox_;
  bool lost_ = false;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

}  // namespace

std::shared_ptr<Transport> MakeWebSocketTransport(std::string host, int port) {
  return std::make_shared<WebSocketTransport>(std::move(host), port);
}

std::unique_ptr<RTConnection> MakeENetConnection(const std::string& host, int port, const std::string& accessToken) {
  return std::make_unique<ENetConnection>(host, port, accessToken);
}

}  // namespace platform
