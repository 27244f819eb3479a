#include "modules/notify/views/event_tab_repeat_text.h"

#include "services/calendar/recurrence_helper.h"

namespace moravin {

std::string EventTabRepeatText::of(const EventTable& event) {
  ERepeatType type = ERepeatType::none;
  bool lunar = false;
  std::optional<int64_t> customCount;
  if (event.rule) {
    type = string2ERepeat(event.rule->FREQ.value_or(""));
    // A daily rule that ends after one day is a one-off; an endless daily rule repeats.
    if (type == ERepeatType::day && event.rule->COUNT == 1) type = ERepeatType::none;
    lunar = event.rule->LUNARFREQ && !event.rule->LUNARFREQ->empty();
    customCount = event.rule->CUSTOMCOUNT;
  }
  return RecurrenceHelper::getRepeatTypeString(event.startDate(), type, lunar, customCount);
}

}  // namespace moravin
