#include "modules/login/controllers/forget_pwd_controller.h"

#include "modules/login/controllers/account_form_check.h"

namespace moravin {

ForgetPwdController::ForgetPwdController() : AccountFormController("api/email/app/retrievepwd/code") {}

void ForgetPwdController::forgetPwd() {
  std::string email;
  std::string code;
  if (!checkEmailAndCode(email, code)) return;
  const std::string password = AccountFormCheck::trimmed(pwdInput->text());
  const std::string again = AccountFormCheck::trimmed(pwdAgainInput->text());
  if (password.empty() || again.empty()) {
    warn("pwdHint");
    return;
  }
  if (password != again) {
    warn("pwdNotSame");
    return;
  }
  nlohmann::ordered_json body;
  body["username"] = email;
  body["newpassword"] = password;
  body["newpassword2"] = again;
  body["verifycode"] = code;
  submit("api/email/app/retrievepwd", std::move(body), "forgetPwd", "modifySuccess");
}

}  // namespace moravin
