// The parsed colours of a note (nt_info): background and text colour, six hex digits in
// blue-green-red order, empty for none. Plain value.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace moravin {

class NoteInfo {
 public:
  std::string bgColor;
  std::string textColor;

  // "bgColor" and "textColor", each only when non-empty.
  [[nodiscard]] nlohmann::ordered_json toJson() const;

  // Both colours as texts; nullopt when the value is not a map or a colour is not a text.
  [[nodiscard]] static std::optional<NoteInfo> fromJson(const nlohmann::ordered_json& map);

  // Decode the text as a map and take both colours; on failure log and keep the colours.
  void parse(std::string_view text);

  // The JSON text of toJson() of a NoteInfo with these colours.
  [[nodiscard]] static std::string makeInfo(std::string_view bgColor, std::string_view textColor);
};

}  // namespace moravin
