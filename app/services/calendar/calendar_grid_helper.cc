/*
 * Walks a page cell by cell and files, under each cell's date text, the day item or the events to
 * show there. Items come straight from the data service, while events take two passes: the first
 * gathers the dates and the earliest and latest day among them, the second looks up each date
 * through one window over that stretch. The window comes from the caller's cache when there is
 * one, and is otherwise built for this page alone.
 */
#include "services/calendar/calendar_grid_helper.h"

#include <chrono>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "services/calendar/event_date_window.h"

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
  // The page's dates in order, then its events looked up once for the stretch they span.
  std::vector<std::pair<std::string, std::optional<std::chrono::year_month_day>>> dates;
  std::optional<std::chrono::local_days> first;
  std::optional<std::chrono::local_days> last;
  forEachCell(*input.pageCache, [&](const std::string& key, const CalendarCell&) {
    const std::optional<ZqcSolarDate> date = ZqcSolarDate::parseString(key);
    std::optional<std::chrono::year_month_day> ymd;
    if (date && date->toYmd().ok()) {
      ymd = date->toYmd();
      const std::chrono::local_days day{*ymd};
      if (!first || day < *first) first = day;
      if (!last || day > *last) last = day;
    }
    dates.emplace_back(key, ymd);
  });
  std::optional<EventDateWindow> window;
  if (first && input.windows != nullptr) {
    window.emplace(input.windows->window(*input.mapEvent, *input.index, input.revision, *first, *last));
  } else if (first) {
    window.emplace(*input.mapEvent, *input.index, *first, *last);
  }
  for (const auto& [key, ymd] : dates) {
    if (events.contains(key)) continue;
    // A text that does not parse as a real date took no part in the stretch, but keeps its place
    // in the result with an empty list.
    if (!ymd) {
      events.put(key, {});
      continue;
    }
    // The window is set by now: a valid date here also set `first` in the pass above, so one of
    // the two branches built it.
    events.put(key, CalendarListHelper::getEventsByDate(*ymd, input.subUid, *input.mapEvent, *input.index,
                                                        input.workdays, input.options, &*window));
  }
  return events;
}

}  // namespace moravin
