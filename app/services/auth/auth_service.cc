/*
 * Keeps the current account in memory in step with its two stored halves, the JSON text in
 * SharedPref and the cookie in the secret storage. logout() and the server refreshes change it
 * through setCurrentAccount(), while loadAccount() fills it directly at start-up. Both refreshes
 * run through refreshAccount(), which ties a reply to the account generation it was sent for, so a
 * late one can't alter another account. syncCookie() and syncUMid() take the same branch between
 * account and group, so the pair they give belongs together.
 */
#include "services/auth/auth_service.h"

#include "framework/event.h"
#include "net/http/base_client.h"
#include "net/url_global.h"
#include "res/language/language_service.h"
#include "services/auth/auth_group_service.h"
#include "services/auth/secret_store.h"
#include "services/auth/sign_out_route.h"
#include "services/auth/sub_account_service.h"
#include "services/auth/user_event.h"
#include "storage/shared_pref/shared_pref.h"
#include "utils/log_topic.h"
#include "utils/logger.h"

namespace moravin {
namespace {


// Bytes that are not valid UTF-8 become the replacement character; the default handler would throw
// on them and the account text would not be written.
std::string dumpStored(const nlohmann::ordered_json& json) {
  return json.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace

AuthService::AuthService(SecretStore& secrets, Event& bus)
    : secrets_(secrets), bus_(bus), cookie_(secrets, kCookieSecret), deviceTokens_(secrets) {}

void AuthService::setCurrentAccount(Account account) {
  // Both comparisons need the old account, so they come before the move below. A new cookie for
  // the same signed-in uMid leaves the generation alone, as does one signed-out account replacing
  // another; requests under way then stay valid.
  const bool wasSignedIn = isSignedIn();
  const bool otherUser = currentAccount_ && currentAccount_->uMid != account.uMid;
  if (wasSignedIn != account.isSignedIn() || (account.isSignedIn() && otherUser)) generation_.advance();
  // Counted on every call, even without a change, so that a look-up begun by loadAccount() can
  // tell that its stored account is outdated.
  ++accountSets_;
  currentAccount_ = std::move(account);
  cookie_.keep(currentAccount_->uMid, currentAccount_->cookie);
  SharedPref::setCurrentAccount(dumpStored(currentAccount_->toJson()));
  // Listeners come last: by now the held account, the cookie request and the stored text agree.
  update();
}

// Sets currentAccount_ without setCurrentAccount(), so neither the generation nor accountSets_
// moves. Empty and unreadable texts also end in `answer`, so `loaded` still runs for them.
void AuthService::loadAccount(std::function<void()> loaded) {
  const auto answer = [loaded = std::move(loaded)] {
    if (loaded) loaded();
  };
  // A sign-out whose keyring removal failed is finished before anything is looked up.
  secrets_.finishPendingRemovals();
  const std::string text = SharedPref::getCurrentAccount();
  if (text.empty()) return answer();
  // Malformed text gives a discarded value instead of an exception; that is no object either, so
  // the check below covers both cases.
  auto stored = nlohmann::ordered_json::parse(text, nullptr, /*allow_exceptions=*/false);
  if (!stored.is_object()) {
    Logger::warning(log_topic::kAuth, "stored account is not a JSON object; ignored");
    return answer();
  }
  Account account = Account::fromLocalJson(stored);
  if (account.loginType == 0) {
    // Signed out: whatever the keyring still holds belongs to no one here.
    account.cookie.clear();
  }
  if (stored.contains("cookie")) {
    // An older store kept the cookie in clear: move it to the secret storage and
    // rewrite the text without it (with no secret storage it lives for this run only).
    cookie_.keep(account.uMid, account.cookie);
    stored.erase("cookie");
    SharedPref::setCurrentAccount(dumpStored(stored));
    Logger::info(log_topic::kAuth, "account cookie moved out of the key-value store");
  } else if (account.loginType != 0) {
    // Only the item of this user counts: another account's cookie is never attached.
    const std::uint64_t setsBefore = accountSets_;
    // A copy, because the capture below moves `account` away and a reference to its uMid would
    // then name a moved-from string.
    const std::string owner = account.uMid;
    cookie_.lookup(owner, lifetime().wrap<std::string>([this, account = std::move(account), setsBefore,
                                                        answer](std::string cookie) {
      // An account set meanwhile (a sign-in) is newer than the stored one.
      if (accountSets_ == setsBefore) {
        // If the keyring had nothing, the cookie is empty and the account is held but isSignedIn()
        // is false.
        currentAccount_ = account;
        currentAccount_->cookie = std::move(cookie);
      }
      answer();
    }));
    return;
  }
  // Reached by a signed-out account, or by one whose cookie was still in the text; neither needs a
  // look-up.
  currentAccount_ = std::move(account);
  answer();
}

void AuthService::logout() {
  if (!currentAccount_) return;
  if (auto* groups = AuthGroupService::maybe()) groups->groupLogout();
  // Works on a copy: setCurrentAccount() compares with the held account, and clearing that one in
  // place would hide the sign-out and leave the generation unchanged.
  Account account = *currentAccount_;
  account.cookie.clear();
  account.loginType = 0;
  setCurrentAccount(std::move(account));
  if (uninitCalendar_) uninitCalendar_();
  if (auto* subs = SubAccountService::maybe()) subs->uninitSubAccountService();
  // Fired last, so handlers already find the signed-out account and the released calendar and
  // sub-account state.
  bus_.fire(UserEvent{UserEventState::logout});
}

void AuthService::updateUserInfo(std::function<void()> done) {
  refreshAccount("updateUserInfo", "UpdateUserInfo", UrlGlobal::getApiUserHost() + "api/user/info",
                 &AuthService::applyUserInfo, std::move(done));
}

// One refresh request of the signed-in account: its reply is applied only while the account it
// was sent for is still the current one; a failure is only logged.
void AuthService::refreshAccount(const char* operation, const char* failureTag, std::string url,
                                 void (AuthService::*apply)(const std::optional<nlohmann::ordered_json>&),
                                 std::function<void()> done) {
  if (!isSignedIn()) {
    Logger::debug(log_topic::kAuth, "{}: not signed in, nothing to refresh", operation);
    if (done) done();
    return;
  }
  // If generation 4 is current now and a sign-out advances it before the reply comes, isCurrent(4)
  // fails and the reply is dropped.
  const std::uint64_t sentFor = generation_.value();
  RequestOptions<> options;
  options.cancellable = lifetime().cancellable();
  // `operation` and `failureTag` are captured as bare pointers and must outlive the request; both
  // callers pass string literals.
  options.onSuccess = [this, sentFor, operation, apply](std::optional<nlohmann::ordered_json> payload) {
    if (!generation_.isCurrent(sentFor)) {
      Logger::info(log_topic::kAuth, "{}: reply for an earlier account dropped", operation);
      return;
    }
    (this->*apply)(payload);
  };
  options.onError = [failureTag](std::int64_t result, std::int64_t errorid, const std::string& errordesc) {
    Logger::warning(log_topic::kAuth, "{} Failed: result:{}, errorid:{}, errordesc:{}", failureTag, result, errorid, errordesc);
  };
  options.onComplete = std::move(done);
  BaseClient::request(url, RequestType::get, std::move(options));
}

void AuthService::applyUserInfo(const std::optional<nlohmann::ordered_json>& payload) {
  if (!currentAccount_) return;
  // Points into `payload`, so it is valid only during this call. A missing payload, a non-object
  // or an absent "info" all end as null and leave the account unchanged.
  const auto* infoJson = payload && payload->is_object() && payload->contains("info") ? &payload->at("info") : nullptr;
  const std::optional<UserInfo> info = infoJson != nullptr ? UserInfo::fromJson(*infoJson) : std::nullopt;
  if (!info) {
    Logger::warning(log_topic::kAuth, "updateUserInfo: the reply holds no readable user information; account unchanged");
    return;
  }
  Account account = *currentAccount_;
  const bool typeChanged = account.updateUserInfo(*info);
  // Stored before the sign-out below, which then starts from the refreshed account.
  setCurrentAccount(std::move(account));
  if (typeChanged) {
    Logger::info(log_topic::kAuth, "user type changed: signing out");
    // As every sign-out the user did not ask for: the open editors are stored into this
    // account before it goes.
    SignOutRoute::signOut();
  }
}

void AuthService::updateUserBindInfo(std::function<void()> done) {
  refreshAccount("updateUserBindInfo", "updateUserBindInfo", UrlGlobal::getApiAccountHost() + "api/users/account/info",
                 &AuthService::applyUserBindInfo, std::move(done));
}

void AuthService::applyUserBindInfo(const std::optional<nlohmann::ordered_json>& payload) {
  if (!currentAccount_) return;
  // Here the whole payload is the user information, not an "info" member as in applyUserInfo().
  const std::optional<UserInfo> info = payload ? UserInfo::fromJson(*payload) : std::nullopt;
  if (!info) {
    Logger::warning(log_topic::kAuth, "updateUserBindInfo: the reply holds no readable payload; account unchanged");
    return;
  }
  Account account = *currentAccount_;
  account.updateUserBindInfo(*info);
  setCurrentAccount(std::move(account));
}

bool AuthService::inGroupMode() const {
  if (!currentAccount_ || currentAccount_->userType != kShareUserType) return false;
  // An unset preference reads as false, so a "sub_share" user is in group mode until the private
  // account is chosen.
  return !SharedPref::box().getOr<bool>(SubAccountService::kShowPrivateAccount, false);
}

std::optional<std::string> AuthService::syncCookie() const {
  if (inGroupMode()) {
    const auto* groups = AuthGroupService::maybe();
    // Without a held group there is no answer, rather than the member's own cookie, which would
    // make synchronisation speak for the wrong account.
    if (!groups || !groups->accountGroup()) return std::nullopt;
    return groups->accountGroup()->groupCookie;
  }
  if (!currentAccount_) return std::nullopt;
  // After a sign-out this is an empty string, not nullopt, since the account is still held;
  // callers have to check for both.
  return currentAccount_->cookie;
}

std::optional<std::string> AuthService::syncUMid() const {
  if (inGroupMode()) {
    const auto* groups = AuthGroupService::maybe();
    if (!groups || !groups->accountGroup()) return std::nullopt;
    // The group is spoken for by its administrator's id, the counterpart of groupCookie above.
    return groups->accountGroup()->adminUmid;
  }
  if (!currentAccount_) return std::nullopt;
  return currentAccount_->uMid;
}


std::string AuthService::groupName() const {
  // Tests the user type and not inGroupMode(), so the group's name also shows while the private
  // account is chosen.
  if (currentAccount_ && currentAccount_->userType == kShareUserType) {
    const auto* groups = AuthGroupService::maybe();
    if (groups && groups->accountGroup() && !groups->accountGroup()->groupName.empty()) {
      return groups->accountGroup()->groupName;
    }
  }
  return LanguageService::tr("subAccountTeam");
}

}  // namespace moravin
