// One event of the desktop's calendar in the numeric-id form, as a native host hands it
// over: the members the import reads, typed. Plain value; any thread.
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
  std::optional<std::string> eventTimeZone;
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

}  // namespace moravin
