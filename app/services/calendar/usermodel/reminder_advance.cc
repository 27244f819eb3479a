/*
 * Reads, writes and words a single reminder. Reading is tolerant: a member of the wrong type is
 * logged and the rest still counts. It also brings the day offset to zero or below, and makeText
 * takes the absolute value again for display.
 */
#include "services/calendar/usermodel/reminder_advance.h"

#include <fmt/format.h>
#include <fmt/printf.h>
#include <glib.h>

#include <limits>

#include "res/language/count_key.h"
#include "services/calendar/usermodel/json_fields.h"

namespace moravin {

namespace {

int64_t absOf(int64_t v) {
  // The smallest value has no positive counterpart and negating it would overflow, so the largest
  // one stands in.
  if (v == std::numeric_limits<int64_t>::min()) return std::numeric_limits<int64_t>::max();
  return v < 0 ? -v : v;
}

}  // namespace

nlohmann::ordered_json ReminderAdvance::toJson() const {
  nlohmann::ordered_json j = nlohmann::ordered_json::object();
  j["d"] = JsonFields::orNull(d);
  j["h"] = JsonFields::orNull(h);
  j["m"] = JsonFields::orNull(m);
  if (c) j["c"] = *c;
  return j;
}

ReminderAdvance ReminderAdvance::fromJson(const nlohmann::ordered_json& map) {
  ReminderAdvance a;
  std::optional<int64_t> days;
  if (!JsonFields::readInt(map, "d", days)) g_warning("reminder advance: \"d\" is not an integer");
  // The sign in the map does not matter: 3 and -3 both give -3, and a missing day gives 0, the day
  // itself.
  a.d = -absOf(days.value_or(0));
  if (!JsonFields::readInt(map, "h", a.h)) g_warning("reminder advance: \"h\" is not an integer");
  if (!JsonFields::readInt(map, "m", a.m)) g_warning("reminder advance: \"m\" is not an integer");
  if (!JsonFields::readBool(map, "c", a.c)) g_warning("reminder advance: \"c\" is not a boolean");
  return a;
}

std::optional<std::vector<ReminderAdvance>> ReminderAdvance::fromJsonList(const nlohmann::ordered_json& list) {
  if (!list.is_array() || list.empty()) return std::nullopt;
  std::vector<ReminderAdvance> out;
  out.reserve(list.size());
  // No element is skipped, so the result is as long as the list.
  for (const auto& element : list) out.push_back(fromJson(element));
  return out;
}

std::string ReminderAdvance::makeText(const std::function<std::string(std::string_view)>& translate,
                                      std::string_view dayName) const {
  const int64_t days = d.value_or(0);
  std::string head;
  if (days == 0) {
    head = dayName.empty() ? translate("notifyToday") : std::string(dayName);
  } else {
    // The count picks the key and also fills the pattern: d = -3 uses 3 for both.
    const std::string pattern = translate(countKey("notifyAdvance", {static_cast<long long>(absOf(days))}));
    try {
      // The pattern is translated text known only at run time, so a malformed one throws here; the
      // reminder then shows the raw pattern instead of failing.
      head = fmt::sprintf(pattern, static_cast<long long>(absOf(days)));
    } catch (const fmt::format_error& e) {
      g_warning("reminder advance: bad \"notifyAdvance\" template: %s", e.what());
      head = pattern;
    }
  }
  // Absent parts count as 0 and both are padded to two digits: h 9 and m 5 give "(09:05)".
  return head + " " + fmt::format("({:02d}:{:02d})", h.value_or(0), m.value_or(0));
}

}  // namespace moravin
