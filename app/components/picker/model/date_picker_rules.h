// The rules of the drop-down date pickers that need no display: the column order and
// widths a locale prefers, the rows of each column, what scrolling a column makes of the
// date being edited (its time of day kept) and the texts of the buttons. Stateless.
#pragma once

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "res/language/app_locale.h"
#include "utils/date_util/date_time.h"

namespace moravin {

enum class DatePickerField { day, month, year };

class DatePickerRules final {
 public:
  DatePickerRules() = delete;
  using Order = std::array<DatePickerField, 3>;
  using Flex = std::array<int, 3>;

  // The year list runs 1900 .. 2099: the bounds are 1 January 1900 and 1 January 2099,
  // and only their years limit it.
  static constexpr int kStartYear = 1900;
  static constexpr int kEndYear = 2099;
  static constexpr int kYearRows = kEndYear - kStartYear + 1;

  // Country "us": month, day, year (2, 1, 1); language zh or ko: year, month, day
  // (1, 1, 1); anything else, or none: day, month, year (1, 2, 1).
  [[nodiscard]] static Order getDateOrderFromLocale(const std::optional<AppLocale>& locale);
  [[nodiscard]] static Flex getDateFlexFromLocale(const std::optional<AppLocale>& locale);
  // The shown columns, left to right, each with the flex of its own position; the day
  // column only with `showDay`.
  [[nodiscard]] static std::vector<std::pair<DatePickerField, int>> columns(const Order& order, const Flex& flex,
                                                                            bool showDay);

  [[nodiscard]] static int getDaysInMonth(int month, int year);
  // The months offered for any year of the list: all twelve (the bounds lie on 1 January).
  [[nodiscard]] static std::vector<int> monthsInYear(const DateTime& date);

  // The year the list knows the date by, 0 outside 1900 .. 2099.
  [[nodiscard]] static int currentYear(const DateTime& date);
  // The year row to start at: the date's own row, or the nearest row of the list for a
  // date outside it (never a row the column does not have).
  [[nodiscard]] static int yearRow(const DateTime& date);

  // Scrolling a column to a row: year row r keeps month and day (a day the new month
  // lacks rolls over: 29 February to a common year is 1 March); month m (1..12) limits
  // the day to the new month; day d (1..) keeps year and month. The time of day, seconds
  // and smaller parts stay.
  [[nodiscard]] static DateTime withYearRow(const DateTime& date, int row);
  [[nodiscard]] static DateTime withMonth(const DateTime& date, int month);
  [[nodiscard]] static DateTime withDay(const DateTime& date, int day);

  // Row texts in the locale: year "y", month "MMMM" with a capital first letter, day "d".
  [[nodiscard]] static std::string yearText(int year, const AppLocale& locale);
  [[nodiscard]] static std::string monthText(int year, int month, const AppLocale& locale);
  [[nodiscard]] static std::string dayText(const DateTime& date, int day, const AppLocale& locale);

  // The date button: "yMMMd", or "yMMM" without the day.
  [[nodiscard]] static std::string buttonText(const DateTime& date, bool showDay, const AppLocale& locale);
  // The editors' date button: "MM-dd" + "." + "EEE", or the text of "notifyNoLimit"
  // (through `translate`) when there is no date.
  [[nodiscard]] static std::string etButtonText(const std::optional<DateTime>& date, const AppLocale& locale,
                                                const std::function<std::string(std::string_view)>& translate);

 private:
  [[nodiscard]] static DateTime withDate(const DateTime& date, int year, int month, int day);
};

}  // namespace moravin
