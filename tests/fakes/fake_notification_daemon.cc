/*
 * Serves the desktop notification D-Bus calls from a thread of its own, so a test can block on its
 * bus while replies still go out. The constructor fills State, starts run() and waits until the
 * name is granted or refused. Incoming calls reach onCall, which records each Notify and either
 * replies or parks the invocation for answerHeld. Test threads read the records under State's
 * mutex, while release() and the destructor post work into the daemon's main context.
 */
#include "fakes/fake_notification_daemon.h"

#include <gio/gio.h>

#include <condition_variable>
#include <mutex>
#include <thread>

namespace moravin::test {

namespace {

// GDBus checks incoming calls against this description before onCall runs, so the format string
// that unpacks Notify there can rely on these argument types. Change the two together.
constexpr const char* kIntrospection = R"(
<node>
  <interface name="org.freedesktop.Notifications">
    <method name="GetCapabilities"><arg type="as" direction="out"/></method>
    <method name="Notify">
      <arg type="s" direction="in"/><arg type="u" direction="in"/><arg type="s" direction="in"/>
      <arg type="s" direction="in"/><arg type="s" direction="in"/><arg type="as" direction="in"/>
      <arg type="a{sv}" direction="in"/><arg type="i" direction="in"/><arg type="u" direction="out"/>
    </method>
    <method name="CloseNotification"><arg type="u" direction="in"/></method>
    <method name="GetServerInformation">
      <arg type="s" direction="out"/><arg type="s" direction="out"/><arg type="s" direction="out"/>
      <arg type="s" direction="out"/>
    </method>
    <signal name="NotificationClosed"><arg type="u"/><arg type="u"/></signal>
    <signal name="ActionInvoked"><arg type="u"/><arg type="s"/></signal>
  </interface>
</node>)";

}  // namespace

// Shared by the test's threads and the daemon's. address, capabilities, context and loop are set
// before the thread starts and stay as they are while it runs; the mutex covers mode, calls, held,
// nextId, started and owned.
struct FakeNotificationDaemon::State {
  std::string address;
  Mode mode;
  std::vector<std::string> capabilities;
  mutable std::mutex mutex;
  mutable std::condition_variable changed;
  std::vector<Notify> calls;
  // Index of the record in calls, with its unanswered invocation. The index stays valid because
  // calls only grows.
  std::vector<std::pair<std::size_t, GDBusMethodInvocation*>> held;
  // Advances only for calls that replace nothing: replacesId 0, 7, 0 are answered with 1, 7, 2.
  std::uint32_t nextId = 1;
  bool started = false;
  bool owned = false;
  GMainContext* context = nullptr;
  GMainLoop* loop = nullptr;
  std::thread thread;

  // On the daemon's thread.
  std::uint32_t answerId(const Notify& n) { return n.replacesId != 0 ? n.replacesId : nextId++; }

  static void onCall(GDBusConnection*, const char*, const char*, const char*, const char* method,
                     GVariant* params, GDBusMethodInvocation* invocation, gpointer self) {
    auto* s = static_cast<State*>(self);
    const std::string name = method;
    if (name == "GetCapabilities") {
      GVariantBuilder caps;
      g_variant_builder_init(&caps, G_VARIANT_TYPE("as"));
      for (const std::string& c : s->capabilities) g_variant_builder_add(&caps, "s", c.c_str());
      g_dbus_method_invocation_return_value(invocation, g_variant_new("(as)", &caps));
    } else if (name == "GetServerInformation") {
      g_dbus_method_invocation_return_value(invocation, g_variant_new("(ssss)", "fake", "moravin", "1", "1.2"));
    } else if (name == "CloseNotification") {
      g_dbus_method_invocation_return_value(invocation, nullptr);
    } else if (name == "Notify") {
      Notify n;
      const char *app = nullptr, *icon = nullptr, *summary = nullptr, *body = nullptr;
      GVariantIter* actions = nullptr;
      GVariant* hints = nullptr;
      // The & strings point into params and are copied below; actions and hints come back as an
      // iterator and a reference that this function must release.
      g_variant_get(params, "(&su&s&s&sas@a{sv}i)", &app, &n.replacesId, &icon, &summary, &body, &actions, &hints,
                    &n.expireTimeout);
      n.appName = app;
      n.appIcon = icon;
      n.summary = summary;
      n.body = body;
      const char* action = nullptr;
      while (g_variant_iter_next(actions, "&s", &action)) n.actions.emplace_back(action);
      g_variant_iter_free(actions);
      GVariantIter it;
      g_variant_iter_init(&it, hints);
      const char* key = nullptr;
      GVariant* value = nullptr;
      while (g_variant_iter_next(&it, "{&sv}", &key, &value)) {
        // Printed without type annotations: a string hint keeps its quotes ('email') and a byte 1
        // reads 0x01, so expected values must be written that way.
        g_autofree char* text = g_variant_print(value, FALSE);
        n.hints[key] = text;
        g_variant_unref(value);
      }
      g_variant_unref(hints);
      std::unique_lock lock(s->mutex);
      if (s->mode == Mode::hang) {
        s->held.emplace_back(s->calls.size(), invocation);
        s->calls.push_back(std::move(n));
      } else {
        n.id = s->answerId(n);
        const std::uint32_t id = n.id;
        s->calls.push_back(std::move(n));
        // The record is stored before the reply goes out, so a client that has its id finds the
        // call already listed.
        lock.unlock();
        g_dbus_method_invocation_return_value(invocation, g_variant_new("(u)", id));
      }
      s->changed.notify_all();
    } else {
      g_dbus_method_invocation_return_dbus_error(invocation, "org.freedesktop.DBus.Error.UnknownMethod", method);
    }
  }

  // On the daemon's thread: answers the held calls.
  void answerHeld() {
    // Swapped out under the lock, so each held call is answered once although both release() and
    // the end of run() come here.
    std::vector<std::pair<std::size_t, GDBusMethodInvocation*>> pending;
    std::vector<std::uint32_t> ids;
    {
      const std::lock_guard lock(mutex);
      mode = Mode::answer;
      pending.swap(held);
      for (auto& [index, invocation] : pending) {
        calls[index].id = answerId(calls[index]);
        ids.push_back(calls[index].id);
      }
    }
    for (std::size_t i = 0; i < pending.size(); ++i) {
      g_dbus_method_invocation_return_value(pending[i].second, g_variant_new("(u)", ids[i]));
    }
  }

  void run() {
    // GDBus delivers method calls and name callbacks in the context that is the thread default
    // when they are registered, so this must come first for them to run on this thread.
    g_main_context_push_thread_default(context);
    GDBusConnection* connection = g_dbus_connection_new_for_address_sync(
        address.c_str(),
        static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                          G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, nullptr, nullptr);
    guint registration = 0;
    guint ownership = 0;
    if (connection) {
      GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(kIntrospection, nullptr);
      static const GDBusInterfaceVTable vtable = {&State::onCall, nullptr, nullptr, {}};
      // Registered before the name is requested, so a client that sees the name owned finds the
      // methods in place.
      registration = g_dbus_connection_register_object(connection, "/org/freedesktop/Notifications",
                                                       node->interfaces[0], &vtable, this, nullptr, nullptr);
      g_dbus_node_info_unref(node);
      // The second callback runs when the name is refused and also when it is lost later, so owned
      // can change after the constructor has returned.
      ownership = g_bus_own_name_on_connection(
          connection, "org.freedesktop.Notifications", G_BUS_NAME_OWNER_FLAGS_REPLACE,
          [](GDBusConnection*, const char*, gpointer self) { static_cast<State*>(self)->setOwned(true); },
          [](GDBusConnection*, const char*, gpointer self) { static_cast<State*>(self)->setOwned(false); }, this,
          nullptr);
    } else {
      setOwned(false);
    }
    g_main_loop_run(loop);
    // Answered before the name and connection go, so a client still blocked in Notify gets an id
    // rather than an error.
    answerHeld();
    if (ownership) g_bus_unown_name(ownership);
    if (registration) g_dbus_connection_unregister_object(connection, registration);
    if (connection) {
      g_dbus_connection_flush_sync(connection, nullptr, nullptr);
      g_dbus_connection_close_sync(connection, nullptr, nullptr);
      g_object_unref(connection);
    }
    // Dispatches what the teardown left queued while State and the context still exist.
    while (g_main_context_iteration(context, FALSE)) {
    }
    g_main_context_pop_thread_default(context);
  }

  void setOwned(bool isOwned) {
    {
      const std::lock_guard lock(mutex);
      owned = isOwned;
      started = true;
    }
    changed.notify_all();
  }
};

FakeNotificationDaemon::FakeNotificationDaemon(std::string busAddress, Mode mode,
                                               std::vector<std::string> capabilities)
    : state_(std::make_shared<State>()) {
  state_->address = std::move(busAddress);
  state_->mode = mode;
  state_->capabilities = std::move(capabilities);
  state_->context = g_main_context_new();
  state_->loop = g_main_loop_new(state_->context, FALSE);
  state_->thread = std::thread([s = state_.get()] { s->run(); });
  std::unique_lock lock(state_->mutex);
  // After 20 seconds the constructor returns regardless, so owned() is what tells whether the name
  // was won.
  state_->changed.wait_for(lock, std::chrono::seconds(20), [&] { return state_->started; });
}

FakeNotificationDaemon::~FakeNotificationDaemon() {
  // Queued in the loop's context rather than called here: a quit made before g_main_loop_run has
  // begun would be lost, while a queued one waits for the loop.
  g_main_context_invoke(
      state_->context,
      [](gpointer loop) {
        g_main_loop_quit(static_cast<GMainLoop*>(loop));
        return G_SOURCE_REMOVE;
      },
      state_->loop);
  state_->thread.join();
  g_main_loop_unref(state_->loop);
  g_main_context_unref(state_->context);
}

bool FakeNotificationDaemon::owned() const {
  const std::lock_guard lock(state_->mutex);
  return state_->owned;
}

std::vector<FakeNotificationDaemon::Notify> FakeNotificationDaemon::calls() const {
  const std::lock_guard lock(state_->mutex);
  return state_->calls;
}

// The count is the total since construction, not since the last wait: after 2 calls, waiting for
// one more means passing 3.
bool FakeNotificationDaemon::waitForCalls(std::size_t count, std::chrono::milliseconds limit) const {
  std::unique_lock lock(state_->mutex);
  return state_->changed.wait_for(lock, limit, [&] { return state_->calls.size() >= count; });
}

// Only queues the work, so ids read from calls() straight afterwards may still be 0.
void FakeNotificationDaemon::release() {
  g_main_context_invoke(
      state_->context,
      [](gpointer self) {
        static_cast<State*>(self)->answerHeld();
        return G_SOURCE_REMOVE;
      },
      state_.get());
}

std::string FakeNotificationDaemon::privateBus() {
  static const std::string address = [] {
    GTestDBus* bus = g_test_dbus_new(G_TEST_DBUS_NONE);
    g_test_dbus_up(bus);  // also points DBUS_SESSION_BUS_ADDRESS at it
    // Kept for the whole program: its watcher process ends the daemon when the program ends.
    return std::string(g_test_dbus_get_bus_address(bus));
  }();
  return address;
}

}  // namespace moravin::test
