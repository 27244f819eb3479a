// The parsed reminder of an event (ev_reminder): its time of day and advance reminders. Plain value.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "services/calendar/usermodel/reminder_advance.h"

namespace moravin {

class ReminderEx {
 public:
  std::optional<int64_t> h;  // hour of the event's reminder time
  std::optional<int64_t> m;  // minute of the event's reminder time
  std::optional<std::vector<ReminderAdvance>> list;  // absent when there are no advances

  // {"h", "m", "list"}; absent values and an absent list as null.
  [[nodiscard]] nlohmann::ordered_json toJson() const;

  // Reads the legacy duration text "P<d>DT<h>H<m>M<s>S" (d kept as written), else the JSON
  // map {h, m, list}, else that map URL-encoded. An unreadable text gives absent h, m and list
  // (logged); a member of the wrong type reads as absent.
  [[nodiscard]] static ReminderEx parse(std::string_view text);

  // Query-component decoding ("+" is a blank, %XX as UTF-8; undecodable text stays as it is),
  // then every CR LF becomes LF.
  [[nodiscard]] static std::string decodeUrl(std::string_view text);
};

}  // namespace moravin
