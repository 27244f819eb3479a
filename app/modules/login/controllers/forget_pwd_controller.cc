/*
 * Supplies the reset form's share of the base class's submit: the path for the code request, and a
 * body built from two matching passwords or a warning that stops the sending.
 */
#include "modules/login/controllers/forget_pwd_controller.h"

#include "modules/login/controllers/account_form_check.h"

namespace moravin {

ForgetPwdController::ForgetPwdController() : AccountFormController("api/email/app/retrievepwd/code") {}

std::optional<AccountFormController::Submission> ForgetPwdController::ownSubmission(const std::string& email,
                                                                                    const std::string& code) const {
  const std::string password = AccountFormCheck::trimmed(pwdInput->text());
  const std::string again = AccountFormCheck::trimmed(pwdAgainInput->text());
  // Comes first because newPasswordWarning expects text that is not empty.
  if (password.empty() || again.empty()) {
    warn("pwdHint");
    return std::nullopt;
  }
  if (password != again) {
    warn("pwdNotSame");
    return std::nullopt;
  }
  // Both entries are equal by now, so one is measured: "abc" twice gives "pwdTooShort", while
  // "abc" and "abd" already stopped at "pwdNotSame".
  if (const std::string warning = AccountFormCheck::newPasswordWarning(password); !warning.empty()) {
    warn(warning.c_str());
    return std::nullopt;
  }
  nlohmann::ordered_json body;
  body["username"] = email;
  body["newpassword"] = password;
  body["newpassword2"] = again;
  body["verifycode"] = code;
  return Submission{"api/email/app/retrievepwd", std::move(body), "forgetPwd", "modifySuccess"};
}

}  // namespace moravin
