// The account side of the fake cloud, with state: e-mail accounts with passwords,
// verification codes (a code is valid only after it was asked for, for that address and
// purpose), registration, password-checked sign-in, password reset, the browser sign-in
// over the relay (a relay socket is greeted with loginready; issueRelayLogin() sends
// the login notice whose code the WeChat or Google exchange then accepts once), and the
// user information of a signed-in cookie, the contact record and the WeChat reminder QR
// code (a PNG of its own for every account, refused without a known cookie). Installs its
// endpoints on a FakeCloud; the
// handlers run on the cloud's thread, the accessors on any thread.
//
//   test::FakeCloud cloud;
//   test::FakeAccountCloud accounts(cloud);
//   accounts.addAccount("ann@example.com", "secret1");
#pragma once

#include <nlohmann/json.hpp>

#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "fakes/fake_cloud.h"

namespace moravin::test {

class FakeAccountCloud final {
 public:
  // Every code the fake sends has this value (the test reads no mail).
  static constexpr const char* kCode = "246810";
  // The support address of the contact record, unless set otherwise.
  static constexpr const char* kContactEmail = "help@moravin.example";

  struct User {
    std::string email;
    std::string password;
    std::string nickname;
    std::string uMid;
    std::string userType;  // "sub_share" for a member of a shared group
    std::string groupId;
    bool groupAdmin = false;
  };

  explicit FakeAccountCloud(FakeCloud& cloud);
  FakeAccountCloud(const FakeAccountCloud&) = delete;
  FakeAccountCloud& operator=(const FakeAccountCloud&) = delete;
  // Takes its endpoints off the cloud (their handlers reach into this object), so a
  // request arriving after it died gets a 404 instead of a freed object.
  ~FakeAccountCloud();

  // Adds (or replaces the password of) an e-mail account; a uMid is made when none is given.
  User addAccount(const std::string& email, const std::string& password, const std::string& uMid = "");
  // Changes a stored account (no-op for an unknown address).
  void editAccount(const std::string& email, const std::function<void(User&)>& edit);
  [[nodiscard]] std::optional<User> account(const std::string& email) const;
  // The cookie the fake hands out at sign-in for `email` (plain, not Base64).
  [[nodiscard]] static std::string cookieOf(const std::string& uMid);

  // The contact record's address; nothing: a record without "email".
  void setContactEmail(std::optional<std::string> email);
  // The QR picture the fake sends to the account of `uMid` (PNG bytes).
  [[nodiscard]] static std::string qrPng(const std::string& uMid);

  // Sends {"type":"login","data":{"type":type,"code":...}} to the relay socket of `cid`
  // and remembers the code for one exchange signing in `email` (made when absent);
  // returns the code (`sent`: how many sockets got it).
  std::string issueRelayLogin(const std::string& cid, const std::string& type, const std::string& email,
                              std::size_t* sent = nullptr);

 private:
  using Json = nlohmann::ordered_json;
  FakeReply signedIn(const User& user) const;  // caller holds mutex_
  [[nodiscard]] const User* byCookie(const std::string& cookie) const;  // caller holds mutex_

  // Registers a handler on the cloud and remembers it for the destructor.
  void serve(const std::string& method, const std::string& path, FakeCloud::Handler handler);

  FakeCloud& cloud_;
  std::vector<std::pair<std::string, std::string>> served_;  // (method, path)
  mutable std::mutex mutex_;
  std::map<std::string, User> users_;                      // by e-mail
  std::map<std::pair<std::string, std::string>, bool> codes_;  // (purpose, e-mail) asked for
  std::map<std::string, std::string> relayCodes_;          // code -> e-mail
  int nextMid_ = 1;
  std::optional<std::string> contactEmail_ = std::string(kContactEmail);
};

}  // namespace moravin::test
