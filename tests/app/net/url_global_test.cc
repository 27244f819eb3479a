/*
 * Checks which host each service role gets, which addresses count as the service's own, and how
 * text is escaped for a URL and read back. The host getters take no account or language argument:
 * they read the signed-in cookie, the stored language and the override base at the moment of the
 * call, so a test sets that state first and then asks. An override base beats the cookie, and a
 * location in the cookie beats the language. Most tests walk a table and name the row in a trace,
 * so a failure points at its input.
 */
#include "net/url_global.h"

#include <gtest/gtest.h>

#include "fakes/fake_cloud.h"
#include "net/service_hosts.h"
#include "fakes/cloud_fixture.h"

namespace moravin {
namespace {

using test::CapturedLog;

class UrlGlobalTest : public test::ServiceFixture {};

// A location found in the cookie numbers all five hosts alike. Without one, user, data and update
// stay unnumbered, while account and service follow the language: chs none, cht and kor 1, usa 2.
struct HostCase {
  const char* name;
  const char* cookie;    // nullptr: nobody signed in
  const char* language;
  const char* account;   // expected first labels of each role's host
  const char* user;
  const char* data;
  const char* update;
  const char* service;
};

// The location is the cookie value minus 10: 12 gives 2, 10 gives 0, and 9 falls below the range.
// Location 0 is still a location, which is why the second row has a plain account host although
// usa alone would give account2.
const HostCase kHostCases[] = {
    {"location 2 from the middle pair", "sid=abc; qelsyncsrv=12; lang=x", "usa", "account2", "user2", "data2",
     "update2", "service2"},
    {"value 10 is location 0", "qelsyncsrv=10", "usa", "account", "user", "data", "update", "service"},
    {"value 9 is no location: language decides", "qelsyncsrv=9", "usa", "account2", "user", "data", "update",
     "service2"},
    {"no account, cht", nullptr, "cht", "account1", "user", "data", "update", "service1"},
    {"no account, kor", nullptr, "kor", "account1", "user", "data", "update", "service1"},
    {"no account, chs", nullptr, "chs", "account", "user", "data", "update", "service"},
    {"no account, usa", nullptr, "usa", "account2", "user", "data", "update", "service2"},
    {"signed out (empty cookie), cht", "", "cht", "account1", "user", "data", "update", "service1"},
    {"bare name and two '=' are skipped", "qelsyncsrv; qelsyncsrv=1=2; qelsyncsrv=13", "chs", "account3", "user3",
     "data3", "update3", "service3"},
    {"a value that is no number is no location", "qelsyncsrv=twelve", "chs", "account", "user", "data", "update",
     "service"},
    {"blanks around the value are tolerated", "a=1;qelsyncsrv= 11 ", "usa", "account1", "user1", "data1",
     "update1", "service1"},
};

// Ends in a slash because callers append a path that has none in front.
std::string https(const std::string& label) { return "https://" + label + ".moravin.invalid/"; }

TEST_F(UrlGlobalTest, HostsFollowTheCookieLocationThenTheLanguage) {
  for (const auto& c : kHostCases) {
    SCOPED_TRACE(c.name);
    // An empty cookie takes this branch too: an account is then set but carries no location, a
    // different state from having no account.
    if (c.cookie != nullptr) {
      signIn(c.cookie);
    } else {
      // The account of an earlier row would otherwise stay signed in. auth_ has to follow the new
      // service, since signIn works through that pointer.
      Registry::instance().clear();
      auth_ = &Registry::instance().put(std::make_unique<AuthService>(secrets_, bus_), true);
    }
    setLanguage(c.language);
    EXPECT_EQ(UrlGlobal::getApiAccountHost(), https(c.account));
    EXPECT_EQ(UrlGlobal::getApiUserHost(), https(c.user));
    EXPECT_EQ(UrlGlobal::getApiDataHost(), https(c.data));
    EXPECT_EQ(UrlGlobal::getApiUpdateHost(), https(c.update));
    EXPECT_EQ(UrlGlobal::getServiceHost(), https(c.service));
    // The same in each row: neither the cookie location nor the language moves this host.
    EXPECT_EQ(UrlGlobal::getApiAccountHostHK(), https("account1"));
  }
}

TEST_F(UrlGlobalTest, DataHostByServerIdAndNotificationHost) {
  // Zero and negative ids both mean the unnumbered host; a number is appended from a positive id
  // such as 3.
  EXPECT_EQ(UrlGlobal::getApiDataHostByServerId(0), https("data"));
  EXPECT_EQ(UrlGlobal::getApiDataHostByServerId(-1), https("data"));
  EXPECT_EQ(UrlGlobal::getApiDataHostByServerId(3), https("data3"));

  setLanguage("chs");
  // Unlike the other hosts, this one comes without a final slash.
  EXPECT_EQ(UrlGlobal::getNotificationHost(), "https://notify.moravin.invalid");
  setLanguage("kor");
  EXPECT_EQ(UrlGlobal::getNotificationHost(), "https://notify1.moravin.invalid");
}

TEST_F(UrlGlobalTest, BrowserSignInPages) {
  setLanguage("cht");
  EXPECT_EQ(UrlGlobal::getGoogleLoginWebPageUrl("dev1-1700000000"),
            "https://account1.moravin.invalid/api/google/oauth/login?lang=cht&cid=dev1-1700000000&state=pellimar");
  // With cht the language rule would give account1, yet this page stays on the unnumbered host;
  // the language still travels in the lang parameter.
  EXPECT_EQ(UrlGlobal::getWechatLoginWebPageUrl("dev1-1700000000"),
            "https://account.moravin.invalid/api/wechat/oauth/login?lang=cht&cid=dev1-1700000000&state=pellimar");
}

TEST_F(UrlGlobalTest, TheEnvironmentBasePointsEveryRoleAtOneAddress) {
  // A cookie with location 2, and server id 4 below, would both number the hosts; the override has
  // to win over them.
  signIn("qelsyncsrv=12");
  test::ScopedServiceBase base("http://127.0.0.1:8123");
  for (const std::string& url : {UrlGlobal::getApiAccountHost(), UrlGlobal::getApiAccountHostHK(),
                                 UrlGlobal::getApiUserHost(), UrlGlobal::getApiDataHostByServerId(4),
                                 UrlGlobal::getApiUpdateHost(), UrlGlobal::getServiceHost(),
                                 UrlGlobal::getInstallStatHost(), UrlGlobal::getStartStatHost()}) {
    EXPECT_EQ(url, "http://127.0.0.1:8123/");
  }
  EXPECT_EQ(UrlGlobal::getNotificationHost(), "http://127.0.0.1:8123");
}

struct BaseCase {
  const char* value;
  const char* accepted;  // nullptr: refused
};

// Accepted values come back with a final slash added where it was missing and their path kept. The
// host is compared whole, so a name that merely begins like a loopback address is refused, as are
// user info, a query and a missing scheme.
const BaseCase kBaseCases[] = {
    {"http://127.0.0.1:8080", "http://127.0.0.1:8080/"},
    {"http://localhost:9000/cloud/", "http://localhost:9000/cloud/"},
    {"http://[::1]:9000/", "http://[::1]:9000/"},
    {"https://cloud.example.org/base", "https://cloud.example.org/base/"},
    {"http://cloud.example.org/", nullptr},         // secrets would cross the network in clear
    {"http://127.0.0.1.example.org/", nullptr},
    {"http://user@127.0.0.1:8080/", nullptr},
    {"ftp://127.0.0.1/", nullptr},
    {"127.0.0.1:8080", nullptr},
    {"https://cloud.example.org/?x=1", nullptr},
};

TEST_F(UrlGlobalTest, AnOverrideIsAcceptedOnlyOverHttpsOrOnLoopback) {
  for (const auto& c : kBaseCases) {
    SCOPED_TRACE(c.value);
    const auto base = ServiceHosts::validateBase(c.value);
    if (c.accepted != nullptr) {
      // Stops the test before the dereference below if the value was refused.
      ASSERT_TRUE(base);
      EXPECT_EQ(*base, c.accepted);
    } else {
      EXPECT_FALSE(base);
    }
  }
  // A refused override does not leave the program without hosts: the getters fall back to the
  // built-in ones and the refusal is logged.
  test::ScopedServiceBase refused("http://cloud.example.org/");
  EXPECT_EQ(UrlGlobal::getApiUserHost(), https("user"));
  EXPECT_TRUE(CapturedLog::contains("MORAVIN_SERVICE_BASE_URL refused"));
}

TEST_F(UrlGlobalTest, OnlyTheServiceOwnAddressesCountAsService) {
  struct Case {
    const char* url;
    bool own;
  };
  // Scheme and host compare without regard to case, and a subdomain counts only when a dot
  // precedes the domain, which rules out the "evil" row. With an '@', the host is what follows it.
  const Case kCases[] = {
      {"https://account2.moravin.invalid/api/user/info", true},
      {"https://moravin.invalid/x", true},
      {"HTTPS://Data.Moravin.Invalid/api", true},
      {"http://account.moravin.invalid/api", false},  // never in clear
      {"https://evilmoravin.invalid/", false},
      {"https://moravin.invalid.example.com/", false},
      {"https://account.moravin.invalid@example.com/", false},
      {"https://cdn.example.com/avatar/1.png", false},
      {"http://127.0.0.1:8123/api/user/info", false},  // no override set
      {"not a url", false},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.url);
    EXPECT_EQ(ServiceHosts::isServiceUrl(c.url), c.own);
  }
  // Under an override base: the base's own addresses; on a loopback base, those of any
  // loopback name of the same scheme and port (the service names itself 127.0.0.1 to a
  // program given "localhost").
  struct OwnCase {
    const char* base;
    const char* url;
    bool own;
  };
  // Loopback names stand for one another, but the port, the scheme and the base's path still have
  // to match: under /cloud/, an address in /other/ is foreign. A base that is not loopback gains
  // no loopback aliases.
  const OwnCase kBaseOwn[] = {
      {"http://127.0.0.1:8123/", "http://127.0.0.1:8123/api/user/info", true},
      {"http://127.0.0.1:8123/", "http://127.0.0.1:8124/api/user/info", false},
      {"http://127.0.0.1:8123/", "https://127.0.0.1:8123/api/user/info", false},
      {"http://localhost:8123/", "http://127.0.0.1:8123/", true},
      {"http://localhost:8123/", "http://[::1]:8123/ws", true},
      {"http://[::1]:8123/", "http://LOCALHOST:8123/", true},
      {"http://localhost:8123/", "http://127.0.0.1:8124/", false},
      {"http://localhost:8123/", "http://cloud.example.org:8123/", false},
      {"http://localhost:8123/cloud/", "http://127.0.0.1:8123/other/", false},
      {"https://cloud.example.org/", "https://127.0.0.1/", false},
      {"https://cloud.example.org/", "https://other.example.org/", false},
  };
  for (const auto& c : kBaseOwn) {
    SCOPED_TRACE(std::string(c.base) + " " + c.url);
    // Lives for one row, so each override is gone before the next is set.
    test::ScopedServiceBase base(c.base);
    EXPECT_EQ(ServiceHosts::isServiceUrl(c.url), c.own);
  }
}

// decoded is kept apart from text because the round trip is not exact: CR LF goes out as it is but
// comes back as LF.
struct WireCase {
  const char* name;
  std::string text;
  std::string encoded;
  std::string decoded;  // decodeUrl(encoded)
};

// A lone LF becomes CR LF before escaping, and an existing CR LF is not doubled. Other characters
// are escaped byte by byte, so a three-byte one yields three escapes.
const WireCase kWireCases[] = {
    {"plus and blank", "a+b c", "a%2Bb%20c", "a+b c"},
    {"LF line end", "one\ntwo", "one%0D%0Atwo", "one\ntwo"},
    {"CR LF line end", "one\r\ntwo", "one%0D%0Atwo", "one\ntwo"},
    {"kept punctuation", "!#$&'()*,-./:;=?@_~", "!#$&'()*,-./:;=?@_~", "!#$&'()*,-./:;=?@_~"},
    {"escaped punctuation", "%\"<>[]{}|\\^`", "%25%22%3C%3E%5B%5D%7B%7D%7C%5C%5E%60", "%\"<>[]{}|\\^`"},
    {"UTF-8 in upper-case hex", "中文 ✓", "%E4%B8%AD%E6%96%87%20%E2%9C%93", "中文 ✓"},
    {"four-byte character", "\xF0\x9F\x98\x80", "%F0%9F%98%80", "\xF0\x9F\x98\x80"},
};

TEST_F(UrlGlobalTest, EncodeUrlAndDecodeUrlRoundTrip) {
  for (const auto& c : kWireCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(UrlGlobal::encodeUrl(c.text), c.encoded);
    EXPECT_EQ(UrlGlobal::decodeUrl(c.encoded), c.decoded);
  }
  // A bare plus reads as a blank, while %2B yields a real plus that must not turn into a blank
  // afterwards. That is why encodeUrl escapes the plus.
  EXPECT_EQ(UrlGlobal::decodeUrl("a+b%2Bc"), "a b+c");
  EXPECT_EQ(UrlGlobal::decodeUrl("x\r\ny"), "x\ny");
  // Well-formed input logs nothing, which gives the log checks in the next tests their meaning.
  EXPECT_TRUE(CapturedLog::lines().empty()) << CapturedLog::all();
}

// One malformed escape gives up decoding for the whole text: in "a+b%" even the plus stays a plus.
// Line ends are converted all the same.
TEST_F(UrlGlobalTest, UndecodableTextIsKeptAndLogged) {
  const struct {
    const char* text;
    const char* result;
  } kCases[] = {
      {"100%", "100%"},              // lone percent at the end
      {"50%zz off", "50%zz off"},    // not hex
      {"a+b%\r\n", "a+b%\n"},        // kept as it came, but line ends still become LF
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.text);
    CapturedLog::clear();
    EXPECT_EQ(UrlGlobal::decodeUrl(c.text), c.result);
    EXPECT_TRUE(CapturedLog::contains("decodeUrl exception: ")) << CapturedLog::all();
  }
  CapturedLog::clear();
  // The byte FF is not valid UTF-8, so escaping is abandoned: the blank and the bad byte stay,
  // while the plus still becomes %2B and LF still becomes CR LF.
  EXPECT_EQ(UrlGlobal::encodeUrl("bad \xFF+\n"), "bad \xFF%2B\r\n");
  EXPECT_TRUE(CapturedLog::contains("encodeUrl exception: "));
}

// These escapes are well formed but their bytes are not usable text, so decoding carries on and
// puts one U+FFFD for each bad byte: E4 B8 gives two. Valid text and line ends around them
// survive.
TEST_F(UrlGlobalTest, BytesThatAreNotTextBecomeReplacementCharactersAndLinesStayLines) {
  const struct {
    const char* text;
    const char* result;
  } kCases[] = {
      {"%E4%B8", "\uFFFD\uFFFD"},  // a cut UTF-8 sequence, byte by byte
      {"before%0D%0Anul%00byte%20here%0D%0Aafter", "before\nnul\uFFFDbyte here\nafter"},
      {"one%0D%0At%FFwo%0D%0A%C3%A9", "one\nt\uFFFDwo\n\u00E9"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.text);
    CapturedLog::clear();
    EXPECT_EQ(UrlGlobal::decodeUrl(c.text), c.result);
    // This wording differs from the "decodeUrl exception: " of a text kept undecoded, so the check
    // tells a repaired text from an abandoned one.
    EXPECT_TRUE(CapturedLog::contains("decodeUrl: ")) << CapturedLog::all();
  }
  // A NUL goes out as it is; only reading it back replaces it.
  EXPECT_EQ(UrlGlobal::encodeUrl(std::string("a\0b", 3)), "a%00b");
}

// Meant for a single value inside a URL: it escapes separators such as '/', '&' and '=', which
// encodeUrl leaves alone.
TEST_F(UrlGlobalTest, EncodeComponentEscapesEverythingButUnreserved) {
  EXPECT_EQ(UrlGlobal::encodeComponent("Debian GNU/Linux 12 (bookworm)"),
            "Debian%20GNU%2FLinux%2012%20%28bookworm%29");
  EXPECT_EQ(UrlGlobal::encodeComponent("a-b.c_d~e"), "a-b.c_d~e");
  EXPECT_EQ(UrlGlobal::encodeComponent("?&=#+%"), "%3F%26%3D%23%2B%25");
  // The explicit length keeps the NUL and the b; built from the pointer alone, the string would
  // end after the a.
  EXPECT_EQ(UrlGlobal::encodeComponent(std::string("a\0b", 3)), "a%00b");
}

}  // namespace
}  // namespace moravin
