/*
 * Turns a decoded JSON map into a typed record for either event form. Each fromJson builds an
 * empty record, lets a SysMembers reader fill it member by member, then passes it to result(),
 * which returns it or explains the refusal. The reader keeps the first failure, so the calls need
 * no checks of their own, but result() must come last.
 */
#include "services/calendar/sysmodel/sys_event.h"

#include "services/calendar/usermodel/json_fields.h"

namespace moravin {
namespace {

// Reads typed members of one record; the first member of the wrong type is remembered
// and makes the record unreadable.
class SysMembers {
 public:
  explicit SysMembers(const nlohmann::ordered_json& map) : map_(map) {}
  void text(const char* key, std::optional<std::string>& out) {
    // Once a key has failed, later reads are skipped and leave their fields unset. If both calID
    // and title have the wrong type, the error names calID, which is read first.
    if (!bad_ && !JsonFields::readText(map_, key, out)) bad_ = key;
  }
  void integer(const char* key, std::optional<std::int64_t>& out) {
    if (!bad_ && !JsonFields::readInt(map_, key, out)) bad_ = key;
  }
  // The record when the map was an object and every member had its type.
  template <class Record>
  std::optional<Record> result(Record record, std::string* error) const {
    // Tested before bad_, because for a non-object no member was read and bad_ is still null.
    if (!map_.is_object()) {
      if (error) *error = "not an object";
      return std::nullopt;
    }
    if (bad_) {
      if (error) *error = std::string("wrong type of \"") + bad_ + "\"";
      return std::nullopt;
    }
    return record;
  }

 private:
  const nlohmann::ordered_json& map_;
  // Holds the key pointer itself, not a copy, so keys must outlive the reader; the string literals
  // passed here do.
  const char* bad_ = nullptr;
};

}  // namespace

std::optional<SysEvent> SysEvent::fromJson(const nlohmann::ordered_json& map, std::string* error) {
  SysEvent e;
  SysMembers m(map);
  // Members are looked up by key only in an object; any other value goes straight to result(),
  // which reports it.
  if (map.is_object()) {
    m.text("hashCode", e.hashCode);
    m.integer("id", e.id);
    m.integer("calID", e.calID);
    m.text("title", e.title);
    m.text("description", e.description);
    m.text("eventLocation", e.eventLocation);
    m.integer("displayColor", e.displayColor);
    m.integer("status", e.status);
    m.integer("start", e.start);
    m.integer("end", e.end);
    m.text("duration", e.duration);
    m.text("eventTimeZone", e.eventTimeZone);
    m.text("eventEndTimeZone", e.eventEndTimeZone);
    m.integer("allDay", e.allDay);
    m.integer("accessLevel", e.accessLevel);
    m.integer("availability", e.availability);
    m.integer("hasAlarm", e.hasAlarm);
    m.text("rRule", e.rRule);
    m.text("rDate", e.rDate);
    m.integer("hasAttendeeData", e.hasAttendeeData);
    m.integer("lastDate", e.lastDate);
  }
  return m.result(std::move(e), error);
}

std::optional<SysEventIOS> SysEventIOS::fromJson(const nlohmann::ordered_json& map, std::string* error) {
  SysEventIOS e;
  SysMembers m(map);
  if (map.is_object()) {
    m.text("eventIdentifier", e.eventIdentifier);
    m.text("title", e.title);
    m.text("notes", e.notes);
    m.text("location", e.location);
    m.integer("startDate", e.startDate);
    m.integer("endDate", e.endDate);
    m.text("startTimeZone", e.startTimeZone);
    m.text("endTimeZone", e.endTimeZone);
    m.integer("allDay", e.allDay);
    m.integer("floating", e.floating);
    m.integer("hasRecurrenceRules", e.hasRecurrenceRules);
    m.integer("hasAlarms", e.hasAlarms);
    m.text("recurrence", e.recurrence);
    m.integer("lastModified", e.lastModified);
    m.integer("until", e.until);
    m.integer("count", e.count);
  }
  return m.result(std::move(e), error);
}

}  // namespace moravin
