#include "framework/core/raise_scope.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#if defined(__linux__) && __has_include(<linux/membarrier.h>)
#include <linux/membarrier.h>
#include <sys/syscall.h>
#include <unistd.h>
#endif

namespace Zelvo {
namespace {

std::atomic<int> g_destroyed{0};

struct Tracked {
  ~Tracked() { g_destroyed.fetch_add(1); }
};

// A thread that stays inside a raise until told to leave.
class RaisingThread {
 public:
  RaisingThread()
      : thread_([this] {
          RaiseScope scope;
          std::unique_lock lock(mutex_);
          inside_ = true;
          changed_.notify_all();
          changed_.wait(lock, [&] { return leave_; });
        }) {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return inside_; });
  }
  void Leave() {
    {
      std::lock_guard lock(mutex_);
      leave_ = true;
    }
    changed_.notify_all();
    thread_.join();
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  bool inside_ = false, leave_ = false;
  std::thread thread_;
};

#if defined(__linux__) && __has_include(<linux/membarrier.h>)
// Before any raise or retirement of this process: the barrier was set up as
// the program loaded, while it had one thread, so readers need no fence.
TEST(RaiseScope, TheBarrierIsSetUpBeforeMain) {
  const long supported = syscall(SYS_membarrier, MEMBARRIER_CMD_QUERY, 0, 0);
  if (supported < 0 || !(supported & MEMBARRIER_CMD_PRIVATE_EXPEDITED)) GTEST_SKIP() << "no expedited membarrier here";
  EXPECT_FALSE(raise_detail::readersFence.load());
}
#endif

TEST(RaiseScope, WithNoRaiseRunningARetiredObjectGoesAtOnce) {
  g_destroyed = 0;
  RetireAfterRaises(new Tracked);
  EXPECT_EQ(g_destroyed, 1);
}

TEST(RaiseScope, ARetiredObjectWaitsForTheOutermostRaiseOfItsOwnThread) {
  g_destroyed = 0;
  {
    RaiseScope outer;
    {
      RaiseScope inner;  // a handler raising again
      RetireAfterRaises(new Tracked);
    }
    EXPECT_EQ(g_destroyed, 0);
  }
  EXPECT_EQ(g_destroyed, 1);
}

TEST(RaiseScope, ARetiredObjectWaitsForARaiseOnAnotherThread) {
  g_destroyed = 0;
  RaisingThread other;
  RetireAfterRaises(new Tracked);
  CollectRetired();
  EXPECT_EQ(g_destroyed, 0);
  other.Leave();
  CollectRetired();
  EXPECT_EQ(g_destroyed, 1);
}

TEST(RaiseScope, EveryThreadInsideARaiseHoldsCollectionBackAndEndedOnesNever) {
  // More threads at once than the marks kept without allocating.
  g_destroyed = 0;
  std::vector<std::unique_ptr<RaisingThread>> inside;
  for (int i = 0; i < 11; ++i) inside.push_back(std::make_unique<RaisingThread>());
  std::thread passing([] { RaiseScope scope; });
  passing.join();
  RetireAfterRaises(new Tracked);
  for (auto& t : inside) {
    CollectRetired();
    EXPECT_EQ(g_destroyed, 0);
    t->Leave();
  }
  CollectRetired();
  EXPECT_EQ(g_destroyed, 1);
  // Threads that have ended, and new ones that took over their counts.
  for (int i = 0; i < 11; ++i) std::thread([] { RaiseScope scope; }).join();
  RetireAfterRaises(new Tracked);
  EXPECT_EQ(g_destroyed, 2);
}

TEST(RaiseScope, AThrowingHandlerStillLeavesTheRaise) {
  g_destroyed = 0;
  try {
    RaiseScope scope;
    RetireAfterRaises(new Tracked);
    throw 1;
  } catch (int) {
  }
  EXPECT_EQ(g_destroyed, 1);
}

}  // namespace
}  // namespace Zelvo
