#include "services/calendar/sysmodel/sys_event.h"

#include "services/calendar/usermodel/json_fields.h"

namespace moravin {

std::optional<SysEvent> SysEvent::fromJson(const nlohmann::ordered_json& map, std::string* error) {
  SysEvent e;
  const char* bad = nullptr;
  auto text = [&](const char* key, std::optional<std::string>& out) {
    if (!bad && !JsonFields::readText(map, key, out)) bad = key;
  };
  auto integer = [&](const char* key, std::optional<std::int64_t>& out) {
    if (!bad && !JsonFields::readInt(map, key, out)) bad = key;
  };
  if (!map.is_object()) {
    if (error) *error = "not an object";
    return std::nullopt;
  }
  text("hashCode", e.hashCode);
  integer("id", e.id);
  integer("calID", e.calID);
  text("title", e.title);
  text("description", e.description);
  text("eventLocation", e.eventLocation);
  integer("displayColor", e.displayColor);
  integer("status", e.status);
  integer("start", e.start);
  integer("end", e.end);
  text("duration", e.duration);
  text("eventTimeZone", e.eventTimeZone);
  text("eventEndTimeZone", e.eventEndTimeZone);
  integer("allDay", e.allDay);
  integer("accessLevel", e.accessLevel);
  integer("availability", e.availability);
  integer("hasAlarm", e.hasAlarm);
  text("rRule", e.rRule);
  text("rDate", e.rDate);
  integer("hasAttendeeData", e.hasAttendeeData);
  integer("lastDate", e.lastDate);
  if (bad) {
    if (error) *error = std::string("wrong type of \"") + bad + "\"";
    return std::nullopt;
  }
  return e;
}

}  // namespace moravin
