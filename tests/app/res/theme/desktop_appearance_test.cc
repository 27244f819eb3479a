/*
 * Tests DesktopAppearance against a fake settings portal on a private D-Bus daemon. The fixture
 * starts the bus; a test that needs the portal creates a FakePortal, checks serving() and only
 * then connects the client. FakePortal runs its main loop on a second thread, so it can answer
 * while the test thread blocks in a synchronous read. The threads meet in the constructor, which
 * waits for ready_, and later through callbacks queued on the portal's context.
 */
#include <gio/gio.h>
#include <giomm/init.h>
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>

#include "res/theme/desktop_appearance.h"
#include "support/main_loop.h"

namespace moravin {
namespace {

using Scheme = DesktopAppearance::ColorScheme;

constexpr const char* kIntrospection = R"(
<node>
  <interface name="org.freedesktop.portal.Settings">
    <method name="ReadOne"><arg type="s" direction="in"/><arg type="s" direction="in"/><arg type="v" direction="out"/></method>
    <method name="Read"><arg type="s" direction="in"/><arg type="s" direction="in"/><arg type="v" direction="out"/></method>
    <signal name="SettingChanged"><arg type="s"/><arg type="s"/><arg type="v"/></signal>
  </interface>
</node>)";

// A settings portal on a private bus, served from its own thread and main context (the
// client's calls are synchronous).
class FakePortal {
 public:
  FakePortal(std::string address, std::uint32_t scheme, bool hasReadOne)
      : address_(std::move(address)), scheme_(scheme), hasReadOne_(hasReadOne) {
    // Started in the body, not in the initialiser list: thread_ is declared before mutex_, cv_ and
    // the flags that run() uses, and here they are all constructed.
    thread_ = std::thread([this] { run(); });
    std::unique_lock lock(mutex_);
    // Once this returns, context_, loop_, connection_ and serving_ can be read on this thread,
    // since run() writes them before it sets ready_ under the same mutex.
    cv_.wait(lock, [this] { return ready_; });
  }
  ~FakePortal() {
    // Queued on the portal's context, the quit can run only inside the running loop. Called
    // directly, it could come before g_main_loop_run and be lost, and the join would hang.
    g_main_context_invoke(context_, [](gpointer loop) -> gboolean {
      g_main_loop_quit(static_cast<GMainLoop*>(loop));
      return G_SOURCE_REMOVE;
    }, loop_);
    thread_.join();
  }
  [[nodiscard]] bool serving() const { return serving_; }

  void announce(std::uint32_t scheme) {
    // Stored before the signal is queued, so a client that reads again on the signal gets the new
    // value. Atomic, because onCall reads it on the portal thread.
    scheme_ = scheme;
    g_main_context_invoke(context_, [](gpointer self) -> gboolean {
      auto* portal = static_cast<FakePortal*>(self);
      g_dbus_connection_emit_signal(portal->connection_, nullptr, "/org/freedesktop/portal/desktop",
                                    "org.freedesktop.portal.Settings", "SettingChanged",
                                    g_variant_new("(ssv)", "org.freedesktop.appearance", "color-scheme",
                                                  g_variant_new_uint32(portal->scheme_)),
                                    nullptr);
      g_dbus_connection_flush_sync(portal->connection_, nullptr, nullptr);
      return G_SOURCE_REMOVE;
    }, this);
  }

 private:
  void run() {
    context_ = g_main_context_new();
    // GDBus delivers method calls to the context that was thread-default at registration, so this
    // must come first. Otherwise the calls would go to the default context, which the blocked test
    // thread is not running.
    g_main_context_push_thread_default(context_);
    loop_ = g_main_loop_new(context_, FALSE);
    connection_ = g_dbus_connection_new_for_address_sync(
        address_.c_str(),
        static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                          G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, nullptr, nullptr);
    GDBusNodeInfo* info = g_dbus_node_info_new_for_xml(kIntrospection, nullptr);
    static const GDBusInterfaceVTable vtable{&FakePortal::onCall, nullptr, nullptr, {}};
    if (connection_ != nullptr) {
      // Exported before the name is requested, so no client can find the name owned with no object
      // behind it.
      g_dbus_connection_register_object(connection_, "/org/freedesktop/portal/desktop", info->interfaces[0], &vtable,
                                        this, nullptr, nullptr);
      GVariant* reply = g_dbus_connection_call_sync(connection_, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                    "org.freedesktop.DBus", "RequestName",
                                                    g_variant_new("(su)", "org.freedesktop.portal.Desktop", 0u),
                                                    G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, 2000, nullptr, nullptr);
      serving_ = reply != nullptr;
      if (reply) g_variant_unref(reply);
    }
    g_dbus_node_info_unref(info);
    {
      std::lock_guard lock(mutex_);
      // Set after a failed connection or name request too, or the constructor would wait for ever;
      // serving_ carries the outcome.
      ready_ = true;
    }
    cv_.notify_all();
    g_main_loop_run(loop_);
    if (connection_) g_object_unref(connection_);
    g_main_loop_unref(loop_);
    g_main_context_pop_thread_default(context_);
    g_main_context_unref(context_);
  }

  // Runs on the portal thread. The requested namespace and key are ignored: a successful read
  // returns scheme_ whatever was asked for.
  static void onCall(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* method, GVariant*,
                     GDBusMethodInvocation* invocation, gpointer self) {
    auto* portal = static_cast<FakePortal*>(self);
    GVariant* value = g_variant_new_uint32(portal->scheme_);
    if (g_strcmp0(method, "ReadOne") == 0) {
      if (!portal->hasReadOne_) {
        g_dbus_method_invocation_return_dbus_error(invocation, "org.freedesktop.DBus.Error.UnknownMethod", "no ReadOne");
        // Nothing has taken the floating value on this path, so it is sunk and released here. On
        // the others g_variant_new takes it over.
        g_variant_unref(g_variant_ref_sink(value));
        return;
      }
      g_dbus_method_invocation_return_value(invocation, g_variant_new("(v)", value));
    } else {
      // Read wraps the value in one more variant.
      g_dbus_method_invocation_return_value(invocation, g_variant_new("(v)", g_variant_new_variant(value)));
    }
  }

  std::string address_;
  std::atomic<std::uint32_t> scheme_;
  bool hasReadOne_;
  std::thread thread_;
  std::mutex mutex_;
  std::condition_variable cv_;
  bool ready_ = false;
  bool serving_ = false;
  GMainContext* context_ = nullptr;
  GMainLoop* loop_ = nullptr;
  GDBusConnection* connection_ = nullptr;
};

// Each test gets its own bus. The portal and the client are locals of the test body, so they are
// gone before TearDown stops the bus.
class DesktopAppearanceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Gio::init();
    bus_ = g_test_dbus_new(G_TEST_DBUS_NONE);
    g_test_dbus_up(bus_);
    address_ = g_test_dbus_get_bus_address(bus_);
  }
  void TearDown() override {
    g_test_dbus_down(bus_);
    g_object_unref(bus_);
  }
  Glib::RefPtr<Gio::DBus::Connection> client() {
    return Gio::DBus::Connection::create_for_address_sync(
        address_, Gio::DBus::CONNECTION_FLAGS_AUTHENTICATION_CLIENT | Gio::DBus::CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION);
  }

  GTestDBus* bus_ = nullptr;
  std::string address_;
};

TEST_F(DesktopAppearanceTest, ReadsThePortalsColourScheme) {
  FakePortal portal(address_, 1, true);
  ASSERT_TRUE(portal.serving());
  DesktopAppearance appearance(client());
  EXPECT_EQ(appearance.colorScheme(), Scheme::preferDark);
}

TEST_F(DesktopAppearanceTest, FallsBackToReadOnOlderPortals) {
  FakePortal portal(address_, 2, false);
  ASSERT_TRUE(portal.serving());
  DesktopAppearance appearance(client());
  // ReadOne is refused, so the 2 can arrive only through Read, as a variant within a variant: both
  // the fallback and the extra unwrapping are covered.
  EXPECT_EQ(appearance.colorScheme(), Scheme::preferLight);
}

TEST_F(DesktopAppearanceTest, NoPortalGivesNothing) {
  DesktopAppearance appearance(client());
  EXPECT_EQ(appearance.colorScheme(), std::nullopt);
}

TEST_F(DesktopAppearanceTest, FollowsTheChangeSignal) {
  FakePortal portal(address_, 2, true);
  ASSERT_TRUE(portal.serving());
  DesktopAppearance appearance(client());
  ASSERT_EQ(appearance.colorScheme(), Scheme::preferLight);
  std::optional<Scheme> announced;
  appearance.signalChanged().connect([&](Scheme s) { announced = s; });
  // The bus resolves the portal's name for the subscription in the background; until it
  // has, an announcement may pass unseen, so the portal repeats it.
  constexpr int kAttempts = 50;
  // Fifty rounds of 200 ms bound the wait at about ten seconds. The portal starts at 2 and
  // announces 1, so the result cannot be mistaken for the initial value.
  for (int i = 0; i < kAttempts && !announced; ++i) {
    portal.announce(1);
    (void)test::pumpUntil([&] { return announced.has_value(); }, std::chrono::milliseconds{200});
  }
  ASSERT_TRUE(announced.has_value());
  EXPECT_EQ(*announced, Scheme::preferDark);
  EXPECT_EQ(appearance.colorScheme(), Scheme::preferDark);
}

TEST(DesktopAppearance, ParseValueUnwrapsVariants) {
  using V = Glib::Variant<guint32>;
  EXPECT_EQ(DesktopAppearance::parseValue(V::create(1)), Scheme::preferDark);
  EXPECT_EQ(DesktopAppearance::parseValue(V::create(0)), Scheme::noPreference);
  // An unknown number counts as no preference, whereas a value of another type, such as the string
  // below, gives nullopt.
  EXPECT_EQ(DesktopAppearance::parseValue(V::create(7)), Scheme::noPreference);
  const Glib::VariantBase nested = Glib::Variant<Glib::VariantBase>::create(V::create(2));
  EXPECT_EQ(DesktopAppearance::parseValue(nested), Scheme::preferLight);
  EXPECT_EQ(DesktopAppearance::parseValue(Glib::Variant<Glib::ustring>::create("dark")), std::nullopt);
}

}  // namespace
}  // namespace moravin
