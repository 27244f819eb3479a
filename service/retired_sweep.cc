#include "service/retired_sweep.h"

#include <glib.h>

#include <string>

namespace moravin::service {

RetiredSweep::RetiredSweep(ServiceStore& store) : store_(store), thread_([this] { run(); }) {}

RetiredSweep::~RetiredSweep() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  changed_.notify_all();
  thread_.join();
}

void RetiredSweep::wake() {
  {
    std::lock_guard lock(mutex_);
    owed_ = true;
  }
  changed_.notify_all();
}

void RetiredSweep::onStep(std::function<void()> hook) {
  std::lock_guard lock(mutex_);
  stepHook_ = std::move(hook);
}

bool RetiredSweep::waitIdle(std::chrono::milliseconds limit) {
  std::unique_lock lock(mutex_);
  return changed_.wait_for(lock, limit, [this] { return stopping_ || (!owed_ && !sweeping_); });
}

void RetiredSweep::run() {
  std::unique_lock lock(mutex_);
  for (;;) {
    changed_.wait(lock, [this] { return owed_ || stopping_; });
    if (stopping_) return;
    owed_ = false;
    sweeping_ = true;
    std::int64_t total = 0;
    // Each step deletes one row at least, so the steps end once no row is left; a page
    // that retires more meanwhile wakes the sweep again.
    while (!stopping_) {
      const std::function<void()> hook = stepHook_;
      lock.unlock();
      if (hook) hook();
      const auto start = std::chrono::steady_clock::now();
      int dropped = 0;
      {
        std::lock_guard store(store_.mutex());
        dropped = store_.dropRetired(kStepBytes);
      }
      const auto took = std::chrono::steady_clock::now() - start;
      lock.lock();
      if (dropped < 0) g_printerr("moravin-service: deleting replaced records failed; the next upload page goes on\n");
      if (dropped <= 0) break;
      total += dropped;
      // A lock let go and taken again at once is not handed over: the requests waiting
      // get the store for as long as the step held it.
      changed_.wait_for(lock, took, [this] { return stopping_; });
    }
    if (total > 0) g_printerr("moravin-service: %lld replaced rows deleted\n", static_cast<long long>(total));
    sweeping_ = false;
    changed_.notify_all();
  }
}

}  // namespace moravin::service
