// The system's word on the clock, from a stand-in logind on the test's own bus (named the
// system bus for the test) and a zone file in a temporary folder. The clock-set timer is
// only seen being armed: setting the clock needs a right tests do not have.
#include "utils/date_util/system_clock_watch.h"

#include <gtest/gtest.h>

#include <glib/gstdio.h>

#include <algorithm>
#include <filesystem>
#include <functional>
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
      std::error_code ignored;
      std::filesystem::remove_all(dir_, ignored);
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
  // Puts a link at `at` (relative to the folder) pointing to `to`, in place of whatever is
  // there, in one step, as the tools that set the zone do.
  void link(const std::string& at, const std::string& to) const {
    const std::filesystem::path place = std::filesystem::path(dir_) / at;
    const std::filesystem::path fresh = place.string() + ".new";
    std::filesystem::create_symlink(to, fresh);
    std::filesystem::rename(fresh, place);
  }
  // Writes a zone's file under zones/, in place of an older one, in one step.
  void zone(const std::string& name) const {
    std::filesystem::create_directories(std::filesystem::path(dir_) / "zones");
    const std::string place = std::string(dir_) + "/zones/" + name;
    ASSERT_TRUE(g_file_set_contents(place.c_str(), name.c_str(), -1, nullptr));
  }
  // Owns logind's name on a peer of its own, until the test ends.
  void standInForLogind(const SystemClockWatch& watch) {
    GDBusConnection* logind = connect();
    ASSERT_NE(logind, nullptr);
    g_bus_own_name_on_connection(logind, "org.freedesktop.login1", G_BUS_NAME_OWNER_FLAGS_NONE, nullptr, nullptr,
                                 nullptr, nullptr);
    ASSERT_TRUE(test::pumpUntil([&] { return watch.watchesAll(); })) << "logind arrived, the timer and the zone watched";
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

// However the zone file is reached, a change anywhere on the way to it is told while every
// other source is watched too (so no periodic look would catch it instead): the chain is
// localtime -> mid -> zones/Berlin, and each step changes what the one before left.
TEST_F(SystemClockWatchTest, TellsAZoneChangeAnywhereOnTheWayToTheZoneFile) {
  zone("Berlin");
  zone("Shanghai");
  zone("Honolulu");
  std::filesystem::create_directories(std::filesystem::path(dir_) / "other");
  ASSERT_TRUE(g_remove(zoneFile_.c_str()) == 0);
  link("mid", "zones/Berlin");
  link("localtime", "mid");
  SystemClockWatch watch(zoneFile_);
  watch.start([this](Cause cause) { told_.push_back(cause); });
  standInForLogind(watch);

  struct Step {
    const char* name;
    std::function<void()> change;
  };
  const Step kSteps[] = {
      {"the link in between points to another zone", [&] { link("mid", "zones/Shanghai"); }},
      {"the file it now resolves to is replaced", [&] { zone("Shanghai"); }},
      {"the link in between points to a link in another folder",
       [&] {
         link("other/last", "../zones/Honolulu");
         link("mid", "other/last");
       }},
      {"that further link points to another zone", [&] { link("other/last", "../zones/Berlin"); }},
      {"the links make a loop", [&] { link("mid", "localtime"); }},
      {"the loop is broken", [&] { link("mid", "zones/Honolulu"); }},
  };
  for (const Step& step : kSteps) {
    SCOPED_TRACE(step.name);
    ASSERT_TRUE(watch.watchesAll());
    const long before = count(Cause::zoneChanged);
    step.change();
    ASSERT_TRUE(test::pumpUntil([&] { return count(Cause::zoneChanged) > before; }));
  }
  EXPECT_EQ(count(Cause::resumed) + count(Cause::clockSet), 0);
  watch.stop();
}

}  // namespace
}  // namespace moravin
