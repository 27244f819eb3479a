// The completion tones the user can choose: value (stored by old settings), sound file under
// "assets/audio/" (stored by the setting) and the key of its translated name.
#pragma once

#include <optional>
#include <span>
#include <string_view>

namespace moravin {

struct EToneSound final {
  enum class Id : int { ding = 0, drop = 1, coin = 2 };

  Id id;
  int value;
  std::string_view file;
  std::string_view nameKey;

  static const EToneSound ding;
  static const EToneSound drop;
  static const EToneSound coin;

  // Every tone in its fixed order.
  [[nodiscard]] static std::span<const EToneSound> values();
  // The tone whose file is exactly `file`; none for any other text.
  [[nodiscard]] static std::optional<EToneSound> getByFile(std::string_view file);
  // The tone with that value; none for any other number.
  [[nodiscard]] static std::optional<EToneSound> getByValue(int value);

  friend bool operator==(const EToneSound& a, const EToneSound& b) { return a.id == b.id; }
};

}  // namespace moravin
