// The reply of an account deletion's ownership step: the deletion id the final request
// is confirmed with. Plain value.
#pragma once

#include <nlohmann/json.hpp>

#include <optional>
#include <string>

namespace moravin {

struct LogoffAccount {
  std::optional<std::string> deleteid;

  [[nodiscard]] static LogoffAccount fromJson(const nlohmann::json& object);
  [[nodiscard]] nlohmann::ordered_json toJson() const;
};

}  // namespace moravin
