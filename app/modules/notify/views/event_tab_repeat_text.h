// The repeat text of a card of the reminder and countdown tabs, from the event's stored
// rule. Pure function of the event and the interface language.
#pragma once

#include <string>

#include "services/calendar/usermodel/event_table.h"

namespace moravin {

class EventTabRepeatText final {
 public:
  EventTabRepeatText() = delete;
  [[nodiscard]] static std::string of(const EventTable& event);
};

}  // namespace moravin
