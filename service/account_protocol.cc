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

// Long enough to be worth guessing against: the length is counted in characters.
bool strongEnough(const std::string& password) {
  return g_utf8_validate(password.data(), static_cast<gssize>(password.size()), nullptr) &&
         static_cast<std::size_t>(g_utf8_strlen(password.data(), static_cast<gssize>(password.size()))) >=
             AccountProtocol::kMinPassword;
}

// A refusal for a new password, or nothing when it may be used.
std::optional<Reply> newPasswordRefusal(const std::string& password) {
  if (!validPassword(password)) return badRequest("the password is empty or too long");
  if (!strongEnough(password)) return Reply::failure(errorid::kWeakPassword, "the password needs at least 8 characters");
  return std::nullopt;
}

// A nickname is text of at most kMaxNickname characters.
std::optional<Reply> nicknameRefusal(const std::string& nickname) {
  if (!g_utf8_validate(nickname.data(), static_cast<gssize>(nickname.size()), nullptr)) {
    return badRequest("the nickname is not UTF-8");
  }
  // Bytes first: g_utf8_strlen must not walk megabytes to learn what their size says.
  if (nickname.size() > AccountProtocol::kMaxNickname * 4 ||
      static_cast<std::size_t>(g_utf8_strlen(nickname.data(), static_cast<gssize>(nickname.size()))) >
          AccountProtocol::kMaxNickname) {
    return Reply::failure(errorid::kBadRequest, "the nickname is too long", 400);
  }
  return std::nullopt;
}

// What a client says of its device, cut at a character boundary; nothing when it is not UTF-8.
std::string deviceText(const std::string& said) {
  if (!g_utf8_validate(said.data(), static_cast<gssize>(said.size()), nullptr)) return {};
  if (said.size() <= AccountProtocol::kMaxDeviceText) return said;
  std::size_t end = AccountProtocol::kMaxDeviceText;
  while (end > 0 && (static_cast<unsigned char>(said[end]) & 0xC0) == 0x80) --end;
  return said.substr(0, end);
}

Reply tooManyTries() { return Reply::failure(errorid::kTooManyTries, "too many failed attempts: try again later"); }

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

constexpr const char* kOfflinePrefix = "api/user/offline/";

// Accounts are guessed at slowly: five free failures, then waits from a second doubling
// to a minute. The wait is a guesser's and the owner's alike, so it stays short; with an
// Argon2id hash behind every try, a guess a minute keeps online guessing hopeless.
// Nothing is kept per client: on loopback every client has the same address.
constexpr AttemptLimiter::Policy kAccountPolicy{5, 1, AccountProtocol::kMaxSignInWait, 24 * 3600};

// What a code's tries and a pending code are known by.
std::string codeKey(const char* purpose, const std::string& email) { return std::string(purpose) + "\n" + folded(email); }

// A device token as the service makes them: 128 random bits in lower-case hex.
constexpr std::size_t kDeviceTokenBytes = 16;

bool wellFormedDeviceToken(const std::string& token) {
  return token.size() == kDeviceTokenBytes * 2 &&
         std::all_of(token.begin(), token.end(), [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

}  // namespace

AccountProtocol::AccountProtocol(ServiceStore& store, Options options)
    : store_(store),
      options_(std::move(options)),
      accountTries_(kAccountPolicy),
      codeTries_({kCodeTriesAtOnce, kCodeTryInterval}),
      newAddressCodes_({kNewAddressCodesAtOnce, kNewAddressCodeInterval}) {
  if (!options_.makeCode) options_.makeCode = [] { return PasswordHash::randomCode(); };
  if (!options_.makeCookie) options_.makeCookie = [](const std::string&) { return "sid=" + PasswordHash::randomHex(16); };
  if (!options_.notificationHost) options_.notificationHost = [] { return std::string(); };
  if (!options_.now) {
    options_.now = [] {
      return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
          .count();
    };
  }
  // Sessions expire on the same clock as codes and sign-in waits.
  std::lock_guard lock(store_.mutex());
  store_.setClock(options_.now);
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
  bool known = r.method == "GET" && r.path.rfind(kOfflinePrefix, 0) == 0;
  for (const auto& [method, path] : routes()) known = known || (method == r.method && path == r.path);
  if (!known) return std::nullopt;
  return inLanguageOf(r, answer(r));
}

void AccountProtocol::onSessionsEnded(SessionsEnded hook) {
  std::lock_guard lock(store_.mutex());
  sessionsEnded_ = std::move(hook);
}

void AccountProtocol::ended(const std::vector<std::string>& keys) {
  if (keys.empty()) return;
  SessionsEnded hook;
  {
    std::lock_guard lock(store_.mutex());
    hook = sessionsEnded_;
  }
  if (hook) hook(keys);
}

Reply AccountProtocol::answer(const Request& r) {
  const std::string& p = r.path;
  if (p == "api/email/app/register/code") return registrationCode(r, false);
  if (p == "api/email/app/retrievepwd/code") return registrationCode(r, true);
  if (p == "api/email/app/register") return registration(r.json());
  if (p == "api/email/app/retrievepwd") return reset(r.json());
  if (p == "api/email/app/login") return login(r);
  if (p == "api/users/account/change/password") return changePassword(r);
  if (p.rfind(kOfflinePrefix, 0) == 0) return offline(r);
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
  if (p == "api/wechat/oauth/login" || p == "api/google/app/login") return unavailable();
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
    const std::int64_t now = options_.now();
    const std::string key = codeKey(purpose, email);
    // A code still pending is sent again: asked for by anyone, it must neither void the
    // code the person holds nor spend the address's new codes, nor let a guesser buy
    // fresh tries.
    if (const auto sent = sentCodes_.find(key);
        sent != sentCodes_.end() && sent->second.expires > now && store_.hasCode(purpose, email, now)) {
      code = sent->second.code;
    } else {
      if (now - store_.lastCodeSent(purpose, email) < kCodeInterval ||
          store_.codesSentSince(purpose, email, now - 3600) >= kCodesPerHour) {
        return Reply::failure(errorid::kCodeTooSoon, "a code was sent a short while ago: try again later");
      }
      if (!known && !newAddressCodes_.spend("", now)) {
        return Reply::failure(errorid::kCodeTooSoon, "a code was sent a short while ago: try again later");
      }
      code = options_.makeCode();
      ServiceStore::Transaction transaction(store_);
      if (!transaction.ok() || !store_.putCode(purpose, email, code, now + kCodeLifetime) || !transaction.commit()) {
        return storeFailed();
      }
      std::erase_if(sentCodes_, [now](const auto& entry) { return entry.second.expires <= now; });
      sentCodes_[key] = SentCode{code, now + kCodeLifetime};
    }
  }
  if (options_.mailCode) options_.mailCode(purpose, email, code);
  return Reply::envelope(Json::object());
}

AccountProtocol::CodeTry AccountProtocol::tryCode(const char* purpose, const std::string& email,
                                                  const std::string& code, std::int64_t now) {
  // No code pending: nothing to guess, no try spent.
  if (!store_.hasCode(purpose, email, now)) return CodeTry::wrong;
  if (!codeTries_.spend(codeKey(purpose, email), now)) return CodeTry::tooMany;
  return store_.checkCode(purpose, email, code, now, false) == ServiceStore::CodeCheck::accepted ? CodeTry::matched
                                                                                                : CodeTry::wrong;
}

std::optional<Reply> AccountProtocol::codeRefusal(const char* purpose, const std::string& email,
                                                  const std::string& code, std::int64_t now) {
  // Tried already where the request was routed (hashes()): not tried twice.
  CodeTry outcome;
  const std::string key = PasswordHash::digest(codeKey(purpose, email) + "\n" + code);
  if (const auto it = triedCodes_.find(key); it != triedCodes_.end()) {
    outcome = it->second.outcome;
    triedCodes_.erase(it);
  } else {
    outcome = tryCode(purpose, email, code, now);
  }
  if (outcome == CodeTry::tooMany) return tooManyTries();
  if (outcome == CodeTry::wrong) return Reply::failure(errorid::kWrongCode, "wrong code");
  return std::nullopt;
}

std::optional<Reply> AccountProtocol::refusalBeforeCode(const Json& body, bool reset) {
  if (reset) {
    if (auto bad = needTexts(body, {"username", "verifycode", "newpassword", "newpassword2"})) return *bad;
    const std::string password = text(body, "newpassword");
    if (password != text(body, "newpassword2")) return Reply::failure(errorid::kPasswordsDiffer, "passwords differ");
    return newPasswordRefusal(password);
  }
  if (auto bad = needTexts(body, {"email", "verifycode", "password"})) return *bad;
  const std::string email = text(body, "email");
  if (!validEmail(email)) return badRequest("\"email\" is not an e-mail address");
  if (auto refusal = newPasswordRefusal(text(body, "password"))) return *refusal;
  if (auto refusal = nicknameRefusal(text(body, "nickname"))) return *refusal;
  if (store_.accountByEmail(email)) return Reply::failure(errorid::kRegistered, "the address is registered already");
  return std::nullopt;
}

Reply AccountProtocol::registration(const Json& body) {
  const std::string email = text(body, "email");
  const std::string password = text(body, "password");
  const std::string nickname = text(body, "nickname");
  const std::string code = text(body, "verifycode");
  // The code first, its try counted: only the holder of the code costs a hash.
  {
    std::lock_guard lock(store_.mutex());
    if (auto refusal = refusalBeforeCode(body, false)) return *refusal;
    if (auto refusal = codeRefusal("regist", email, code, options_.now())) return *refusal;
  }
  // Hashed outside the lock: the slow hash must not hold up other requests.
  const auto hash = slowHash(password);
  if (!hash) return storeFailed();
  std::lock_guard lock(store_.mutex());
  if (store_.accountByEmail(email)) return Reply::failure(errorid::kRegistered, "the address is registered already");
  ServiceStore::Transaction transaction(store_);
  if (!transaction.ok()) return storeFailed();
  // Consumed now: a parallel request with the same code may have taken it meanwhile.
  if (store_.checkCode("regist", email, code, options_.now()) != ServiceStore::CodeCheck::accepted) {
    return Reply::failure(errorid::kWrongCode, "wrong code");
  }
  if (!store_.createAccount(email, *hash, nickname) || !transaction.commit()) return storeFailed();
  sentCodes_.erase(codeKey("regist", email));
  return Reply::envelope(Json::object());
}

Reply AccountProtocol::reset(const Json& body) {
  const std::string email = text(body, "username");
  const std::string password = text(body, "newpassword");
  const std::string code = text(body, "verifycode");
  {
    std::lock_guard lock(store_.mutex());
    if (auto refusal = refusalBeforeCode(body, true)) return *refusal;
    if (auto refusal = codeRefusal("reset", email, code, options_.now())) return *refusal;
  }
  const auto hash = slowHash(password);
  if (!hash) return storeFailed();
  std::vector<std::string> endedKeys;
  {
    std::lock_guard lock(store_.mutex());
    ServiceStore::Transaction transaction(store_);
    const auto account = store_.accountByEmail(email);
    if (!transaction.ok() || !account) return Reply::failure(errorid::kWrongCode, "wrong code");
    if (store_.checkCode("reset", email, code, options_.now()) != ServiceStore::CodeCheck::accepted) {
      return Reply::failure(errorid::kWrongCode, "wrong code");
    }
    // A reset is what an owner does who fears someone else knows the password: every
    // device signed in with the old one is signed out. Its device tokens stay: a token
    // signs nobody in and opens nothing, it only lets its device's own tries wait behind
    // nobody else's, and that device must still give the new password (a token in a
    // stranger's hands backs off on its own tries like any client). Dropping them would
    // hand the owner's devices back to the queue of the guesser the reset is against.
    if (!store_.setPasswordHash(account->mid, *hash) || !store_.dropSessionsOf(account->mid, "", endedKeys) ||
        !transaction.commit()) {
      return storeFailed();
    }
    sentCodes_.erase(codeKey("reset", email));
    accountTries_.succeeded(account->mid);
  }
  ended(endedKeys);
  return Reply::envelope(Json::object());
}

AccountProtocol::SignInBucket AccountProtocol::signInBucket(const Json& body, const std::string& mid) {
  const std::string token = text(body, "device_token");
  if (!wellFormedDeviceToken(token) || !store_.isDeviceToken(token, mid)) return {mid, {}};
  return {mid + "\n" + PasswordHash::digest(token), token};
}

Reply AccountProtocol::login(const Request& r) {
  const Json body = r.json();
  if (auto bad = needTexts(body, {"username", "password"})) return *bad;
  const std::string email = text(body, "username");
  // Not an address: refused before anything is counted or kept.
  if (!validEmail(email)) return badRequest("\"username\" is not an e-mail address");
  const std::string password = text(body, "password");
  std::optional<ServiceStore::AccountRow> account;
  SignInBucket bucket;
  {
    std::lock_guard lock(store_.mutex());
    account = store_.accountByEmail(email);
    if (account) bucket = signInBucket(body, account->mid);
  }
  // An unknown address costs no hash and counts nothing: the code routes tell anyone
  // which addresses are registered, so a slow answer would hide nothing.
  if (!account || !validPassword(password)) return Reply::failure(errorid::kWrongPassword, "wrong address or password");
  if (accountTries_.begin(bucket.key, options_.now()) > 0) return tooManyTries();
  // The slow check runs outside the lock.
  if (!slowVerify(account->passwordHash, password)) {
    return Reply::failure(errorid::kWrongPassword, "wrong address or password");
  }
  // Only the bucket tried is forgiven: a device's success through its token says nothing
  // of the guesses counted against the account, which keep their wait.
  accountTries_.succeeded(bucket.key);
  if (options_.verified) options_.verified();
  return signedIn(*account,
                  ServiceStore::DeviceInfo{deviceText(text(body, "pcname")), deviceText(text(body, "osversion")),
                                           deviceText(r.peer)},
                  account->passwordHash, bucket.deviceToken);
}

Reply AccountProtocol::signedIn(const ServiceStore::AccountRow& account, const ServiceStore::DeviceInfo& device,
                                const std::optional<std::string>& verifiedHash,
                                const std::optional<std::string>& deviceToken) {
  const std::string cookie = options_.makeCookie(account.mid);
  // The device's own token again, or a new one for a device that had none.
  const std::optional<std::string> token =
      !deviceToken ? std::nullopt
                   : std::optional(deviceToken->empty() ? PasswordHash::randomHex(kDeviceTokenBytes) : *deviceToken);
  {
    std::lock_guard lock(store_.mutex());
    ServiceStore::Transaction transaction(store_);
    if (!transaction.ok()) return storeFailed();
    // A reset or a change that committed since the password was checked ended every
    // session of the old password: this one must not outlive it.
    if (verifiedHash) {
      const auto now = store_.accountByMid(account.mid);
      if (!now || now->passwordHash != *verifiedHash) {
        return Reply::failure(errorid::kWrongPassword, "wrong address or password");
      }
    }
    if (!store_.addSession(cookie, account.mid, device) || (token && !store_.keepDeviceToken(*token, account.mid)) ||
        !transaction.commit()) {
      return storeFailed();
    }
  }
  Json answer = {{"u_mid", account.mid},
                 {"u_name", account.email},
                 {"u_fullname", account.email},
                 {"u_nickname", account.nickname},
                 {"u_type", 1},
                 {"u_avatar", ""},
                 {"cookie", base64(cookie)},
                 {"notification_host", options_.notificationHost()},
                 {"group_id", ""},
                 {"group_admin", false},
                 {"user_type", ""}};
  if (token) answer["device_token"] = *token;
  return Reply::envelope(answer);
}

Reply AccountProtocol::changePassword(const Request& r) {
  const std::string cookie = r.header("cookie").value_or("");
  const Json body = r.json();
  if (auto bad = needTexts(body, {"oldpassword", "password"})) return *bad;
  if (auto refusal = newPasswordRefusal(text(body, "password"))) return *refusal;
  std::optional<ServiceStore::AccountRow> account;
  {
    std::lock_guard lock(store_.mutex());
    const auto mid = cookie.empty() ? std::nullopt : store_.sessionAccount(cookie);
    if (!mid) return tokenInvalid();
    account = store_.accountByMid(*mid);
  }
  if (!account) return tokenInvalid();
  // A stolen cookie must not be a way to guess the password it cannot read: its tries
  // back off like sign-ins, on the session's own count, so that someone else's wrong
  // sign-ins for the address never hold up the signed-in owner's change.
  const std::string tries = account->mid + "\nsession " + ServiceStore::sessionKey(cookie);
  if (accountTries_.begin(tries, options_.now()) > 0) return tooManyTries();
  if (!slowVerify(account->passwordHash, text(body, "oldpassword"))) {
    return Reply::failure(errorid::kWrongPassword, "wrong password");
  }
  accountTries_.succeeded(tries);
  const auto newHash = slowHash(text(body, "password"));
  if (!newHash) return storeFailed();
  std::vector<std::string> endedKeys;
  {
    std::lock_guard lock(store_.mutex());
    ServiceStore::Transaction transaction(store_);
    // The device that changed it stays signed in; every other one signs in anew.
    if (!transaction.ok() || !store_.sessionAccount(cookie) || !store_.setPasswordHash(account->mid, *newHash) ||
        !store_.dropSessionsOf(account->mid, cookie, endedKeys) || !transaction.commit()) {
      return storeFailed();
    }
  }
  ended(endedKeys);
  return Reply::envelope(Json::object());
}

Reply AccountProtocol::offline(const Request& r) {
  // "api/user/offline/<server>/<device>": the device is the last segment.
  const std::string rest = r.path.substr(std::string(kOfflinePrefix).size());
  const auto slash = rest.find('/');
  if (slash == std::string::npos) return badRequest("no device named");
  const std::string device = rest.substr(slash + 1);
  const std::string cookie = r.header("cookie").value_or("");
  std::optional<std::string> key;
  {
    std::lock_guard lock(store_.mutex());
    const auto mid = cookie.empty() ? std::nullopt : store_.sessionAccount(cookie);
    if (!mid) return tokenInvalid();
    ServiceStore::Transaction transaction(store_);
    if (!transaction.ok()) return storeFailed();
    key = store_.dropSessionById(*mid, device);
    if (!key) return Reply::failure(errorid::kNoSuchEntry, "the device is not signed in");
    if (!transaction.commit()) return storeFailed();
  }
  ended({*key});
  return Reply::envelope(Json::object());
}

Reply AccountProtocol::userInfo(const Request& r, const std::string& p) {
  const std::string cookie = r.header("cookie").value_or("");
  std::vector<std::string> endedKeys;
  {
    std::lock_guard lock(store_.mutex());
    const auto mid = cookie.empty() ? std::nullopt : store_.sessionAccount(cookie);
    if (!mid) return tokenInvalid();
    const auto account = store_.accountByMid(*mid);
    if (!account) return tokenInvalid();
    if (p == "api/user/info") {
      return Reply::envelope(
          {{"info", {{"u_mid", account->mid}, {"u_nickname", account->nickname}, {"user_type", ""}}}});
    }
    if (p == "api/users/account/info") {
      return Reply::envelope({{"users", Json::array({{{"id", 1}, {"type", 1}, {"login_id", account->email}}})}});
    }
    if (p == "api/user/online") {
      Json list = Json::array();
      for (const ServiceStore::SessionRow& s : store_.sessions(account->mid)) {
        list.push_back({{"pcname", s.device},
                        {"uuid", s.publicId},
                        {"os", s.os},
                        {"clientip", s.address},
                        {"serverip", "s1"}});
      }
      return Reply::envelope(list);
    }
    ServiceStore::Transaction transaction(store_);
    if (!transaction.ok()) return storeFailed();
    bool ok = true;
    if (p == "api/users/account/logout") {
      ok = store_.dropSession(cookie);
      endedKeys.push_back(ServiceStore::sessionKey(cookie));
    } else if (p == "api/users/account/change/nickname") {
      const Json body = r.json();
      if (auto bad = needTexts(body, {"nickname"})) return *bad;
      if (auto refusal = nicknameRefusal(text(body, "nickname"))) return *refusal;
      ok = store_.setNickname(account->mid, text(body, "nickname"));
    }
    if (!ok || !transaction.commit()) return storeFailed();
  }
  ended(endedKeys);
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
  return signedIn(*row, {}, std::nullopt);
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

bool AccountProtocol::addSession(const std::string& cookie, const std::string& mid,
                                 const ServiceStore::DeviceInfo& device) {
  std::lock_guard lock(store_.mutex());
  ServiceStore::Transaction transaction(store_);
  return transaction.ok() && store_.ensureAccount(mid) && store_.addSession(cookie, mid, device) &&
         transaction.commit();
}

std::optional<std::string> AccountProtocol::accountOf(const std::string& cookie) {
  std::lock_guard lock(store_.mutex());
  return store_.sessionAccount(cookie);
}

std::optional<std::string> AccountProtocol::slowHash(const std::string& password) const {
  if (options_.hashing) options_.hashing();
  return PasswordHash::hash(password, options_.cost);
}

bool AccountProtocol::slowVerify(const std::string& stored, const std::string& password) const {
  if (options_.hashing) options_.hashing();
  return PasswordHash::verify(stored, password);
}

bool AccountProtocol::hashes(const Request& r) {
  if (r.method != "POST") return false;
  if (r.path == "api/users/account/change/password") return true;  // needs a session: rare
  const bool login = r.path == "api/email/app/login";
  const bool registration = r.path == "api/email/app/register";
  const bool reset = r.path == "api/email/app/retrievepwd";
  if (!login && !registration && !reset) return false;
  const Json body = r.json();
  const std::string email = text(body, login || reset ? "username" : "email");
  if (!validEmail(email)) return false;
  const std::int64_t now = options_.now();
  std::lock_guard lock(store_.mutex());
  if (login) {
    const auto account = store_.accountByEmail(email);
    return account && accountTries_.wait(signInBucket(body, account->mid).key, now) == 0;
  }
  // The code is tried here, its try spent, so a burst of wrong codes is refused at once
  // instead of queueing for the hash threads; handle() then answers by this outcome.
  if (refusalBeforeCode(body, reset)) return false;
  const char* purpose = registration ? "regist" : "reset";
  const std::string code = text(body, "verifycode");
  const CodeTry outcome = tryCode(purpose, email, code, now);
  // Kept until handle() takes it; one whose request never got there (refused as busy, its
  // client gone) is let go after a minute.
  std::erase_if(triedCodes_, [now](const auto& entry) { return entry.second.at < now - 60; });
  triedCodes_.emplace(PasswordHash::digest(codeKey(purpose, email) + "\n" + code), TriedCode{outcome, now});
  return outcome == CodeTry::matched;
}

}  // namespace moravin::service
