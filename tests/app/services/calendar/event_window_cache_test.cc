// Windows narrowed from a kept wider one give each date the events a look-up through the
// index gives, across the kept window's edge and after the events change.
#include "services/calendar/event_window_cache.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "data_services_fixture.h"
#include "services/calendar/calendar_list_helper.h"
#include "services/calendar/record_stamp.h"

namespace moravin::test {
namespace {

using namespace std::chrono;

class EventWindowCacheTest : public DataServicesTest {
 protected:
  // Every date of `first`..`last` through the cache's window, against the index alone;
  // the number of events found over the stretch.
  std::size_t expectSameAsIndex(year_month_day first, year_month_day last) {
    const auto options = CalendarListHelper::Options::capture(context_);
    const EventDateWindow window =
        cache_.window(events_->mapEvent(), events_->eventIndex(), events_->revision(), local_days{first},
                      local_days{last});
    std::size_t found = 0;
    for (local_days d{first}; d <= local_days{last}; d += days{1}) {
      const year_month_day date{d};
      SCOPED_TRACE(RecordStamp::dayText(date));
      const auto viaIndex = CalendarListHelper::getEventsByDate(date, 0, events_->mapEvent(), events_->eventIndex(),
                                                                {1, 2, 3, 4, 5}, options);
      EXPECT_EQ(CalendarListHelper::getEventsByDate(date, 0, events_->mapEvent(), events_->eventIndex(),
                                                    {1, 2, 3, 4, 5}, options, &window),
                viaIndex);
      found += viaIndex.size();
    }
    return found;
  }

  static std::size_t onDay(const std::vector<std::shared_ptr<EventTable>>& events, const std::string& id) {
    return static_cast<std::size_t>(std::count_if(events.begin(), events.end(), [&](const auto& e) {
      return e->ev_unique_id == id;
    }));
  }

  EventWindowCache cache_;
};

TEST_F(EventWindowCacheTest, PagesMatchTheIndexAcrossTheKeptEdgeAndAfterChanges) {
  events_->initCalendarEventService();
  // The March page spans 2024-02-26..04-07, so the kept window 2023-11-26..2024-07-08.
  const year_month_day keptLast = year_month_day{local_days{ymd(2024, 4, 7)} + days{EventWindowCache::kMarginDays}};
  ASSERT_EQ(keptLast, ymd(2024, 7, 8));
  const char* onceOn[] = {"2024-02-26", "2024-04-07", "2024-07-08", "2024-07-09", "2024-08-04", "2023-11-25"};
  int n = 0;
  for (const char* day : onceOn) {
    events_->updateAndSaveEvent(makeEvent("once" + std::to_string(n++), 1, std::string("once ") + day, day,
                                          R"({"FREQ":"DAILY","COUNT":1})"));
  }
  events_->updateAndSaveEvent(makeEvent("daily", 1, "daily", "2024-01-01", R"({"FREQ":"DAILY"})"));
  events_->updateAndSaveEvent(makeEvent("until", 3, "until", "2024-06-01", R"({"FREQ":"DAILY","UNTIL":"20240709T235959"})"));
  events_->updateAndSaveEvent(makeEvent("weekly", 2, "weekly", "2024-01-02", R"({"FREQ":"WEEKLY","BYWEEK":"TU"})"));

  EXPECT_GT(expectSameAsIndex(ymd(2024, 2, 26), ymd(2024, 4, 7)), 40u);  // the March page
  EXPECT_GT(expectSameAsIndex(ymd(2024, 4, 1), ymd(2024, 5, 12)), 40u);  // April, from the kept window

  // Saved changes within the kept window: a new event, a moved one, a deleted one.
  const std::uint64_t before = events_->revision();
  events_->updateAndSaveEvent(makeEvent("new", 1, "new", "2024-04-15", R"({"FREQ":"DAILY","COUNT":1})"));
  EXPECT_NE(events_->revision(), before);
  auto moved = events_->getEventByUniqueId("once1");
  moved->ev_start_date = "2024-04-20T00:00:00.000+0800";
  moved->set_ev_recurrence(rule(R"({"FREQ":"DAILY","COUNT":1})"));
  events_->updateAndSaveEvent(moved);
  events_->deleteEvent(events_->getEventByUniqueId("weekly"));
  EXPECT_GT(expectSameAsIndex(ymd(2024, 4, 1), ymd(2024, 5, 12)), 40u);
  const auto options = CalendarListHelper::Options::capture(context_);
  const EventDateWindow april =
      cache_.window(events_->mapEvent(), events_->eventIndex(), events_->revision(), local_days{ymd(2024, 4, 1)},
                    local_days{ymd(2024, 5, 12)});
  const auto eventsOf = [&](year_month_day date) {
    return CalendarListHelper::getEventsByDate(date, 0, events_->mapEvent(), events_->eventIndex(), {1, 2, 3, 4, 5},
                                               options, &april);
  };
  EXPECT_EQ(onDay(eventsOf(ymd(2024, 4, 15)), "new"), 1u);
  EXPECT_EQ(onDay(eventsOf(ymd(2024, 4, 20)), "once1"), 1u);
  EXPECT_EQ(onDay(eventsOf(ymd(2024, 4, 16)), "weekly"), 0u);

  // Pages over the kept window's edges.
  EXPECT_GT(expectSameAsIndex(ymd(2024, 6, 24), ymd(2024, 8, 4)), 40u);
  EXPECT_GT(expectSameAsIndex(ymd(2023, 10, 30), ymd(2023, 12, 10)), 0u);

  // A new service object over the reopened boxes: nothing of the old map is used.
  reopen();
  events_->initCalendarEventService();
  EXPECT_GT(expectSameAsIndex(ymd(2024, 2, 26), ymd(2024, 4, 7)), 40u);
}

}  // namespace
}  // namespace moravin::test
