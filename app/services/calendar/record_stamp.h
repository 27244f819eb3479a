// The date and time texts the data services write into records (modification texts, parts
// of new unique ids, date keys) and the conversions between the date utilities' DateTime
// and the records' LocalDateTime. Pure functions; any thread.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "services/calendar/usermodel/record_clock.h"
#include "utils/date_util/date_time.h"

namespace moravin {

class RecordStamp {
 public:
  RecordStamp() = delete;

  // The status an event or a note is stored with: live, or deleted (kept until synced).
  static constexpr std::int64_t kStatusActive = 1;
  static constexpr std::int64_t kStatusDeleted = 2;

  // The modification-time text of an instant: UTC "yyyy-MM-ddTHH:mm:ss.SSSSSSZ", where the
  // six fraction digits are the milliseconds followed by "000" as every client writes them.
  [[nodiscard]] static std::string utcText(const DateTime& instant);

  // The modification text of a new version of a record last modified at `previous`: `now`,
  // or one millisecond after `previous` when the clock does not read later (set back, or
  // the same millisecond), so a new version never sorts at or below the one it replaces.
  [[nodiscard]] static std::string utcTextAfter(std::string_view previous, const DateTime& now);

  // Local wall-clock texts of a date-time.
  [[nodiscard]] static std::string dayText(const DateTime& local);      // "yyyy-MM-dd"
  [[nodiscard]] static std::string compactDay(const DateTime& local);   // "yyyyMMdd"
  [[nodiscard]] static std::string timeOfDay(const DateTime& local);    // "HHmmss-SSS"

  // "yyyy-MM-dd" and "yyyyMMdd" of a civil date.
  [[nodiscard]] static std::string dayText(std::chrono::year_month_day date);
  [[nodiscard]] static std::string compactDay(std::chrono::year_month_day date);
  // The civil date of a "yyyy-MM-dd" text; none when it is not one or names no real day.
  [[nodiscard]] static std::optional<std::chrono::year_month_day> parseDayText(const std::string& text);

  // The same wall-clock reading in the other representation.
  [[nodiscard]] static LocalDateTime toLocalDateTime(const DateTime& local);
  [[nodiscard]] static DateTime toDateTime(LocalDateTime local);

  // Whole milliseconds of a wall-clock reading, for ordering.
  [[nodiscard]] static std::int64_t millis(LocalDateTime local);
};

}  // namespace moravin
