/*
 * Runs the backend inside the process. Start prepares a data folder, opens the service on a
 * database file there and joins it to an in-process transport. Requests go from the transport into
 * HandleText, and the service's own messages come back through a sink that pushes them to the
 * transport. Connect gives a client that transport and a device id.
 */
#include "server/embedded_backend.h"

#include "engine/log.h"
#include "platform/device_id.h"

namespace server {

std::unique_ptr<EmbeddedBackend> EmbeddedBackend::Start(const std::filesystem::path& appDataFolder,
                                                        BackendOptions options) {
  std::error_code ec;
  std::filesystem::create_directories(appDataFolder, ec);
  if (ec) {
    engine::Log::Error("EmbeddedBackend: cannot make " + appDataFolder.string() + ": " + ec.message());
    return nullptr;
  }
  options.databasePath = (appDataFolder / "backend.sqlite").string();
  std::unique_ptr<EmbeddedBackend> backend(new EmbeddedBackend());
  backend->folder_ = appDataFolder;
  backend->service_ = BackendService::Open(std::move(options));
  if (!backend->service_) return nullptr;
  BackendService* service = backend->service_.get();
  backend->transport_ = std::make_shared<platform::InProcessTransport>(
      [service](std::string_view request) { return service->HandleText(request); });
  // Held weakly, so the sink does not keep the transport alive; a message that finds it gone is
  // dropped.
  std::weak_ptr<platform::InProcessTransport> transport = backend->transport_;
  service->SetMessageSink([transport](const std::string& playerId, const nlohmann::json& message) {
    if (auto t = transport.lock()) t->Push(playerId, message.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
  });
  return backend;
}

EmbeddedBackend::~EmbeddedBackend() {
  // Null when Open failed and Start threw the half-built backend away.
  if (service_) service_->SetMessageSink(nullptr);
}

void EmbeddedBackend::Connect(platform::BackendClient& client) {
  client.SetDeviceId(platform::LoadOrCreateDeviceId(folder_));
  client.SetTransport(transport_);
}

}  // namespace server
