#pragma once
// A multicast event whose handlers may be added and removed from any
// thread: each change swaps in a new immutable list with a
// compare-and-exchange, retrying until no other change came between.
// Raising walks the list it loaded, so a change during a raise takes effect
// on the next one. Handlers whose target object is destroyed are skipped.

#include <atomic>
#include <memory>
#include <vector>

#include "framework/core/callback.h"

namespace Zelvo::In {

template <class... Args>
class ConcurrentEvent {
 public:
  using Handler = Callback<Args...>;

  void Add(const Handler& handler) {
    Change([&](List& list) { list.push_back(handler); });
  }

  // Takes out the most recently added equal handler.
  void Remove(const Handler& handler) {
    Change([&](List& list) {
      for (auto it = list.rbegin(); it != list.rend(); ++it) {
        if (*it == handler) {
          list.erase(std::next(it).base());
          return;
        }
      }
    });
  }

  void Raise(const Args&... args) const {
    std::shared_ptr<const List> snapshot = list_.load(std::memory_order_acquire);
    if (!snapshot) return;
    for (const Handler& h : *snapshot)
      if (h.IsTargetAlive()) h(args...);
  }

  std::size_t Count() const {
    auto snapshot = list_.load(std::memory_order_acquire);
    return snapshot ? snapshot->size() : 0;
  }

 private:
  using List = std::vector<Handler>;

  template <class F>
  void Change(F&& edit) {
    std::shared_ptr<const List> old = list_.load(std::memory_order_acquire);
    for (;;) {
      auto next = old ? std::make_shared<List>(*old) : std::make_shared<List>();
      edit(*next);
      std::shared_ptr<const List> replacement = std::move(next);
      if (list_.compare_exchange_weak(old, replacement, std::memory_order_acq_rel)) return;
    }
  }

  std::atomic<std::shared_ptr<const List>> list_;
};

}  // namespace Zelvo::In
