// One event of a device calendar in the event-identifier form, as a native host hands it
// over: the members the import reads, typed. Plain value; any thread.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

namespace moravin {

class SysEventIOS {
 public:
  std::optional<std::string> eventIdentifier;  // the id text, matched by "[iid:" and SYSHASH
  std::optional<std::string> title;
  std::optional<std::string> notes;
  std::optional<std::string> location;
  std::optional<std::int64_t> startDate;  // milliseconds since the epoch
  std::optional<std::int64_t> endDate;
  std::optional<std::string> startTimeZone;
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
