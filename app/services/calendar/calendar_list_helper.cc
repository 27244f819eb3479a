#include "services/calendar/calendar_list_helper.h"

#include <algorithm>

#include "services/calendar/event_date_query.h"

namespace moravin {

CalendarListHelper::Options CalendarListHelper::Options::capture(const CalendarDataContext& context) {
  Options options;
  options.completeSort = context.cellCompleteSort();
  options.holidays = context.workdays();
  options.lunar = context.lunar();
  return options;
}

EventMap CalendarListHelper::detachedCopy(const EventMap& mapEvent) {
  EventMap copy;
  for (const auto& [key, event] : mapEvent) {
    copy.put(key, event ? std::make_shared<EventTable>(*event) : nullptr);
  }
  return copy;
}

std::vector<std::shared_ptr<EventTable>> CalendarListHelper::getEventsByDate(std::chrono::year_month_day date,
                                                                             std::int64_t subUid,
                                                                             const EventMap& mapEvent,
                                                                             const EventIndex& index,
                                                                             const std::vector<int>& workdays,
                                                                             const Options& options,
                                                                             const EventDateWindow* window) {
  EventDateQuery::Rules rules;
  rules.isWorkday = [&workdays](const DateTime& day) {
    return std::find(workdays.begin(), workdays.end(), day.weekday()) != workdays.end();
  };
  rules.holidays = options.holidays.get();
  rules.completeSort = options.completeSort;
  rules.lunar = options.lunar;
  rules.order = EventDateQuery::Order::twin;
  rules.window = window;
  return EventDateQuery::run(date, subUid, mapEvent, index, rules);
}

}  // namespace moravin
