#include "services/calendar/calendar_event_helper.h"

#include "services/calendar/settings_workday_source.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <ctime>
#include <memory>
#include <mutex>
#include <string>

#include "services/calendar/usermodel/e_week.h"
#include "services/calendar/usermodel/hive_db.h"
#include "storage/shared_pref/shared_pref.h"
#include "utils/date_util/date_time_util.h"
#include "utils/solarlunar/lunar_solar_converter.h"

namespace moravin {

namespace {

using std::chrono::days;
using std::chrono::floor;
using std::chrono::local_days;
using std::chrono::minutes;
using std::chrono::year_month;
using std::chrono::year_month_day;
using std::chrono::year_month_day_last;

// Searches never step beyond this year (nor before year 1): the calendar types and the
// callers' date texts stop at four-digit years.
constexpr int kMinYear = 1;
constexpr int kMaxYear = 9999;
// Custom-month rules on a day that some months lack (the 29th to the 31st) skip those
// months; the pattern of months visited repeats after at most 12 x 400 steps (month of the
// year times the leap-year cycle), so a search that long has seen every case.
constexpr int kMaxCustomMonthSteps = 12 * 400;
// Custom-year rules on 29 February need a leap year; the leap cycle is 400 years.
constexpr int kMaxCustomYearSteps = 400;
// Official rest days come in runs of at most a few weeks; a year without a legal work day
// means the holiday data is broken, and the search gives up.
constexpr int kMaxLegalWorkdayScanDays = 366;
// A lunar date of one lunar year always exists in the tables' next year, so three lunar
// years cover the case where this year's date has passed.
constexpr int kLunarYearsToTry = 3;

constexpr int64_t kMinutesPerHour = 60;
constexpr int64_t kLastMinuteOfDay = 23 * 60 + 59;

int isoWeekday(local_days day) {
  return static_cast<int>(std::chrono::weekday(day).iso_encoding());  // Monday 1 .. Sunday 7
}

bool validYear(int y) { return y >= kMinYear && y <= kMaxYear; }

int monthLength(year_month ym) {
  return static_cast<int>(static_cast<unsigned>(year_month_day_last(ym.year(), std::chrono::month_day_last(ym.month())).day()));
}

// Day `d` of a month, or the month's last day when it is shorter: every month takes the
// rule's own day, never a day clamped in an earlier month.
local_days clampedDay(year_month ym, int d) {
  const int day = std::min(d, monthLength(ym));
  return local_days(ym / std::chrono::day(static_cast<unsigned>(day)));
}

year_month yearMonthOf(local_days day) {
  const year_month_day ymd(day);
  return ymd.year() / ymd.month();
}

int64_t floorDiv(int64_t value, int64_t divisor) {
  const int64_t q = value / divisor;
  return (value % divisor != 0 && value < 0) ? q - 1 : q;
}

int64_t ceilDiv(int64_t value, int64_t divisor) { return -floorDiv(-value, divisor); }

// Which calendar days a repeat kind accepts. next() gives the first accepted day on or
// after `from`, last() the last one on or before `to`; both are bounded and give nothing
// when no day is found within their bound.
class DayPattern {
 public:
  virtual ~DayPattern() = default;
  [[nodiscard]] virtual std::optional<local_days> next(local_days from) const = 0;
  [[nodiscard]] virtual std::optional<local_days> last(local_days to) const = 0;
};

class EveryDay final : public DayPattern {
 public:
  std::optional<local_days> next(local_days from) const override { return from; }
  std::optional<local_days> last(local_days to) const override { return to; }
};

// Days that pass a weekday-or-date test, searched one day at a time.
template <class Accept>
class ScannedDays final : public DayPattern {
 public:
  ScannedDays(Accept accept, int maxDays) : accept_(std::move(accept)), maxDays_(maxDays) {}
  std::optional<local_days> next(local_days from) const override {
    for (int i = 0; i < maxDays_; ++i) {
      if (accept_(from + days{i})) return from + days{i};
    }
    return std::nullopt;
  }
  std::optional<local_days> last(local_days to) const override {
    for (int i = 0; i < maxDays_; ++i) {
      if (accept_(to - days{i})) return to - days{i};
    }
    return std::nullopt;
  }

 private:
  Accept accept_;
  int maxDays_;
};

class SameWeekday final : public DayPattern {
 public:
  explicit SameWeekday(int weekday) : weekday_(weekday) {}
  std::optional<local_days> next(local_days from) const override {
    return from + days{(weekday_ - isoWeekday(from) + 7) % 7};
  }
  std::optional<local_days> last(local_days to) const override {
    return to - days{(isoWeekday(to) - weekday_ + 7) % 7};
  }

 private:
  int weekday_;
};

// Day d of every month whose number leaves the same remainder by `period` as `anchorMonth`
// (period 1: every month; 3: once a season), clamped to shorter months.
class MonthDay final : public DayPattern {
 public:
  MonthDay(int d, int anchorMonth, int period) : d_(d), anchorMonth_(anchorMonth), period_(period) {}
  std::optional<local_days> next(local_days from) const override {
    year_month ym = yearMonthOf(from);
    for (int i = 0; i <= period_; ++i, ym += std::chrono::months{1}) {
      if (!matches(ym) || !validYear(static_cast<int>(ym.year()))) continue;
      const local_days day = clampedDay(ym, d_);
      if (day >= from) return day;
    }
    return std::nullopt;
  }
  std::optional<local_days> last(local_days to) const override {
    year_month ym = yearMonthOf(to);
    for (int i = 0; i <= period_; ++i, ym -= std::chrono::months{1}) {
      if (!matches(ym) || !validYear(static_cast<int>(ym.year()))) continue;
      const local_days day = clampedDay(ym, d_);
      if (day <= to) return day;
    }
    return std::nullopt;
  }

 private:
  bool matches(year_month ym) const {
    return static_cast<int>(static_cast<unsigned>(ym.month())) % period_ == anchorMonth_ % period_;
  }
  int d_;
  int anchorMonth_;
  int period_;
};

class MonthLastDay final : public DayPattern {
 public:
  std::optional<local_days> next(local_days from) const override { return endOf(yearMonthOf(from)); }
  std::optional<local_days> last(local_days to) const override {
    const year_month ym = yearMonthOf(to);
    return endOf(ym) == to ? endOf(ym) : endOf(ym - std::chrono::months{1});
  }

 private:
  static local_days endOf(year_month ym) { return local_days(ym.year() / ym.month() / std::chrono::last); }
};

// Month mo, day d of every year; 29 February falls back to the 28th in other years.
class YearDay final : public DayPattern {
 public:
  YearDay(int mo, int d) : mo_(mo), d_(d) {}
  std::optional<local_days> next(local_days from) const override {
    const int y = static_cast<int>(year_month_day(from).year());
    for (int k = 0; k < 2; ++k) {
      if (!validYear(y + k)) continue;
      const local_days day = dateIn(y + k);
      if (day >= from) return day;
    }
    return std::nullopt;
  }
  std::optional<local_days> last(local_days to) const override {
    const int y = static_cast<int>(year_month_day(to).year());
    for (int k = 0; k < 2; ++k) {
      if (!validYear(y - k)) continue;
      const local_days day = dateIn(y - k);
      if (day <= to) return day;
    }
    return std::nullopt;
  }

 private:
  local_days dateIn(int y) const {
    return clampedDay(std::chrono::year(y) / std::chrono::month(static_cast<unsigned>(mo_)), d_);
  }
  int mo_;
  int d_;
};

// Every n-th day from the first occurrence.
class EveryNthDay final : public DayPattern {
 public:
  EveryNthDay(local_days first, int64_t n) : first_(first), n_(n) {}
  std::optional<local_days> next(local_days from) const override {
    const int64_t diff = std::max<int64_t>(0, (from - first_).count());
    return first_ + days{ceilDiv(diff, n_) * n_};
  }
  std::optional<local_days> last(local_days to) const override {
    const int64_t diff = (to - first_).count();
    if (diff < 0) return std::nullopt;
    return first_ + days{floorDiv(diff, n_) * n_};
  }

 private:
  local_days first_;
  int64_t n_;
};

// The chosen weekdays of every n-th Monday-to-Sunday week, counted from the first
// occurrence's week; never before the first occurrence.
class EveryNthWeek final : public DayPattern {
 public:
  EveryNthWeek(local_days first, int64_t n, std::array<bool, 8> weekdays)
      : first_(first), firstMonday_(mondayOf(first)), n_(n), weekdays_(weekdays) {}

  std::optional<local_days> next(local_days from) const override {
    from = std::max(from, first_);
    int64_t week = ceilDiv(weekIndex(from), n_) * n_;
    // The active week holding `from` may have no chosen day left; the one after it has
    // every chosen day ahead.
    for (int tries = 0; tries < kActiveWeeksToTry; ++tries, week += n_) {
      const local_days monday = firstMonday_ + days{week * 7};
      for (int i = 0; i < 7; ++i) {
        const local_days day = monday + days{i};
        if (day >= from && weekdays_[isoWeekday(day)]) return day;
      }
    }
    return std::nullopt;
  }

  std::optional<local_days> last(local_days to) const override {
    if (to < first_) return std::nullopt;
    int64_t week = floorDiv(weekIndex(to), n_) * n_;
    for (int tries = 0; tries < kActiveWeeksToTry && week >= 0; ++tries, week -= n_) {
      const local_days monday = firstMonday_ + days{week * 7};
      for (int i = 6; i >= 0; --i) {
        const local_days day = monday + days{i};
        if (day <= to && day >= first_ && weekdays_[isoWeekday(day)]) return day;
      }
    }
    return std::nullopt;
  }

 private:
  static constexpr int kActiveWeeksToTry = 3;
  static local_days mondayOf(local_days day) { return day - days{isoWeekday(day) - 1}; }
  int64_t weekIndex(local_days day) const { return (mondayOf(day) - firstMonday_).count() / 7; }

  local_days first_;
  local_days firstMonday_;
  int64_t n_;
  std::array<bool, 8> weekdays_;  // indexed Monday 1 .. Sunday 7
};

// Day d of every n-th month from the first occurrence's month; months without day d are
// skipped, not clamped. Nothing when the first occurrence is not on day d.
class EveryNthMonth final : public DayPattern {
 public:
  EveryNthMonth(local_days first, int64_t n, int d) : first_(first), n_(n), d_(d) {
    const year_month_day ymd(first);
    firstMonth_ = monthNumber(ymd.year() / ymd.month());
    valid_ = static_cast<int>(static_cast<unsigned>(ymd.day())) == d;
  }
  std::optional<local_days> next(local_days from) const override {
    if (!valid_) return std::nullopt;
    from = std::max(from, first_);
    int64_t k = ceilDiv(monthNumber(yearMonthOf(from)) - firstMonth_, n_);
    for (int step = 0; step <= kMaxCustomMonthSteps; ++step, ++k) {
      const auto day = dayOfStep(k);
      if (!day) return std::nullopt;  // beyond the last searchable year
      if (*day && **day >= from) return **day;
    }
    return std::nullopt;
  }
  std::optional<local_days> last(local_days to) const override {
    if (!valid_ || to < first_) return std::nullopt;
    int64_t k = floorDiv(monthNumber(yearMonthOf(to)) - firstMonth_, n_);
    for (int step = 0; step <= kMaxCustomMonthSteps && k >= 0; ++step, --k) {
      const auto day = dayOfStep(k);
      if (day && *day && **day <= to) return **day;
    }
    return std::nullopt;
  }

 private:
  static int64_t monthNumber(year_month ym) {
    return static_cast<int64_t>(static_cast<int>(ym.year())) * 12 +
           static_cast<unsigned>(ym.month()) - 1;
  }
  // Outer nothing: outside the searchable years; inner nothing: the month lacks day d.
  std::optional<std::optional<local_days>> dayOfStep(int64_t k) const {
    const int64_t number = firstMonth_ + k * n_;
    const int64_t y = floorDiv(number, 12);
    if (y > kMaxYear || y < kMinYear) return std::nullopt;
    const year_month ym = std::chrono::year(static_cast<int>(y)) /
                          std::chrono::month(static_cast<unsigned>(number - y * 12 + 1));
    if (d_ > monthLength(ym)) return std::optional<local_days>();
    return std::optional<local_days>(local_days(ym / std::chrono::day(static_cast<unsigned>(d_))));
  }

  local_days first_;
  int64_t n_;
  int d_;
  int64_t firstMonth_ = 0;
  bool valid_ = false;
};

// Month mo, day d of every n-th year from the first occurrence's year; years without that
// day (29 February) are skipped. Nothing when the first occurrence is not on mo/d.
class EveryNthYear final : public DayPattern {
 public:
  EveryNthYear(local_days first, int64_t n, int mo, int d) : first_(first), n_(n), mo_(mo), d_(d) {
    const year_month_day ymd(first);
    firstYear_ = static_cast<int>(ymd.year());
    valid_ = static_cast<int>(static_cast<unsigned>(ymd.month())) == mo &&
             static_cast<int>(static_cast<unsigned>(ymd.day())) == d;
  }
  std::optional<local_days> next(local_days from) const override {
    if (!valid_) return std::nullopt;
    from = std::max(from, first_);
    int64_t k = ceilDiv(static_cast<int>(year_month_day(from).year()) - firstYear_, n_);
    for (int step = 0; step <= kMaxCustomYearSteps; ++step, ++k) {
      const int64_t y = firstYear_ + k * n_;
      if (y > kMaxYear) return std::nullopt;
      const auto day = dateIn(y);
      if (day && *day >= from) return day;
    }
    return std::nullopt;
  }
  std::optional<local_days> last(local_days to) const override {
    if (!valid_ || to < first_) return std::nullopt;
    int64_t k = floorDiv(static_cast<int>(year_month_day(to).year()) - firstYear_, n_);
    for (int step = 0; step <= kMaxCustomYearSteps && k >= 0; ++step, --k) {
      const auto day = dateIn(firstYear_ + k * n_);
      if (day && *day <= to) return day;
    }
    return std::nullopt;
  }

 private:
  std::optional<local_days> dateIn(int64_t y) const {
    const year_month_day ymd{std::chrono::year(static_cast<int>(y)),
                             std::chrono::month(static_cast<unsigned>(mo_)),
                             std::chrono::day(static_cast<unsigned>(d_))};
    if (!ymd.ok()) return std::nullopt;
    return local_days(ymd);
  }
  local_days first_;
  int64_t n_;
  int mo_;
  int d_;
  int firstYear_ = 0;
  bool valid_ = false;
};

// Review days of the memory curve: the first day, then 1, 2, 4, 7 and 15 days after it,
// then every 15 days.
class EbbinghausDays final : public DayPattern {
 public:
  explicit EbbinghausDays(local_days first) : first_(first) {}
  std::optional<local_days> next(local_days from) const override {
    const int64_t diff = (from - first_).count();
    for (const int offset : kEarlyOffsets) {
      if (offset >= diff) return first_ + days{offset};
    }
    return first_ + days{ceilDiv(diff, kPeriod) * kPeriod};
  }
  std::optional<local_days> last(local_days to) const override {
    const int64_t diff = (to - first_).count();
    if (diff < 0) return std::nullopt;
    if (diff >= kPeriod) return first_ + days{floorDiv(diff, kPeriod) * kPeriod};
    int64_t best = 0;
    for (const int offset : kEarlyOffsets) {
      if (offset <= diff) best = offset;
    }
    return first_ + days{best};
  }

 private:
  static constexpr std::array<int, 6> kEarlyOffsets = {0, 1, 2, 4, 7, 15};
  static constexpr int64_t kPeriod = 15;
  local_days first_;
};

// The solar day of lunar month mo, day d (not a leap month) in each lunar year; a day
// beyond the month's length runs on into the next month, as the converter does.
class LunarYearDay final : public DayPattern {
 public:
  LunarYearDay(int mo, int d) : mo_(mo), d_(d) {}
  std::optional<local_days> next(local_days from) const override {
    const auto year = lunarYearOf(from);
    if (!year) return std::nullopt;
    for (int k = 0; k < kLunarYearsToTry; ++k) {
      const auto day = solarDay(*year + k);
      if (day && *day >= from) return day;
    }
    return std::nullopt;
  }
  std::optional<local_days> last(local_days to) const override {
    const auto year = lunarYearOf(to);
    if (!year) return std::nullopt;
    for (int k = 0; k < kLunarYearsToTry; ++k) {
      const auto day = solarDay(*year - k);
      if (day && *day <= to) return day;
    }
    return std::nullopt;
  }

 private:
  static std::optional<int> lunarYearOf(local_days day) {
    const year_month_day ymd(day);
    const auto lunar = LunarSolarConverter::solarToLunar(ymd);
    if (!lunar) return std::nullopt;
    return lunar->lunarYear();
  }
  std::optional<local_days> solarDay(int lunarYear) const {
    const auto solar = LunarSolarConverter::lunarToSolar(Lunar(lunarYear, mo_, d_));
    if (!solar) return std::nullopt;
    const year_month_day ymd{std::chrono::year(solar->solarYear()),
                             std::chrono::month(static_cast<unsigned>(solar->solarMonth())),
                             std::chrono::day(static_cast<unsigned>(solar->solarDay()))};
    return local_days(ymd);
  }
  int mo_;
  int d_;
};

// Everything one search needs, read from the event once.
struct Frame {
  LocalDateTime now;
  local_days today;
  minutes reminder{0};
  local_days firstDay;
  std::optional<LocalDateTime> until;

  [[nodiscard]] LocalDateTime slot(local_days day) const { return LocalDateTime(day) + reminder; }
};

minutes reminderTime(const EventTable& event) {
  if (!event.reminder) return minutes{0};
  const int64_t h = event.reminder->h.value_or(0);
  const int64_t m = event.reminder->m.value_or(0);
  // A damaged stored time is kept within the day so that every occurrence stays on its date.
  return minutes{std::clamp<int64_t>(h * kMinutesPerHour + m, 0, kLastMinuteOfDay)};
}

Frame makeFrame(const EventTable& event, LocalDateTime now) {
  Frame frame;
  frame.now = now;
  frame.today = floor<days>(now);
  frame.reminder = reminderTime(event);
  frame.firstDay = floor<days>(event.startDate());
  frame.until = event.occurrenceEnd;
  return frame;
}

int clampedInt(const std::optional<int64_t>& value, int fallback, int lo, int hi) {
  return static_cast<int>(std::clamp<int64_t>(value.value_or(fallback), lo, hi));
}

int ruleDay(const EventTable& event) {
  return event.rule ? clampedInt(event.rule->BYMONTHDAY, 1, 1, 31) : 1;
}

int ruleMonth(const EventTable& event) {
  return event.rule ? clampedInt(event.rule->BYMONTH, 1, 1, 12) : 1;
}

int64_t clampInterval(int64_t n) { return std::clamp<int64_t>(n, 1, RRULE::kMaxCustomCount); }

// The common frame of every kind but NONE: a series that has not begun yields its first
// occurrence (moved to an accepted day for the work-day and custom weekly kinds); otherwise the first
// accepted day whose slot lies after now, unless that lies beyond the end, where the
// answer is the last accepted day on or before the end.
LocalDateTime nearest(const Frame& frame, const DayPattern& pattern, bool startOnAcceptedDay) {
  if (frame.firstDay > frame.today) {
    if (startOnAcceptedDay) {
      if (const auto day = pattern.next(frame.firstDay)) return frame.slot(*day);
    }
    return frame.slot(frame.firstDay);
  }
  std::optional<local_days> day = pattern.next(frame.today);
  if (day && frame.slot(*day) <= frame.now) day = pattern.next(*day + days{1});
  if (!day) return frame.slot(frame.today);

  const LocalDateTime candidate = frame.slot(*day);
  if (frame.until && candidate > *frame.until) {
    const auto lastDay = pattern.last(floor<days>(*frame.until));
    if (lastDay && *lastDay >= frame.firstDay) return frame.slot(*lastDay);
    return frame.slot(frame.firstDay);
  }
  return candidate;
}

DateTime toDateTime(local_days day) {
  const year_month_day ymd(day);
  return DateTime::local(static_cast<int>(ymd.year()), static_cast<unsigned>(ymd.month()),
                         static_cast<unsigned>(ymd.day()));
}

std::mutex& sourceMutex() {
  static std::mutex mutex;
  return mutex;
}

std::shared_ptr<const WorkdaySource>& installedSource() {
  static std::shared_ptr<const WorkdaySource> source = std::make_shared<SettingsWorkdaySource>();
  return source;
}

}  // namespace

void CalendarEventHelper::setWorkdaySource(std::shared_ptr<const WorkdaySource> source) {
  const std::lock_guard lock(sourceMutex());
  installedSource() = source ? std::move(source) : std::make_shared<SettingsWorkdaySource>();
}

std::shared_ptr<const WorkdaySource> CalendarEventHelper::workdaySource() {
  const std::lock_guard lock(sourceMutex());
  return installedSource();
}

LocalDateTime CalendarEventHelper::getNearestEventDate(const EventTable& event) {
  return getNearestEventDate(event, RecordClock::now(), *workdaySource());
}

LocalDateTime CalendarEventHelper::getNearestEventDate(const EventTable& event, LocalDateTime now,
                                                       const WorkdaySource& workdays) {
  if (!event.rule) return now;
  const RRULE& rule = *event.rule;
  if (rule.LUNARFREQ && !rule.LUNARFREQ->empty()) return getNearestLunarYearlyDate(event, now);

  const std::string freq = rule.FREQ.value_or("");
  if (freq == "NONE") return getNearestNoneDate(event, now);
  if (freq == "DAILY") return getNearestDaylyDate(event, now);
  if (freq == "WORKDAYLY") return getNearestWorkdayDate(event, now, workdays);
  if (freq == "WEEKLY") return getNearestWeeklyDate(event, now);
  if (freq == "MONTHLY") return getNearestMonthlyDate(event, now);
  if (freq == "MONTHLASTDAYLY") return getNearestMonthLastDayDate(event, now);
  if (freq == "SEASONLY") return getNearestSeasonlyDate(event, now);
  if (freq == "YEARLY") return getNearestYearlyDate(event, now);
  const int64_t n = rule.CUSTOMCOUNT.value_or(1);
  if (freq == "CUSTOMDAY") return getNearestCustomDayDate(event, n, now);
  if (freq == "CUSTOMWEEK") return getNearestCustomWeekDate(event, n, now);
  if (freq == "CUSTOMMONTH") return getNearestCustomMonthDate(event, n, now);
  if (freq == "CUSTOMYEAR") return getNearestCustomYearDate(event, n, now);
  if (freq == "LEGALWORKDAYLY") return getNearestLegalWorkdayDate(event, now, workdays);
  if (freq == "EBBINGHAUS") return getNearestEbbinghausDate(event, now);
  return now;
}

LocalDateTime CalendarEventHelper::getNearestNoneDate(const EventTable& event, LocalDateTime now) {
  const Frame frame = makeFrame(event, now);
  return frame.slot(frame.firstDay);
}

LocalDateTime CalendarEventHelper::getNearestDaylyDate(const EventTable& event, LocalDateTime now) {
  return nearest(makeFrame(event, now), EveryDay(), false);
}

LocalDateTime CalendarEventHelper::getNearestWorkdayDate(const EventTable& event, LocalDateTime now,
                                                         const WorkdaySource& workdays) {
  std::array<bool, 8> rest{};
  for (int w = 1; w <= 7; ++w) {
    rest[w] = DateTimeUtil::isBreakDayOfWeek(static_cast<ECalendarWeek>(w), workdays);
  }
  // A week holds every weekday once, so seven days find a work day if there is one.
  const ScannedDays pattern([&rest](local_days day) { return !rest[isoWeekday(day)]; }, 7);
  return nearest(makeFrame(event, now), pattern, true);
}

LocalDateTime CalendarEventHelper::getNearestWeeklyDate(const EventTable& event, LocalDateTime now) {
  const Frame frame = makeFrame(event, now);
  return nearest(frame, SameWeekday(isoWeekday(frame.firstDay)), false);
}

LocalDateTime CalendarEventHelper::getNearestMonthlyDate(const EventTable& event, LocalDateTime now) {
  return nearest(makeFrame(event, now), MonthDay(ruleDay(event), 1, 1), false);
}

LocalDateTime CalendarEventHelper::getNearestMonthLastDayDate(const EventTable& event,
                                                              LocalDateTime now) {
  Frame frame = makeFrame(event, now);
  const year_month startMonth = yearMonthOf(frame.firstDay);
  frame.firstDay = local_days(startMonth.year() / startMonth.month() / std::chrono::last);
  return nearest(frame, MonthLastDay(), false);
}

LocalDateTime CalendarEventHelper::getNearestSeasonlyDate(const EventTable& event, LocalDateTime now) {
  return nearest(makeFrame(event, now), MonthDay(ruleDay(event), ruleMonth(event), 3), false);
}

LocalDateTime CalendarEventHelper::getNearestYearlyDate(const EventTable& event, LocalDateTime now) {
  return nearest(makeFrame(event, now), YearDay(ruleMonth(event), ruleDay(event)), false);
}

LocalDateTime CalendarEventHelper::getNearestCustomDayDate(const EventTable& event, int64_t n,
                                                           LocalDateTime now) {
  const Frame frame = makeFrame(event, now);
  return nearest(frame, EveryNthDay(frame.firstDay, clampInterval(n)), false);
}

LocalDateTime CalendarEventHelper::getNearestCustomWeekDate(const EventTable& event, int64_t n,
                                                            LocalDateTime now) {
  const Frame frame = makeFrame(event, now);
  std::array<bool, 8> chosen{};
  for (const EWeek week : event.selectWeeks()) chosen[static_cast<int>(week)] = true;
  return nearest(frame, EveryNthWeek(frame.firstDay, clampInterval(n), chosen), true);
}

LocalDateTime CalendarEventHelper::getNearestCustomMonthDate(const EventTable& event, int64_t n,
                                                             LocalDateTime now) {
  const Frame frame = makeFrame(event, now);
  return nearest(frame, EveryNthMonth(frame.firstDay, clampInterval(n), ruleDay(event)), false);
}

LocalDateTime CalendarEventHelper::getNearestCustomYearDate(const EventTable& event, int64_t n,
                                                            LocalDateTime now) {
  const Frame frame = makeFrame(event, now);
  return nearest(frame,
                 EveryNthYear(frame.firstDay, clampInterval(n), ruleMonth(event), ruleDay(event)),
                 false);
}

LocalDateTime CalendarEventHelper::getNearestLegalWorkdayDate(const EventTable& event,
                                                              LocalDateTime now,
                                                              const WorkdaySource& workdays) {
  const ScannedDays pattern(
      [&workdays](local_days day) { return DateTimeUtil::isLegalWorkday(toDateTime(day), workdays); },
      kMaxLegalWorkdayScanDays);
  return nearest(makeFrame(event, now), pattern, true);
}

LocalDateTime CalendarEventHelper::getNearestEbbinghausDate(const EventTable& event,
                                                            LocalDateTime now) {
  const Frame frame = makeFrame(event, now);
  return nearest(frame, EbbinghausDays(frame.firstDay), false);
}

LocalDateTime CalendarEventHelper::getNearestLunarYearlyDate(const EventTable& event,
                                                             LocalDateTime now) {
  const int mo = ruleMonth(event);
  const int d = event.rule ? clampedInt(event.rule->BYMONTHDAY, 1, 1, 30) : 1;
  return nearest(makeFrame(event, now), LunarYearDay(mo, d), false);
}

namespace {

// Reads `count` ASCII digits at `pos`; false when any is missing.
bool readDigits(std::string_view text, size_t pos, size_t count, int& value) {
  if (pos + count > text.size()) return false;
  value = 0;
  for (size_t i = pos; i < pos + count; ++i) {
    if (text[i] < '0' || text[i] > '9') return false;
    value = value * 10 + (text[i] - '0');
  }
  return true;
}

}  // namespace

int64_t CalendarEventHelper::uniqueId2Int(std::string_view uniqueId) {
  // "event-" yyyyMMdd "-" HHmmss "-" SSS "-" f, matched at the start of the text.
  constexpr std::string_view kPrefix = "event-";
  if (uniqueId.substr(0, kPrefix.size()) != kPrefix) return 0;
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, millis = 0, flag = 0;
  size_t pos = kPrefix.size();
  const bool ok = readDigits(uniqueId, pos, 4, year) && readDigits(uniqueId, pos + 4, 2, month) &&
                  readDigits(uniqueId, pos + 6, 2, day) && pos + 8 < uniqueId.size() &&
                  uniqueId[pos + 8] == '-' && readDigits(uniqueId, pos + 9, 2, hour) &&
                  readDigits(uniqueId, pos + 11, 2, minute) &&
                  readDigits(uniqueId, pos + 13, 2, second) && pos + 15 < uniqueId.size() &&
                  uniqueId[pos + 15] == '-' && readDigits(uniqueId, pos + 16, 3, millis) &&
                  pos + 19 < uniqueId.size() && uniqueId[pos + 19] == '-' &&
                  readDigits(uniqueId, pos + 20, 1, flag);
  if (!ok) return 0;

  // The fields are read as a local date-time; out-of-range fields roll over as in date
  // arithmetic. The milliseconds do not change the whole seconds.
  std::tm fields{};
  fields.tm_year = year - 1900;
  fields.tm_mon = month - 1;
  fields.tm_mday = day;
  fields.tm_hour = hour;
  fields.tm_min = minute;
  fields.tm_sec = second;
  fields.tm_isdst = -1;
  const std::time_t seconds = std::mktime(&fields);
  const int64_t id = static_cast<int64_t>(seconds);
  return flag == 1 ? -id : id;
}

int64_t CalendarEventHelper::uniqueId2ReminderId(std::string_view uniqueId, int advanceIndex) {
  std::vector<std::string> storedIds;
  if (const RecordBox<EventTable>* box = HiveDb::eventTable()) {
    const auto events = box->values();
    storedIds.reserve(events.size());
    for (const auto& event : events) storedIds.push_back(event ? event->ev_unique_id.value_or("") : "");
  }
  return uniqueId2ReminderId(storedIds, uniqueId, advanceIndex);
}

int64_t CalendarEventHelper::uniqueId2ReminderId(const std::vector<std::string>& storedIds,
                                                 std::string_view uniqueId, int advanceIndex) {
  const auto found = std::find(storedIds.begin(), storedIds.end(), uniqueId);
  const int64_t position = found == storedIds.end() ? -1 : found - storedIds.begin();
  return position * 100 + 2 + advanceIndex;
}

}  // namespace moravin
