#include "utils/date_util/day_clock.h"

#include <glib.h>
#include <glibmm/main.h>
#include <time.h>

#include <algorithm>
#include <cstdlib>

namespace moravin {

namespace {

// The zone's standard and daylight names: a new /etc/localtime or TZ whose offset happens
// to equal the old one's today still follows other rules.
std::string zoneNames() { return std::string(tzname[0]) + "/" + tzname[1]; }

}  // namespace

DayClock::DayClock(const Clock& clock, Monotonic monotonic, std::unique_ptr<ClockWatch> watch)
    : clock_(clock), monotonic_(std::move(monotonic)), watch_(std::move(watch)) {
  if (!monotonic_) monotonic_ = [] { return static_cast<std::int64_t>(g_get_monotonic_time()); };
  tzset();
  const DateTime now = clock_.now();
  today_ = now.ymd();
  offset_ = now.timeZoneOffset();
  zone_ = zoneNames();
  wallMicros_ = now.microsecondsSinceEpoch();
  monotonicMicros_ = monotonic_();
}

DayClock::~DayClock() { stop(); }

void DayClock::start() {
  running_ = true;
  // A resume, a set clock or a new zone file shows in the readings; a change of what is
  // watched in how far ahead the next wake may lie. check() arms again for both.
  if (watch_) watch_->start([this](ClockWatch::Cause) { check(); });
  arm();
}

void DayClock::stop() {
  running_ = false;
  wake_.disconnect();
  if (watch_) watch_->stop();
}

bool DayClock::check() {
  // localtime_r does not look at TZ or /etc/localtime again by itself; tzset() does.
  tzset();
  const DateTime now = clock_.now();
  const std::int64_t monotonic = monotonic_();
  const std::int64_t wallStep = now.microsecondsSinceEpoch() - wallMicros_;
  const std::int64_t monotonicStep = monotonic - monotonicMicros_;
  const std::int64_t tolerance = std::chrono::duration_cast<std::chrono::microseconds>(kJumpTolerance).count();
  std::string zone = zoneNames();
  const bool jumped =
      std::llabs(wallStep - monotonicStep) > tolerance || now.timeZoneOffset() != offset_ || zone != zone_;
  // Local dates compared as dates: after a move west the new local date can lie before the
  // old one, while the old instant still falls on "today" in the new zone.
  const bool newDay = now.ymd() != today_;
  today_ = now.ymd();
  offset_ = now.timeZoneOffset();
  zone_ = std::move(zone);
  wallMicros_ = now.microsecondsSinceEpoch();
  monotonicMicros_ = monotonic;
  // A jump or a new zone also moves the next midnight.
  if (running_) arm();
  if (jumped) {
    g_info("clock: the wall clock jumped by %" G_GINT64_FORMAT " s or the zone changed (offset %" G_GINT64_FORMAT " s)",
           static_cast<gint64>((wallStep - monotonicStep) / 1'000'000), static_cast<gint64>(offset_.count()));
    clockJumped_.emit();
  }
  if (newDay) {
    g_info("clock: new local day %04d-%02u-%02u", static_cast<int>(today_.year()),
           static_cast<unsigned>(today_.month()), static_cast<unsigned>(today_.day()));
    dayChanged_.emit();
  }
  return newDay;
}

std::chrono::milliseconds DayClock::nextWake() const {
  using namespace std::chrono;
  const DateTime now = clock_.now();
  const year_month_day date = now.ymd();
  // Day + 1 rolls over months and years; a midnight a daylight-saving change skips is
  // the first wall time after it.
  const DateTime midnight = DateTime::local(static_cast<int>(date.year()), static_cast<unsigned>(date.month()),
                                            static_cast<unsigned>(date.day()) + 1);
  const milliseconds untilMidnight = duration_cast<milliseconds>(midnight.difference(now)) + kMidnightSlack;
  // With nothing to look for, a day (25 hours at most) fits a main-loop timeout's
  // milliseconds many times over.
  return looksPeriodically() ? std::clamp<milliseconds>(untilMidnight, kMidnightSlack, kLookInterval)
                             : std::max<milliseconds>(untilMidnight, kMidnightSlack);
}

void DayClock::arm() {
  wake_.disconnect();
  wake_ = Glib::signal_timeout().connect(sigc::mem_fun(*this, &DayClock::onWake),
                                         static_cast<unsigned>(nextWake().count()));
}

bool DayClock::onWake() {
  // This source ends by returning false; check() arms the next one.
  wake_ = sigc::connection();
  check();
  return false;
}

}  // namespace moravin
