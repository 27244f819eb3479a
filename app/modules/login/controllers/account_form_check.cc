#include "modules/login/controllers/account_form_check.h"

#include "utils/regex_util.h"
#include "utils/string_util.h"

namespace moravin {

std::string AccountFormCheck::emailWarning(std::string_view email) {
  if (email.empty()) return "loginEmailHint";
  return RegexUtil::matches(email) ? "" : "emailInvalid";
}

std::string AccountFormCheck::trimmed(std::string_view text) { return std::string(StringUtil::trim(text)); }

}  // namespace moravin
