#include "services/reminder/libnotify_notifier.h"

#include <glib.h>
#include <libnotify/notify.h>

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>
#include <thread>

#include "utils/logger.h"

namespace moravin {

namespace {
// How long the destructor waits for the thread before leaving it to a hung daemon.
constexpr auto kStopWait = std::chrono::seconds(2);
}  // namespace

struct LibnotifyNotifier::State {
  std::string appName;
  std::mutex mutex;
  std::condition_variable changed;
  std::deque<ReminderNotification> queue;
  bool stop = false;
  bool finished = false;
  Counts counts;
  std::thread thread;
};

namespace {

// Everything libnotify is touched from this thread only. Its D-Bus proxy delivers signals
// to the thread's own context, which is drained after each call.
class NotifierThread {
 public:
  explicit NotifierThread(std::string appName) : appName_(std::move(appName)) {}
  ~NotifierThread() { disconnect(); }

  bool show(const ReminderNotification& n) {
    if (!notify_is_initted() && !connect()) return false;
    g_autofree char* escaped = markup_ ? g_markup_escape_text(n.body.c_str(), -1) : nullptr;
    const char* body = escaped ? escaped : n.body.c_str();
    const char* icon = n.iconPath.empty() ? nullptr : n.iconPath.c_str();
    NotifyNotification*& bubble = bubbles_[n.id];
    if (bubble == nullptr) {
      bubble = notify_notification_new(n.title.c_str(), body, icon);
    } else {
      notify_notification_update(bubble, n.title.c_str(), body, icon);
    }
    notify_notification_set_timeout(bubble, n.timeoutMs);
    GError* error = nullptr;
    const bool ok = notify_notification_show(bubble, &error);
    if (!ok) {
      Logger::warning("reminder", "notification not shown: {}", error ? error->message : "unknown error");
      g_clear_error(&error);
      // The daemon may be gone or hung; the next show connects again.
      disconnect();
    }
    return ok;
  }

  void disconnect() {
    for (auto& [id, bubble] : bubbles_) {
      if (bubble) g_object_unref(bubble);
    }
    bubbles_.clear();
    if (notify_is_initted()) notify_uninit();
  }

 private:
  bool connect() {
    if (!notify_init(appName_.c_str())) {
      Logger::warning("reminder", "desktop notifications unavailable");
      return false;
    }
    // A daemon that reads markup in the body would take "<b>" or "&" in a reminder's text
    // as markup.
    markup_ = false;
    GList* caps = notify_get_server_caps();
    for (GList* c = caps; c != nullptr; c = c->next) {
      if (std::strcmp(static_cast<const char*>(c->data), "body-markup") == 0) markup_ = true;
    }
    g_list_free_full(caps, g_free);
    return true;
  }

  std::string appName_;
  bool markup_ = false;
  std::map<std::int64_t, NotifyNotification*> bubbles_;
};

void run(const std::shared_ptr<LibnotifyNotifier::State>& state) {
  GMainContext* context = g_main_context_new();
  g_main_context_push_thread_default(context);
  {
    NotifierThread notifier(state->appName);
    for (;;) {
      ReminderNotification next;
      {
        std::unique_lock lock(state->mutex);
        state->changed.wait(lock, [&] { return state->stop || !state->queue.empty(); });
        if (state->stop) break;
        next = std::move(state->queue.front());
        state->queue.pop_front();
      }
      const bool ok = notifier.show(next);
      while (g_main_context_iteration(context, FALSE)) {
      }
      // Not on the desktop: the window shows it, on the main loop's thread. Handed over
      // before the failure is counted, so a caller that saw the count finds it queued there.
      if (!ok) {
        g_main_context_invoke_full(
            nullptr, G_PRIORITY_DEFAULT,
            [](gpointer data) -> gboolean {
              showReminderInWindow(*static_cast<ReminderNotification*>(data));
              return G_SOURCE_REMOVE;
            },
            new ReminderNotification(std::move(next)),
            [](gpointer data) { delete static_cast<ReminderNotification*>(data); });
      }
      {
        const std::lock_guard lock(state->mutex);
        (ok ? state->counts.shown : state->counts.failed) += 1;
      }
      state->changed.notify_all();
    }
  }
  while (g_main_context_iteration(context, FALSE)) {
  }
  g_main_context_pop_thread_default(context);
  g_main_context_unref(context);
  {
    const std::lock_guard lock(state->mutex);
    state->finished = true;
  }
  state->changed.notify_all();
}

}  // namespace

LibnotifyNotifier::LibnotifyNotifier(std::string appName) : state_(std::make_shared<State>()) {
  state_->appName = std::move(appName);
  state_->thread = std::thread([state = state_] { run(state); });
}

LibnotifyNotifier::~LibnotifyNotifier() {
  std::unique_lock lock(state_->mutex);
  state_->stop = true;
  state_->changed.notify_all();
  const bool finished = state_->changed.wait_for(lock, kStopWait, [&] { return state_->finished; });
  lock.unlock();
  if (finished) {
    state_->thread.join();
  } else {
    Logger::warning("reminder", "notification daemon does not answer; leaving its thread behind");
    state_->thread.detach();
  }
}

void LibnotifyNotifier::show(const ReminderNotification& notification) {
  {
    const std::lock_guard lock(state_->mutex);
    // One bubble per id: a show still waiting is replaced by the newer one.
    bool replaced = false;
    for (ReminderNotification& queued : state_->queue) {
      if (queued.id == notification.id) {
        queued = notification;
        replaced = true;
      }
    }
    if (!replaced) state_->queue.push_back(notification);
  }
  state_->changed.notify_all();
}

LibnotifyNotifier::Counts LibnotifyNotifier::counts() const {
  const std::lock_guard lock(state_->mutex);
  return state_->counts;
}

LibnotifyNotifier::Counts LibnotifyNotifier::waitForDone(int total, std::chrono::milliseconds limit) const {
  std::unique_lock lock(state_->mutex);
  state_->changed.wait_for(lock, limit, [&] { return state_->counts.shown + state_->counts.failed >= total; });
  return state_->counts;
}

}  // namespace moravin
