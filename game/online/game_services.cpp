/*
 * Installs a set of game services and removes it again through one movable scope. Start notes in
 * flags and references what it put in place itself, and Close goes by those notes, so borrowed
 * services stay. The destructor and the move assignment both run Close before they release the
 * embedded backend.
 */
#include "game/online/game_services.h"

#include <utility>

#include "engine/app/application.h"
#include "engine/objects/world.h"
#include "game/foundation/data_manager.h"
#include "game/foundation/main_game.h"
#include "game/online/game_sparks_manager.h"

namespace Net {

std::optional<GameServices> GameServices::Start(Options options) {
  const auto folder = options.folder.empty() ? engine::Application::DataPath() : options.folder;
  platform::BackendClient& client = platform::BackendClient::Instance();
  GameServices s;
  // Set before anything is installed, so the early return below still ends in Close when s is
  // destroyed.
  s.open_ = true;
  // The first match wins: a given transport, then a named server, then the embedded backend. A
  // transport alone leaves connections_ false, so Close does not touch the session factory.
  if (options.transport) {
    client.SetTransport(std::move(options.transport));
    s.transport_ = true;
  } else if (options.server) {
    ConnectToServer(client, *options.server, folder);
    s.transport_ = s.connections_ = true;
  } else if (options.embedded) {
    s.embedded_ = EmbeddedBackend::Start(folder, std::move(options.backend), options.matchmaking, options.relay);
    if (!s.embedded_) return std::nullopt;
    s.embedded_->Connect(client);
    s.transport_ = s.connections_ = true;
  }
  if (options.connections) {
    platform::RTSession::SetConnectionFactory(std::move(options.connections));
    s.connections_ = true;
  }

  // Made on first use, so a scope that borrows both services has no object.
  auto object = [&] {
    if (!s.root_) s.root_ = engine::GameObject::Create(options.root);
    return s.root_.Get();
  };
  if (options.record == Make::UnlessInstalled) s.data_ = Comp::MainGame::dataManager;
  if (options.record != Make::No && !s.data_) {
    s.data_ = object()->AddComponent<Data::DataManager>();
    s.data_->Initialize({});
    s.fields_.Set(Comp::MainGame::dataManager, s.data_);
  }
  if (options.manager == Make::UnlessInstalled)
    s.manager_ = dynamic_cast<GameSparksManager*>(Comp::MainGame::gamesparksManager);
  if (options.manager != Make::No && !s.manager_) {
    s.manager_ = object()->AddComponent<GameSparksManager>();
    s.manager_->Initialize({});
    // A borrowed manager is not noted here, so Close does not sign it out.
    s.ownManager_ = s.manager_;
    s.fields_.Set(Comp::MainGame::gamesparksManager, s.manager_);
  }
  if (options.backendClock && s.manager_) s.fields_.BackendClock(s.manager_);
  return s;
}

void GameServices::Close() {
  if (!open_) return;
  open_ = false;
  if (GameSparksManager* manager = ownManager_.Get()) manager->DeInitialize();
  fields_.Restore();
  if (engine::GameObject* root = root_.Get()) engine::World::Get().DestroyImmediate(root);
  root_.Reset();
  ownManager_.Reset();
  data_ = nullptr;
  manager_ = nullptr;
  // Both are cleared to null; a value set before this scope does not come back.
  if (connections_) platform::RTSession::SetConnectionFactory(nullptr);
  if (transport_) platform::BackendClient::Instance().SetTransport(nullptr);
  connections_ = transport_ = false;
}

GameServices::~GameServices() {
  Close();
  embedded_.reset();
}

GameServices::GameServices(GameServices&& other) noexcept { Take(other); }

GameServices& GameServices::operator=(GameServices&& other) noexcept {
  if (this != &other) {
    Close();
    embedded_.reset();
    Take(other);
  }
  return *this;
}

// Callers pass an empty or just closed scope. Exchanging open_ for false makes a later Close of
// the other return at once.
void GameServices::Take(GameServices& other) {
  embedded_ = std::move(other.embedded_);
  transport_ = std::exchange(other.transport_, false);
  connections_ = std::exchange(other.connections_, false);
  root_ = std::exchange(other.root_, {});
  data_ = std::exchange(other.data_, nullptr);
  manager_ = std::exchange(other.manager_, nullptr);
  ownManager_ = std::exchange(other.ownManager_, {});
  fields_ = std::move(other.fields_);
  open_ = std::exchange(other.open_, false);
}

}  // namespace Net
