// One date of the agenda list: the date, its day item's colour and lines, and the events
// that show on it. Plain value; made on the agenda worker and handed to the UI thread.
// The event records are read-only copies (the event service's snapshot), which other
// workers may be reading: read them, never change them.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "utils/color.h"
#include "services/calendar/usermodel/event_table.h"

namespace moravin {

struct CalendarListItem {
  std::string date;                                  // "yyyy-MM-dd"
  std::optional<Color> bgColor;                      // the day item's colour, none without one
  std::vector<std::string> lines;                    // the day item's lines, still in line markup
  std::vector<std::shared_ptr<EventTable>> events;   // the events of the date in display order
};

}  // namespace moravin
