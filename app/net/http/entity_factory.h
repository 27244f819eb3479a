// Converts a reply's payload to the type a caller asked for: text gets the value's text
// form, the JSON type takes any value, and the scalar types must already be of that
// JSON type. Nothing when the payload is not of the type (the client then reports a
// parse failure). Pure; any thread.
#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>

namespace moravin {

class EntityFactory final {
 public:
  using Json = nlohmann::ordered_json;

  EntityFactory() = delete;

  // The JSON type takes the value itself: a sync index or page holds thousands of rows,
  // and each copy of it was a long stall of the UI thread.
  template <class T>
  [[nodiscard]] static std::optional<T> generateOBJ(Json&& value) {
    if constexpr (std::is_same_v<T, Json>) {
      return std::move(value);
    } else {
      return generateOBJ<T>(static_cast<const Json&>(value));
    }
  }

  template <class T>
  [[nodiscard]] static std::optional<T> generateOBJ(const Json& value) {
    if constexpr (std::is_same_v<T, Json>) {
      return value;
    } else if constexpr (std::is_same_v<T, std::string>) {
      if (value.is_string()) return value.get<std::string>();
      return value.dump(-1, ' ', false, Json::error_handler_t::replace);
    } else if constexpr (std::is_same_v<T, bool>) {
      if (value.is_boolean()) return value.get<bool>();
      return std::nullopt;
    } else if constexpr (std::is_same_v<T, std::int64_t>) {
      if (value.is_number_unsigned()) {
        const auto u = value.get<std::uint64_t>();
        if (std::in_range<std::int64_t>(u)) return static_cast<std::int64_t>(u);
        return std::nullopt;
      }
      if (value.is_number_integer()) return value.get<std::int64_t>();
      return std::nullopt;
    } else if constexpr (std::is_same_v<T, double>) {
      if (value.is_number()) return value.get<double>();
      return std::nullopt;
    } else {
      static_assert(sizeof(T) == 0, "payload types: ordered_json, std::string, bool, std::int64_t, double");
    }
  }

  template <class T>
  [[nodiscard]] static bool accepts(const Json& value) {
    if constexpr (std::is_same_v<T, Json>) return true;
    else return generateOBJ<T>(value).has_value();
  }
};

}  // namespace moravin
