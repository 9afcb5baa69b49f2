#pragma once
// The game's services for a run, a demonstration or a test, for as long as
// this lives: in order, the backend the client talks to (the one in this
// process, a glorp-server's, or a transport given), the way real-time
// sessions reach a relay, then on an object of their own the record
// (DataManager) and the backend client's manager (GameSparksManager), each
// put in its field of MainGame. Closing removes them in reverse: the manager
// signs out while it is still the game's, the fields get back what they held,
// the object goes, and the client is left unconnected; the backend in this
// process goes last, with the scope. A moved-from scope removes nothing.
//
// The game's own root adds its services at start-up in its fixed order
// (MainGame::AddServices) and needs none of this.

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "engine/objects/game_object.h"
#include "game/foundation/service_fields.h"
#include "game/online/embedded_backend.h"
#include "game/online/network_backend.h"
#include "platform/rt_session.h"

namespace Data {
class DataManager;
}

namespace Net {

class GameSparksManager;

class GameServices {
 public:
  enum class Make {
    No,
    Yes,
    UnlessInstalled,  // the one in MainGame's field when there is one, else one of the scope's own
  };

  struct Options {
    // A glorp-server's backend when named; else the one in this process,
    // unless `embedded` is off.
    std::optional<ServerAddress> server;
    bool embedded = true;
    // The backend's and the device id's folder; empty: the application-data folder.
    std::filesystem::path folder;
    server::BackendOptions backend;
    server::MatchmakingRules matchmaking;
    server::RelayOptions relay;
    // Requests go to this transport instead of a backend's (a test's own,
    // or one standing in front of another scope's backend).
    std::shared_ptr<platform::Transport> transport;
    // Real-time sessions open through this instead of the backend's relay.
    platform::RTConnectionFactory connections;
    Make record = Make::Yes;
    Make manager = Make::Yes;
    // The manager's clock becomes the dog model's, as the root hands it over.
    bool backendClock = false;
    std::string root = "Services";  // the name of the services' object
  };

  // Nothing when the backend in this process cannot start (it logs why).
  static std::optional<GameServices> Start(Options options);

  GameServices() = default;  // holds nothing
  ~GameServices();
  GameServices(GameServices&& other) noexcept;
  GameServices& operator=(GameServices&& other) noexcept;
  GameServices(const GameServices&) = delete;
  GameServices& operator=(const GameServices&) = delete;

  // Only while the scope has one.
  Data::DataManager& Record() const { return *data_; }
  GameSparksManager& Manager() const { return *manager_; }
  // The backend in this process, when the scope started one.
  EmbeddedBackend* Backend() const { return embedded_.get(); }
  // The services' object, to put more services on (none without a record or manager of its own).
  engine::GameObject* Root() const { return root_.Get(); }
  // More of MainGame's fields, put back with the scope's own.
  Comp::ServiceFields& Fields() { return fields_; }

  // Everything but the backend in this process goes, in reverse order. Once only.
  void Close();

 private:
  void Take(GameServices& other);

  std::unique_ptr<EmbeddedBackend> embedded_;
  bool transport_ = false;    // the client's transport is the scope's
  bool connections_ = false;  // and so is the way to a relay
  engine::Ref<engine::GameObject> root_;
  Data::DataManager* data_ = nullptr;
  GameSparksManager* manager_ = nullptr;
  engine::Ref<GameSparksManager> ownManager_;  // the manager the scope made
  Comp::ServiceFields fields_;
  bool open_ = false;
};

}  // namespace Net
