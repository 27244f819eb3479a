/*
 * Supplies the registration form's own part of the shared account form: it checks nickname and
 * password, then packs them with the e-mail and code it is handed into one request.
 */
#include "modules/login/controllers/regist_controller.h"

#include "modules/login/controllers/account_form_check.h"
#include "res/language/language_service.h"

namespace moravin {

RegistController::RegistController() : AccountFormController("api/email/app/register/code") {}

// Stops at the first failed check, so one call warns about one field at most; nullopt then stands
// for no request.
std::optional<AccountFormController::Submission> RegistController::ownSubmission(const std::string& email,
                                                                                 const std::string& code) const {
  const std::string nickname = AccountFormCheck::trimmed(nicknameInput->text());
  if (nickname.empty()) {
    warn("nicknameHint");
    return std::nullopt;
  }
  // Spaces round the password are neither checked nor registered. The sign-in trims its password
  // too, so the same typing still matches.
  const std::string password = AccountFormCheck::trimmed(pwdInput->text());
  if (password.empty()) {
    warn("pwdHint");
    return std::nullopt;
  }
  if (const std::string warning = AccountFormCheck::newPasswordWarning(password); !warning.empty()) {
    warn(warning.c_str());
    return std::nullopt;
  }
  nlohmann::ordered_json body;
  body["email"] = email;
  body["password"] = password;
  body["nickname"] = nickname;
  body["verifycode"] = code;
  body["lang"] = LanguageService::getInstance().getZQLanguageCode();
  return Submission{"api/email/app/register", std::move(body), "regist", "registSuccess"};
}

}  // namespace moravin
