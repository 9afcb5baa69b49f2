#pragma once
// Runs vendor callbacks on the main thread in a later frame, as the vendors'
// own plugins do: a persistent object whose update drains a locked queue.

#include <cstddef>
#include <functional>

namespace platform {

class VendorDispatcher {
 public:
  // Queues fn; safe from any thread. It runs on the main thread during the
  // next frame's update (or in RunPending).
  static void Post(std::function<void()> fn);
  // Creates the pump object if it is missing. Main thread only.
  static void EnsurePump();
  // Runs the callbacks queued so far (callbacks they post wait for the next
  // call), each guarded: one that throws is logged and the rest still run.
  // Returns how many ran. Main thread only.
  static std::size_t RunPending();
  static std::size_t PendingCount();
};

}  // namespace platform
