/*
 * Writes a row label's two week numbers and its row span, with the caller's key, as a JSON object
 * in fixed order.
 */
#include "services/calendar/model/zqc_week_number.h"

namespace moravin {

nlohmann::ordered_json ZqcWeekNumber::toNativeJson(const nlohmann::ordered_json& nativeKey) const {
  nlohmann::ordered_json json = nlohmann::ordered_json::object();
  json["nStartWeekNumber"] = nStartWeekNumber;
  json["nEndWeekNumber"] = nEndWeekNumber;
  json["nRowSpan"] = nRowSpan;
  json["nativeKey"] = nativeKey;
  return json;
}

}  // namespace moravin
