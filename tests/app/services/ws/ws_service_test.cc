// The notification socket and the sign-in relay against the fake cloud's "/ws" side,
// over plain loopback and over wss with the test authority.
#include "services/ws/ws_service.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "fakes/cloud_fixture.h"
#include "fakes/fake_network_monitor.h"
#include "net/tls_trust.h"
#include "services/auth/auth_group_service.h"
#include "services/auth/sub_account_service.h"
#include "services/connect/connect_service.h"
#include "utils/toast_util.h"
#include "support/build_dirs.h"

namespace moravin {
namespace {

class WsServiceTest : public test::CloudFixture {
 protected:
  void SetUp() override {
    CloudFixture::SetUp();
    subscription_ = bus_.on<WsEvent>([this](const WsEvent& e) { events_.push_back(e); });
  }
  void TearDown() override {
    ws_ = nullptr;
    CloudFixture::TearDown();
    TlsTrust::clearTestAuthority();
  }

  // ConnectService over the fake monitor (online or not), then the socket service with
  // short delays, as start-up orders them; then the open the main window makes.
  WsService& start(bool online = true) {
    network_.setState(online, online ? G_NETWORK_CONNECTIVITY_FULL : G_NETWORK_CONNECTIVITY_LOCAL);
    Registry::instance().put(std::make_unique<ConnectService>(network_.monitor()), true);
    WsService::Options options;
    options.reconnectDelayMs = 10;
    options.slowReconnectDelayMs = slowReconnectMs_;
    options.connectTimeoutSeconds = 5;
    ws_ = &Registry::instance().put(std::make_unique<WsService>(bus_, options), true);
    ws_->openWs();
    return *ws_;
  }

  void signInWithHost(const std::string& host, const std::string& cookie = "sid=abc; uid=7") {
    Account account;
    account.loginType = 1;
    account.uMid = "mid-1";
    account.uFullname = "a&client=x#";
    account.cookie = cookie;
    account.notificationHost = host;
    auth_->setCurrentAccount(account);
  }

  bool connected() { return test::pumpUntil([&] { return ws_->connectStatus() == WsConnectStatus::connected; }); }
  // Settles what is in flight, bounded by an event rather than a clock: a second
  // round trip on a fresh request finishes after anything queued before it.
  void settle() {
    (void)call(url("settle"), RequestType::get);
  }

  // "state:data" of the events heard so far.
  std::vector<std::string> heard() const {
    std::vector<std::string> out;
    for (const WsEvent& e : events_) out.push_back(std::string(wsEventStateName(e.state)) + ":" + e.data.dump());
    return out;
  }

  test::FakeNetworkMonitor network_;
  unsigned slowReconnectMs_ = WsService::kSlowReconnectDelayMs;
  WsService* ws_ = nullptr;
  std::vector<WsEvent> events_;
  Subscription subscription_;
};

TEST_F(WsServiceTest, OpensWithEncodedQueryAndTheSyncCookie) {
  signInWithHost(cloud_.baseUrl());
  start();
  ASSERT_TRUE(connected());
  ASSERT_TRUE(test::pumpUntil([&] { return !events_.empty(); }));
  EXPECT_EQ(heard(), std::vector<std::string>{"connect:true"});

  const auto upgrades = cloud_.requestsTo("ws");
  ASSERT_EQ(upgrades.size(), 1u);
  const test::FakeRequest& r = upgrades[0];
  EXPECT_EQ(r.queryValue("uname"), "a&client=x#") << "one value, whatever it holds";
  EXPECT_EQ(r.queryValue("client"), "linux");
  EXPECT_TRUE(r.queryValue("pcname").has_value());
  EXPECT_TRUE(r.queryValue("version").has_value());
  EXPECT_EQ(r.query.size(), 4u);
  EXPECT_EQ(r.header("cookie"), "sid=abc; uid=7");

  ws_->openWs();  // already connected: nothing new
  settle();
  EXPECT_EQ(cloud_.wsAcceptedCount(), 1u);
  EXPECT_FALSE(test::CapturedLog::contains("sid=abc")) << "the cookie never reaches the log";
  EXPECT_FALSE(test::CapturedLog::contains("a&client")) << "nor the user's name";
}

TEST_F(WsServiceTest, NothingOpensWithoutItsConditions) {
  struct Case {
    const char* name;
    bool signedIn;
    bool online;
    std::string host;  // "@" for the fake's address
    std::string cookie;
  };
  const std::vector<Case> cases = {
      {"signed out", false, true, "@", "sid=abc"},
      {"offline", true, false, "@", "sid=abc"},
      {"no notification host", true, true, "", "sid=abc"},
      {"a host that is not the service's", true, true, "http://example.com/", "sid=abc"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.signedIn) signInWithHost(c.host == "@" ? cloud_.baseUrl() : c.host, c.cookie);
    start(c.online);
    settle();
    EXPECT_EQ(cloud_.requestCount("ws"), 0u);
    EXPECT_NE(ws_->connectStatus(), WsConnectStatus::connecting) << "never stuck in connecting";
    Registry::instance().remove<WsService>(true);
    Registry::instance().remove<ConnectService>(true);
    auth_->setCurrentAccount(Account());
  }
}

TEST_F(WsServiceTest, PushesBecomeEventsAndBadFramesLeaveTheSocketUp) {
  signInWithHost(cloud_.baseUrl());
  start();
  ASSERT_TRUE(connected());
  // A hostile frame nests its data 20000 levels deep (40 KB): refused unread.
  const std::string deep = R"({"type":"groupinfo","data":)" + std::string(20000, '[') + std::string(20000, ']') + "}";
  for (const std::string& frame : {std::string("not json"), std::string(R"({"sync":12})"),
                                   std::string(R"({"sync":"1","event":"12x"})"),
                                   std::string(R"({"type":"x","note":"9","sync":"12","ext":[{"event":"3"}]})"),
                                   std::string(R"({"type":"groupinfo","data":"x","sync":"5"})"), deep,
                                   std::string(R"({"type":"login","data":{"type":"google","code":"c"}})"),
                                   std::string(R"({"type":"relogin"})")}) {
    ASSERT_EQ(cloud_.wsSend(frame), 1u);
  }
  ASSERT_TRUE(test::pumpUntil([&] { return !events_.empty() && events_.back().state == WsEventState::relogin; }));
  EXPECT_EQ(heard(), (std::vector<std::string>{"connect:true", "sync:1", "sync:12", "note:9", "event:3",
                                               "groupinfo:\"x\"", "relogin:null"}))
      << "a login notice on the notification socket is dropped";
  EXPECT_EQ(ws_->connectStatus(), WsConnectStatus::connected);
  EXPECT_EQ(cloud_.wsAcceptedCount(), 1u);

  ws_->sendMessage(R"({"command":"cdataresponse"})");
  ASSERT_TRUE(test::pumpUntil([&] { return !cloud_.wsFrames().empty(); }));
  EXPECT_EQ(cloud_.wsFrames(), std::vector<std::string>{R"({"command":"cdataresponse"})"});
}

// The service names its notification host by its own loopback address whatever loopback
// name the program was given for it: under "localhost" the socket still opens and hears
// its pushes.
TEST_F(WsServiceTest, OpensOnTheServiceLoopbackAddressUnderAnotherLoopbackName) {
  std::string named = cloud_.baseUrl();
  const std::string address = "127.0.0.1";
  ASSERT_EQ(named.find(address), 7u) << named;
  named.replace(7, address.size(), "localhost");
  base_.reset();
  base_.emplace(named);
  signInWithHost(cloud_.baseUrl());
  start();
  ASSERT_TRUE(connected()) << "not opened";
  ASSERT_EQ(cloud_.wsSend(R"({"sync":"7"})"), 1u);
  ASSERT_TRUE(test::pumpUntil([&] { return events_.size() == 2; }));
  EXPECT_EQ(heard(), (std::vector<std::string>{"connect:true", "sync:7"}));
}

TEST_F(WsServiceTest, ServerCloseReconnectsAndCloseWsDoesNot) {
  signInWithHost(cloud_.baseUrl());
  start();
  ASSERT_TRUE(connected());
  ASSERT_EQ(cloud_.wsClose(), 1u);
  ASSERT_TRUE(test::pumpUntil([&] { return cloud_.wsAcceptedCount() == 2 && connected() && events_.size() == 3; }));
  EXPECT_EQ(heard(), (std::vector<std::string>{"connect:true", "connect:false", "connect:true"}));
  EXPECT_EQ(ws_->reconnectCount(), 0) << "a success resets the count";

  bool closed = false;
  ws_->closeWs([&] { closed = true; });
  EXPECT_EQ(ws_->connectStatus(), WsConnectStatus::closed) << "detached at once";
  ASSERT_TRUE(test::pumpUntil([&] { return closed; }));
  ASSERT_TRUE(test::pumpUntil([&] { return cloud_.wsOpenCount() == 0; }));
  settle();
  settle();
  EXPECT_EQ(cloud_.wsAcceptedCount(), 2u) << "nothing reconnects after closeWs";
}

// After the eleven quick retries the socket keeps trying, slowly, on its own: a device
// left in the background hears pushes again once the service is back.
TEST_F(WsServiceTest, ElevenQuickRetriesThenSlowOnesUntilItConnects) {
  signInWithHost(cloud_.baseUrl());
  test::Fault refuse;
  refuse.status = 503;
  cloud_.fault("ws", refuse, 14);
  slowReconnectMs_ = 30;
  start();
  ASSERT_TRUE(test::pumpUntil([&] { return cloud_.wsAcceptedCount() == 1 && connected(); }))
      << "stopped after " << cloud_.requestCount("ws") << " tries";
  EXPECT_EQ(cloud_.requestCount("ws"), 15u) << "the first try, 11 quick retries, 2 slow ones refused, 1 accepted";
  EXPECT_EQ(ws_->reconnectCount(), 0) << "a success resets the count";

  test::Fault drop;
  drop.drop = true;
  cloud_.fault("ws", drop, 2);
  cloud_.wsClose();
  ASSERT_TRUE(test::pumpUntil([&] { return cloud_.wsAcceptedCount() == 2 && connected(); }))
      << "dropped upgrades are retried too";
  EXPECT_EQ(cloud_.requestCount("ws"), 18u) << "then 2 dropped, 1 accepted";
}

// A long outage: try after try fails, the quick ones and then the slow ones (hours at the
// real pace), and the log tells the series once and its end once, however many tries it
// took (the tries themselves show only in the debug output); the service's return is
// still met by the next try. A later outage is told again.
TEST_F(WsServiceTest, AFailingSeriesIsLoggedOnceAndItsEndOnce) {
  signInWithHost(cloud_.baseUrl());
  const auto count = [](const std::string& text) {
    int n = 0;
    for (const std::string& line : test::CapturedLog::shownLines()) n += line.find(text) != std::string::npos ? 1 : 0;
    return n;
  };
  struct Case {
    const char* name;
    int refused;
  };
  const Case cases[] = {{"a night without the service", 300}, {"a short outage", 3}};
  std::size_t accepted = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::Fault refuse;
    refuse.status = 503;
    cloud_.fault("ws", refuse, c.refused);
    test::CapturedLog::clear();
    const std::size_t tries = cloud_.requestCount("ws");
    if (accepted == 0) {
      slowReconnectMs_ = 1;
      start();
    } else {
      ASSERT_EQ(cloud_.wsClose(), 1u);
    }
    ASSERT_TRUE(test::pumpUntil([&] { return cloud_.wsAcceptedCount() == accepted + 1 && connected(); }))
        << "stopped after " << cloud_.requestCount("ws") - tries << " tries";
    ++accepted;
    EXPECT_EQ(cloud_.requestCount("ws") - tries, static_cast<std::size_t>(c.refused) + 1);
    EXPECT_EQ(count("connect failed"), 1);
    EXPECT_EQ(count("connected again after " + std::to_string(c.refused) + " failed tries"), 1);
    EXPECT_EQ(count("[ws]"), 2) << "lines grow with the tries";
  }
}

// The service refuses an upgrade as unauthorised when the cookie's session has ended (the
// password changed on another device, this one signed off from another): the device is
// signed out at once, as an invalid sign-in signs it out, and tries no more. A refusal of
// a cookie the account no longer uses ends nobody's session: the socket opens again with
// the current one.
TEST_F(WsServiceTest, AnUpgradeRefusedAsUnauthorisedSignsOut) {
  signInWithHost(cloud_.baseUrl(), "sid=old");
  test::Fault refuse;
  refuse.status = 401;
  cloud_.fault("ws", refuse, 1);
  start();
  signInWithHost(cloud_.baseUrl(), "sid=new");  // while the first upgrade is under way
  ASSERT_TRUE(connected());
  EXPECT_TRUE(auth_->isSignedIn());
  EXPECT_TRUE(steps_.empty());
  std::vector<std::string> cookies;
  for (const test::FakeRequest& r : cloud_.requestsTo("ws")) cookies.push_back(r.header("cookie").value_or(""));
  EXPECT_EQ(cookies, (std::vector<std::string>{"sid=old", "sid=new"}));

  cloud_.fault("ws", refuse, 1);
  ASSERT_EQ(cloud_.wsClose(), 1u);  // the service ends the session's socket, then refuses it
  ASSERT_TRUE(test::pumpUntil([&] { return !auth_->isSignedIn(); })) << "still signed in after "
                                                                      << cloud_.requestCount("ws") << " upgrades";
  EXPECT_EQ(steps_, std::vector<std::string>{"tokenInvalid"});
  EXPECT_EQ(ToastUtil::currentText(), "Login credentials have expired, please log in again");
  EXPECT_EQ(ws_->connectStatus(), WsConnectStatus::closed);
  EXPECT_FALSE(ws_->reconnectPending());
  settle();
  settle();
  EXPECT_EQ(cloud_.requestCount("ws"), 3u) << "nothing reconnects once signed out";
}

// In the slow phase any request the service answers reopens the socket at once instead
// of waiting out the minute.
TEST_F(WsServiceTest, AnAnsweredRequestReopensASocketInItsSlowRetries) {
  signInWithHost(cloud_.baseUrl());
  test::Fault refuse;
  refuse.status = 503;
  cloud_.fault("ws", refuse, 12);
  start();
  ASSERT_TRUE(test::pumpUntil([&] { return ws_->reconnectCount() == WsService::kMaxReconnects &&
                                           cloud_.requestCount("ws") == 12 && ws_->reconnectPending(); }))
      << "no slow retry waits after the quick ones";
  EXPECT_EQ(ws_->connectStatus(), WsConnectStatus::closed);
  EXPECT_EQ(cloud_.wsAcceptedCount(), 0u);

  // Any request the service answers; one made within the quick delay of the last try
  // waits for the next.
  ASSERT_TRUE(test::pumpUntil([&] {
    settle();
    return cloud_.requestCount("ws") == 13;
  }));
  ASSERT_TRUE(connected());
  EXPECT_EQ(cloud_.requestCount("ws"), 13u);
  EXPECT_EQ(ws_->reconnectCount(), 0);
}

// The listener acts on a change it can compare with a flag it saw before; the start's
// own check is not one, so the first change is only remembered.
TEST_F(WsServiceTest, ConnectivityChangesCloseAndReopen) {
  signInWithHost(cloud_.baseUrl());
  start();
  ASSERT_TRUE(connected());
  network_.setOnline(false);  // first change: remembered
  network_.setOnline(true);   // closes, then opens anew
  ASSERT_TRUE(test::pumpUntil([&] { return cloud_.wsAcceptedCount() == 2 && connected(); }));
  network_.setOnline(false);
  EXPECT_EQ(ws_->connectStatus(), WsConnectStatus::unConnect);
  ASSERT_TRUE(test::pumpUntil([&] { return cloud_.wsOpenCount() == 0; }));
  settle();
  EXPECT_EQ(cloud_.wsAcceptedCount(), 2u) << "offline: no reconnection";
  network_.setOnline(true);
  ASSERT_TRUE(test::pumpUntil([&] { return cloud_.wsAcceptedCount() == 3 && connected(); }));
}

// A shared group's member syncs its private mode with its own cookie and the group mode
// with the group's: a switch cycles the socket so that pushes come for the mode in use.
TEST_F(WsServiceTest, AModeSwitchReconnectsWithTheNewModesCookie) {
  signInWithHost(cloud_.baseUrl(), "sid=own");
  Account account = *auth_->currentAccount();
  account.userType = "sub_share";
  account.groupId = "g1";
  auth_->setCurrentAccount(account);
  AccountGroup group;
  group.groupId = "g1";
  group.groupCookie = "sid=group";
  Registry::instance().put(std::make_unique<AuthGroupService>(secrets_), true).setAccountGroup(group);
  SharedPref::box().write(SubAccountService::kShowPrivateAccount, true);
  auto& subs = Registry::instance().put(std::make_unique<SubAccountService>(), true);
  SubAccountService::Hooks hooks;  // as start-up wires them
  hooks.closeWs = [this](std::function<void()> closed) { ws_->closeWs(std::move(closed)); };
  hooks.openWs = [this] { ws_->openWs(); };
  subs.setHooks(std::move(hooks));

  start();
  ASSERT_TRUE(connected());
  subs.setShowPrivateAccount(false, 0);
  ASSERT_TRUE(test::pumpUntil([&] { return cloud_.wsAcceptedCount() == 2 && connected() && events_.size() == 3; }));
  ASSERT_TRUE(test::pumpUntil([&] { return cloud_.wsOpenCount() == 1; })) << "the old socket is closed";
  std::vector<std::string> cookies;
  for (const test::FakeRequest& r : cloud_.requestsTo("ws")) cookies.push_back(r.header("cookie").value_or(""));
  EXPECT_EQ(cookies, (std::vector<std::string>{"sid=own", "sid=group"}));
  EXPECT_EQ(heard(), (std::vector<std::string>{"connect:true", "connect:false", "connect:true"}));

  events_.clear();
  ASSERT_EQ(cloud_.wsSend(R"({"event":"5"})"), 1u);
  ASSERT_TRUE(test::pumpUntil([&] { return !events_.empty(); }));
  settle();
  EXPECT_EQ(heard(), std::vector<std::string>{"event:5"}) << "a push arrives once, over the new socket";
}

TEST_F(WsServiceTest, RelayTakesTheSlotAndKeepsOnlyTheNewestKey) {
  signInWithHost(cloud_.baseUrl());
  start();
  ASSERT_TRUE(connected());
  ws_->openLoginWs("dev_1_old");
  ws_->openLoginWs("dev_2_new");  // asked again while the first is still waiting
  ASSERT_TRUE(test::pumpUntil([&] { return ws_->connectStatus() == WsConnectStatus::connected &&
                                           cloud_.wsOpenCount() == 1 && ws_->loginCid() == "dev_2_new"; }));
  const auto upgrades = cloud_.requestsTo("ws");
  ASSERT_FALSE(upgrades.empty());
  EXPECT_EQ(upgrades.back().queryValue("ac"), "login");
  EXPECT_EQ(upgrades.back().queryValue("cid"), "dev_2_new");
  EXPECT_FALSE(upgrades.back().header("cookie").has_value()) << "the relay carries no cookie";

  test::pumpPending();
  events_.clear();
  cloud_.wsSend(R"({"type":"sync","sync":"4"})");
  cloud_.wsSend(R"({"type":"login","data":{"type":"google","code":"secret-code"}})");
  ASSERT_TRUE(test::pumpUntil([&] { return !events_.empty() && events_.back().state == WsEventState::login; }));
  std::erase_if(events_, [](const WsEvent& e) { return e.state == WsEventState::connect; });
  ASSERT_EQ(events_.size(), 1u) << "a relay delivers only the sign-in notices";
  EXPECT_EQ(events_[0].cid, "dev_2_new");
  EXPECT_FALSE(test::CapturedLog::contains("secret-code"));
}

// The same socket over wss: the server's certificate is signed by the test authority,
// which only the one test-only trust setting makes the clients accept.
TEST_F(WsServiceTest, WssNeedsTheTestAuthority) {
  test::FakeCloud::Options tls;
  tls.tlsCertificateFile = std::string(moravin::test::sourceDir()) + "/tests/fixtures/tls/fake_cloud_ca.pem";
  tls.tlsKeyFile = std::string(moravin::test::sourceDir()) + "/tests/fixtures/tls/fake_cloud_ca.key";
  test::FakeCloud secure(tls);
  test::ScopedServiceBase base(secure.baseUrl());
  secure.reply("GET", "api/ping", test::FakeReply::envelope({{"ok", true}}));
  signInWithHost(secure.baseUrl());
  start(true);

  // Untrusted: refused by both clients.
  ASSERT_TRUE(test::pumpUntil([&] { return ws_->reconnectCount() >= 1; }));
  EXPECT_EQ(secure.wsAcceptedCount(), 0u);
  EXPECT_FALSE(call(secure.baseUrl() + "api/ping", RequestType::get).succeeded);
  ws_->closeWs();

  std::string error;
  const std::string authority = std::string(moravin::test::sourceDir()) + "/tests/fixtures/tls/test_ca.pem";
  ASSERT_TRUE(TlsTrust::setTestAuthority(authority, &error)) << error;
  BaseClient::init();
  EXPECT_TRUE(call(secure.baseUrl() + "api/ping", RequestType::get).succeeded);
  ws_->openWs();
  ASSERT_TRUE(connected());
  EXPECT_EQ(secure.requestsTo("ws").back().header("cookie"), "sid=abc; uid=7");
  ASSERT_EQ(secure.wsSend(R"({"event":"8"})"), 1u);
  ASSERT_TRUE(test::pumpUntil([&] { return !events_.empty() && events_.back().state == WsEventState::event; }));

  // Back to the system's store: the socket's long-lived session and a new HTTP session
  // both refuse the server again.
  ws_->closeWs();
  const std::size_t accepted = secure.wsAcceptedCount();
  const int reconnects = ws_->reconnectCount();
  TlsTrust::clearTestAuthority();
  BaseClient::init();
  EXPECT_FALSE(call(secure.baseUrl() + "api/ping", RequestType::get).succeeded);
  ws_->openWs();
  ASSERT_TRUE(test::pumpUntil([&] { return ws_->reconnectCount() > reconnects; }));
  EXPECT_EQ(secure.wsAcceptedCount(), accepted);

  EXPECT_FALSE(TlsTrust::setTestAuthority("/nonexistent/ca.pem", &error));
  EXPECT_FALSE(error.empty());
}

}  // namespace
}  // namespace moravin
