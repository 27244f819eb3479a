// The pool's queue is bounded: past it a job is refused at once, and the jobs it took run.
#include "service/hash_pool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace moravin::service {
namespace {

TEST(HashPool, RefusesPastItsQueueAndRunsWhatItTook) {
  std::mutex mutex;
  std::condition_variable changed;
  bool release = false;
  int started = 0;
  std::atomic<int> done{0};
  {
    HashPool pool(1, 2);
    std::function<void()> blocker = [&] {
      std::unique_lock lock(mutex);
      ++started;
      changed.notify_all();
      changed.wait(lock, [&] { return release; });
      ++done;
    };
    ASSERT_TRUE(pool.submit(blocker));
    {
      // The one thread holds the first job: what follows waits in the queue.
      std::unique_lock lock(mutex);
      ASSERT_TRUE(changed.wait_for(lock, std::chrono::seconds(30), [&] { return started == 1; }));
    }
    std::function<void()> job = [&] { ++done; };
    std::function<void()> second = job;
    std::function<void()> third = job;
    EXPECT_TRUE(pool.submit(job));
    EXPECT_TRUE(pool.submit(second));
    EXPECT_FALSE(pool.submit(third));
    EXPECT_TRUE(third) << "a refused job stays with the caller";
    {
      std::lock_guard lock(mutex);
      release = true;
    }
    changed.notify_all();
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (done.load() < 3 && std::chrono::steady_clock::now() < until) std::this_thread::yield();
  }
  EXPECT_EQ(done.load(), 3);
}

}  // namespace
}  // namespace moravin::service
