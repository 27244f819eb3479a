// A few threads for the requests whose answer waits on a slow password hash: a stream of
// sign-in guesses then costs those threads their time, not the main loop every other
// request is served on. The queue is bounded: past it a job is refused at once and the
// caller answers "busy" instead of letting the guesses pile up in memory. The router keeps
// five more: two for the sync uploads, whose merges may take as long (one for pages, one
// for small uploads, which pages must not keep waiting), at the main loop's priority (they
// take the store's lock), one below it for the merges themselves, and two for the reads,
// at the loop's priority: one for those that may take long (downloads), one for those
// short by nature (indexes, receipt questions), which downloads must not keep waiting.
// submit() may be called from any thread; the jobs run on the pool's own.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace moravin::service {

class HashPool final {
 public:
  // Two threads: each Argon2id hash of a stored account takes 64 MiB while it runs.
  static constexpr std::size_t kThreads = 2;
  static constexpr std::size_t kMaxQueued = 32;
  // A low pool's threads run at this nice value (lower priority than the rest).
  static constexpr int kNice = 10;
  // Low: below the thread that made the pool. Normal: at its priority, for jobs that take
  // a lock the rest waits on (a thread that held it at low priority would hold them all
  // up behind whatever else keeps the core busy).
  enum class Priority { low, normal };

  explicit HashPool(std::size_t threads = kThreads, std::size_t maxQueued = kMaxQueued,
                    Priority priority = Priority::low);
  HashPool(const HashPool&) = delete;
  HashPool& operator=(const HashPool&) = delete;
  // Waits for the running jobs; the queued ones are destroyed unrun, on the calling thread.
  ~HashPool();

  // Queues `job`; false, and `job` left to the caller, when the queue is full.
  [[nodiscard]] bool submit(std::function<void()>& job);

 private:
  void work(Priority priority);

  std::size_t maxQueued_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::function<void()>> queue_;  // guarded by mutex_
  bool stopping_ = false;                    // guarded by mutex_
  std::vector<std::thread> threads_;
};

}  // namespace moravin::service
