// The wrapper {"RRULE": rule} whose JSON text is an event's ev_recurrence. Plain value.
#pragma once

#include <optional>

#include <nlohmann/json.hpp>

#include "services/calendar/usermodel/rrule.h"

namespace moravin {

class Recurrence {
 public:
  std::optional<RRULE> rule;

  // {"RRULE": rule map, or null without a rule}.
  [[nodiscard]] nlohmann::ordered_json toJson() const;

  // The rule of the map's "RRULE" member; an empty rule when that is missing or null.
  // nullopt when the map or the rule has members of the wrong type.
  [[nodiscard]] static std::optional<Recurrence> fromJson(const nlohmann::ordered_json& map);
};

}  // namespace moravin
