#pragma once
// The backend's requests over WebSocket: each text message is one request
// in the JSON shape of server/backend_service.h and gets one reply message;
// messages pushed to a player go to the connections signed in as that
// player. A connection must finish its handshake in time, and each request
// within its deadline from its first byte, and is closed when it stays
// silent too long; every message is size-bounded, each address may
// hold only so many connections, and a connection that sends too many
// requests a second gets "TOO_MANY_REQUESTS" replies instead.

#include <cstddef>
#include <memory>
#include <string>

#include "server/backend_service.h"

namespace server {

struct WebSocketServerOptions {
  std::string address = "127.0.0.1";
  int port = 0;  // 0: any free port
  int threads = 1;              // network threads
  std::size_t workers = 32;     // threads that run requests (most of their time waits for the store's sync)
  std::size_t maxInFlight = 32; // requests of one connection waiting or running (one at a time, in order)
  std::size_t maxMessageBytes = 64 * 1024;
  std::size_t maxConnections = 10000;
  std::size_t maxConnectionsPerAddress = 64;
  double requestsPerSecond = 50;  // per connection, with bursts up to twice that
  double handshakeSeconds = 10;
  double requestSeconds = 10;  // from a request's first byte to its last
  double idleSeconds = 120;
  std::size_t maxQueuedBytes = 1 << 20;  // replies a slow reader has not taken; over it, the connection goes
};

class WebSocketServer {
 public:
  WebSocketServer(BackendService& backend, WebSocketServerOptions options);
  ~WebSocketServer();
  WebSocketServer(const WebSocketServer&) = delete;
  WebSocketServer& operator=(const WebSocketServer&) = delete;

  // Binds and starts its threads; false (logged) when it cannot listen.
  bool Start();
  int Port() const;
  void Stop();
  std::size_t Connections() const;

  // For the backend's message sink: queues the message on every connection of the player.
  void Push(const std::string& playerId, const nlohmann::json& message);

  struct Impl;  // the connections' shared state, in the source file

 private:
  std::unique_ptr<Impl> impl_;
};

}  // namespace server
