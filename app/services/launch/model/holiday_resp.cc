/*
 * Converts language groups between JSON and HolidayResp, leaving the dates to Holiday, so a single
 * bad date fails its group and, in fromJsonList, the whole reply.
 */
#include "services/launch/model/holiday_resp.h"

namespace moravin {

std::optional<HolidayResp> HolidayResp::fromJson(const nlohmann::ordered_json& json) {
  if (!json.is_object()) return std::nullopt;
  HolidayResp r;
  if (const auto it = json.find("lang"); it != json.end() && !it->is_null()) {
    if (!it->is_string()) return std::nullopt;
    r.lang = it->get<std::string>();
  }
  // No null test is needed here, because Holiday::fromJsonList reads null as an empty list.
  if (const auto it = json.find("data"); it != json.end()) {
    auto dates = Holiday::fromJsonList(*it);
    if (!dates) return std::nullopt;
    r.data = std::move(*dates);
  }
  return r;
}

std::optional<std::vector<HolidayResp>> HolidayResp::fromJsonList(const nlohmann::ordered_json& json) {
  std::vector<HolidayResp> out;
  if (json.is_null()) return out;
  if (!json.is_array()) return std::nullopt;
  out.reserve(json.size());
  for (const auto& item : json) {
    auto r = fromJson(item);
    if (!r) return std::nullopt;
    out.push_back(std::move(*r));
  }
  return out;
}

nlohmann::ordered_json HolidayResp::toJson() const {
  // Made an array outright: a default-constructed value would be written as null when data is
  // empty.
  nlohmann::ordered_json list = nlohmann::ordered_json::array();
  for (const auto& h : data) list.push_back(h.toJson());
  return {{"lang", lang}, {"data", list}};
}

}  // namespace moravin
