/*
 * Maps a locale to a column layout, and a date plus a scrolled row to a new date. Order and flex
 * are chosen separately but paired by position, so their locale tests must stay the same. The
 * edits go through one helper that rebuilds the date from its fields and carries the time of day
 * over; they differ in how they treat a day the target month lacks.
 */
#include "components/picker/model/date_picker_rules.h"

#include <glibmm/ustring.h>

#include <algorithm>
#include <chrono>

#include "res/language/date_formatter.h"

namespace moravin {

namespace {

// Does not check that the date exists, so callers pass a month and day that do.
std::chrono::year_month_day ymdOf(int year, int month, int day) {
  return std::chrono::year_month_day{std::chrono::year{year}, std::chrono::month{static_cast<unsigned>(month)},
                                     std::chrono::day{static_cast<unsigned>(day)}};
}

std::string lower(std::string text) {
  // std::tolower is undefined for negative values, hence the unsigned char parameter.
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
  return text;
}

}  // namespace

DatePickerRules::Order DatePickerRules::getDateOrderFromLocale(const std::optional<AppLocale>& locale) {
  // The country is tested before the language, so Chinese in the US still gets month, day, year.
  if (locale && lower(locale->country()) == "us") {
    return {DatePickerField::month, DatePickerField::day, DatePickerField::year};
  }
  if (locale && (locale->language() == "zh" || locale->language() == "ko")) {
    return {DatePickerField::year, DatePickerField::month, DatePickerField::day};
  }
  return {DatePickerField::day, DatePickerField::month, DatePickerField::year};
}

DatePickerRules::Flex DatePickerRules::getDateFlexFromLocale(const std::optional<AppLocale>& locale) {
  // The wide share must fall on the month: it is first in the US order and second in the default
  // one.
  if (locale && lower(locale->country()) == "us") return {2, 1, 1};
  if (locale && (locale->language() == "zh" || locale->language() == "ko")) return {1, 1, 1};
  return {1, 2, 1};
}

std::vector<std::pair<DatePickerField, int>> DatePickerRules::columns(const Order& order, const Flex& flex,
                                                                      bool showDay) {
  std::vector<std::pair<DatePickerField, int>> out;
  for (std::size_t i = 0; i < order.size(); ++i) {
    // Skipping by index keeps each remaining column's own flex: the US layout without the day is
    // month 2, year 1.
    if (order[i] == DatePickerField::day && !showDay) continue;
    out.emplace_back(order[i], flex[i]);
  }
  return out;
}

int DatePickerRules::getDaysInMonth(int month, int year) {
  switch (month) {
    case 4: case 6: case 9: case 11:
      return 30;
    case 2:
      // Century years are leap years only when divisible by 400: 2000 has 29 days, 1900 has 28.
      return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0 ? 29 : 28;
    default:
      return 31;
  }
}

std::vector<int> DatePickerRules::monthsInYear(const DateTime&) {
  return {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
}

int DatePickerRules::currentYear(const DateTime& date) {
  return date.year() >= kStartYear && date.year() <= kEndYear ? date.year() : 0;
}

int DatePickerRules::yearRow(const DateTime& date) {
  // 2024 gives row 124, 1850 gives row 0 and 2150 gives the last row, 199.
  return std::clamp(date.year(), kStartYear, kEndYear) - kStartYear;
}

DateTime DatePickerRules::withDate(const DateTime& date, int year, int month, int day) {
  return DateTime::local(year, month, day, date.hour(), date.minute(), date.second(), date.millisecond(),
                         date.microsecond());
}

DateTime DatePickerRules::withYearRow(const DateTime& date, int row) {
  // Built from fields, so a day the month lacks in the new year runs into the next month.
  return withDate(date, kStartYear + row, date.month(), date.day());
}

DateTime DatePickerRules::withMonth(const DateTime& date, int month) {
  // The limit uses the target month, so 31 January moved to April becomes 30 April instead of
  // running into May.
  return withDate(date, date.year(), month, std::min(date.day(), getDaysInMonth(month, date.year())));
}

DateTime DatePickerRules::withDay(const DateTime& date, int day) {
  // The day is not limited here, so the row must come from a column sized for this month.
  return withDate(date, date.year(), date.month(), day);
}

std::string DatePickerRules::yearText(int year, const AppLocale& locale) {
  // Only the year is printed; 1 January merely completes the date.
  return DateFormatter::formatPattern("y", locale, ymdOf(year, 1, 1));
}

std::string DatePickerRules::monthText(int year, int month, const AppLocale& locale) {
  // Glib::ustring counts characters, not bytes, so a first letter of several UTF-8 bytes, as in
  // Cyrillic names, is capitalised whole. An empty name leaves early because it has no first
  // letter to split off.
  const Glib::ustring name = DateFormatter::formatPattern("MMMM", locale, ymdOf(year, month, 1));
  if (name.empty()) return {};
  return (name.substr(0, 1).uppercase() + name.substr(1)).raw();
}

std::string DatePickerRules::dayText(const DateTime& date, int day, const AppLocale& locale) {
  return DateFormatter::formatPattern("d", locale, ymdOf(date.year(), date.month(), day));
}

std::string DatePickerRules::buttonText(const DateTime& date, bool showDay, const AppLocale& locale) {
  return DateFormatter::formatSkeleton(showDay ? "yMMMd" : "yMMM", locale, date.ymd());
}

std::string DatePickerRules::etButtonText(const std::optional<DateTime>& date, const AppLocale& locale,
                                          const std::function<std::string(std::string_view)>& translate) {
  if (!date) return translate("notifyNoLimit");
  // In English, 29 February 2024 gives "02-29.Thu".
  return DateFormatter::formatPattern("MM-dd", locale, date->ymd()) + "." +
         DateFormatter::formatPattern("EEE", locale, date->ymd());
}

}  // namespace moravin
