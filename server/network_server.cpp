#include "server/network_server.h"

#include <chrono>
#include <system_error>

#include "server/server_log.h"

namespace server {

std::unique_ptr<NetworkServer> NetworkServer::Start(NetworkServerOptions options) {
  std::error_code ec;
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
  options.relay.port = options.relayPort >= 0 ? options.relayPort : options.port == 0 ? 0 : options.port + 1;
  server->relay_ = std::make_unique<ENetRelayServer>(server->host_->Relay(), options.relay);
  if (!server->relay_->Start()) return nullptr;
  server->relayPort_ = server->relay_->Port();
  server->host_->Matchmaker().SetRelayPort(server->relayPort_);

  WebSocketServer* requests = server->requests_.get();
  server->host_->Backend().SetMessageSink(
      [requests](const std::string& player, const nlohmann::json& message) { requests->Push(player, message); });
  server->realtime_ = std::thread([s = server.get()] { s->RunRealtime(); });
  return server;
}

NetworkServer::~NetworkServer() { Stop(); }

void NetworkServer::Stop() {
  stop_ = true;
  if (realtime_.joinable()) realtime_.join();
  if (requests_) requests_->Stop();
  if (host_) host_->Backend().SetMessageSink(nullptr);
}

// The relay's network, its matches and the matchmaking, all on this thread.
void NetworkServer::RunRealtime() {
  using Clock = std::chrono::steady_clock;
  constexpr auto kTick = std::chrono::milliseconds(10);
  auto nextTick = Clock::now();
  while (!stop_) {
    relay_->Service(1);
    if (Clock::now() >= nextTick) {
      host_->Matchmaker().Tick();
      relay_->Tick();
      nextTick = Clock::now() + kTick;
    }
  }
}

}  // namespace server
