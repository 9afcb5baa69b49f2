#pragma once
// The world: owns every scene object, runs the frame loop, routines,
// delayed calls, deferred destroys and scene loads.
//
// One Step() is one frame:
//   physics steps (fixed step from an accumulator) with FixedUpdate, then
//   the physics step's trigger and collision events,
//   Update, routines, delayed calls, LateUpdate, post-render,
//   end-of-frame routines, deferred destroys, then a pending scene load.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/game_object.h"
#include "engine/lifecycle.h"
#include "engine/phase_list.h"
#include "engine/routine.h"
#include "engine/signal.h"

namespace engine {

class Camera;

class Scene {
 public:
  const std::string& name() const { return name_; }
  const std::string& path() const { return path_; }
  int buildIndex() const { return buildIndex_; }
  bool isLoaded() const { return loaded_; }
  std::vector<GameObject*> GetRootGameObjects() const;

 private:
  friend class World;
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
  friend class World;
  std::string name_;
  int buildIndex_ = -1;
  float progress_ = 0;
  bool done_ = false;
};

struct RunOptions {
  std::int64_t maxFrames = -1;  // -1: until quit or time is up
  double maxSeconds = -1;       // of game time; -1: no limit
  bool realTime = false;        // sleep to the target frame rate
  // Polled once per frame: set from a signal handler to stop cleanly.
  const std::atomic<bool>* stop = nullptr;
};

class World {
 public:
  static World& Get();

  // One frame of the configured length (1 / target frame rate).
  void Step();
  // One frame of the given unscaled length in seconds.
  void Step(float unscaledDelta);
  // Steps until quit, or the frame or time limit. Returns frames run.
  std::int64_t Run(const RunOptions& options);

  // Scenes of the build, in build-index order.
  int AddSceneToBuild(std::string name, SceneBuilder builder);
  int SceneCountInBuild() const { return static_cast<int>(build_.size()); }
  std::string SceneNameAt(int buildIndex) const;
  int BuildIndexOf(std::string_view name) const;
  // Loads a scene at the end of the current frame (or on the next Step
  // when called between frames). False for a name not in the build.
  bool LoadScene(std::string_view name);
  bool LoadScene(int buildIndex);
  // Starts a background load; nullptr (with an error logged) for a name
  // that is not in the build.
  std::shared_ptr<SceneLoadOperation> LoadSceneAsync(std::string_view name);
  // Frames a background load takes to reach 0.9 (at least 1).
  void SetBackgroundLoadFrames(int frames) { loadFrames_ = frames < 1 ? 1 : frames; }
  Scene& ActiveScene() { return *active_; }
  Scene& PersistentScene() { return persistent_; }
  // Raised after a scene is loaded, with the scene and its build index.
  Signal<const Scene&>& SceneLoaded() { return sceneLoaded_; }

  // Keeps a root object (and its children) across scene loads.
  void DontDestroyOnLoad(GameObject* object);

  // Deferred to the end of the frame, or after delay seconds of game time.
  void Destroy(Object* object, float delay = 0);
  void DestroyImmediate(Object* object);

  // Application pause (true) and resume (false), as the platform reports.
  void SetPaused(bool paused);
  bool IsPaused() const { return paused_; }
  // Calls OnApplicationQuit on every component and stops Run.
  void Quit();
  bool QuitRequested() const { return quitRequested_; }

  // Every live object, in creation order.
  std::vector<GameObject*> AllObjects() const;
  template <class T>
  std::vector<T*> FindObjectsOfType(bool includeInactive = false) const {
    std::vector<T*> out;
    for (Component* c : behaviours_) {
      if (!c || c->destroyed_) continue;
      if (auto* t = dynamic_cast<T*>(c)) {
        if (includeInactive || c->IsActiveAndEnabled()) out.push_back(t);
      }
    }
    return out;
  }
  template <class T>
  T* FindObjectOfType(bool includeInactive = false) const {
    auto all = FindObjectsOfType<T>(includeInactive);
    return all.empty() ? nullptr : all.front();
  }

  // Cameras register so their objects receive OnPostRender.
  void RegisterCamera(Camera* camera);
  void UnregisterCamera(Camera* camera);
  const std::vector<Camera*>& Cameras() const { return cameras_; }

  // Runs after each physics step's FixedUpdate (trigger and contact events).
  Signal<>& PhysicsStepped() { return physicsStepped_; }

  std::size_t RoutineCount() const;

 private:
  friend class GameObject;
  friend class Component;
  friend class Lifecycle;

  World();

  struct RunningRoutine {
    std::uint64_t id;
    ObjectId owner;
    Component* ownerPtr;
    Routine::Handle handle;
    bool stopRequested = false;
    bool running = false;
  };
  struct PendingInvoke {
    ObjectId owner;
    Component* ownerPtr;
    std::string name;
    double fireAt;
    float period;  // < 0: once
    bool cancelled = false;
  };
  struct TimedDestroy {
    ObjectId target;
    double at;
  };
  enum class Phase { Update, Fixed, EndOfFrame };

  GameObject* NewObject(std::string name);
  void Register(Component* c);
  void Unregister(Component* c);
  void QueueStart(Component* c);
  void RunPendingStarts();
  void RunPhase(PhaseList& list, const Hook<>& hook, int slot);
  void FixedSteps();
  void ResumeRoutines(Phase phase);
  bool Ready(const RunningRoutine& r, Phase phase) const;
  void Resume(RunningRoutine& r);
  void RunInvokes();
  void ProcessDestroys();
  void DestroyObjectNow(GameObject* go);
  void DestroyComponentNow(Component* c);
  void DisableTree(GameObject* go);
  void OnDestroyTree(GameObject* go);
  void FreeTree(GameObject* go);
  void DoLoadScene(int buildIndex);
  void AdvanceAsyncLoads();
  void Compact();

  // Components of objects (routines, invokes) — called by Component.
  RoutineHandle StartRoutine(Component* owner, Routine routine);
  void StopRoutine(Component* owner, RoutineHandle handle);
  void StopAllRoutines(const Component* owner);
  void AddInvoke(Component* owner, std::string name, float delay, float period);
  void CancelInvoke(const Component* owner, std::string_view name, bool all);
  bool IsInvoking(const Component* owner, std::string_view name) const;

  std::vector<std::unique_ptr<GameObject>> objects_;
  std::vector<Component*> behaviours_;  // every component, in the order added
  PhaseList fixedUpdates_{Component::kFixedSlot};
  PhaseList updates_{Component::kUpdateSlot};
  PhaseList lateUpdates_{Component::kLateSlot};
  PhaseList everyComponent_{Component::kEverySlot};
  std::vector<Component*> pendingStart_;
  std::vector<std::unique_ptr<RunningRoutine>> routines_;
  std::vector<PendingInvoke> invokes_;
  std::vector<ObjectId> deferredDestroys_;
  std::vector<TimedDestroy> timedDestroys_;
  std::vector<Camera*> cameras_;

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
  Signal<> physicsStepped_;

  double fixedAccumulator_ = 0;
  std::uint64_t lastRoutineId_ = 0;
  bool paused_ = false;
  bool quitRequested_ = false;
  bool compactNeeded_ = false;
};

// Shorthands for the world's destroy operations.
inline void Destroy(Object* object, float delay = 0) { World::Get().Destroy(object, delay); }
inline void DestroyImmediate(Object* object) { World::Get().DestroyImmediate(object); }
inline void DontDestroyOnLoad(GameObject* object) { World::Get().DontDestroyOnLoad(object); }

}  // namespace engine
