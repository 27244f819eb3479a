#include "bench/common/bench_services.h"

#include <memory>

#include "framework/registry.h"
#include "services/calendar/usermodel/hive_db.h"
#include "utils/date_util/clock.h"

namespace moravin {

BenchServices BenchServices::put(const CalendarAccount& account, const CalendarDataContext& context, bool permanent,
                                 bool load) {
  Registry& registry = Registry::instance();
  auto& items = registry.put(
      std::make_unique<CalendarDataService>(*HiveDb::itemTable(), account, context, Clock::system()), permanent);
  auto& events = registry.put(
      std::make_unique<CalendarEventService>(*HiveDb::eventTable(), account, context, Clock::system()), permanent);
  if (load) {
    items.initCalendarDataService();
    events.initCalendarEventService();
  }
  return {items, events};
}

}  // namespace moravin
