// One cell of a built grid page: its date (the engine's record), place and type, and the
// texts the grid shows in it, decided once when the page is built: the caption (day
// number or month name), the second line (lunar day, week number, solar term or
// festivals) and the legal-holiday type. Immutable once built; owned by its page.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "orlenta/orlenta.h"
#include "services/calendar/model/e_alternate_type.h"
#include "services/calendar/model/e_cell_type.h"
#include "services/calendar/model/zqc_solar_date.h"
#include "utils/date_util/e_calendar_week.h"

namespace moravin {

class CalendarCell : public ZqcSolarDate {
 public:
  // What enters a cell's texts. Read once per page build: a cell's texts reflect the
  // settings and language of the moment its page was built.
  struct Context {
    std::string languageCode = "chs";
    bool showLunar = true;
    bool show24SolarTerms = true;
    bool showFestival = true;
    bool showWeekNumber = true;
    ECalendarWeek startDayOfWeek = ECalendarWeek::monday;
    // The legal-holiday type of a "yyyy-MM-dd" date (0, 1 rest day, 2 working day);
    // none gives 0 everywhere.
    std::function<int(std::string_view date)> holidayType;
  };

  int nWeekNumber = 0;
  int nRow = 0;
  int nColumn = 0;
  ECellType eCellType = ECellType::empty;
  std::optional<std::string> caption;
  std::optional<std::string> lunarText;  // the second line
  EAlternateType eAlternateType = EAlternateType::normal;
  int holidayType = 0;  // 0 ordinary, 1 legal rest day, 2 adjusted working day

  // Makes the cell of an engine record with its texts. Asks the engine (solar record,
  // solar term, festivals) and the lunar look-up; throws OrlentaError when the engine
  // cannot be reached. `rowWeek` is the week label of the cell's row: the first
  // weekday's cell shows it rather than its own date's week, which differs where the
  // row crosses two weeks (a Sunday start, a year that counts from 1 January).
  [[nodiscard]] static CalendarCell parseCell(const ZqcCellRaw& record, const Context& context,
                                              std::optional<int> rowWeek = std::nullopt);

  // Diagnostic map: "date", "nDayOfWeek", "nWeekNumber", "nRow", "nColumn", "eCellType",
  // "caption", "lunarText" (spaces removed from an English week label), "eAlternateType",
  // "holidayType" (looked up afresh through `holidayType`, 0 without), "nativeKey".
  [[nodiscard]] nlohmann::ordered_json toTestJson(const nlohmann::ordered_json& nativeKey,
                                                  const std::function<int(std::string_view)>& holidayType = {}) const;

 private:
  void setCaption(const Context& context);
  void setSecondLine(const Context& context, std::optional<int> rowWeek);
};

}  // namespace moravin
