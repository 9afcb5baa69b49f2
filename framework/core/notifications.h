#pragma once
// The event bus: a channel is an event name plus a payload signature.
// Notifications<> carries no payload, Notifications<T> one value, and so on;
// each signature has its own table, so they never hear each other.
//
// Raising takes no lock and allocates nothing: it reads an immutable
// snapshot of the table. Adding and removing build a new table under the
// table's lock, so a change during a raise takes effect on the next raise.
// Old tables are freed once no raise can still be reading them.
//
// The bus does not own its subscribers. A listener whose target object has
// been destroyed, before a raise or during it, is never called: it is
// dropped, with a warning naming the event, when a raise finds it dead.

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/connection.h"
#include "engine/log.h"
#include "framework/core/callback.h"
#include "framework/core/text_hash.h"

namespace Zelvo {

template <class... Args>
class Notifications {
 public:
  using Handler = Callback<Args...>;

  static void AddListener(std::string_view eventType, const Handler& handler) {
    Modify([&](Table& t) { t[TextHash(eventType)].push_back(handler); });
  }

  // Removes the most recently added equal handler; the channel goes with
  // its last handler.
  static void RemoveListener(std::string_view eventType, const Handler& handler) {
    const std::uint64_t key = TextHash(eventType);
    Modify([&](Table& t) {
      auto it = t.find(key);
      if (it == t.end()) return;
      auto& list = it->second;
      for (auto h = list.rbegin(); h != list.rend(); ++h) {
        if (*h == handler) {
          list.erase(std::next(h).base());
          break;
        }
      }
      if (list.empty()) t.erase(it);
    });
  }

  // Adds the handler until the returned connection is dropped; a component
  // keeps it with Keep, so its subscription goes when it is destroyed.
  [[nodiscard]] static engine::Connection Connect(std::string_view eventType, const Handler& handler) {
    AddListener(eventType, handler);
    return engine::Connection([name = std::string(eventType), handler] { RemoveListener(name, handler); });
  }

  static void RemoveAllListeners(std::string_view eventType) {
    const std::uint64_t key = TextHash(eventType);
    Modify([&](Table& t) { t.erase(key); });
  }

  static void Clear()
    requires(sizeof...(Args) == 1)
  {
    Modify([](Table& t) { t.clear(); });
  }

  // Calls every handler of the channel, in subscription order. A handler
  // that throws ends the raise; the exception reaches the caller.
  static void Invoke(std::string_view eventType, const Args&... args) {
    const std::uint64_t key = TextHash(eventType);
    State& s = TheState();
    ReadGuard guard(s);
    const Snapshot* snapshot = s.current.load(std::memory_order_seq_cst);
    const std::vector<Handler>* list = snapshot->Find(key);
    if (!list) return;
    bool sawDead = false;
    for (const Handler& h : *list) {
      if (!h.IsTargetAlive()) {
        sawDead = true;
        continue;
      }
      h(args...);
    }
    if (sawDead) DropDead(eventType, key);
  }

  // Handlers currently subscribed to a name (for diagnostics and tests).
  static std::size_t ListenerCount(std::string_view eventType) {
    State& s = TheState();
    ReadGuard guard(s);
    const std::vector<Handler>* list = s.current.load()->Find(TextHash(eventType));
    return list ? list->size() : 0;
  }

 private:
  using Table = std::unordered_map<std::uint64_t, std::vector<Handler>>;

  // An immutable table with an open-addressed index over it: keys are
  // already hashes, so the low bits pick the slot and no division is needed.
  struct Snapshot {
    explicit Snapshot(Table t) : table(std::move(t)) {
      std::size_t capacity = 8;
      while (capacity < table.size() * 2) capacity *= 2;
      mask = capacity - 1;
      slots.resize(capacity);
      for (const auto& [key, list] : table) {
        std::size_t i = key & mask;
        while (slots[i].list) i = (i + 1) & mask;
        slots[i] = {key, &list};
      }
    }
    const std::vector<Handler>* Find(std::uint64_t key) const {
      for (std::size_t i = key & mask;; i = (i + 1) & mask) {
        const Slot& slot = slots[i];
        if (!slot.list) return nullptr;
        if (slot.key == key) return slot.list;
      }
    }
    struct Slot {
      std::uint64_t key = 0;
      const std::vector<Handler>* list = nullptr;
    };
    Table table;
    std::vector<Slot> slots;
    std::size_t mask = 0;
  };

  struct State {
    std::mutex mutex;
    std::atomic<const Snapshot*> current{new Snapshot(Table())};
    std::atomic<int> readers{0};
    std::vector<const Snapshot*> retired;  // guarded by mutex
    std::atomic<bool> hasRetired{false};
  };

  struct ReadGuard {
    explicit ReadGuard(State& s) : state(s) { state.readers.fetch_add(1, std::memory_order_seq_cst); }
    ~ReadGuard() {
      if (state.readers.fetch_sub(1, std::memory_order_seq_cst) == 1 &&
          state.hasRetired.load(std::memory_order_relaxed)) {
        std::lock_guard lock(state.mutex);
        FreeRetired(state);
      }
    }
    State& state;
  };

  static State& TheState() {
    static State* s = new State();  // lives to process exit: raises may run during exit
    return *s;
  }

  static void FreeRetired(State& s) {
    // Called with the lock held. A reader that starts after the swap reads
    // the new table, so with no reader left the old ones are unreachable.
    if (s.readers.load(std::memory_order_seq_cst) != 0) return;
    for (const Snapshot* t : s.retired) delete t;
    s.retired.clear();
    s.hasRetired.store(false, std::memory_order_relaxed);
  }

  template <class F>
  static void Modify(F&& change) {
    State& s = TheState();
    std::lock_guard lock(s.mutex);
    const Snapshot* old = s.current.load(std::memory_order_seq_cst);
    Table next = old->table;
    change(next);
    s.current.store(new Snapshot(std::move(next)), std::memory_order_seq_cst);
    s.retired.push_back(old);
    s.hasRetired.store(true, std::memory_order_relaxed);
    FreeRetired(s);
  }

  static void DropDead(std::string_view eventType, std::uint64_t key) {
    std::size_t dropped = 0;
    Modify([&](Table& t) {
      auto it = t.find(key);
      if (it == t.end()) return;
      dropped += std::erase_if(it->second, [](const Handler& h) { return !h.IsTargetAlive(); });
      if (it->second.empty()) t.erase(it);
    });
    if (dropped > 0)
      engine::Log::Warning("Notifications: dropped " + std::to_string(dropped) + " listener(s) of \"" +
                           std::string(eventType) + "\" whose target was destroyed");
  }
};

}  // namespace Zelvo
