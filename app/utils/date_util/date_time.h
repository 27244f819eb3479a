// A moment in time seen through either UTC or the process's local time zone (TZ), with
// its wall-clock fields. Immutable value; fields are resolved once, when it is built, so
// a value built before a TZ change keeps the fields of the zone it was built in. Any thread.
#pragma once

#include <chrono>
#include <cstdint>
#include <iosfwd>
#include <string>

namespace moravin {

class DateTime final {
 public:
  static constexpr std::int64_t kMicrosPerSecond = 1'000'000;
  static constexpr std::int64_t kMicrosPerDay = 86'400 * kMicrosPerSecond;
  // Instants are kept within +-100,000,000 days of 1970-01-01; anything further is clamped.
  static constexpr std::int64_t kMaxMicros = 100'000'000 * kMicrosPerDay;

  // 1970-01-01 00:00 UTC.
  DateTime();

  static DateTime fromMicrosecondsSinceEpoch(std::int64_t micros, bool isUtc = false);
  static DateTime fromMillisecondsSinceEpoch(std::int64_t millis, bool isUtc = false);

  // From fields, normalising overflow the calendar way: day 0 is the last day of the
  // previous month, month 13 is January of the next year, 30 February is 1 or 2 March,
  // hour 24 is 00:00 of the next day. A local wall time that a daylight-saving change
  // skips moves forward by the skipped amount; one that occurs twice takes the first.
  static DateTime fromFields(bool isUtc, std::int64_t year, std::int64_t month = 1, std::int64_t day = 1,
                             std::int64_t hour = 0, std::int64_t minute = 0, std::int64_t second = 0,
                             std::int64_t millisecond = 0, std::int64_t microsecond = 0);
  static DateTime local(std::int64_t year, std::int64_t month = 1, std::int64_t day = 1, std::int64_t hour = 0,
                        std::int64_t minute = 0, std::int64_t second = 0, std::int64_t millisecond = 0,
                        std::int64_t microsecond = 0) {
    return fromFields(false, year, month, day, hour, minute, second, millisecond, microsecond);
  }
  static DateTime utc(std::int64_t year, std::int64_t month = 1, std::int64_t day = 1, std::int64_t hour = 0,
                      std::int64_t minute = 0, std::int64_t second = 0, std::int64_t millisecond = 0,
                      std::int64_t microsecond = 0) {
    return fromFields(true, year, month, day, hour, minute, second, millisecond, microsecond);
  }

  [[nodiscard]] std::int64_t microsecondsSinceEpoch() const { return micros_; }
  // Floor division, so an instant before 1970 rounds toward the past.
  [[nodiscard]] std::int64_t millisecondsSinceEpoch() const;
  [[nodiscard]] bool isUtc() const { return utc_; }

  [[nodiscard]] int year() const { return year_; }
  [[nodiscard]] int month() const { return month_; }           // 1..12
  [[nodiscard]] int day() const { return day_; }               // 1..31
  [[nodiscard]] int hour() const { return hour_; }             // 0..23
  [[nodiscard]] int minute() const { return minute_; }         // 0..59
  [[nodiscard]] int second() const { return second_; }         // 0..59
  [[nodiscard]] int millisecond() const { return millisecond_; }  // 0..999
  [[nodiscard]] int microsecond() const { return microsecond_; }  // 0..999
  [[nodiscard]] int weekday() const { return weekday_; }       // 1 Monday .. 7 Sunday
  // Offset of the wall clock from UTC; 0 for a UTC value.
  [[nodiscard]] std::chrono::seconds timeZoneOffset() const { return std::chrono::seconds{offsetSeconds_}; }
  // The wall-clock calendar date.
  [[nodiscard]] std::chrono::year_month_day ymd() const;

  // Moves the instant by an exact duration (so 24 h across a daylight-saving change
  // lands an hour off midnight); keeps the UTC flag.
  [[nodiscard]] DateTime add(std::chrono::microseconds duration) const;
  [[nodiscard]] DateTime subtract(std::chrono::microseconds duration) const { return add(-duration); }
  [[nodiscard]] DateTime toUtc() const { return fromMicrosecondsSinceEpoch(micros_, true); }
  [[nodiscard]] DateTime toLocal() const { return fromMicrosecondsSinceEpoch(micros_, false); }
  // The signed duration from `other` to this.
  [[nodiscard]] std::chrono::microseconds difference(const DateTime& other) const {
    return std::chrono::microseconds{micros_ - other.micros_};
  }

  [[nodiscard]] bool isBefore(const DateTime& other) const { return micros_ < other.micros_; }
  [[nodiscard]] bool isAfter(const DateTime& other) const { return micros_ > other.micros_; }
  [[nodiscard]] bool isAtSameMomentAs(const DateTime& other) const { return micros_ == other.micros_; }
  // Same instant and same UTC flag.
  friend bool operator==(const DateTime& a, const DateTime& b) { return a.micros_ == b.micros_ && a.utc_ == b.utc_; }

  // "2024-03-12 08:05:00.000000" with a trailing "Z" for UTC values (logs and test output).
  [[nodiscard]] std::string toString() const;

 private:
  DateTime(std::int64_t micros, bool isUtc);

  std::int64_t micros_ = 0;
  bool utc_ = true;
  int year_ = 1970;
  int month_ = 1;
  int day_ = 1;
  int hour_ = 0;
  int minute_ = 0;
  int second_ = 0;
  int millisecond_ = 0;
  int microsecond_ = 0;
  int weekday_ = 4;  // 1970-01-01 was a Thursday
  int offsetSeconds_ = 0;
};

std::ostream& operator<<(std::ostream& out, const DateTime& value);

}  // namespace moravin
