/*
 * Builds display text by joining a key prefix to a number and looking the key up in the
 * translation table of a language code. The overloads without a code fetch the current one and
 * hand over to the overload that takes it, so the formatting rules stand in one place. A weekday
 * name takes a longer path: the grid column goes to the engine, the engine's number becomes an
 * ECalendarWeek, and that value completes the key. Lunar dates and the month and full-date texts
 * choose their layout by code first. Nothing is kept between calls.
 */
#include "services/calendar/calendar_string_helper.h"

#include "orlenta/orlenta.h"
#include "res/language/language_service.h"
#include "services/calendar/model/calendar_week.h"
#include "utils/log_topic.h"
#include "utils/logger.h"

namespace moravin {
namespace {


bool isChinese(std::string_view code) { return code == "chs" || code == "cht"; }

// The number is appended without padding, so "calMonth" and 3 give "calMonth3". For festivals,
// solar terms and weekdays it is the enum's numeric value, so renumbering one of those enums
// changes which table entry is read.
std::string keyed(std::string_view prefix, long number) { return std::string(prefix) + std::to_string(number); }

}  // namespace

std::string CalendarStringHelper::languageCode() { return LanguageService::getInstance().getZQLanguageCode(); }

std::string CalendarStringHelper::text(std::string_view code, std::string_view key) {
  // A missing key is not logged; a misspelt prefix or an out-of-range number shows up only as
  // blank text.
  const auto found = LanguageService::tableText(code, key);
  return found ? std::string(*found) : std::string();
}

std::string CalendarStringHelper::getSolarFestivalName(EFestivalSolar festival) {
  return getSolarFestivalName(festival, languageCode());
}
std::string CalendarStringHelper::getSolarFestivalName(EFestivalSolar festival, std::string_view code) {
  return text(code, keyed("festivalSolor", static_cast<int>(festival)));
}

std::string CalendarStringHelper::getLunarFestivalName(EFestivalLunar festival) {
  return getLunarFestivalName(festival, languageCode());
}
std::string CalendarStringHelper::getLunarFestivalName(EFestivalLunar festival, std::string_view code) {
  return text(code, keyed("festivalLunar", static_cast<int>(festival)));
}

std::string CalendarStringHelper::get24SolarTermsName(E24SolarTerms term) {
  return get24SolarTermsName(term, languageCode());
}
std::string CalendarStringHelper::get24SolarTermsName(E24SolarTerms term, std::string_view code) {
  return text(code, keyed("solarTerms", static_cast<int>(term)));
}

std::string CalendarStringHelper::getLocalMonthName(int month) { return getLocalMonthName(month, languageCode()); }
std::string CalendarStringHelper::getLocalMonthName(int month, std::string_view code) {
  return text(code, keyed("calMonth", month));
}

std::string CalendarStringHelper::getLocalLunarMonthName(int month) {
  return getLocalLunarMonthName(month, languageCode());
}
std::string CalendarStringHelper::getLocalLunarMonthName(int month, std::string_view code) {
  // Month 12 reads "lunarCalMonth12", while month 11 falls through to "calMonth11".
  if (month == 1 || month == 12) return text(code, keyed("lunarCalMonth", month));
  return getLocalMonthName(month, code);
}

std::string CalendarStringHelper::getLocalLunarDayName(int day) { return getLocalLunarDayName(day, languageCode()); }
std::string CalendarStringHelper::getLocalLunarDayName(int day, std::string_view code) {
  return text(code, keyed("lunarCalDay", day));
}

std::string CalendarStringHelper::getLunarName(const ZqcLunarDate& date, bool isShort) {
  return getLunarName(date, isShort, languageCode());
}
std::string CalendarStringHelper::getLunarName(const ZqcLunarDate& date, bool isShort, std::string_view code) {
  if (isChinese(code)) {
    // Any nonzero nLeap counts as a leap month.
    const std::string leap = date.nLeap != 0 ? text(code, "lunarCalMonthRun") : std::string();
    const std::string monthName = getLocalLunarMonthName(date.nMonth, code);
    const std::string dayName = getLocalLunarDayName(date.nDay, code);
    if (!isShort) return leap + monthName + dayName;
    // Month 4, day 1 of a leap month gives the mark and the month name; day 2 gives the day name
    // alone, so the leap mark is not visible there.
    return date.nDay == 1 ? leap + monthName : dayName;
  }
  // The leap flag is not shown here: day 1 of month 4 and of leap month 4 both read "4.1".
  if (code == "kor") return std::to_string(date.nMonth) + "." + std::to_string(date.nDay);
  return std::string();
}

std::string CalendarStringHelper::getWeekNumberText(int weekNumber) {
  return getWeekNumberText(weekNumber, languageCode());
}
std::string CalendarStringHelper::getWeekNumberText(int weekNumber, std::string_view code) {
  std::string format = text(code, "calWeekNumber");
  const std::string number = std::to_string(weekNumber);
  // The tables are constants with one "%d"; replace every one all the same.
  for (std::size_t at = format.find("%d"); at != std::string::npos; at = format.find("%d", at + number.size())) {
    // The search resumes behind the inserted digits. With "Week %d" and 12, the match at 5 becomes
    // "Week 12" and the next search starts at 7, the end of the text, which ends the loop.
    format.replace(at, 2, number);
  }
  return format;
}

std::optional<ECalendarWeek> CalendarStringHelper::weekOfColumn(int column) {
  // Checked before the engine is asked, so a bad column costs no engine call and writes no log
  // line.
  if (column < 0 || column >= 7) return std::nullopt;
  try {
    return calendarWeekByNativeValue(Orlenta::shared().getCalendarWeekByColumns(column));
  } catch (const OrlentaError& e) {
    // Only engine errors are turned into an empty result; any other exception passes on to the
    // caller.
    Logger::warning(log_topic::kCalendar, "weekday of column {}: {}", column, e.what());
    return std::nullopt;
  }
}

// The caller cannot tell this fallback from a real Monday; code that must know the difference has
// to use weekOfColumn.
ECalendarWeek CalendarStringHelper::getWeek(int column) { return weekOfColumn(column).value_or(ECalendarWeek::monday); }

std::string CalendarStringHelper::getWeekName(int column) { return getWeekName(column, languageCode()); }
std::string CalendarStringHelper::getWeekName(int column, std::string_view code) {
  // Asks weekOfColumn rather than getWeek, so that a failed lookup leaves the heading blank
  // instead of labelling it Monday.
  const std::optional<ECalendarWeek> week = weekOfColumn(column);
  return week ? text(code, keyed("calFullWeek", static_cast<int>(*week))) : std::string();
}

std::string CalendarStringHelper::getMonthText(const DateTime& date) { return getMonthText(date, languageCode()); }
std::string CalendarStringHelper::getMonthText(const DateTime& date, std::string_view code) {
  const std::string y = std::to_string(date.year());
  const std::string m = std::to_string(date.month());
  if (isChinese(code)) return y + "年" + m + "月";
  if (code == "kor") return y + " 년 " + m + " 월";
  // The layout is English, so the month name comes from the "usa" table whatever code was passed;
  // mixing in another table could put two languages in one text.
  return text("usa", keyed("calMonth", date.month())) + " " + y;
}

std::string CalendarStringHelper::getYearDayText(const DateTime& date) { return getYearDayText(date, languageCode()); }
std::string CalendarStringHelper::getYearDayText(const DateTime& date, std::string_view code) {
  const std::string y = std::to_string(date.year());
  const std::string m = std::to_string(date.month());
  const std::string d = std::to_string(date.day());
  if (isChinese(code)) return y + "年" + m + "月" + d + "日";
  if (code == "kor") return y + " 년 " + m + " 월 " + d + " 일";
  return text("usa", keyed("calMonth", date.month())) + " " + d + ", " + y;
}

bool CalendarStringHelper::isSupportLunar() { return isSupportLunar(languageCode()); }
bool CalendarStringHelper::isSupportLunar(std::string_view code) {
  // These are the codes for which getLunarName returns text; the two have to change together.
  return code == "chs" || code == "cht" || code == "kor";
}

}  // namespace moravin
