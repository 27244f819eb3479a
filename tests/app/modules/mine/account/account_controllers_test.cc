// The account pages' controllers against the fake cloud: what each request carries, what
// its reply changes, the checks that stop a form, the failure outcomes of every request
// and the deletion's digest and flows.
#include <gtest/gtest.h>

#include <glibmm/fileutils.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "fakes/cloud_fixture.h"
#include "modules/login/controllers/account_form_check.h"
#include "modules/mine/controllers/account_security_controller.h"
#include "modules/mine/controllers/account_setting_controller.h"
#include "modules/mine/controllers/bind_email_controller.h"
#include "modules/mine/controllers/logoff_controller.h"
#include "modules/mine/controllers/logoff_email_controller.h"
#include "modules/mine/controllers/modify_name_controller.h"
#include "modules/mine/controllers/modify_pwd_controller.h"
#include "modules/mine/controllers/online_device_controller.h"
#include "modules/mine/controllers/sub_account_controller.h"
#include "res/language/language_service.h"
#include "services/auth/auth_group_service.h"
#include "services/auth/sub_account_service.h"
#include "services/sync/sync_config_service.h"
#include "utils/device_util/device_util.h"
#include "utils/encrypt_util/encrypt_util.h"
#include "utils/toast_util.h"

namespace moravin {
namespace {

using nlohmann::ordered_json;
using test::FakeReply;

// An installed WeChat app whose authorisation the test answers.
class AnsweringWechat final : public WechatClient {
 public:
  explicit AnsweringWechat(bool installed) : installed_(installed) {}
  [[nodiscard]] bool isWeChatInstalled() const override { return installed_; }
  // Records the state of each authorisation asked for and answers nothing by itself; the test
  // plays the user's reply later through answer(). The return value is the installed flag, so an
  // app built with false also refuses the request.
  bool sendAuth(const std::string&, const std::string& state, bool) override {
    states.push_back(state);
    return installed_;
  }
  // Hands the response to the inherited deliver(). Nothing ties it to an earlier sendAuth(), so a
  // test can also play answers that come too soon or carry a foreign state.
  void answer(const WechatResponse& response) const { deliver(response); }
  std::vector<std::string> states;

 private:
  bool installed_;
};

// Adds the two account services and a default bind reply to the cloud fixture, and counts what the
// controllers ask of the screen. gtest builds a new fixture object for each test, so the counters
// start at zero and need resetting only inside a test that loops over cases.
class AccountControllersTest : public test::CloudFixture {
 protected:
  // The base set-up has to come first, because the lines after it use its secrets_ and cloud_. A
  // derived fixture that overrides SetUp() must call this one in the same way.
  void SetUp() override {
    CloudFixture::SetUp();
    Registry::instance().put(std::make_unique<AuthGroupService>(secrets_), true);
    Registry::instance().put(std::make_unique<SubAccountService>(), true);
    // An empty object is a successful reply without binds. It serves the pages that refresh the
    // binds on their own; a test that cares about binds registers its own reply for the same path.
    cloud_.reply("GET", "api/users/account/info", FakeReply::envelope(ordered_json::object()));
  }

  // The cookie is derived from the id, so signing in as "u1" gives "sid=u1", which the logout test
  // looks for in the request header. A call replaces the whole current account, so names changed
  // by an earlier round go back to "Ann". Login type 2 is the WeChat sign-in, and `binds` becomes
  // the list that getUserBind() searches.
  void signInAs(const std::string& uMid, int loginType = 1, std::vector<UserBind> binds = {}) {
    Account account;
    account.loginType = loginType;
    account.uMid = uMid;
    account.email = "ann@example.com";
    account.uNickname = "Ann";
    account.uFullname = "Ann";
    account.cookie = "sid=" + uMid;
    account.bindList = std::move(binds);
    auth_->setCurrentAccount(account);
  }

  // Registers `controller` with a recording screen side.
  template <class C>
  C& open(std::unique_ptr<C> controller) {
    // The callbacks only count; nothing is shown or navigated. They are set before put(), so
    // whatever the controller starts once it is registered already finds them in place.
    AccountPageController::Ui ui;
    ui.showLoading = [this] { ++loadings_; };
    ui.dismissLoading = [this] { ++dismissals_; };
    ui.close = [this] { ++closes_; };
    ui.toLogin = [this] { ++logins_; };
    controller->setUi(ui);
    // Ownership moves to the registry. The returned reference is valid only until remove<C>() or
    // clear(), which is why tests that loop over cases open a new page in each round.
    return Registry::instance().put(std::move(controller), true);
  }
  template <class C>
  C& open() {
    return open(std::make_unique<C>());
  }
  // Pumps until the controller has no request outstanding. A form stopped by its own check has
  // nothing pending, so the condition holds from the start. The ASSERT leaves only this helper
  // when it fails; the calling test goes on to its next line.
  void settle(const AccountPageController& c) { ASSERT_TRUE(test::pumpUntil([&] { return c.pending() == 0; })); }

  // One counter for each Ui callback. Equal values of loadings_ and dismissals_ mean that no
  // overlay was left open.
  int loadings_ = 0;
  int dismissals_ = 0;
  int closes_ = 0;
  int logins_ = 0;
};

// ---- account tab ----

TEST_F(AccountControllersTest, AvatarAddress) {
  struct Case {
    const char* name;
    const char* cookie;
    const char* avatar;
    std::int64_t ts;
    const char* url;
  };
  // The separator depends on the address: a plain one gets "?configts=7", while one with a query
  // of its own gets "&configts=7" after "s=2". A timestamp of 0 is still appended. Without a
  // cookie or without a picture the result is empty, whatever the timestamp.
  const Case cases[] = {
      {"signed out", "", "https://img.example.com/a.png", 7, ""},
      {"no picture", "sid=1", "", 7, ""},
      {"never synced", "sid=1", "https://img.example.com/a.png", 0, "https://img.example.com/a.png?configts=0"},
      {"synced", "sid=1", "https://img.example.com/a.png", 7, "https://img.example.com/a.png?configts=7"},
      {"own query", "sid=1", "https://img.example.com/a?s=2", 7, "https://img.example.com/a?s=2&configts=7"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Account account;
    account.cookie = c.cookie;
    account.uAvatar = c.avatar;
    EXPECT_EQ(AccountSettingController::avatarUrl(&account, c.ts), c.url);
  }
  // A null account is valid input and gives the same empty address as a signed-out one.
  EXPECT_EQ(AccountSettingController::avatarUrl(nullptr, 7), "");
}

TEST_F(AccountControllersTest, NewerAvatarTimestampIsANewAddressAndRebuildsTheTab) {
  // The common set-up does not register this service. The avatar's timestamp comes from it and
  // counts as 0 until a configuration has been applied.
  Registry::instance().put(std::make_unique<SyncConfigService>(), true);
  Account account;
  account.loginType = 1;
  account.uMid = "u1";
  account.cookie = "sid=u1";
  account.uAvatar = "https://img.example.com/u1.png";
  auth_->setCurrentAccount(account);
  auto& tab = open<AccountSettingController>();
  int updates = 0;
  // Connected after the page is open, so notices raised while it was being opened are not counted.
  tab.signalUpdate().connect([&] { ++updates; });
  const std::string before = AccountSettingController::currentAvatarUrl();
  EXPECT_EQ(before, "https://img.example.com/u1.png?configts=0");

  // The "user_avatar" entry moves the timestamp from 0 to 9. That changes the end of the address
  // from configts=0 to configts=9, so a picture cached under the old address is not found again.
  SyncConfigService::to().applyConfig(nlohmann::json::parse(R"([{"config_key":"user_avatar","timestamp":9}])"), 9);
  EXPECT_GE(updates, 1);
  EXPECT_EQ(AccountSettingController::currentAvatarUrl(), "https://img.example.com/u1.png?configts=9");
  // Reset so that the second, identical configuration is judged alone. The first may raise several
  // notices, hence the "at least one" above; the repeat must raise none.
  updates = 0;
  SyncConfigService::to().applyConfig(nlohmann::json::parse(R"([{"config_key":"user_avatar","timestamp":9}])"), 9);
  EXPECT_EQ(updates, 0) << "the same timestamp again is no new picture";
}

TEST_F(AccountControllersTest, TabRefreshesBindsAtStartAndFindsTheEmailBinding) {
  signInAs("u1");
  // Two entries share type 1, ids 6 and 7, so the order of the list decides which one
  // getUserBind(1) returns. Type 3 is absent and must come back empty.
  cloud_.reply("GET", "api/users/account/info",
               FakeReply::envelope(ordered_json{{"users", {{{"id", 5}, {"type", 2}, {"login_id", "wx"}},
                                                           {{"id", 6}, {"type", 1}, {"login_id", "a@b.c"}},
                                                           {{"id", 7}, {"type", 1}, {"login_id", "second"}}}}}));
  EXPECT_FALSE(AccountSettingController::getUserBind(1)) << "not arrived yet: the password row asks for a binding";
  auto& tab = open<AccountSettingController>();
  int updates = 0;
  tab.signalUpdate().connect([&] { ++updates; });
  // Waits for the bind itself to appear, because the refresh was started by opening the tab and
  // not by a call made here.
  ASSERT_TRUE(test::pumpUntil([] { return AccountSettingController::getUserBind(1).has_value(); }));
  EXPECT_EQ(AccountSettingController::getUserBind(1)->loginId, "a@b.c") << "the first of its type";
  EXPECT_FALSE(AccountSettingController::getUserBind(3));
  EXPECT_GE(updates, 1);
  EXPECT_EQ(cloud_.requestCount("api/users/account/info"), 1u);

  auth_->logout();
  EXPECT_EQ(AccountSettingController::userId(), "u1") << "a signed-out record keeps its names";
  // clear() destroys the services together with the tab, so neither `tab` nor auth_ may be used
  // from here on. The new AuthService has not loaded an account, which makes the id and the avatar
  // address empty, unlike after a plain logout.
  Registry::instance().clear();
  Registry::instance().put(std::make_unique<AuthService>(secrets_, bus_), true);
  EXPECT_EQ(AccountSettingController::userId(), "");
  EXPECT_EQ(AccountSettingController::currentAvatarUrl(), "");
}

TEST_F(AccountControllersTest, LogoutSignsOutWhateverTheServerSays) {
  for (const bool serverFails : {false, true}) {
    SCOPED_TRACE(serverFails ? "server fails" : "server ok");
    // Each round starts without faults; only the second one then gets the 500. The logout has to
    // end in the same state both times.
    cloud_.clearFaults();
    if (serverFails) cloud_.fault("api/users/account/logout", test::Fault{.status = 500});
    cloud_.reply("GET", "api/users/account/logout", FakeReply::envelope());
    signInAs("u1");
    logins_ = dismissals_ = 0;
    auto& tab = open<AccountSettingController>();
    tab.logout();
    settle(tab);
    EXPECT_FALSE(auth_->isSignedIn());
    ASSERT_TRUE(auth_->currentAccount());
    EXPECT_EQ(auth_->currentAccount()->email, "ann@example.com") << "the address stays for the next sign-in";
    EXPECT_EQ(logins_, 1);
    EXPECT_EQ(dismissals_, 1);
    // Requests add up over the two rounds, so the last one is this round's. It must still carry
    // "sid=u1" although the account is signed out by now: the server can end only the session
    // whose cookie it receives.
    const auto sent = cloud_.requestsTo("api/users/account/logout");
    ASSERT_FALSE(sent.empty());
    EXPECT_EQ(sent.back().header("cookie").value_or(""), "sid=u1");
    // Compared with the flag, so the log line must be present when the server fails and absent
    // when it does not. The log is cleared at the end of the round to keep the rounds apart.
    EXPECT_EQ(test::CapturedLog::contains("logout Failed: result:"), serverFails);
    Registry::instance().remove<AccountSettingController>(true);
    test::CapturedLog::clear();
  }
}

TEST_F(AccountControllersTest, AvatarUploadSendsTheFileAsOneMultipartField) {
  signInAs("u1");
  cloud_.reply("POST", "api/users/account/change/avatar", FakeReply::envelope());
  const std::filesystem::path picture = home_.documentsDir() / "me.png";
  // The stream is a temporary that closes at the end of this statement, so the bytes are on disk
  // before the upload reads them.
  std::ofstream(picture) << "PNGDATA";
  // What the file picker returns on the first, second and third call: nothing chosen, an empty
  // path, a real file. at() throws if the controller asks a fourth time.
  std::vector<std::optional<std::string>> picks = {std::nullopt, std::string(), picture.string()};
  std::size_t next = 0;
  auto& tab = open(std::make_unique<AccountSettingController>([&] { return picks.at(next++); }));
  tab.avatarSelect();  // cancelled
  tab.avatarSelect();  // empty path
  // Neither a cancelled pick nor an empty path may start a request. The single loading counted
  // further down shows that they open no overlay either.
  EXPECT_EQ(tab.pending(), 0);
  tab.avatarSelect();
  settle(tab);
  const auto sent = cloud_.requestsTo("api/users/account/change/avatar");
  ASSERT_EQ(sent.size(), 1u);
  // The body is checked by fragments, because the boundary between multipart fields is not a fixed
  // text.
  EXPECT_NE(sent[0].contentType.find("multipart/form-data"), std::string::npos);
  EXPECT_NE(sent[0].body.find("name=\"avatar\"; filename=\"me.png\""), std::string::npos);
  EXPECT_NE(sent[0].body.find("PNGDATA"), std::string::npos);
  EXPECT_EQ(loadings_, 1);
  EXPECT_EQ(dismissals_, 1);

  // The toast is checked without pumping: a file that cannot be read fails inside the call itself,
  // with error id 0 because no server reply is involved. The request count stays at the one
  // earlier upload.
  tab.uploadAvatar((home_.documentsDir() / "missing.png").string());
  EXPECT_EQ(ToastUtil::currentText(), "uploadAvatar Failed (errorid:0)");
  EXPECT_EQ(cloud_.requestCount("api/users/account/change/avatar"), 1u) << "an unreadable file is not sent";
}

// ---- nickname and password ----

TEST_F(AccountControllersTest, NicknameIsTrimmedAndBecomesFullNameAndNickname) {
  signInAs("u1", 2);
  cloud_.reply("POST", "api/users/account/change/nickname", FakeReply::envelope());
  auto& form = open<ModifyNameController>();
  EXPECT_EQ(form.nameInput->text(), "Ann") << "prefilled";
  // Blanks alone are trimmed to an empty name, which the form refuses before it sends anything.
  form.nameInput->setText("   ");
  form.modifyName();
  EXPECT_EQ(ToastUtil::currentText(), "Please input nickname");
  EXPECT_EQ(cloud_.requestCount("api/users/account/change/nickname"), 0u);

  int notified = 0;
  // Connected after the refused attempt, so only the accepted change can raise the count.
  auth_->signalUpdate().connect([&] { ++notified; });
  form.nameInput->setText("  Neo Tan ");
  form.modifyName();
  settle(form);
  const auto sent = cloud_.requestsTo("api/users/account/change/nickname");
  ASSERT_EQ(sent.size(), 1u);
  // The body carries the trimmed name alone. The account's nickname and full name are both set
  // from it once the server has accepted, with no second request for the account.
  EXPECT_EQ(sent[0].json(), (ordered_json{{"nickname", "Neo Tan"}}));
  EXPECT_EQ(auth_->currentAccount()->uNickname, "Neo Tan");
  EXPECT_EQ(auth_->currentAccount()->uFullname, "Neo Tan");
  EXPECT_EQ(auth_->currentAccount()->getAccountText(), "Neo Tan") << "a WeChat account shows its full name";
  EXPECT_GE(notified, 1);
  EXPECT_EQ(ToastUtil::currentText(), "Modify Success");
  EXPECT_EQ(closes_, 1);
}

TEST_F(AccountControllersTest, PasswordChecksRunInOrderAfterTrimming) {
  struct Case {
    const char* oldPwd;
    const char* newPwd;
    const char* again;
    const char* toast;  // nullptr: sent
  };
  // The rows fix the order of the checks: old password, new password, repetition, equality, then
  // length. "new" against "New" is both different and too short, and the difference is what gets
  // reported. "new-123" has 7 characters and is refused, "new-1234" has 8 and passes. A new
  // password equal to the old one is accepted.
  const Case cases[] = {
      {"", "a", "b", "Please input old password"},
      {"  ", "", "", "Please input old password"},
      {"old", " ", "x", "Please input new password"},
      {"old", "new", "  ", "Please input password again"},
      {"old", "new", "New", "Password is inconsistent"},
      {"old", "new-1234", "new-123", "Password is inconsistent"},
      {"old", "new-123", "new-123", "The password needs at least 8 characters"},
      {"old", "new-1234", " new-1234  ", nullptr},
      {"same-pw-1", "same-pw-1", "same-pw-1", nullptr},
      {"old", "密码密码密码密码", "密码密码密码密码", nullptr},  // eight characters
  };
  signInAs("u1");
  cloud_.reply("POST", "api/users/account/change/password", FakeReply::envelope());
  // Requests to the path add up over the cases. A refused form must leave the count as it was, and
  // an accepted one must raise it by exactly one.
  std::size_t sentSoFar = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.oldPwd) + "/" + c.newPwd + "/" + c.again);
    auto& form = open<ModifyPwdController>();
    form.oldPwdInput->setText(c.oldPwd);
    form.newPwdInput->setText(c.newPwd);
    form.againPwdInput->setText(c.again);
    form.modifyPwd();
    settle(form);
    const auto sent = cloud_.requestsTo("api/users/account/change/password");
    if (c.toast != nullptr) {
      EXPECT_EQ(ToastUtil::currentText(), c.toast);
      EXPECT_EQ(sent.size(), sentSoFar);
    } else {
      ASSERT_EQ(sent.size(), ++sentSoFar);
      // The fields go out trimmed: " new-1234  " in the repetition matches "new-1234", and neither
      // value is sent with its blanks.
      EXPECT_EQ(sent.back().json()["oldpassword"], AccountFormCheck::trimmed(c.oldPwd));
      EXPECT_EQ(sent.back().json()["password"], AccountFormCheck::trimmed(c.newPwd));
      EXPECT_EQ(ToastUtil::currentText(), "Modify Success");
    }
    Registry::instance().remove<ModifyPwdController>(true);
  }
  EXPECT_TRUE(auth_->isSignedIn()) << "a password change keeps the sign-in";
  // Several cases have sent the old password "old" by now. A log that printed request bodies
  // unmasked would contain this fragment.
  EXPECT_FALSE(test::CapturedLog::contains("\"oldpassword\":\"old\""));
}

// ---- failures of every request ----

struct Request {
  const char* name;
  const char* method;
  const char* path;
  const char* tag;  // the toast's operation
  std::function<void(AccountControllersTest&)> start;
};

TEST_F(AccountControllersTest, EveryRequestFailureToastsAndClosesTheOverlay) {
  struct Failure {
    const char* name;
    // Left empty, it has no status, and the loop below then installs no fault, so the outcome
    // comes from the reply alone.
    test::Fault fault;
    FakeReply reply;
    std::string toast;  // "%s" replaced by the tag
  };
  // Three ways to fail. An error with a description shows that text as it stands, an error without
  // one names the operation and the error id, and an HTTP 500 gives a general text in which the
  // operation does not appear.
  const Failure failures[] = {
      {"errordesc", {}, FakeReply::envelope(nullptr, 0, 12, "Refused here"), "Refused here"},
      {"no errordesc", {}, FakeReply::envelope(nullptr, 0, 12, ""), "%s Failed (errorid:12)"},
      {"500", {.status = 500}, FakeReply::envelope(), "Server error"},
  };
  signInAs("u1");
  // The deletion request carries a device id. Its sources point into the test's own directory, so
  // the id does not depend on the machine that runs the test.
  DeviceUtil::setSources({{}, "", (home_.documentsDir() / "no-machine-id").string(), (home_.documentsDir() / "device").string()});
  std::filesystem::path picture = home_.documentsDir() / "me.png";
  std::ofstream(picture) << "x";
  struct Start {
    const char* method;
    const char* path;
    const char* tag;
    std::function<AccountPageController&()> run;
  };
  // Each entry opens its page, fills in just what the form's checks demand so that the request
  // really leaves, and returns the page as its base type for the loop to settle. method and path
  // must match the request, or the prepared reply would not meet it.
  std::vector<Start> starts = {
      {"POST", "api/users/account/change/avatar", "uploadAvatar",
       [&]() -> AccountPageController& {
         auto& c = open<AccountSettingController>();
         c.uploadAvatar(picture.string());
         return c;
       }},
      {"POST", "api/users/account/change/nickname", "modifyName",
       [&]() -> AccountPageController& {
         auto& c = open<ModifyNameController>();
         // Nothing is typed here: the field is prefilled with the account's nickname, which is
         // enough to pass the check.
         c.modifyName();
         return c;
       }},
      {"POST", "api/users/account/change/password", "Modify password error",
       [&]() -> AccountPageController& {
         auto& c = open<ModifyPwdController>();
         c.oldPwdInput->setText("a");
         // Nine characters, above the minimum of 8; a shorter one would be stopped by the form and
         // leave no request to fail.
         c.newPwdInput->setText("b-pw-1234");
         c.againPwdInput->setText("b-pw-1234");
         c.modifyPwd();
         return c;
       }},
      {"GET", "api/user/offline/s/u", "offlineDevice",
       [&]() -> AccountPageController& {
         auto& c = open<OnlineDeviceController>();
         settle(c);  // its list first, so the toast seen is the sign-off's
         loadings_ = dismissals_ = 0;
         // The last field, "s", becomes the first path segment and the second field, "u", the next
         // one, which gives "api/user/offline/s/u".
         c.offlineDevice(OnlineDevice{"pc", "u", "", "", "s"});
         return c;
       }},
      {"DELETE", "api/users/bind/5", "unbindEmail",
       [&]() -> AccountPageController& {
         auto& c = open<AccountSecurityController>();
         c.unbind(UserBind{5, 1, "a@b.c"});
         return c;
       }},
      {"POST", "api/users/bind/app/wechat", "bindWechatAfterResponse",
       [&]() -> AccountPageController& {
         auto& c = open<AccountSecurityController>();
         c.bindWechatAfterResponse("code1");
         return c;
       }},
      {"GET", "api/users/bind/email/code", "getVerifyCode",
       [&]() -> AccountPageController& {
         auto& c = open<BindEmailController>();
         c.emailInput->setText("a@b.cc");
         // The callback may be null: the page then has nobody to tell about the outcome, and the
         // toast is still shown.
         c.getVerifyCode(nullptr);
         return c;
       }},
      {"POST", "api/users/bind/email", "bindEmail",
       [&]() -> AccountPageController& {
         auto& c = open<BindEmailController>();
         c.emailInput->setText("a@b.cc");
         c.codeInput->setText("1");
         c.pwdInput->setText("p");
         c.bindEmail();
         return c;
       }},
      {"POST", "api/users/account/delete/email", "getLogoffAccount",
       [&]() -> AccountPageController& {
         auto& c = open<LogoffEmailController>();
         // The address needs no typing, as this page prefills it from the signed-in account.
         c.codeInput->setText("123456");
         c.getLogoffAccount();
         return c;
       }},
      {"POST", "api/users/account/delete/wechat", "getLogoffAccountWechat",
       [&]() -> AccountPageController& {
         auto& c = open<LogoffController>();
         c.getLogoffAccountWechat("code1");
         return c;
       }},
      {"DELETE", "api/users/account/delete", "deleteAccount",
       [&]() -> AccountPageController& {
         auto& c = open<LogoffController>();
         c.deleteAccount();
         return c;
       }},
  };
  for (const Start& s : starts) {
    for (const Failure& f : failures) {
      SCOPED_TRACE(std::string(s.path) + " / " + f.name);
      cloud_.clearFaults();
      if (f.fault.status) cloud_.fault(s.path, f.fault);
      cloud_.reply(s.method, s.path, f.reply);
      loadings_ = dismissals_ = closes_ = logins_ = 0;
      AccountPageController& c = s.run();
      // Checked before anything is pumped: exactly one request is under way. This separates a
      // failed request from a form that never sent one, and it stops the test if the set-up above
      // no longer passes the checks.
      ASSERT_EQ(c.pending(), 1);
      settle(c);
      std::string toast = f.toast;
      // For bindEmail, "%s Failed (errorid:12)" becomes "bindEmail Failed (errorid:12)". Texts
      // without the placeholder stay as they are.
      if (const auto at = toast.find("%s"); at != std::string::npos) toast.replace(at, 2, s.tag);
      EXPECT_EQ(ToastUtil::currentText(), toast);
      EXPECT_EQ(loadings_, 1);
      EXPECT_EQ(dismissals_, 1);
      // A failure leaves the user on the page, still signed in, with the overlay closed. This also
      // holds for the deletion, whose success would lead to the login page.
      EXPECT_EQ(closes_, 0);
      EXPECT_EQ(logins_, 0);
      EXPECT_TRUE(auth_->isSignedIn());
      // Drops the page and the services, so no state passes to the next combination; `c` is
      // dangling afterwards. auth_ pointed at the destroyed AuthService and has to be set to the
      // new one before signInAs() uses it.
      Registry::instance().clear();
      Registry::instance().put(std::make_unique<AuthService>(secrets_, bus_), true);
      auth_ = &AuthService::to();
      auth_->loadAccount();
      signInAs("u1");
    }
  }
}

TEST_F(AccountControllersTest, ATimedOutRequestEndsLikeAFailure) {
  BaseClient::Config config;
  // One second against a reply delayed by 3000 ms, so the client gives up well before the server
  // answers. The configuration must be in force before the request starts.
  config.timeoutSeconds = 1;
  BaseClient::init(config);
  signInAs("u1");
  cloud_.reply("POST", "api/users/account/change/nickname", FakeReply::envelope());
  cloud_.fault("api/users/account/change/nickname", test::Fault{.delayMs = 3000});
  auto& form = open<ModifyNameController>();
  form.nameInput->setText("Late");
  form.modifyName();
  settle(form);
  EXPECT_EQ(ToastUtil::currentText(), "Server is not responding!");
  EXPECT_EQ(dismissals_, 1);
  EXPECT_EQ(closes_, 0);
  // The account takes a new name only after a successful reply, so "Late" must not have reached
  // it.
  EXPECT_EQ(auth_->currentAccount()->uNickname, "Ann");
}

TEST_F(AccountControllersTest, AReplyAfterThePageClosedToastsAndTouchesNothingOfIt) {
  signInAs("u1");
  cloud_.reply("POST", "api/users/account/change/nickname", FakeReply::envelope());
  // The server takes the request but keeps its reply until release(), which puts the moment of the
  // answer in the test's hands.
  cloud_.fault("api/users/account/change/nickname", test::Fault{.hold = true});
  auto& form = open<ModifyNameController>();
  form.nameInput->setText("Neo");
  form.modifyName();
  // Without this wait the page might be removed before the request had arrived, and the case of a
  // reply under way would not be tested.
  ASSERT_TRUE(test::pumpUntil([&] { return cloud_.heldCount() == 1; }));
  // Destroys the page while its request is open. `form` is dangling from here, so settle() cannot
  // be used and the test waits for the toast instead.
  Registry::instance().remove<ModifyNameController>(true);
  cloud_.release();
  ASSERT_TRUE(test::pumpUntil([] { return ToastUtil::currentText() == "Modify Success"; }));
  EXPECT_EQ(auth_->currentAccount()->uNickname, "Neo") << "the account still takes the change";
  EXPECT_EQ(closes_, 0);
  EXPECT_EQ(dismissals_, 1) << "the overlay is the window's, not the page's";
}

// ---- devices ----

TEST_F(AccountControllersTest, DeviceListReadsWhatIsThere) {
  struct Case {
    const char* name;
    FakeReply reply;
    std::vector<OnlineDevice> devices;
    ApiCallStatus status;
    const char* toast;
  };
  // Fields missing from an entry are read as empty strings and the entry is kept: {"uuid":"1"}
  // gives a device with only its second member set. An empty array counts as success, and only the
  // server's error leads to the error status and a toast.
  const std::vector<Case> cases = {
      {"empty array", FakeReply::envelope(ordered_json::array()), {}, ApiCallStatus::success, ""},
      {"missing fields", FakeReply::envelope(ordered_json::parse(R"([{"uuid":"1"},{"pcname":"Box","os":"L"}])")),
       {OnlineDevice{"", "1", "", "", ""}, OnlineDevice{"Box", "", "L", "", ""}}, ApiCallStatus::success, ""},
      {"failure", FakeReply::envelope(nullptr, 0, 3, ""), {}, ApiCallStatus::error, "getOnlineDevices Failed (errorid:3)"},
  };
  signInAs("u1");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A marker: cases that expect no toast check that "-" is still the current text.
    ToastUtil::success("-");
    cloud_.reply("GET", "api/user/online", c.reply);
    auto& page = open<OnlineDeviceController>();
    // Read before any pumping, so the page must be in its loading state as soon as it is open.
    EXPECT_EQ(page.status(), ApiCallStatus::loading);
    settle(page);
    EXPECT_EQ(page.devices(), c.devices);
    EXPECT_EQ(page.status(), c.status);
    EXPECT_EQ(ToastUtil::currentText(), *c.toast ? c.toast : "-");
    EXPECT_EQ(loadings_, 0) << "the list shows its own spinner";
    Registry::instance().remove<OnlineDeviceController>(true);
  }
}

TEST_F(AccountControllersTest, SignOffEncodesTheSegmentsAndSpeaksWithTheSyncCookie) {
  // The account has a cookie of its own, "sid=own", and belongs to group "g1", whose cookie is
  // "sid=group". With the private flag off, both device requests must carry the group's cookie.
  Account account;
  account.loginType = 1;
  account.uMid = "u1";
  account.cookie = "sid=own";
  account.userType = AuthService::kShareUserType;
  account.groupId = "g1";
  auth_->setCurrentAccount(account);
  AccountGroup group;
  group.groupId = "g1";
  group.groupName = "Team";
  group.groupCookie = "sid=group";
  AuthGroupService::to().setAccountGroup(group);
  SubAccountService::to().setShowPrivateAccountFlag(false);  // group mode

  cloud_.reply("GET", "api/user/online", FakeReply::envelope(ordered_json::array()));
  // The device id holds a blank, a slash, a question mark and a hash. Unless each segment is
  // percent-encoded, the slash would split it in two, the question mark would start a query and
  // the hash would cut off the rest, and this route would not match.
  cloud_.on("GET", "api/user/offline/10.0.0.1:80/a b/x?y#z", [](const test::FakeRequest&) {
    return FakeReply::envelope();
  });
  auto& page = open<OnlineDeviceController>();
  settle(page);
  page.offlineDevice(OnlineDevice{"pc", "a b/x?y#z", "", "", "10.0.0.1:80"});
  settle(page);
  const auto requests = cloud_.requests();
  ASSERT_GE(requests.size(), 2u);
  // Counted from the end, so requests made before the list do not matter.
  const test::FakeRequest& list = requests[requests.size() - 2];
  const test::FakeRequest& off = requests.back();
  EXPECT_EQ(list.path, "api/user/online");
  EXPECT_EQ(list.header("cookie").value_or(""), "sid=group");
  EXPECT_EQ(off.path, "api/user/offline/10.0.0.1:80/a b/x?y#z") << "one segment each, decoded by the server";
  EXPECT_EQ(off.header("cookie").value_or(""), "sid=group");
  EXPECT_EQ(ToastUtil::currentText(), "Offline Success");
  EXPECT_EQ(closes_, 1);
}

// ---- sub-accounts ----

class SubAccountControllerTest : public AccountControllersTest {
 protected:
  // Registers the page without the fixture's open(), so no Ui is set and the overlay counters say
  // nothing here. The reload callback goes in through the constructor, and the list is requested
  // by hand.
  SubAccountController& openPage() {
    auto controller = std::make_unique<SubAccountController>([this] { ++reloads_; });
    auto& c = Registry::instance().put(std::move(controller), true);
    c.updateSubAccountList();
    return c;
  }
  int reloads_ = 0;
};

TEST_F(SubAccountControllerTest, ShareUserWithEmptyListsSeesTwoDefaultRowsAndSwitchesMode) {
  Account account;
  account.loginType = 1;
  account.uMid = "u1";
  account.cookie = "sid=own";
  account.userType = AuthService::kShareUserType;
  auth_->setCurrentAccount(account);
  SubAccountService& subs = SubAccountService::to();
  // The only entry is the unnamed default space with id 0. For a share user the page turns it into
  // a team row and a personal row, which both keep id 0, so the id cannot tell them apart.
  subs.applySubAccountList(ordered_json::parse(R"([{"id":0,"name":""}])"));
  subs.setShowPrivateAccountFlag(false);
  auto& page = openPage();
  const auto rows = page.rows();
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].title, "Team Account");
  EXPECT_EQ(rows[1].title, "Personal Account");
  EXPECT_EQ(rows[0].id, 0);
  EXPECT_EQ(rows[1].id, 0);
  EXPECT_TRUE(rows[0].selected) << "the stored mode's row";
  EXPECT_FALSE(rows[1].selected);
  EXPECT_FALSE(rows[0].canDelete || rows[0].canModify);
  EXPECT_EQ(page.title(), "Sub account(Team Account)");

  page.tapRow(rows[0]);
  EXPECT_EQ(reloads_, 0) << "the current row does nothing";
  // Only the private flag changes. The reload callback belongs to a change of sub-account, so it
  // stays at zero.
  page.tapRow(rows[1]);
  EXPECT_TRUE(subs.showPrivateAccount()) << "the personal row switches the mode, not the sub-account";
  EXPECT_EQ(reloads_, 0);
}

TEST_F(SubAccountControllerTest, OrdinaryUserRowsSwitchTheSubAccount) {
  signInAs("u1");
  SubAccountService& subs = SubAccountService::to();
  // For an ordinary user the list maps one to one onto rows. Id 0 may be renamed but not deleted;
  // id 4 allows deletion.
  subs.applySubAccountList(ordered_json::parse(R"([{"id":0,"name":"Main"},{"id":4,"name":"Work"}])"));
  subs.setCurrentSubAccount(0);
  auto& page = openPage();
  auto rows = page.rows();
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_TRUE(rows[0].selected);
  EXPECT_FALSE(rows[0].canDelete) << "the default space is never deleted";
  EXPECT_TRUE(rows[0].canModify);
  EXPECT_TRUE(rows[1].canDelete);
  EXPECT_EQ(page.title(), "Sub account");

  page.tapRow(rows[0]);
  EXPECT_EQ(reloads_, 0);
  // Tapping a row that is not current makes its id the service's current one and runs the reload
  // callback once. The tap on the current row just before did neither.
  page.tapRow(rows[1]);
  EXPECT_EQ(subs.currentSubAccount(), 4);
  EXPECT_EQ(reloads_, 1);
  // rows() returns a snapshot, so it has to be asked again to see the new selection.
  rows = page.rows();
  EXPECT_TRUE(rows[1].selected) << "the service's notice marks the new row";

  // False tells the caller that the name was refused and nothing was started. The rename below
  // follows the same rule for an empty name.
  EXPECT_FALSE(page.createSubAccount(""));
  EXPECT_EQ(ToastUtil::currentText(), "Enter subaccount name");
  EXPECT_FALSE(page.changeName(4, ""));
  for (const auto& r : cloud_.requests()) {
    EXPECT_EQ(r.path.find("api/users/subaccount"), std::string::npos) << "taps and empty names send nothing";
  }
}

TEST_F(SubAccountControllerTest, CreateRenameDeleteSendTheirRequestsAsTyped) {
  signInAs("u1");
  SubAccountService::to().applySubAccountList(ordered_json::parse(R"([{"id":0,"name":"Main"},{"id":4,"name":"Work"}])"));
  auto& page = openPage();
  cloud_.clearRequests();
  // Only a completely empty name is refused. Two blanks pass, unlike in the nickname form, and
  // reach the server untrimmed as the last path segment.
  EXPECT_TRUE(page.createSubAccount("  "));
  EXPECT_TRUE(page.changeName(4, "Home"));
  page.deleteSubAccount(4);
  ASSERT_TRUE(test::pumpUntil([&] { return cloud_.requests().size() >= 3; }));
  std::vector<std::string> paths;
  for (const auto& r : cloud_.requests()) paths.push_back(r.method + " " + r.path);
  // Three requests on their own connections: they may reach the server in any order.
  std::sort(paths.begin(), paths.end());
  EXPECT_EQ(paths, (std::vector<std::string>{"DELETE api/users/subaccount/delete/4",
                                             "PUT api/users/subaccount/change/name/4/Home",
                                             "PUT api/users/subaccount/create/  "}));
}

TEST_F(SubAccountControllerTest, SpinnerStopsWhenTheFirstListRequestEnds) {
  signInAs("u1");
  // The failing round comes first, and clearFaults() takes its 500 away before the second. Both
  // rounds must leave the loading state, and both end without rows.
  for (const bool fails : {true, false}) {
    SCOPED_TRACE(fails ? "fails" : "empty list");
    cloud_.clearFaults();
    cloud_.clearRequests();
    if (fails) cloud_.fault("api/users/subaccount/list", test::Fault{.status = 500});
    cloud_.on("GET", "api/users/subaccount/list", [](const test::FakeRequest&) {
      return FakeReply::envelope(ordered_json{{"list", ordered_json::array()}});
    });
    auto& page = openPage();
    EXPECT_EQ(page.status(), ApiCallStatus::loading);
    ASSERT_TRUE(test::pumpUntil([&] { return page.status() != ApiCallStatus::loading; }));
    EXPECT_TRUE(page.rows().empty()) << "the page shows its empty state";
    // The next round needs a new page that begins in the loading state again; this one has already
    // left it.
    Registry::instance().remove<SubAccountController>(true);
  }
}

// ---- security ----

TEST_F(AccountControllersTest, SecurityRowsByBindsLanguageAndApp) {
  struct Case {
    const char* name;
    std::vector<UserBind> binds;
    const char* language;
    bool wechatApp;
    std::vector<std::string> rows;  // "title:value:action"
  };
  const UserBind mail{1, 1, "a@b.c"};
  const UserBind wx{2, 2, ""};
  const UserBind google{3, 3, "g"};
  const UserBind apple{4, 4, "x"};
  // A bound method is listed with its login id and can be unbound whatever the language, even
  // without the app. An unbound one appears only where it is offered: e-mail in each case, Google
  // in the English ones, WeChat in Chinese with the app installed. Apple is listed only when
  // bound. Of two e-mail binds, the first is shown.
  const std::vector<Case> cases = {
      {"nothing bound, English", {}, "usa", false, {"Email::Bind", "Google::Bind"}},
      {"nothing bound, Chinese", {}, "chs", false, {"邮箱::绑定"}},
      {"nothing bound, Chinese, app", {}, "chs", true, {"邮箱::绑定", "微信::绑定"}},
      {"all bound, Chinese", {mail, wx, google, apple}, "chs", false,
       {"邮箱:a@b.c:解绑", "微信::解绑", "Google:g:解绑", "Apple:x:解绑"}},
      {"two e-mails", {UserBind{9, 1, "first"}, UserBind{10, 1, "second"}}, "usa", false,
       {"Email:first:Unbind", "Google::Bind"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Language code and text catalogue are set together in each case, so that the choice of rows
    // and their wording agree and nothing is left over from the case before.
    setLanguage(c.language);
    LanguageService::getInstance().updateLanguage(std::string(c.language) == "chs" ? "zh_CN" : "en");
    signInAs("u1", 1, c.binds);
    auto& page = open(std::make_unique<AccountSecurityController>(std::make_unique<AnsweringWechat>(c.wechatApp)));
    std::vector<std::string> rows;
    // An empty value leaves two colons side by side, as in "Email::Bind" or in the row of a WeChat
    // bind without a login id.
    for (const auto& row : page.rows()) rows.push_back(row.title + ":" + row.value + ":" + row.action);
    EXPECT_EQ(rows, c.rows);
    Registry::instance().remove<AccountSecurityController>(true);
  }
}

TEST_F(AccountControllersTest, UnbindGoesToTheMethodsHostAndRefreshes) {
  signInAs("u1", 1, {UserBind{5, 1, "a@b.c"}, UserBind{6, 3, "g"}});
  cloud_.on("DELETE", "api/users/bind/6", [](const test::FakeRequest&) { return FakeReply::envelope(); });
  // The refreshed list holds only bind 5. The Google bind disappears once this reply has been
  // taken over, and that is what the wait below looks for.
  cloud_.reply("GET", "api/users/account/info",
               FakeReply::envelope(ordered_json{{"users", {{{"id", 5}, {"type", 1}, {"login_id", "a@b.c"}}}}}));
  auto& page = open<AccountSecurityController>();
  page.unbind(UserBind{6, 3, "g"});
  ASSERT_TRUE(test::pumpUntil([] { return !AccountSecurityController::getUserBind(3); }));
  const auto sent = cloud_.requestsTo("api/users/bind/6");
  ASSERT_EQ(sent.size(), 1u);
  // The language travels in the query because this DELETE is sent without a body.
  EXPECT_EQ(sent[0].queryValue("lang").value_or(""), "usa");
  EXPECT_TRUE(sent[0].body.empty());
  EXPECT_EQ(ToastUtil::currentText(), "Unbind Success");
}

TEST_F(AccountControllersTest, WechatAndGoogleBindingOnThisDesktop) {
  signInAs("u1");
  {
    auto& page = open<AccountSecurityController>();  // the stand-in: never installed
    page.bindWechat();
    EXPECT_EQ(ToastUtil::currentText(), "Wechat not installed");
    page.bindGoogle();
    // The count covers both taps. The refused WeChat binding opened no overlay, so the single one
    // is Google's, and it closes only after the main loop has run.
    EXPECT_EQ(loadings_, 1);
    ASSERT_TRUE(test::pumpUntil([&] { return dismissals_ == 1; }));
    EXPECT_EQ(ToastUtil::currentText(), "Not available on this desktop");
    Registry::instance().remove<AccountSecurityController>(true);
  }
  cloud_.on("POST", "api/users/bind/app/wechat", [](const test::FakeRequest&) { return FakeReply::envelope(); });
  auto wechat = std::make_unique<AnsweringWechat>(true);
  // The controller takes ownership of the client. The raw pointer is kept to play the answers and
  // is valid as long as the page stays registered.
  AnsweringWechat* app = wechat.get();
  auto& page = open(std::make_unique<AccountSecurityController>(std::move(wechat)));
  // Comes before the tap. The state is right and there is a code, but nobody has asked yet, so it
  // must be ignored.
  app->answer({true, "early", WechatClient::kState});
  page.bindWechat();
  // Each of the next three answers lacks one condition: the wrong state, a refusal, an empty code.
  // None of them ends the waiting, so the fourth with "c3" is still accepted and is the only one
  // to reach the server.
  app->answer({true, "c1", "other-state"});
  app->answer({false, "c2", WechatClient::kState});
  app->answer({true, "", WechatClient::kState});
  app->answer({true, "c3", WechatClient::kState});
  settle(page);
  const auto sent = cloud_.requestsTo("api/users/bind/app/wechat");
  ASSERT_EQ(sent.size(), 1u) << "only an authorisation with the state and a code, after the tap";
  EXPECT_EQ(sent[0].json(), (ordered_json{{"code", "c3"}, {"src", "linux"}, {"lang", "usa"}}));
  EXPECT_EQ(app->states, std::vector<std::string>{"zidevivira"});
}

// ---- e-mail binding ----

TEST_F(AccountControllersTest, BindEmailChecksThenBindsAndClosesOnlyItself) {
  signInAs("u1", 2);
  cloud_.reply("GET", "api/users/bind/email/code", FakeReply::envelope());
  cloud_.reply("POST", "api/users/bind/email", FakeReply::envelope());
  auto& page = open<BindEmailController>();
  std::vector<bool> answers;
  // With no address the callback gets false at once and nothing is sent. The second call reports
  // true after the server's reply, which gives {false, true}.
  page.getVerifyCode([&](bool sent) { answers.push_back(sent); });
  EXPECT_EQ(ToastUtil::currentText(), "Please input email");
  page.emailInput->setText("  ann@example.com ");
  page.getVerifyCode([&](bool sent) { answers.push_back(sent); });
  settle(page);
  EXPECT_EQ(answers, (std::vector<bool>{false, true}));
  const auto code = cloud_.requestsTo("api/users/bind/email/code");
  ASSERT_EQ(code.size(), 1u);
  EXPECT_EQ(code[0].queryValue("email").value_or(""), "ann@example.com");

  page.codeInput->setText("246810");
  // Blanks alone count as no password, so this attempt ends at the form. The single bind request
  // counted below comes from the second attempt.
  page.pwdInput->setText("   ");
  page.bindEmail();
  EXPECT_EQ(ToastUtil::currentText(), "Please input password");
  page.pwdInput->setText(" pw1 ");
  page.bindEmail();
  settle(page);
  const auto bind = cloud_.requestsTo("api/users/bind/email");
  ASSERT_EQ(bind.size(), 1u);
  // The form has one password field, and its trimmed value fills both "password" and "rpassword".
  EXPECT_EQ(bind[0].json(), (ordered_json{{"email", "ann@example.com"},
                                          {"password", "pw1"},
                                          {"rpassword", "pw1"},
                                          {"code", "246810"},
                                          {"lang", "usa"}}));
  EXPECT_EQ(closes_, 1);
  // The refresh follows the successful bind as a request of its own, so it is awaited by its count
  // and not by the page's pending().
  ASSERT_TRUE(test::pumpUntil([&] { return cloud_.requestCount("api/users/account/info") == 1; }))
      << "the bound methods are refreshed";
  EXPECT_FALSE(test::CapturedLog::contains("pw1"));
}

// ---- deletion ----

TEST_F(AccountControllersTest, DeletionDigest) {
  struct Case {
    const char* uMid;
    const char* deleteid;
    const char* text;
  };
  // The four parts are joined by hyphens, and an empty part keeps its hyphen: without a deletion
  // id the text ends in "m1-", without a user id it begins with "-linux". The order matters, since
  // the server is sent only the digest.
  const Case cases[] = {
      {"u1", "d1", "u1-linux-m1-d1"},
      {"u1", "", "u1-linux-m1-"},
      {"", "d1", "-linux-m1-d1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(AccountDeletionController::confirmationText(c.uMid, "linux", "m1", c.deleteid), c.text);
    EXPECT_EQ(AccountDeletionController::confirmation(c.uMid, "linux", "m1", c.deleteid),
              EncryptUtil::encodeMd5(c.text));
  }
  // An MD5 digest has 16 bytes, written as 32 hexadecimal digits.
  EXPECT_EQ(AccountDeletionController::confirmation("u1", "linux", "m1", "d1").size(), 32u);
}

// Adds successful deletion replies and a confirmation step that the test controls. Each test
// prepares the ownership reply that carries the deletion id for itself.
class DeletionTest : public AccountControllersTest {
 protected:
  void SetUp() override {
    AccountControllersTest::SetUp();
    DeviceUtil::setSources({{}, "", (home_.documentsDir() / "no-machine-id").string(), (home_.documentsDir() / "device").string()});
    cloud_.reply("GET", "api/users/account/delete/email/code", FakeReply::envelope());
    cloud_.reply("DELETE", "api/users/account/delete", FakeReply::envelope());
  }
  // The confirmation the page shows; the test decides.
  template <class C>
  void onConfirm(C& c) {
    // Stores the continuation instead of showing a dialog. Running the stored function means that
    // the user confirmed; leaving it alone means that he cancelled.
    c.setConfirm([this](std::function<void()> confirm) { confirms_.push_back(std::move(confirm)); });
  }
  std::vector<std::function<void()>> confirms_;
};

TEST_F(DeletionTest, EmailPathUsesTheSignedInAddressAndDeletesAfterConfirming) {
  signInAs("u1", 1);
  cloud_.reply("POST", "api/users/account/delete/email", FakeReply::envelope(ordered_json{{"deleteid", "d1"}}));
  auto& page = open<LogoffEmailController>();
  onConfirm(page);
  EXPECT_EQ(page.emailInput->text(), "ann@example.com");
  // The prefilled address passes its check, so the missing code is the first thing reported. This
  // attempt sends nothing, as the single request counted below shows.
  page.getLogoffAccount();
  EXPECT_EQ(ToastUtil::currentText(), "Please input verify code");
  page.codeInput->setText(" 246810 ");
  page.getLogoffAccount();
  settle(page);
  const auto own = cloud_.requestsTo("api/users/account/delete/email");
  ASSERT_EQ(own.size(), 1u);
  EXPECT_EQ(own[0].json(), (ordered_json{{"email", "ann@example.com"},
                                         {"code", "246810"},
                                         {"src", "linux"},
                                         {"deviceid", DeviceUtil::getDeviceId()}}));
  ASSERT_EQ(confirms_.size(), 1u);
  EXPECT_EQ(cloud_.requestCount("api/users/account/delete"), 0u) << "nothing before the confirmation";
  // Plays the confirming user. Only this call starts the deletion request, so the page has to be
  // settled a second time.
  confirms_[0]();
  settle(page);
  const auto del = cloud_.requestsTo("api/users/account/delete");
  ASSERT_EQ(del.size(), 1u);
  // The reply's "d1" is not sent back as it came. The body holds the MD5 of user id, platform,
  // device id and deletion id, so the device id must be the same one that the ownership request
  // carried.
  EXPECT_EQ(del[0].json(),
            (ordered_json{{"deleteid", EncryptUtil::encodeMd5("u1-linux-" + DeviceUtil::getDeviceId() + "-d1")}}));
  EXPECT_EQ(ToastUtil::currentText(), "Logoff Success");
  EXPECT_FALSE(auth_->isSignedIn());
  EXPECT_EQ(logins_, 1);
}

TEST_F(DeletionTest, CancelledOrIdlessOwnershipSendsNoDeletion) {
  signInAs("u1", 2);
  auto wechat = std::make_unique<AnsweringWechat>(true);
  AnsweringWechat* app = wechat.get();
  auto& page = open(std::make_unique<LogoffController>(std::move(wechat)));
  onConfirm(page);
  // No deletion id in the reply: the step fails under its own tag.
  cloud_.reply("POST", "api/users/account/delete/wechat", FakeReply::envelope(ordered_json::object()));
  // The only tap in this test. The second answer below comes without another one, so the page
  // still accepts an authorisation after the first ownership step has failed.
  page.logoff();
  app->answer({true, "c1", WechatClient::kState});
  settle(page);
  EXPECT_EQ(ToastUtil::currentText(), "getLogoffAccountWechat Failed (errorid:0)");
  EXPECT_TRUE(confirms_.empty());
  // With an id, but the user cancels (the confirmation is never run).
  cloud_.reply("POST", "api/users/account/delete/wechat", FakeReply::envelope(ordered_json{{"deleteid", "d9"}}));
  app->answer({true, "c2", WechatClient::kState});
  settle(page);
  EXPECT_EQ(confirms_.size(), 1u);
  // The id stays in the page's state after the confirmation was requested, yet holding it deletes
  // nothing: no deletion request is counted and the account is still signed in.
  EXPECT_EQ(page.logoffAccount().deleteid.value_or(""), "d9");
  EXPECT_EQ(cloud_.requestCount("api/users/account/delete"), 0u);
  EXPECT_TRUE(auth_->isSignedIn());
  EXPECT_EQ(cloud_.requestsTo("api/users/account/delete/wechat").back().json(),
            (ordered_json{{"code", "c2"}, {"lang", "usa"}, {"src", "linux"}, {"deviceid", DeviceUtil::getDeviceId()}}));
}

TEST_F(DeletionTest, PathsThatCannotRunHereSendNothing) {
  struct Case {
    const char* name;
    int loginType;
    const char* toast;
  };
  // Login type 2 needs the app, types 3 and 4 have no way to prove ownership here, and an unknown
  // type does nothing at all, so the marker "-" remains as the toast.
  const Case cases[] = {
      {"WeChat without the app", 2, "Wechat not installed"},
      {"Google", 3, "Not available on this desktop"},
      {"Apple", 4, "Not available on this desktop"},
      {"unknown type", 7, "-"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ToastUtil::success("-");
    signInAs("u1", c.loginType);
    loadings_ = dismissals_ = 0;
    auto& page = open<LogoffController>();
    page.logoff();
    // There is no request to wait for, so the test just runs what is queued; a delayed toast or
    // the closing of an overlay happens in here.
    test::pumpPending();
    EXPECT_EQ(ToastUtil::currentText(), c.toast);
    EXPECT_EQ(loadings_, dismissals_) << "an overlay shown is closed";
    Registry::instance().remove<LogoffController>(true);
  }
  // Signed out, even a completely filled form and a direct call of deleteAccount() must send
  // nothing.
  auth_->logout();
  auto& page = open<LogoffEmailController>();
  page.codeInput->setText("1");
  page.emailInput->setText("ann@example.com");
  page.getLogoffAccount();
  page.deleteAccount();
  test::pumpPending();
  // Matches by fragment, so the e-mail and WeChat ownership requests under the same path are ruled
  // out together with the deletion itself.
  for (const auto& r : cloud_.requests()) EXPECT_EQ(r.path.find("api/users/account/delete"), std::string::npos) << r.path;
}

}  // namespace
}  // namespace moravin
