// What keeps an account from being guessed or taken over through the service, without
// letting anyone else's tries keep the owner out: a mailed code's tries are rationed and
// the code is not handed out at will, sign-in backs off per account for a minute at most,
// a sign-in racing a reset or a change loses, new passwords have a least length, a reset
// or a password change signs the other devices out, sessions end when unused for long,
// addresses match without regard to letter case, and cookies and codes never lie in the
// database in clear.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <condition_variable>
#include <fstream>
#include <functional>
#include <iterator>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "service_fixture.h"
#include "support/temp_home.h"

namespace moravin::service {
namespace {

constexpr const char* kPassword = "Ann-pw-12345";

// A route that mails a code ("register", "retrievepwd"), the address it is asked for,
// and the request that presents a code.
struct CodeRoute {
  const char* name;
  const char* purpose;
  std::string address;
  std::function<nlohmann::ordered_json(const std::string& code)> submit;
};

class AccountLimitsTest : public ServiceFixture {
 protected:
  void SetUp() override {
    ServiceFixture::SetUp();
    ASSERT_TRUE(service_->accounts().addAccount("ann@example.com", kPassword));
  }
  Json login(const std::string& email, const std::string& password, const std::string& peer = "127.0.0.1") {
    return call("POST", "api/email/app/login", Json{{"username", email}, {"password", password}}.dump(), "", peer);
  }
  // A sign-in that brings a device token (none when empty).
  Json loginWith(const std::string& email, const std::string& password, const std::string& token) {
    Json body{{"username", email}, {"password", password}};
    if (!token.empty()) body["device_token"] = token;
    return call("POST", "api/email/app/login", body.dump());
  }
  static std::string tokenOf(const Json& reply) {
    const Json& data = reply["vdata"];
    return data.contains("device_token") && data["device_token"].is_string() ? data["device_token"].get<std::string>()
                                                                            : "";
  }
  // Wrong passwords for Ann's address as a guesser sends them: each the moment the last
  // wait is over, until the account waits the longest after each.
  void runTheAccountToItsLongestWait() {
    for (int i = 0; i < 25; ++i) {
      ASSERT_EQ(login("ann@example.com", "guess-" + std::to_string(i))["errorid"], errorid::kWrongPassword) << i;
      now_ += AccountProtocol::kMaxSignInWait;
    }
    now_ -= AccountProtocol::kMaxSignInWait;
  }
  // The cookie header a successful sign-in reply carries.
  static std::string cookieOf(const Json& reply) {
    gsize size = 0;
    guchar* raw = g_base64_decode(reply["vdata"]["cookie"].get<std::string>().c_str(), &size);
    std::string cookie(reinterpret_cast<char*>(raw), size);
    g_free(raw);
    return cookie;
  }
  Json resetWith(const std::string& code, const std::string& password = "New-pw-5678") {
    return call("POST", "api/email/app/retrievepwd",
                Json{{"username", "ann@example.com"}, {"newpassword", password}, {"newpassword2", password},
                     {"verifycode", code}}
                    .dump());
  }
  Json registerWith(const std::string& email, const std::string& code, const std::string& nickname = "Neo",
                    const std::string& password = "Neo-pw-12345") {
    return call("POST", "api/email/app/register",
                Json{{"email", email}, {"password", password}, {"nickname", nickname}, {"verifycode", code}}.dump());
  }
  std::vector<CodeRoute> codeRoutes() {
    return {
        {"reset", "retrievepwd", "ann@example.com", [this](const std::string& code) { return resetWith(code); }},
        {"registration", "register", "neo@example.com",
         [this](const std::string& code) { return registerWith("neo@example.com", code); }},
    };
  }
  static std::string wrongCodeFor(const std::string& code, int i) {
    std::string wrong = std::to_string(100000 + i);
    return wrong == code ? std::to_string(100000 + i + 500000) : wrong;
  }
};

// A guesser of a reset or a registration code gets a few tries at once and one more every
// half minute: a few dozen over the code's life, not a million, however fast it sends.
TEST_F(AccountLimitsTest, ACodesTriesAreRationedOverItsLife) {
  for (const CodeRoute& c : codeRoutes()) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(call("GET", std::string("api/email/app/") + c.purpose + "/code?email=" + c.address)["result"], 1);
    const std::string code = lastCode_;
    int checked = 0;
    const std::int64_t sent = now_;
    for (; now_ < sent + AccountProtocol::kCodeLifetime; now_ += 10) {
      for (int i = 0; i < 10; ++i) {
        const Json reply = c.submit(wrongCodeFor(code, checked + i));
        if (reply["errorid"] == errorid::kWrongCode) ++checked;
        else ASSERT_EQ(reply["errorid"], errorid::kTooManyTries);
      }
    }
    EXPECT_LE(checked, AccountProtocol::kCodeTriesAtOnce + AccountProtocol::kCodeLifetime / AccountProtocol::kCodeTryInterval);
    EXPECT_GE(checked, AccountProtocol::kCodeLifetime / AccountProtocol::kCodeTryInterval);
    EXPECT_EQ(c.submit(code)["errorid"], errorid::kWrongCode) << "expired with its life";
    now_ += AccountProtocol::kCodeInterval;
  }
}

// Someone who knows the address asks for the code again and tries wrong codes: the person
// who holds the code still registers or resets with it, at most one try interval later,
// and asking again sent that same code instead of spending the address's new codes.
TEST_F(AccountLimitsTest, AStrangersTriesLeaveThePersonsCodeWorking) {
  for (const CodeRoute& c : codeRoutes()) {
    SCOPED_TRACE(c.name);
    const std::string ask = std::string("api/email/app/") + c.purpose + "/code?email=" + c.address;
    ASSERT_EQ(call("GET", ask)["result"], 1);
    const std::string code = lastCode_;
    for (int round = 0; round < AccountProtocol::kCodesPerHour + 2; ++round) {
      now_ += AccountProtocol::kCodeInterval;
      ASSERT_EQ(call("GET", ask)["result"], 1) << "asked again, round " << round;
      EXPECT_EQ(lastCode_, code) << "the same code, sent again";
      for (int i = 0; i < 20; ++i) (void)c.submit(wrongCodeFor(code, i));
    }
    const Json tooSoon = c.submit(code);  // the stranger spent the tries of this moment
    EXPECT_EQ(tooSoon["errorid"], errorid::kTooManyTries);
    now_ += AccountProtocol::kCodeTryInterval;
    EXPECT_EQ(c.submit(code)["result"], 1);
  }
  EXPECT_TRUE(service_->accounts().passwordMatches("ann@example.com", "New-pw-5678"));
  EXPECT_TRUE(service_->accounts().account("neo@example.com"));
}

// New codes for one address come at most once a minute and a few an hour; codes for
// addresses with no account are rationed all together, while a registered address still
// gets its reset code.
TEST_F(AccountLimitsTest, NewCodesAreThrottled) {
  const std::string ask = "api/email/app/retrievepwd/code?email=ann@example.com";
  ASSERT_EQ(call("GET", ask)["result"], 1);
  const std::string first = lastCode_;
  EXPECT_EQ(resetWith(first)["result"], 1);
  EXPECT_EQ(call("GET", "api/email/app/retrievepwd/code?email=ANN@example.com")["errorid"], errorid::kCodeTooSoon);
  for (int i = 1; i < AccountProtocol::kCodesPerHour; ++i) {
    now_ += AccountProtocol::kCodeInterval;
    ASSERT_EQ(call("GET", ask)["result"], 1) << i;
    ASSERT_EQ(resetWith(lastCode_)["result"], 1) << i;  // used: the next ask makes a new one
  }
  now_ += AccountProtocol::kCodeInterval;
  EXPECT_EQ(call("GET", ask)["errorid"], errorid::kCodeTooSoon);
  now_ += 3600;

  int sent = 0;
  for (int i = 0; i < 3 * AccountProtocol::kNewAddressCodesAtOnce; ++i) {
    const Json reply = call("GET", "api/email/app/register/code?email=made-up" + std::to_string(i) + "@example.com");
    sent += reply["result"] == 1 ? 1 : 0;
  }
  EXPECT_EQ(sent, AccountProtocol::kNewAddressCodesAtOnce);
  EXPECT_EQ(call("GET", ask)["result"], 1) << "the owner's reset code";
  now_ += AccountProtocol::kNewAddressCodeInterval;
  EXPECT_EQ(call("GET", "api/email/app/register/code?email=neo@example.com")["result"], 1);
}

// Neither wrong sign-ins from other clients (to made-up addresses, from any 127.x
// address) nor wrong passwords for the owner's address keep the owner's right password
// out for longer than a minute; a success leaves no wait behind.
TEST_F(AccountLimitsTest, OthersWrongSignInsCostTheOwnerAMinuteAtMost) {
  struct Case {
    const char* name;
    std::function<void(int i)> wrong;
    std::int64_t wait;  // before the owner's right password is taken
  };
  const Case cases[] = {
      {"made-up addresses from one client", [this](int i) { login("u" + std::to_string(i) + "@example.com", "guess"); }, 0},
      {"made-up addresses from many", [this](int i) {
         login("u" + std::to_string(i) + "@example.com", "guess", "127.0." + std::to_string(i / 19) + ".1");
       }, 0},
      // Each guess as soon as the last wait is over, so every one of them counts.
      {"the owner's address", [this](int i) {
         login("ann@example.com", "guess-" + std::to_string(i));
         now_ += i + 1 < 25 ? AccountProtocol::kMaxSignInWait : 0;
       }, AccountProtocol::kMaxSignInWait},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (int i = 0; i < 25; ++i) c.wrong(i);
    if (c.wait > 0) EXPECT_EQ(login("ann@example.com", kPassword)["errorid"], errorid::kTooManyTries);
    now_ += c.wait;
    EXPECT_EQ(login("ann@example.com", kPassword)["result"], 1);
    EXPECT_EQ(login("ann@example.com", kPassword)["result"], 1) << "a success re-armed the wait";
    now_ += 24 * 3600;
  }
  // The refusal tells why, in the client's language; what is not an address is refused
  // before anything is counted.
  for (int i = 0; i < 20; ++i) login("ann@example.com", "guess-" + std::to_string(i));
  Request chinese = request("POST", "api/email/app/login", "",
                            Json{{"username", "ann@example.com"}, {"password", kPassword}}.dump());
  chinese.headers["language"] = "zh_CN";
  EXPECT_EQ(Json::parse(service_->handle(chinese).body)["errordesc"], "失败次数过多，请稍后再试");
  EXPECT_EQ(login(std::string(61'000, 'a'), "guess")["errorid"], errorid::kBadRequest);
}

// A device that signed in with the password before brings its device token: a guesser who
// runs the account's back-off to a minute and takes every slot the moment it opens costs
// that device no wait at all, while a device without the token still waits its minute.
// The device keeps its one token, through a password reset too.
TEST_F(AccountLimitsTest, ADeviceThatSignedInBeforeIsNotKeptOutByOthersGuesses) {
  const Json first = login("ann@example.com", kPassword);
  ASSERT_EQ(first["result"], 1);
  const std::string token = tokenOf(first);
  ASSERT_EQ(token.size(), 32u) << first.dump();
  EXPECT_NE(tokenOf(login("ann@example.com", kPassword)), token) << "another device, another token";

  runTheAccountToItsLongestWait();
  for (int round = 0; round < 10; ++round) {
    SCOPED_TRACE(round);
    now_ += AccountProtocol::kMaxSignInWait;
    // The guesser is first in every slot.
    ASSERT_EQ(login("ann@example.com", "guess-again")["errorid"], errorid::kWrongPassword);
    const Json device = loginWith("ann@example.com", kPassword, token);
    EXPECT_EQ(device["result"], 1) << device.dump();
    EXPECT_EQ(tokenOf(device), token) << "the device keeps its token";
    // A device without one waits behind the guesser: the bound holds.
    EXPECT_EQ(login("ann@example.com", kPassword)["errorid"], errorid::kTooManyTries);
    now_ += AccountProtocol::kMaxSignInWait - 1;
    EXPECT_EQ(login("ann@example.com", kPassword)["errorid"], errorid::kTooManyTries);
    now_ -= AccountProtocol::kMaxSignInWait - 1;
  }
  // Within the minute, and whenever it comes first, a device without the token gets in.
  now_ += AccountProtocol::kMaxSignInWait;
  EXPECT_EQ(login("ann@example.com", kPassword)["result"], 1);

  now_ += AccountProtocol::kCodeInterval;
  ASSERT_EQ(call("GET", "api/email/app/retrievepwd/code?email=ann@example.com")["result"], 1);
  ASSERT_EQ(resetWith(lastCode_, "New-pw-5678")["result"], 1);
  EXPECT_EQ(loginWith("ann@example.com", kPassword, token)["errorid"], errorid::kWrongPassword)
      << "a token is no password";
  EXPECT_EQ(tokenOf(loginWith("ann@example.com", "New-pw-5678", token)), token);
}

// A signed-in device changes its password whatever others' wrong sign-ins did to the
// account; its own wrong old passwords back off as sign-ins do.
TEST_F(AccountLimitsTest, APasswordChangeBacksOffOnItsSessionAlone) {
  const std::string cookie = cookieOf(login("ann@example.com", kPassword));
  const auto change = [&](const std::string& old, const std::string& fresh) {
    return call("POST", "api/users/account/change/password", Json{{"oldpassword", old}, {"password", fresh}}.dump(),
                cookie);
  };
  runTheAccountToItsLongestWait();
  ASSERT_EQ(login("ann@example.com", kPassword)["errorid"], errorid::kTooManyTries);
  EXPECT_EQ(change(kPassword, "Changed-pw-1")["result"], 1);

  for (int i = 0; i < 5; ++i) {
    ASSERT_EQ(change("wrong-" + std::to_string(i), "Changed-pw-2")["errorid"], errorid::kWrongPassword) << i;
  }
  EXPECT_EQ(change("Changed-pw-1", "Changed-pw-2")["errorid"], errorid::kTooManyTries)
      << "the session's own guesses wait";
}

// What is not a live token of the account counts with the account, as without one; the
// token's own wrong passwords back off on the token (five free, then a wait), so a token
// in a stranger's hands is no way around the back-off.
TEST_F(AccountLimitsTest, OnlyALiveTokenOfTheAccountHasItsOwnBackOff) {
  ASSERT_TRUE(service_->accounts().addAccount("bob@example.com", "Bob-pw-12345"));
  const std::string anns = tokenOf(login("ann@example.com", kPassword));
  const std::string bobs = tokenOf(login("bob@example.com", "Bob-pw-12345"));
  ASSERT_FALSE(anns.empty());
  ASSERT_FALSE(bobs.empty());
  struct Case {
    const char* name;
    std::string token;  // the wrong guesses bring it
    bool accountWaits;  // whether they made the account wait (else only the token)
  };
  const Case cases[] = {
      {"another account's token", bobs, true},
      {"a made-up token", "0123456789abcdef0123456789abcdef", true},
      {"a token of another form", "not a token", true},
      {"the device's own token", anns, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    now_ += 24 * 3600;  // every failure before is forgotten
    for (int i = 0; i < 5; ++i) {
      ASSERT_EQ(loginWith("ann@example.com", "guess-" + std::to_string(i), c.token)["errorid"],
                errorid::kWrongPassword);
    }
    EXPECT_EQ(loginWith("ann@example.com", kPassword, c.token)["errorid"], errorid::kTooManyTries);
    const Json device = loginWith("ann@example.com", kPassword, anns);
    EXPECT_EQ(device["errorid"] == errorid::kTooManyTries, !c.accountWaits) << device.dump();
    const Json fresh = login("ann@example.com", kPassword);
    EXPECT_EQ(fresh["errorid"] == errorid::kTooManyTries, c.accountWaits) << fresh.dump();
    if (c.accountWaits) EXPECT_EQ(tokenOf(device), anns) << "the device's own token comes back, not the one guessed with";
  }
  EXPECT_EQ(tokenOf(loginWith("bob@example.com", "Bob-pw-12345", bobs)), bobs) << "Bob's token was never moved";
}

// A sign-in whose password was checked just before a reset or a change committed must not
// open a session the new password would not: held between its check and its store while
// the other commits, it is refused.
TEST_F(AccountLimitsTest, ASignInRacingAResetOrAChangeIsRefused) {
  const std::string device = cookieOf(login("ann@example.com", kPassword));
  struct Case {
    const char* name;
    std::function<Json()> commit;
  };
  const Case cases[] = {
      {"reset", [&] {
         now_ += AccountProtocol::kCodeInterval;
         EXPECT_EQ(call("GET", "api/email/app/retrievepwd/code?email=ann@example.com")["result"], 1);
         return resetWith(lastCode_, "Reset-pw-9999");
       }},
      {"change", [&] {
         const std::string cookie = cookieOf(login("ann@example.com", "Reset-pw-9999"));
         return call("POST", "api/users/account/change/password",
                     Json{{"oldpassword", "Reset-pw-9999"}, {"password", "Changed-pw-1"}}.dump(), cookie);
       }},
  };
  // The hook holds the next sign-in that gets there, only that one.
  std::mutex mutex;
  std::condition_variable changed;
  bool holdNext = false;
  bool held = false;
  bool release = false;
  verified_ = [&] {
    std::unique_lock lock(mutex);
    if (!holdNext) return;
    holdNext = false;
    held = true;
    changed.notify_all();
    changed.wait(lock, [&] { return release; });
  };
  const char* oldPassword = kPassword;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    {
      std::lock_guard lock(mutex);
      holdNext = true;
      held = false;
      release = false;
    }
    Json racing;
    std::thread signIn([&] { racing = login("ann@example.com", oldPassword); });
    {
      std::unique_lock lock(mutex);
      if (!changed.wait_for(lock, std::chrono::seconds(30), [&] { return held; })) {
        release = true;
        lock.unlock();
        signIn.join();
        FAIL() << "the sign-in never matched";
      }
    }
    const Json committed = c.commit();
    {
      std::lock_guard lock(mutex);
      release = true;
    }
    changed.notify_all();
    signIn.join();
    ASSERT_EQ(committed["result"], 1);
    EXPECT_EQ(racing["errorid"], errorid::kWrongPassword);
    EXPECT_EQ(racing.contains("vdata") && racing["vdata"].contains("cookie"), false);
    oldPassword = "Reset-pw-9999";
  }
  EXPECT_EQ(call("GET", "api/user/info", "", device)["errorid"], errorid::kTokenInvalid);
}

TEST_F(AccountLimitsTest, NewPasswordsNeedEightCharacters) {
  const Json signedIn = login("ann@example.com", kPassword);
  const std::string cookie = cookieOf(signedIn);
  ASSERT_EQ(call("GET", "api/email/app/register/code?email=neo@example.com")["result"], 1);
  const std::string registrationCode = lastCode_;
  ASSERT_EQ(call("GET", "api/email/app/retrievepwd/code?email=ann@example.com")["result"], 1);
  const std::string resetCode = lastCode_;
  const struct {
    const char* name;
    std::function<Json(const std::string&)> submit;
  } cases[] = {
      {"registration", [&](const std::string& pw) { return registerWith("neo@example.com", registrationCode, "Neo", pw); }},
      {"reset", [&](const std::string& pw) { return resetWith(resetCode, pw); }},
      {"change", [&](const std::string& pw) {
         return call("POST", "api/users/account/change/password",
                     Json{{"oldpassword", kPassword}, {"password", pw}}.dump(), cookie);
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    for (const char* weak : {"a", "1234567", "密码密码密码密"}) {
      const Json reply = c.submit(weak);
      EXPECT_EQ(reply["errorid"], errorid::kWeakPassword) << weak;
      EXPECT_EQ(reply["errordesc"], "the password needs at least 8 characters");
    }
  }
  // A refused password spent no try of the code: both still work with a good password.
  EXPECT_EQ(registerWith("neo@example.com", registrationCode, "Neo", "密码密码密码密码")["result"], 1);
  EXPECT_EQ(resetWith(resetCode, "12345678")["result"], 1);
  Request chinese = request("POST", "api/email/app/register", "", "");
  chinese.headers["language"] = "zh_CN";
  chinese.body = Json{{"email", "x@example.com"}, {"password", "short"}, {"verifycode", "1"}}.dump();
  EXPECT_EQ(Json::parse(service_->handle(chinese).body)["errordesc"], "密码至少需要 8 个字符");
}

// A reset signs every device out; a change keeps the device that made it. Their sockets
// are told by the keys of the sessions ended.
TEST_F(AccountLimitsTest, APasswordResetOrChangeEndsTheOtherSessions) {
  const std::string a = cookieOf(login("ann@example.com", kPassword));
  const std::string b = cookieOf(login("ann@example.com", kPassword));
  const std::string c = cookieOf(login("ann@example.com", kPassword));
  ASSERT_EQ(call("POST", "api/users/account/change/password",
                 Json{{"oldpassword", kPassword}, {"password", "Changed-pw-1"}}.dump(), a)["result"],
            1);
  EXPECT_EQ(call("GET", "api/user/info", "", a)["result"], 1);
  for (const std::string& other : {b, c}) {
    EXPECT_EQ(call("GET", "api/user/info", "", other)["errorid"], errorid::kTokenInvalid);
    EXPECT_EQ(call("POST", "api/sync/v2/index/data", "{}", other)["errorid"], errorid::kTokenInvalid);
  }
  EXPECT_EQ(ended_, (std::vector<std::string>{ServiceStore::sessionKey(b), ServiceStore::sessionKey(c)}));
  EXPECT_EQ(call("GET", "api/user/info", "", "sid=bob")["result"], 1);  // another account's stay

  ended_.clear();
  ASSERT_EQ(call("GET", "api/email/app/retrievepwd/code?email=ann@example.com")["result"], 1);
  ASSERT_EQ(resetWith(lastCode_)["result"], 1);
  EXPECT_EQ(call("GET", "api/user/info", "", a)["errorid"], errorid::kTokenInvalid);
  EXPECT_EQ(ended_, std::vector<std::string>{ServiceStore::sessionKey(a)});

  // A sign-out ends its own session's sockets.
  const std::string d = cookieOf(login("ann@example.com", "New-pw-5678"));
  ended_.clear();
  ASSERT_EQ(call("GET", "api/users/account/logout", "", d)["result"], 1);
  EXPECT_EQ(ended_, std::vector<std::string>{ServiceStore::sessionKey(d)});
}

TEST_F(AccountLimitsTest, ASessionUnusedForThirtyDaysEnds) {
  const std::string cookie = cookieOf(login("ann@example.com", kPassword));
  constexpr std::int64_t kDay = 24 * 3600;
  for (int i = 0; i < 3; ++i) {  // used every 29 days, it lasts
    now_ += 29 * kDay;
    ASSERT_EQ(call("GET", "api/user/info", "", cookie)["result"], 1) << i;
  }
  now_ += 30 * kDay;
  EXPECT_EQ(call("POST", "api/sync/v2/index/data", "{}", cookie)["errorid"], errorid::kTokenInvalid);
  now_ -= 30 * kDay;  // ended for good, not hidden
  EXPECT_EQ(call("GET", "api/user/info", "", cookie)["errorid"], errorid::kTokenInvalid);
}

TEST_F(AccountLimitsTest, AddressesMatchWithoutRegardToLetterCase) {
  EXPECT_EQ(call("GET", "api/email/app/register/code?email=Ann@Example.COM")["errorid"], errorid::kRegistered);
  EXPECT_EQ(login("ANN@example.com", kPassword)["result"], 1);
  ASSERT_EQ(call("GET", "api/email/app/register/code?email=Neo@example.com")["result"], 1);
  ASSERT_EQ(registerWith("neo@EXAMPLE.com", lastCode_)["result"], 1);  // the code is the address's
  now_ += AccountProtocol::kCodeInterval;
  EXPECT_EQ(call("GET", "api/email/app/register/code?email=NEO@example.com")["errorid"], errorid::kRegistered);
  EXPECT_EQ(registerWith("nEo@example.com", "000000")["errorid"], errorid::kRegistered);
}

TEST_F(AccountLimitsTest, NicknamesAreBounded) {
  ASSERT_EQ(call("GET", "api/email/app/register/code?email=neo@example.com")["result"], 1);
  EXPECT_EQ(registerWith("neo@example.com", lastCode_, std::string(4u << 20, 'n'))["errorid"], errorid::kBadRequest);
  EXPECT_EQ(registerWith("neo@example.com", lastCode_, std::string(65, 'n'))["errorid"], errorid::kBadRequest);
  EXPECT_EQ(registerWith("neo@example.com", lastCode_, "昵称" + std::string(62, 'n'))["result"], 1);
  EXPECT_EQ(service_->accounts().account("neo@example.com")->nickname, "昵称" + std::string(62, 'n'));
  const std::string cookie = cookieOf(login("neo@example.com", "Neo-pw-12345"));
  EXPECT_EQ(call("POST", "api/users/account/change/nickname", Json{{"nickname", std::string(65, 'x')}}.dump(),
                 cookie)["errorid"],
            errorid::kBadRequest);
}

// Cookies and codes are hashed in the file; a database written before keeps its sessions
// and pending codes working, hashed from then on.
TEST(ServiceStoreSecrets, CookiesAndCodesAreStoredHashedAndOldOnesMigrated) {
  test::TempHome home;
  const std::string path = (home.home() / "service.db").string();
  {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db,
                           "CREATE TABLE sessions(cookie TEXT PRIMARY KEY, mid TEXT NOT NULL, created INTEGER NOT NULL);"
                           "CREATE TABLE codes(purpose TEXT NOT NULL, email TEXT NOT NULL, code TEXT NOT NULL,"
                           "  expires INTEGER NOT NULL, PRIMARY KEY(purpose, email));"
                           "INSERT INTO sessions VALUES('sid=old-cookie-77', 'mid-1', 1);"
                           "INSERT INTO codes VALUES('reset', 'Old@example.com', '424242', 9999999999);",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(db);
  }
  std::string error;
  auto store = ServiceStore::open(path, error);
  ASSERT_TRUE(store) << error;
  EXPECT_EQ(store->sessionAccount("sid=old-cookie-77"), "mid-1");
  EXPECT_EQ(store->checkCode("reset", "old@example.com", "424242", 1'700'000'000), ServiceStore::CodeCheck::accepted);
  ASSERT_TRUE(store->addSession("sid=new-cookie-88", "mid-1"));
  ASSERT_TRUE(store->putCode("regist", "neo@example.com", "737373", 9'999'999'999));
  ASSERT_TRUE(store->keepDeviceToken("5eed5eed5eed5eed5eed5eed5eed5eed", "mid-1"));
  store.reset();
  for (const char* suffix : {"", "-wal"}) {
    std::ifstream in(path + suffix, std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    for (const char* secret : {"old-cookie-77", "new-cookie-88", "424242", "737373", "5eed5eed5eed"}) {
      EXPECT_EQ(bytes.find(secret), std::string::npos) << secret << " in " << path << suffix;
    }
  }
  // Opened again: nothing is hashed twice.
  store = ServiceStore::open(path, error);
  ASSERT_TRUE(store) << error;
  EXPECT_EQ(store->sessionAccount("sid=old-cookie-77"), "mid-1");
  EXPECT_EQ(store->sessionAccount("sid=new-cookie-88"), "mid-1");
  EXPECT_EQ(store->checkCode("regist", "neo@example.com", "737373", 1'700'000'000), ServiceStore::CodeCheck::accepted);
  EXPECT_TRUE(store->isDeviceToken("5eed5eed5eed5eed5eed5eed5eed5eed", "mid-1"));
  EXPECT_FALSE(store->isDeviceToken("5eed5eed5eed5eed5eed5eed5eed5eed", "mid-2"));
}

// An account keeps the device tokens of its most recently used devices: a token used
// again stays, the least recently used past the cap is let go.
TEST(ServiceStoreDeviceTokens, AnAccountKeepsItsMostRecentlyUsedTokens) {
  std::string error;
  auto store = ServiceStore::open(":memory:", error);
  ASSERT_TRUE(store) << error;
  std::int64_t now = 1'700'000'000;
  store->setClock([&now] { return now; });
  const auto token = [](int i) { return "token-" + std::to_string(i); };
  for (int i = 0; i < ServiceStore::kMaxDeviceTokens; ++i, ++now) ASSERT_TRUE(store->keepDeviceToken(token(i), "mid-1"));
  ASSERT_TRUE(store->keepDeviceToken("bob-token", "mid-2"));
  ASSERT_TRUE(store->keepDeviceToken(token(0), "mid-1"));  // the first device signs in again
  ++now;
  ASSERT_TRUE(store->keepDeviceToken(token(100), "mid-1"));
  EXPECT_TRUE(store->isDeviceToken(token(0), "mid-1"));
  EXPECT_FALSE(store->isDeviceToken(token(1), "mid-1")) << "the least recently used went";
  for (int i = 2; i < ServiceStore::kMaxDeviceTokens; ++i) EXPECT_TRUE(store->isDeviceToken(token(i), "mid-1")) << i;
  EXPECT_TRUE(store->isDeviceToken(token(100), "mid-1"));
  EXPECT_TRUE(store->isDeviceToken("bob-token", "mid-2")) << "another account's are not counted";
  EXPECT_FALSE(store->isDeviceToken("bob-token", "mid-1"));
}

// Codes asked for made-up addresses do not pile up in the file: a new code takes the
// expired ones with it.
TEST(ServiceStoreCodes, AnExpiredCodeIsDeletedWhenTheNextIsStored) {
  test::TempHome home;
  const std::string path = (home.home() / "service.db").string();
  std::string error;
  auto store = ServiceStore::open(path, error);
  ASSERT_TRUE(store) << error;
  std::int64_t now = 1'700'000'000;
  store->setClock([&now] { return now; });
  for (int i = 0; i < 100; ++i) {
    ASSERT_TRUE(store->putCode("regist", "made-up" + std::to_string(i) + "@example.com", "123456", now + 60));
  }
  now += 61;
  ASSERT_TRUE(store->putCode("regist", "neo@example.com", "654321", now + 60));
  EXPECT_EQ(store->checkCode("regist", "neo@example.com", "654321", now, false), ServiceStore::CodeCheck::accepted);
  store.reset();
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
  sqlite3_stmt* count = nullptr;
  ASSERT_EQ(sqlite3_prepare_v2(db, "SELECT COUNT(*) FROM codes", -1, &count, nullptr), SQLITE_OK);
  ASSERT_EQ(sqlite3_step(count), SQLITE_ROW);
  EXPECT_EQ(sqlite3_column_int(count, 0), 1);
  sqlite3_finalize(count);
  sqlite3_close(db);
}

}  // namespace
}  // namespace moravin::service
