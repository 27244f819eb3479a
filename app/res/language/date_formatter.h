// Formats wall-clock dates and times with ICU in a locale's own month and weekday names:
// by skeleton ("yMMMd", "MMMd", "yMMM") through the locale's best pattern, or by an
// explicit pattern ("EEE", "d", " HH:mm"). The value is taken as the wall clock it shows;
// no time zone is applied. Any thread.
#pragma once

#include <chrono>
#include <string>
#include <string_view>

#include "res/language/app_locale.h"

namespace moravin {

class DateFormatter final {
 public:
  using LocalTime = std::chrono::local_time<std::chrono::milliseconds>;

  DateFormatter() = delete;

  [[nodiscard]] static std::string formatSkeleton(std::string_view skeleton, const AppLocale& locale, LocalTime t);
  [[nodiscard]] static std::string formatSkeleton(std::string_view skeleton, const AppLocale& locale,
                                                  std::chrono::year_month_day day);
  [[nodiscard]] static std::string formatPattern(std::string_view pattern, const AppLocale& locale, LocalTime t);
  [[nodiscard]] static std::string formatPattern(std::string_view pattern, const AppLocale& locale,
                                                 std::chrono::year_month_day day);

  // The locale's pattern for a skeleton ("yMMMd" in en gives "MMM d, y").
  [[nodiscard]] static std::string bestPattern(std::string_view skeleton, const AppLocale& locale);

 private:
  [[nodiscard]] static std::string computeBestPattern(std::string_view skeleton, const AppLocale& locale);
};

}  // namespace moravin
