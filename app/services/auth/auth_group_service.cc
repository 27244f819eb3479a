#include "services/auth/auth_group_service.h"

#include "services/auth/secret_store.h"
#include "storage/shared_pref/shared_pref.h"
#include "utils/logger.h"

namespace moravin {
namespace {
constexpr std::string_view kTopic = "auth";
}  // namespace

AuthGroupService::AuthGroupService(SecretStore& secrets) : secrets_(secrets) {}

std::string AuthGroupService::groupAccount() const {
  return SharedPref::box().getOr<std::string>(kGroupAccount, "");
}

void AuthGroupService::setGroupAccount(const std::string& text) { SharedPref::box().write(kGroupAccount, text); }

void AuthGroupService::keepCookie(const std::string& cookie) {
  if (keptCookie_ && *keptCookie_ == cookie) return;  // spare the keyring a round trip
  if (cookie.empty()) {
    secrets_.remove(kCookieSecret);
  } else {
    secrets_.store(kCookieSecret, cookie);
  }
  keptCookie_ = cookie;
}

void AuthGroupService::setAccountGroup(std::optional<AccountGroup> group) {
  accountGroup_ = std::move(group);
  if (accountGroup_) {
    keepCookie(accountGroup_->groupCookie);
    setGroupAccount(accountGroup_->toJson().dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
  } else {
    keepCookie({});
    setGroupAccount({});
  }
}

void AuthGroupService::loadAccountGroup() {
  const std::string text = groupAccount();
  if (text.empty()) return;
  auto stored = nlohmann::ordered_json::parse(text, nullptr, /*allow_exceptions=*/false);
  if (!stored.is_object()) {
    Logger::warning(kTopic, "stored group is not a JSON object; ignored");
    return;
  }
  AccountGroup group = AccountGroup::fromLocalJson(stored);
  if (stored.contains("group_cookie")) {
    // An older store kept the cookie in clear: move it to the secret storage and
    // rewrite the text without it (with no secret storage it lives for this run only).
    keepCookie(group.groupCookie);
    stored.erase("group_cookie");
    setGroupAccount(stored.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
    Logger::info(kTopic, "group cookie moved out of the key-value store");
  } else {
    group.groupCookie = secrets_.lookup(kCookieSecret).value_or("");
    keptCookie_ = group.groupCookie;
  }
  accountGroup_ = std::move(group);
}

void AuthGroupService::groupLogout() {
  if (!accountGroup_) return;
  AccountGroup emptied;  // every text empty, type 0
  setAccountGroup(emptied);
}

}  // namespace moravin
