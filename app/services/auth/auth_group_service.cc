/*
 * Keeps the group sign-in in three places that have to agree: the held AccountGroup, its text in
 * SharedPref and its cookie in the secret storage. setAccountGroup() updates all three, while
 * loadAccountGroup() rebuilds the held group from the other two and may finish later, in a
 * callback. groupLogin() only fetches a group and stores nothing itself.
 */
#include "services/auth/auth_group_service.h"

#include <utility>

#include "net/http/base_client.h"
#include "net/url_global.h"
#include "res/language/language_service.h"
#include "services/auth/account.h"
#include "services/auth/secret_store.h"
#include "storage/shared_pref/shared_pref.h"
#include "utils/log_topic.h"
#include "utils/logger.h"
#include "utils/toast_util.h"

namespace moravin {
AuthGroupService::AuthGroupService(SecretStore& secrets) : secrets_(secrets), cookie_(secrets, kCookieSecret) {}

std::string AuthGroupService::groupAccount() const {
  return SharedPref::box().getOr<std::string>(kGroupAccount, "");
}

void AuthGroupService::setGroupAccount(const std::string& text) { SharedPref::box().write(kGroupAccount, text); }

void AuthGroupService::setAccountGroup(std::optional<AccountGroup> group) {
  // Counted on every call, clearing included, so that a cookie lookup still under way sees that
  // its group is out of date.
  ++groupSets_;
  accountGroup_ = std::move(group);
  if (accountGroup_) {
    cookie_.keep(accountGroup_->groupId, accountGroup_->groupCookie);
    // With the replace handler, invalid UTF-8 in a name is written as a replacement character; the
    // default handler would throw.
    setGroupAccount(accountGroup_->toJson().dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
  } else {
    cookie_.keep({}, {});
    setGroupAccount({});
  }
}

void AuthGroupService::loadAccountGroup() {
  secrets_.finishPendingRemovals();
  const std::string text = groupAccount();
  if (text.empty()) return;
  // Unparsable text gives a discarded value instead of an exception, and the object test below
  // catches it. The ordered type keeps the key order if the text is rewritten.
  auto stored = nlohmann::ordered_json::parse(text, nullptr, /*allow_exceptions=*/false);
  if (!stored.is_object()) {
    Logger::warning(log_topic::kAuth, "stored group is not a JSON object; ignored");
    return;
  }
  AccountGroup group = AccountGroup::fromLocalJson(stored);
  if (stored.contains("group_cookie")) {
    // An older store kept the cookie in clear: move it to the secret storage and
    // rewrite the text without it (with no secret storage it lives for this run only).
    if (!accountSignedInWhenStored()) group.groupCookie.clear();
    // The cookie is handed over before the text loses it. The text is then written directly, not
    // through setAccountGroup(), so its other members survive as they were.
    cookie_.keep(group.groupId, group.groupCookie);
    stored.erase("group_cookie");
    setGroupAccount(stored.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
    Logger::info(log_topic::kAuth, "group cookie moved out of the key-value store");
  } else if (!group.groupId.empty() && accountSignedInWhenStored()) {
    // Only the item of this group counts, and only while its member is signed in.
    const std::uint64_t setsBefore = groupSets_;
    // Copied because group is moved into the callback within the same call, where the order of
    // evaluating the arguments is not fixed.
    const std::string owner = group.groupId;
    // Set before the lookup, so that even an answer arriving during the call finds it set and can
    // clear it.
    loading_ = true;
    cookie_.lookup(owner, lifetime().wrap<std::string>([this, group = std::move(group), setsBefore](std::string cookie) {
      // A group set meanwhile (a group sign-in) is newer than the stored one.
      if (groupSets_ == setsBefore) {
        accountGroup_ = group;
        accountGroup_->groupCookie = std::move(cookie);
      }
      // Cleared before the waiting functions run, so one that calls whenLoaded() again runs at
      // once. The list is emptied first and cannot change while it is walked.
      loading_ = false;
      for (auto& fn : std::exchange(whenLoaded_, {})) fn();
    }));
    return;
  }
  // Reached when no lookup is needed: the cookie came from the text, the group id is empty or the
  // account is signed out.
  accountGroup_ = std::move(group);
}

void AuthGroupService::whenLoaded(std::function<void()> fn) {
  if (!fn) return;
  if (loading_) {
    whenLoaded_.push_back(std::move(fn));
  } else {
    fn();
  }
}

void AuthGroupService::groupLogin(const Account& account, std::function<void(AccountGroup)> onLoggedIn,
                                  std::function<void()> done) {
  auto fail = [](std::int64_t result, std::int64_t errorid, const std::string& errordesc) {
    Logger::warning(log_topic::kAuth, "groupLogin Failed: result:{}, errorid:{}, errordesc:{}", result, errorid, errordesc);
    ToastUtil::requestError("groupLogin", errorid, errordesc);
  };
  RequestOptions<> options;
  // The account's own cookie: set here, so no token is added.
  options.headers.emplace_back("cookie", account.cookie);
  options.cancellable = lifetime().cancellable();
  options.onSuccess = [fail, onLoggedIn = std::move(onLoggedIn)](std::optional<nlohmann::ordered_json> payload) {
    // A missing payload, a non-object and a cookie that does not decode all end in the same parse
    // error.
    std::optional<AccountGroup> group = payload && payload->is_object() ? AccountGroup::fromJson(*payload) : std::nullopt;
    if (!group) {
      fail(0, 0, LanguageService::tr("parseDataError"));
      return;
    }
    if (onLoggedIn) onLoggedIn(std::move(*group));
  };
  options.onError = fail;
  options.onComplete = std::move(done);
  BaseClient::request(UrlGlobal::getApiAccountHost() + "api/groups/" + UrlGlobal::encodeComponent(account.groupId) +
                          "/user/app/login",
                      RequestType::post, std::move(options));
}

bool AuthGroupService::accountSignedInWhenStored() {
  const auto account =
      nlohmann::json::parse(SharedPref::getCurrentAccount(), nullptr, /*allow_exceptions=*/false);
  return account.is_object() && Account::fromLocalJson(account).loginType != 0;
}

void AuthGroupService::groupLogout() {
  if (!accountGroup_) return;
  // An emptied group is held rather than none, so accountGroup() still has a value afterwards. The
  // next load finds an empty group id, skips the lookup and holds the emptied group again.
  AccountGroup emptied;  // every text empty, type 0
  setAccountGroup(emptied);
}

}  // namespace moravin
