/*
 * Runs two requests over the same fields and overlay: getVerifyCode checks the address and asks
 * for a code by GET, while submit checks the address, the code and then the derived form's fields,
 * and posts what ownSubmission returns. Each reply shows its toast first and tests the alive flag
 * before it touches the controller. The busy flag covers submit alone; a code request neither sets
 * nor tests it.
 */
#include "modules/login/controllers/account_form_controller.h"

#include "modules/login/controllers/account_form_check.h"
#include "net/http/base_client.h"
#include "net/url_global.h"
#include "res/language/language_service.h"
#include "utils/logger.h"
#include "utils/toast_util.h"

namespace moravin {
namespace {
constexpr const char* kTopic = "account-form";
}

AccountFormController::AccountFormController(std::string codePath) : codePath_(std::move(codePath)) {}

// ownFields is pure virtual here, so this must run while the derived form still exists, not from
// the base destructor.
void AccountFormController::onClose() {
  emailInput->clear();
  codeInput->clear();
  for (TextEditingController* field : ownFields()) field->clear();
  *alive_ = false;
}

void AccountFormController::warn(const char* key) const {
  Logger::info(kTopic, "not sent: {}", key);
  ToastUtil::waring(LanguageService::tr(key));
}

void AccountFormController::getVerifyCode(std::function<void(bool)> answer) {
  const std::string email = AccountFormCheck::trimmed(emailInput->text());
  if (const std::string warning = AccountFormCheck::emailWarning(email); !warning.empty()) {
    warn(warning.c_str());
    if (answer) answer(false);
    return;
  }
  // The callbacks share ownership of the flag, so it can be read after the controller is gone;
  // `this` may be used only while it is true.
  auto alive = alive_;
  // The answer is shared by both outcomes and runs once.
  auto reply = std::make_shared<std::function<void(bool)>>(std::move(answer));
  RequestOptions<> options;
  options.queryParameters = {{"email", email}, {"lang", LanguageService::getInstance().getZQLanguageCode()}};
  options.onLoading = [this, alive] {
    if (*alive && ui_.showLoading) ui_.showLoading();
  };
  options.onSuccess = [this, alive, reply](std::optional<nlohmann::ordered_json>) {
    ToastUtil::success(LanguageService::tr("verifyCodeSended"));
    // Once the form has closed, the answer is not run at all, so a caller must not wait on it.
    if (!*alive) return;
    if (ui_.dismissLoading) ui_.dismissLoading();
    if (*reply) (*reply)(true);
  };
  options.onError = [this, alive, reply](std::int64_t, std::int64_t errorid, const std::string& errordesc) {
    ToastUtil::requestError("getVerifyCode", errorid, errordesc);
    if (!*alive) return;
    if (ui_.dismissLoading) ui_.dismissLoading();
    if (*reply) (*reply)(false);
  };
  BaseClient::request(UrlGlobal::getApiAccountHost() + codePath_, RequestType::get, std::move(options));
}

void AccountFormController::submit() {
  const std::string email = AccountFormCheck::trimmed(emailInput->text());
  if (const std::string warning = AccountFormCheck::emailWarning(email); !warning.empty()) {
    warn(warning.c_str());
    return;
  }
  const std::string code = AccountFormCheck::trimmed(codeInput->text());
  if (code.empty()) {
    warn("verifyCodeHint");
    return;
  }
  std::optional<Submission> submission = ownSubmission(email, code);
  if (!submission) return;
  // Tested after the checks: a second press during a request still warns about a bad field, but
  // sends nothing.
  if (busy_) return;
  // Both outcomes must reset this, or the open form could not be sent again.
  busy_ = true;
  auto alive = alive_;
  RequestOptions<> options;
  // Only the body is moved out; the key, tag and path are still read from the submission below.
  options.data = std::move(submission->body);
  options.onLoading = [this, alive] {
    if (*alive && ui_.showLoading) ui_.showLoading();
  };
  // The key is captured as a bare pointer, so a form must supply text that outlives the reply,
  // such as a literal.
  options.onSuccess = [this, alive, successKey = submission->successKey,
                       tag = submission->tag](std::optional<nlohmann::ordered_json>) {
    Logger::info(kTopic, "{} done", tag);
    ToastUtil::success(LanguageService::tr(successKey));
    if (!*alive) return;
    busy_ = false;
    if (ui_.dismissLoading) ui_.dismissLoading();
    // The form goes once the overlay has gone.
    if (ui_.close) ui_.close();
  };
  options.onError = [this, alive, tag = submission->tag](std::int64_t, std::int64_t errorid,
                                                        const std::string& errordesc) {
    ToastUtil::requestError(tag, errorid, errordesc);
    if (!*alive) return;
    // The fields keep their text after a failure, so the form can be corrected and sent again.
    busy_ = false;
    if (ui_.dismissLoading) ui_.dismissLoading();
  };
  BaseClient::request(UrlGlobal::getApiAccountHost() + submission->path, RequestType::post, std::move(options));
}

}  // namespace moravin
