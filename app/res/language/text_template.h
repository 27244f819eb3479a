// Fills the printf-style templates of the translation tables ("%d days later", "Upload %d
// records. Download %d records.") with type-checked arguments through fmt. A template whose
// placeholders do not match the arguments is returned unfilled and logged, never passed on.
#pragma once

#include <fmt/printf.h>

#include <concepts>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace moravin {

class TextTemplate final {
 public:
  // What a placeholder accepts.
  enum class Kind { integer, text, real, character };

  TextTemplate() = delete;

  // The conversion specifications of `text` in order, as written ("%d", "%02d", "%s");
  // "%%" is not one. A "%" that starts no valid conversion gives "%" alone.
  [[nodiscard]] static std::vector<std::string> placeholders(std::string_view text);
  // The kind each placeholder takes; nothing for a malformed one.
  [[nodiscard]] static bool kinds(std::string_view text, std::vector<Kind>& out);

  template <class... Args>
  [[nodiscard]] static std::string fill(std::string_view tmpl, const Args&... args) {
    std::vector<Kind> want;
    const std::vector<Kind> given{kindOf<Args>()...};
    if (!kinds(tmpl, want) || want != given) {
      reportMismatch(tmpl, want.size(), given.size());
      return std::string(tmpl);
    }
    try {
      return fmt::sprintf(fmt::string_view(tmpl.data(), tmpl.size()), args...);
    } catch (const fmt::format_error& e) {
      reportFailure(tmpl, e.what());
      return std::string(tmpl);
    }
  }

 private:
  template <class T>
  static constexpr Kind kindOf() {
    using U = std::remove_cvref_t<T>;
    if constexpr (std::is_same_v<U, char>) {
      return Kind::character;
    } else if constexpr (std::is_integral_v<U> && !std::is_same_v<U, bool>) {
      return Kind::integer;
    } else if constexpr (std::is_floating_point_v<U>) {
      return Kind::real;
    } else if constexpr (std::is_convertible_v<const U&, std::string_view>) {
      return Kind::text;
    } else {
      static_assert(sizeof(U) == 0, "templates take integers, reals, characters or texts");
    }
  }

  static void reportMismatch(std::string_view tmpl, std::size_t wanted, std::size_t given);
  static void reportFailure(std::string_view tmpl, const char* what);
};

}  // namespace moravin
