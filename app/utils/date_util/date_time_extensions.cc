#include "utils/date_util/date_time_extensions.h"

#include "utils/date_util/date_time_util.h"

namespace moravin {

DateTime DateTimeExtensions::firstDayOfWeek(const DateTime& date, StartDayOfWeek start) {
  // Calendar days rather than 24-hour steps, so the time of day stays across a
  // daylight-saving change instead of landing on the previous evening.
  return DateTimeUtil::addDays(date, -getDaysBefore(date, start));
}

int DateTimeExtensions::getDaysBefore(const DateTime& date, StartDayOfWeek start) {
  return (date.weekday() - getWeekdayNumber(start) + 7) % 7;
}

DateTime DateTimeExtensions::lastDayOfWeek(const DateTime& date) {
  return DateTimeUtil::addDays(firstDayOfWeek(date, StartDayOfWeek::monday), 7);
}

DateTime DateTimeExtensions::lastDayOfMonth(const DateTime& date) {
  // Day 0 of the next month in UTC.
  return DateTime::fromFields(true, date.year(), date.month() + 1, 0);
}

int DateTimeExtensions::getWeekdayNumber(StartDayOfWeek start) {
  const int index = static_cast<int>(start);
  return index >= 0 && index <= 6 ? index + 1 : 0;
}

}  // namespace moravin
