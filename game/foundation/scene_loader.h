#pragma once
// The scene-loading service: loads one scene in the background, holds it
// back until a minimum time has passed, announces the loading screen
// ("EnableLoadingScreen") shortly before the switch and withdraws it
// ("DisableLoadingScreen") once the new scene is up. One load at a time: a
// request during a load, or for a name not in the build, is logged and
// ignored.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "engine/time/routine.h"
#include "engine/objects/world.h"
#include "framework/core/manager.h"

class SceneLoader : public Zelvo::Manager {
 public:
  struct LoadingInfo {
    std::string levelName;
    float progress = 0;
  };

  // Progress at which a held load counts as ready, and the hold before the switch.
  static constexpr float kReadyProgress = 0.89f;
  static constexpr float kHoldSeconds = 0.9f;

  // Parameters are not read.
  void Initialize(const Zelvo::Parameters& parameters) override;
  void DeInitialize() override;

  std::shared_ptr<const LoadingInfo> LoadScene(std::string_view levelName, float minTime);

  float CurrentLoadingProgress() const { return info ? info->progress : 0; }
  std::string CurrentLoadingSceneName() const { return info ? info->levelName : std::string(); }
  bool IsLoading() const { return operation_ && !operation_->IsDone(); }

 private:
  engine::Routine LoadSceneAsync(std::string levelName, float minTime);
  void OnSceneLoaded(const engine::Scene& scene);

  std::shared_ptr<LoadingInfo> info;
  std::shared_ptr<engine::SceneLoadOperation> operation_;
  engine::Connection sceneLoaded_;
};
