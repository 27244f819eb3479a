/*
 * Turns times and dates into the fixed-width texts used as stamps, day keys and time suffixes,
 * reads day texts back, and converts between DateTime and LocalDateTime. Only utcText changes the
 * zone; the other formatters print the fields as they are given. utcTextAfter builds on utcText to
 * keep successive stamps increasing.
 */
#include "services/calendar/record_stamp.h"

#include <fmt/format.h>

#include <cctype>
#include <cstdio>

namespace moravin {

// Microseconds are cut off and the last three digits are a literal 000, so stamps differ only by
// whole milliseconds.
std::string RecordStamp::utcText(const DateTime& instant) {
  const DateTime utc = instant.toUtc();
  return fmt::format("{:04d}-{:02d}-{:02d}T{:02d}:{:02d}:{:02d}.{:03d}000Z", utc.year(), utc.month(), utc.day(),
                     utc.hour(), utc.minute(), utc.second(), utc.millisecond());
}

// When `previous` parses, the result is at least one millisecond later, even if the clock stood
// still or went back: after 07.089 seconds, a `now` of 07.089 gives 07.090.
std::string RecordStamp::utcTextAfter(std::string_view previous, const DateTime& now) {
  using namespace std::chrono;
  const auto last = RecordClock::parseUtcText(previous);
  if (!last) return utcText(now);
  // The parse keeps whole seconds: the milliseconds are the three digits after the point.
  const std::size_t point = previous.find('.');
  // Once false, `digits` stays false and the remaining places count as 0, so ".5Z" reads as 500
  // ms. It also guards the index when there is no point.
  bool digits = point != std::string_view::npos;
  int fraction = 0;
  for (std::size_t at = point + 1; at < point + 4; ++at) {
    digits = digits && at < previous.size() && std::isdigit(static_cast<unsigned char>(previous[at])) != 0;
    fraction = fraction * 10 + (digits ? previous[at] - '0' : 0);
  }
  const std::int64_t next =
      duration_cast<microseconds>((floor<seconds>(*last) + milliseconds{fraction} + 1ms).time_since_epoch()).count();
  if (now.microsecondsSinceEpoch() >= next) return utcText(now);
  return utcText(DateTime::fromMicrosecondsSinceEpoch(next, true));
}

std::string RecordStamp::dayText(const DateTime& local) {
  return fmt::format("{:04d}-{:02d}-{:02d}", local.year(), local.month(), local.day());
}

std::string RecordStamp::compactDay(const DateTime& local) {
  return fmt::format("{:04d}{:02d}{:02d}", local.year(), local.month(), local.day());
}

std::string RecordStamp::timeOfDay(const DateTime& local) {
  return fmt::format("{:02d}{:02d}{:02d}-{:03d}", local.hour(), local.minute(), local.second(), local.millisecond());
}

std::string RecordStamp::dayText(std::chrono::year_month_day date) {
  return fmt::format("{:04d}-{:02d}-{:02d}", static_cast<int>(date.year()), static_cast<unsigned>(date.month()),
                     static_cast<unsigned>(date.day()));
}

// Text after the day is ignored, but an impossible date such as 2024-02-30 gives nothing rather
// than rolling over.
std::optional<std::chrono::year_month_day> RecordStamp::parseDayText(const std::string& text) {
  int y = 0;
  unsigned m = 0;
  unsigned d = 0;
  if (std::sscanf(text.c_str(), "%d-%u-%u", &y, &m, &d) != 3) return std::nullopt;
  const std::chrono::year_month_day day{std::chrono::year{y}, std::chrono::month{m}, std::chrono::day{d}};
  return day.ok() ? std::optional(day) : std::nullopt;
}

std::string RecordStamp::compactDay(std::chrono::year_month_day date) {
  return fmt::format("{:04d}{:02d}{:02d}", static_cast<int>(date.year()), static_cast<unsigned>(date.month()),
                     static_cast<unsigned>(date.day()));
}

LocalDateTime RecordStamp::toLocalDateTime(const DateTime& local) {
  using namespace std::chrono;
  return LocalDateTime{local_days{local.ymd()}} + hours{local.hour()} + minutes{local.minute()} +
         seconds{local.second()} + milliseconds{local.millisecond()} + microseconds{local.microsecond()};
}

DateTime RecordStamp::toDateTime(LocalDateTime local) {
  using namespace std::chrono;
  // Floor, not truncation, keeps the time of day non-negative before 1970: one microsecond before
  // the epoch is 1969-12-31 23:59:59.999999, split below into 999 and 999.
  const local_days day = floor<days>(local);
  const year_month_day ymd{day};
  hh_mm_ss<microseconds> time{local - day};
  const auto micros = time.subseconds().count();
  return DateTime::local(static_cast<int>(ymd.year()), static_cast<unsigned>(ymd.month()),
                         static_cast<unsigned>(ymd.day()), time.hours().count(), time.minutes().count(),
                         time.seconds().count(), micros / 1000, micros % 1000);
}

// Counts from the epoch in local fields, without a zone offset, rounding down before 1970 too.
std::int64_t RecordStamp::millis(LocalDateTime local) {
  return std::chrono::floor<std::chrono::milliseconds>(local).time_since_epoch().count();
}

}  // namespace moravin
