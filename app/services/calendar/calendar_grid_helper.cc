#include "services/calendar/calendar_grid_helper.h"

#include <string>

namespace moravin {
namespace {

// Calls `visit(dateKey, cell)` for every cell of the page, row by row.
template <class Visit>
void forEachCell(const CalendarPageCache& page, Visit&& visit) {
  for (int row = 0; row < page.rowCount; ++row) {
    for (int column = 0; column < page.columnCount; ++column) {
      const CalendarCell* cell = page.getCalendarCell(row, column);
      if (cell == nullptr) continue;
      visit(cell->make(), *cell);
    }
  }
}

}  // namespace

CalendarGridHelper::PageItems CalendarGridHelper::getPageCacheItems(const CalendarPageCache& page,
                                                                    const CalendarDataService& data) {
  PageItems items;
  forEachCell(page, [&](const std::string& key, const CalendarCell&) {
    if (!items.contains(key)) items.put(key, data.getItemByDate(key));
  });
  return items;
}

CalendarGridHelper::PageEvents CalendarGridHelper::getPageCacheEvents(const EventInput& input) {
  PageEvents events;
  if (!input.pageCache || input.mapEvent == nullptr || input.index == nullptr) return events;
  forEachCell(*input.pageCache, [&](const std::string& key, const CalendarCell&) {
    if (events.contains(key)) return;
    const std::optional<ZqcSolarDate> date = ZqcSolarDate::parseString(key);
    if (!date) {
      events.put(key, {});
      return;
    }
    events.put(key, CalendarListHelper::getEventsByDate(date->toYmd(), input.subUid, *input.mapEvent, *input.index,
                                                        input.workdays, input.options));
  });
  return events;
}

}  // namespace moravin
