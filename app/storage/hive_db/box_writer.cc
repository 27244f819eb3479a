#include "storage/hive_db/box_writer.h"

#include <glib.h>

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <utility>

namespace moravin {

struct BoxWriter::Shared : std::enable_shared_from_this<BoxWriter::Shared> {
  std::mutex mutex;
  std::condition_variable wake;  // the thread: a batch arrived, or stop
  std::condition_variable idle;  // wait(): the queue ran empty
  std::deque<std::pair<std::uint64_t, std::vector<uint8_t>>> queue;
  std::uint64_t lastBatch = 0;
  bool writing = false;
  bool stop = false;
  bool posted = false;  // a delivery to the main context is on its way
  std::vector<Outcome> outcomes;
  std::function<void()> ready;  // cleared on the main thread when the writer goes
  BoxFile* file = nullptr;
  GMainContext* context = nullptr;
  std::thread thread;

  void loop();
  void post();  // under `mutex`
};

void BoxWriter::Shared::loop() {
  std::unique_lock lock(mutex);
  for (;;) {
    wake.wait(lock, [this] { return stop || !queue.empty(); });
    if (queue.empty()) return;  // stopped, and everything queued is written
    auto [batch, bytes] = std::move(queue.front());
    queue.pop_front();
    writing = true;
    lock.unlock();
    // Only this thread touches the file while a batch is queued or being written.
    const std::uint64_t start = file->size();
    HiveStatus status = file->append(bytes.data(), bytes.size());
    lock.lock();
    writing = false;
    outcomes.push_back(Outcome{batch, std::move(status), start});
    if (queue.empty()) idle.notify_all();
    if (!posted && !stop) post();
  }
}

void BoxWriter::Shared::post() {
  posted = true;
  // The source holds the shared state, so a delivery after the writer is gone finds
  // `ready` cleared and does nothing.
  GSource* source = g_idle_source_new();
  g_source_set_priority(source, G_PRIORITY_DEFAULT);
  g_source_set_callback(
      source,
      [](gpointer data) -> gboolean {
        Shared& shared = **static_cast<std::shared_ptr<Shared>*>(data);
        std::function<void()> ready;
        {
          std::lock_guard guard(shared.mutex);
          shared.posted = false;
          ready = shared.ready;
        }
        if (ready) ready();
        return G_SOURCE_REMOVE;
      },
      new std::shared_ptr<Shared>(shared_from_this()),
      [](gpointer data) { delete static_cast<std::shared_ptr<Shared>*>(data); });
  g_source_attach(source, context);
  g_source_unref(source);
}

BoxWriter::BoxWriter(BoxFile& file, std::function<void()> ready) : shared_(std::make_shared<Shared>()) {
  shared_->file = &file;
  shared_->ready = std::move(ready);
  shared_->context = g_main_context_ref_thread_default();
}

BoxWriter::~BoxWriter() {
  {
    std::lock_guard lock(shared_->mutex);
    shared_->stop = true;
    shared_->ready = nullptr;
  }
  shared_->wake.notify_all();
  if (shared_->thread.joinable()) shared_->thread.join();
  g_main_context_unref(shared_->context);
  shared_->context = nullptr;
}

std::uint64_t BoxWriter::enqueue(std::vector<uint8_t> bytes) {
  std::lock_guard lock(shared_->mutex);
  const std::uint64_t batch = ++shared_->lastBatch;
  shared_->queue.emplace_back(batch, std::move(bytes));
  if (!shared_->thread.joinable()) shared_->thread = std::thread([shared = shared_.get()] { shared->loop(); });
  shared_->wake.notify_one();
  return batch;
}

void BoxWriter::wait() {
  std::unique_lock lock(shared_->mutex);
  shared_->idle.wait(lock, [this] { return shared_->queue.empty() && !shared_->writing; });
}

std::vector<BoxWriter::Outcome> BoxWriter::take() {
  std::lock_guard lock(shared_->mutex);
  return std::exchange(shared_->outcomes, {});
}

bool BoxWriter::busy() const {
  std::lock_guard lock(shared_->mutex);
  return !shared_->queue.empty() || shared_->writing;
}

}  // namespace moravin
