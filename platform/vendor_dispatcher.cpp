/*
 * Keeps callbacks in one mutex-guarded queue and runs them from a component's update, so that work
 * posted on another thread is carried out by the thread that updates the world. Post only appends;
 * nothing runs until RunPending is called, by the pump or directly. EnsurePump must have been
 * called once for the queue to drain by itself.
 */
#include "platform/vendor_dispatcher.h"

#include <exception>
#include <mutex>
#include <string>
#include <vector>

#include "engine/objects/game_object.h"
#include "engine/app/log.h"
#include "engine/objects/world.h"

namespace platform {

namespace {

struct Queue {
  std::mutex mutex;
  std::vector<std::function<void()>> items;
};

Queue& TheQueue() {
  static Queue q;
  return q;
}

class VendorDispatcherPump final : public engine::Component {
 protected:
  void Update() override { VendorDispatcher::RunPending(); }
};

engine::Ref<VendorDispatcherPump>& Pump() {
  static engine::Ref<VendorDispatcherPump> pump;
  return pump;
}

}  // namespace

void VendorDispatcher::Post(std::function<void()> fn) {
  Queue& q = TheQueue();
  std::lock_guard lock(q.mutex);
  q.items.push_back(std::move(fn));
}

void VendorDispatcher::EnsurePump() {
  if (Pump()) return;
  engine::GameObject* go = engine::GameObject::Create("VendorDispatcher");
  engine::DontDestroyOnLoad(go);
  Pump() = go->AddComponent<VendorDispatcherPump>();
}

std::size_t VendorDispatcher::RunPending() {
  std::vector<std::function<void()>> batch;
  {
    Queue& q = TheQueue();
    std::lock_guard lock(q.mutex);
    // The swap takes the whole queue and leaves it empty, and the lock ends with this block,
    // before the first callback runs. A callback may therefore call Post without deadlocking on
    // the non-recursive mutex.
    batch.swap(q.items);
  }
  // Each on its own: one that throws must not drop the others (a dropped
  // store answer would leave its purchase open for the rest of the run).
  for (auto& fn : batch) {
    try {
      fn();
    } catch (const std::exception& e) {
      engine::Log::Error(std::string("VendorDispatcher: a vendor callback failed: ") + e.what());
    } catch (...) {
      engine::Log::Error("VendorDispatcher: a vendor callback failed");
    }
  }
  return batch.size();
}

std::size_t VendorDispatcher::PendingCount() {
  Queue& q = TheQueue();
  std::lock_guard lock(q.mutex);
  return q.items.size();
}

}  // namespace platform
