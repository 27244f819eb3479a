// The account side of the cloud service: e-mail registration and password reset with a
// mailed code (a code is valid once, for its address and purpose, for 30 minutes; its
// tries are rationed, a few at once and one more now and then, so no one's wrong tries
// end it; asking again while it is pending sends the same code again; a new code comes
// at most once a minute and a few an hour per address, and codes for unregistered
// addresses are rationed overall), password sign-in that opens a session (a random
// cookie; the sign-out ends it) and backs off per account after failures, for a minute
// at most, and hands the device a device token: a later sign-in that brings a live token
// of its account backs off on that token's failures alone, so no one else's wrong
// guesses make a device that signed in before wait. The user and account information of a session, the nickname and password
// changes (a password change or reset ends the account's other sessions), the devices
// signed in and their sign-off, and the contact record. Passwords are kept only as salted slow hashes and
// have at least kMinPassword characters. Addresses are compared without regard to letter
// case. The sign-in routes that need the maker's web pages (WeChat, Google, Apple, the
// browser's sign-in page) answer "not available". Thread-safe like SyncProtocol.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "service/attempt_limiter.h"
#include "service/cloud_message.h"
#include "service/password_hash.h"
#include "service/service_store.h"
#include "service/try_budget.h"

namespace moravin::service {

class AccountProtocol final {
 public:
  using Json = nlohmann::ordered_json;

  struct Options {
    PasswordHash::Cost cost = PasswordHash::Cost::interactive;
    // A new code to mail (six random digits by default).
    std::function<std::string()> makeCode;
    // "Sends" a code: the service writes it to its log; nothing by default.
    std::function<void(const std::string& purpose, const std::string& email, const std::string& code)> mailCode;
    // A new session cookie for the account ("sid=" + 128 random bits by default).
    std::function<std::string(const std::string& mid)> makeCookie;
    // The base URL clients open the notification socket on.
    std::function<std::string()> notificationHost;
    // Seconds since the epoch.
    std::function<std::int64_t()> now;
    // Called on the thread about to hash or check a password, before it does: tests
    // hold the hash threads there. Nothing by default.
    std::function<void()> hashing;
    // Called when a sign-in's password matched, before its session is stored: tests hold
    // a sign-in there. Nothing by default.
    std::function<void()> verified;
  };

  // After sessions ended (sign-out, a password change or reset, a sign-off from another
  // device): their keys (ServiceStore::sessionKey), so their sockets can be closed.
  using SessionsEnded = std::function<void(const std::vector<std::string>& keys)>;

  static constexpr std::int64_t kCodeLifetime = 30 * 60;
  // Seconds between two new codes for one address and purpose (the forms count down as
  // long), and new codes an address gets in an hour. A pending code is sent again instead.
  static constexpr std::int64_t kCodeInterval = 60;
  static constexpr std::int64_t kCodesPerHour = 5;
  // The tries of one address's code: this many at once, then one more every
  // kCodeTryInterval seconds. Over a code's life a guesser of the six digits gets at most
  // 5 + 60 tries (odds below 1 in 15,000); one that keeps taking each try as it comes
  // back keeps the person holding the code out while it goes on. Only the user's own
  // programs reach the service (ConnectionAcceptor), so only they can.
  static constexpr std::int64_t kCodeTriesAtOnce = 5;
  static constexpr std::int64_t kCodeTryInterval = 30;
  // New codes for addresses with no account, all of them together: this many at once,
  // then one more every kNewAddressCodeInterval seconds, so made-up addresses cannot
  // fill the store or the log.
  static constexpr std::int64_t kNewAddressCodesAtOnce = 20;
  static constexpr std::int64_t kNewAddressCodeInterval = 30;
  // The longest a failed sign-in makes the next one of its account wait, in seconds.
  static constexpr std::int64_t kMaxSignInWait = 60;
  static constexpr std::size_t kMaxPassword = 1024;
  static constexpr std::size_t kMinPassword = 8;  // characters
  static constexpr std::size_t kMaxNickname = 64;  // characters; the forms take 32
  // What a client says of its device at sign-in is cut to this many bytes.
  static constexpr std::size_t kMaxDeviceText = 128;

  AccountProtocol(ServiceStore& store, Options options);
  AccountProtocol(const AccountProtocol&) = delete;
  AccountProtocol& operator=(const AccountProtocol&) = delete;

  [[nodiscard]] static const std::vector<std::pair<std::string, std::string>>& routes();
  // Whether answering `r` may cost a password hash: the server answers those off its main
  // loop, and everything else at once. A sign-in to an unknown address or to an account
  // that must wait costs none. A registration or a reset has its code tried here (its
  // try spent) and costs a hash only when the code matched; handle() then answers it by
  // that outcome without trying the code again.
  [[nodiscard]] bool hashes(const Request& r);
  // A refusal the user reads (a wrong code or password, a taken or unknown address) is
  // worded in the language of the request's "language" header (the client's desktop
  // locale: Chinese, simplified or traditional, or Korean; English otherwise).
  [[nodiscard]] std::optional<Reply> handle(const Request& request);

  // An e-mail account made directly (tests, seeding): its id, or nothing when the
  // address is taken or the store failed. An empty password makes an account that no
  // password signs in to (one made by a browser sign-in).
  std::optional<std::string> addAccount(const std::string& email, const std::string& password,
                                        const std::string& mid = "");
  bool setPassword(const std::string& email, const std::string& password);
  [[nodiscard]] std::optional<ServiceStore::AccountRow> account(const std::string& email);
  [[nodiscard]] bool passwordMatches(const std::string& email, const std::string& password);
  // Opens a session for the account and answers as a successful sign-in does.
  [[nodiscard]] Reply signIn(const std::string& mid);
  // Opens a session for the account with this exact cookie header.
  bool addSession(const std::string& cookie, const std::string& mid, const ServiceStore::DeviceInfo& device = {});
  void onSessionsEnded(SessionsEnded hook);
  // The account a cookie header speaks for.
  [[nodiscard]] std::optional<std::string> accountOf(const std::string& cookie);

 private:
  Reply answer(const Request& r);
  Reply registrationCode(const Request& r, bool reset);
  Reply registration(const Json& body);
  Reply reset(const Json& body);
  Reply login(const Request& r);
  // Opens a session; when `verifiedHash` is given, only if the account's password hash is
  // still that one when the session is stored (a reset or a change in between wins).
  // With `deviceToken` (a password sign-in) the reply carries a device token: that one
  // when not empty (a live token of the account the request brought, marked used), a new
  // one otherwise.
  Reply signedIn(const ServiceStore::AccountRow& account, const ServiceStore::DeviceInfo& device,
                 const std::optional<std::string>& verifiedHash,
                 const std::optional<std::string>& deviceToken = std::nullopt);
  // Which back-off a password sign-in of the account counts in: the account's own, or,
  // for a body whose "device_token" is a live token of that account, the token's (and
  // the token). Anything else a body names (another account's token, an unknown or
  // malformed one) counts with the account. Store lock held.
  struct SignInBucket {
    std::string key;
    std::string deviceToken;  // empty: none
  };
  SignInBucket signInBucket(const Json& body, const std::string& mid);
  enum class CodeTry { wrong, tooMany, matched };
  // What refuses a registration (`reset` false) or a reset before its code is tried.
  // Store lock held.
  std::optional<Reply> refusalBeforeCode(const Json& body, bool reset);
  // Tries `code` for the purpose and address (nothing is consumed): a try is spent only
  // when a code is pending. Store lock held.
  CodeTry tryCode(const char* purpose, const std::string& email, const std::string& code, std::int64_t now);
  // A refusal of `code`, or nothing when it matched: by the outcome hashes() found for the
  // request, else tried now. Store lock held.
  std::optional<Reply> codeRefusal(const char* purpose, const std::string& email, const std::string& code,
                                   std::int64_t now);
  [[nodiscard]] std::optional<std::string> hashOf(const std::string& password) const;
  std::optional<std::string> slowHash(const std::string& password) const;
  bool slowVerify(const std::string& stored, const std::string& password) const;
  Reply userInfo(const Request& r, const std::string& path);
  Reply changePassword(const Request& r);
  Reply offline(const Request& r);
  void ended(const std::vector<std::string>& keys);

  ServiceStore& store_;
  Options options_;
  AttemptLimiter accountTries_;  // by account id, or account id and device token digest
  TryBudget codeTries_;          // by purpose and address
  TryBudget newAddressCodes_;    // one key: every address with no account
  struct SentCode {
    std::string code;
    std::int64_t expires = 0;
  };
  // The codes pending, in clear, to send them again: in memory only, so the file never
  // holds one (after a restart a pending code is replaced by a new one). By purpose and
  // folded address; guarded by the store's mutex.
  std::map<std::string, SentCode> sentCodes_;
  struct TriedCode {
    CodeTry outcome;
    std::int64_t at = 0;
  };
  // The codes hashes() tried, by a digest of purpose, address and code, until handle()
  // answers their requests; guarded by the store's mutex.
  std::multimap<std::string, TriedCode> triedCodes_;
  SessionsEnded sessionsEnded_;  // guarded by the store's mutex
};

}  // namespace moravin::service
