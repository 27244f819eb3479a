// The service's contact record: every member an optional text; the About page shows only
// the support address.
#pragma once

#include <nlohmann/json.hpp>

#include <optional>
#include <string>

namespace moravin {

struct Contract {
  std::optional<std::string> qqwindow;
  std::optional<std::string> qqwindowkey;
  std::optional<std::string> qqmacos;
  std::optional<std::string> qqmacoskey;
  std::optional<std::string> email;

  // Reads the five keys; an absent key or one that is not a text gives none.
  [[nodiscard]] static Contract fromJson(const nlohmann::ordered_json& json);
  [[nodiscard]] nlohmann::ordered_json toJson() const;
};

}  // namespace moravin
