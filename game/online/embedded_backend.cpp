#include "game/online/embedded_backend.h"

#include "engine/log.h"
#include "platform/device_id.h"
#include "platform/secure_key_store.h"
#include "server/server_log.h"

namespace Net {

namespace {

constexpr const char* kDeviceKeyAlias = "backend_device_ids";

// The backend's lines go to the game's log.
void ForwardBackendLog() {
  server::Log::SetSink([](server::LogLevel level, std::string_view message) {
    switch (level) {
      case server::LogLevel::Info: engine::Log::Info(message); break;
      case server::LogLevel::Warning: engine::Log::Warning(message); break;
      case server::LogLevel::Error: engine::Log::Error(message); break;
    }
  });
}

}  // namespace

std::unique_ptr<EmbeddedBackend> EmbeddedBackend::Start(const std::filesystem::path& appDataFolder,
                                                        server::BackendOptions options) {
  ForwardBackendLog();
  std::error_code ec;
  std::filesystem::create_directories(appDataFolder, ec);
  // The folder holds the accounts, the device id and the keys: its owner's alone.
  if (!ec) std::filesystem::permissions(appDataFolder, std::filesystem::perms::owner_all, ec);
  if (ec) {
    engine::Log::Error("EmbeddedBackend: cannot make " + appDataFolder.string() + " owner-only: " + ec.message());
    return nullptr;
  }
  // The device ids' hash key is kept apart from the accounts, in the device's key store.
  const auto key = platform::SecureKeyStore(appDataFolder / "keys").GetOrCreateKey(kDeviceKeyAlias);
  if (!key) {
    engine::Log::Error("EmbeddedBackend: no device key could be kept under " + appDataFolder.string());
    return nullptr;
  }
  options.deviceKey.assign(reinterpret_cast<const char*>(key->data()), key->size());
  options.databasePath = (appDataFolder / "backend.sqlite").string();
  std::unique_ptr<EmbeddedBackend> backend(new EmbeddedBackend());
  backend->folder_ = appDataFolder;
  backend->service_ = server::BackendService::Open(std::move(options));
  if (!backend->service_) return nullptr;
  server::BackendService* service = backend->service_.get();
  backend->transport_ = std::make_shared<platform::InProcessTransport>(
      [service](std::string_view request) { return service->HandleText(request); });
  std::weak_ptr<platform::InProcessTransport> transport = backend->transport_;
  service->SetMessageSink([transport](const std::string& playerId, const nlohmann::json& message) {
    if (auto t = transport.lock())
      t->Push(playerId, message.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
  });
  return backend;
}

EmbeddedBackend::~EmbeddedBackend() {
  if (service_) service_->SetMessageSink(nullptr);
}

void EmbeddedBackend::Connect(platform::BackendClient& client) {
  client.SetDeviceId(platform::LoadOrCreateDeviceId(folder_));
  client.SetTransport(transport_);
}

}  // namespace Net
