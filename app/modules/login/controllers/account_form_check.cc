/*
 * Gives each verdict as a translation key, with an empty string for input that passed, so a caller
 * tests and shows the same value.
 */
#include "modules/login/controllers/account_form_check.h"

#include <glib.h>

#include "utils/regex_util.h"
#include "utils/string_util.h"

namespace moravin {

std::string AccountFormCheck::emailWarning(std::string_view email) {
  if (email.empty()) return "loginEmailHint";
  return RegexUtil::matches(email) ? "" : "emailInvalid";
}

std::string AccountFormCheck::newPasswordWarning(std::string_view password) {
  // Characters, not bytes: eight Chinese characters are a password of eight.
  const bool valid = g_utf8_validate(password.data(), static_cast<gssize>(password.size()), nullptr);
  // Text that is not valid UTF-8 is measured in bytes. Six valid two-byte letters are 12 bytes but
  // count as 6, so they give "pwdTooShort".
  const auto length = valid ? static_cast<std::size_t>(g_utf8_strlen(password.data(), static_cast<gssize>(password.size())))
                            : password.size();
  return length < kMinPassword ? "pwdTooShort" : "";
}

std::string AccountFormCheck::trimmed(std::string_view text) { return std::string(StringUtil::trim(text)); }

}  // namespace moravin
