// The e-mail address test of the sign-in and registration forms. A hand-written linear
// matcher (no backtracking, no recursion), safe on arbitrarily long input. Pure; any thread.
#pragma once

#include <string_view>

namespace moravin {

class RegexUtil final {
 public:
  RegexUtil() = delete;

  // True when the whole text is an address of the form
  //   word([-+.]word)* "@" word([-.]word)* "." word([-.]word)*
  // where a word is one or more ASCII letters, digits or underscores (case-sensitive, so
  // no other characters). The empty text is false.
  [[nodiscard]] static bool matches(std::string_view text);
};

}  // namespace moravin
