/*
 * Builds a headless client in a fixed order: the backend connection, a root object, the data
 * manager, then the backend client's manager, with the last two published through MainGame's
 * static pointers. Close undoes this and runs either by hand or from the destructor, whichever
 * comes first.
 */
#include "game/online/online_run.h"

#include "engine/app/application.h"
#include "engine/objects/game_object.h"
#include "engine/objects/world.h"
#include "game/foundation/data_manager.h"
#include "game/foundation/main_game.h"
#include "game/online/game_sparks_manager.h"

namespace Net {

std::unique_ptr<OnlineRun> OnlineRun::Start(OnlineRunOptions options) {
  const auto folder = engine::Application::DataPath();
  platform::BackendClient& client = platform::BackendClient::Instance();
  std::unique_ptr<OnlineRun> run(new OnlineRun());
  if (options.server) {
    ConnectToServer(client, *options.server, folder);
  } else {
    run->embedded_ = EmbeddedBackend::Start(folder, std::move(options.backend), options.matchmaking, options.relay);
    if (!run->embedded_) return nullptr;
    run->embedded_->Connect(client);
  }
  run->root_ = engine::GameObject::Create(options.root);
  run->data_ = run->root_->AddComponent<Data::DataManager>();
  run->data_->Initialize({});
  Comp::MainGame::dataManager = run->data_;
  run->manager_ = run->root_->AddComponent<GameSparksManager>();
  run->manager_->Initialize({});
  Comp::MainGame::gamesparksManager = run->manager_;
  return run;
}

void OnlineRun::Close() {
  // A null root_ means Start gave up because the embedded backend failed, so the destructor has
  // nothing to take down.
  if (closed_ || !root_) return;
  closed_ = true;
  manager_->DeInitialize();
  // Both statics are cleared before the root is destroyed, so neither is left pointing at a
  // destroyed component.
  Comp::MainGame::gamesparksManager = nullptr;
  Comp::MainGame::dataManager = nullptr;
  engine::World::Get().DestroyImmediate(root_);
  platform::BackendClient::Instance().SetTransport(nullptr);
  platform::RTSession::SetConnectionFactory(nullptr);
}

OnlineRun::~OnlineRun() { Close(); }

}  // namespace Net
