/*
 * Converts the notification object between JSON and Notification; a host of another type fails the
 * whole object, so the caller keeps its previous one.
 */
#include "services/launch/model/notification.h"

namespace moravin {

std::optional<Notification> Notification::fromJson(const nlohmann::ordered_json& json) {
  if (!json.is_object()) return std::nullopt;
  Notification notification;
  auto it = json.find("host");
  if (it != json.end() && !it->is_null()) {
    if (!it->is_string()) return std::nullopt;
    notification.host = it->get<std::string>();
  }
  return notification;
}

nlohmann::ordered_json Notification::toJson() const { return {{"host", host}}; }

}  // namespace moravin
