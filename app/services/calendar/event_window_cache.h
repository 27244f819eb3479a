// The windows of the month grid's pages, narrowed from one wider window that is kept
// while the events stay as they were: paging to a neighbouring month then looks no filed
// event up again, where a window of its own looks up every event that meets the page
// (thousands on a busy user's data). One thread at a time: the one that owns the maps.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>

#include "services/calendar/event_date_window.h"
#include "services/calendar/event_index.h"

namespace moravin {

class EventWindowCache {
 public:
  // Days kept on either side of the stretch asked for when the wider window is made:
  // about three months, so that paging month by month makes it anew every few pages.
  static constexpr int kMarginDays = 92;

  // The window of `first` to `last` over `mapEvent` and `index` as they stand at
  // `revision` (a number that changes whenever they do, see CalendarEventService).
  [[nodiscard]] EventDateWindow window(const EventMap& mapEvent, const EventIndex& index, std::uint64_t revision,
                                       std::chrono::local_days first, std::chrono::local_days last);

 private:
  const EventMap* mapEvent_ = nullptr;
  const EventIndex* index_ = nullptr;
  std::uint64_t revision_ = 0;
  std::optional<EventDateWindow> wider_;
};

}  // namespace moravin
