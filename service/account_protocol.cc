#include "service/account_protocol.h"

#include <glib.h>

#include <algorithm>
#include <chrono>
#include <iterator>

namespace moravin::service {
namespace {

using Json = AccountProtocol::Json;

Reply badRequest(const std::string& why) { return Reply::failure(errorid::kBadRequest, why, 400); }
Reply tokenInvalid() { return Reply::failure(errorid::kTokenInvalid, "token invalid"); }
Reply storeFailed() { return Reply::failure(errorid::kServerError, "the store failed", 500); }

// The refusals a user reads, in the languages of the client: English (as sent), Chinese
// simplified and traditional, Korean.
struct Wording {
  const char* english;
  const char* hans;
  const char* hant;
  const char* korean;
};
constexpr Wording kRefusals[] = {
    {"wrong code", "验证码错误", "驗證碼錯誤", "인증 코드가 올바르지 않습니다"},
    {"wrong address or password", "邮箱或密码错误", "郵箱或密碼錯誤", "이메일 또는 비밀번호가 올바르지 않습니다"},
    {"wrong password", "密码错误", "密碼錯誤", "비밀번호가 올바르지 않습니다"},
    {"the address is registered already", "该邮箱已注册", "該郵箱已註冊", "이미 가입된 이메일입니다"},
    {"no account with this address", "该邮箱未注册", "該郵箱未註冊", "가입되지 않은 이메일입니다"},
    {"passwords differ", "两次输入的密码不一致", "兩次輸入的密碼不一致", "비밀번호가 일치하지 않습니다"},
    {"browser sign-in is not available on the local service", "本地服务不支持浏览器登录", "本地服務不支援瀏覽器登入",
     "로컬 서비스에서는 브라우저 로그인을 사용할 수 없습니다"},
};

// `reply` with its refusal text in the language of the request's "language" header
// ("zh_CN", "zh_Hant_TW", "ko_KR", ...); anything else is left as it is.
Reply inLanguageOf(const Request& r, Reply reply) {
  const std::string locale = r.header("language").value_or("");
  const bool chinese = locale.rfind("zh", 0) == 0;
  const bool korean = locale.rfind("ko", 0) == 0;
  if (!chinese && !korean) return reply;
  Json envelope = parseJson(reply.body);
  if (!envelope.is_object() || !envelope.contains("errordesc") || !envelope["errordesc"].is_string()) return reply;
  const std::string said = envelope["errordesc"].get<std::string>();
  const auto wording = std::find_if(std::begin(kRefusals), std::end(kRefusals),
                                    [&](const Wording& w) { return said == w.english; });
  if (wording == std::end(kRefusals)) return reply;
  const bool traditional = locale.find("Hant") != std::string::npos || locale.find("TW") != std::string::npos ||
                           locale.find("HK") != std::string::npos || locale.find("MO") != std::string::npos;
  envelope["errordesc"] = korean ? wording->korean : traditional ? wording->hant : wording->hans;
  reply.body = envelope.dump();
  return reply;
}

std::string text(const Json& body, const char* key) {
  return body.is_object() && body.contains(key) && body[key].is_string() ? body[key].get<std::string>() : "";
}

// A plain address check: one "@" with text on both sides, a dot in the domain, no
// spaces or control characters, at most 254 bytes.
bool validEmail(const std::string& email) {
  if (email.empty() || email.size() > 254) return false;
  const auto at = email.find('@');
  if (at == std::string::npos || at == 0 || email.find('@', at + 1) != std::string::npos) return false;
  const std::string domain = email.substr(at + 1);
  if (domain.empty() || domain.find('.') == std::string::npos || domain.front() == '.' || domain.back() == '.') {
    return false;
  }
  for (unsigned char c : email) {
    if (c <= ' ' || c == 0x7f) return false;
  }
  return g_utf8_validate(email.data(), static_cast<gssize>(email.size()), nullptr);
}

bool validPassword(const std::string& password) {
  return !password.empty() && password.size() <= AccountProtocol::kMaxPassword;
}

std::string base64(const std::string& plain) {
  gchar* encoded = g_base64_encode(reinterpret_cast<const guchar*>(plain.data()), plain.size());
  std::string out(encoded);
  g_free(encoded);
  return out;
}

// The members a JSON request must hold as texts; the reply when one is missing.
std::optional<Reply> needTexts(const Json& body, std::initializer_list<const char*> keys) {
  if (body.is_discarded() || !body.is_object()) return badRequest("the body is not a JSON object");
  for (const char* key : keys) {
    if (!body.contains(key) || !body[key].is_string()) return badRequest(std::string("\"") + key + "\" is not a text");
  }
  return std::nullopt;
}

}  // namespace

AccountProtocol::AccountProtocol(ServiceStore& store, Options options) : store_(store), options_(std::move(options)) {
  if (!options_.makeCode) options_.makeCode = [] { return PasswordHash::randomCode(); };
  if (!options_.makeCookie) options_.makeCookie = [](const std::string&) { return "sid=" + PasswordHash::randomHex(16); };
  if (!options_.notificationHost) options_.notificationHost = [] { return std::string(); };
  if (!options_.now) {
    options_.now = [] {
      return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
          .count();
    };
  }
}

const std::vector<std::pair<std::string, std::string>>& AccountProtocol::routes() {
  static const std::vector<std::pair<std::string, std::string>> kRoutes = {
      {"GET", "api/email/app/register/code"},
      {"GET", "api/email/app/retrievepwd/code"},
      {"POST", "api/email/app/register"},
      {"POST", "api/email/app/retrievepwd"},
      {"POST", "api/email/app/login"},
      {"GET", "api/user/info"},
      {"GET", "api/users/account/info"},
      {"POST", "api/users/account/change/nickname"},
      {"POST", "api/users/account/change/password"},
      {"GET", "api/user/online"},
      {"GET", "api/users/account/logout"},
      {"GET", "api/contantus"},
      {"POST", "api/wechat/oauth/login"},
      {"POST", "api/google/app/login"},
      {"GET", "api/google/oauth/login"},
  };
  return kRoutes;
}

std::optional<Reply> AccountProtocol::handle(const Request& r) {
  bool known = false;
  for (const auto& [method, path] : routes()) known = known || (method == r.method && path == r.path);
  if (!known) return std::nullopt;
  return inLanguageOf(r, answer(r));
}

Reply AccountProtocol::answer(const Request& r) {
  const std::string& p = r.path;
  if (p == "api/email/app/register/code") return registrationCode(r, false);
  if (p == "api/email/app/retrievepwd/code") return registrationCode(r, true);
  if (p == "api/email/app/register") return registration(r.json());
  if (p == "api/email/app/retrievepwd") return reset(r.json());
  if (p == "api/email/app/login") return login(r.json());
  if (p == "api/contantus") {
    return Reply::envelope({{"qqwindow", ""}, {"qqwindowkey", ""}, {"qqmacos", ""}, {"qqmacoskey", ""}});
  }
  if (p == "api/google/oauth/login") {
    // The page a browser opens for a Google sign-in: only the maker's site has it.
    return Reply::text(
        "<html><body><p>Browser sign-in is not available on the local service: register and sign in with an "
        "e-mail address.</p></body></html>",
        "text/html; charset=utf-8", 501);
  }
  if (p == "api/wechat/oauth/login" || p == "api/google/app/login") {
    return Reply::failure(errorid::kUnavailable, "browser sign-in is not available on the local service");
  }
  return userInfo(r, p);
}

Reply AccountProtocol::registrationCode(const Request& r, bool reset) {
  const std::string email = r.queryValue("email").value_or("");
  if (!validEmail(email)) return badRequest("\"email\" is not an e-mail address");
  const char* purpose = reset ? "reset" : "regist";
  std::string code;
  {
    std::lock_guard lock(store_.mutex());
    const bool known = store_.accountByEmail(email).has_value();
    if (!reset && known) return Reply::failure(errorid::kRegistered, "the address is registered already");
    if (reset && !known) return Reply::failure(errorid::kUnknownAddress, "no account with this address");
    code = options_.makeCode();
    if (!store_.putCode(purpose, email, code, options_.now() + kCodeLifetime)) return storeFailed();
  }
  if (options_.mailCode) options_.mailCode(purpose, email, code);
  return Reply::envelope(Json::object());
}

Reply AccountProtocol::registration(const Json& body) {
  if (auto bad = needTexts(body, {"email", "verifycode", "password"})) return *bad;
  const std::string email = text(body, "email");
  const std::string password = text(body, "password");
  if (!validEmail(email)) return badRequest("\"email\" is not an e-mail address");
  if (!validPassword(password)) return badRequest("the password is empty or too long");
  // Hashed before the lock: the slow hash must not hold up other requests.
  const auto hash = PasswordHash::hash(password, options_.cost);
  if (!hash) return storeFailed();
  std::lock_guard lock(store_.mutex());
  if (store_.accountByEmail(email)) return Reply::failure(errorid::kRegistered, "the address is registered already");
  ServiceStore::Transaction transaction(store_);
  if (!transaction.ok()) return storeFailed();
  if (!store_.takeCode("regist", email, text(body, "verifycode"), options_.now())) {
    return Reply::failure(errorid::kWrongCode, "wrong code");
  }
  if (!store_.createAccount(email, *hash, text(body, "nickname")) || !transaction.commit()) return storeFailed();
  return Reply::envelope(Json::object());
}

Reply AccountProtocol::reset(const Json& body) {
  if (auto bad = needTexts(body, {"username", "verifycode", "newpassword", "newpassword2"})) return *bad;
  const std::string email = text(body, "username");
  const std::string password = text(body, "newpassword");
  if (password != text(body, "newpassword2")) return Reply::failure(errorid::kPasswordsDiffer, "passwords differ");
  if (!validPassword(password)) return badRequest("the password is empty or too long");
  const auto hash = PasswordHash::hash(password, options_.cost);
  if (!hash) return storeFailed();
  std::lock_guard lock(store_.mutex());
  ServiceStore::Transaction transaction(store_);
  const auto account = store_.accountByEmail(email);
  if (!transaction.ok() || !account || !store_.takeCode("reset", email, text(body, "verifycode"), options_.now())) {
    return Reply::failure(errorid::kWrongCode, "wrong code");
  }
  if (!store_.setPasswordHash(account->mid, *hash) || !transaction.commit()) return storeFailed();
  return Reply::envelope(Json::object());
}

Reply AccountProtocol::login(const Json& body) {
  if (auto bad = needTexts(body, {"username", "password"})) return *bad;
  std::optional<ServiceStore::AccountRow> account;
  {
    std::lock_guard lock(store_.mutex());
    account = store_.accountByEmail(text(body, "username"));
  }
  // The slow check runs outside the lock; an unknown address costs no less than a known one.
  const std::string password = text(body, "password");
  bool match = false;
  if (account) {
    match = PasswordHash::verify(account->passwordHash, password);
  } else {
    (void)PasswordHash::hash(password, options_.cost);
  }
  if (!match) return Reply::failure(errorid::kWrongPassword, "wrong address or password");
  return signedIn(*account);
}

Reply AccountProtocol::signedIn(const ServiceStore::AccountRow& account) {
  const std::string cookie = options_.makeCookie(account.mid);
  {
    std::lock_guard lock(store_.mutex());
    ServiceStore::Transaction transaction(store_);
    if (!transaction.ok() || !store_.addSession(cookie, account.mid) || !transaction.commit()) return storeFailed();
  }
  return Reply::envelope({{"u_mid", account.mid},
                          {"u_name", account.email},
                          {"u_fullname", account.email},
                          {"u_nickname", account.nickname},
                          {"u_type", 1},
                          {"u_avatar", ""},
                          {"cookie", base64(cookie)},
                          {"notification_host", options_.notificationHost()},
                          {"group_id", ""},
                          {"group_admin", false},
                          {"user_type", ""}});
}

Reply AccountProtocol::userInfo(const Request& r, const std::string& p) {
  const std::string cookie = r.header("cookie").value_or("");
  std::optional<std::string> newHash;
  if (p == "api/users/account/change/password") {
    const Json body = r.json();
    if (auto bad = needTexts(body, {"oldpassword", "password"})) return *bad;
    if (!validPassword(text(body, "password"))) return badRequest("the password is empty or too long");
    std::optional<ServiceStore::AccountRow> account;
    {
      std::lock_guard lock(store_.mutex());
      const auto mid = cookie.empty() ? std::nullopt : store_.sessionAccount(cookie);
      if (!mid) return tokenInvalid();
      account = store_.accountByMid(*mid);
    }
    if (!account || !PasswordHash::verify(account->passwordHash, text(body, "oldpassword"))) {
      return Reply::failure(errorid::kWrongPassword, "wrong password");
    }
    newHash = PasswordHash::hash(text(body, "password"), options_.cost);
    if (!newHash) return storeFailed();
  }
  std::lock_guard lock(store_.mutex());
  const auto mid = cookie.empty() ? std::nullopt : store_.sessionAccount(cookie);
  if (!mid) return tokenInvalid();
  const auto account = store_.accountByMid(*mid);
  if (!account) return tokenInvalid();
  if (p == "api/user/info") {
    return Reply::envelope({{"info", {{"u_mid", account->mid}, {"u_nickname", account->nickname}, {"user_type", ""}}}});
  }
  if (p == "api/users/account/info") {
    return Reply::envelope({{"users", Json::array({{{"id", 1}, {"type", 1}, {"login_id", account->email}}})}});
  }
  if (p == "api/user/online") {
    return Reply::envelope(Json::array({{{"pcname", "This desk"},
                                         {"uuid", account->mid},
                                         {"os", "Debian GNU/Linux"},
                                         {"clientip", "127.0.0.1"},
                                         {"serverip", "s1"}}}));
  }
  ServiceStore::Transaction transaction(store_);
  if (!transaction.ok()) return storeFailed();
  bool ok = true;
  if (p == "api/users/account/logout") {
    ok = store_.dropSession(cookie);
  } else if (p == "api/users/account/change/nickname") {
    const Json body = r.json();
    if (auto bad = needTexts(body, {"nickname"})) return *bad;
    if (text(body, "nickname").size() > 256) return badRequest("the nickname is too long");
    ok = store_.setNickname(account->mid, text(body, "nickname"));
  } else if (newHash) {
    ok = store_.setPasswordHash(account->mid, *newHash);
  }
  if (!ok || !transaction.commit()) return storeFailed();
  return Reply::envelope(Json::object());
}

std::optional<std::string> AccountProtocol::hashOf(const std::string& password) const {
  if (password.empty()) return std::string();  // matches nothing
  return PasswordHash::hash(password, options_.cost);
}

bool AccountProtocol::setPassword(const std::string& email, const std::string& password) {
  const auto hash = hashOf(password);
  if (!hash) return false;
  std::lock_guard lock(store_.mutex());
  ServiceStore::Transaction transaction(store_);
  const auto row = store_.accountByEmail(email);
  return transaction.ok() && row && store_.setPasswordHash(row->mid, *hash) && transaction.commit();
}

std::optional<ServiceStore::AccountRow> AccountProtocol::account(const std::string& email) {
  std::lock_guard lock(store_.mutex());
  return store_.accountByEmail(email);
}

bool AccountProtocol::passwordMatches(const std::string& email, const std::string& password) {
  const auto row = account(email);
  return row && PasswordHash::verify(row->passwordHash, password);
}

Reply AccountProtocol::signIn(const std::string& mid) {
  std::optional<ServiceStore::AccountRow> row;
  {
    std::lock_guard lock(store_.mutex());
    row = store_.accountByMid(mid);
  }
  if (!row) return tokenInvalid();
  return signedIn(*row);
}

std::optional<std::string> AccountProtocol::addAccount(const std::string& email, const std::string& password,
                                                       const std::string& mid) {
  const auto hash = hashOf(password);
  if (!hash) return std::nullopt;
  std::lock_guard lock(store_.mutex());
  ServiceStore::Transaction transaction(store_);
  if (!transaction.ok() || store_.accountByEmail(email)) return std::nullopt;
  auto made = store_.createAccount(email, *hash, "", mid);
  if (!made || !transaction.commit()) return std::nullopt;
  return made;
}

bool AccountProtocol::addSession(const std::string& cookie, const std::string& mid) {
  std::lock_guard lock(store_.mutex());
  ServiceStore::Transaction transaction(store_);
  return transaction.ok() && store_.ensureAccount(mid) && store_.addSession(cookie, mid) && transaction.commit();
}

std::optional<std::string> AccountProtocol::accountOf(const std::string& cookie) {
  std::lock_guard lock(store_.mutex());
  return store_.sessionAccount(cookie);
}

bool AccountProtocol::hashes(const Request& r) {
  return r.method == "POST" && (r.path == "api/email/app/login" || r.path == "api/email/app/register" ||
                                r.path == "api/email/app/retrievepwd" || r.path == "api/users/account/change/password");
}

}  // namespace moravin::service
