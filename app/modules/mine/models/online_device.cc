/*
 * Maps device records to and from JSON, reading a list through the single-record reader.
 */
#include "modules/mine/models/online_device.h"

#include "services/auth/json_field.h"

namespace moravin {

namespace {
constexpr std::size_t kMaxDevices = 1000;  // an account is signed in on a handful of devices
}  // namespace

OnlineDevice OnlineDevice::fromJson(const nlohmann::json& object) {
  OnlineDevice device;
  device.pcname = JsonField::text(object, "pcname");
  device.uuid = JsonField::text(object, "uuid");
  device.os = JsonField::text(object, "os");
  device.clientip = JsonField::text(object, "clientip");
  device.serverip = JsonField::text(object, "serverip");
  return device;
}

std::vector<OnlineDevice> OnlineDevice::fromJsonList(const nlohmann::json& array) {
  std::vector<OnlineDevice> list;
  if (!array.is_array()) return list;
  for (const auto& entry : array) {
    // Bounds what one reply can make the list hold: of 1200 elements the first 1000 are kept and
    // the rest are dropped silently.
    if (list.size() >= kMaxDevices) break;
    list.push_back(fromJson(entry));
  }
  return list;
}

nlohmann::ordered_json OnlineDevice::toJson() const {
  // Each inner pair starts with a string, so the library builds an object here and not an array.
  return {{"pcname", pcname}, {"uuid", uuid}, {"os", os}, {"clientip", clientip}, {"serverip", serverip}};
}

}  // namespace moravin
