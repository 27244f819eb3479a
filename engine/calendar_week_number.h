// Week number of a date by ISO 8601 (rule 1) or counted from 1 January (any other
// rule), memoised for the engine's life. Owned by the grid builder; caller's thread.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>

class CCalendarWeekNumber {
 public:
  // -1 for a year outside 1900-2099, month outside 1-12 or day outside 1-31; a day
  // past the month's end counts on into the next month (2023-02-30 is 2023-03-02).
  [[nodiscard]] int32_t GetWeekNumber(int32_t year, int32_t month, int32_t day, int32_t rule);

 private:
  [[nodiscard]] static int32_t Compute(int32_t year, int32_t month, int32_t day, int32_t rule);

  // "year-month-day-rule" without leading zeros -> week number (also -1); only grows.
  std::map<std::string, int32_t, std::less<>> cache_;
};
