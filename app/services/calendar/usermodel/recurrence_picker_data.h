// One entry of the repeat drop-down of the event editors. Plain value.
#pragma once

#include <cstdint>
#include <optional>

#include "services/calendar/usermodel/e_repeat_type.h"
#include "services/calendar/usermodel/record_clock.h"

namespace moravin {

class RecurrencePickerData {
 public:
  LocalDateTime startDate{};
  ERepeatType type = ERepeatType::none;
  bool lunar = false;
  std::optional<int64_t> customCount;
};

}  // namespace moravin
