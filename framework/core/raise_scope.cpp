#include "framework/core/raise_scope.h"

#include <mutex>
#include <utility>
#include <vector>

#if defined(__linux__) && __has_include(<linux/membarrier.h>)
#define GLORP_HAS_MEMBARRIER 1
#include <linux/membarrier.h>
#include <sys/syscall.h>
#include <unistd.h>
#endif

namespace Zelvo {

namespace raise_detail {
namespace {

// Enough for the usual threads without allocating; more are added when
// needed and kept for later threads.
constinit ThreadMark g_fixed[8];
constinit std::atomic<ThreadMark*> g_extra{nullptr};

template <class F>
void ForEachMark(F&& f) {
  for (ThreadMark& m : g_fixed) f(m);
  for (ThreadMark* m = g_extra.load(std::memory_order_acquire); m; m = m->next) f(*m);
}

bool AnyThreadInside() {
  bool inside = false;
  ForEachMark([&](ThreadMark& m) { inside |= m.inside.load(std::memory_order_acquire); });
  return inside;
}

std::once_flag g_setUp;
[[maybe_unused]] bool g_membarrier = false;  // written once, under g_setUp

void SetUp() {
  std::call_once(g_setUp, [] {
#if defined(GLORP_HAS_MEMBARRIER)
    if (syscall(SYS_membarrier, MEMBARRIER_CMD_REGISTER_PRIVATE_EXPEDITED, 0, 0) == 0) {
      g_membarrier = true;
      readersFence.store(false, std::memory_order_relaxed);
    }
#endif
  });
}

// Made before main, while the process has one thread: registering later,
// with threads running, makes the kernel wait for them (tens of ms).
[[maybe_unused]] const bool g_setUpAtLoad = (SetUp(), true);

// Pairs with the readers' side: after it, a mark a reader wrote before
// reading a list is visible here.
void HeavyFence() {
#if defined(GLORP_HAS_MEMBARRIER)
  if (g_membarrier) {
    syscall(SYS_membarrier, MEMBARRIER_CMD_PRIVATE_EXPEDITED, 0, 0);
    return;
  }
#endif
  std::atomic_thread_fence(std::memory_order_seq_cst);
}

// Gives the thread's mark back for reuse when the thread ends.
struct Leave {
  ThreadMark* mark = nullptr;
  ~Leave() {
    // A thread that ends inside a raise (exit from a handler) keeps its mark.
    if (!mark || mark->inside.load(std::memory_order_relaxed)) return;
    tlsMark = nullptr;
    mark->taken.store(false, std::memory_order_release);
  }
};
thread_local Leave t_leave;

struct Retired {
  void* object;
  void (*destroy)(void*);
};

struct Pile {
  std::mutex mutex;
  std::vector<Retired> items;  // guarded by mutex
};

Pile& ThePile() {
  static Pile* pile = new Pile();  // lives to process exit: raises may run during exit
  return *pile;
}

// With the pile's lock held: what may be destroyed now.
std::vector<Retired> TakeCollectable(Pile& pile) {
  if (pile.items.empty()) return {};
  if (AnyThreadInside()) return {};  // seen inside a raise: no barrier needed to know it
  HeavyFence();
  if (AnyThreadInside()) return {};
  retiredWaiting.store(false, std::memory_order_relaxed);
  return std::exchange(pile.items, {});
}

void DestroyAll(const std::vector<Retired>& items) {
  for (const Retired& r : items) r.destroy(r.object);
}

}  // namespace

ThreadMark* JoinThread() {
  SetUp();
  ThreadMark* mine = nullptr;
  ForEachMark([&](ThreadMark& m) {
    bool free = false;
    if (!mine && m.taken.compare_exchange_strong(free, true, std::memory_order_acq_rel)) mine = &m;
  });
  if (!mine) {
    mine = new ThreadMark;
    mine->taken.store(true, std::memory_order_relaxed);
    ThreadMark* head = g_extra.load(std::memory_order_relaxed);
    do {
      mine->next = head;
    } while (!g_extra.compare_exchange_weak(head, mine, std::memory_order_release, std::memory_order_relaxed));
  }
  tlsMark = mine;
  t_leave.mark = mine;
  return mine;
}

}  // namespace raise_detail

void CollectRetired() {
  raise_detail::SetUp();
  raise_detail::Pile& pile = raise_detail::ThePile();
  std::vector<raise_detail::Retired> done;
  {
    std::lock_guard lock(pile.mutex);
    done = raise_detail::TakeCollectable(pile);
  }
  raise_detail::DestroyAll(done);
}

void RetireAfterRaises(void* object, void (*destroy)(void*)) {
  raise_detail::SetUp();
  raise_detail::Pile& pile = raise_detail::ThePile();
  std::vector<raise_detail::Retired> done;
  {
    std::lock_guard lock(pile.mutex);
    pile.items.push_back({object, destroy});
    raise_detail::retiredWaiting.store(true, std::memory_order_relaxed);
    done = raise_detail::TakeCollectable(pile);
  }
  raise_detail::DestroyAll(done);
}

}  // namespace Zelvo
