// The loaded events as a worker reads them: read-only copies of the records with the
// occurrence index that files them. Made by the event service (or by a caller copying
// maps of its own); once handed out it is never changed, so threads may share it while
// the UI thread edits the originals.
#pragma once

#include <memory>
#include <vector>

#include "services/calendar/event_index.h"
#include "services/calendar/usermodel/event_table.h"

namespace moravin {

struct EventSnapshot {
  EventMap mapEvent;                                   // every loaded event by unique id, in the service's order
  std::vector<std::shared_ptr<EventTable>> eventList;  // the active events (records of mapEvent)
  EventIndex index;                                    // the occurrence index over mapEvent

  // A copy of `event` whose memo fields are filled, so that the queries a worker runs
  // only read it.
  [[nodiscard]] static std::shared_ptr<EventTable> readOnlyCopy(const EventTable& event);
};

}  // namespace moravin
