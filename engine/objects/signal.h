#pragma once
// The engine's one multicast event: a list of delegates (engine/delegate.h).
//
//   Connection c = signal.Connect(this, [this](int v) { ... });  // RAII
//   signal.Add(Delegate<int>::Bind<&Hud::OnScore>(this));       // by identity
//   signal.Remove(Delegate<int>::Bind<&Hud::OnScore>(this));
//   signal.Raise(3);
//
// The same handler added twice runs twice; Remove takes out the most recent
// equal one. A raise walks the list as it was when the raise began: a
// handler added meanwhile is first called by the next raise, one removed
// meanwhile is still called by this one. A handler bound to an object that
// has been destroyed, before the raise or during it, is never called.
//
// Adding and removing are safe from any thread: each swaps in a new
// immutable list with a compare-and-exchange. Raising runs on the main
// thread, like every engine call.

#include <atomic>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "engine/objects/connection.h"
#include "engine/objects/delegate.h"

namespace engine {

template <class... Args>
class Signal {
 public:
  using Handler = Delegate<Args...>;

  Signal() = default;
  // A copy is a new signal without listeners: they were bound to the original.
  Signal(const Signal&) : Signal() {}
  Signal& operator=(const Signal&) { return *this; }

  // Adds a handler until the returned connection is dropped.
  [[nodiscard]] Connection Connect(Handler handler) {
    const std::uint64_t token = state_->lastToken.fetch_add(1, std::memory_order_relaxed) + 1;
    Change([&](List& list) { list.push_back({std::move(handler), token}); });
    return Connection([weak = std::weak_ptr<State>(state_), token] {
      if (auto state = weak.lock())
        Change(*state, [token](List& list) { std::erase_if(list, [token](const Entry& e) { return e.token == token; }); });
    });
  }
  // The handler is bound to owner: never called once owner is destroyed.
  template <class F>
  [[nodiscard]] Connection Connect(const Object* owner, F&& f) {
    return Connect(Handler(owner, std::forward<F>(f)));
  }

  void Add(const Handler& handler) {
    Change([&](List& list) { list.push_back({handler, 0}); });
  }

  // Takes out the most recently added equal handler.
  void Remove(const Handler& handler) {
    Change([&](List& list) {
      for (auto it = list.rbegin(); it != list.rend(); ++it) {
        if (it->handler == handler) {
          list.erase(std::next(it).base());
          return;
        }
      }
    });
  }

  bool Contains(const Handler& handler) const {
    auto list = state_->list.load(std::memory_order_acquire);
    for (const Entry& e : *list)
      if (e.handler == handler) return true;
    return false;
  }

  void Clear() {
    Change([](List& list) { list.clear(); });
  }

  void Raise(const Args&... args) const {
    std::shared_ptr<const List> snapshot = state_->list.load(std::memory_order_acquire);
    for (const Entry& e : *snapshot) e.handler(args...);  // a dead owner's handler does nothing
  }

  std::size_t Count() const { return state_->list.load(std::memory_order_acquire)->size(); }

 private:
  struct Entry {
    Handler handler;
    std::uint64_t token;  // 0 for handlers added by identity
  };
  using List = std::vector<Entry>;
  struct State {
    std::atomic<std::shared_ptr<const List>> list{std::make_shared<const List>()};
    std::atomic<std::uint64_t> lastToken{0};
  };

  template <class F>
  static void Change(State& state, F&& edit) {
    std::shared_ptr<const List> old = state.list.load(std::memory_order_acquire);
    for (;;) {
      auto next = std::make_shared<List>(*old);
      edit(*next);
      std::shared_ptr<const List> replacement = std::move(next);
      if (state.list.compare_exchange_weak(old, replacement, std::memory_order_acq_rel)) return;
    }
  }
  template <class F>
  void Change(F&& edit) {
    Change(*state_, std::forward<F>(edit));
  }

  // Shared with the connections, which outlive a signal harmlessly.
  std::shared_ptr<State> state_ = std::make_shared<State>();
};

}  // namespace engine
