// What keeps an account from being guessed or taken over through the service: mailed codes
// die after a few wrong tries and are not handed out at will, sign-in backs off per
// account and per client, new passwords have a least length, a reset or a password change
// signs the other devices out, sessions end when unused for long, addresses match without
// regard to letter case, and cookies and codes never lie in the database in clear.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <fstream>
#include <iterator>
#include <string>

#include "service_fixture.h"
#include "support/temp_home.h"

namespace moravin::service {
namespace {

constexpr const char* kPassword = "Ann-pw-12345";

class AccountLimitsTest : public ServiceFixture {
 protected:
  void SetUp() override {
    ServiceFixture::SetUp();
    ASSERT_TRUE(service_->accounts().addAccount("ann@example.com", kPassword));
  }
  Json login(const std::string& email, const std::string& password, const std::string& peer = "127.0.0.1") {
    return call("POST", "api/email/app/login", Json{{"username", email}, {"password", password}}.dump(), "", peer);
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
  static std::string wrongCodeFor(const std::string& code, int i) {
    std::string wrong = std::to_string(100000 + i);
    return wrong == code ? std::to_string(100000 + i + 500000) : wrong;
  }
};

// A guesser of a reset or a registration code gets a handful of tries, not a million.
TEST_F(AccountLimitsTest, ACodeDiesAfterAFewWrongTries) {
  struct Case {
    const char* name;
    const char* codePath;
    std::function<Json(const std::string&)> submit;
  };
  const Case cases[] = {
      {"reset", "api/email/app/retrievepwd/code?email=ann@example.com",
       [this](const std::string& code) { return resetWith(code); }},
      {"registration", "api/email/app/register/code?email=neo@example.com",
       [this](const std::string& code) { return registerWith("neo@example.com", code); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(call("GET", c.codePath)["result"], 1);
    const std::string code = lastCode_;
    for (int i = 0; i < 300; ++i) ASSERT_EQ(c.submit(wrongCodeFor(code, i))["errorid"], errorid::kWrongCode);
    EXPECT_EQ(c.submit(code)["errorid"], errorid::kWrongCode);
    // Four wrong tries leave the code good.
    now_ += AccountProtocol::kCodeInterval;
    ASSERT_EQ(call("GET", c.codePath)["result"], 1);
    for (int i = 0; i < ServiceStore::kMaxCodeTries - 1; ++i) c.submit(wrongCodeFor(lastCode_, i));
    EXPECT_EQ(c.submit(lastCode_)["result"], 1);
  }
  EXPECT_FALSE(service_->accounts().passwordMatches("ann@example.com", kPassword));
  EXPECT_TRUE(service_->accounts().account("neo@example.com"));
}

// Asking again does not void the pending code before the interval, nor buy more than a
// few codes an hour.
TEST_F(AccountLimitsTest, NewCodesForOneAddressAreThrottled) {
  const std::string ask = "api/email/app/retrievepwd/code?email=ann@example.com";
  ASSERT_EQ(call("GET", ask)["result"], 1);
  const std::string first = lastCode_;
  now_ += AccountProtocol::kCodeInterval - 1;
  EXPECT_EQ(call("GET", ask)["errorid"], errorid::kCodeTooSoon);
  EXPECT_EQ(call("GET", "api/email/app/retrievepwd/code?email=ANN@example.com")["errorid"], errorid::kCodeTooSoon);
  EXPECT_EQ(mailed_.size(), 1u);
  EXPECT_EQ(resetWith(first)["result"], 1);  // still the pending code

  for (int i = 1; i < AccountProtocol::kCodesPerHour; ++i) {
    now_ += AccountProtocol::kCodeInterval;
    ASSERT_EQ(call("GET", ask)["result"], 1) << i;
  }
  now_ += AccountProtocol::kCodeInterval;
  EXPECT_EQ(call("GET", ask)["errorid"], errorid::kCodeTooSoon);
  now_ += 3600;
  EXPECT_EQ(call("GET", ask)["result"], 1);
}

TEST_F(AccountLimitsTest, SignInBacksOffPerAccountAndPerClient) {
  for (int i = 0; i < 200; ++i) login("ann@example.com", "guess-" + std::to_string(i));
  // The right password too waits its turn; the refusal tells why.
  const Json refused = login("ann@example.com", kPassword);
  EXPECT_EQ(refused["errorid"], errorid::kTooManyTries);
  Request chinese = request("POST", "api/email/app/login", "",
                            Json{{"username", "ann@example.com"}, {"password", kPassword}}.dump());
  chinese.headers["language"] = "zh_CN";
  EXPECT_EQ(Json::parse(service_->handle(chinese).body)["errordesc"], "失败次数过多，请稍后再试");
  now_ += 15 * 60;
  ASSERT_EQ(login("ann@example.com", kPassword)["result"], 1);
  // The owner got in: the account's count starts again.
  EXPECT_EQ(login("ann@example.com", "guess")["errorid"], errorid::kWrongPassword);

  // One client spraying many addresses waits too; another client does not.
  ASSERT_TRUE(service_->accounts().addAccount("bob@example.com", "Bob-pw-12345"));
  now_ += 24 * 3600;
  for (int i = 0; i < 30; ++i) login("user" + std::to_string(i) + "@example.com", "guess", "10.0.0.9");
  EXPECT_EQ(login("bob@example.com", "Bob-pw-12345", "10.0.0.9")["errorid"], errorid::kTooManyTries);
  EXPECT_EQ(login("bob@example.com", "Bob-pw-12345", "127.0.0.1")["result"], 1);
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
  store.reset();
  for (const char* suffix : {"", "-wal"}) {
    std::ifstream in(path + suffix, std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    for (const char* secret : {"old-cookie-77", "new-cookie-88", "424242", "737373"}) {
      EXPECT_EQ(bytes.find(secret), std::string::npos) << secret << " in " << path << suffix;
    }
  }
  // Opened again: nothing is hashed twice.
  store = ServiceStore::open(path, error);
  ASSERT_TRUE(store) << error;
  EXPECT_EQ(store->sessionAccount("sid=old-cookie-77"), "mid-1");
  EXPECT_EQ(store->sessionAccount("sid=new-cookie-88"), "mid-1");
  EXPECT_EQ(store->checkCode("regist", "neo@example.com", "737373", 1'700'000'000), ServiceStore::CodeCheck::accepted);
}

}  // namespace
}  // namespace moravin::service
