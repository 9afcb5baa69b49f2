#pragma once
// The backend running inside the game's own process: the service on its
// SQLite file under the application-data folder, joined to the client
// library through an in-process transport, with matchmaking and the relay
// beside it. Matchmaking and the relay run on the game's clock, stepped with
// the client's pump, so a match against computer dogs runs as fast as the
// frames do. The backend itself knows nothing of the game; this is the
// game's side of the joint. It also gives the backend its settings: the goods
// catalogue (assets "Backend/VirtualGoods"), the store's package, the
// rewarded-ad factors of the remote settings, and the public keys of the
// store and the ad network, whose signing runs here beside the backend (the
// store stand-in and the ad stand-in sign through it).

#include <filesystem>
#include <memory>
#include <optional>

#include "platform/backend_client.h"
#include "server/online_host.h"
#include "server/vendor_signature.h"

namespace Net {

// UTC when made plus the game time since: the clock of matchmaking and the
// relay inside the game, and of a backend that follows the game's frames.
std::shared_ptr<const server::Clock> GameTimeClock();

class EmbeddedBackend {
 public:
  // Opens "backend.sqlite" under the folder; nothing (and a log line) when it cannot.
  // The relay's options seed its matches (0: the system's random source).
  static std::unique_ptr<EmbeddedBackend> Start(const std::filesystem::path& appDataFolder,
                                                server::BackendOptions options = {},
                                                server::MatchmakingRules matchmaking = {},
                                                server::RelayOptions relay = {});
  ~EmbeddedBackend();

  // Points the client at this backend, gives it the folder's device id, and
  // sends real-time sessions to this relay.
  void Connect(platform::BackendClient& client);

  server::BackendService& Service() { return host_->Backend(); }
  server::OnlineHost& Host() { return *host_; }
  const std::shared_ptr<platform::InProcessTransport>& Transport() const { return transport_; }

 private:
  EmbeddedBackend() = default;

  std::filesystem::path folder_;
  std::shared_ptr<const server::VendorSigner> storeSigner_, adSigner_;
  std::shared_ptr<server::OnlineHost> host_;
  std::shared_ptr<platform::InProcessTransport> transport_;
};

}  // namespace Net
