/*
 * Supplies the e-mail form's part of a deletion and leaves the requests to the base class. The
 * address comes from the current account, empty without one, and both the code request and the
 * ownership step read it back from the field.
 */
#include "modules/mine/controllers/logoff_email_controller.h"

#include "modules/login/controllers/account_form_check.h"
#include "res/language/language_service.h"
#include "services/auth/auth_service.h"
#include "utils/toast_util.h"

namespace moravin {

void LogoffEmailController::onInit() {
  const AuthService* auth = AuthService::maybe();
  emailInput->setText(auth != nullptr && auth->currentAccount() ? auth->currentAccount()->email : "");
}

void LogoffEmailController::getVerifyCode(std::function<void(bool)> done) {
  sendVerifyCode("api/users/account/delete/email/code", emailInput->text(), std::move(done));
}

void LogoffEmailController::getLogoffAccount() {
  const std::string email = AccountFormCheck::trimmed(emailInput->text());
  const std::string code = AccountFormCheck::trimmed(codeInput->text());
  std::string warning = AccountFormCheck::emailWarning(email);
  // The address is judged first; once it passes, a code of only blanks trims to "" and gives this
  // hint.
  if (warning.empty() && code.empty()) warning = "verifyCodeHint";
  if (!warning.empty()) {
    ToastUtil::waring(LanguageService::tr(warning));
    return;
  }
  sendOwnership("api/users/account/delete/email", Json{{"email", email}, {"code", code}}, "getLogoffAccount");
}

}  // namespace moravin
