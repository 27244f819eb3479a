// One built grid page: the engine's page for a month offset turned into day cells with
// their texts, found by visible position or by date key, plus the week-number label of
// each row. Immutable once built; owned by CalendarService's cache and shared read-only
// with the views that show it. Any thread may read it.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include <nlohmann/json.hpp>

#include "orlenta/orlenta.h"
#include "services/calendar/model/calendar_cell.h"
#include "services/calendar/model/zqc_solar_date.h"
#include "services/calendar/model/zqc_week_number.h"
#include "utils/date_util/clock.h"

namespace moravin {

class CalendarPageCache {
 public:
  int monthOffset = 0;
  int rowCount = 0;
  int columnCount = 0;
  std::optional<ZqcSolarDate> solarDate;  // the date the engine built the page for

  CalendarPageCache() = default;

  // Builds the cells of a page read from the engine (throws OrlentaError when a cell's
  // texts cannot be computed). A row's week-number label that crosses into a second
  // week shows that second week.
  [[nodiscard]] static CalendarPageCache build(const Orlenta::Page& page, const CalendarCell::Context& context);

  // The cell at a visible position, or nullptr outside the page.
  [[nodiscard]] const CalendarCell* getCalendarCell(int row, int column) const;
  // The cell of a date key "yyyy-MM-dd" (the last built when several share it), or nullptr.
  [[nodiscard]] const CalendarCell* getCalendarCellByKey(std::string_view key) const;

  // Every cell, row by row (the position order).
  [[nodiscard]] const std::vector<CalendarCell>& indexCells() const { return indexCells_; }
  // The week-number label by visible row.
  [[nodiscard]] const std::map<int, ZqcWeekNumber>& weekNumbers() const { return weekNumbers_; }

  // "row-column", e.g. 2-5.
  [[nodiscard]] static std::string positionKey(int row, int column);

  // Diagnostic map of the page: offset, counts, date, month text, cells, week numbers and
  // the weekday names of the columns (asks the engine's current page for those).
  [[nodiscard]] nlohmann::ordered_json toTestJson(const Clock& clock = Clock::system()) const;

 private:
  std::vector<CalendarCell> indexCells_;                 // rowCount x columnCount, row by row
  std::unordered_map<std::string, std::size_t> dateCells_;  // date key -> index into indexCells_
  std::map<int, ZqcWeekNumber> weekNumbers_;
  std::function<int(std::string_view)> holidayType_;  // the build's look-up, asked again by the dump
};

}  // namespace moravin
