// What a built grid page shows in its cells besides the calendar texts: the day item and
// the events of every date on the page, in the page's order (row by row, a date that
// shows twice keeping its first place). Stateless. getPageCacheEvents reads only its
// input, so it runs on whichever thread owns the maps it is handed.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "services/calendar/calendar_data_service.h"
#include "services/calendar/calendar_list_helper.h"
#include "services/calendar/calendar_page_cache.h"
#include "services/calendar/event_index.h"
#include "services/calendar/event_window_cache.h"
#include "services/calendar/insertion_map.h"
#include "services/calendar/usermodel/event_table.h"
#include "services/calendar/usermodel/item_table.h"

namespace moravin {

class CalendarGridHelper final {
 public:
  using PageItems = InsertionMap<std::shared_ptr<ItemTable>>;
  using PageEvents = InsertionMap<std::vector<std::shared_ptr<EventTable>>>;

  // The event service's data as held (not copied): they must not change while the
  // look-up runs.
  struct EventInput {
    std::int64_t subUid = 0;                 // the current sub-account
    const EventMap* mapEvent = nullptr;      // events by unique id
    const EventIndex* index = nullptr;       // the fourteen occurrence caches
    std::vector<int> workdays;               // CalendarConfigService::getWorkdays()
    CalendarListHelper::Options options;     // complete-sort flag, holiday lists, lunar look-up
    std::shared_ptr<const CalendarPageCache> pageCache;
    // When set, the page's events are looked up through it, with the maps' revision
    // (CalendarEventService::revision()); the caller keeps it for the next page.
    EventWindowCache* windows = nullptr;
    std::uint64_t revision = 0;
  };

  CalendarGridHelper() = delete;

  // For every date of the page, the current sub-account's day item, or a new empty one
  // (not stored) with that date's unique id.
  [[nodiscard]] static PageItems getPageCacheItems(const CalendarPageCache& page, const CalendarDataService& data);
  [[nodiscard]] static PageItems getPageCacheItems(const CalendarPageCache& page) {
    return getPageCacheItems(page, CalendarDataService::to());
  }

  // For every date of the page, the events shown on it (an empty list for none). A
  // missing page or map gives an empty result.
  [[nodiscard]] static PageEvents getPageCacheEvents(const EventInput& input);
};

}  // namespace moravin
