/*
 * Runs the world: it owns the game objects, steps them through frames, resumes routines, fires
 * delayed calls, destroys objects and switches scenes. Step fixes the order of a frame: starts,
 * fixed steps, updates, routines, delayed calls, late updates, post-render hooks, end-of-frame
 * routines, destroys, scene loads and lastly compaction. Hooks can create or destroy nearly
 * anything while a list is being walked, so removal mostly leaves an empty slot or a mark, and
 * Compact drops these at the end of the frame. For the same reason code that runs hooks holds ids
 * and resolves them again rather than trusting a pointer. Destroy and LoadScene only record a
 * request, which Step carries out at a point where no phase is running.
 */
#include "engine/world.h"

#include <algorithm>
#include <chrono>
#include <exception>
#include <thread>

#include "engine/application.h"
#include "engine/camera.h"
#include "engine/log.h"
#include "engine/physics_scene.h"

namespace engine {

namespace {
constexpr double kMaximumDeltaTime = 1.0 / 3.0;  // caps physics catch-up after a stall
bool g_quitting = false;
}  // namespace

// Walks the objects of the whole world, not a list kept by the scene, so the cost grows with
// everything alive. Roots come out in the order the world holds them.
std::vector<GameObject*> Scene::GetRootGameObjects() const {
  std::vector<GameObject*> out;
  for (GameObject* go : World::Get().AllObjects())
    if (go->scene() == this && !go->transform()->parent()) out.push_back(go);
  return out;
}

// Allocated once and not deleted, so no world destructor runs while other statics are being torn
// down at exit.
World& World::Get() {
  static World* world = new World();  // lives to process exit
  return *world;
}

// The persistent scene is a member and is not put in scenes_, so replacing that list on a scene
// load leaves it alone. The "Untitled" scene makes active_ valid before the first load, which
// NewObject relies on.
World::World() {
  persistent_.name_ = "DontDestroyOnLoad";
  persistent_.loaded_ = true;
  auto first = std::make_unique<Scene>();
  first->name_ = "Untitled";
  first->loaded_ = true;
  active_ = first.get();
  scenes_.push_back(std::move(first));
}

void Application::Quit() { World::Get().Quit(); }
bool Application::IsQuitting() { return g_quitting; }

// ---- objects and components ----

GameObject* World::NewObject(std::string name) {
  objects_.push_back(std::unique_ptr<GameObject>(new GameObject(std::move(name))));
  GameObject* go = objects_.back().get();
  go->scene_ = active_;
  return go;
}

// Returns a snapshot, so callers may create objects while walking it. Slots of objects freed since
// the last Compact are null and are left out.
std::vector<GameObject*> World::AllObjects() const {
  std::vector<GameObject*> out;
  out.reserve(objects_.size());
  for (const auto& o : objects_)
    if (o) out.push_back(o.get());
  return out;
}

// Each component enters all the phase lists at first; RunPhase later drops it from those whose
// hook its type does not have. everyComponent_ is not thinned that way, so pause and quit still
// reach it.
void World::Register(Component* c) {
  behaviours_.push_back(c);
  fixedUpdates_.Add(c);
  updates_.Add(c);
  lateUpdates_.Add(c);
  everyComponent_.Add(c);
}

// Must run before the component's memory is freed, because these lists hold raw pointers. Entries
// are overwritten with null instead of erased, which keeps positions steady for a loop in
// progress.
void World::Unregister(Component* c) {
  fixedUpdates_.Remove(c);
  updates_.Remove(c);
  lateUpdates_.Remove(c);
  everyComponent_.Remove(c);
  std::replace(behaviours_.begin(), behaviours_.end(), c, static_cast<Component*>(nullptr));
  std::replace(pendingStart_.begin(), pendingStart_.end(), c, static_cast<Component*>(nullptr));
  std::erase_if(cameras_, [c](Camera* cam) { return static_cast<Component*>(cam) == c; });
  compactNeeded_ = true;
}

void World::QueueStart(Component* c) {
  if (!c->started_) pendingStart_.push_back(c);
}

void World::RunPendingStarts() {
  // Start may add components that need starting too: loop until settled.
  while (!pendingStart_.empty()) {
    std::vector<Component*> batch;
    // Swapping the queue out lets a Start hook append to pendingStart_ without disturbing the
    // batch being walked.
    batch.swap(pendingStart_);
    std::erase(batch, nullptr);
    // Stable, so components with the same execution order start in the order they were queued.
    std::stable_sort(batch.begin(), batch.end(), [](const Component* a, const Component* b) {
      return a->executionOrder_ < b->executionOrder_;
    });
    for (Component* c : batch) Lifecycle::RunStart(*c);
  }
}

// Calls one hook on each started, active component of the list. The slot picks this phase's bit in
// emptyHooks_: slot 2, for example, tests the bit with value 4.
void World::RunPhase(PhaseList& list, const Hook<>& hook, int slot) {
  const auto bit = static_cast<std::uint8_t>(1u << slot);
  list.ForEach([&](Component* c) {
    if (!c->started_ || !c->IsActiveAndEnabled()) return;
    CallHook(*c, hook);
    // Component's own empty hook ran: this type has none of its own.
    if (Object::IsAlive(c) && (c->emptyHooks_ & bit)) {
      list.Remove(c);
      compactNeeded_ = true;
    }
  });
}

// ---- frame loop ----

void World::Step() {
  int fps = Application::TargetFrameRate();
  Step(fps > 0 ? 1.0f / static_cast<float>(fps) : 1.0f / 30.0f);
}

void World::Step(float unscaledDelta) {
  // A negative length becomes 0: time stands still but the frame still runs in full.
  if (unscaledDelta < 0) unscaledDelta = 0;
  // Clearing the request before loading means that a LoadScene call made by a hook or builder
  // during the switch is kept as a new request rather than wiped afterwards.
  if (pendingLoad_) DoLoadScene(*std::exchange(pendingLoad_, std::nullopt));

  ++Time::frameCount_;
  Time::unscaledDelta_ = unscaledDelta;
  // Only the scaled clock follows timeScale_: a step of 0.1 at scale 0.5 moves game time by 0.05
  // and unscaled time by 0.1.
  Time::delta_ = unscaledDelta * Time::timeScale_;
  Time::unscaledTime_ += unscaledDelta;
  Time::time_ += Time::delta_;

  // Repeated before the fixed steps, the updates and the late updates, because RunPhase passes
  // over components that have not started. One created in an Update hook can thus get its
  // LateUpdate in the same frame.
  RunPendingStarts();
  FixedSteps();
  RunPendingStarts();
  RunPhase(updates_, Hooks::Update, Component::kUpdateSlot);
  ResumeRoutines(Phase::Update);
  RunInvokes();
  RunPendingStarts();
  RunPhase(lateUpdates_, Hooks::LateUpdate, Component::kLateSlot);

  // By id: a post-render hook may destroy another camera.
  std::vector<ObjectId> cameraIds;
  for (Camera* cam : cameras_) cameraIds.push_back(static_cast<Component*>(cam)->Id());
  for (ObjectId id : cameraIds) {
    auto* camComponent = static_cast<Component*>(Object::Resolve(id));
    if (!camComponent || !camComponent->IsActiveAndEnabled()) continue;
    GameObject* go = camComponent->gameObject();
    std::vector<ObjectId> ids;
    for (const auto& c : go->components_) ids.push_back(c->Id());
    // No hook has run since the ids were gathered, so both sides still resolve here. In the loop
    // below that no longer holds, hence the null check there.
    std::stable_sort(ids.begin(), ids.end(), [](ObjectId a, ObjectId b) {
      return static_cast<Component*>(Object::Resolve(a))->executionOrder_ <
             static_cast<Component*>(Object::Resolve(b))->executionOrder_;
    });
    for (ObjectId id : ids) {
      auto* c = static_cast<Component*>(Object::Resolve(id));
      if (c && c->IsActiveAndEnabled()) CallHook(*c, Hooks::OnPostRender);
    }
  }

  // Destroys come after the end-of-frame routines, so an object marked earlier in the frame stays
  // in memory until its last phase has passed. Compaction is last because the steps before it
  // leave the empty slots.
  ResumeRoutines(Phase::EndOfFrame);
  ProcessDestroys();
  AdvanceAsyncLoads();
  if (pendingLoad_) DoLoadScene(*std::exchange(pendingLoad_, std::nullopt));
  if (compactNeeded_) Compact();
}

// Spends the frame's time in steps of fixed length and carries the rest over: a frame of 0.05 with
// a step of 0.02 runs two steps and leaves 0.01 for the next frame.
void World::FixedSteps() {
  // The cap applies to the physics time alone; delta_ keeps its full length. With a step of 0.02,
  // a stall of two seconds adds 1/3 second, about 16 steps, instead of 100.
  fixedAccumulator_ += std::min<double>(Time::delta_, kMaximumDeltaTime);
  const float frameDelta = Time::delta_;
  const float step = Time::fixedDelta_;
  // The small allowance keeps rounding error from pushing a step that is due into the next frame.
  while (fixedAccumulator_ + 1e-9 >= step) {
    fixedAccumulator_ -= step;
    Time::inFixedStep_ = true;
    // Hooks, physics and routines inside the step read the fixed length as their delta; the
    // frame's own value is put back after each step.
    Time::delta_ = step;
    RunPhase(fixedUpdates_, Hooks::FixedUpdate, Component::kFixedSlot);
    PhysicsScene::Get().Step();
    ResumeRoutines(Phase::Fixed);
    physicsStepped_.Raise();
    Time::inFixedStep_ = false;
    Time::delta_ = frameDelta;
  }
}

// Steps until a quit, the stop flag or a limit, and returns the number of frames run. A negative
// limit means none, and a maxFrames of 0 returns without stepping. The checks sit between frames,
// so a quit during a frame lets that frame finish.
std::int64_t World::Run(const RunOptions& options) {
  using Clock = std::chrono::steady_clock;
  std::int64_t frames = 0;
  auto next = Clock::now();
  const double start = Time::GameTime();
  while (!quitRequested_) {
    if (options.stop && options.stop->load()) break;
    if (options.maxFrames >= 0 && frames >= options.maxFrames) break;
    if (options.maxSeconds >= 0 && Time::GameTime() - start >= options.maxSeconds) break;
    int fps = Application::TargetFrameRate() > 0 ? Application::TargetFrameRate() : 30;
    auto frameLength = std::chrono::duration<double>(1.0 / fps);
    if (options.realTime) {
      std::this_thread::sleep_until(next);
      // Counts on from the previous deadline, not from now, so after a slow frame the following
      // sleeps are shorter or skipped until the schedule is met again.
      next += std::chrono::duration_cast<Clock::duration>(frameLength);
    }
    Step(static_cast<float>(frameLength.count()));
    ++frames;
  }
  return frames;
}

// Each call runs the hooks, even when the value is the same as before. The flag is set first, so
// hooks see the new state.
void World::SetPaused(bool paused) {
  paused_ = paused;
  everyComponent_.ForEach([&](Component* c) {
    if (c->IsActiveAndEnabled()) CallHook(*c, Hooks::OnApplicationPause, paused);
  });
}

// Only the first call has an effect. Both flags are set before the hooks run, so a hook that asks
// sees that the application is quitting, and one that calls Quit again returns at once.
void World::Quit() {
  if (quitRequested_) return;
  quitRequested_ = true;
  g_quitting = true;
  everyComponent_.ForEach([](Component* c) {
    if (c->IsActiveAndEnabled()) CallHook(*c, Hooks::OnApplicationQuit);
  });
}

// ---- routines ----

RoutineHandle World::StartRoutine(Component* owner, Routine routine) {
  if (!routine.Valid()) return {};
  if (!owner->gameObject() || !owner->gameObject()->activeInHierarchy()) {
    Log::Error("StartRoutine: the object '" +
               (owner->gameObject() ? owner->gameObject()->Name() : std::string("?")) +
               "' is inactive, the routine does not start");
    return {};
  }
  auto r = std::make_unique<RunningRoutine>();
  r->id = ++lastRoutineId_;
  r->owner = owner->Id();
  r->ownerPtr = owner;
  r->handle = routine.Release();
  // Resume may start further routines and make routines_ grow; the entry itself is held by
  // unique_ptr, so this pointer stays good.
  RunningRoutine* raw = r.get();
  routines_.push_back(std::move(r));
  Resume(*raw);  // runs to its first wait now
  return raw->handle ? RoutineHandle{raw->id} : RoutineHandle{};
}

// Runs the routine to its next wait or its end. While running is set, a stop request only leaves a
// mark, because a coroutine must not be destroyed while it executes; the mark is acted on below,
// once it has suspended.
void World::Resume(RunningRoutine& r) {
  r.running = true;
  r.handle.resume();
  r.running = false;
  auto& promise = r.handle.promise();
  if (promise.error) {
    // Rethrown only so that the reporting function has a current exception to look at. The routine
    // is then ended, and the owner is passed on only if it still lives.
    try {
      std::rethrow_exception(promise.error);
    } catch (...) {
      ReportCurrentException(Object::IsAlive(r.owner) ? r.ownerPtr : nullptr, "routine");
    }
    promise.error = nullptr;
    r.stopRequested = true;
  }
  if (r.handle.done() || r.stopRequested) {
    r.handle.destroy();
    r.handle = {};
    compactNeeded_ = true;
  }
}

// Decides whether a wait is over in this phase. End-of-frame and fixed waits depend on the phase
// alone, so a fixed wait can end several times in one frame. The others end in the Update phase of
// a later frame: suspended in frame 7, resumed in frame 8 at the earliest.
bool World::Ready(const RunningRoutine& r, Phase phase) const {
  const auto& p = r.handle.promise();
  switch (p.wait) {
    case RoutineWait::EndOfFrame: return phase == Phase::EndOfFrame;
    case RoutineWait::FixedUpdate: return phase == Phase::Fixed;
    default: break;
  }
  if (phase != Phase::Update || Time::FrameCount() <= p.suspendFrame) return false;
  switch (p.wait) {
    case RoutineWait::None:
    case RoutineWait::NextFrame: return true;
    case RoutineWait::GameSeconds: return Time::GameTime() + Time::kDueTolerance >= p.resumeAt;
    case RoutineWait::RealtimeSeconds:
      return Time::RealtimeSinceStartup() + Time::kDueTolerance >= p.resumeAt;
    // A missing condition counts as met, so the routine goes on instead of waiting for ever.
    case RoutineWait::Until: return !p.until || p.until();
    default: return false;
  }
}

void World::ResumeRoutines(Phase phase) {
  // The size is taken once: routines started during this pass have already run to their first wait
  // and are left for a later pass. Indexing stays valid when the vector grows, where an iterator
  // would not.
  const std::size_t n = routines_.size();
  for (std::size_t i = 0; i < n; ++i) {
    RunningRoutine* r = routines_[i].get();
    if (!r->handle) continue;
    // Covers routines that were marked for stopping as well as those whose owner has died; neither
    // runs again.
    if (r->stopRequested || !Object::IsAlive(r->owner)) {
      r->handle.destroy();
      r->handle = {};
      compactNeeded_ = true;
      continue;
    }
    bool ready = false;
    if (!CallGuarded(r->ownerPtr, "routine wait", [&] { ready = Ready(*r, phase); })) {
      // When the wait condition fails, the routine is only marked here; the next pass destroys it.
      r->stopRequested = true;
      continue;
    }
    if (ready) Resume(*r);
  }
}

// Both id and owner must match, so a component cannot stop another's routine through its handle.
void World::StopRoutine(Component* owner, RoutineHandle handle) {
  for (auto& r : routines_) {
    if (r->id != handle.id || r->ownerPtr != owner || !r->handle) continue;
    if (r->running) {
      r->stopRequested = true;  // destroyed once it suspends
    } else {
      r->handle.destroy();
      r->handle = {};
      compactNeeded_ = true;
    }
  }
}

void World::StopAllRoutines(const Component* owner) {
  for (auto& r : routines_) {
    // The id is compared as well as the pointer, because a new component can be given the address
    // of one that was freed.
    if (r->ownerPtr != owner || !r->handle || r->owner != owner->Id()) continue;
    if (r->running) {
      r->stopRequested = true;
    } else {
      r->handle.destroy();
      r->handle = {};
      compactNeeded_ = true;
    }
  }
}

std::size_t World::RoutineCount() const {
  std::size_t n = 0;
  // Finished routines and those marked for stopping may still sit in the list until Compact, so
  // they are not counted.
  for (const auto& r : routines_) n += r->handle && !r->stopRequested;
  return n;
}

// ---- delayed calls ----

void World::AddInvoke(Component* owner, std::string name, float delay, float period) {
  invokes_.push_back({owner->Id(), owner, std::move(name), Time::GameTime() + std::max(0.0f, delay),
                      period, false});
}

void World::CancelInvoke(const Component* owner, std::string_view name, bool all) {
  for (auto& inv : invokes_)
    if (inv.ownerPtr == owner && inv.owner == owner->Id() && (all || inv.name == name))
      inv.cancelled = true;
  compactNeeded_ = true;
}

bool World::IsInvoking(const Component* owner, std::string_view name) const {
  for (const auto& inv : invokes_)
    if (!inv.cancelled && inv.ownerPtr == owner && inv.owner == owner->Id() && inv.name == name)
      return true;
  return false;
}

// Fires each due call at most once per frame. The count is taken first, so calls added by a called
// method wait for a later frame.
void World::RunInvokes() {
  const std::size_t n = invokes_.size();
  for (std::size_t i = 0; i < n; ++i) {
    if (invokes_[i].cancelled || Time::GameTime() + Time::kDueTolerance < invokes_[i].fireAt)
      continue;
    PendingInvoke inv = invokes_[i];  // the call may add invokes and move the vector
    Component* c = Object::IsAlive(inv.owner) ? inv.ownerPtr : nullptr;
    if (!c || c->destroyed_) {
      invokes_[i].cancelled = true;
      continue;
    }
    if (inv.period >= 0) {
      // Counts from the planned time, not the present one, so lateness does not add up: due at 5
      // with a period of 2 and fired at 5.1, it is next due at 7. The minimum keeps a period of 0
      // moving forward.
      invokes_[i].fireAt = inv.fireAt + std::max(inv.period, 1e-4f);
    } else {
      invokes_[i].cancelled = true;
    }
    // The entry has been rescheduled or cancelled before the call, so a CancelInvoke from inside
    // the method is not overwritten.
    compactNeeded_ = true;
    if (!c->HasMethod(inv.name)) {
      Log::Error("Trying to Invoke method: " + c->gameObject()->Name() + "." + inv.name +
                 " couldn't be called.");
      continue;
    }
    CallGuarded(c, inv.name, [&] { c->CallMethod(inv.name); });
  }
}

// ---- destroying ----

void World::Destroy(Object* object, float delay) {
  if (!Object::IsAlive(object)) return;
  if (auto* t = dynamic_cast<Transform*>(object)) {
    Log::Error("Destroying the transform of '" + t->gameObject()->Name() +
               "' is not allowed; destroy the object instead");
    return;
  }
  if (delay > 0) {
    timedDestroys_.push_back({object->Id(), Time::GameTime() + delay});
    return;
  }
  object->MarkDestroyRequested();
  deferredDestroys_.push_back(object->Id());
}

// Runs the hooks and frees the object before returning, so pointers to it are dead afterwards. A
// transform ends up in DestroyComponentNow, which refuses it.
void World::DestroyImmediate(Object* object) {
  if (!Object::IsAlive(object)) return;
  if (auto* go = dynamic_cast<GameObject*>(object)) {
    DestroyObjectNow(go);
  } else if (auto* c = dynamic_cast<Component*>(object)) {
    DestroyComponentNow(c);
  }
}

void World::ProcessDestroys() {
  for (auto& t : timedDestroys_) {
    if (Time::GameTime() + Time::kDueTolerance >= t.at) {
      // The object may have been destroyed by other means while the delay ran; its id then
      // resolves to null and the entry is dropped.
      if (Object* o = Object::Resolve(t.target)) {
        o->MarkDestroyRequested();
        deferredDestroys_.push_back(t.target);
      }
      t.target = {};
    }
  }
  std::erase_if(timedDestroys_, [](const TimedDestroy& t) { return !t.target; });
  // OnDestroy handlers may destroy more; keep going until none is left.
  while (!deferredDestroys_.empty()) {
    std::vector<ObjectId> batch;
    // OnDestroy handlers append to deferredDestroys_, so the batch is moved out before it is
    // walked. An id queued twice, or already freed with its parent, resolves to null and is passed
    // over.
    batch.swap(deferredDestroys_);
    for (ObjectId id : batch)
      if (Object* o = Object::Resolve(id)) DestroyImmediate(o);
  }
}

namespace {
// Children named by id, so hooks that destroy a sibling at once leave no
// dangling pointer behind.
std::vector<ObjectId> ChildIds(const GameObject* go) {
  std::vector<ObjectId> ids;
  for (Transform* child : go->transform()->children()) ids.push_back(child->gameObject()->Id());
  return ids;
}
GameObject* ResolveObject(ObjectId id) { return static_cast<GameObject*>(Object::Resolve(id)); }
}  // namespace

// A hook may destroy this very object at once: check it still lives after each.
void World::DisableTree(GameObject* go) {
  const ObjectId self = go->Id();
  // Life is tested before the size is read, because a hook that destroyed the object took
  // components_ with it. Indexing also copes with hooks that add components.
  for (std::size_t i = 0; Object::IsAlive(self) && i < go->components_.size(); ++i)
    Lifecycle::Disable(*go->components_[i]);
  if (!Object::IsAlive(self)) return;
  for (ObjectId id : ChildIds(go))
    if (GameObject* child = ResolveObject(id)) DisableTree(child);
}

// Runs parent before children, after DisableTree has gone through the whole tree, so OnDestroy
// hooks find the rest of it disabled but still in memory.
void World::OnDestroyTree(GameObject* go) {
  const ObjectId self = go->Id();
  for (std::size_t i = 0; Object::IsAlive(self) && i < go->components_.size(); ++i)
    Lifecycle::Destroy(*go->components_[i]);
  if (!Object::IsAlive(self)) return;
  for (ObjectId id : ChildIds(go))
    if (GameObject* child = ResolveObject(id)) OnDestroyTree(child);
}

// Calls no hooks. Children go first, while the transform that lists them still exists, and from a
// copy of that list.
void World::FreeTree(GameObject* go) {
  for (Transform* child : std::vector<Transform*>(go->transform_->children_))
    FreeTree(child->gameObject());
  for (auto& c : go->components_) Unregister(c.get());
  for (auto& o : objects_) {
    if (o.get() == go) {
      // Empties the slot but keeps it, so positions in objects_ do not shift before Compact.
      o.reset();
      break;
    }
  }
  compactNeeded_ = true;
}

// Disables the whole tree, then runs its OnDestroy hooks, and only then unlinks and frees it, so
// hooks can still reach parents and siblings. Life is checked by id after each round, as a hook
// may destroy this object itself.
void World::DestroyObjectNow(GameObject* go) {
  const ObjectId self = go->Id();
  go->MarkDestroyRequested();
  DisableTree(go);
  if (Object::IsAlive(self)) OnDestroyTree(go);
  if (!Object::IsAlive(self)) return;  // a hook destroyed it already
  // Only the root needs unlinking: its parent lives on and would otherwise keep a dangling child,
  // while the links below it die with the tree.
  if (Transform* p = go->transform_->parent_) {
    auto& s = p->children_;
    s.erase(std::remove(s.begin(), s.end(), go->transform_), s.end());
    go->transform_->parent_ = nullptr;
  }
  FreeTree(go);
}

void World::DestroyComponentNow(Component* c) {
  GameObject* go = c->gameObject();
  if (!go) return;
  if (c == go->transform_) {
    Log::Error("Destroying the transform of '" + go->Name() +
               "' is not allowed; destroy the object instead");
    return;
  }
  c->MarkDestroyRequested();
  const ObjectId id = c->Id();
  Lifecycle::Disable(*c);
  if (Object::IsAlive(id)) Lifecycle::Destroy(*c);
  if (!Object::IsAlive(id)) return;  // a hook destroyed it already
  // The erase below frees the component, so the world's raw pointers to it must be gone by then.
  Unregister(c);
  auto& list = go->components_;
  for (auto it = list.begin(); it != list.end(); ++it) {
    if (it->get() == c) {
      list.erase(it);
      break;
    }
  }
}

// Erasing shifts positions, so this may run only when none of these lists is being walked; Step
// calls it as its last act.
void World::Compact() {
  compactNeeded_ = false;
  std::erase(behaviours_, nullptr);
  std::erase(pendingStart_, nullptr);
  fixedUpdates_.Compact();
  updates_.Compact();
  lateUpdates_.Compact();
  everyComponent_.Compact();
  std::erase_if(objects_, [](const auto& o) { return !o; });
  std::erase_if(routines_, [](const auto& r) { return !r->handle; });
  std::erase_if(invokes_, [](const PendingInvoke& i) { return i.cancelled; });
}

// ---- scenes ----

int World::AddSceneToBuild(std::string name, SceneBuilder builder) {
  build_.push_back({std::move(name), std::move(builder)});
  return static_cast<int>(build_.size()) - 1;
}

std::string World::SceneNameAt(int buildIndex) const {
  if (buildIndex < 0 || buildIndex >= SceneCountInBuild()) return {};
  return build_[static_cast<std::size_t>(buildIndex)].name;
}

// With duplicate names the first one added wins; -1 means there is none.
int World::BuildIndexOf(std::string_view name) const {
  for (std::size_t i = 0; i < build_.size(); ++i)
    if (build_[i].name == name) return static_cast<int>(i);
  return -1;
}

bool World::LoadScene(std::string_view name) {
  int index = BuildIndexOf(name);
  if (index < 0) {
    Log::Error("Scene '" + std::string(name) +
               "' couldn't be loaded because it has not been added to the build settings");
    return false;
  }
  return LoadScene(index);
}

bool World::LoadScene(int buildIndex) {
  if (buildIndex < 0 || buildIndex >= SceneCountInBuild()) {
    Log::Error("Scene with build index " + std::to_string(buildIndex) +
               " couldn't be loaded because it is not in the build settings");
    return false;
  }
  // Only the request is stored, and a later one replaces it. Asked for during a frame, the switch
  // happens at that frame's end; between frames, at the start of the next Step.
  pendingLoad_ = buildIndex;
  return true;
}

// The operation is shared between caller and world, so the caller can watch its progress and hold
// back activation. An unknown name gives null.
std::shared_ptr<SceneLoadOperation> World::LoadSceneAsync(std::string_view name) {
  int index = BuildIndexOf(name);
  if (index < 0) {
    Log::Error("Scene '" + std::string(name) +
               "' couldn't be loaded because it has not been added to the build settings");
    return nullptr;
  }
  auto op = std::make_shared<SceneLoadOperation>();
  op->name_ = std::string(name);
  op->buildIndex_ = index;
  asyncLoads_.push_back(op);
  return op;
}

void World::AdvanceAsyncLoads() {
  if (asyncLoads_.empty()) return;
  // Each load advances once per frame; the first allowed one at 0.9 switches.
  std::vector<std::shared_ptr<SceneLoadOperation>> loads = asyncLoads_;
  // Walks a copy, because a scene switch runs hooks and a builder that may queue further loads.
  for (auto& op : loads) {
    if (op->done_) continue;
    if (op->progress_ < 0.9f) {
      // Progress climbs in equal parts up to 0.9 and stops there. With loadFrames_ at 1, one call
      // takes it from 0 to 0.9 and the next may switch.
      op->progress_ = std::min(0.9f, op->progress_ + 0.9f / static_cast<float>(loadFrames_));
      continue;
    }
    if (!op->allowSceneActivation) continue;
    // Taken off the list before the switch, so the finished load is not met again; the copy above
    // keeps the operation alive until its fields are set.
    std::erase(asyncLoads_, op);
    DoLoadScene(op->buildIndex_);
    op->progress_ = 1.0f;
    op->done_ = true;
    break;  // one scene switch per frame
  }
}

void World::DoLoadScene(int buildIndex) {
  // The new scene is active before the old one is torn down, so objects that
  // OnDestroy hooks create meanwhile belong to a scene that lives on.
  auto scene = std::make_unique<Scene>();
  const auto& entry = build_[static_cast<std::size_t>(buildIndex)];
  scene->name_ = entry.name;
  scene->path_ = "Scenes/" + entry.name;
  scene->buildIndex_ = buildIndex;
  Scene* next = scene.get();
  std::vector<std::unique_ptr<Scene>> old = std::exchange(scenes_, {});
  scenes_.push_back(std::move(scene));
  active_ = next;
  // Everything outside the persistent scene dies with the old scene.
  // By id: destroying a root frees its children, which the list also holds.
  std::vector<ObjectId> ids;
  for (GameObject* go : AllObjects()) ids.push_back(go->Id());
  for (ObjectId id : ids) {
    auto* go = static_cast<GameObject*>(Object::Resolve(id));
    // Spares persistent objects and those that hooks have just made in the new scene. Objects with
    // a parent are left out because they go with their root.
    if (go && go->scene_ != &persistent_ && go->scene_ != next && !go->transform_->parent_)
      DestroyObjectNow(go);
  }
  for (auto& s : old) s->loaded_ = false;
  // The old scenes are freed only after their objects, since each object holds a raw pointer to
  // its scene that OnDestroy hooks may still follow.
  old.clear();
  // The builder fills the scene while it is not yet marked as loaded; listeners of sceneLoaded_
  // are told last and find it complete.
  if (entry.builder) entry.builder(*active_);
  active_->loaded_ = true;
  sceneLoaded_.Raise(*active_);
}

// Moves the whole tree, starting from the topmost parent: called on a child, it also keeps its
// parent and siblings. A scene load destroys whole roots, so a child could not be kept alone.
void World::DontDestroyOnLoad(GameObject* object) {
  if (!Object::IsAlive(object)) return;
  Transform* root = object->transform()->root();
  std::vector<Transform*> stack{root};
  while (!stack.empty()) {
    Transform* t = stack.back();
    stack.pop_back();
    t->gameObject()->scene_ = &persistent_;
    for (Transform* c : t->children_) stack.push_back(c);
  }
}

void World::RegisterCamera(Camera* camera) { cameras_.push_back(camera); }
void World::UnregisterCamera(Camera* camera) { std::erase(cameras_, camera); }

}  // namespace engine
