// Event-bus message: the day editors saved a day. Plain value.
#pragma once

namespace moravin {

enum class CalendarDataEventState : int { saveComplete = 0 };

class CalendarDataEvent {
 public:
  CalendarDataEventState state = CalendarDataEventState::saveComplete;
};

}  // namespace moravin
