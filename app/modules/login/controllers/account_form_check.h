// The checks every account form makes before it sends anything: the e-mail address
// (an empty one asks for input, a malformed one says it is invalid) and the text of a
// field as it goes out (trimmed of white space at both ends). Pure; any thread.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace moravin {

class AccountFormCheck final {
 public:
  AccountFormCheck() = delete;

  // The translation key of the warning for `email` (already trimmed): "loginEmailHint"
  // when empty, "emailInvalid" when not an address; empty when it passes.
  [[nodiscard]] static std::string emailWarning(std::string_view email);
  [[nodiscard]] static std::string trimmed(std::string_view text);
  // "pwdTooShort" when a new password (already trimmed, not empty) has fewer than
  // kMinPassword characters, which the service refuses; empty when it passes.
  [[nodiscard]] static std::string newPasswordWarning(std::string_view password);

  static constexpr std::size_t kMinPassword = 8;
};

}  // namespace moravin
