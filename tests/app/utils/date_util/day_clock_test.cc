// The day clock under a fixed wall clock and a hand-moved monotonic clock: what it tells at
// midnight, after a suspend, after a correction either way, after a zone change west and
// east, when the system tells it of one of those, and when it plans to wake.
#include "utils/date_util/day_clock.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>

#include "support/fake_clock_watch.h"
#include "support/scoped_time_zone.h"

namespace moravin {
namespace {

using namespace std::chrono;

// A local wall time, read in whatever zone is set when it is turned into an instant.
struct Wall {
  int y, m, d, h = 0, mi = 0, s = 0;
  [[nodiscard]] DateTime at() const { return DateTime::local(y, m, d, h, mi, s); }
};

// A wall clock and a monotonic clock moved by hand, and what the day clock told.
class DayClockTest : public ::testing::Test {
 protected:
  // The day clock made in `zone` at `wall` there, with `watch` if given.
  void start(const char* zone, Wall wall, std::unique_ptr<ClockWatch> watch = {}) {
    clock_.reset();
    zone_.reset();
    zone_ = std::make_unique<test::ScopedTimeZone>(zone);
    wall_.set(wall.at());
    clock_ = std::make_unique<DayClock>(wall_, [this] { return monotonic_; }, std::move(watch));
    clock_->signalClockJumped().connect([this] { told_ += "jump "; });
    clock_->signalDayChanged().connect([this] { told_ += "day "; });
  }
  // Time passes: both clocks move.
  void pass(microseconds step) {
    wall_.set(wall_.now().add(step));
    monotonic_ += step.count();
  }
  // Only the wall clock moves (a suspend, a correction).
  void setWall(Wall wall) { wall_.set(wall.at()); }
  std::string look() {
    told_.clear();
    clock_->check();
    return told_;
  }

  std::unique_ptr<test::ScopedTimeZone> zone_;
  FixedClock wall_{DateTime()};
  std::int64_t monotonic_ = 1'000'000;
  std::unique_ptr<DayClock> clock_;
  std::string told_;
};

TEST_F(DayClockTest, MidnightTellsANewDayAndNoJump) {
  struct Case {
    const char* name;
    const char* zone;
    Wall before;
    year_month_day after;
  };
  const Case kCases[] = {
      {"mid-month", "Europe/Berlin", {2026, 3, 10, 23, 59, 30}, 2026y / March / 11d},
      {"month end", "America/New_York", {2026, 4, 30, 23, 59, 30}, 2026y / May / 1d},
      {"year end", "Asia/Shanghai", {2026, 12, 31, 23, 59, 30}, 2027y / January / 1d},
      {"+5:45 zone", "Asia/Kathmandu", {2026, 2, 28, 23, 59, 30}, 2026y / March / 1d},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    start(c.zone, c.before);
    pass(seconds{20});
    EXPECT_EQ(look(), "") << "still the old day";
    pass(seconds{100});
    EXPECT_EQ(look(), "day ");
    EXPECT_EQ(clock_->today(), c.after);
    pass(seconds{60});
    EXPECT_EQ(look(), "") << "told once";
  }
}

TEST_F(DayClockTest, WallClockJumpsEitherWay) {
  start("Europe/Berlin", {2026, 3, 10, 23, 50});
  // A suspend: the monotonic clock stood still while the wall clock went on to 07:30.
  setWall({2026, 3, 11, 7, 30});
  EXPECT_EQ(look(), "jump day ");
  EXPECT_EQ(clock_->today(), 2026y / March / 11d);
  // A correction back by an hour on the same day.
  setWall({2026, 3, 11, 6, 30});
  EXPECT_EQ(look(), "jump ");
  // Set back across midnight: the date goes back too.
  setWall({2026, 3, 10, 22, 0});
  EXPECT_EQ(look(), "jump day ");
  EXPECT_EQ(clock_->today(), 2026y / March / 10d);
  // Drift within the tolerance is no jump.
  pass(seconds{60});
  wall_.set(wall_.now().add(seconds{2}));
  EXPECT_EQ(look(), "");
}

TEST_F(DayClockTest, ZoneChangeComparesLocalDates) {
  struct Case {
    const char* name;
    const char* from;
    const char* to;
    Wall at;  // in `from`
    year_month_day before;
    year_month_day after;
  };
  const Case kCases[] = {
      // 08:00 on the 15th in Shanghai is 17:00 on the 14th in Los Angeles: the date goes
      // back, although the old instant falls on the new "today" too.
      {"west, date back", "Asia/Shanghai", "America/Los_Angeles", {2026, 3, 15, 8}, 2026y / March / 15d,
       2026y / March / 14d},
      {"east, date forward", "America/Los_Angeles", "Asia/Shanghai", {2026, 3, 14, 17}, 2026y / March / 14d,
       2026y / March / 15d},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    start(c.from, c.at);
    EXPECT_EQ(clock_->today(), c.before);
    pass(seconds{30});
    setenv("TZ", c.to, 1);  // the zone changes under the running program; the scope restores it
    EXPECT_EQ(look(), "jump day ");
    EXPECT_EQ(clock_->today(), c.after);
    pass(seconds{60});
    EXPECT_EQ(look(), "");
  }
}

// Without a watch, or with one that cannot see every jump, the clock also looks once a
// minute; with one that can it sleeps until midnight.
TEST_F(DayClockTest, WakesJustAfterMidnightAndOnceAMinuteOnlyWhenUnwatched) {
  struct Case {
    const char* name;
    Wall at;
    milliseconds unwatched;
    milliseconds watched;
  };
  // Europe/Berlin: 29 March 2026 lasts 23 hours (02:00 becomes 03:00).
  test::ScopedTimeZone pinned("Europe/Berlin");
  const Case kCases[] = {
      {"mid-day", {2026, 3, 10, 12}, DayClock::kLookInterval, hours{12} + DayClock::kMidnightSlack},
      {"30 s before midnight", {2026, 3, 10, 23, 59, 30}, seconds{30} + DayClock::kMidnightSlack,
       seconds{30} + DayClock::kMidnightSlack},
      {"before a short day's midnight", {2026, 3, 29, 23, 59, 50}, seconds{10} + DayClock::kMidnightSlack,
       seconds{10} + DayClock::kMidnightSlack},
      {"01:00 on a short day: 22 hours to go", {2026, 3, 29, 1}, DayClock::kLookInterval,
       hours{22} + DayClock::kMidnightSlack},
      {"at midnight itself", {2026, 3, 11}, DayClock::kLookInterval, hours{24} + DayClock::kMidnightSlack},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    wall_.set(c.at.at());
    EXPECT_EQ(DayClock(wall_, [this] { return monotonic_; }).nextWake(), c.unwatched);
    EXPECT_EQ(DayClock(wall_, [this] { return monotonic_; }, std::make_unique<test::FakeClockWatch>(false)).nextWake(),
              c.unwatched)
        << "a watch that misses something";
    EXPECT_EQ(DayClock(wall_, [this] { return monotonic_; }, std::make_unique<test::FakeClockWatch>(true)).nextWake(),
              c.watched);
  }
}

// A running clock told by the system looks at once, with no periodic look to wait for: after
// a resume across midnight, a clock set back, a new zone; and it looks once a minute again
// when a source of the watch goes away.
TEST_F(DayClockTest, ATellFromTheSystemLooksAtOnce) {
  auto owned = std::make_unique<test::FakeClockWatch>();
  test::FakeClockWatch& watch = *owned;
  start("Europe/Berlin", {2026, 3, 10, 23, 50}, std::move(owned));
  watch.tell(ClockWatch::Cause::resumed);
  EXPECT_EQ(told_, "") << "told before the clock started";
  clock_->start();
  EXPECT_FALSE(clock_->looksPeriodically());
  EXPECT_EQ(clock_->nextWake(), minutes{10} + DayClock::kMidnightSlack);

  struct Step {
    const char* name;
    std::function<void()> change;
    ClockWatch::Cause cause;
    std::string told;
    year_month_day today;
  };
  const Step kSteps[] = {
      {"resumed the next morning", [this] { setWall({2026, 3, 11, 7, 30}); }, ClockWatch::Cause::resumed,
       "jump day ", 2026y / March / 11d},
      {"set back across midnight", [this] { setWall({2026, 3, 10, 22, 0}); }, ClockWatch::Cause::clockSet,
       "jump day ", 2026y / March / 10d},
      {"moved to Shanghai, 05:00 there", [] { setenv("TZ", "Asia/Shanghai", 1); }, ClockWatch::Cause::zoneChanged,
       "jump day ", 2026y / March / 11d},
      {"a zone file rewritten as it was", [] {}, ClockWatch::Cause::zoneChanged, "", 2026y / March / 11d},
  };
  for (const Step& step : kSteps) {
    SCOPED_TRACE(step.name);
    step.change();
    told_.clear();
    watch.tell(step.cause);
    EXPECT_EQ(told_, step.told);
    EXPECT_EQ(clock_->today(), step.today);
  }
  watch.setWatchesAll(false);
  EXPECT_TRUE(clock_->looksPeriodically());
  EXPECT_EQ(clock_->nextWake(), DayClock::kLookInterval);
  clock_->stop();
  told_.clear();
  setWall({2026, 3, 12, 9, 0});
  watch.tell(ClockWatch::Cause::resumed);
  EXPECT_EQ(told_, "") << "told after the clock stopped";
}

}  // namespace
}  // namespace moravin
