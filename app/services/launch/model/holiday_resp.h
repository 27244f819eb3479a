// One language group of the service's legal-holiday reply: its language code
// ("chs", "cht", "kor", "usa") and its dates. Plain value; any thread.
#pragma once

#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <vector>

#include "services/launch/model/holiday.h"

namespace moravin {

struct HolidayResp {
  std::string lang;           // absent or null: ""
  std::vector<Holiday> data;  // absent, null or empty: none

  // Nothing when `json` is not an object or a member does not read.
  [[nodiscard]] static std::optional<HolidayResp> fromJson(const nlohmann::ordered_json& json);
  // As Holiday::fromJsonList.
  [[nodiscard]] static std::optional<std::vector<HolidayResp>> fromJsonList(const nlohmann::ordered_json& json);
  [[nodiscard]] nlohmann::ordered_json toJson() const;
};

}  // namespace moravin
