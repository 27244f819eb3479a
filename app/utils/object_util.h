// The emptiness tests used wherever a value may be missing or empty: nothing (null
// pointer, empty optional, JSON null), an empty text, an empty list or an empty map is
// empty; numbers, booleans, sets and everything else never are. Pure; any thread.
#pragma once

#include <nlohmann/json.hpp>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace moravin {

class ObjectUtil final {
 public:
  ObjectUtil() = delete;

  [[nodiscard]] static bool isEmpty(std::nullptr_t) { return true; }
  [[nodiscard]] static bool isEmpty(const char* text) { return text == nullptr || *text == '\0'; }
  [[nodiscard]] static bool isEmpty(std::string_view text) { return text.empty(); }
  [[nodiscard]] static bool isEmpty(const std::string& text) { return text.empty(); }
  template <class T, class A>
  [[nodiscard]] static bool isEmpty(const std::vector<T, A>& list) { return list.empty(); }
  template <class K, class V, class C, class A>
  [[nodiscard]] static bool isEmpty(const std::map<K, V, C, A>& map) { return map.empty(); }
  template <class K, class V, class H, class E, class A>
  [[nodiscard]] static bool isEmpty(const std::unordered_map<K, V, H, E, A>& map) { return map.empty(); }
  // null, "", [] and {} are empty; numbers and booleans are not.
  [[nodiscard]] static bool isEmpty(const nlohmann::json& value);
  [[nodiscard]] static bool isEmpty(const nlohmann::ordered_json& value);
  template <class T>
  [[nodiscard]] static bool isEmpty(const std::optional<T>& value) { return !value || isEmpty(*value); }
  template <class T>
  [[nodiscard]] static bool isEmpty(const T* value) { return value == nullptr || isEmpty(*value); }
  template <class T>
  [[nodiscard]] static bool isEmpty(const std::shared_ptr<T>& value) { return !value || isEmpty(*value); }
  // Anything else (numbers, booleans, sets, records) is a present, non-empty value.
  template <class T>
  [[nodiscard]] static bool isEmpty(const T&) { return false; }

  template <class T>
  [[nodiscard]] static bool isNotEmpty(const T& value) { return !isEmpty(value); }
  [[nodiscard]] static bool isNotEmpty(const char* text) { return !isEmpty(text); }

  // True for nothing or an empty list.
  template <class T, class A>
  [[nodiscard]] static bool isEmptyList(const std::vector<T, A>* list) { return list == nullptr || list->empty(); }
  template <class T, class A>
  [[nodiscard]] static bool isEmptyList(const std::optional<std::vector<T, A>>& list) { return !list || list->empty(); }
  template <class T, class A>
  [[nodiscard]] static bool isEmptyList(const std::vector<T, A>& list) { return list.empty(); }
};

}  // namespace moravin
