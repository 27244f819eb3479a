/*
 * Sends a new nickname and, once the request succeeds, brings the local account into line. The
 * field starts with the current nickname, or empty when there is no account.
 */
#include "modules/mine/controllers/modify_name_controller.h"

#include "modules/login/controllers/account_form_check.h"
#include "net/url_global.h"
#include "res/language/language_service.h"
#include "services/auth/auth_service.h"
#include "utils/toast_util.h"

namespace moravin {

void ModifyNameController::onInit() {
  const AuthService* auth = AuthService::maybe();
  nameInput->setText(auth != nullptr && auth->currentAccount() ? auth->currentAccount()->uNickname : "");
}

void ModifyNameController::modifyName() {
  const std::string name = AccountFormCheck::trimmed(nameInput->text());
  if (name.empty()) {
    ToastUtil::waring(LanguageService::tr("nicknameHint"));
    return;
  }
  Call call;
  call.url = UrlGlobal::getApiAccountHost() + "api/users/account/change/nickname";
  call.type = RequestType::post;
  call.data = Json{{"nickname", name}};
  call.errorTag = "modifyName";
  call.logName = "modifyName";
  send(std::move(call), [this, name](const std::optional<Json>&, bool open) {
    // Fetched again because the account may have changed or gone while the request ran.
    AuthService* auth = AuthService::maybe();
    if (auth != nullptr && auth->currentAccount()) {
      // A copy is edited and handed back whole, so both names change in one step.
      Account account = *auth->currentAccount();
      account.uFullname = name;
      account.uNickname = name;
      auth->setCurrentAccount(std::move(account));
    }
    ToastUtil::success(LanguageService::tr("modifySuccess"));
    // If the page closed meanwhile, the account is still updated and only this step is skipped.
    if (open) closePage();
  });
}

}  // namespace moravin
