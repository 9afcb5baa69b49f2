#pragma once
// Counts the program's heap allocations, for the benchmarks whose goal is no
// allocation per operation. It replaces the global operator new and delete,
// so a benchmark program includes it from its one source file only.
//
// To find what allocates, run the program with GLORP_ALLOC_TRACE=1: the
// allocations made between StartTrace and StopTrace are grouped by their
// call stack, and PrintTrace writes the commonest stacks to stderr (the
// program's own frames resolved by addr2line).

#include <benchmark/benchmark.h>
#include <dlfcn.h>
#include <execinfo.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <utility>
#include <vector>

namespace bench {
inline std::atomic<long> g_allocations{0};

namespace trace {
constexpr int kDepth = 24;
struct Stack {
  std::uint64_t hash = 0;
  long count = 0;
  int depth = 0;
  std::array<void*, kDepth> frames{};
};
// A fixed table, so recording allocates nothing; stacks past it are only counted.
inline std::array<Stack, 1024> g_stacks{};
inline long g_untabled = 0;
inline bool g_on = false;
inline thread_local bool t_inside = false;

inline bool Wanted() {
  static const bool wanted = std::getenv("GLORP_ALLOC_TRACE") != nullptr;
  return wanted;
}

// Not inlined, so the stack it skips is always itself and operator new.
[[gnu::noinline]] inline void Record() {
  if (t_inside) return;
  t_inside = true;
  void* frames[kDepth + 2];
  const int depth = backtrace(frames, kDepth + 2) - 2;  // less Record and operator new
  std::uint64_t hash = 1469598103934665603ull;
  for (int i = 0; i < depth; ++i) hash = (hash ^ reinterpret_cast<std::uintptr_t>(frames[i + 2])) * 1099511628211ull;
  for (std::size_t k = 0; k < g_stacks.size(); ++k) {
    Stack& s = g_stacks[(hash + k) % g_stacks.size()];
    if (s.count == 0) {
      s.hash = hash;
      s.depth = depth;
      std::copy(frames + 2, frames + 2 + depth, s.frames.begin());
    }
    if (s.hash == hash) {
      ++s.count;
      t_inside = false;
      return;
    }
  }
  ++g_untabled;
  t_inside = false;
}
}  // namespace trace

// Tracing only runs under GLORP_ALLOC_TRACE.
inline void StartTrace() {
  if (!trace::Wanted()) return;
  if (!trace::g_on) {
    void* warm[1];
    backtrace(warm, 1);  // its first call loads the unwinder, which allocates
  }
  trace::g_on = true;
}
inline void StopTrace() { trace::g_on = false; }

// The `top` commonest stacks recorded, each with its count.
inline void PrintTrace(int top = 12) {
  if (!trace::Wanted()) return;
  trace::g_on = false;
  std::vector<const trace::Stack*> stacks;
  for (const trace::Stack& s : trace::g_stacks)
    if (s.count > 0) stacks.push_back(&s);
  std::sort(stacks.begin(), stacks.end(), [](const auto* a, const auto* b) { return a->count > b->count; });
  Dl_info self{};
  dladdr(reinterpret_cast<void*>(&PrintTrace), &self);
  std::fprintf(stderr, "allocations by stack (%ld past the table):\n", trace::g_untabled);
  for (std::size_t i = 0; i < stacks.size() && static_cast<int>(i) < top; ++i) {
    std::fprintf(stderr, "-- %ld allocations\n", stacks[i]->count);
    for (int f = 0; f < stacks[i]->depth; ++f) {
      void* pc = stacks[i]->frames[static_cast<std::size_t>(f)];
      Dl_info info{};
      if (dladdr(pc, &info) && info.dli_fbase == self.dli_fbase) {
        char command[512];
        std::snprintf(command, sizeof command, "addr2line -C -f -i -p -e /proc/%d/exe %p 1>&2", static_cast<int>(getpid()),
                      reinterpret_cast<void*>(static_cast<char*>(pc) - static_cast<char*>(info.dli_fbase) - 1));
        std::fflush(stderr);
        if (std::system(command) != 0) std::fprintf(stderr, "  %p\n", pc);
      } else {
        std::fprintf(stderr, "  %s\n", info.dli_sname ? info.dli_sname : "?");
      }
    }
  }
}
}  // namespace bench

void* operator new(std::size_t n) {
  bench::g_allocations.fetch_add(1, std::memory_order_relaxed);
  if (bench::trace::g_on) bench::trace::Record();
  if (void* p = std::malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}
// g++ 12 takes the free() below for a mismatch once it inlines these into the
// standard containers' code; they are a matching pair.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
#pragma GCC diagnostic pop

namespace bench {

// When it goes, puts the allocations per iteration made since it was created
// into the benchmark's counter `name`.
class AllocationCounter {
 public:
  explicit AllocationCounter(benchmark::State& state, std::string name = "allocs_per_op")
      : state_(state), name_(std::move(name)), before_(g_allocations.load()) {}
  ~AllocationCounter() {
    state_.counters[name_] =
        static_cast<double>(g_allocations.load() - before_) / static_cast<double>(state_.iterations());
  }
  AllocationCounter(const AllocationCounter&) = delete;
  AllocationCounter& operator=(const AllocationCounter&) = delete;

 private:
  benchmark::State& state_;
  std::string name_;
  long before_;
};

}  // namespace bench
