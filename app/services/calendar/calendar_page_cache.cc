/*
 * Turns one engine page into day cells and finds them again by visible position or by date key.
 * The build fills a vector of cells row by row and, beside it, a map from date key to vector
 * index, so both look-ups end in the same cell. Week labels are settled before the cells because
 * each cell is parsed with the label of its row. The diagnostic dump reads the cells by position
 * and asks the stored holiday look-up again.
 */
#include "services/calendar/calendar_page_cache.h"

#include "services/calendar/calendar_string_helper.h"

namespace moravin {

CalendarPageCache CalendarPageCache::build(const Orlenta::Page& page, const CalendarCell::Context& context) {
  CalendarPageCache cache;
  cache.monthOffset = page.offset;
  cache.rowCount = page.rows;
  cache.columnCount = page.columns;
  cache.solarDate = ZqcSolarDate::parseSolarDateRaw(page.date);
  cache.holidayType_ = context.holidayType;
  for (std::size_t row = 0; row < page.weekNumbers.size(); ++row) {
    const ZqcWeekNumberRaw& raw = page.weekNumbers[row];
    ZqcWeekNumber label(raw.startWeek, raw.endWeek, raw.rowSpan);
    // A label with start 5 and end 6 becomes start 6 and end 0; one whose end is already 0 keeps
    // its start.
    if (label.nEndWeekNumber != 0) {
      label.nStartWeekNumber = label.nEndWeekNumber;
      label.nEndWeekNumber = 0;
    }
    cache.weekNumbers_[static_cast<int>(row)] = label;
  }
  // The row's label, not the first cell's own week, is what the row shows as its week.
  cache.indexCells_.reserve(page.cells.size());
  for (std::size_t i = 0; i < page.cells.size(); ++i) {
    std::optional<int> rowWeek;
    // Guards the division below. With 7 columns, cell 15 belongs to row 2; a row without a
    // positive label leaves rowWeek empty.
    if (page.columns > 0) {
      const auto label = cache.weekNumbers_.find(static_cast<int>(i / static_cast<std::size_t>(page.columns)));
      if (label != cache.weekNumbers_.end() && label->second.nStartWeekNumber > 0) {
        rowWeek = label->second.nStartWeekNumber;
      }
    }
    CalendarCell cell = CalendarCell::parseCell(page.cells[i], context, rowWeek);
    std::string key = cell.make();
    // The size before the push is the index the cell is about to get. An index, unlike a pointer,
    // stays right when the vector or the whole page is copied.
    cache.dateCells_[std::move(key)] = cache.indexCells_.size();
    cache.indexCells_.push_back(std::move(cell));
  }
  return cache;
}

const CalendarCell* CalendarPageCache::getCalendarCell(int row, int column) const {
  if (row < 0 || column < 0 || row >= rowCount || column >= columnCount) return nullptr;
  // With 7 columns, row 2 and column 3 give index 17. The size check then covers a page that holds
  // fewer cells than rows times columns.
  const auto index = static_cast<std::size_t>(row) * static_cast<std::size_t>(columnCount) +
                     static_cast<std::size_t>(column);
  return index < indexCells_.size() ? &indexCells_[index] : nullptr;
}

const CalendarCell* CalendarPageCache::getCalendarCellByKey(std::string_view key) const {
  const auto it = dateCells_.find(std::string(key));
  return it == dateCells_.end() ? nullptr : &indexCells_[it->second];
}

std::string CalendarPageCache::positionKey(int row, int column) {
  return std::to_string(row) + "-" + std::to_string(column);
}

nlohmann::ordered_json CalendarPageCache::toTestJson(const Clock& clock) const {
  const DateTime date = solarDate ? solarDate->toDateTime() : clock.now();
  nlohmann::ordered_json json = nlohmann::ordered_json::object();
  json["monthOffset"] = monthOffset;
  json["rowCount"] = rowCount;
  json["columnCount"] = columnCount;
  json["solarDate"] = solarDate ? nlohmann::ordered_json(solarDate->make()) : nlohmann::ordered_json(nullptr);
  json["monthText"] = CalendarStringHelper::getMonthText(date);
  json["nYear"] = date.year();
  json["nMonth"] = date.month();
  json["nDay"] = date.day();
  nlohmann::ordered_json cells = nlohmann::ordered_json::array();
  for (int row = 0; row < rowCount; ++row) {
    for (int column = 0; column < columnCount; ++column) {
      // Positions without a cell are skipped, so the array can be shorter than rows times columns.
      if (const CalendarCell* cell = getCalendarCell(row, column)) {
        cells.push_back(cell->toTestJson(positionKey(row, column), holidayType_));
      }
    }
  }
  json["indexCells"] = std::move(cells);
  nlohmann::ordered_json weeks = nlohmann::ordered_json::array();
  for (const auto& [row, label] : weekNumbers_) weeks.push_back(label.toNativeJson(row));
  json["weekNumbers"] = std::move(weeks);
  nlohmann::ordered_json names = nlohmann::ordered_json::array();
  for (int i = 0; i < columnCount; ++i) names.push_back(CalendarStringHelper::getWeekName(i));
  json["weekNames"] = std::move(names);
  return json;
}

}  // namespace moravin
