#pragma once
// The world: the frame loop over its parts, each in its own file: the
// object registry (object_registry.h), the scheduler of routines and
// delayed calls (scheduler.h) and the scene list (scene_list.h). Component
// lifecycles belong to Lifecycle (lifecycle.h).
//
// One Step() is one frame:
//   physics steps (fixed step from an accumulator): FixedUpdate, the
//   physics step with its trigger and collision events (the world's own
//   PhysicsScene), fixed routines, then the PhysicsStepped systems;
//   Update, routines, delayed calls, LateUpdate, the PostRender systems
//   (cameras), end-of-frame routines, deferred destroys, then a pending
//   scene load.
//
// World::Get() is the current world: the process's own, made on first use,
// unless another has been made current. A test can make a fresh one:
//
//   engine::World world;
//   auto current = world.MakeCurrent();
//
// Destroying an object tree costs time linear in its size: its objects are
// torn down once each, taken out of every list in O(1), and their memory is
// freed when the outermost engine call that may still hold them returns.

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/objects/game_object.h"
#include "engine/objects/lifecycle.h"
#include "engine/objects/object_registry.h"
#include "engine/time/phase_list.h"
#include "engine/time/routine.h"
#include "engine/objects/scene_list.h"
#include "engine/time/scheduler.h"
#include "engine/objects/signal.h"
#include "engine/time/time.h"

namespace engine {

class PhysicsScene;

struct RunOptions {
  std::int64_t maxFrames = -1;  // -1: until quit or time is up
  double maxSeconds = -1;       // of game time; -1: no limit
  bool realTime = false;        // sleep to the target frame rate
  // Polled once per frame: set from a signal handler to stop cleanly.
  const std::atomic<bool>* stop = nullptr;
};

class World {
 public:
  World();
  // Destroys every object it still holds (their hooks run) and ends its routines.
  ~World();
  World(const World&) = delete;
  World& operator=(const World&) = delete;

  static World& Get();

  // Keeps a world current while it lives, then restores the one before.
  class Current {
   public:
    Current(Current&& other) noexcept : previous_(other.previous_), active_(std::exchange(other.active_, false)) {}
    Current(const Current&) = delete;
    Current& operator=(const Current&) = delete;
    ~Current();

   private:
    friend class World;
    explicit Current(World* previous) : previous_(previous) {}
    World* previous_;
    bool active_ = true;
  };
  [[nodiscard]] Current MakeCurrent();

  // One frame of the configured length (1 / target frame rate).
  void Step();
  // One frame of the given unscaled length in seconds.
  void Step(float unscaledDelta);
  // Steps until quit, or the frame or time limit. Returns frames run.
  std::int64_t Run(const RunOptions& options);

  // The parts.
  ObjectRegistry& Objects() { return objects_; }
  const ObjectRegistry& Objects() const { return objects_; }
  Scheduler& Schedule() { return scheduler_; }
  SceneList& Scenes() { return scenes_; }
  const SceneList& Scenes() const { return scenes_; }
  const FrameTime& frameTime() const { return time_; }
  // The physics index and step (engine/physics_scene.h), made on first use.
  PhysicsScene& Physics();

  // Systems run at fixed points of the frame, in the order connected: after
  // each physics step's FixedUpdate (the physics step, then trigger and
  // contact events), and after LateUpdate (cameras' post-render).
  Signal<>& PhysicsStepped() { return physicsStepped_; }
  Signal<>& PostRender() { return postRender_; }

  // Scenes (see SceneList).
  int AddSceneToBuild(std::string name, SceneBuilder builder) {
    return scenes_.AddSceneToBuild(std::move(name), std::move(builder));
  }
  int SceneCountInBuild() const { return scenes_.SceneCountInBuild(); }
  std::string SceneNameAt(int buildIndex) const { return scenes_.SceneNameAt(buildIndex); }
  int BuildIndexOf(std::string_view name) const { return scenes_.BuildIndexOf(name); }
  bool LoadScene(std::string_view name) { return scenes_.LoadScene(name); }
  bool LoadScene(int buildIndex) { return scenes_.LoadScene(buildIndex); }
  std::shared_ptr<SceneLoadOperation> LoadSceneAsync(std::string_view name) { return scenes_.LoadSceneAsync(name); }
  void SetBackgroundLoadFrames(int frames) { scenes_.SetBackgroundLoadFrames(frames); }
  Scene& ActiveScene() { return scenes_.ActiveScene(); }
  Scene& PersistentScene() { return scenes_.PersistentScene(); }
  Signal<const Scene&>& SceneLoaded() { return scenes_.SceneLoaded(); }
  void DontDestroyOnLoad(GameObject* object) { scenes_.DontDestroyOnLoad(object); }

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
  std::vector<GameObject*> AllObjects() const { return objects_.AllObjects(); }
  // For set-up, not for per-frame queries: it looks at every component.
  template <class T>
  std::vector<T*> FindObjectsOfType(bool includeInactive = false) const {
    return objects_.FindObjectsOfType<T>(includeInactive);
  }
  template <class T>
  T* FindObjectOfType(bool includeInactive = false) const {
    auto all = FindObjectsOfType<T>(includeInactive);
    return all.empty() ? nullptr : all.front();
  }

  std::size_t RoutineCount() const { return scheduler_.RoutineCount(); }

 private:
  friend class GameObject;
  friend class Component;
  friend class Lifecycle;

  // Holds memory still: objects destroyed while one is alive are freed when
  // the last one ends, so no engine loop is left holding a freed object.
  class Hold {
   public:
    explicit Hold(World& w) : world_(w) { ++world_.holds_; }
    ~Hold() {
      if (--world_.holds_ == 0) world_.FreeDestroyed();
    }
    Hold(const Hold&) = delete;
    Hold& operator=(const Hold&) = delete;

   private:
    World& world_;
  };

  struct TimedDestroy {
    ObjectId target;
    double at;
  };

  static void SetCurrent(World* world);
  GameObject* NewObject(std::string name);
  void Register(Component* c);
  void QueueStart(Component* c);
  void RunPendingStarts();
  void RunPhase(PhaseList& list, const Hook<>& hook, int slot);
  void FixedSteps();
  void ProcessDestroys();
  void DestroyObjectNow(GameObject* go);
  void DestroyComponentNow(Component* c);
  // Takes a torn-down object or component out of every list; its id goes stale.
  void Retire(Component* c);
  void Retire(GameObject* go);
  void FreeDestroyed();
  void Compact();

  FrameTime time_;
  std::unique_ptr<PhysicsScene> physics_;  // outlives the objects: colliders leave it when freed
  ObjectRegistry objects_;
  Scheduler scheduler_;
  SceneList scenes_{*this};
  PhaseList fixedUpdates_{Component::kFixedSlot};
  PhaseList updates_{Component::kUpdateSlot};
  PhaseList lateUpdates_{Component::kLateSlot};
  std::vector<std::pair<ObjectId, Component*>> pendingStart_;
  std::vector<ObjectId> deferredDestroys_;
  std::vector<TimedDestroy> timedDestroys_;
  Signal<> physicsStepped_;
  Signal<> postRender_;

  int holds_ = 0;
  std::uint64_t registrations_ = 0;  // components registered so far
  std::vector<GameObject*> destroyedObjects_;                 // freed when no hold is left
  std::vector<std::unique_ptr<Component>> destroyedComponents_;

  // An emptied vector kept for the next batch of its kind, so the frame's
  // batches reuse their memory; a batch inside a batch takes a new one.
  template <class T>
  struct Spare {
    std::vector<T> kept;
    std::vector<T> Take() { return std::exchange(kept, {}); }
    void Give(std::vector<T>&& used) {
      used.clear();
      if (used.capacity() > kept.capacity()) kept = std::move(used);
    }
  };
  Spare<std::pair<ObjectId, Component*>> spareStarts_;
  Spare<ObjectId> spareDestroys_;
  Spare<GameObject*> spareTree_, spareStack_, spareFreed_;
  Spare<std::unique_ptr<Component>> spareFreedComponents_;

  double fixedAccumulator_ = 0;
  bool paused_ = false;
  bool quitRequested_ = false;
  bool compactNeeded_ = false;
};

// Shorthands for the destroy operations of the object's own world.
void Destroy(Object* object, float delay = 0);
void DestroyImmediate(Object* object);
inline void DontDestroyOnLoad(GameObject* object) {
  if (object) object->world()->DontDestroyOnLoad(object);
}

}  // namespace engine
