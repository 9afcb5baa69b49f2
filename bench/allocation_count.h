#pragma once
// Counts the program's heap allocations, for the benchmarks whose goal is no
// allocation per operation. It replaces the global operator new and delete,
// so a benchmark program includes it from its one source file only.

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <string>
#include <utility>

namespace bench {
inline std::atomic<long> g_allocations{0};
}  // namespace bench

void* operator new(std::size_t n) {
  bench::g_allocations.fetch_add(1, std::memory_order_relaxed);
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
