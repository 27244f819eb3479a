/*
 * Converts holiday records between JSON and Holiday, strictly: one wrong member fails its record,
 * and one failed record fails the whole list.
 */
#include "services/launch/model/holiday.h"

#include <utility>

namespace moravin {

std::optional<Holiday> Holiday::fromJson(const nlohmann::ordered_json& json) {
  if (!json.is_object()) return std::nullopt;
  Holiday h;
  if (const auto it = json.find("type"); it != json.end() && !it->is_null()) {
    if (!it->is_number_integer()) return std::nullopt;
    // Read at 64 bits first, so a number such as 3000000000 is refused by the range test instead
    // of being cut to fit an int.
    const auto value = it->get<std::int64_t>();
    // Only 1 and 2 mean something; other numbers are kept as sent (and ignored).
    if (!std::in_range<int>(value)) return std::nullopt;
    h.type = static_cast<int>(value);
  }
  if (const auto it = json.find("date"); it != json.end() && !it->is_null()) {
    // Only the JSON type is checked; text that is not a date passes.
    if (!it->is_string()) return std::nullopt;
    h.date = it->get<std::string>();
  }
  return h;
}

std::optional<std::vector<Holiday>> Holiday::fromJsonList(const nlohmann::ordered_json& json) {
  std::vector<Holiday> out;
  if (json.is_null()) return out;
  if (!json.is_array()) return std::nullopt;
  out.reserve(json.size());
  for (const auto& item : json) {
    auto h = fromJson(item);
    if (!h) return std::nullopt;
    out.push_back(std::move(*h));
  }
  return out;
}

nlohmann::ordered_json Holiday::toJson() const { return {{"type", type}, {"date", date}}; }

}  // namespace moravin
