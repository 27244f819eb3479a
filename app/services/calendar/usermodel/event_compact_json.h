// The compact map of an event: its fields plus the next occurrence, the days until it, the
// countdown kind and the repeat text. The three look-ups it needs live in other services and
// are handed in once at start-up. UI thread.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "services/calendar/usermodel/e_repeat_type.h"
#include "services/calendar/usermodel/record_clock.h"

namespace moravin {

class EventTable;

class EventCompactJson {
 public:
  struct Providers {
    // The next occurrence of the event at its reminder time.
    std::function<LocalDateTime(const EventTable&)> nearestDate;
    // A date as a display text in the interface language ("March 5, 2024").
    std::function<std::string(LocalDateTime)> yearDayText;
    // The repeat description without a date part: kind, lunar flag, custom count.
    std::function<std::string(ERepeatType, bool, std::optional<int64_t>)> repeatText;
  };

  static void setProviders(Providers providers);

  // "ev_unique_id", "ev_content", "ev_status", "ev_nearest_date", "ev_nearest_date_format",
  // "ev_diff_days", "ev_countdown_type", "ev_repeat". Without providers the three derived
  // texts are empty and the next occurrence is the start date (logged once).
  [[nodiscard]] static nlohmann::ordered_json make(const EventTable& event);
};

}  // namespace moravin
