/*
 * Converts the contact record to and from JSON through two helpers that agree on null for an
 * absent value, so a record survives the round trip.
 */
#include "modules/mine/models/contract.h"

namespace moravin {
namespace {

std::optional<std::string> text(const nlohmann::ordered_json& json, const char* key) {
  if (!json.is_object()) return std::nullopt;
  const auto it = json.find(key);
  // Null is not a string and reads as none, while an empty string stays a present value.
  if (it == json.end() || !it->is_string()) return std::nullopt;
  return it->get<std::string>();
}

void put(nlohmann::ordered_json& json, const char* key, const std::optional<std::string>& value) {
  // The key is written even without a value, so the object has the same five keys for any record.
  json[key] = value ? nlohmann::ordered_json(*value) : nlohmann::ordered_json(nullptr);
}

}  // namespace

Contract Contract::fromJson(const nlohmann::ordered_json& json) {
  Contract c;
  c.qqwindow = text(json, "qqwindow");
  c.qqwindowkey = text(json, "qqwindowkey");
  c.qqmacos = text(json, "qqmacos");
  c.qqmacoskey = text(json, "qqmacoskey");
  c.email = text(json, "email");
  return c;
}

nlohmann::ordered_json Contract::toJson() const {
  nlohmann::ordered_json json = nlohmann::ordered_json::object();
  put(json, "qqwindow", qqwindow);
  put(json, "qqwindowkey", qqwindowkey);
  put(json, "qqmacos", qqmacos);
  put(json, "qqmacoskey", qqmacoskey);
  put(json, "email", email);
  return json;
}

}  // namespace moravin
