// A value that crosses a method channel: null, bool, int64, double, string, list
// or string-keyed map. Plain data, copyable; any thread.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <variant>
#include <vector>

namespace embedder {

class Value {
 public:
  using List = std::vector<Value>;
  using Map = std::map<std::string, Value>;
  enum class Type { null, boolean, integer, real, string, list, map };

  Value() = default;
  Value(std::nullptr_t) {}
  Value(bool b) : v_(b) {}
  Value(int i) : v_(static_cast<int64_t>(i)) {}
  Value(int64_t i) : v_(i) {}
  Value(double d) : v_(d) {}
  Value(const char* s) : v_(std::string(s ? s : "")) {}
  Value(std::string s) : v_(std::move(s)) {}
  Value(List l) : v_(std::move(l)) {}
  Value(Map m) : v_(std::move(m)) {}

  [[nodiscard]] Type type() const { return static_cast<Type>(v_.index()); }
  [[nodiscard]] bool isNull() const { return type() == Type::null; }
  [[nodiscard]] bool isString() const { return type() == Type::string; }

  // Typed reads answer the fallback when the value holds another type.
  [[nodiscard]] bool asBool(bool fallback = false) const;
  [[nodiscard]] int64_t asInt(int64_t fallback = 0) const;
  [[nodiscard]] double asDouble(double fallback = 0) const;
  [[nodiscard]] std::string asString(const std::string& fallback = {}) const;
  [[nodiscard]] const List& asList() const;
  [[nodiscard]] const Map& asMap() const;
  // Member of a map value, or null.
  [[nodiscard]] const Value& operator[](const std::string& key) const;

  bool operator==(const Value& other) const { return v_ == other.v_; }

 private:
  std::variant<std::monostate, bool, int64_t, double, std::string, List, Map> v_;
};

}  // namespace embedder
