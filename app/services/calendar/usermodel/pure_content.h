// The texts of stored lines without their markup. Pure function.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace moravin {

class PureContent {
 public:
  // "" for empty content. Otherwise every line (split at each line break, so a trailing
  // break gives a last, empty line) is read as a stored line and its text taken; the texts
  // are joined by "\n" without a trailing one.
  [[nodiscard]] static std::string of(const std::optional<std::string>& content);
};

}  // namespace moravin
