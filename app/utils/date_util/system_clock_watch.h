// The system's own word on the wall clock, so a resume or a set clock is seen when it
// happens, not at the next look:
// - a resume: logind's PrepareForSleep(false) on the system bus, heeded only from the
//   name's current owner (a signal sent straight to us by any other peer is ignored), on a
//   connection of this watch's own;
// - a clock set: a CLOCK_REALTIME timerfd armed far ahead with TFD_TIMER_CANCEL_ON_SET,
//   whose read fails with ECANCELED once the clock was set;
// - a zone change: a ZoneFileWatch on the zone file the C library reads, on each link on
//   the way to it and on the mount table; no bus, no timer, no wake while nothing moves.
// Each source that cannot be had (no system bus, no logind, no timerfd, a place on the
// zone's way or the mount table that cannot be watched) leaves watchesAll() false, and the
// day clock keeps looking periodically. UI thread.
#pragma once

#include <gio/gio.h>

#include <string>

#include "utils/date_util/clock_watch.h"
#include "utils/date_util/zone_file_watch.h"

namespace moravin {

class SystemClockWatch final : public ClockWatch {
 public:
  // `zoneFile`: the file the C library reads the zone from when TZ is unset. The system bus
  // is the one GIO names (DBUS_SYSTEM_BUS_ADDRESS, else the standard socket), connected
  // without blocking at start().
  explicit SystemClockWatch(std::string zoneFile = "/etc/localtime");
  SystemClockWatch(const SystemClockWatch&) = delete;
  SystemClockWatch& operator=(const SystemClockWatch&) = delete;
  ~SystemClockWatch() override;

  void start(Tell tell) override;
  void stop() override;
  [[nodiscard]] bool watchesAll() const override {
    return !loginOwner_.empty() && timerFd_ >= 0 && zone_.watching();
  }

 private:
  void startTimer();
  [[nodiscard]] bool armTimer();
  void connectSystemBus();
  void watchLogin();
  void tell(Cause cause);

  // What the asynchronous connect carries to its callback, which may come after a stop().
  struct BusRequest {
    GCancellable* cancel;  // a reference of its own
    SystemClockWatch* watch;
  };
  static void onBus(GObject* source, GAsyncResult* result, gpointer data);
  static gboolean onTimer(gint fd, GIOCondition condition, gpointer self);
  static void onSleep(GDBusConnection* bus, const gchar* sender, const gchar* path, const gchar* interface,
                      const gchar* signal, GVariant* parameters, gpointer self);
  static void onLoginAppeared(GDBusConnection* bus, const gchar* name, const gchar* owner, gpointer self);
  static void onLoginVanished(GDBusConnection* bus, const gchar* name, gpointer self);

  Tell tell_;
  GCancellable* busCancel_ = nullptr;
  GDBusConnection* bus_ = nullptr;  // held while watching
  guint sleepSubscription_ = 0;
  guint loginWatch_ = 0;
  std::string loginOwner_;  // logind's unique name while it is on the bus
  int timerFd_ = -1;
  guint timerSource_ = 0;
  ZoneFileWatch zone_;
};

}  // namespace moravin
