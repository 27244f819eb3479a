/*
 * Turns account JSON into an Account and back, and derives from it the texts and cookie values
 * that callers ask for. Both readers start from readCommon() and then differ in the e-mail, the
 * login type and the form of the cookie. Since toJson() leaves the cookie out, an account written
 * and read back has an empty cookie and does not count as signed in until the cookie is put back.
 */
#include "services/auth/account.h"

#include <glib.h>

#include <algorithm>
#include <cctype>

#include "res/language/language_service.h"
#include "services/auth/json_field.h"
#include "utils/encrypt_util/encrypt_util.h"
#include "utils/string_util.h"

namespace moravin {
namespace {

constexpr std::size_t kMaxCookiePairs = 1000;  // a real cookie has a dozen pairs
// Addresses that Sign in with Apple makes up when the user hides the real one.
constexpr std::string_view kApplePrivateRelayDomain = "privaterelay.appleid.com";

// `what` must not be empty: an empty text is found at every position without anything being
// erased, so the loop would not end. The search resumes where the last match was cut out, so
// "oauth:google:jane" without "oauth:google:" becomes "jane".
std::string removeAll(std::string text, std::string_view what) {
  for (std::size_t pos = text.find(what); pos != std::string::npos; pos = text.find(what, pos)) {
    text.erase(pos, what.size());
  }
  return text;
}

// The members both forms share, read the same way.
Account readCommon(const nlohmann::json& object) {
  // email, loginType and cookie stay at their defaults here, because the two forms treat them
  // differently.
  Account account;
  account.uMid = JsonField::text(object, "u_mid");
  account.uName = JsonField::text(object, "u_name");
  account.uFullname = JsonField::text(object, "u_fullname");
  account.uNickname = JsonField::text(object, "u_nickname");
  account.uType = static_cast<int>(JsonField::integer(object, "u_type"));
  account.uAvatar = JsonField::text(object, "u_avatar");
  account.notificationHost = JsonField::text(object, "notification_host");
  account.groupId = JsonField::text(object, "group_id");
  account.groupAdmin = JsonField::flag(object, "group_admin");
  account.isWechatsub = JsonField::flag(object, "is_wechatsub");
  account.userType = JsonField::text(object, "user_type");
  return account;
}

}  // namespace

// The first match wins and names compare case-sensitively. With the cookie "a=1; tok=xyz" and the
// name "tok", the piece "a=1" does not match, " tok=xyz" does once its name is trimmed, and the
// result is "xyz". A piece such as "tok=x=y" is passed over.
std::optional<std::string> Account::cookieValue(std::string_view name) const {
  std::string_view rest = cookie;
  // Bounds the work on a malformed cookie; a pair after the first kMaxCookiePairs pieces is not
  // found.
  for (std::size_t i = 0; i < kMaxCookiePairs; ++i) {
    const std::size_t semicolon = rest.find(';');
    // For the last piece semicolon is npos and substr() takes all that is left; the loop then ends
    // below.
    const std::string_view piece = rest.substr(0, semicolon);
    const std::size_t eq = piece.find('=');
    // Exactly two parts: one "=" only.
    if (eq != std::string_view::npos && piece.find('=', eq + 1) == std::string_view::npos &&
        StringUtil::trim(piece.substr(0, eq)) == name) {
      return std::string(piece.substr(eq + 1));
    }
    if (semicolon == std::string_view::npos) break;
    rest.remove_prefix(semicolon + 1);
  }
  return std::nullopt;
}

std::string Account::getLoginTypeText() const {
  switch (loginType) {
    case 1: return LanguageService::tr("emailLogin");
    case 2: return LanguageService::tr("wechatLogin");
    case 3: return LanguageService::tr("googleLogin");
    case 4: return LanguageService::tr("appleLogin");
    default: return LanguageService::tr("unknown");
  }
}

std::string Account::getFullName() const {
  // The length test comes first because the subtraction would wrap around on a shorter name. The
  // tail is copied into a std::string since the comparison needs terminated text; it ignores ASCII
  // case.
  const std::string_view name = uFullname;
  const bool relay = name.size() >= kApplePrivateRelayDomain.size() &&
                     g_ascii_strcasecmp(std::string(name.substr(name.size() - kApplePrivateRelayDomain.size())).c_str(),
                                        kApplePrivateRelayDomain.data()) == 0;
  return relay ? LanguageService::tr("appleLogin") : uFullname;
}

std::string Account::getAccountText() const {
  switch (loginType) {
    case 1: return email;
    case 2: return uFullname;
    case 3: return removeAll(uName, "oauth:google:");
    case 4: return removeAll(uName, "oauth:apple:");
    default: return {};
  }
}

// An absent field leaves the held value alone. Only members change, so storing the result is left
// to the caller.
bool Account::updateUserInfo(const UserInfo& info) {
  if (info.name && *info.name != uFullname) {
    uFullname = *info.name;
    uNickname = *info.name;
  }
  if (info.cookie && *info.cookie != cookie) cookie = *info.cookie;
  if (info.wechatSub && *info.wechatSub != isWechatsub) isWechatsub = *info.wechatSub;
  if (info.userType && *info.userType != userType) {
    userType = *info.userType;
    return true;
  }
  return false;
}

nlohmann::ordered_json Account::toJson() const {
  // Each element is a pair led by a string, so the nested braces become an object and not an
  // array.
  return {{"email", email},
          {"login_type", loginType},
          {"u_mid", uMid},
          {"u_name", uName},
          {"u_fullname", uFullname},
          {"u_nickname", uNickname},
          {"u_type", uType},
          {"u_avatar", uAvatar},
          {"notification_host", notificationHost},
          {"group_id", groupId},
          {"group_admin", groupAdmin},
          {"is_wechatsub", isWechatsub},
          {"user_type", userType}};
}

Account Account::fromLocalJson(const nlohmann::json& object) {
  Account account = readCommon(object);
  account.email = JsonField::text(object, "email");
  account.loginType = static_cast<int>(JsonField::integer(object, "login_type"));
  account.cookie = JsonField::text(object, "cookie");
  return account;
}

std::optional<Account> Account::fromJson(const nlohmann::json& object) {
  Account account = readCommon(object);
  // The reply's cookie is Base64, whereas fromLocalJson() takes its text as it stands.
  auto cookie = EncryptUtil::decodeBase64(JsonField::text(object, "cookie"));
  if (!cookie) return std::nullopt;
  account.cookie = std::move(*cookie);
  return account;
}

}  // namespace moravin
