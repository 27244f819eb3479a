/*
 * Reads a variant value by type without throwing: a mismatch gives the caller's fallback, or a
 * shared empty object where a reference is returned.
 */
#include "embedder/value.h"

namespace embedder {

namespace {
// These live as long as the program, so references to them stay valid.
const Value::List kEmptyList;
const Value::Map kEmptyMap;
const Value kNull;
}  // namespace

bool Value::asBool(bool fallback) const {
  if (auto* b = std::get_if<bool>(&v_)) return *b;
  return fallback;
}

int64_t Value::asInt(int64_t fallback) const {
  if (auto* i = std::get_if<int64_t>(&v_)) return *i;
  return fallback;
}

double Value::asDouble(double fallback) const {
  if (auto* d = std::get_if<double>(&v_)) return *d;
  // Integers widen to double; asInt does not accept a double in return.
  if (auto* i = std::get_if<int64_t>(&v_)) return static_cast<double>(*i);
  return fallback;
}

std::string Value::asString(const std::string& fallback) const {
  if (auto* s = std::get_if<std::string>(&v_)) return *s;
  return fallback;
}

const Value::List& Value::asList() const {
  if (auto* l = std::get_if<List>(&v_)) return *l;
  return kEmptyList;
}

const Value::Map& Value::asMap() const {
  if (auto* m = std::get_if<Map>(&v_)) return *m;
  return kEmptyMap;
}

// A missing key or a non-map gives the null value, so chained look-ups end in null.
const Value& Value::operator[](const std::string& key) const {
  const Map& m = asMap();
  auto it = m.find(key);
  return it == m.end() ? kNull : it->second;
}

}  // namespace embedder
