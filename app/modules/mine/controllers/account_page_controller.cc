/*
 * Sends requests for the account pages in a way that lets replies outlive the page that asked. The
 * screen callbacks, the open flag and the count of running requests sit behind shared pointers,
 * and each request's handlers hold copies of those pointers instead of this. A reply therefore
 * reads the flag as it is on arrival. Since setUi assigns into the same shared object, a running
 * request also sees callbacks that were set after it was sent.
 */
#include "modules/mine/controllers/account_page_controller.h"

#include "modules/login/controllers/account_form_check.h"
#include "net/http/base_client.h"
#include "net/url_global.h"
#include "res/language/language_service.h"
#include "services/auth/auth_service.h"
#include "services/auth/sign_out_route.h"
#include "utils/log_topic.h"
#include "utils/logger.h"
#include "utils/toast_util.h"

namespace moravin {

// Turns a Call into request options, moving its parts out one by one. Only url and type must still
// be intact at the end, where they are passed to the client.
void AccountPageController::send(Call call, std::function<void(const std::optional<Json>&, bool)> onSuccess,
                                 std::function<void(bool)> onFailure) {
  // Captured by value: the overlay and the toasts outlive a page closed meanwhile.
  auto ui = ui_;
  auto alive = alive_;
  auto pending = pending_;
  RequestOptions<> options;
  options.data = std::move(call.data);
  options.form = std::move(call.form);
  options.headers = std::move(call.headers);
  options.queryParameters = std::move(call.query);
  if (call.overlay) {
    options.onLoading = [ui] {
      if (ui->showLoading) ui->showLoading();
    };
  }
  const bool overlay = call.overlay;
  // The count drops and the overlay goes before onSuccess runs, so a handler that closes the page
  // or sends another request starts from a settled state.
  options.onSuccess = [ui, alive, pending, overlay, onSuccess = std::move(onSuccess)](std::optional<Json> payload) {
    --*pending;
    if (overlay && ui->dismissLoading) ui->dismissLoading();
    if (onSuccess) onSuccess(payload, *alive);
  };
  options.onError = [ui, alive, pending, overlay, tag = std::move(call.errorTag), logName = std::move(call.logName),
                     onFailure = std::move(onFailure)](std::int64_t result, std::int64_t errorid,
                                                       const std::string& errordesc) {
    --*pending;
    // An empty logName or errorTag silences that channel alone; with both empty a failure is
    // visible only to onFailure.
    if (!logName.empty()) {
      Logger::warning(log_topic::kAccount, "{} Failed: result:{}, errorid:{}, errordesc:{}", logName, result, errorid, errordesc);
    }
    if (!tag.empty()) ToastUtil::requestError(tag, errorid, errordesc);
    if (overlay && ui->dismissLoading) ui->dismissLoading();
    if (onFailure) onFailure(*alive);
  };
  // Counted before the request starts, so even an immediate reply finds its own unit to take away
  // and the count can't fall below zero.
  ++*pending;
  BaseClient::request(call.url, call.type, std::move(options));
}

void AccountPageController::sendVerifyCode(const std::string& path, const std::string& email,
                                           std::function<void(bool)> done) {
  const std::string address = AccountFormCheck::trimmed(email);
  // emailWarning answers with a translation key, empty when the address is acceptable. The open
  // flag isn't checked on this path because it runs inside the caller's own call.
  if (const std::string warning = AccountFormCheck::emailWarning(address); !warning.empty()) {
    ToastUtil::waring(LanguageService::tr(warning));
    if (done) done(false);
    return;
  }
  Call call;
  call.url = UrlGlobal::getApiAccountHost() + path;
  call.query = {{"email", address}, {"lang", LanguageService::getInstance().getZQLanguageCode()}};
  call.errorTag = "getVerifyCode";
  call.logName = "getVerifyCode";
  send(
      std::move(call),
      [done](const std::optional<Json>&, bool open) {
        ToastUtil::success(LanguageService::tr("verifyCodeSended"));
        if (open && done) done(true);
      },
      [done](bool open) {
        if (open && done) done(false);
      });
}

void AccountPageController::showLoading() const {
  if (ui_->showLoading) ui_->showLoading();
}

void AccountPageController::dismissLoading() const {
  if (ui_->dismissLoading) ui_->dismissLoading();
}

void AccountPageController::closePage() const {
  if (*alive_ && ui_->close) ui_->close();
}

// The closure holds the shared Ui and not this, so callers may keep it past the controller's end.
// Editors are stored first, before logout changes the account they belong to.
std::function<void()> AccountPageController::signOutToLogin() const {
  return [ui = ui_] {
    // The editors still open under the account's dialogs close with them.
    SignOutRoute::storeEditors();
    if (AuthService* auth = AuthService::maybe()) auth->logout();
    if (ui->toLogin) ui->toLogin();
  };
}

// Flips the flag that every running request shares, so their handlers get open as false from now
// on. An override has to call this version too, or late replies would still reach into the page.
void AccountPageController::onClose() { *alive_ = false; }

}  // namespace moravin
