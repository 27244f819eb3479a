/*
 * Wraps a repeat rule in its one-member map and unwraps it again.
 */
#include "services/calendar/usermodel/recurrence.h"

namespace moravin {

nlohmann::ordered_json Recurrence::toJson() const {
  nlohmann::ordered_json j = nlohmann::ordered_json::object();
  j["RRULE"] = rule ? rule->toJson() : nlohmann::ordered_json();
  return j;
}

std::optional<Recurrence> Recurrence::fromJson(const nlohmann::ordered_json& map) {
  if (!map.is_object()) return std::nullopt;
  Recurrence r;
  const auto it = map.find("RRULE");
  if (it == map.end() || it->is_null()) {
    // An empty rule, not an absent one, so toJson later writes a rule map here instead of null.
    r.rule = RRULE{};
    return r;
  }
  r.rule = RRULE::fromJson(*it);
  if (!r.rule) return std::nullopt;
  return r;
}

}  // namespace moravin
