// The account side of the cloud service: e-mail registration and password reset with a
// mailed code (a code is valid once, for its address and purpose, for 30 minutes, and
// dies after a few wrong tries; one address gets a new code at most once a minute and
// a few an hour), password sign-in that opens a session (a random cookie; the sign-out
// ends it) and backs off per account and per client after failures, the user and
// account information of a session, the nickname and password changes (a password
// change or reset ends the account's other sessions), the devices signed in and their
// sign-off, and the contact record. Passwords are kept only as salted slow hashes and
// have at least kMinPassword characters. Addresses are compared without regard to letter
// case. The sign-in routes that need the maker's web pages (WeChat, Google, Apple, the
// browser's sign-in page) answer "not available". Thread-safe like SyncProtocol.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "service/attempt_limiter.h"
#include "service/cloud_message.h"
#include "service/password_hash.h"
#include "service/service_store.h"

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
  };

  // After sessions ended (sign-out, a password change or reset, a sign-off from another
  // device): their keys (ServiceStore::sessionKey), so their sockets can be closed.
  using SessionsEnded = std::function<void(const std::vector<std::string>& keys)>;

  static constexpr std::int64_t kCodeLifetime = 30 * 60;
  // Seconds between two codes for one address and purpose (the forms count down as long),
  // and codes an address gets in an hour: with kMaxCodeTries each, a guesser of the six
  // digits gets a few dozen tries an hour.
  static constexpr std::int64_t kCodeInterval = 60;
  static constexpr std::int64_t kCodesPerHour = 5;
  static constexpr std::size_t kMaxPassword = 1024;
  static constexpr std::size_t kMinPassword = 8;  // characters
  static constexpr std::size_t kMaxNickname = 64;  // characters; the forms take 32
  // What a client says of its device at sign-in is cut to this many bytes.
  static constexpr std::size_t kMaxDeviceText = 128;

  AccountProtocol(ServiceStore& store, Options options);
  AccountProtocol(const AccountProtocol&) = delete;
  AccountProtocol& operator=(const AccountProtocol&) = delete;

  [[nodiscard]] static const std::vector<std::pair<std::string, std::string>>& routes();
  // Whether answering `r` costs a password hash: the server answers those off its main loop.
  [[nodiscard]] static bool hashes(const Request& r);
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
  Reply signedIn(const ServiceStore::AccountRow& account, const ServiceStore::DeviceInfo& device);
  [[nodiscard]] std::optional<std::string> hashOf(const std::string& password) const;
  Reply userInfo(const Request& r, const std::string& path);
  Reply changePassword(const Request& r);
  Reply offline(const Request& r);
  void ended(const std::vector<std::string>& keys);

  ServiceStore& store_;
  Options options_;
  AttemptLimiter accountTries_;
  AttemptLimiter clientTries_;
  SessionsEnded sessionsEnded_;  // guarded by the store's mutex
};

}  // namespace moravin::service
