// One device the account is signed in on, as the user host lists it. Plain value; every
// member may be absent on the wire and then reads as the empty text.
#pragma once

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

namespace moravin {

struct OnlineDevice {
  std::string pcname;    // the device's name
  std::string uuid;      // the entry's id; second path segment of its sign-off
  std::string os;        // its operating system
  std::string clientip;  // where it connects from
  std::string serverip;  // first path segment of its sign-off

  [[nodiscard]] static OnlineDevice fromJson(const nlohmann::json& object);
  // One record per element of a JSON array, in order; none for anything else.
  [[nodiscard]] static std::vector<OnlineDevice> fromJsonList(const nlohmann::json& array);
  [[nodiscard]] nlohmann::ordered_json toJson() const;

  friend bool operator==(const OnlineDevice&, const OnlineDevice&) = default;
};

}  // namespace moravin
