#pragma once
// Test and benchmark clients of the network server, on loopback: a blocking
// WebSocket client for requests and an ENet client of the relay.

#include <enet/enet.h>

#include <chrono>
#include <deque>
#include <optional>
#include <string>
#include <thread>

#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>
#include <nlohmann/json.hpp>

#include "server/server_log.h"
#include "wire/enet_init.h"
#include "wire/rt_wire.h"

namespace server::testing {

// One WebSocket connection; every call blocks for at most its timeout.
class WsClient {
 public:
  // from: the loopback address to connect from (any of 127.0.0.0/8), when not the default one.
  explicit WsClient(int port, const std::string& host = "127.0.0.1", const std::string& from = "") : ws_(ioc_) {
    namespace net = boost::asio;
    auto& stream = boost::beast::get_lowest_layer(ws_);
    stream.expires_after(std::chrono::seconds(5));
    if (from.empty()) {
      net::ip::tcp::resolver resolver(ioc_);
      stream.connect(resolver.resolve(host, std::to_string(port)), ec_);
    } else {
      stream.socket().open(net::ip::tcp::v4(), ec_);
      if (!ec_) stream.socket().bind({net::ip::make_address(from), 0}, ec_);
      if (!ec_) stream.socket().connect({net::ip::make_address(host), static_cast<unsigned short>(port)}, ec_);
    }
    if (!ec_) ws_.handshake(host, "/", ec_);
  }
  ~WsClient() {
    boost::beast::error_code ignored;
    if (Ok()) ws_.close(boost::beast::websocket::close_code::normal, ignored);
  }
  bool Ok() const { return !ec_; }

  bool SendText(const std::string& text) {
    boost::beast::get_lowest_layer(ws_).expires_after(std::chrono::seconds(5));
    ws_.text(true);
    ws_.write(boost::asio::buffer(text), ec_);
    return Ok();
  }
  // The next message, or nothing when the connection closed or timed out (a
  // time-out closes it). Read asynchronously: the stream's timer holds only then.
  std::optional<nlohmann::json> Read(double seconds = 5) {
    boost::beast::get_lowest_layer(ws_).expires_after(
        std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::duration<double>(seconds)));
    boost::beast::flat_buffer buffer;
    ws_.async_read(buffer, [this](boost::beast::error_code ec, std::size_t) { ec_ = ec; });
    ioc_.restart();
    ioc_.run();
    if (ec_) return std::nullopt;
    return nlohmann::json::parse(boost::beast::buffers_to_string(buffer.data()), nullptr, false);
  }
  // Sends a request and reads until its reply, keeping pushed messages aside.
  std::optional<nlohmann::json> Call(nlohmann::json request) {
    const std::string id = std::to_string(++nextId_);
    request["requestId"] = id;
    if (!token_.empty() && !request.contains("authToken")) request["authToken"] = token_;
    if (!SendText(request.dump())) return std::nullopt;
    while (auto m = Read()) {
      if (m->value("requestId", "") == id) {
        if (m->contains("authToken") && !m->contains("error")) token_ = (*m)["authToken"];
        return m;
      }
      pushed.push_back(*m);
    }
    return std::nullopt;
  }
  // The next pushed message, waiting at most seconds.
  std::optional<nlohmann::json> Pushed(double seconds = 5) {
    if (!pushed.empty()) {
      auto m = pushed.front();
      pushed.pop_front();
      return m;
    }
    return Read(seconds);
  }

  std::deque<nlohmann::json> pushed;

 private:
  boost::asio::io_context ioc_;
  boost::beast::websocket::stream<boost::beast::tcp_stream> ws_;
  boost::beast::error_code ec_;
  std::string token_;
  int nextId_ = 0;
};

// One peer of the relay over ENet, serviced by the caller.
class RelayClient {
 public:
  RelayClient(int port, const std::string& host = "127.0.0.1") {
    wire::StartENet(Log::Error);
    host_ = enet_host_create(nullptr, 1, 2, 0, 0);
    ENetAddress address;
    enet_address_set_host_ip(&address, host.c_str());
    address.port = static_cast<enet_uint16>(port);
    peer_ = host_ ? enet_host_connect(host_, &address, 2, 0) : nullptr;
  }
  ~RelayClient() {
    if (peer_ && connected_) enet_peer_disconnect_now(peer_, 0);
    if (host_) enet_host_destroy(host_);
  }
  RelayClient(const RelayClient&) = delete;
  RelayClient& operator=(const RelayClient&) = delete;

  // Services until connected (true) or the time is up.
  bool WaitConnected(double seconds = 5) {
    return Until(seconds, [&] { return connected_; });
  }
  void SendBytes(const wire::Bytes& bytes, bool reliable = true) {
    ENetPacket* p = enet_packet_create(bytes.data(), bytes.size(), reliable ? ENET_PACKET_FLAG_RELIABLE : 0);
    enet_peer_send(peer_, reliable ? 0 : 1, p);
    enet_host_flush(host_);
  }
  void Join(const std::string& token) { SendBytes(wire::EncodeJoin(token)); }
  void SendPacket(int op, const wire::Fields& fields, std::vector<int> targets = {}, bool reliable = true) {
    wire::Bytes out;
    wire::EncodeClientPacket(op, targets, fields, out);
    SendBytes(out, reliable);
  }
  // Services the connection for up to seconds, or until done() holds.
  template <class F>
  bool Until(double seconds, F done) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    for (;;) {
      if (done()) return true;  // asked once per round: done() may take what it finds
      if (std::chrono::steady_clock::now() >= end) return false;
      Service(5);
    }
  }
  void Service(std::uint32_t waitMs) {
    ENetEvent event;
    int got = enet_host_service(host_, &event, waitMs);
    while (got > 0) {
      if (event.type == ENET_EVENT_TYPE_CONNECT) connected_ = true;
      if (event.type == ENET_EVENT_TYPE_DISCONNECT) connected_ = false, disconnected = true;
      if (event.type == ENET_EVENT_TYPE_RECEIVE) {
        wire::Message m;
        if (wire::Decode(std::span(event.packet->data, event.packet->dataLength), m)) messages.push_back(std::move(m));
        enet_packet_destroy(event.packet);
      }
      got = enet_host_check_events(host_, &event);
    }
  }
  // The first message of that kind (and op, for packets) not yet taken.
  std::optional<wire::Message> Take(wire::MessageKind kind, int op = 0) {
    for (auto it = messages.begin(); it != messages.end(); ++it) {
      if (it->kind != kind || (op && it->packet.opCode != op)) continue;
      wire::Message m = std::move(*it);
      messages.erase(it);
      return m;
    }
    return std::nullopt;
  }
  std::optional<wire::Message> WaitFor(wire::MessageKind kind, int op = 0, double seconds = 5) {
    std::optional<wire::Message> m;
    Until(seconds, [&] { return (m = Take(kind, op)).has_value(); });
    return m;
  }
  bool Connected() const { return connected_; }

  std::deque<wire::Message> messages;
  bool disconnected = false;

 private:
  ENetHost* host_ = nullptr;
  ENetPeer* peer_ = nullptr;
  bool connected_ = false;
};

}  // namespace server::testing
