// One legal-holiday date of the service's holiday list: type 1 rest day, 2 adjusted
// working day (other values are ignored), and the date as "yyyy-MM-dd". Plain value;
// any thread.
#pragma once

#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <vector>

namespace moravin {

struct Holiday {
  static constexpr int kRestDay = 1;
  static constexpr int kWorkDay = 2;

  int type = 0;      // absent or null: 0
  std::string date;  // absent or null: ""

  // Nothing when `json` is not an object or a member has another type.
  [[nodiscard]] static std::optional<Holiday> fromJson(const nlohmann::ordered_json& json);
  // A missing, null or empty list gives no records; nothing when it is not a list or
  // one element does not read.
  [[nodiscard]] static std::optional<std::vector<Holiday>> fromJsonList(const nlohmann::ordered_json& json);
  [[nodiscard]] nlohmann::ordered_json toJson() const;
};

}  // namespace moravin
