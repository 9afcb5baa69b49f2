#pragma once
// What lets the bus read its listener lists without a lock and still free
// a replaced list: every thread marks whether it is inside a raise, and a
// retired list is freed only once every thread has been seen outside all
// raises after it was replaced.
//
// Entering and leaving the outermost raise are plain stores of a constant to
// the thread's own mark; nested raises touch nothing. The ordering a reader
// would otherwise need (its mark written before it reads a list) is paid by
// the writer instead: before it looks at the marks it makes every running
// thread of the process pass a full memory barrier (Linux membarrier).
// Where that is not available, readers fence.

#include <atomic>
#include <cstddef>

namespace Zelvo {

namespace raise_detail {

struct alignas(64) ThreadMark {  // a line of its own: threads raise at once
  std::atomic<bool> inside{false};
  std::atomic<bool> taken{false};
  ThreadMark* next = nullptr;
};

inline constinit thread_local ThreadMark* tlsMark = nullptr;
inline constinit std::atomic<bool> retiredWaiting{false};
inline constinit std::atomic<bool> readersFence{true};

ThreadMark* JoinThread();

}  // namespace raise_detail

// Frees what was retired if no thread is inside a raise. Raises call it
// when their outermost scope ends and something waits.
void CollectRetired();

// Hands over an object that a raise may still be reading: it is destroyed
// (by `destroy`, on whichever thread collects it, with no lock held) once
// no raise that could have seen it is running.
void RetireAfterRaises(void* object, void (*destroy)(void*));

template <class T>
void RetireAfterRaises(const T* object) {
  RetireAfterRaises(const_cast<T*>(object), [](void* p) { delete static_cast<T*>(p); });
}

// Marks the calling thread as inside a raise for the scope's lifetime.
// Nests; the first scope on a thread registers the thread once.
class RaiseScope {
 public:
  RaiseScope()
      : self_(raise_detail::tlsMark ? raise_detail::tlsMark : raise_detail::JoinThread()),
        outermost_(!self_->inside.load(std::memory_order_relaxed)) {
    if (!outermost_) return;
    self_->inside.store(true, std::memory_order_relaxed);
    if (raise_detail::readersFence.load(std::memory_order_relaxed)) [[unlikely]]
      std::atomic_thread_fence(std::memory_order_seq_cst);
    else
      std::atomic_signal_fence(std::memory_order_seq_cst);
  }
  ~RaiseScope() {
    if (!outermost_) return;
    self_->inside.store(false, std::memory_order_release);
    if (raise_detail::retiredWaiting.load(std::memory_order_relaxed)) [[unlikely]]
      CollectRetired();
  }
  RaiseScope(const RaiseScope&) = delete;
  RaiseScope& operator=(const RaiseScope&) = delete;

 private:
  raise_detail::ThreadMark* self_;
  bool outermost_;
};

}  // namespace Zelvo
