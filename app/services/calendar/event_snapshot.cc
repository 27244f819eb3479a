/*
 * Copies an event and calls its two memo getters once, dropping the results, before the copy is
 * shared.
 */
#include "services/calendar/event_snapshot.h"

namespace moravin {

std::shared_ptr<EventTable> EventSnapshot::readOnlyCopy(const EventTable& event) {
  auto copy = std::make_shared<EventTable>(event);
  (void)copy->startDate(/*force=*/false);
  (void)copy->lineText();
  return copy;
}

}  // namespace moravin
