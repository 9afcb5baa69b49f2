/*
 * Adds and removes the game's backend client together with one process-wide embedded backend.
 * Adding starts that backend on first use and keeps it for later calls; removing takes the manager
 * away first, then disconnects the client library, then destroys the backend.
 */
#include "game/online/online_services.h"

#include <memory>

#include "engine/app/application.h"
#include "engine/app/log.h"
#include "framework/core/game.h"
#include "game/online/game_sparks_manager.h"
#include "game/online/embedded_backend.h"

namespace Net {

namespace {

// After a failed start the pointer stays null, so the next add tries again.
std::unique_ptr<Net::EmbeddedBackend>& Embedded() {
  static std::unique_ptr<Net::EmbeddedBackend> backend;
  return backend;
}

}  // namespace

GameSparksClient* AddEmbeddedGameSparksManager() {
  if (!Zelvo::Game::Instance()) {
    engine::Log::Error("AddEmbeddedGameSparksManager: there is no root object");
    return nullptr;
  }
  auto& backend = Embedded();
  if (!backend) backend = Net::EmbeddedBackend::Start(engine::Application::DataPath());
  if (backend)
    backend->Connect(platform::BackendClient::Instance());
  else
    engine::Log::Error("AddEmbeddedGameSparksManager: the embedded backend did not start; the game plays offline");
  return Zelvo::Game::AddManager<GameSparksManager>();
}

void RemoveEmbeddedGameSparksManager() {
  Zelvo::Game::RemoveManager<GameSparksManager>();
  if (Embedded()) {
    platform::BackendClient::Instance().SetTransport(nullptr);
    Embedded().reset();
  }
}

}  // namespace Net
