#pragma once
// The backend running inside the game's own process: the service on its
// SQLite file under the application-data folder, joined to the client
// library through an in-process transport. The backend itself knows nothing
// of the game; this is the game's side of the joint.

#include <filesystem>
#include <memory>

#include "platform/backend_client.h"
#include "server/backend_service.h"

namespace Net {

class EmbeddedBackend {
 public:
  // Opens "backend.sqlite" under the folder; nothing (and a log line) when it cannot.
  static std::unique_ptr<EmbeddedBackend> Start(const std::filesystem::path& appDataFolder,
                                                server::BackendOptions options = {});
  ~EmbeddedBackend();

  // Points the client at this backend and gives it the folder's device id.
  void Connect(platform::BackendClient& client);

  server::BackendService& Service() { return *service_; }
  const std::shared_ptr<platform::InProcessTransport>& Transport() const { return transport_; }

 private:
  EmbeddedBackend() = default;

  std::filesystem::path folder_;
  std::unique_ptr<server::BackendService> service_;
  std::shared_ptr<platform::InProcessTransport> transport_;
};

}  // namespace Net
