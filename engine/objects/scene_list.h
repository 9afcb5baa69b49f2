#pragma once
// The scenes of one world: the build list, the loaded scenes, the scene
// objects marked to survive loads, and the loads themselves. A load is
// carried out by the frame loop at the end of a frame: the new scene becomes
// active, every object outside it and the persistent scene is destroyed,
// then its builder makes its objects and SceneLoaded is raised.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/time/routine.h"
#include "engine/objects/signal.h"

namespace engine {

class GameObject;
class World;

class Scene {
 public:
  const std::string& name() const { return name_; }
  const std::string& path() const { return path_; }
  int buildIndex() const { return buildIndex_; }
  bool isLoaded() const { return loaded_; }
  std::vector<GameObject*> GetRootGameObjects() const;

 private:
  friend class SceneList;
  World* world_ = nullptr;
  std::string name_;
  std::string path_;
  int buildIndex_ = -1;
  bool loaded_ = false;
};

// Builds a scene's objects when it is loaded.
using SceneBuilder = std::function<void(Scene&)>;

// A background scene load. Progress climbs to 0.9 over a few frames and
// stays there while activation is held; once allowed, the scene switches at
// the end of a frame and the operation is done.
class SceneLoadOperation final : public AsyncOperation {
 public:
  bool IsDone() const override { return done_; }
  float Progress() const override { return progress_; }
  bool allowSceneActivation = true;
  const std::string& sceneName() const { return name_; }

 private:
  friend class SceneList;
  std::string name_;
  int buildIndex_ = -1;
  float progress_ = 0;
  bool done_ = false;
};

class SceneList {
 public:
  explicit SceneList(World& world);
  SceneList(const SceneList&) = delete;
  SceneList& operator=(const SceneList&) = delete;

  // Scenes of the build, in build-index order.
  int AddSceneToBuild(std::string name, SceneBuilder builder);
  int SceneCountInBuild() const { return static_cast<int>(build_.size()); }
  std::string SceneNameAt(int buildIndex) const;
  int BuildIndexOf(std::string_view name) const;
  // Loads a scene at the end of the current frame (or on the next Step
  // when called between frames). False, with an error logged, for a scene
  // not in the build.
  bool LoadScene(std::string_view name);
  bool LoadScene(int buildIndex);
  // Starts a background load; nullptr (with an error logged) for a name
  // that is not in the build.
  std::shared_ptr<SceneLoadOperation> LoadSceneAsync(std::string_view name);
  // Frames a background load takes to reach 0.9 (at least 1).
  void SetBackgroundLoadFrames(int frames) { loadFrames_ = frames < 1 ? 1 : frames; }

  Scene& ActiveScene() { return *active_; }
  Scene& PersistentScene() { return persistent_; }
  // Raised after a scene is loaded, with the scene.
  Signal<const Scene&>& SceneLoaded() { return sceneLoaded_; }

  // Keeps a root object (and its children) across scene loads.
  void DontDestroyOnLoad(GameObject* object);

  // For the frame loop: a load asked for by LoadScene, then the background
  // loads' progress (one scene switch per frame).
  void LoadPending();
  void AdvanceAsyncLoads();

 private:
  void Load(int buildIndex);

  World& world_;
  struct BuildEntry {
    std::string name;
    SceneBuilder builder;
  };
  std::vector<BuildEntry> build_;
  std::vector<std::unique_ptr<Scene>> scenes_;
  Scene* active_ = nullptr;
  Scene persistent_;
  std::optional<int> pendingLoad_;
  std::vector<std::shared_ptr<SceneLoadOperation>> asyncLoads_;
  int loadFrames_ = 3;
  Signal<const Scene&> sceneLoaded_;
};

}  // namespace engine
