// One reminder of an event: days before the occurrence and the time of day. Plain value.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace moravin {

class ReminderAdvance {
 public:
  std::optional<int64_t> d;  // day offset: 0 on the day, negative for days before
  std::optional<int64_t> h;  // hour of this reminder
  std::optional<int64_t> m;  // minute of this reminder
  std::optional<bool> c;     // entered through the custom row of the reminder picker

  // {"d", "h", "m"} (absent as null), plus "c" only when present.
  [[nodiscard]] nlohmann::ordered_json toJson() const;

  // d is minus the absolute value of "d" (0 when missing), so 3 and -3 both read as -3;
  // h, m, c stay absent when missing. A member of another type reads as missing.
  [[nodiscard]] static ReminderAdvance fromJson(const nlohmann::ordered_json& map);

  // nullopt for a missing, null, non-list or empty list; else one advance per element.
  [[nodiscard]] static std::optional<std::vector<ReminderAdvance>> fromJsonList(
      const nlohmann::ordered_json& list);

  // "notifyToday" for d 0 (or `dayName`, the day's own name, when given), else
  // "notifyAdvance" filled with |d|; then " (HH:MM)".
  // `translate` maps a translation key to the current language's text.
  [[nodiscard]] std::string makeText(const std::function<std::string(std::string_view)>& translate,
                                     std::string_view dayName = {}) const;
  // The same in the interface language.
  [[nodiscard]] std::string makeText(std::string_view dayName = {}) const;

  // Equal when d, h and m are equal; c is not compared.
  friend bool operator==(const ReminderAdvance& a, const ReminderAdvance& b) {
    return a.d == b.d && a.h == b.h && a.m == b.m;
  }
};

}  // namespace moravin
