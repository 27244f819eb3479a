#include "services/calendar/usermodel/repeat_end.h"

#include <algorithm>

#include "services/calendar/usermodel/e_repeat_type.h"

namespace moravin {

namespace {

using std::chrono::local_days;

const local_days kFirstDay{std::chrono::year{1} / std::chrono::January / 1};
const local_days kLastDay{std::chrono::year{9999} / std::chrono::December / 31};

// Weekday 1 (Monday) ... 7 (Sunday).
int isoWeekday(local_days d) {
  const unsigned wd = std::chrono::weekday{d}.c_encoding();  // 0 Sunday
  return wd == 0 ? 7 : static_cast<int>(wd);
}

// Working-day end: `restCount` rest weekdays among 7, q whole weeks plus a walk over the rest.
local_days workingDayEnd(local_days start, int64_t n, const RepeatEnd::RestDayLookup& isRest) {
  int workdays = 0;
  for (int wd = 1; wd <= 7; ++wd) {
    if (!isRest(wd)) ++workdays;
  }
  if (workdays == 0) return start;  // no working day in any week: nothing to count
  const int64_t q = n / workdays;
  const int64_t r = n - q * workdays;
  int64_t extra = r - 1;
  // Every 7 consecutive days hold `workdays` >= 1 working days and r < workdays, so the walk
  // ends within one week; the bound only guards against an inconsistent lookup.
  constexpr int kMaxWalkDays = 14;
  int counted = 0;
  int wd = isoWeekday(start);
  for (int step = 0; counted < r && step < kMaxWalkDays; ++step) {
    if (isRest(wd)) {
      ++extra;
    } else {
      ++counted;
    }
    wd = wd == 7 ? 1 : wd + 1;
  }
  return RepeatEnd::addDays(RepeatEnd::addDays(start, q * 7), extra);
}

}  // namespace

local_days RepeatEnd::addDays(local_days d, int64_t n) {
  const int64_t base = d.time_since_epoch().count();
  const int64_t low = kFirstDay.time_since_epoch().count();
  const int64_t high = kLastDay.time_since_epoch().count();
  // |n| is bounded by the caller's checked counts, but keep the sum inside the range anyway.
  const int64_t target = n > high - base ? high : (n < low - base ? low : base + n);
  return local_days{std::chrono::days{target}};
}

local_days RepeatEnd::addMonths(local_days d, int64_t n) {
  using namespace std::chrono;
  const year_month_day ymd{d};
  const int64_t months = static_cast<int64_t>(int{ymd.year()}) * 12 + (unsigned{ymd.month()} - 1);
  constexpr int64_t kLow = 1 * 12;
  constexpr int64_t kHigh = 9999 * 12 + 11;
  const int64_t target = n > kHigh - months ? kHigh : (n < kLow - months ? kLow : months + n);
  const year y{static_cast<int>(target / 12)};
  const month m{static_cast<unsigned>(target % 12 + 1)};
  const day monthEnd = year_month_day_last{y / m / std::chrono::last}.day();
  return local_days{y / m / std::min(ymd.day(), monthEnd)};
}

int64_t RepeatEnd::ebbinghausOffset(int64_t n) {
  static constexpr int64_t kFirst[] = {0, 1, 2, 4, 7, 15};
  if (n < 1) return 0;
  if (n <= 6) return kFirst[n - 1];
  return 15 * (n - 5);
}

local_days RepeatEnd::lastDay(const RRULE& rule, int64_t count, local_days start, local_days today,
                              const RestDayLookup& isRestDay) {
  const int64_t n = std::clamp<int64_t>(count, 1, RRULE::kMaxCount);
  const int64_t c = std::clamp<int64_t>(rule.CUSTOMCOUNT.value_or(1), 1, RRULE::kMaxCustomCount);
  if (rule.LUNARFREQ && !rule.LUNARFREQ->empty()) return addMonths(addMonths(start, (n - 1) * 12), 1);
  if (!rule.FREQ) return today;
  const std::string& freq = *rule.FREQ;
  // An unknown text is not "NONE": string2ERepeat would map it to none, so compare texts.
  if (freq != freqText(string2ERepeat(freq))) return today;
  switch (string2ERepeat(freq)) {
    case ERepeatType::none: return start;
    case ERepeatType::day: return addDays(start, n - 1);
    case ERepeatType::workday: return workingDayEnd(start, n, isRestDay ? isRestDay : defaultRestDay);
    case ERepeatType::week: return addDays(start, (n - 1) * 7);
    case ERepeatType::month: return addMonths(start, n - 1);
    case ERepeatType::monthlastday: return addMonths(start, n);
    case ERepeatType::season: return addMonths(start, 3 * (n - 1));
    case ERepeatType::year: return addMonths(start, 12 * (n - 1));
    case ERepeatType::legalworkday: return workingDayEnd(start, n, defaultRestDay);
    case ERepeatType::ebbinghaus: return addDays(start, ebbinghausOffset(n));
    case ERepeatType::customday: return addDays(start, (n - 1) * c);
    case ERepeatType::customweek: {
      // The Monday after the week holding the last occurrence.
      const local_days last = addDays(start, (n - 1) * c * 7);
      return addDays(last, 7 - (isoWeekday(last) - 1));
    }
    case ERepeatType::custommonth: return addMonths(start, (n - 1) * c);
    case ERepeatType::customyear: return addMonths(start, (n - 1) * c * 12);
  }
  return today;
}

}  // namespace moravin
