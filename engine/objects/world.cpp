#include "engine/objects/world.h"

#include <algorithm>
#include <cmath>
#include <chrono>
#include <thread>

#include "engine/app/application.h"
#include "engine/app/log.h"
#include "engine/physics/physics_scene.h"

namespace engine {

namespace {
constexpr double kMaximumDeltaTime = 1.0 / 3.0;  // caps physics catch-up after a stall
World* g_current = nullptr;

World* WorldOf(Object* object) {
  if (auto* go = dynamic_cast<GameObject*>(object)) return go->world();
  if (auto* c = dynamic_cast<Component*>(object)) return c->gameObject() ? c->gameObject()->world() : nullptr;
  return nullptr;
}
}  // namespace

// ---- the current world ----

World& World::Get() {
  if (!g_current) {
    static World* process = new World();  // lives to process exit
    process->time_ = Time::initial_;      // settings made before it existed
    SetCurrent(process);
  }
  return *g_current;
}

void World::SetCurrent(World* world) {
  g_current = world;
  Time::frame_ = world ? &world->time_ : &Time::initial_;
}

World::Current World::MakeCurrent() {
  World* previous = g_current;
  SetCurrent(this);
  return Current(previous);
}

World::Current::~Current() {
  if (active_) SetCurrent(previous_);
}

World::World() = default;

PhysicsScene& World::Physics() {
  if (!physics_) physics_.reset(new PhysicsScene());
  return *physics_;
}

World::~World() {
  // Hooks that run now find this world as the current one.
  Current current = MakeCurrent();
  // OnDestroy hooks may make new objects: a few rounds take those too.
  for (int round = 0; round < 8 && objects_.ObjectCount() > 0; ++round) {
    Hold hold(*this);
    for (GameObject* go : objects_.AllObjects())
      if (Object::IsAlive(go) && !go->transform()->parent()) DestroyObjectNow(go);
  }
}

void Application::Quit() { World::Get().Quit(); }
bool Application::IsQuitting() { return World::Get().QuitRequested(); }

// ---- objects and components ----

GameObject* World::NewObject(std::string name) {
  GameObject* go = objects_.Add(std::unique_ptr<GameObject>(new GameObject(std::move(name))));
  go->world_ = this;
  go->scene_ = &scenes_.ActiveScene();
  return go;
}

void World::Register(Component* c) {
  c->registeredOrder_ = ++registrations_;
  objects_.AddComponent(c);
  fixedUpdates_.Add(c);
  updates_.Add(c);
  lateUpdates_.Add(c);
}

void World::QueueStart(Component* c) {
  if (!c->started_) pendingStart_.emplace_back(c->Id(), c);
}

void World::RunPendingStarts() {
  // Start may add components that need starting too: loop until settled.
  while (!pendingStart_.empty()) {
    std::vector<std::pair<ObjectId, Component*>> batch = spareStarts_.Take();
    batch.swap(pendingStart_);
    std::erase_if(batch, [](const auto& entry) { return !Object::IsAlive(entry.first); });
    // By execution order, keeping the order queued among equals: an
    // insertion sort, as a batch is short and std::stable_sort takes a buffer.
    for (std::size_t i = 1; i < batch.size(); ++i)
      for (std::size_t j = i; j > 0 && batch[j].second->executionOrder_ < batch[j - 1].second->executionOrder_; --j)
        std::swap(batch[j], batch[j - 1]);
    for (const auto& [id, c] : batch)
      if (Object::IsAlive(id)) Lifecycle::RunStart(*c);
    spareStarts_.Give(std::move(batch));
  }
}

void World::RunPhase(PhaseList& list, const Hook<>& hook, int slot) {
  const auto bit = static_cast<std::uint8_t>(1u << slot);
  // The list holds live components only: a destroyed one leaves it at once,
  // and its memory stays until the frame ends.
  list.ForEach([&](Component* c) {
    if (!c->started_ || !c->IsActiveAndEnabled()) return;
    CallLiveHook(*c, hook);
    // Component's own empty hook ran: this type has none of its own.
    if (c->emptyHooks_ & bit) {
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
  {
    // The world being stepped is the current one for its hooks and clocks.
    Current current = MakeCurrent();
    Hold hold(*this);
    // A negative or non-finite frame length would run the clocks backwards or poison them for good.
    if (!std::isfinite(unscaledDelta) || unscaledDelta < 0) unscaledDelta = 0;
    scenes_.LoadPending();

    ++time_.frameCount;
    time_.unscaledDelta = unscaledDelta;
    time_.delta = unscaledDelta * time_.timeScale;
    time_.unscaledTime += unscaledDelta;
    time_.time += time_.delta;

    RunPendingStarts();
    FixedSteps();
    RunPendingStarts();
    RunPhase(updates_, Hooks::Update, Component::kUpdateSlot);
    scheduler_.ResumeRoutines(Scheduler::Phase::Update);
    scheduler_.RunInvokes();
    RunPendingStarts();
    RunPhase(lateUpdates_, Hooks::LateUpdate, Component::kLateSlot);
    postRender_.Raise();
    scheduler_.ResumeRoutines(Scheduler::Phase::EndOfFrame);
    ProcessDestroys();
    scenes_.AdvanceAsyncLoads();
    scenes_.LoadPending();
  }
  Compact();
}

void World::FixedSteps() {
  fixedAccumulator_ += std::min<double>(time_.delta, kMaximumDeltaTime);
  const float frameDelta = time_.delta;
  const float step = time_.fixedDelta;
  while (fixedAccumulator_ + 1e-9 >= step) {
    fixedAccumulator_ -= step;
    time_.inFixedStep = true;
    time_.delta = step;
    RunPhase(fixedUpdates_, Hooks::FixedUpdate, Component::kFixedSlot);
    if (physics_) physics_->Step();
    scheduler_.ResumeRoutines(Scheduler::Phase::Fixed);
    physicsStepped_.Raise();
    time_.inFixedStep = false;
    time_.delta = frameDelta;
  }
}

std::int64_t World::Run(const RunOptions& options) {
  using Clock = std::chrono::steady_clock;
  std::int64_t frames = 0;
  auto next = Clock::now();
  const double start = time_.time;
  while (!quitRequested_) {
    if (options.stop && options.stop->load()) break;
    if (options.maxFrames >= 0 && frames >= options.maxFrames) break;
    if (options.maxSeconds >= 0 && time_.time - start >= options.maxSeconds) break;
    int fps = Application::TargetFrameRate() > 0 ? Application::TargetFrameRate() : 30;
    auto frameLength = std::chrono::duration<double>(1.0 / fps);
    if (options.realTime) {
      std::this_thread::sleep_until(next);
      next += std::chrono::duration_cast<Clock::duration>(frameLength);
    }
    Step(static_cast<float>(frameLength.count()));
    ++frames;
  }
  return frames;
}

void World::SetPaused(bool paused) {
  Current current = MakeCurrent();
  Hold hold(*this);
  paused_ = paused;
  objects_.Components().ForEach([&](Component* c) {
    if (c->IsActiveAndEnabled()) CallHook(*c, Hooks::OnApplicationPause, paused);
  });
}

void World::Quit() {
  if (quitRequested_) return;
  Current current = MakeCurrent();
  Hold hold(*this);
  quitRequested_ = true;
  objects_.Components().ForEach([](Component* c) {
    if (c->IsActiveAndEnabled()) CallHook(*c, Hooks::OnApplicationQuit);
  });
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
    timedDestroys_.push_back({object->Id(), time_.time + delay});
    return;
  }
  object->MarkDestroyRequested();
  deferredDestroys_.push_back(object->Id());
}

void World::DestroyImmediate(Object* object) {
  if (!Object::IsAlive(object)) return;
  // Hooks and destructors that reach World::Get() find this world.
  Current current = MakeCurrent();
  Hold hold(*this);
  if (auto* go = dynamic_cast<GameObject*>(object)) {
    DestroyObjectNow(go);
  } else if (auto* c = dynamic_cast<Component*>(object)) {
    DestroyComponentNow(c);
  }
}

void World::ProcessDestroys() {
  for (auto& t : timedDestroys_) {
    if (time_.time + Time::kDueTolerance >= t.at) {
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
    std::vector<ObjectId> batch = spareDestroys_.Take();
    batch.swap(deferredDestroys_);
    for (ObjectId id : batch)
      if (Object* o = Object::Resolve(id)) DestroyImmediate(o);
    spareDestroys_.Give(std::move(batch));
  }
}

// Each object of the tree is torn down once, by the first destroy that
// reaches it: every OnDisable first, then every OnDestroy, parents before
// children. A subtree whose teardown is already under way (a hook destroyed
// an ancestor of the object being destroyed) is left to that teardown.
void World::DestroyObjectNow(GameObject* go) {
  if (go->destroying_) return;
  Hold hold(*this);
  std::vector<GameObject*> tree = spareTree_.Take();
  std::vector<GameObject*> stack = spareStack_.Take();
  stack.push_back(go);
  while (!stack.empty()) {
    GameObject* o = stack.back();
    stack.pop_back();
    if (o->destroying_) continue;
    o->destroying_ = true;
    o->MarkDestroyRequested();
    tree.push_back(o);
    const auto& kids = o->transform_->children_;
    for (auto it = kids.rbegin(); it != kids.rend(); ++it) stack.push_back((*it)->gameObject());
  }
  spareStack_.Give(std::move(stack));
  // By index: hooks may add components to an object being destroyed.
  for (GameObject* o : tree)
    for (std::size_t i = 0; i < o->components_.size(); ++i) Lifecycle::Disable(*o->components_[i]);
  for (GameObject* o : tree) {
    for (std::size_t i = 0; i < o->components_.size(); ++i) {
      Component* c = o->components_[i].get();
      Lifecycle::Destroy(*c);
      Retire(c);
    }
    Retire(o);
  }
  if (Transform* p = go->transform_->parent_; p && !p->gameObject()->destroying_) {
    std::erase(p->children_, go->transform_);
    for (Transform* up = p; up; up = up->parent_)
      up->proxiesBelow_ -= std::min(up->proxiesBelow_, go->transform_->proxiesBelow_);
    go->transform_->parent_ = nullptr;
    go->transform_->MarkWorldStale();  // its pose is its own now
  }
  destroyedObjects_.insert(destroyedObjects_.end(), tree.begin(), tree.end());
  spareTree_.Give(std::move(tree));
}

void World::DestroyComponentNow(Component* c) {
  GameObject* go = c->gameObject();
  if (!go) return;
  if (c == go->transform_) {
    Log::Error("Destroying the transform of '" + go->Name() +
               "' is not allowed; destroy the object instead");
    return;
  }
  if (go->destroying_ || c->destroyed_) return;  // it goes with its object, or is going
  Hold hold(*this);
  c->MarkDestroyRequested();
  Lifecycle::Disable(*c);
  Lifecycle::Destroy(*c);
  if (go->destroying_) return;  // a hook destroyed the object: the component went with it
  Retire(c);
  auto& list = go->components_;
  auto it = std::find_if(list.begin(), list.end(), [c](const auto& p) { return p.get() == c; });
  if (it != list.end()) {
    destroyedComponents_.push_back(std::move(*it));
    list.erase(it);
  }
}

void World::Retire(Component* c) {
  if (!Object::IsAlive(c)) return;
  fixedUpdates_.Remove(c);
  updates_.Remove(c);
  lateUpdates_.Remove(c);
  objects_.RemoveComponent(c);
  c->Retire();
  compactNeeded_ = true;
}

void World::Retire(GameObject* go) {
  for (auto& c : go->components_) Retire(c.get());  // the transform too
  go->Retire();
}

void World::FreeDestroyed() {
  // Destructors are user code: what they destroy waits for the next round.
  while (!destroyedObjects_.empty() || !destroyedComponents_.empty()) {
    std::vector<GameObject*> objects = spareFreed_.Take();
    std::vector<std::unique_ptr<Component>> components = spareFreedComponents_.Take();
    objects.swap(destroyedObjects_);
    components.swap(destroyedComponents_);
    ++holds_;
    components.clear();
    for (GameObject* o : objects) objects_.Free(o);
    --holds_;
    compactNeeded_ = true;
    spareFreed_.Give(std::move(objects));
    spareFreedComponents_.Give(std::move(components));
  }
}

void World::Compact() {
  scheduler_.Compact();
  if (!compactNeeded_) return;
  compactNeeded_ = false;
  std::erase_if(pendingStart_, [](const auto& entry) { return !Object::IsAlive(entry.first); });
  fixedUpdates_.Compact();
  updates_.Compact();
  lateUpdates_.Compact();
  objects_.Compact();
}

// ---- shorthands ----

void Destroy(Object* object, float delay) {
  if (!Object::IsAlive(object)) return;
  if (World* world = WorldOf(object)) world->Destroy(object, delay);
}

void DestroyImmediate(Object* object) {
  if (!Object::IsAlive(object)) return;
  if (World* world = WorldOf(object)) world->DestroyImmediate(object);
}

}  // namespace engine
