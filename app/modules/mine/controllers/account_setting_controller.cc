/*
 * Serves the account tab with values read fresh from the current account and sends its two
 * requests, avatar upload and logout. The static readers hold no state and return an empty result
 * when there is no account service or no account. The avatar's address combines the account's
 * picture with a timestamp from the sync service, so a change there is what makes the new picture
 * load. Account changes reach the page through the signal connected in onInit.
 */
#include "modules/mine/controllers/account_setting_controller.h"

#include "net/url_global.h"
#include "services/auth/auth_service.h"
#include "services/sync/sync_config_service.h"
#include "utils/log_topic.h"
#include "utils/logger.h"
#include "utils/toast_util.h"

namespace moravin {

namespace {
constexpr const char* kAvatarKey = "user_avatar";
}  // namespace

AccountSettingController::AccountSettingController(ImagePicker picker) : picker_(std::move(picker)) {}

void AccountSettingController::onInit() {
  AuthService* auth = AuthService::maybe();
  // Without the service there is nothing to refresh or listen to, and the tab shows the readers'
  // empty values.
  if (auth == nullptr) return;
  auth->updateUserBindInfo();
  lifetime().add(auth->signalUpdate().connect([this] { update(); }));
}

// With timestamp 7, "a.png" becomes "a.png?configts=7" and "a.png?w=80" becomes
// "a.png?w=80&configts=7".
std::string AccountSettingController::avatarUrl(const Account* account, std::int64_t avatarTs) {
  if (account == nullptr || account->cookie.empty() || account->uAvatar.empty()) return {};
  // An address that has a query already takes the timestamp as one more parameter.
  const char* joiner = account->uAvatar.find('?') == std::string::npos ? "?" : "&";
  return account->uAvatar + joiner + "configts=" + std::to_string(avatarTs);
}

std::string AccountSettingController::currentAvatarUrl() {
  const AuthService* auth = AuthService::maybe();
  if (auth == nullptr || !auth->currentAccount()) return {};
  return avatarUrl(&*auth->currentAccount(), SyncConfigService::getLastConfigKeyTs(kAvatarKey));
}

std::string AccountSettingController::currentCookie() {
  const AuthService* auth = AuthService::maybe();
  return auth != nullptr && auth->currentAccount() ? auth->currentAccount()->cookie : std::string();
}

std::optional<UserBind> AccountSettingController::getUserBind(int loginType) {
  const AuthService* auth = AuthService::maybe();
  if (auth == nullptr || !auth->currentAccount()) return std::nullopt;
  for (const UserBind& bind : auth->currentAccount()->bindList) {
    if (bind.type == loginType) return bind;
  }
  return std::nullopt;
}

std::string AccountSettingController::userId() {
  const AuthService* auth = AuthService::maybe();
  return auth != nullptr && auth->currentAccount() ? auth->currentAccount()->uMid : std::string();
}

std::optional<std::string> AccountSettingController::selectImage() const {
  // A missing picker looks the same as a cancelled one, so avatarSelect needs just one test for
  // both.
  return picker_ ? picker_() : std::nullopt;
}

void AccountSettingController::avatarSelect() {
  const std::optional<std::string> path = selectImage();
  if (!path || path->empty()) return;
  uploadAvatar(*path);
}

void AccountSettingController::uploadAvatar(const std::string& path) {
  MultipartForm form;
  std::string error;
  // The file is attached before any request exists. A failure here never reaches send, so no
  // overlay appears and the toast has to be raised by hand; the detailed reason goes to the log
  // only.
  if (!form.addFileFromPath("avatar", path, error)) {
    Logger::warning(log_topic::kAccount, "uploadAvatar not sent: {}", error);
    ToastUtil::requestError("uploadAvatar", 0, "");
    return;
  }
  Call call;
  call.url = UrlGlobal::getApiAccountHost() + "api/users/account/change/avatar";
  call.type = RequestType::post;
  call.form = std::move(form);
  call.errorTag = "uploadAvatar";
  call.logName = "uploadAvatar";
  // Success changes nothing at once: the configuration sync brings the new timestamp.
  send(std::move(call), nullptr);
}

// No errorTag is set, so a failed request is logged without a toast. Type keeps its default, get.
void AccountSettingController::logout() {
  Call call;
  call.url = UrlGlobal::getApiAccountHost() + "api/users/account/logout";
  call.logName = "logout";
  // One closure serves both outcomes, so an unreachable server can't keep the user signed in
  // locally. It ignores the open flag because signing out doesn't depend on this page.
  auto signOut = signOutToLogin();
  send(std::move(call), [signOut](const std::optional<Json>&, bool) { signOut(); },
       [signOut](bool) { signOut(); });
}

}  // namespace moravin
