// One event of the desktop's calendar as a native host hands it over, in either of its two
// record forms: the numeric-id form (SysEvent, lines marked "[aid:") and the
// event-identifier form (SysEventIOS, lines marked "[iid:"). Each holds the members the
// import reads, typed. Plain values; any thread.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

namespace moravin {

class SysEvent {
 public:
  std::optional<std::string> hashCode;  // the event's id text, matched by "[aid:" and SYSHASH
  std::optional<std::int64_t> id;
  std::optional<std::int64_t> calID;
  std::optional<std::string> title;
  std::optional<std::string> description;
  std::optional<std::string> eventLocation;
  std::optional<std::int64_t> displayColor;
  std::optional<std::int64_t> status;
  std::optional<std::int64_t> start;  // milliseconds since the epoch
  std::optional<std::int64_t> end;
  std::optional<std::string> duration;
  std::optional<std::string> eventTimeZone;  // the zone the rule's days are counted in
  std::optional<std::string> eventEndTimeZone;
  std::optional<std::int64_t> allDay;
  std::optional<std::int64_t> accessLevel;
  std::optional<std::int64_t> availability;
  std::optional<std::int64_t> hasAlarm;  // 1: a reminder event
  std::optional<std::string> rRule;      // "" or "null": a one-off event
  std::optional<std::string> rDate;
  std::optional<std::int64_t> hasAttendeeData;
  std::optional<std::int64_t> lastDate;

  // The record of a decoded object. A member of the wrong type makes it unreadable
  // (nullopt, with the member's name in `error`); null counts as missing.
  [[nodiscard]] static std::optional<SysEvent> fromJson(const nlohmann::ordered_json& map,
                                                        std::string* error = nullptr);
};

class SysEventIOS {
 public:
  std::optional<std::string> eventIdentifier;  // the id text, matched by "[iid:" and SYSHASH
  std::optional<std::string> title;
  std::optional<std::string> notes;
  std::optional<std::string> location;
  std::optional<std::int64_t> startDate;  // milliseconds since the epoch
  std::optional<std::int64_t> endDate;
  std::optional<std::string> startTimeZone;  // the zone the rule's days are counted in
  std::optional<std::string> endTimeZone;
  std::optional<std::int64_t> allDay;
  std::optional<std::int64_t> floating;
  std::optional<std::int64_t> hasRecurrenceRules;
  std::optional<std::int64_t> hasAlarms;   // 1: a reminder event
  std::optional<std::string> recurrence;   // "" or "null": a one-off event
  std::optional<std::int64_t> lastModified;
  std::optional<std::int64_t> until;       // milliseconds; above 0 the last day of the series
  std::optional<std::int64_t> count;

  // As SysEvent::fromJson.
  [[nodiscard]] static std::optional<SysEventIOS> fromJson(const nlohmann::ordered_json& map,
                                                           std::string* error = nullptr);
};

}  // namespace moravin
