/*
 * Builds a grid cell from an engine record and dumps it as JSON for diagnostics. parseCell copies
 * the numbers first, because the caption, the second line and the holiday look-up all read them
 * back from the cell. The second line is settled by overwriting: the lunar day is written first, a
 * week number replaces it, and a solar term or festivals replace both. eAlternateType follows the
 * same steps, so a festival outranks a term, while a week number leaves it untouched.
 */
#include "services/calendar/model/calendar_cell.h"

#include <algorithm>

#include "services/calendar/calendar_lunar_helper.h"
#include "services/calendar/calendar_string_helper.h"
#include "services/calendar/model/calendar_week.h"
#include "services/calendar/model/e_24_solar_terms.h"
#include "services/calendar/model/e_festival_lunar.h"
#include "services/calendar/model/e_festival_solar.h"
#include "services/calendar/model/e_language.h"

namespace moravin {
namespace {

// An absent text becomes JSON null, so its key still appears in the dump.
nlohmann::ordered_json optionalText(const std::optional<std::string>& text) {
  return text ? nlohmann::ordered_json(*text) : nlohmann::ordered_json(nullptr);
}

}  // namespace

CalendarCell CalendarCell::parseCell(const ZqcCellRaw& record, const Context& context, std::optional<int> rowWeek) {
  CalendarCell cell;
  cell.nYear = record.year;
  cell.nMonth = record.month;
  cell.nDay = record.day;
  cell.nDayOfWeek = record.dayOfWeek;
  cell.nWeekNumber = record.weekNumber;
  cell.nRow = record.row;
  cell.nColumn = record.column;
  // A type number outside 0 to 7 decodes to nothing and falls back to empty, which gets no
  // caption.
  cell.eCellType = getByValue<ECellType>(record.type).value_or(ECellType::empty);
  cell.setCaption(context);
  cell.setSecondLine(context, rowWeek);
  if (context.holidayType) cell.holidayType = context.holidayType(cell.make());
  return cell;
}

void CalendarCell::setCaption(const Context& context) {
  switch (eCellType) {
    case ECellType::normal:
    case ECellType::normalToday:
    case ECellType::breakDay:
    case ECellType::breakDayToday:
      caption = std::to_string(nDay);
      break;
    case ECellType::monthName:
      caption = CalendarStringHelper::getLocalMonthName(nMonth, context.languageCode);
      break;
    case ECellType::empty:
    case ECellType::unknown:
    case ECellType::none:
      break;
  }
}

// Returns early for cells that show no day, leaving lunarText unset and eAlternateType normal.
void CalendarCell::setSecondLine(const Context& context, std::optional<int> rowWeek) {
  if (eCellType == ECellType::unknown || eCellType == ECellType::none || eCellType == ECellType::monthName) return;
  Orlenta& engine = Orlenta::shared();
  const ZqcSolarDateRaw record = toSolarDateRaw();
  const std::string& code = context.languageCode;
  // Terms and festivals, joined by "/", replace the lunar day and the week number.
  std::string extra;
  // A term "A" with festivals "B" and "C" gives "A/B/C"; the first name gets no slash.
  const auto append = [&](const std::string& name) { extra = extra.empty() ? name : extra + "/" + name; };

  if (CalendarStringHelper::isSupportLunar(code)) {
    // The term check sits inside this look-up, so a date without a lunar result shows no solar
    // term either.
    if (const auto lunar = CalendarLunarHelper::solar2Lunar(*this)) {
      if (context.showLunar) {
        lunarText = CalendarStringHelper::getLunarName(*lunar, /*isShort=*/true, code);
        eAlternateType = EAlternateType::normal;
      }
      if (context.show24SolarTerms) {
        const auto term = getByValue<E24SolarTerms>(engine.check24SekkiWithDate(record));
        if (term && *term != E24SolarTerms::none) {
          const std::string name = CalendarStringHelper::get24SolarTermsName(*term, code);
          if (!name.empty()) {
            extra = name;
            eAlternateType = EAlternateType::solarTerms;
          }
        }
      }
    }
  }

  // The engine's Sunday 0 must become the settings' Sunday 7 before comparing. A weekday outside 0
  // to 6 decodes to nothing, which equals no start day.
  if (context.showWeekNumber && calendarWeekByNativeValue(nDayOfWeek) == context.startDayOfWeek) {
    lunarText = CalendarStringHelper::getWeekNumberText(rowWeek.value_or(nWeekNumber), code);
  }

  if (context.showFestival) {
    const auto language = static_cast<int32_t>(languageOfCode(code));
    const auto solar = getByValue<EFestivalSolar>(engine.checkFestivalSolarWithLang(language, record));
    if (solar && *solar != EFestivalSolar::none) {
      const std::string name = CalendarStringHelper::getSolarFestivalName(*solar, code);
      if (!name.empty()) {
        eAlternateType = EAlternateType::festival;
        append(name);
      }
    }
    // Asked after the solar festival, so on a day with both the solar name comes first.
    const auto lunar = getByValue<EFestivalLunar>(engine.checkFestivalLunarWithLang(language, record));
    if (lunar && *lunar != EFestivalLunar::none) {
      const std::string name = CalendarStringHelper::getLunarFestivalName(*lunar, code);
      if (!name.empty()) {
        eAlternateType = EAlternateType::festival;
        append(name);
      }
    }
  }

  // Written last so that it wins: a first weekday with a festival shows the festival, not its week
  // number.
  if (!extra.empty()) lunarText = extra;
}

nlohmann::ordered_json CalendarCell::toTestJson(const nlohmann::ordered_json& nativeKey,
                                                const std::function<int(std::string_view)>& holidayType) const {
  // A copy, so the cell's own text keeps its spaces: "Week 12" is dumped as "Week12".
  std::optional<std::string> second = lunarText;
  if (second && second->find("Week") != std::string::npos) {
    second->erase(std::remove(second->begin(), second->end(), ' '), second->end());
  }
  nlohmann::ordered_json json = nlohmann::ordered_json::object();
  json["date"] = make();
  json["nDayOfWeek"] = nDayOfWeek;
  json["nWeekNumber"] = nWeekNumber;
  json["nRow"] = nRow;
  json["nColumn"] = nColumn;
  json["eCellType"] = static_cast<int>(eCellType);
  json["caption"] = optionalText(caption);
  json["lunarText"] = optionalText(second);
  json["eAlternateType"] = static_cast<int>(eAlternateType);
  json["holidayType"] = holidayType ? holidayType(make()) : 0;
  json["nativeKey"] = nativeKey;
  return json;
}

}  // namespace moravin
