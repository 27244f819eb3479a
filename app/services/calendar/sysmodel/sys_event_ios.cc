/*
 * Reads an event-identifier record from a decoded JSON object. Two local readers share one marker
 * for the first member that fails, and the record is returned only if that marker is still null
 * after the last read.
 */
#include "services/calendar/sysmodel/sys_event_ios.h"

#include "services/calendar/usermodel/json_fields.h"

namespace moravin {

std::optional<SysEventIOS> SysEventIOS::fromJson(const nlohmann::ordered_json& map, std::string* error) {
  SysEventIOS e;
  const char* bad = nullptr;
  auto text = [&](const char* key, std::optional<std::string>& out) {
    // After a failure this does nothing, so the marker keeps the earliest key in call order.
    if (!bad && !JsonFields::readText(map, key, out)) bad = key;
  };
  auto integer = [&](const char* key, std::optional<std::int64_t>& out) {
    if (!bad && !JsonFields::readInt(map, key, out)) bad = key;
  };
  // Must precede the reads, which look members up by key.
  if (!map.is_object()) {
    if (error) *error = "not an object";
    return std::nullopt;
  }
  text("eventIdentifier", e.eventIdentifier);
  text("title", e.title);
  text("notes", e.notes);
  text("location", e.location);
  integer("startDate", e.startDate);
  integer("endDate", e.endDate);
  text("startTimeZone", e.startTimeZone);
  text("endTimeZone", e.endTimeZone);
  integer("allDay", e.allDay);
  integer("floating", e.floating);
  integer("hasRecurrenceRules", e.hasRecurrenceRules);
  integer("hasAlarms", e.hasAlarms);
  text("recurrence", e.recurrence);
  integer("lastModified", e.lastModified);
  integer("until", e.until);
  integer("count", e.count);
  if (bad) {
    if (error) *error = std::string("wrong type of \"") + bad + "\"";
    return std::nullopt;
  }
  return e;
}

}  // namespace moravin
