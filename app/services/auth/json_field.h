// Tolerant readers of optional JSON members: a missing member, or one of another
// type, reads as the default the caller gives. Stateless; any thread.
#pragma once

#include <nlohmann/json.hpp>

#include <cmath>
#include <cstdint>
#include <string>

namespace moravin {

class JsonField final {
 public:
  JsonField() = delete;

  template <class Json>
  [[nodiscard]] static std::string text(const Json& object, const char* key, std::string fallback = {}) {
    if (!object.is_object()) return fallback;
    const auto it = object.find(key);
    return it != object.end() && it->is_string() ? it->template get<std::string>() : fallback;
  }

  // Integers, and reals with an integral value within range (some writers store 3.0).
  template <class Json>
  [[nodiscard]] static std::int64_t integer(const Json& object, const char* key, std::int64_t fallback = 0) {
    if (!object.is_object()) return fallback;
    const auto it = object.find(key);
    if (it == object.end()) return fallback;
    if (it->is_number_integer()) return it->template get<std::int64_t>();
    if (it->is_number_float()) {
      const double value = it->template get<double>();
      constexpr double kLimit = 9.0e15;  // below 2^53: exactly representable integers
      if (std::isfinite(value) && std::trunc(value) == value && std::fabs(value) < kLimit) {
        return static_cast<std::int64_t>(value);
      }
    }
    return fallback;
  }

  template <class Json>
  [[nodiscard]] static bool flag(const Json& object, const char* key, bool fallback = false) {
    if (!object.is_object()) return fallback;
    const auto it = object.find(key);
    return it != object.end() && it->is_boolean() ? it->template get<bool>() : fallback;
  }

  template <class Json>
  [[nodiscard]] static bool has(const Json& object, const char* key) {
    return object.is_object() && object.contains(key);
  }
};

}  // namespace moravin
