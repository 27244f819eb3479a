// The cloud configuration's "notification" object; read and kept, not used further.
// A value type; any thread.
#pragma once

#include <nlohmann/json.hpp>

#include <optional>
#include <string>

namespace moravin {

struct Notification {
  std::string host;  // absent or null: ""

  // Nothing when `json` is not an object or "host" is neither text nor null.
  [[nodiscard]] static std::optional<Notification> fromJson(const nlohmann::ordered_json& json);
  [[nodiscard]] nlohmann::ordered_json toJson() const;
};

}  // namespace moravin
