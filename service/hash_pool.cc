#include "service/hash_pool.h"

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <utility>

namespace moravin::service {

HashPool::HashPool(std::size_t threads, std::size_t maxQueued, Priority priority) : maxQueued_(maxQueued) {
  for (std::size_t i = 0; i < threads; ++i) threads_.emplace_back([this, priority] { work(priority); });
}

HashPool::~HashPool() {
  std::deque<std::function<void()>> unrun;
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
    unrun.swap(queue_);
  }
  wake_.notify_all();
  for (std::thread& t : threads_) t.join();
}

bool HashPool::submit(std::function<void()>& job) {
  {
    std::lock_guard lock(mutex_);
    if (stopping_ || queue_.size() >= maxQueued_) return false;
    queue_.push_back(std::move(job));
  }
  wake_.notify_one();
  return true;
}

void HashPool::work(Priority priority) {
  // Below the main loop: on a machine of two cores, two threads hashing must not keep
  // the loop that answers every other request from running. On Linux a thread's nice
  // value is its own; a thread of a user's program that went below cannot come back up.
  if (priority == Priority::low) (void)::setpriority(PRIO_PROCESS, static_cast<id_t>(::syscall(SYS_gettid)), kNice);
  for (;;) {
    std::function<void()> job;
    {
      std::unique_lock lock(mutex_);
      wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
      if (stopping_) return;
      job = std::move(queue_.front());
      queue_.pop_front();
    }
    job();
  }
}

}  // namespace moravin::service
