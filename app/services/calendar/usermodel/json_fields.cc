/*
 * Reads typed members out of JSON maps. The lookups go through find(), so a value that is not a
 * map behaves like a map without the member. The strict reads report a wrong type to the caller,
 * while the lenient ones hide it behind a fallback.
 */
#include "services/calendar/usermodel/json_fields.h"

#include <limits>

namespace moravin {

std::optional<int64_t> JsonFields::asInt(const Json& value) {
  // The unsigned test comes first because is_number_integer() is also true for unsigned values.
  // 9223372036854775808, one above the signed maximum, would otherwise turn negative; here it
  // gives nullopt.
  if (value.is_number_unsigned()) {
    const auto u = value.get<uint64_t>();
    if (u > static_cast<uint64_t>(std::numeric_limits<int64_t>::max())) return std::nullopt;
    return static_cast<int64_t>(u);
  }
  if (value.is_number_integer()) return value.get<int64_t>();
  return std::nullopt;
}

const JsonFields::Json* JsonFields::find(const Json& map, std::string_view key) {
  if (!map.is_object()) return nullptr;
  const auto it = map.find(key);
  // The pointer refers into the map, so it is valid only while the map lives and is not changed.
  return it == map.end() ? nullptr : &*it;
}

bool JsonFields::readInt(const Json& map, std::string_view key, std::optional<int64_t>& out) {
  // Cleared first, so no earlier value survives a missing member or a failed read.
  out.reset();
  const Json* v = find(map, key);
  if (v == nullptr || v->is_null()) return true;
  out = asInt(*v);
  return out.has_value();
}

bool JsonFields::readText(const Json& map, std::string_view key, std::optional<std::string>& out) {
  out.reset();
  const Json* v = find(map, key);
  if (v == nullptr || v->is_null()) return true;
  if (!v->is_string()) return false;
  out = v->get<std::string>();
  return true;
}

bool JsonFields::readBool(const Json& map, std::string_view key, std::optional<bool>& out) {
  out.reset();
  const Json* v = find(map, key);
  if (v == nullptr || v->is_null()) return true;
  if (!v->is_boolean()) return false;
  out = v->get<bool>();
  return true;
}

int64_t JsonFields::intOr(const Json& map, std::string_view key, int64_t fallback) {
  const Json* v = find(map, key);
  if (v == nullptr) return fallback;
  return asInt(*v).value_or(fallback);
}

std::string JsonFields::textOr(const Json& map, std::string_view key, std::string fallback) {
  const Json* v = find(map, key);
  if (v == nullptr || !v->is_string()) return fallback;
  return v->get<std::string>();
}

std::string JsonFields::dump(const Json& value) {
  // An indent of -1 keeps the text on one line. The library's default error handler would throw on
  // invalid UTF-8.
  return value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

std::optional<JsonFields::Json> JsonFields::parse(std::string_view text) {
  Json parsed = Json::parse(text.begin(), text.end(), nullptr, /*allow_exceptions=*/false);
  // With exceptions off, bad text comes back as a discarded value. The text "null" is valid JSON
  // and gives a JSON null, not nullopt.
  if (parsed.is_discarded()) return std::nullopt;
  return parsed;
}

}  // namespace moravin
