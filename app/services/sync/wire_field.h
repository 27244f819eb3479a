// Strict readers of optional members of a wire record: an absent or null member is
// unset, one of the wrong type is a fault (reported through `error`, first fault kept),
// so that a garbled reply is refused instead of read as empty. Integers accept reals
// with an integral value (some servers write 3.0). Stateless; any thread.
#pragma once

#include <nlohmann/json.hpp>

#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

namespace moravin {

class WireField final {
 public:
  using Json = nlohmann::ordered_json;

  explicit WireField(const Json& object, std::string* error) : object_(object), error_(error) {}

  // Whether no member read so far was of the wrong type.
  [[nodiscard]] bool ok() const { return ok_; }

  [[nodiscard]] std::optional<std::string> text(const char* key) {
    const Json* v = member(key);
    if (v == nullptr) return std::nullopt;
    if (v->is_string()) return v->get<std::string>();
    fail(key, "text");
    return std::nullopt;
  }

  [[nodiscard]] std::optional<std::int64_t> integer(const char* key) {
    const Json* v = member(key);
    if (v == nullptr) return std::nullopt;
    if (v->is_number_integer()) {
      if (v->is_number_unsigned() && v->get<std::uint64_t>() > static_cast<std::uint64_t>(INT64_MAX)) {
        fail(key, "integer");
        return std::nullopt;
      }
      return v->get<std::int64_t>();
    }
    if (v->is_number_float()) {
      const double d = v->get<double>();
      constexpr double kLimit = 9.0e15;  // below 2^53: exactly representable integers
      if (std::isfinite(d) && std::trunc(d) == d && std::fabs(d) < kLimit) return static_cast<std::int64_t>(d);
    }
    fail(key, "integer");
    return std::nullopt;
  }

  // The member when it is of the JSON kind `isKind` tests (an object, an array).
  template <class Test>
  [[nodiscard]] const Json* value(const char* key, Test isKind, const char* kindName) {
    const Json* v = member(key);
    if (v == nullptr) return nullptr;
    if (isKind(*v)) return v;
    fail(key, kindName);
    return nullptr;
  }

  // Writes a member back under its key: a set value as it is, an unset integer as 0, an
  // unset text left out.
  template <class T>
  static void put(Json& out, const char* key, const std::optional<T>& value) {
    if (value) {
      out[key] = *value;
    } else if constexpr (std::is_same_v<T, std::int64_t>) {
      out[key] = 0;
    }
  }

  // The records of a list, each read with T::fromJson(entry, error); nothing when it is
  // not a list, or at the first entry that is not an object or does not read.
  template <class T>
  [[nodiscard]] static std::optional<std::vector<T>> readList(const Json& list, std::string* error) {
    if (!list.is_array()) {
      if (error != nullptr) *error = "not a list";
      return std::nullopt;
    }
    std::vector<T> out;
    out.reserve(list.size());
    for (const auto& entry : list) {
      if (!entry.is_object()) {
        if (error != nullptr) *error = "an entry is not an object";
        return std::nullopt;
      }
      std::optional<T> record = T::fromJson(entry, error);
      if (!record) return std::nullopt;
      out.push_back(std::move(*record));
    }
    return out;
  }

  void fail(const char* key, const char* expected) {
    if (ok_ && error_ != nullptr) *error_ = std::string("\"") + key + "\" is not " + expected;
    ok_ = false;
  }

 private:
  [[nodiscard]] const Json* member(const char* key) const {
    if (!object_.is_object()) return nullptr;
    const auto it = object_.find(key);
    if (it == object_.end() || it->is_null()) return nullptr;
    return &*it;
  }

  const Json& object_;
  std::string* error_;
  bool ok_ = true;
};

}  // namespace moravin
