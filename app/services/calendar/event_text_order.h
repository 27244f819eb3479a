// The order of event lines within a day: by UTF-16 code units, as the stored records have
// always been sorted. A key holds what makes most comparisons a single integer compare.
// Pure; any thread.
#pragma once

#include <cstdint>
#include <string>

namespace moravin {

class EventTextOrder final {
 public:
  struct Key {
    const std::string* text = nullptr;  // outlives the key
    bool astral = false;                // holds a character beyond U+FFFF
    std::uint64_t prefix = 0;           // the first 8 bytes, big-endian, zero-padded
  };

  EventTextOrder() = delete;

  [[nodiscard]] static Key keyOf(const std::string& text);
  // Whether `a`'s text sorts before `b`'s.
  [[nodiscard]] static bool before(const Key& a, const Key& b);
};

}  // namespace moravin
