/*
 * Supplies the current time and converts between UTC instants, wall-clock readings and stored date
 * texts. now goes through nowUtc, so a replaced clock affects both, and then through toLocal for
 * the zone. parseUtcText tidies its text for parseFields, which reads the digits and leaves fields
 * beyond their range to fromFields.
 */
#include "services/calendar/usermodel/record_clock.h"

#include <ctime>
#include <string>
#include <utility>

namespace moravin {

namespace {

// Holds the replacement clock, created on first use; while it is empty, nowUtc asks the system
// clock.
RecordClock::NowFn& nowFn() {
  static RecordClock::NowFn fn;
  return fn;
}

// Reads up to `maxDigits` digits; false when none.
bool readNumber(std::string_view text, size_t& pos, size_t maxDigits, long long& out) {
  size_t start = pos;
  out = 0;
  while (pos < text.size() && pos - start < maxDigits && text[pos] >= '0' && text[pos] <= '9') {
    out = out * 10 + (text[pos] - '0');
    ++pos;
  }
  return pos > start;
}

bool expect(std::string_view text, size_t& pos, char ch) {
  if (pos >= text.size() || text[pos] != ch) return false;
  ++pos;
  return true;
}

// Field values roll over like date arithmetic: month 13 is January of the next year, day 0 the
// last day of the previous month. The year is kept in the range chrono can represent.
LocalDateTime fromFields(long long y, long long mo, long long d, long long h, long long mi, long long s) {
  using namespace std::chrono;
  // Counts months from year 0: 2024 with month 13 is 2024 * 12 + 12 = 24300, which gives year 2025
  // and remainder 0, January.
  long long months = y * 12 + (mo - 1);
  long long yy = months / 12;
  long long mm = months % 12;
  // Division truncates toward zero, so year 0 with month 0 gives -1, that is year 0 and remainder
  // -1; this turns it into December of year -1.
  if (mm < 0) {
    mm += 12;
    --yy;
  }
  if (yy > 9999) yy = 9999;
  const local_days first{year{static_cast<int>(yy)} / month{static_cast<unsigned>(mm + 1)} / day{1}};
  // Days are added to the first of the month, so April 31 is April 1 plus 30 days, May 1.
  return LocalDateTime{first} + days{d - 1} + hours{h} + minutes{mi} + seconds{s};
}

}  // namespace

UtcDateTime RecordClock::nowUtc() {
  if (nowFn()) return nowFn()();
  return std::chrono::time_point_cast<std::chrono::microseconds>(std::chrono::system_clock::now());
}

LocalDateTime RecordClock::now() { return toLocal(nowUtc()); }

void RecordClock::setNow(NowFn now) { nowFn() = std::move(now); }

LocalDateTime RecordClock::toLocal(UtcDateTime instant) {
  using namespace std::chrono;
  // floor and not a truncating cast, so that an instant before 1970 keeps a positive fraction:
  // -0.25 s becomes -1 s plus 0.75 s.
  const auto secs = floor<seconds>(instant);
  const time_t t = static_cast<time_t>(secs.time_since_epoch().count());
  struct tm tm {};
  // Without a zone result the UTC reading is returned unshifted.
  if (localtime_r(&t, &tm) == nullptr) return LocalDateTime{instant.time_since_epoch()};
  // The offset is the one in force at this very instant, daylight saving included; an offset of
  // 3600 turns 12:00 UTC into 13:00.
  const LocalDateTime wall{(secs + seconds{tm.tm_gmtoff}).time_since_epoch()};
  return wall + (instant - secs);
}

std::optional<LocalDateTime> RecordClock::parseFields(std::string_view text, bool withTime) {
  size_t pos = 0;
  long long y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0;
  // Four digits at most for the year keeps every value within the calendar's range.
  if (!readNumber(text, pos, 4, y) || !expect(text, pos, '-') || !readNumber(text, pos, 2, mo) ||
      !expect(text, pos, '-') || !readNumber(text, pos, 2, d)) {
    return std::nullopt;
  }
  if (withTime) {
    if (!expect(text, pos, ' ') || !readNumber(text, pos, 2, h) || !expect(text, pos, ':') ||
        !readNumber(text, pos, 2, mi) || !expect(text, pos, ':') || !readNumber(text, pos, 2, s)) {
      return std::nullopt;
    }
  }
  return fromFields(y, mo, d, h, mi, s);
}

std::optional<UtcDateTime> RecordClock::parseUtcText(std::string_view text) {
  std::string normal;
  normal.reserve(text.size());
  // "2024-05-01T08:30:00.123456Z" becomes "2024-05-01 08:30:00.123456", of which parseFields reads
  // up to the seconds.
  for (char ch : text) {
    if (ch == 'T') {
      normal.push_back(' ');
    } else if (ch != 'Z') {
      normal.push_back(ch);
    }
  }
  const auto fields = parseFields(normal, /*withTime=*/true);
  if (!fields) return std::nullopt;
  // Only relabels the count as UTC; the shift to local time is left to toLocal.
  return UtcDateTime{fields->time_since_epoch()};
}

}  // namespace moravin
