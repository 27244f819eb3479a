/*
 * Answers each request by narrowing a kept wider window, which is rebuilt when the map, index or
 * revision differs or the stretch reaches outside it.
 */
#include "services/calendar/event_window_cache.h"

namespace moravin {

EventDateWindow EventWindowCache::window(const EventMap& mapEvent, const EventIndex& index, std::uint64_t revision,
                                         std::chrono::local_days first, std::chrono::local_days last) {
  // The addresses alone would not show an edit made in place; the revision does.
  const bool current = wider_ && mapEvent_ == &mapEvent && index_ == &index && revision_ == revision &&
                       wider_->covers(first.time_since_epoch().count()) &&
                       wider_->covers(last.time_since_epoch().count());
  if (!current) {
    // Forgotten first: the old window refers to map entries that may be gone.
    wider_.reset();
    const std::chrono::days margin{kMarginDays};
    // A page of 42 days gives a wider window of 42 + 2 * 92 = 226 days.
    wider_.emplace(mapEvent, index, first - margin, last + margin);
    mapEvent_ = &mapEvent;
    index_ = &index;
    revision_ = revision;
  }
  return EventDateWindow(*wider_, first, last);
}

}  // namespace moravin
