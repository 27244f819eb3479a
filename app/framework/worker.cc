/*
 * Runs jobs on one lazily started thread and hands each step they return to a main context as a
 * GLib source. submit() puts the job in the slot, overwriting one not yet started; loop() takes it
 * out, runs it and calls post(), whose source runs the step if its generation is still the newest.
 * The mutex guards slot and stop, while newest and closed are atomic because they are read without
 * it.
 */
#include "framework/worker.h"

#include <glib.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>

namespace moravin {

struct WorkerCore::Shared : std::enable_shared_from_this<WorkerCore::Shared> {
  struct Delivery {
    std::shared_ptr<Shared> shared;
    std::uint64_t generation;
    std::function<void()> step;
  };

  std::mutex mutex;
  std::condition_variable wake;
  std::optional<std::pair<std::uint64_t, Job>> slot;  // the newest request not yet started
  bool stop = false;
  std::atomic<std::uint64_t> newest{0};
  std::atomic<bool> closed{false};
  GMainContext* context = nullptr;
  std::thread thread;

  void loop();
  void post(std::uint64_t generation, std::function<void()> step);
};

void WorkerCore::Shared::loop() {
  for (;;) {
    std::pair<std::uint64_t, Job> request;
    {
      std::unique_lock lock(mutex);
      wake.wait(lock, [this] { return stop || slot.has_value(); });
      if (stop) return;
      request = std::move(*slot);
      slot.reset();
    }
    // If submit(2) comes just after request 1 left the slot, newest is 2, so 1 is skipped and the
    // next wait finds 2 at once.
    if (request.first != newest.load()) continue;  // overtaken before it started
    // Runs without the mutex, so submit() on the UI thread does not wait for a long job.
    std::function<void()> step = request.second();
    if (step) post(request.first, std::move(step));
  }
}

void WorkerCore::Shared::post(std::uint64_t generation, std::function<void()> step) {
  // Posted through a source holding the shared state, so a result arriving after the
  // Worker is gone finds `closed` set and does nothing.
  auto* delivery = new Delivery{shared_from_this(), generation, std::move(step)};
  {
    std::lock_guard lock(mutex);
    if (stop) {
      delete delivery;
      return;
    }
  }
  GSource* source = g_idle_source_new();
  g_source_set_priority(source, G_PRIORITY_DEFAULT);
  g_source_set_callback(
      source,
      [](gpointer data) -> gboolean {
        auto* d = static_cast<Delivery*>(data);
        if (!d->shared->closed.load() && d->shared->newest.load() == d->generation) {
          // An exception must not unwind through GLib's C frames, so it ends here as a warning.
          try {
            d->step();
          } catch (const std::exception& e) {
            g_warning("worker: result handler failed: %s", e.what());
          } catch (...) {
            g_warning("worker: result handler failed");
          }
        }
        return G_SOURCE_REMOVE;
      },
      delivery, [](gpointer data) { delete static_cast<Delivery*>(data); });
  g_source_attach(source, context);
  g_source_unref(source);
}

WorkerCore::WorkerCore() : shared_(std::make_shared<Shared>()) {
  shared_->context = g_main_context_ref_thread_default();
}

WorkerCore::~WorkerCore() {
  shared_->closed = true;
  {
    std::lock_guard lock(shared_->mutex);
    shared_->stop = true;
    shared_->slot.reset();
  }
  shared_->wake.notify_all();
  // post() may have passed its stop check and still be attaching to the context, so the thread
  // must end before the unref below.
  if (shared_->thread.joinable()) shared_->thread.join();
  g_main_context_unref(shared_->context);
  shared_->context = nullptr;
}

void WorkerCore::submit(std::uint64_t generation, Job job) {
  std::lock_guard lock(shared_->mutex);
  shared_->newest = generation;
  if (job) {
    shared_->slot.emplace(generation, std::move(job));
  } else {
    shared_->slot.reset();
  }
  // A null job, as cancel() sends, leaves the slot empty and so starts no thread.
  if (!shared_->thread.joinable() && shared_->slot) {
    shared_->thread = std::thread([shared = shared_.get()] { shared->loop(); });
  }
  shared_->wake.notify_one();
}

std::uint64_t WorkerCore::newest() const { return shared_->newest.load(); }

void logWorkerFailure(const std::string& what) { g_warning("worker: call failed: %s", what.c_str()); }

}  // namespace moravin
