/*
 * Brings up the online host, then the WebSocket server for requests, then the relay workers, and
 * last a thread that ticks the matchmaker. Each stage builds on the ones before it, and a failure
 * on the way returns null, leaving the destructor to stop whatever already runs.
 */
#include "server/network_server.h"

#include <chrono>
#include <system_error>

#include "server/server_log.h"

namespace server {

std::unique_ptr<NetworkServer> NetworkServer::Start(NetworkServerOptions options) {
  std::error_code ec;
  // A folder that already exists is no error: ec is set only when it cannot be made.
  std::filesystem::create_directories(options.dataDir, ec);
  if (ec) {
    Log::Error("NetworkServer: cannot make " + options.dataDir.string() + ": " + ec.message());
    return nullptr;
  }
  std::unique_ptr<NetworkServer> server(new NetworkServer());
  OnlineHostOptions host;
  host.backend.databasePath = (options.dataDir / "backend.sqlite").string();
  host.backend.hashStrength = options.hashStrength;
  host.backend.sessions = options.sessions;
  host.backend.signIns = options.signIns;
  host.backend.deviceKey = std::move(options.deviceKey);
  host.backend.deviceKeyFile = options.deviceKeyFile;
  host.backend.catalog = std::move(options.catalog);
  host.backend.storePackageId = options.storePackageId;
  host.backend.storeStandIn = options.storeStandIn;
  host.backend.adStandIn = options.adStandIn;
  host.relay = options.matches;
  host.matchmaking = options.matchmaking;
  server->host_ = OnlineHost::Open(std::move(host));
  if (!server->host_) return nullptr;

  options.requests.address = options.relay.address = options.address;
  options.requests.port = options.port;
  server->requests_ = std::make_unique<WebSocketServer>(server->host_->Backend(), options.requests);
  if (!server->requests_->Start()) return nullptr;
  RelayWorkersOptions relays;
  relays.workers = options.relayWorkers;
  relays.server = options.relay;
  // With relayPort at -1, port 9000 gives 9001, while port 0 stays 0 and lets the system choose;
  // hence the bound port is read back below.
  relays.server.port = options.relayPort >= 0 ? options.relayPort : options.port == 0 ? 0 : options.port + 1;
  relays.relay = options.matches;
  relays.listener = &server->host_->Backend();
  server->relays_ = RelayWorkers::Start(server->host_->Relay(), std::move(relays));
  if (!server->relays_) return nullptr;
  server->relayPort_ = server->relays_->Port(0);
  server->host_->Matchmaker().SetRelayPort(server->relayPort_);
  server->host_->Matchmaker().SetPlacement(
      [relays = server->relays_.get()](const std::vector<std::string>& ids) { return relays->CreateMatch(ids); });

  WebSocketServer* requests = server->requests_.get();
  server->host_->Backend().SetMessageSink(
      [requests](const std::string& player, const nlohmann::json& message) { requests->Push(player, message); });
  // Started last, so the first tick already finds the relay port, the placement and the message
  // sink set.
  server->matchmaking_ = std::thread([s = server.get()] { s->RunMatchmaking(); });
  return server;
}

NetworkServer::~NetworkServer() { Stop(); }

// Also runs on a half-started server, hence the checks. The matchmaking thread is joined first
// because its ticks can reach the relay workers and the request server; the sink goes last, before
// the server it points to is destroyed.
void NetworkServer::Stop() {
  stop_ = true;
  if (matchmaking_.joinable()) matchmaking_.join();
  if (relays_) relays_->Stop();
  if (requests_) requests_->Stop();
  if (host_) host_->Backend().SetMessageSink(nullptr);
}

void NetworkServer::RunMatchmaking() {
  constexpr auto kTick = std::chrono::milliseconds(10);
  while (!stop_) {
    host_->Matchmaker().Tick();
    std::this_thread::sleep_for(kTick);
  }
}

}  // namespace server
