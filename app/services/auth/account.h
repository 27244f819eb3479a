// The signed-in account as the application keeps it. Plain value. The cookie is a
// secret: the local JSON form never holds it (AuthService keeps it in the desktop's
// secret storage); a user counts as signed in while the cookie is not empty.
#pragma once

#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "services/auth/user_bind.h"
#include "services/auth/user_info.h"

namespace moravin {

struct Account {
  std::string email;             // typed at e-mail sign-in
  int loginType = 0;             // 0 none (signed out), 1 e-mail, 2 WeChat, 3 Google, 4 Apple
  std::string uMid;              // the user's id on the service; owner of synced records
  std::string uName;             // login name; "oauth:google:"/"oauth:apple:" prefixed for those
  std::string uFullname;
  std::string uNickname;
  int uType = 0;                 // stored, not interpreted
  std::string uAvatar;
  std::string cookie;            // ";"-separated name=value pairs
  std::string notificationHost;  // https base address of the notification socket host
  std::string groupId;
  bool groupAdmin = false;
  bool isWechatsub = false;
  std::string userType;          // "sub_share": member of a shared account group
  std::vector<UserBind> bindList;  // never stored

  [[nodiscard]] bool isSignedIn() const { return !cookie.empty(); }

  // The value of the first pair whose trimmed name equals name (value untrimmed);
  // pieces that are not exactly "name=value" are skipped.
  [[nodiscard]] std::optional<std::string> cookieValue(std::string_view name) const;

  // The translated name of the login type ("Email Login", ..., "Unknown").
  [[nodiscard]] std::string getLoginTypeText() const;

  // The translated "Apple Login" when the full name is an address of Apple's private
  // e-mail relay (a sign-in that hides the address), else the full name.
  [[nodiscard]] std::string getFullName() const;

  // The account as the account pages show it: the e-mail, the full name, or the
  // login name without its "oauth:" prefix, by login type; empty for any other type.
  [[nodiscard]] std::string getAccountText() const;

  // Merges a user-information reply: a present name becomes the full name and the
  // nickname, a present cookie the cookie, a present WeChat-follow flag and user type
  // replace theirs. True when the user type changed.
  bool updateUserInfo(const UserInfo& info);
  // The bound list becomes the reply's "users" (empty when it had none).
  void updateUserBindInfo(const UserInfo& info) { bindList = info.users; }

  // The local form, keys in their fixed order, without the cookie.
  [[nodiscard]] nlohmann::ordered_json toJson() const;
  // The local form; a "cookie" member left by an older store is still read.
  [[nodiscard]] static Account fromLocalJson(const nlohmann::json& object);
  // A sign-in reply: "email" and "login_type" are not read (the sign-in page sets
  // them); "cookie" is Base64 and decoded. Nothing when the cookie does not decode.
  [[nodiscard]] static std::optional<Account> fromJson(const nlohmann::json& object);

  friend bool operator==(const Account&, const Account&) = default;
};

}  // namespace moravin
