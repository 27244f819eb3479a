// The events of a date over maps handed in (copies on the agenda worker, the event
// service's own maps for the month grid), with the work days given as weekday numbers.
// Stateless; the thread is the caller's and Options must be safe on it.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <vector>

#include "services/calendar/calendar_data_context.h"
#include "services/calendar/event_date_window.h"
#include "services/calendar/event_index.h"
#include "services/calendar/usermodel/event_table.h"
#include "utils/date_util/workday_source.h"

namespace moravin {

class CalendarListHelper {
 public:
  // What the query reads besides the maps. A worker cannot read the settings store or the
  // holiday service, so these travel with its input.
  struct Options {
    bool completeSort = true;                       // "cell_complete_sort", true when unset
    std::shared_ptr<const WorkdaySource> holidays;  // legal-holiday lists; none: Monday to Friday work
    LunarLookup lunar;                              // none: no lunar events

    // The running application's values, taken on the UI thread. For a worker, replace
    // `holidays` by a copy (WorkdayTables) that is safe to read there.
    [[nodiscard]] static Options capture(const CalendarDataContext& context);
  };

  CalendarListHelper() = delete;

  // A copy of the events for another thread. A plain copy of the map would share the
  // records, whose line-text and start-date memos a query fills in, so the worker and the
  // UI thread would write the same records; this one owns copies of them.
  [[nodiscard]] static EventMap detachedCopy(const EventMap& mapEvent);

  // The events of `date` in sub-account `subUid`, ordered as the event service orders
  // them; a work day is a date whose weekday (1 Monday .. 7 Sunday) is in `workdays`.
  // The lunar candidates come after the legal-work-day and review-day ones, which
  // changes only the order of events with equal sort keys. `window`, when given, holds
  // the filed events of a stretch of days looked up from the same map and index.
  [[nodiscard]] static std::vector<std::shared_ptr<EventTable>> getEventsByDate(
      std::chrono::year_month_day date, std::int64_t subUid, const EventMap& mapEvent, const EventIndex& index,
      const std::vector<int>& workdays, const Options& options, const EventDateWindow* window = nullptr);
};

}  // namespace moravin
