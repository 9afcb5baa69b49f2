#pragma once
// The backend and relay of online play for players across the network: the
// account service and matchmaking behind a WebSocket server, the relay on
// its workers (server/relay_workers.h: each an ENet server on a port of its
// own and a thread running its network and matches), and one thread that
// runs the matchmaking.

#include <atomic>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

#include "server/enet_relay.h"
#include "server/online_host.h"
#include "server/relay_workers.h"
#include "server/ws_server.h"

namespace server {

struct NetworkServerOptions {
  std::string address = "127.0.0.1";
  int port = 0;        // requests; 0: any free port
  int relayPort = -1;  // the first worker's; -1: port + 1 (any free port when port is 0)
  std::size_t relayWorkers = 4;  // worker k listens on relayPort + k
  std::filesystem::path dataDir;  // holds backend.sqlite
  std::string deviceKey;          // the device ids' hash key (BackendOptions::deviceKey)
  std::string deviceKeyFile;      // where it is kept, named in the errors about it
  HashStrength hashStrength = HashStrength::Interactive;
  SessionLimits sessions;  // BackendOptions of the same names
  SignInLimits signIns;
  WebSocketServerOptions requests;  // its address and port are the ones above
  RelayServerOptions relay;         // likewise
  RelayOptions matches;
  MatchmakingRules matchmaking;
  // The goods, the store's package and the vendors' stand-ins that sign here
  // (BackendOptions of the same names).
  nlohmann::json catalog;
  std::string storePackageId = "com.korvane.glorp";
  std::shared_ptr<const VendorSigner> storeStandIn, adStandIn;
};

class NetworkServer {
 public:
  // Nothing (logged) when the store cannot open or a port cannot be bound.
  static std::unique_ptr<NetworkServer> Start(NetworkServerOptions options);
  ~NetworkServer();

  int Port() const { return requests_->Port(); }
  // The first relay worker's port; it serves the host's relay.
  int RelayPort() const { return relayPort_; }
  OnlineHost& Host() { return *host_; }
  RelayWorkers& Relays() { return *relays_; }
  void Stop();

 private:
  NetworkServer() = default;
  void RunMatchmaking();

  std::unique_ptr<OnlineHost> host_;
  std::unique_ptr<WebSocketServer> requests_;
  std::unique_ptr<RelayWorkers> relays_;
  int relayPort_ = 0;
  std::atomic<bool> stop_{false};
  std::thread matchmaking_;
};

}  // namespace server
