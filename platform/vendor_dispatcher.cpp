#include "platform/vendor_dispatcher.h"

#include <mutex>
#include <vector>

#include "engine/game_object.h"
#include "engine/world.h"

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
    batch.swap(q.items);
  }
  for (auto& fn : batch) fn();
  return batch.size();
}

std::size_t VendorDispatcher::PendingCount() {
  Queue& q = TheQueue();
  std::lock_guard lock(q.mutex);
  return q.items.size();
}

}  // namespace platform
