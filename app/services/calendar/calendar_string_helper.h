// Calendar values as display text in the interface language: festival, solar-term,
// month, lunar month and day names, the lunar date, weekday names of grid columns, the
// week-number label and month and full-date texts. Every text comes straight from the
// translation table of the language code ("chs" zh_CN, "cht" zh_TW, "kor" ko, any other
// en), never from the interface's current translation. Stateless. The one-argument forms
// ask LanguageService for the code at each call (UI thread); the forms taking a code
// are for callers that read it once per batch (any thread, except getWeek/getWeekName,
// which ask the engine).
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "services/calendar/model/e_24_solar_terms.h"
#include "services/calendar/model/e_festival_lunar.h"
#include "services/calendar/model/e_festival_solar.h"
#include "services/calendar/model/zqc_lunar_date.h"
#include "utils/date_util/date_time.h"
#include "utils/date_util/e_calendar_week.h"

namespace moravin {

class CalendarStringHelper final {
 public:
  CalendarStringHelper() = delete;

  // The current product language code ("chs", "cht", "kor" or "usa").
  [[nodiscard]] static std::string languageCode();

  // The text of `key` in the table of `code`; the empty text when the table lacks it.
  [[nodiscard]] static std::string text(std::string_view code, std::string_view key);

  [[nodiscard]] static std::string getSolarFestivalName(EFestivalSolar festival);
  [[nodiscard]] static std::string getSolarFestivalName(EFestivalSolar festival, std::string_view code);
  [[nodiscard]] static std::string getLunarFestivalName(EFestivalLunar festival);
  [[nodiscard]] static std::string getLunarFestivalName(EFestivalLunar festival, std::string_view code);
  [[nodiscard]] static std::string get24SolarTermsName(E24SolarTerms term);
  [[nodiscard]] static std::string get24SolarTermsName(E24SolarTerms term, std::string_view code);
  [[nodiscard]] static std::string getLocalMonthName(int month);
  [[nodiscard]] static std::string getLocalMonthName(int month, std::string_view code);
  // Months 1 and 12 have names of their own (正月, 腊月); 2-11 read the ordinary month names.
  [[nodiscard]] static std::string getLocalLunarMonthName(int month);
  [[nodiscard]] static std::string getLocalLunarMonthName(int month, std::string_view code);
  [[nodiscard]] static std::string getLocalLunarDayName(int day);
  [[nodiscard]] static std::string getLocalLunarDayName(int day, std::string_view code);

  // chs/cht: leap mark + month + day name in full; the short form is the day name, or
  // leap mark + month on day 1. kor: "month.day" in both forms. Other languages: "".
  [[nodiscard]] static std::string getLunarName(const ZqcLunarDate& date, bool isShort = false);
  [[nodiscard]] static std::string getLunarName(const ZqcLunarDate& date, bool isShort, std::string_view code);

  // "12周", "12주차", "Week 12".
  [[nodiscard]] static std::string getWeekNumberText(int weekNumber);
  [[nodiscard]] static std::string getWeekNumberText(int weekNumber, std::string_view code);

  // The weekday shown in a visible grid column (from 0), as the engine lays the columns
  // out. A column outside 0..6, or one the engine does not know, gives monday (and the
  // empty name) without further ado; so does an engine that cannot be reached (logged).
  [[nodiscard]] static ECalendarWeek getWeek(int column);
  [[nodiscard]] static std::string getWeekName(int column);
  [[nodiscard]] static std::string getWeekName(int column, std::string_view code);

  // "2024年3月", "2024 년 3 월", "March 2024".
  [[nodiscard]] static std::string getMonthText(const DateTime& date);
  [[nodiscard]] static std::string getMonthText(const DateTime& date, std::string_view code);
  // "2024年3月5日", "2024 년 3 월 5 일", "March 5, 2024".
  [[nodiscard]] static std::string getYearDayText(const DateTime& date);
  [[nodiscard]] static std::string getYearDayText(const DateTime& date, std::string_view code);

  // Lunar texts (lunar day, solar terms, the lunar date) exist for chs, cht and kor.
  [[nodiscard]] static bool isSupportLunar();
  [[nodiscard]] static bool isSupportLunar(std::string_view code);

 private:
  [[nodiscard]] static std::optional<ECalendarWeek> weekOfColumn(int column);
};

}  // namespace moravin
