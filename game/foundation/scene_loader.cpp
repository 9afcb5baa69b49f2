/*
 * A load runs as a routine spread over frames: LoadScene checks the request and starts it,
 * LoadSceneAsync holds the switch back, announces the loading screen and at last allows the
 * switch, and OnSceneLoaded withdraws the screen. The engine's load operation is the shared state:
 * until it is done, IsLoading makes LoadScene turn down further requests. Callers poll one
 * LoadingInfo, which successive loads reuse.
 */
#include "game/foundation/scene_loader.h"

#include <algorithm>

#include "engine/app/log.h"
#include "engine/time/time.h"
#include "framework/core/notifications.h"
#include "game/foundation/scenes_names.h"
#include "game/foundation/used_events.h"

void SceneLoader::Initialize(const Zelvo::Parameters& parameters) {
  Manager::Initialize(parameters);
  info = std::make_shared<LoadingInfo>();
  // A repeated Initialize keeps the existing connection.
  if (!sceneLoaded_.Connected())
    sceneLoaded_ = engine::World::Get().SceneLoaded().Connect(
        this, [this](const engine::Scene& scene) { OnSceneLoaded(scene); });
}

void SceneLoader::DeInitialize() {
  Manager::DeInitialize();
  sceneLoaded_.Disconnect();
}

std::shared_ptr<const SceneLoader::LoadingInfo> SceneLoader::LoadScene(std::string_view levelName,
                                                                      float minTime) {
  if (!info) info = std::make_shared<LoadingInfo>();
  if (!ScenesNames::IsInBuild(levelName)) {
    engine::Log::Error("SceneLoader::LoadScene: \"" + std::string(levelName) +
                       "\" is not a scene of the build");
    return info;
  }
  if (IsLoading()) {
    engine::Log::Warning("SceneLoader::LoadScene: \"" + std::string(levelName) + "\" ignored while \"" +
                         info->levelName + "\" is loading");
    return info;
  }
  info->levelName = std::string(levelName);
  info->progress = 0;
  StartRoutine(LoadSceneAsync(std::string(levelName), minTime));
  return info;
}

engine::Routine SceneLoader::LoadSceneAsync(std::string levelName, float minTime) {
  operation_ = engine::World::Get().LoadSceneAsync(levelName);
  std::shared_ptr<engine::SceneLoadOperation> op = operation_;
  if (!op) co_return;  // the engine has logged why
  // Set before the first wait, or the scene could switch as soon as it is ready.
  op->allowSceneActivation = false;
  float t = 0;
  co_await engine::NextFrame{};

  while (op->Progress() < kReadyProgress || t < minTime) {
    // Progress 0.9 counts as full. With that reached and 0.5 s of a 1 s minimum gone, the smaller
    // share, 0.5, is reported.
    const float loaded = op->Progress() / 0.9f;
    info->progress = minTime > 0 ? std::min(loaded, t / minTime) : loaded;
    t += engine::Time::DeltaTime();
    co_await engine::NextFrame{};
  }
  Zelvo::Notifications<>::Invoke(UsedEvents::EnableLoadingScreen);
  t = engine::Time::DeltaTime();
  co_await engine::NextFrame{};

  while (t < kHoldSeconds) {
    t += engine::Time::DeltaTime();
    co_await engine::NextFrame{};
  }
  engine::Log::Info("SceneLoader::LoadSceneAsync::AllowSceneActivation");
  op->allowSceneActivation = true;
}

void SceneLoader::OnSceneLoaded(const engine::Scene& scene) {
  engine::Log::Info("SceneLoader::OnSceneLoaded");
  // The match scene stays covered: its arrival sends no event from here.
  if (scene.name() != ScenesNames::Gameplay())
    Zelvo::Notifications<>::Invoke(UsedEvents::DisableLoadingScreen);
}
