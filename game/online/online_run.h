#pragma once
// The backend client's side of a headless run, as the match runner and the
// protocol demonstration have it: the backend (the one in this process, or
// a glorp-server's), then the record and the backend client's manager on a
// root object of their own. Closing takes those down and leaves the client
// unconnected; the backend in this process goes with the object.

#include <memory>
#include <optional>
#include <string>

#include "game/online/embedded_backend.h"
#include "game/online/network_backend.h"

namespace Data {
class DataManager;
}
namespace engine {
class GameObject;
}

namespace Net {

class GameSparksManager;

struct OnlineRunOptions {
  std::optional<ServerAddress> server;  // none: the backend in this process
  server::BackendOptions backend;
  server::MatchmakingRules matchmaking;
  server::RelayOptions relay;
  std::string root = "OnlineRun";  // the name of the services' object
};

class OnlineRun {
 public:
  // Nothing when the backend in this process cannot start (it logs why).
  static std::unique_ptr<OnlineRun> Start(OnlineRunOptions options);
  ~OnlineRun();
  OnlineRun(const OnlineRun&) = delete;
  OnlineRun& operator=(const OnlineRun&) = delete;

  Data::DataManager& Record() const { return *data_; }
  GameSparksManager& Manager() const { return *manager_; }
  // The manager and the record go, and the client is left unconnected; the
  // backend in this process stays until this object goes. Once only.
  void Close();

 private:
  OnlineRun() = default;

  std::unique_ptr<EmbeddedBackend> embedded_;
  engine::GameObject* root_ = nullptr;
  Data::DataManager* data_ = nullptr;
  GameSparksManager* manager_ = nullptr;
  bool closed_ = false;
};

}  // namespace Net
