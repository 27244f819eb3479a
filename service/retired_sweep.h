// Deletes what upload pages took out of sight (ServiceStore::retireRecord()) after they
// were stored and answered: a page's answer waits for its transaction alone, never for
// the megabytes its replaced rows take to delete. Runs on a thread of its own, one
// committed step of about kStepBytes at a time, the store left to waiting requests
// between steps for as long as the step held it. It sweeps once as it starts and again
// whenever woken, so what a killed process left is deleted at the next start, and by
// the next page too. Thread-safe; the store outlives it.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>

#include "service/service_store.h"

namespace moravin::service {

class RetiredSweep final {
 public:
  // The bodies one step deletes: deleting writes them over, some 10 ms a megabyte where
  // the disk is busy.
  static constexpr std::int64_t kStepBytes = 4 << 20;

  explicit RetiredSweep(ServiceStore& store);
  RetiredSweep(const RetiredSweep&) = delete;
  RetiredSweep& operator=(const RetiredSweep&) = delete;
  // Ends after the step under way; what is left waits for the next start.
  ~RetiredSweep();

  // Asks for a sweep: one starts after the one under way, if any.
  void wake();
  // Runs on the sweep's thread before each step, with no lock held (tests hold the
  // deletes there).
  void onStep(std::function<void()> hook);
  // Waits at most `limit` until no sweep is asked for or under way; whether it came to that.
  [[nodiscard]] bool waitIdle(std::chrono::milliseconds limit);

 private:
  void run();

  ServiceStore& store_;
  std::mutex mutex_;
  std::condition_variable changed_;
  bool owed_ = true;  // the sweep at the start
  bool sweeping_ = false;
  bool stopping_ = false;
  std::function<void()> stepHook_;  // guarded by mutex_
  std::thread thread_;              // last: started once the rest is set
};

}  // namespace moravin::service
