/*
 * Turns a repeat rule's kind, start date and custom interval into a short text: a head from the
 * translation tables, with any detail in brackets. Both description methods settle the lunar flag
 * first, then the custom kinds, and the remaining kinds last. They differ in where the words come
 * from: the dated one goes through tr, the undated one through getStringTr, and customText takes
 * either as a function pointer. Nothing is kept between calls.
 */
#include "services/calendar/recurrence_helper.h"

#include "services/calendar/settings_workday_source.h"

#include <chrono>

#include "res/language/date_formatter.h"
#include "res/language/language_service.h"
#include "storage/shared_pref/shared_pref.h"
#include "utils/solarlunar/lunar_solar_converter.h"

namespace moravin {

namespace {

using std::chrono::days;
using std::chrono::floor;
using std::chrono::year_month_day;

std::string tr(std::string_view key) { return LanguageService::tr(key); }

// The text key of a kind; nothing for the custom kinds and for values outside the list.
std::optional<std::string_view> plainKey(ERepeatType type) {
  // The undated description turns a missing key into an empty text; the dated one dereferences the
  // result unchecked, but only for kinds listed here.
  switch (type) {
    case ERepeatType::none: return "notifyRecurrenceNone";
    case ERepeatType::day: return "notifyRecurrenceDay";
    case ERepeatType::workday: return "notifyRecurrenceWorkDay";
    case ERepeatType::week: return "notifyRecurrenceWeek";
    case ERepeatType::month: return "notifyRecurrenceMonth";
    case ERepeatType::monthlastday: return "notifyRecurrenceMonthLastDay";
    case ERepeatType::season: return "notifyRecurrenceSeason";
    case ERepeatType::year: return "notifyRecurrenceYear";
    case ERepeatType::legalworkday: return "notifyRecurrenceLegalWorkDay";
    case ERepeatType::ebbinghaus: return "notifyRecurrenceEbbinghaus";
    default: return std::nullopt;
  }
}

std::optional<std::string_view> customUnitKey(ERepeatType type) {
  // Doubles as the test for a custom kind: both callers of customText check it first, since that
  // function dereferences the unit key unchecked.
  switch (type) {
    case ERepeatType::customday: return "notifyCustomDays";
    case ERepeatType::customweek: return "notifyCustomWeeks";
    case ERepeatType::custommonth: return "notifyCustomMonths";
    case ERepeatType::customyear: return "notifyCustomYears";
    default: return std::nullopt;
  }
}

std::string bracketed(std::string head, const std::string& inner) { return head + "(" + inner + ")"; }

// "Custom", or "Custom(2weeks)" with a count: no blank between the count and the unit.
std::string customText(ERepeatType type, std::optional<int64_t> count,
                       std::string (*lookup)(std::string_view)) {
  std::string text = lookup("notifyRecurrenceCustom");
  if (!count) return text;
  return bracketed(std::move(text), std::to_string(*count) + lookup(*customUnitKey(type)));
}

}  // namespace

std::string RecurrenceHelper::getRepeatTypeString(LocalDateTime date, ERepeatType type, bool isLunar,
                                                  std::optional<int64_t> customCount) {
  // Rounds down to the day, so a time such as 23:59 keeps its own date, before 1970 too.
  const year_month_day ymd(floor<days>(date));
  if (isLunar) {
    const auto lunar = LunarSolarConverter::solarToLunar(ymd);
    // Outside the converter's years (1888-2111) there is no lunar date to name.
    if (!lunar) return tr("notifyRecurrenceLunarYear");
    return bracketed(tr("notifyRecurrenceLunarYear"), lunar->toString(true));
  }
  // Must come before the switch, whose default would give a custom kind an empty text.
  if (customUnitKey(type)) return customText(type, customCount, &tr);

  const AppLocale locale = LanguageService::getInstance().getLocale();
  switch (type) {
    case ERepeatType::none:
    case ERepeatType::day:
    case ERepeatType::legalworkday:
    case ERepeatType::ebbinghaus:
      return tr(*plainKey(type));
    case ERepeatType::workday: {
      std::string list;
      for (int weekday = 1; weekday <= 7; ++weekday) {
        // With only Saturday and Sunday as rest days the list takes calWeek1 to calWeek5, each
        // followed by a comma; the last comma is dropped below. If all seven days rest, the
        // brackets stay empty.
        if (!SettingsWorkdaySource::isBreakDay(weekday)) list += tr("calWeek" + std::to_string(weekday)) + ",";
      }
      if (!list.empty()) list.pop_back();
      return bracketed(tr("notifyRecurrenceWorkDay"), list);
    }
    case ERepeatType::week:
      return bracketed(tr("notifyRecurrenceWeek"), DateFormatter::formatPattern("EEE", locale, ymd));
    case ERepeatType::month:
      return bracketed(tr("notifyRecurrenceMonth"), DateFormatter::formatPattern("d", locale, ymd));
    case ERepeatType::monthlastday: {
      // The date shown is the last day of the start's month, whatever day the rule starts on: 10
      // February 2024 gives 29.
      const year_month_day last(ymd.year() / ymd.month() / std::chrono::last);
      return bracketed(tr("notifyRecurrenceMonthLastDay"), DateFormatter::formatPattern("d", locale, last));
    }
    case ERepeatType::season:
    case ERepeatType::year:
      // Month and day in the locale's own order and month names ("Mar 5", "3月5日").
      return bracketed(tr(*plainKey(type)), DateFormatter::formatSkeleton("MMMd", locale, ymd));
    default:
      return "";
  }
}

std::string RecurrenceHelper::getRepeatTypeStringWithoutDate(ERepeatType type, bool isLunar,
                                                             std::optional<int64_t> customCount) {
  // Lunar wins over the kind, so a custom count is ignored here.
  if (isLunar) return getStringTr("notifyRecurrenceLunarYear");
  if (customUnitKey(type)) return customText(type, customCount, &getStringTr);
  if (const auto key = plainKey(type)) return getStringTr(*key);
  return "";
}

std::string RecurrenceHelper::getStringTr(std::string_view key) {
  const std::string code = LanguageService::getInstance().getZQLanguageCode();
  return std::string(LanguageService::tableText(code, key).value_or(""));
}

std::vector<std::string> RecurrenceHelper::getEndTimes() {
  return {tr("notifyNoLimit"), tr("notifyEndDate"), tr("notifyCount")};
}

std::string RecurrenceHelper::getAdvanceDays(const std::vector<ReminderAdvance>& advances, std::string_view dayName) {
  const auto translate = [](std::string_view key) { return tr(key); };
  std::string text;
  for (const ReminderAdvance& advance : advances) text += advance.makeText(translate, dayName) + ",";
  // Each text brought its own comma; the check keeps pop_back off an empty string, where it is
  // undefined.
  if (!text.empty()) text.pop_back();
  return text;
}

}  // namespace moravin
