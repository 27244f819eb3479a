// Which events show on one date, and in which order: candidates from the occurrence
// index, filtered by sub-account, content, start, removed dates and end, grouped by kind
// (completed occurrences last when asked) and sorted within each group. Shared by the
// event service and its twin for copied maps. Pure over its arguments; the thread is the
// caller's, and every function handed in must be safe there.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "services/calendar/calendar_data_context.h"
#include "services/calendar/event_date_window.h"
#include "services/calendar/event_index.h"
#include "services/calendar/usermodel/event_table.h"
#include "utils/date_util/date_time.h"
#include "utils/date_util/workday_source.h"

namespace moravin {

class EventDateQuery {
 public:
  // The service collects the lunar candidates before the legal-work-day and review-day
  // ones; the twin after them. Only the order of events with equal sort keys differs.
  enum class Order { service, twin };

  struct Rules {
    std::function<bool(const DateTime&)> isWorkday;  // the work-day test of the daily-work-day cache
    const WorkdaySource* holidays = nullptr;         // legal-holiday lists; none: Monday to Friday work
    bool completeSort = true;                        // completed occurrences go behind the others
    LunarLookup lunar;                               // none: the lunar cache is not consulted
    Order order = Order::service;
    // The filed events of a stretch of days looked up before (the grid page's), made from
    // the same map and index; used for the dates it covers. None: the index is read.
    const EventDateWindow* window = nullptr;
  };

  EventDateQuery() = delete;

  // The events of `date` for sub-account `subUid`: reminders, normal events, countdowns,
  // then the completed ones of each kind in that order. The objects of `mapEvent`, not
  // copies. An invalid date gives none.
  [[nodiscard]] static std::vector<std::shared_ptr<EventTable>> run(std::chrono::year_month_day date,
                                                                    std::int64_t subUid, const EventMap& mapEvent,
                                                                    const EventIndex& index, const Rules& rules);
};

}  // namespace moravin
