// Typed reads of JSON map members for the record and sub-record forms. Pure functions, any thread.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace moravin {

// Strict reads return false when the member is present with another type (null counts as
// missing); `out` is then left absent. Lenient reads give the fallback for a missing, null or
// wrongly typed member.
class JsonFields {
 public:
  using Json = nlohmann::ordered_json;

  // A JSON integer that fits in 64 signed bits (a real number or a larger integer is not one).
  [[nodiscard]] static std::optional<int64_t> asInt(const Json& value);
  // The integer, or JSON null when it is unset.
  [[nodiscard]] static Json orNull(const std::optional<int64_t>& value) { return value ? Json(*value) : Json(); }

  [[nodiscard]] static bool readInt(const Json& map, std::string_view key, std::optional<int64_t>& out);
  [[nodiscard]] static bool readText(const Json& map, std::string_view key, std::optional<std::string>& out);
  [[nodiscard]] static bool readBool(const Json& map, std::string_view key, std::optional<bool>& out);

  [[nodiscard]] static int64_t intOr(const Json& map, std::string_view key, int64_t fallback);
  [[nodiscard]] static std::string textOr(const Json& map, std::string_view key, std::string fallback = {});

  // Member `key` of a map, or nullptr when `map` is not a map or lacks it.
  [[nodiscard]] static const Json* find(const Json& map, std::string_view key);

  // Compact JSON text; invalid UTF-8 in texts is replaced instead of throwing.
  [[nodiscard]] static std::string dump(const Json& value);

  // Non-throwing decode; nullopt when the text is not JSON.
  [[nodiscard]] static std::optional<Json> parse(std::string_view text);
};

}  // namespace moravin
