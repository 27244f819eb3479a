// The account side of the fake cloud: the service's own account protocol
// (service/account_protocol.h) over a private in-memory store, with what tests need
// besides: every code it "mails" is kCode, the cookie of a session is cookieOf(uMid)
// (an account added here has that session already), the group membership of an account
// is set by the test and shown in its sign-in and user information, the browser sign-in
// over the relay works (a relay socket is greeted with loginready; issueRelayLogin()
// sends the login notice whose code the WeChat or Google exchange then accepts once),
// the contact record's address can be changed and the WeChat reminder QR code is served
// (a PNG of its own for every account, refused without a known cookie). Installs its
// endpoints on a FakeCloud; the handlers run on the cloud's thread, the accessors on any
// thread.
//
//   test::FakeCloud cloud;
//   test::FakeAccountCloud accounts(cloud);
//   accounts.addAccount("ann@example.com", "secret1");
#pragma once

#include <nlohmann/json.hpp>

#include <functional>
#include <memory>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "fakes/fake_cloud.h"
#include "service/account_protocol.h"
#include "service/service_store.h"

namespace moravin::test {

class FakeAccountCloud final {
 public:
  // Every code the fake sends has this value (the test reads no mail).
  static constexpr const char* kCode = "246810";
  // The support address of the contact record, unless set otherwise.
  static constexpr const char* kContactEmail = "help@moravin.example";

  struct User {
    std::string email;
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
  // Whether `password` signs in to the account of `email`.
  [[nodiscard]] bool passwordIs(const std::string& email, const std::string& password) const;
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
  // What the service does not keep: the group membership, by uMid.
  struct Group {
    std::string userType;
    std::string groupId;
    bool groupAdmin = false;
  };
  // The reply with the group membership of `uMid` written into its payload ("info"
  // holds it for the user information).
  [[nodiscard]] FakeReply withGroup(FakeReply reply, bool info) const;
  [[nodiscard]] std::optional<User> userOf(const service::ServiceStore::AccountRow& row) const;  // caller holds mutex_

  // Registers a handler on the cloud and remembers it for the destructor.
  void serve(const std::string& method, const std::string& path, FakeCloud::Handler handler);

  FakeCloud& cloud_;
  std::vector<std::pair<std::string, std::string>> served_;  // (method, path)
  std::unique_ptr<service::ServiceStore> store_;
  std::unique_ptr<service::AccountProtocol> protocol_;
  mutable std::mutex mutex_;
  std::map<std::string, Group> groups_;            // by uMid
  std::map<std::string, std::string> relayCodes_;  // code -> e-mail
  std::optional<std::string> contactEmail_ = std::string(kContactEmail);
};

}  // namespace moravin::test
