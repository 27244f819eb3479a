#include "utils/date_util/system_clock_watch.h"

#include <errno.h>
#include <glib-unix.h>
#include <string.h>
#include <sys/timerfd.h>
#include <time.h>
#include <unistd.h>

#include <cstdint>
#include <memory>
#include <utility>

namespace moravin {

namespace {

constexpr const char* kLogin = "org.freedesktop.login1";
constexpr const char* kLoginPath = "/org/freedesktop/login1";
constexpr const char* kLoginManager = "org.freedesktop.login1.Manager";
// How far ahead the clock-set timer is armed: it is there to be cancelled, not to expire.
constexpr time_t kTimerAheadSeconds = 10L * 366 * 24 * 3600;

const char* nameOf(ClockWatch::Cause cause) {
  switch (cause) {
    case ClockWatch::Cause::resumed: return "a resume";
    case ClockWatch::Cause::clockSet: return "a clock set";
    case ClockWatch::Cause::zoneChanged: return "a zone file change";
    case ClockWatch::Cause::watchChanged: return "a change of what is watched";
  }
  return "?";
}

}  // namespace

SystemClockWatch::SystemClockWatch(std::string zoneFile) : zone_(std::move(zoneFile)) {}

SystemClockWatch::~SystemClockWatch() { stop(); }

void SystemClockWatch::start(Tell tell) {
  stop();
  tell_ = std::move(tell);
  startTimer();
  zone_.start([this] { this->tell(Cause::zoneChanged); });
  connectSystemBus();
}

void SystemClockWatch::stop() {
  tell_ = nullptr;
  if (busCancel_ != nullptr) {
    // onBus still runs, sees the cancellation and leaves this object alone.
    g_cancellable_cancel(busCancel_);
    g_clear_object(&busCancel_);
  }
  if (sleepSubscription_ != 0) g_dbus_connection_signal_unsubscribe(bus_, sleepSubscription_);
  sleepSubscription_ = 0;
  if (loginWatch_ != 0) g_bus_unwatch_name(loginWatch_);
  loginWatch_ = 0;
  loginOwner_.clear();
  if (bus_ != nullptr) g_dbus_connection_close(bus_, nullptr, nullptr, nullptr);
  g_clear_object(&bus_);
  if (timerSource_ != 0) g_source_remove(timerSource_);
  timerSource_ = 0;
  if (timerFd_ >= 0) close(timerFd_);
  timerFd_ = -1;
  zone_.stop();
}

void SystemClockWatch::tell(Cause cause) {
  g_info("clock: told of %s", nameOf(cause));
  if (tell_) tell_(cause);
}

void SystemClockWatch::startTimer() {
  timerFd_ = timerfd_create(CLOCK_REALTIME, TFD_NONBLOCK | TFD_CLOEXEC);
  if (timerFd_ < 0 || !armTimer()) {
    g_info("clock: no timer cancelled by a clock set (%s); a set clock is seen at the next look", strerror(errno));
    if (timerFd_ >= 0) close(timerFd_);
    timerFd_ = -1;
    return;
  }
  timerSource_ = g_unix_fd_add(timerFd_, G_IO_IN, &SystemClockWatch::onTimer, this);
}

bool SystemClockWatch::armTimer() {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  itimerspec deadline{};
  deadline.it_value.tv_sec = now.tv_sec + kTimerAheadSeconds;
  return timerfd_settime(timerFd_, TFD_TIMER_ABSTIME | TFD_TIMER_CANCEL_ON_SET, &deadline, nullptr) == 0;
}

gboolean SystemClockWatch::onTimer(gint fd, GIOCondition, gpointer self) {
  auto* watch = static_cast<SystemClockWatch*>(self);
  std::uint64_t expirations = 0;
  const ssize_t got = read(fd, &expirations, sizeof expirations);
  if (got < 0 && errno == EAGAIN) return G_SOURCE_CONTINUE;
  const bool set = got < 0 && errno == ECANCELED;
  // Cancelled or (ten years on) expired, the timer is armed again from the clock's new reading.
  if (!watch->armTimer()) {
    g_info("clock: the clock-set timer cannot be armed again (%s); a set clock is seen at the next look",
           strerror(errno));
    close(watch->timerFd_);
    watch->timerFd_ = -1;
    watch->timerSource_ = 0;
    watch->tell(Cause::watchChanged);
    return G_SOURCE_REMOVE;
  }
  if (set) watch->tell(Cause::clockSet);
  return G_SOURCE_CONTINUE;
}

void SystemClockWatch::connectSystemBus() {
  GError* error = nullptr;
  gchar* address = g_dbus_address_get_for_bus_sync(G_BUS_TYPE_SYSTEM, nullptr, &error);
  if (address == nullptr) {
    g_info("clock: no system bus (%s); a resume is seen at the next look", error->message);
    g_clear_error(&error);
    return;
  }
  // A connection of its own: the shared one ends the process when the bus goes away, and
  // a bus that goes away here only brings the periodic look back.
  busCancel_ = g_cancellable_new();
  g_dbus_connection_new_for_address(
      address,
      static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                        G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
      nullptr, busCancel_, &SystemClockWatch::onBus, new BusRequest{G_CANCELLABLE(g_object_ref(busCancel_)), this});
  g_free(address);
}

void SystemClockWatch::onBus(GObject*, GAsyncResult* result, gpointer data) {
  std::unique_ptr<BusRequest> request(static_cast<BusRequest*>(data));
  // A stopped watch may be gone: only the cancellable, held by the request, is looked at.
  const bool stopped = g_cancellable_is_cancelled(request->cancel);
  g_object_unref(request->cancel);
  GError* error = nullptr;
  GDBusConnection* bus = g_dbus_connection_new_for_address_finish(result, &error);
  if (bus == nullptr) {
    if (!stopped) g_info("clock: no system bus (%s); a resume is seen at the next look", error->message);
    g_clear_error(&error);
    return;
  }
  if (stopped) {
    g_object_unref(bus);
    return;
  }
  SystemClockWatch* watch = request->watch;
  g_clear_object(&watch->busCancel_);
  watch->bus_ = bus;
  watch->watchLogin();
}

void SystemClockWatch::watchLogin() {
  // Any sender: which peer speaks for logind is checked in onSleep against the name's owner,
  // the same way whatever the GIO version does with a sender named in the subscription.
  sleepSubscription_ = g_dbus_connection_signal_subscribe(bus_, nullptr, kLoginManager, "PrepareForSleep", kLoginPath,
                                                          nullptr, G_DBUS_SIGNAL_FLAGS_NONE,
                                                          &SystemClockWatch::onSleep, this, nullptr);
  loginWatch_ = g_bus_watch_name_on_connection(bus_, kLogin, G_BUS_NAME_WATCHER_FLAGS_NONE,
                                               &SystemClockWatch::onLoginAppeared,
                                               &SystemClockWatch::onLoginVanished, this, nullptr);
}

void SystemClockWatch::onLoginAppeared(GDBusConnection*, const gchar*, const gchar* owner, gpointer self) {
  auto* watch = static_cast<SystemClockWatch*>(self);
  const bool was = watch->watchesAll();
  watch->loginOwner_ = owner;
  if (watch->watchesAll() != was) watch->tell(Cause::watchChanged);
}

void SystemClockWatch::onLoginVanished(GDBusConnection*, const gchar*, gpointer self) {
  auto* watch = static_cast<SystemClockWatch*>(self);
  if (watch->loginOwner_.empty()) {
    g_info("clock: logind is not on the system bus; a resume is seen at the next look");
    return;
  }
  const bool was = watch->watchesAll();
  watch->loginOwner_.clear();
  if (watch->watchesAll() != was) watch->tell(Cause::watchChanged);
}

void SystemClockWatch::onSleep(GDBusConnection*, const gchar* sender, const gchar*, const gchar*, const gchar*,
                               GVariant* parameters, gpointer self) {
  auto* watch = static_cast<SystemClockWatch*>(self);
  // A signal sent straight to this connection reaches it whatever the match rule says; only
  // the name's owner speaks for logind.
  if (watch->loginOwner_.empty() || g_strcmp0(sender, watch->loginOwner_.c_str()) != 0) return;
  if (!g_variant_is_of_type(parameters, G_VARIANT_TYPE("(b)"))) return;
  gboolean sleeping = FALSE;
  g_variant_get(parameters, "(b)", &sleeping);
  if (!sleeping) watch->tell(Cause::resumed);
}

}  // namespace moravin
