/*
 * Checks the e-mail binding form, sends it, and closes the dialog once the server accepts. The
 * code request and the binding are separate calls that both read the address field at the time
 * they run.
 */
#include "modules/mine/controllers/bind_email_controller.h"

#include "modules/login/controllers/account_form_check.h"
#include "net/url_global.h"
#include "res/language/language_service.h"
#include "services/auth/auth_service.h"
#include "utils/toast_util.h"

namespace moravin {

void BindEmailController::getVerifyCode(std::function<void(bool)> done) {
  sendVerifyCode("api/users/bind/email/code", emailInput->text(), std::move(done));
}

void BindEmailController::bindEmail() {
  const std::string email = AccountFormCheck::trimmed(emailInput->text());
  const std::string code = AccountFormCheck::trimmed(codeInput->text());
  const std::string password = AccountFormCheck::trimmed(pwdInput->text());
  // The first problem found decides the single warning: a valid address with both code and
  // password empty gives "verifyCodeHint", and the password is not mentioned until the code is
  // filled in.
  std::string warning = AccountFormCheck::emailWarning(email);
  if (warning.empty() && code.empty()) warning = "verifyCodeHint";
  if (warning.empty() && password.empty()) warning = "pwdHint";
  if (!warning.empty()) {
    ToastUtil::waring(LanguageService::tr(warning));
    return;
  }
  Call call;
  call.url = UrlGlobal::getApiAccountHost() + "api/users/bind/email";
  call.type = RequestType::post;
  // The form has one password field, so the repeated password the server receives is the same
  // value.
  call.data = Json{{"email", email},
                   {"password", password},
                   {"rpassword", password},
                   {"code", code},
                   {"lang", LanguageService::getInstance().getZQLanguageCode()}};
  call.errorTag = "bindEmail";
  call.logName = "bindEmail";
  send(std::move(call), [this](const std::optional<Json>&, bool open) {
    ToastUtil::success(LanguageService::tr("bindSuccess"));
    if (AuthService* auth = AuthService::maybe()) auth->updateUserBindInfo();
    // The only use of this in the reply, hence behind the open flag.
    if (open) closePage();
  });
}

// The inputs are shared objects that others may hold beyond the dialog, so password and code are
// emptied explicitly. The address is kept.
void BindEmailController::onClose() {
  pwdInput->clear();
  codeInput->clear();
  AccountPageController::onClose();
}

}  // namespace moravin
