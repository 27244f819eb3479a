// The system's word on the clock, from a stand-in logind on the test's own bus (named the
// system bus for the test) and a zone file in a temporary folder. The clock-set timer is
// only seen being armed: setting the clock needs a right tests do not have.
#include "utils/date_util/system_clock_watch.h"

#include <gtest/gtest.h>

#include <glib/gstdio.h>

#include <algorithm>
#include <string>
#include <vector>

#include "support/main_loop.h"

namespace moravin {
namespace {

using Cause = ClockWatch::Cause;

class SystemClockWatchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* session = g_getenv("DBUS_SESSION_BUS_ADDRESS");
    ASSERT_NE(session, nullptr) << "run through run_isolated.sh, which gives the test a bus";
    address_ = session;
    g_setenv("DBUS_SYSTEM_BUS_ADDRESS", session, TRUE);
    dir_ = g_dir_make_tmp("clock-watch-XXXXXX", nullptr);
    ASSERT_NE(dir_, nullptr);
    zoneFile_ = std::string(dir_) + "/localtime";
    ASSERT_TRUE(g_file_set_contents(zoneFile_.c_str(), "Europe/Berlin", -1, nullptr));
  }
  void TearDown() override {
    for (GDBusConnection* bus : buses_) {
      g_dbus_connection_close_sync(bus, nullptr, nullptr);
      g_object_unref(bus);
    }
    g_unsetenv("DBUS_SYSTEM_BUS_ADDRESS");
    if (dir_ != nullptr) {
      g_remove(zoneFile_.c_str());
      g_rmdir(dir_);
      g_free(dir_);
    }
  }

  // A peer of the bus of its own.
  GDBusConnection* connect() {
    GError* error = nullptr;
    GDBusConnection* bus = g_dbus_connection_new_for_address_sync(
        address_.c_str(),
        static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                          G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, nullptr, &error);
    EXPECT_NE(bus, nullptr) << (error != nullptr ? error->message : "");
    g_clear_error(&error);
    if (bus != nullptr) buses_.push_back(bus);
    return bus;
  }
  static void prepareForSleep(GDBusConnection* from, const char* to, bool sleeping) {
    ASSERT_TRUE(g_dbus_connection_emit_signal(from, to, "/org/freedesktop/login1", "org.freedesktop.login1.Manager",
                                              "PrepareForSleep", g_variant_new("(b)", sleeping), nullptr));
  }
  // Waits until the bus has routed everything `bus` sent so far (one round trip).
  static void settle(GDBusConnection* bus) {
    GVariant* reply = g_dbus_connection_call_sync(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                  "org.freedesktop.DBus", "GetId", nullptr, nullptr,
                                                  G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr);
    ASSERT_NE(reply, nullptr);
    g_variant_unref(reply);
  }
  // The unique names of every other peer on the bus.
  static std::vector<std::string> othersOn(GDBusConnection* bus) {
    std::vector<std::string> names;
    GVariant* reply = g_dbus_connection_call_sync(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                  "org.freedesktop.DBus", "ListNames", nullptr,
                                                  G_VARIANT_TYPE("(as)"), G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr);
    if (reply == nullptr) return names;
    GVariantIter* iter = nullptr;
    const gchar* name = nullptr;
    g_variant_get(reply, "(as)", &iter);
    while (g_variant_iter_next(iter, "&s", &name)) {
      if (name[0] == ':' && g_strcmp0(name, g_dbus_connection_get_unique_name(bus)) != 0) names.emplace_back(name);
    }
    g_variant_iter_free(iter);
    g_variant_unref(reply);
    return names;
  }
  [[nodiscard]] long count(Cause cause) const { return std::count(told_.begin(), told_.end(), cause); }

  std::string address_;
  gchar* dir_ = nullptr;
  std::string zoneFile_;
  std::vector<GDBusConnection*> buses_;
  std::vector<Cause> told_;
};

// A resume is told when logind's owner says so, never when another peer sends the same
// signal straight to the watch; what is watched follows logind coming and going.
TEST_F(SystemClockWatchTest, TellsAResumeFromLogindAloneAndFollowsItOnTheBus) {
  GDBusConnection* logind = connect();
  GDBusConnection* spoofer = connect();
  ASSERT_TRUE(logind != nullptr && spoofer != nullptr);
  SystemClockWatch watch(zoneFile_);
  watch.start([this](Cause cause) { told_.push_back(cause); });
  EXPECT_FALSE(watch.watchesAll()) << "no logind on the bus yet";

  const guint owned = g_bus_own_name_on_connection(logind, "org.freedesktop.login1", G_BUS_NAME_OWNER_FLAGS_NONE,
                                                   nullptr, nullptr, nullptr, nullptr);
  ASSERT_TRUE(test::pumpUntil([&] { return watch.watchesAll(); })) << "logind arrived, the timer and the file watched";
  EXPECT_EQ(told_, std::vector<Cause>{Cause::watchChanged});

  // Sent to every peer (the watch's connection among them) before logind speaks.
  for (const std::string& peer : othersOn(spoofer)) prepareForSleep(spoofer, peer.c_str(), false);
  settle(spoofer);
  prepareForSleep(logind, nullptr, true);  // going to sleep: nothing to tell yet
  prepareForSleep(logind, nullptr, false);
  // logind leaves after speaking: the watch hears both in that order.
  g_bus_unown_name(owned);
  ASSERT_TRUE(test::pumpUntil([&] { return !watch.watchesAll(); }));
  EXPECT_EQ(told_, (std::vector<Cause>{Cause::watchChanged, Cause::resumed, Cause::watchChanged}));
  watch.stop();
}

TEST_F(SystemClockWatchTest, TellsAChangeOfTheZoneFile) {
  SystemClockWatch watch(zoneFile_);
  watch.start([this](Cause cause) { told_.push_back(cause); });
  // As the tools that set the zone do: a new file put in the old one's place.
  ASSERT_TRUE(g_file_set_contents(zoneFile_.c_str(), "Asia/Shanghai", -1, nullptr));
  ASSERT_TRUE(test::pumpUntil([&] { return count(Cause::zoneChanged) > 0; }));
  EXPECT_EQ(count(Cause::resumed) + count(Cause::clockSet), 0);
  watch.stop();
}

}  // namespace
}  // namespace moravin
