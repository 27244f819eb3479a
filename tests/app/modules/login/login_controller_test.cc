// The sign-in logic against the stateful account fake: the checks before sending, the
// body as sent, the failures, the browser sign-in over the relay (a recording socket
// service stands in for the real one) and what a successful sign-in leaves behind.
#include "modules/login/controllers/login_controller.h"

#include <glib.h>
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "fakes/cloud_fixture.h"
#include "fakes/fake_account_cloud.h"
#include "services/auth/auth_group_service.h"
#include "services/auth/user_event.h"
#include "services/ws/ws_service.h"
#include "utils/toast_util.h"

namespace moravin {
namespace {

using nlohmann::ordered_json;

// Records what the page asks of the socket; opens nothing.
class RecordingWs final : public WsService {
 public:
  explicit RecordingWs(Event& bus) : WsService(bus) {}
  void openWs() override {}
  // The callback runs before this returns, so whatever the caller does after the close goes ahead
  // without a real socket. The check is needed because calling an empty std::function throws.
  void closeWs(std::function<void()> closed) override {
    ++closes;
    if (closed) closed();
  }
  // Keys are kept in the order asked for, so the last entry is the newest relay; the browser
  // sign-in tests take their keys from here.
  void openLoginWs(const std::string& cid) override { relays.push_back(cid); }
  int closes = 0;
  std::vector<std::string> relays;
};

// Each test drives a real controller through `open`, `type` and `press`, then reads the counters
// and lists below. These start afresh for each test, as gtest builds a new fixture object every
// time, but add up over the cases looped through inside one test.
class LoginControllerTest : public test::CloudFixture {
 protected:
  static constexpr const char* kPassword = "Pw-secret-77";

  void SetUp() override {
    CloudFixture::SetUp();
    accounts_.addAccount("ann@example.com", kPassword);
    // Registered as the socket service itself, so the controller finds it.
    std::unique_ptr<WsService> ws = std::make_unique<RecordingWs>(bus_);
    // `ws_` only borrows the object, which the registry now owns. The downcast is sound because
    // the object put in on this line is the `RecordingWs` made just above.
    ws_ = static_cast<RecordingWs*>(&Registry::instance().put(std::move(ws), true));
    Registry::instance().put(std::make_unique<AuthGroupService>(secrets_), true);
    userEvents_ = bus_.on<UserEvent>([this](const UserEvent& e) { heard_.push_back(e.state); });
  }
  void TearDown() override {
    // The controller goes before the base is torn down: its Ui callbacks capture this fixture and
    // it was given a pointer to `bus_`.
    Registry::instance().remove<LoginController>(true);
    CloudFixture::TearDown();
  }

  // The reference returned belongs to the registry and is dead once the controller is removed, so
  // a test that loops over cases removes one controller and calls this again for the next.
  LoginController& open(LoginController::Options options = {}) {
    auto controller = std::make_unique<LoginController>(options, &bus_);
    LoginController::Ui ui;
    ui.showLoading = [this](const std::string&) { ++loadings_; };
    ui.dismissLoading = [this] { ++dismissals_; };
    ui.goHome = [this] { ++homes_; };
    ui.launchUrl = [this](const std::string& url) {
      // The address is recorded before the answer is given, so a page that no browser took still
      // counts in `opened_`.
      opened_.push_back(url);
      return browser_;
    };
    controller->setUi(ui);
    return Registry::instance().put(std::move(controller), true);
  }
  void type(LoginController& c, const std::string& email, const std::string& password) {
    c.emailInput->setText(email);
    c.pwdInput->setText(password);
    // Setting the texts is followed by an explicit check, since no widget is here to report the
    // change; `loginEnabled()` is read only after it.
    c.checkInput();
  }
  // Presses "Login" and waits until the sign-in request ended (or none was sent).
  void press(LoginController& c) {
    // The count is taken first so that a sign-in stopped by a check can be told from one that was
    // sent. When the count has not grown and the controller is not busy there is nothing to wait
    // for, and the helper returns at once.
    const std::size_t before = cloud_.requestCount("api/email/app/login");
    c.login();
    if (cloud_.requestCount("api/email/app/login") > before || c.busy()) {
      ASSERT_TRUE(test::pumpUntil([&] { return !c.busy(); }));
    }
  }

  test::FakeAccountCloud accounts_{cloud_};
  RecordingWs* ws_ = nullptr;
  Subscription userEvents_;
  std::vector<UserEventState> heard_;
  int loadings_ = 0;
  int dismissals_ = 0;
  int homes_ = 0;
  std::vector<std::string> opened_;
  bool browser_ = true;  // whether a browser takes the pages opened
};

TEST_F(LoginControllerTest, ChecksStopAtTheFirstFailureAndSendNothing) {
  struct Case {
    const char* email;
    const char* password;
    const char* toast;
  };
  // The rows fix the order of the checks: empty address, form of the address, empty password.
  // Blanks count as empty, and the last row's address passes with spaces around it, so it is
  // trimmed before its form is judged.
  const std::vector<Case> cases = {
      {"", "x", "Please input email"},
      {"   ", "", "Please input email"},
      {"a@b", "   ", "Please enter a valid e-mail address"},  // the password is not looked at
      {"ann@example", "pw", "Please enter a valid e-mail address"},
      {" ann@example.com ", "    ", "Please input password"},
  };
  LoginController& c = open();
  for (const Case& k : cases) {
    SCOPED_TRACE(k.email);
    type(c, k.email, k.password);
    press(c);
    EXPECT_EQ(ToastUtil::currentText(), k.toast);
  }
  EXPECT_EQ(cloud_.requestCount("api/email/app/login"), 0u);
  EXPECT_FALSE(auth_->isSignedIn());
}

TEST_F(LoginControllerTest, EmailSignInSendsTrimmedFieldsInOrderAndSignsIn) {
  LoginController& c = open();
  EXPECT_FALSE(c.loginEnabled());
  type(c, "  ann@example.com ", std::string(" ") + kPassword + " ");
  EXPECT_TRUE(c.loginEnabled());
  press(c);

  const auto sent = cloud_.requestsTo("api/email/app/login");
  ASSERT_EQ(sent.size(), 1u);
  // The ordered type matters: it keeps the keys as they stood in the body, while plain
  // nlohmann::json would sort them and the comparison of the order below would mean nothing.
  const ordered_json body = sent[0].json();
  std::vector<std::string> keys;
  for (const auto& [key, value] : body.items()) keys.push_back(key);
  EXPECT_EQ(keys, (std::vector<std::string>{"username", "password", "lang", "src", "uname", "pcname", "cuid",
                                            "version", "osversion"}));
  EXPECT_EQ(body["username"], "ann@example.com");
  // The password was typed with a space on each side, so this shows that it is trimmed like the
  // address.
  EXPECT_EQ(body["password"], kPassword);
  EXPECT_EQ(body["lang"], "usa");
  EXPECT_EQ(body["src"], "linux");
  EXPECT_EQ(body["uname"], "");

  ASSERT_TRUE(auth_->isSignedIn());
  EXPECT_EQ(auth_->currentAccount()->email, "ann@example.com");
  EXPECT_EQ(auth_->currentAccount()->loginType, 1);
  EXPECT_EQ(auth_->currentAccount()->cookie,
            test::FakeAccountCloud::cookieOf(accounts_.account("ann@example.com")->uMid));
  // Work still queued is run before counting, so a second login event or a second move to the home
  // page would show up in the exact counts below.
  test::pumpPending();
  EXPECT_EQ(std::count(heard_.begin(), heard_.end(), UserEventState::login), 1);
  EXPECT_EQ(homes_, 1);
  EXPECT_EQ(ws_->closes, 1) << "the socket is closed after a sign-in";
  EXPECT_EQ(loadings_, 1);
  EXPECT_EQ(dismissals_, 1);
  EXPECT_TRUE(c.pwdInput->empty()) << "the password does not stay in memory";
  EXPECT_FALSE(test::CapturedLog::contains(kPassword));
}

// Each address's next sign-in sends the device token its last successful one was given,
// through a sign-out, and no other address's; a reply without a token keeps the one held.
// The token lies in no file of the user's (the key-value store among them) and in no log.
TEST_F(LoginControllerTest, ASignInSendsTheDeviceTokenItsAddressWasGiven) {
  // The service's answer: a new token for a sign-in that brought none, the one brought
  // otherwise; none at all while `withToken` is false.
  std::atomic<bool> withToken = true;
  std::atomic<int> signIns = 0;
  cloud_.on("POST", "api/email/app/login", [&](const test::FakeRequest& r) {
    const ordered_json body = r.json();
    const std::string email = body.value("username", "");
    // GLib allocates this string and the caller must free it. The JSON value takes its own copy,
    // so it may be freed right after `data` is built, but not before.
    gchar* cookie = g_base64_encode(reinterpret_cast<const guchar*>(email.data()), email.size());
    ordered_json data = {{"u_mid", "mid-" + email}, {"u_name", email}, {"cookie", cookie}};
    g_free(cookie);
    // The number counts every sign-in, not every token. Ann's first gives dt-1-x and Bob's dt-2-x;
    // if Ann's fourth-in-line request came without her token, she would be given dt-4-x instead.
    const int n = ++signIns;
    if (withToken) {
      data["device_token"] =
          body.contains("device_token") ? body["device_token"] : ordered_json("dt-" + std::to_string(n) + "-x");
    }
    return test::FakeReply::envelope(data);
  });
  // Runs one whole sign-in and sign-out with a controller of its own and returns the token found
  // in the request. The value is dumped as JSON, which is why the expected tokens below carry
  // quotes; "(none)" means the field was absent.
  const auto signInAs = [&](const std::string& email) {
    LoginController& c = open();
    type(c, email, kPassword);
    press(c);
    EXPECT_TRUE(auth_->isSignedIn()) << email;
    const auto sent = cloud_.requestsTo("api/email/app/login");
    // The last request is the one just made. The empty case is handled apart because `back()` on
    // an empty vector is undefined.
    const ordered_json body = sent.empty() ? ordered_json() : sent.back().json();
    auth_->logout();  // a sign-out keeps the token
    Registry::instance().remove<LoginController>(true);
    return body.contains("device_token") ? body["device_token"].dump() : "(none)";
  };
  EXPECT_EQ(signInAs("ann@example.com"), "(none)") << "a first sign-in has none to send";
  EXPECT_EQ(signInAs("bob@example.com"), "(none)") << "Ann's token is not Bob's";
  withToken = false;
  EXPECT_EQ(signInAs("ann@example.com"), "\"dt-1-x\"");
  withToken = true;
  // The sign-in before this one got no token in its reply, so finding dt-1-x here also shows that
  // such a reply did not wipe the one held.
  EXPECT_EQ(signInAs("ANN@example.com"), "\"dt-1-x\"") << "the address without regard to letter case";
  EXPECT_EQ(signInAs("bob@example.com"), "\"dt-2-x\"");

  // Queued work is finished first, so that a late write is on disk before the files are searched.
  test::pumpPending();
  for (const auto& entry : std::filesystem::recursive_directory_iterator(home_.home())) {
    if (!entry.is_regular_file()) continue;
    std::ifstream in(entry.path(), std::ios::binary);
    // Each file is read whole as raw bytes. `std::string::find` does not stop at a zero byte, so
    // binary files are searched to their end.
    const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    EXPECT_EQ(bytes.find("dt-1-x"), std::string::npos) << entry.path();
    EXPECT_EQ(bytes.find("dt-2-x"), std::string::npos) << entry.path();
  }
  EXPECT_FALSE(test::CapturedLog::contains("dt-1-x"));
  EXPECT_FALSE(test::CapturedLog::contains("dt-2-x"));
}

TEST_F(LoginControllerTest, FailuresShowTheirToastAndKeepThePage) {
  struct Case {
    const char* name;
    std::function<void()> arrange;
    std::string toast;
  };
  // An empty `toast` means that the wording is not checked, only that an error toast was logged.
  // Otherwise the text need only contain the given part.
  const std::vector<Case> cases = {
      {"wrong password", [] {}, "wrong address or password"},
      {"empty errordesc",
       [this] { cloud_.reply("POST", "api/email/app/login", test::FakeReply::envelope(nullptr, 0, 42, "")); },
       "emailLogin Failed (errorid:42)"},
      {"a reply without a usable cookie",
       [this] {
         cloud_.reply("POST", "api/email/app/login",
                      test::FakeReply::envelope({{"u_mid", "m"}, {"cookie", "not base64 !"}}));
       },
       "emailLogin: "},
      {"status 500",
       [this] {
         test::Fault f;
         f.status = 500;
         cloud_.fault("api/email/app/login", f);
       },
       ""},
      {"dropped connection",
       [this] {
         test::Fault f;
         f.drop = true;
         cloud_.fault("api/email/app/login", f);
       },
       ""},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    // Without this, the status fault of one case would still be set when the next one arranges its
    // dropped connection.
    cloud_.clearFaults();
    k.arrange();  // (the cases after the first replace the fake's own answer)
    LoginController& c = open();
    // Only the first case types a wrong password; the others type the right one, so that their
    // failure comes from the arranged answer.
    type(c, "ann@example.com", std::string(k.name) == "wrong password" ? "wrong" : kPassword);
    // Cleared just before the press, so an "error: " found afterwards belongs to this case and not
    // to an earlier one.
    test::CapturedLog::clear();
    press(c);
    EXPECT_TRUE(test::CapturedLog::contains("error: ")) << "a failure always shows an error toast";
    if (!k.toast.empty()) EXPECT_NE(ToastUtil::currentText().find(k.toast), std::string::npos);
    // Both counters run on through all the cases, so they are compared with each other and not
    // with 1.
    EXPECT_EQ(loadings_, dismissals_) << "the overlay closes";
    EXPECT_FALSE(auth_->isSignedIn());
    EXPECT_EQ(homes_, 0);
    EXPECT_EQ(c.emailInput->text(), "ann@example.com") << "fields are kept";
    Registry::instance().remove<LoginController>(true);
  }
}

TEST_F(LoginControllerTest, BrowserSignInFollowsOnlyTheNewestRelay) {
  LoginController& c = open();
  EXPECT_TRUE(c.isNeedGoogleLogin());
  EXPECT_FALSE(c.isNeedWechatLogin());
  c.startBrowserLogin();
  c.startBrowserLogin();
  ASSERT_EQ(ws_->relays.size(), 2u);
  const std::string old = ws_->relays[0];
  const std::string key = ws_->relays[1];
  EXPECT_NE(old, key);
  EXPECT_EQ(c.loginCid(), key);

  // The older key's notice goes first. Were it acted on, `opened_` would hold two pages by the
  // time the loop has run.
  bus_.fire(WsEvent{WsEventState::loginready, old, old});
  bus_.fire(WsEvent{WsEventState::loginready, key, key});
  test::pumpPending();
  ASSERT_EQ(opened_.size(), 1u) << "a readiness notice of the older key opens nothing";
  EXPECT_NE(opened_[0].find("api/google/oauth/login?lang=usa&cid=" + key + "&state=pellimar"), std::string::npos);

  const std::string code = accounts_.issueRelayLogin(key, "google", "bob@example.com");
  // The code itself is good and was issued for the current key; only the relay named by the event
  // is wrong, so that alone must stop the request.
  bus_.fire(WsEvent{WsEventState::login, {{"type", "google"}, {"code", code}}, old});  // another relay's
  test::pumpPending();
  EXPECT_EQ(cloud_.requestCount("api/google/app/login"), 0u);
  bus_.fire(WsEvent{WsEventState::login, {{"type", "google"}, {"code", code}}, key});
  // Both notices are fired before the loop is pumped, so the second cannot rely on the first
  // sign-in having ended. The count of one request below covers this case.
  bus_.fire(WsEvent{WsEventState::login, {{"type", "google"}, {"code", code}}, key});  // repeated
  ASSERT_TRUE(test::pumpUntil([&] { return homes_ == 1; }));
  test::pumpPending();
  EXPECT_EQ(cloud_.requestCount("api/google/app/login"), 1u);
  EXPECT_EQ(cloud_.requestsTo("api/google/app/login")[0].json()["idtoken"], code);
  EXPECT_EQ(auth_->currentAccount()->loginType, 3);
  EXPECT_EQ(auth_->currentAccount()->email, "");
  EXPECT_TRUE(c.loginCid().empty()) << "the key is cleared on success";

  // Signed in now: a further login notice is ignored.
  const std::string again = accounts_.issueRelayLogin(key, "google", "bob@example.com");
  // The code is newly issued, so a request count that stays at 1 is owed to the controller
  // ignoring the notice and not to a used-up code.
  bus_.fire(WsEvent{WsEventState::login, {{"type", "google"}, {"code", again}}, key});
  test::pumpPending();
  EXPECT_EQ(cloud_.requestCount("api/google/app/login"), 1u);
}

// Without a browser the page says so in words: never the page's address with its relay key.
TEST_F(LoginControllerTest, ASignInPageNoBrowserTookIsToldWithoutItsKey) {
  browser_ = false;
  LoginController& c = open();
  c.startBrowserLogin();
  ASSERT_EQ(ws_->relays.size(), 1u);
  const std::string key = ws_->relays[0];
  bus_.fire(WsEvent{WsEventState::loginready, key, key});
  test::pumpPending();
  ASSERT_EQ(opened_.size(), 1u);
  EXPECT_EQ(ToastUtil::currentKind(), "error");
  EXPECT_EQ(ToastUtil::currentText(), "The sign-in page could not be opened: no web browser took it");
  EXPECT_EQ(ToastUtil::currentText().find(key), std::string::npos);
}

// A service without a browser sign-in page says so on the relay: no browser is started,
// and the page says sign-in by browser is not available here, not that no browser took it.
TEST_F(LoginControllerTest, ARelayWithoutASignInPageIsToldAsNotAvailable) {
  LoginController& c = open();
  c.startBrowserLogin();
  ASSERT_EQ(ws_->relays.size(), 1u);
  const std::string key = ws_->relays[0];
  ToastUtil::success("marker");
  // Here the event carries the page's own key as its last value and differs only in its data, so
  // the data has to be compared too. The marker toast makes it visible that nothing was shown.
  bus_.fire(WsEvent{WsEventState::loginunavailable, "another key", key});
  test::pumpPending();
  EXPECT_EQ(ToastUtil::currentText(), "marker") << "a notice for another key is not this page's";
  bus_.fire(WsEvent{WsEventState::loginunavailable, key, key});
  test::pumpPending();
  EXPECT_TRUE(opened_.empty());
  EXPECT_EQ(ToastUtil::currentKind(), "warn");
  EXPECT_EQ(ToastUtil::currentText(), "Browser sign-in is not available here: sign in with an e-mail address");
  EXPECT_TRUE(c.loginCid().empty()) << "no sign-in is awaited from that relay";
}

TEST_F(LoginControllerTest, ButtonsFollowLanguageAndChannel) {
  struct Case {
    const char* language;
    const char* channel;
    bool wechat;
    bool google;
  };
  // Simplified Chinese on the "linux" channel offers WeChat alone, and the "google" channel adds
  // Google to it. The other three languages offer Google alone.
  for (const Case& k : std::vector<Case>{{"chs", "linux", true, false},
                                         {"cht", "linux", false, true},
                                         {"kor", "linux", false, true},
                                         {"usa", "linux", false, true},
                                         {"chs", "google", true, true}}) {
    SCOPED_TRACE(std::string(k.language) + "/" + k.channel);
    // The language is set before the controller is made, and each row gets a new controller, so no
    // row depends on what the one before left behind.
    setLanguage(k.language);
    LoginController::Options options;
    options.channel = k.channel;
    LoginController& c = open(options);
    EXPECT_EQ(c.isNeedWechatLogin(), k.wechat);
    EXPECT_EQ(c.isNeedGoogleLogin(), k.google);
    Registry::instance().remove<LoginController>(true);
  }
}

TEST_F(LoginControllerTest, AFailedGroupSignInStoresNothing) {
  accounts_.editAccount("ann@example.com", [](test::FakeAccountCloud::User& u) {
    u.userType = "sub_share";
    // The slash in the id shows up in the request path either escaped or as it is, so the wait
    // below adds up both spellings and wants exactly one request between them.
    u.groupId = "g/1";
  });
  LoginController& c = open();
  type(c, "ann@example.com", kPassword);
  test::CapturedLog::clear();
  // `login()` is called directly because this wait has two conditions: the group request was made
  // and the controller is idle again. Idleness alone would not show that the group step was
  // reached.
  c.login();
  ASSERT_TRUE(test::pumpUntil([&] { return cloud_.requestCount("api/groups/g%2F1/user/app/login") +
                                               cloud_.requestCount("api/groups/g/1/user/app/login") ==
                                           1 && !c.busy(); }));
  EXPECT_FALSE(auth_->isSignedIn());
  EXPECT_EQ(homes_, 0);
  EXPECT_TRUE(test::CapturedLog::contains("groupLogin Failed")) << "its own failure is logged and shown";
  EXPECT_TRUE(test::CapturedLog::contains("error: "));
}

}  // namespace
}  // namespace moravin
