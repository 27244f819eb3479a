/*
 * Checks the three password fields, sends the old and new passwords and closes the form on
 * success. The first failed check decides the warning and stops before a request is built; the
 * repeat is compared here and not sent.
 */
#include "modules/mine/controllers/modify_pwd_controller.h"

#include "modules/login/controllers/account_form_check.h"
#include "net/url_global.h"
#include "res/language/language_service.h"
#include "utils/toast_util.h"

namespace moravin {

void ModifyPwdController::modifyPwd() {
  const std::string oldPwd = AccountFormCheck::trimmed(oldPwdInput->text());
  const std::string newPwd = AccountFormCheck::trimmed(newPwdInput->text());
  const std::string again = AccountFormCheck::trimmed(againPwdInput->text());
  // Old "a", new "b1" and repeat "b2" give pwdNotSame; the rules for a new password are asked only
  // once new and repeat match, and an empty result means the form may go.
  const std::string warning = oldPwd.empty()    ? "pwdOldHint"
                              : newPwd.empty()  ? "pwdNewHint"
                              : again.empty()   ? "pwdAgainHint"
                              : newPwd != again ? "pwdNotSame"
                                                : AccountFormCheck::newPasswordWarning(newPwd);
  if (!warning.empty()) {
    ToastUtil::waring(LanguageService::tr(warning));
    return;
  }
  Call call;
  call.url = UrlGlobal::getApiAccountHost() + "api/users/account/change/password";
  call.type = RequestType::post;
  call.data = Json{{"oldpassword", oldPwd}, {"password", newPwd}};
  call.errorTag = LanguageService::tr("modifyPwdError");
  call.logName = "modifyPwd";
  send(std::move(call), [this](const std::optional<Json>&, bool open) {
    ToastUtil::success(LanguageService::tr("modifySuccess"));
    if (open) closePage();
  });
}

void ModifyPwdController::onClose() {
  // The passwords leave memory with the form.
  oldPwdInput->clear();
  newPwdInput->clear();
  againPwdInput->clear();
  AccountPageController::onClose();
}

}  // namespace moravin
