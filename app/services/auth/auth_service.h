// Holds the one current Account, keeps it under "currnet_account" (the cookie in the
// desktop's secret storage, never in the stored text), signs out, and says which
// cookie and user id synchronisation speaks for. Holds the device tokens of e-mail
// sign-ins too, which a sign-out leaves where they are. Permanent service, registered first
// of all services; UI thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "framework/controller.h"
#include "framework/registry.h"
#include "services/auth/account.h"
#include "services/auth/account_generation.h"
#include "services/auth/device_tokens.h"
#include "services/auth/kept_cookie.h"

namespace moravin {

class Event;
class SecretStore;

class AuthService final : public Controller, public Registered<AuthService> {
 public:
  // Name of the account cookie in the secret storage.
  static constexpr const char* kCookieSecret = "account_cookie";
  // Account kind of a member of a shared account group.
  static constexpr const char* kShareUserType = "sub_share";

  // `secrets` and `bus` outlive the service.
  AuthService(SecretStore& secrets, Event& bus);

  [[nodiscard]] const std::optional<Account>& currentAccount() const { return currentAccount_; }
  // Holds `account`, stores its text under "currnet_account" and its cookie in the
  // secret storage (an empty cookie removes the stored one), then notifies listeners.
  // A sign-in (no cookie before, one now), a sign-out (the cookie emptied) or another
  // user (u_mid changed) advances the account generation first.
  void setCurrentAccount(Account account);

  // Which account requests speak for; see AccountGeneration. Advanced here at sign-in
  // and sign-out, and by SubAccountService at every private/group mode switch.
  [[nodiscard]] AccountGeneration& generation() { return generation_; }
  [[nodiscard]] const AccountGeneration& generation() const { return generation_; }

  // The device tokens of e-mail sign-ins, by address.
  [[nodiscard]] DeviceTokens& deviceTokens() { return deviceTokens_; }

  // Signed in while the current account's cookie is not empty.
  [[nodiscard]] bool isSignedIn() const { return currentAccount_ && currentAccount_->isSignedIn(); }

  // Reads the stored account once at start-up, without writing it back or notifying.
  // An empty text leaves no account; a text that is not a JSON object is ignored (and
  // kept as it is). A "cookie" member left by an older store is moved to the secret
  // storage and the text rewritten without it. A signed-in account is held only once
  // the secret storage answered with its cookie (unless setCurrentAccount() came
  // first); `loaded` runs then, at once when nothing had to be looked up.
  void loadAccount(std::function<void()> loaded = nullptr);

  // Signs out: the group is emptied, the account keeps its names with an empty cookie
  // and login type 0, data and sub-account state are released, and UserEvent logout is
  // fired. Nothing happens without a current account.
  void logout();

  // The cookie and user id that synchronisation speaks for: the group's in group mode
  // of a "sub_share" user, else the account's own; none when nothing is held.
  [[nodiscard]] std::optional<std::string> syncCookie() const;
  [[nodiscard]] std::optional<std::string> syncUMid() const;

  // The group's name for a "sub_share" user whose held group has one, else the
  // translated "Team Account".
  [[nodiscard]] std::string groupName() const;

  // Refreshes the user information (name, cookie, WeChat-follow flag, user type) from
  // the user host and merges it into the current account; a changed user type signs
  // out through SignOutRoute::signOut (the open editors stored first). Failures only log. `done` runs once the call finished,
  // whatever its outcome; a reply for an earlier account generation is dropped.
  // Without a signed-in account nothing is sent.
  void updateUserInfo(std::function<void()> done = nullptr);
  // Refreshes the bound sign-in methods from the account host into the current
  // account's bound list (stored again, listeners notified). Same rules as above.
  void updateUserBindInfo(std::function<void()> done = nullptr);

  // Releases the loaded day items, events and notes at sign-out (set by start-up).
  void setUninitCalendar(std::function<void()> uninitCalendar) { uninitCalendar_ = std::move(uninitCalendar); }

 private:
  // True for a "sub_share" user in group mode.
  [[nodiscard]] bool inGroupMode() const;

  void applyUserInfo(const std::optional<nlohmann::ordered_json>& payload);
  void applyUserBindInfo(const std::optional<nlohmann::ordered_json>& payload);
  void refreshAccount(const char* operation, const char* failureTag, std::string url,
                      void (AuthService::*apply)(const std::optional<nlohmann::ordered_json>&),
                      std::function<void()> done);

  SecretStore& secrets_;
  Event& bus_;
  AccountGeneration generation_;
  std::optional<Account> currentAccount_;
  KeptCookie cookie_;
  DeviceTokens deviceTokens_;
  std::uint64_t accountSets_ = 0;  // setCurrentAccount() calls: a load answered later is dropped
  std::function<void()> uninitCalendar_;
};

}  // namespace moravin
