/*
 * Converts the id switch between JSON and Activity, starting from the default true.
 */
#include "services/launch/model/activity.h"

namespace moravin {

std::optional<Activity> Activity::fromJson(const nlohmann::ordered_json& json) {
  if (!json.is_object()) return std::nullopt;
  Activity activity;
  auto it = json.find("enableeditautoid");
  if (it != json.end() && !it->is_null()) {
    // Refused rather than converted, so 0 or "false" does not pass for a real false.
    if (!it->is_boolean()) return std::nullopt;
    activity.enableeditautoid = it->get<bool>();
  }
  return activity;
}

nlohmann::ordered_json Activity::toJson() const { return {{"enableeditautoid", enableeditautoid}}; }

}  // namespace moravin
