/*
 * Runs BaseClient against scripted HTTP servers and checks what a caller sees: which callbacks
 * run, in what order, and with which payload or error. A typical test registers a reply or fault
 * for a path, sends a request through the fixture's call(), and compares the returned Outcome;
 * tests on headers, bodies and redirects also read back what the server received. Where timing
 * matters, the tests call BaseClient::request directly and pump the main loop until a captured
 * flag changes. The scripted replies, the signed-in account, the toast text and the captured log
 * are shared state, so a reply has to be registered before its request, and the account has to be
 * set first too.
 */
#include "net/http/base_client.h"

#include <giomm/init.h>
#include <sys/stat.h>
#include <gtest/gtest.h>

#include "fakes/cloud_fixture.h"
#include "net/http/interceptors/auth_interceptor.h"
#include "net/http/reply_decoder.h"
#include "net/http/service_reach.h"
#include "res/language/language_service.h"
#include "service/request_router.h"
#include "support/service_process.h"
#include "support/temp_home.h"
#include "utils/encrypt_util/encrypt_util.h"
#include "utils/toast_util.h"
#include "support/build_dirs.h"

namespace moravin {
namespace {

using Json = nlohmann::ordered_json;
using test::CapturedLog;
using test::Fault;
using test::FakeReply;
using test::Outcome;

class BaseClientTest : public test::CloudFixture {};

// Expected both as the errordesc of a reply that cannot be decoded and, with a colon after it, as
// text in the log.
constexpr const char* kParseError = "Data parse error";

// One row of the envelope table. Rows are filled by position, so the member order matters: a
// succeeding row stops after payload and leaves the rest at their defaults, while a failing row
// passes {} for payload and goes on to the three error values.
struct EnvelopeCase {
  const char* name;
  FakeReply reply;
  bool succeeds;
  // Empty in a succeeding row means that onSuccess must bring no payload at all.
  std::optional<Json> payload;  // on success
  // This and the two members after it are compared only in rows with succeeds false.
  std::int64_t result = 0;      // on failure
  std::int64_t errorid = 0;
  std::string errordesc;
};

const std::vector<EnvelopeCase>& envelopeCases() {
  // Built on the first call and kept for the whole run, so the returned reference stays valid.
  static const std::vector<EnvelopeCase> cases = {
      {"payload object", FakeReply::json({{"result", 1}, {"vdata", {{"a", 1}}}}), true, Json{{"a", 1}}},
      {"no vdata", FakeReply::json({{"result", 1}}), true, std::nullopt},
      {"vdata null", FakeReply::json({{"result", 1}, {"vdata", nullptr}}), true, std::nullopt},
      {"vdata empty text", FakeReply::json({{"result", 1}, {"vdata", ""}}), true, std::nullopt},
      {"vdata empty list", FakeReply::json({{"result", 1}, {"vdata", Json::array()}}), true, std::nullopt},
      {"vdata empty map", FakeReply::json({{"result", 1}, {"vdata", Json::object()}}), true, std::nullopt},
      {"vdata zero is a payload", FakeReply::json({{"result", 1}, {"vdata", 0}}), true, Json(0)},
      {"server failure", FakeReply::json({{"result", 0}, {"errorid", 7}, {"errordesc", "bad input"}}), false, {}, 0,
       7, "bad input"},
      {"result other than 1", FakeReply::json({{"result", 2}}), false, {}, 2, 0, ""},
      {"empty object", FakeReply::json(Json::object()), false, {}, 0, 0, ""},
      {"a list", FakeReply::json(Json::array({1, 2})), false, {}, 0, 0, kParseError},
      {"result as text", FakeReply::json({{"result", "1"}}), false, {}, 0, 0, kParseError},
      {"result as real", FakeReply::text(R"({"result":1.0})", "application/json"), false, {}, 0, 0, kParseError},
      {"errordesc not a text", FakeReply::json({{"result", 0}, {"errordesc", 5}}), false, {}, 0, 0, kParseError},
      {"empty body", FakeReply::text("", "application/json"), false, {}, 0, 0, kParseError},
      {"broken JSON", FakeReply::text(R"({"result":1,)", "application/json"), false, {}, 0, 0, kParseError},
      {"JSON under a text type", FakeReply::text(R"({"result":1})", "text/plain"), false, {}, 0, 0, kParseError},
      {"+json type counts", FakeReply::text(R"({"result":1,"vdata":"x"})", "application/problem+json"), true,
       Json("x")},
  };
  return cases;
}

TEST_F(BaseClientTest, EveryReplyBecomesOneEnvelope) {
  for (const auto& c : envelopeCases()) {
    SCOPED_TRACE(c.name);
    // Every row uses the same path, so each registration has to take the place of the one before.
    cloud_.reply("GET", "api/case", c.reply);
    const Outcome out = call(url("api/case"), RequestType::get);
    EXPECT_EQ(out.succeeded, c.succeeds);
    if (c.succeeds) {
      // An empty optional equals only another empty one, so a JSON null handed over as a payload
      // would fail here.
      EXPECT_EQ(out.payload, c.payload);
      // Comparing the whole list catches a missing, repeated or misplaced callback, not just a
      // wrong one.
      EXPECT_EQ(out.steps, (std::vector<std::string>{"onSuccess", "onComplete"}));
    } else {
      EXPECT_EQ(out.result, c.result);
      EXPECT_EQ(out.errorid, c.errorid);
      EXPECT_EQ(out.errordesc, c.errordesc);
      EXPECT_EQ(out.steps, (std::vector<std::string>{"onError", "onComplete"}));
    }
  }
  // The escapes are the UTF-8 bytes of the full-width colon U+FF1A, so an ASCII colon in the log
  // would not match. The check comes once after the loop and thus shows that at least one failure
  // was logged, not each of them.
  EXPECT_TRUE(CapturedLog::contains(std::string(kParseError) + "\xEF\xBC\x9A")) << "parse failures are logged";
}

// The type argument of call() decides the conversion: the number 5 becomes the text "5", but "yes"
// does not become a bool, and that turns a successful envelope into a parse error.
TEST_F(BaseClientTest, PayloadIsConvertedToTheRequestedType) {
  cloud_.reply("GET", "api/number", FakeReply::envelope(5));
  Outcome text = call<std::string>(url("api/number"), RequestType::get);
  EXPECT_TRUE(text.succeeded);
  EXPECT_EQ(text.payload, Json("5"));

  cloud_.reply("GET", "api/flag", FakeReply::envelope("yes"));
  Outcome flag = call<bool>(url("api/flag"), RequestType::get);
  EXPECT_FALSE(flag.succeeded);
  EXPECT_EQ(flag.errordesc, kParseError);
}

// A reply whose compact JSON text is exactly `units` UTF-16 code units long, made of
// `fill` characters (one code unit each) in vdata.
std::string replyOfLength(std::size_t units, const std::string& fill) {
  const Json empty = {{"result", 1}, {"errorid", 0}, {"errordesc", ""}, {"vdata", ""}};
  // The text around an empty vdata is 50 characters, all ASCII, so here bytes and UTF-16 units are
  // the same number.
  const std::size_t frame = empty.dump().size();
  std::string pad;
  // Counts units, not bytes: for 10240 units it appends fill 10190 times, which with a three-byte
  // character makes a body of 30620 bytes. A units value below the frame appends nothing and
  // returns a longer text than asked. A fill that JSON has to escape would break the count.
  for (std::size_t i = frame; i < units; ++i) pad += fill;
  Json full = empty;
  full["vdata"] = pad;
  return full.dump();
}

// The limit is inclusive and measured in UTF-16 units: 10240 stays inline even when the body is
// about three times as many bytes, and 10241 goes to the worker.
TEST_F(BaseClientTest, RepliesOver10240CharactersAreDecodedOnTheWorker) {
  struct Case {
    const char* name;
    std::size_t units;
    const char* fill;
    bool onWorker;
  };
  const Case kCases[] = {
      {"10240 ASCII", 10240, "a", false},
      {"10241 ASCII", 10241, "a", true},
      {"10240 units of three-byte characters", 10240, "\xE4\xB8\xAD", false},
      {"10241 units of three-byte characters", 10241, "\xE4\xB8\xAD", true},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    const std::string body = replyOfLength(c.units, c.fill);
    // Guards the helper: if the body missed its intended length, the rows on either side of the
    // limit would prove nothing.
    ASSERT_EQ(ReplyDecoder::utf16Length(body), c.units);
    cloud_.reply("GET", "api/long", FakeReply::text(body, "application/json"));
    // The counter covers the whole class and is never reset here, so only the difference across
    // one call is meaningful.
    const std::uint64_t before = BaseClient::workerDecodeCount();
    const Outcome out = call(url("api/long"), RequestType::get);
    EXPECT_EQ(BaseClient::workerDecodeCount() - before, c.onWorker ? 1u : 0u);
    ASSERT_TRUE(out.succeeded);
    EXPECT_EQ(out.payload, Json::parse(body)["vdata"]);
  }

  // A long list fails on the worker as it does inline.
  Json list = Json::array();
  for (int i = 0; i < 3000; ++i) list.push_back(i);
  // The numbers 0 to 2999 take 10890 digits, 2999 commas and 2 brackets, 13891 characters in all.
  // They are ASCII, so size() in bytes can stand for the unit count.
  ASSERT_GT(list.dump().size(), ReplyDecoder::kInlineLimit);
  cloud_.reply("GET", "api/long", FakeReply::json(list));
  const Outcome out = call(url("api/long"), RequestType::get);
  EXPECT_EQ(out.errordesc, kParseError);
}

// The errorid does not simply mirror the HTTP status: 401 and 502 carry theirs, while 404 and 500
// give 0 and a fixed text. An error member in a JSON body replaces the generic "HTTP 401
// Unauthorized" wording.
TEST_F(BaseClientTest, TransportFailuresAreMappedToTranslatedTexts) {
  cloud_.on("GET", "api/expired", [](const test::FakeRequest&) {
    return FakeReply::text(R"({"error":"session expired"})", "application/json", 401);
  });
  struct Case {
    const char* name;
    const char* path;
    // Without a fault the path itself decides the outcome: api/expired has a handler, and
    // api/nowhere has none and so gives the 404.
    std::optional<Fault> fault;
    std::int64_t errorid;
    std::string errordesc;
  };
  const Case kCases[] = {
      {"404", "api/nowhere", std::nullopt, 0, "Url not found"},
      {"500", "api/x", Fault{.status = 500}, 0, "Server error"},
      {"401 keeps its status", "api/x", Fault{.status = 401}, 401, "HTTP 401 Unauthorized"},
      {"502 keeps its status", "api/x", Fault{.status = 502}, 502, "HTTP 502 Bad Gateway"},
      {"401 with an error member", "api/expired", std::nullopt, 401, "session expired"},
      {"dropped connection", "api/x", Fault{.drop = true}, 0, "No internet connection!"},
      {"not JSON", "api/x", Fault{.nonJson = true}, 0, kParseError},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    // Most rows share api/x, so the previous row's fault has to go before the next one is set.
    cloud_.clearFaults();
    if (c.fault) cloud_.fault(c.path, *c.fault);
    const Outcome out = call(url(c.path), RequestType::get);
    EXPECT_FALSE(out.succeeded);
    EXPECT_EQ(out.result, 0);
    EXPECT_EQ(out.errorid, c.errorid);
    EXPECT_EQ(out.errordesc, c.errordesc);
  }
}

// A failure callback tells the service's refusal from a silence: a status, an envelope's
// error or a reply it cannot use came from the service, and so did a 502-504 carrying the
// service's own failure envelope (its "busy"); a 502-504 without it (a gateway's, whatever
// its page), a dropped connection or a reply cut before its status line did not. Each case
// follows one the service answered, whose finding must not stand in for its own.
TEST_F(BaseClientTest, AFailureTellsWhetherTheServiceAnswered) {
  // The arguments are vdata, result, errorid and errordesc, in that order.
  cloud_.reply("GET", "api/refused", FakeReply::envelope(nullptr, 0, 7, "bad input"));
  cloud_.reply("GET", "api/gateway-page",
               FakeReply::text("<html><body><h1>502 Bad Gateway</h1></body></html>", "text/html", 502));
  // Contains a result of 0 and still has to count as the gateway's, so JSON with a result member
  // is not enough to pass for the service's failure envelope.
  cloud_.reply("GET", "api/gateway-json",
               FakeReply::text(R"({"error":"upstream timed out","result":0})", "application/json", 504));
  struct Case {
    const char* name;
    const char* path;
    std::optional<Fault> fault;
    bool answered;
  };
  const Case kCases[] = {
      {"400", "api/x", Fault{.status = 400}, true},
      {"500", "api/x", Fault{.status = 500}, true},
      {"an envelope's error", "api/refused", std::nullopt, true},
      {"not JSON", "api/x", Fault{.nonJson = true}, true},
      {"the service's busy 503", "api/x", Fault{.busy = true}, true},
      {"a gateway's 503", "api/x", Fault{.status = 503}, false},
      {"a gateway's 502 page", "api/gateway-page", std::nullopt, false},
      {"a gateway's 504 in JSON of its own", "api/gateway-json", std::nullopt, false},
      {"dropped connection", "api/x", Fault{.drop = true}, false},
      {"cut midway through the status line", "api/x", Fault{.cutAnswer = true}, false},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    cloud_.clearFaults();
    // Leaves the finding at "answered" before each case. A row expecting false would therefore
    // fail if its own call did not update it.
    EXPECT_FALSE(call(url("api/refused"), RequestType::get).succeeded);  // answered
    if (c.fault) cloud_.fault(c.path, *c.fault);
    // Optional, so that "the callback has not run yet" stays distinct from an answer of false.
    std::optional<bool> answered;
    RequestOptions<Json> options;
    // The finding is read inside the callback, where it concerns the call that has just failed.
    options.onError = [&](std::int64_t, std::int64_t, const std::string&) {
      answered = ServiceReach::callAnswered();
    };
    BaseClient::request<Json>(url(c.path), RequestType::get, std::move(options));
    ASSERT_TRUE(test::pumpUntil([&] { return answered.has_value(); }));
    EXPECT_EQ(*answered, c.answered);
  }
}

TEST_F(BaseClientTest, RefusedConnectionAndTimeOut) {
  std::string closed;
  {
    // The server takes a port and is destroyed at the end of this block, which leaves an address
    // where nothing listens.
    test::FakeCloud gone;
    closed = gone.baseUrl();
  }
  // Makes the dead address the service's own for as long as this object lives.
  test::ScopedServiceBase elsewhere(closed);
  Outcome refused = call(closed + "api/x", RequestType::get);
  EXPECT_EQ(refused.errorid, 0);
  EXPECT_EQ(refused.errordesc, "No internet connection!");

  BaseClient::Config quick;
  // One second against the 4000 ms delay below: the client has to give up long before the scripted
  // reply is due.
  quick.timeoutSeconds = 1;
  BaseClient::init(quick);
  cloud_.fault("api/slow", Fault{.delayMs = 4000});
  cloud_.reply("GET", "api/slow", FakeReply::envelope("late"));
  Outcome slow = call(url("api/slow"), RequestType::get);
  EXPECT_FALSE(slow.succeeded);
  EXPECT_EQ(slow.errorid, 0);
  EXPECT_EQ(slow.errordesc, "Server is not responding!");
}

TEST_F(BaseClientTest, CertificatesAreAlwaysVerified) {
  // A server whose certificate nobody trusts, at the address the service override names.
  test::FakeCloud::Options tls;
  tls.tlsCertificateFile = std::string(moravin::test::sourceDir()) + "/tests/fixtures/tls/fake_cloud.pem";
  tls.tlsKeyFile = std::string(moravin::test::sourceDir()) + "/tests/fixtures/tls/fake_cloud.key";
  test::FakeCloud untrusted(tls);
  // With a valid reply waiting, a client that accepted the certificate would succeed, so the
  // failure below cannot come from a missing route.
  untrusted.reply("GET", "api/user/info", FakeReply::envelope("data"));
  // Together with the sign-in below, this makes the request one that would normally carry the
  // account's cookie, which gives the final check its meaning.
  test::ScopedServiceBase base(untrusted.baseUrl());
  signIn("sid=abc");

  const Outcome out = call(untrusted.baseUrl() + "api/user/info", RequestType::get);
  EXPECT_FALSE(out.succeeded);
  EXPECT_EQ(out.errorid, 0);
  // Only the presence of a text is checked, not its wording.
  EXPECT_FALSE(out.errordesc.empty());
  // The handshake fails before any HTTP is sent, so the server must not have counted a request.
  EXPECT_EQ(untrusted.requestCount("api/user/info"), 0u) << "no request, and so no cookie, was sent";
}

// The local service refuses a body over its cap from its headers; the program still
// reads that answer, instead of a reset it would take for a lost network, and names it.
TEST_F(BaseClientTest, ABodyOverTheLocalServicesCapIsNamedInWords) {
  test::TempHome home;
  const std::string data = (home.home() / "service").string();
  // The data directory is created with access for its owner only, before the service is started on
  // it.
  ASSERT_EQ(::mkdir(data.c_str(), 0700), 0);
  test::ServiceProcess service(data);
  ASSERT_GT(service.waitPort(), 0);
  // Replaces the fixture's service address, so that the client treats the started process as its
  // service.
  base_.emplace(service.baseUrl());
  RequestOptions<> options;
  // 17u << 20 is 17825792 bytes, so this one string already takes the body past 17 MiB.
  options.data = Json{{"jdata", Json::array({{{"d_id", std::string(17u << 20, 'a')}}})}};
  const Outcome out = call(service.baseUrl() + "api/data/v1/upload", RequestType::post, options);
  EXPECT_FALSE(out.succeeded);
  // Looks the text up by key, so the check holds whichever language is active.
  EXPECT_EQ(out.errordesc, LanguageService::tr("requestTooLarge"));
}

TEST_F(BaseClientTest, IdentificationAndAccountHeaders) {
  cloud_.reply("POST", "api/h", FakeReply::envelope());
  // Fetches the newest request at each use, so it may only be called once api/h has received one;
  // back() on an empty list is undefined.
  auto lastHeaders = [&] { return cloud_.requestsTo("api/h").back(); };

  call(url("api/h"), RequestType::post);
  auto anonymous = lastHeaders();
  EXPECT_EQ(anonymous.header("user-agent"), "Velduna-linux, 2.1.0.57");
  EXPECT_EQ(anonymous.header("language"), AuthInterceptor::localeText());
  // The local service takes a request that changes something only with the program's header.
  EXPECT_TRUE(anonymous.header(service::RequestRouter::kClientHeader));
  EXPECT_FALSE(anonymous.header("cookie"));
  EXPECT_FALSE(anonymous.header("token"));

  signIn("qelsyncsrv=12; sid=abc");
  call(url("api/h"), RequestType::post);
  EXPECT_EQ(lastHeaders().header("cookie"), "qelsyncsrv=12; sid=abc");
  // The token is the Base64 form of the whole cookie text, not of a single pair in it.
  EXPECT_EQ(lastHeaders().header("token"), EncryptUtil::encodeBase64("qelsyncsrv=12; sid=abc"));

  RequestOptions<> own;
  own.headers = {{"cookie", "sid=group"}};
  call(url("api/h"), RequestType::post, own);
  EXPECT_EQ(lastHeaders().header("cookie"), "sid=group");
  EXPECT_FALSE(lastHeaders().header("token")) << "a call's own cookie suppresses the token";

  RequestOptions<> unset;
  // A header without a value asks for it to be left out. The capital C shows that names match
  // regardless of case, and leaving out the cookie takes the token with it.
  unset.headers = {{"Cookie", std::nullopt}};
  call(url("api/h"), RequestType::post, unset);
  EXPECT_FALSE(lastHeaders().header("cookie"));
  EXPECT_FALSE(lastHeaders().header("token"));

  bool synced = false;
  // Either callback ends the wait, because only the headers that were sent matter here. The
  // account's cookie goes out as the call's own, so the token is absent as in the case above.
  BaseClient::requestWithSyncCookie<Json>(
      url("api/h"), RequestType::post, [&](auto, auto, const auto&) { synced = true; },
      [&](std::optional<Json>) { synced = true; });
  ASSERT_TRUE(test::pumpUntil([&] { return synced; }));
  EXPECT_EQ(lastHeaders().header("cookie"), "qelsyncsrv=12; sid=abc");
  EXPECT_FALSE(lastHeaders().header("token"));
}

TEST_F(BaseClientTest, AccountSecretsNeverGoToOutsideAddresses) {
  signIn("sid=abc");
  // A second server that is never made the service address, so it counts as outside although it
  // also runs locally.
  test::FakeCloud outside;  // e.g. an avatar address a reply named
  outside.reply("GET", "avatar.png", FakeReply::envelope());
  RequestOptions<> withCookie;
  withCookie.headers = {{"cookie", "sid=abc"}, {"token", "c2lkPWFiYw=="}};
  // The first call sets the secrets itself and the second leaves them to the client; neither may
  // let them through.
  call(outside.baseUrl() + "avatar.png", RequestType::get, withCookie);
  call(outside.baseUrl() + "avatar.png", RequestType::get);
  // Has to stop the test on a wrong count, since the loop below would pass without checking
  // anything if no request had arrived.
  ASSERT_EQ(outside.requestCount("avatar.png"), 2u);
  for (const auto& request : outside.requestsTo("avatar.png")) {
    EXPECT_FALSE(request.header("cookie"));
    EXPECT_FALSE(request.header("token"));
    EXPECT_TRUE(request.header("user-agent"));
  }
}

TEST_F(BaseClientTest, InvalidSignInSignsOutAfterTheErrorCallback) {
  signIn("sid=abc");
  cloud_.fault("api/info", Fault{.tokenInvalid = true});
  Outcome out = call(url("api/info"), RequestType::get);
  EXPECT_EQ(out.errorid, -1002);
  // The sign-out step falls between the caller's two callbacks: onError still runs while the
  // account is signed in, and onComplete runs after the sign-out.
  EXPECT_EQ(out.steps, (std::vector<std::string>{"onError", "tokenInvalid", "onComplete"}));
  EXPECT_FALSE(auth_->isSignedIn());
  EXPECT_EQ(ToastUtil::currentText(), "Login credentials have expired, please log in again");

  // Also without an error callback of the caller's own.
  signIn("sid=abc");
  bool done = false;
  // The fault on api/info is still in force. With no onError set, the sign-out has to come from
  // the client itself.
  RequestOptions<> bare;
  bare.onComplete = [&] { done = true; };
  BaseClient::request(url("api/info"), RequestType::get, bare);
  ASSERT_TRUE(test::pumpUntil([&] { return done; }));
  EXPECT_FALSE(auth_->isSignedIn());
}

// A request sent for one account whose -1002 arrives after another account signed
// in reaches its caller, but signs nobody out.
TEST_F(BaseClientTest, LateInvalidSignInOfAnEarlierAccountSignsNobodyOut) {
  signIn("sid=abc");
  // The held reply stays at the server until release(), which lets the account change while the
  // request is under way.
  cloud_.fault("api/info", Fault{.tokenInvalid = true, .hold = true});
  Outcome out;
  RequestOptions<> options;
  options.onError = [&](std::int64_t, std::int64_t errorid, const std::string&) { out.errorid = errorid; };
  options.onComplete = [&] { out.completed = true; };
  // The callbacks above write to out and not to steps_, so anything found there later comes from
  // the central sign-out.
  steps_.clear();
  BaseClient::request(url("api/info"), RequestType::get, options);
  // The switch must wait until the server holds the request; otherwise it might still be sent
  // under the second account.
  ASSERT_TRUE(test::pumpUntil([&] { return cloud_.heldCount("api/info") == 1; }));

  Account bob;
  bob.loginType = 1;
  bob.uMid = "mid-2";
  bob.email = "bob@example.com";
  bob.cookie = "sid=bob";
  // Changes the account directly, with no sign-out in between, so someone is signed in when the
  // late reply arrives.
  auth_->setCurrentAccount(bob);
  ToastUtil::success("marker");  // the central reaction would replace it
  ASSERT_EQ(cloud_.release("api/info"), 1u);
  ASSERT_TRUE(test::pumpUntil([&] { return out.completed; }));

  EXPECT_EQ(out.errorid, -1002);
  EXPECT_TRUE(steps_.empty()) << "the central sign-out ran";
  ASSERT_TRUE(auth_->isSignedIn());
  EXPECT_EQ(auth_->currentAccount()->uMid, "mid-2");
  EXPECT_EQ(ToastUtil::currentText(), "marker");
  EXPECT_TRUE(CapturedLog::contains("invalid sign-in for an earlier account"));

  // Bob's own request still ends Bob's session.
  cloud_.fault("api/info", Fault{.tokenInvalid = true});
  // The new fault has no hold, so this call gets its answer at once.
  EXPECT_EQ(call(url("api/info"), RequestType::get).steps,
            (std::vector<std::string>{"onError", "tokenInvalid", "onComplete"}));
  EXPECT_FALSE(auth_->isSignedIn());
}

// A request sent while nobody was signed in (no account yet, or one that signed out)
// has no session for a -1002 to end: its caller hears of it, nobody is sent to the
// sign-in page and nothing is said.
TEST_F(BaseClientTest, InvalidSignInAnsweredWhileSignedOutSignsNobodyOut) {
  cloud_.fault("api/users/subaccount/list", Fault{.tokenInvalid = true});
  // The order matters: the case without an account has to run before signIn() is first called.
  for (const bool hadAccount : {false, true}) {
    SCOPED_TRACE(hadAccount ? "an account signed out" : "no account yet");
    if (hadAccount) {
      signIn("sid=abc");
      auth_->logout();
    }
    ASSERT_FALSE(auth_->isSignedIn());
    // Any message from the client would replace this text, so finding it unchanged below proves
    // that nothing was said.
    ToastUtil::success("marker");
    const Outcome out = call(url("api/users/subaccount/list"), RequestType::get);
    EXPECT_EQ(out.errorid, -1002);
    EXPECT_EQ(out.steps, (std::vector<std::string>{"onError", "onComplete"}));
    EXPECT_EQ(ToastUtil::currentText(), "marker");
  }
  EXPECT_TRUE(CapturedLog::contains("invalid sign-in answered while signed out"));
}

// The service never redirects: a redirect is a failure like any other status, and
// nothing is asked of the address it names, with or without a cookie.
TEST_F(BaseClientTest, NoRequestFollowsARedirect) {
  test::FakeCloud elsewhere;
  // Valid replies wait at the target for both methods, because a client following a 301, 302 or
  // 303 may turn a POST into a GET.
  elsewhere.reply("GET", "api/target", FakeReply::envelope("from elsewhere"));
  elsewhere.reply("POST", "api/target", FakeReply::envelope("from elsewhere"));
  // Signed out comes first, since the sign-in stays in force for the remaining passes.
  for (const bool signedIn : {false, true}) {
    if (signedIn) signIn("sid=abc");
    for (const int status : {301, 302, 303, 307, 308}) {
      SCOPED_TRACE(std::to_string(status) + (signedIn ? " signed in" : " signed out"));
      cloud_.reply("GET", "api/moved", FakeReply::redirect(status, elsewhere.baseUrl() + "api/target"));
      cloud_.reply("POST", "api/moved", FakeReply::redirect(status, elsewhere.baseUrl() + "api/target"));
      for (const RequestType type : {RequestType::get, RequestType::post}) {
        const Outcome out = call(url("api/moved"), type);
        EXPECT_FALSE(out.succeeded);
        EXPECT_EQ(out.steps, (std::vector<std::string>{"onError", "onComplete"}));
      }
    }
  }
  EXPECT_EQ(elsewhere.requestCount("api/target"), 0u);
  // 2 sign-in states x 5 statuses x 2 methods = 20, so each call also reached the server exactly
  // once, with no retry.
  EXPECT_EQ(cloud_.requestCount("api/moved"), 20u);
}

// The result decides before the errorid does: with result 1, an errorid of -1002 is ignored and
// the session stays.
TEST_F(BaseClientTest, SuccessWithErrorid1002SignsNobodyOut) {
  signIn("sid=abc");
  cloud_.reply("GET", "api/odd", FakeReply::envelope("ok", 1, -1002, ""));
  Outcome out = call(url("api/odd"), RequestType::get);
  EXPECT_TRUE(out.succeeded);
  EXPECT_EQ(out.steps, (std::vector<std::string>{"onSuccess", "onComplete"}));
  EXPECT_TRUE(auth_->isSignedIn());
}

TEST_F(BaseClientTest, BodiesAndQueriesArriveIntact) {
  cloud_.reply("POST", "api/echo", FakeReply::envelope());
  cloud_.reply("GET", "api/echo", FakeReply::envelope());

  RequestOptions<> post;
  // The keys are deliberately out of alphabetical order; a sorting JSON type would send a, m, z
  // and fail the comparison below.
  post.data = Json{{"z", 1}, {"a", "text with \"quotes\""}, {"m", Json::array({true, nullptr})}};
  // The space, &, =, + and # all have a meaning in a URL, so the values survive only if they are
  // percent-encoded on the way out.
  post.queryParameters = {{"os", "Debian GNU/Linux 12 (bookworm)"}, {"q", "a&b=c+d #e"}, {"t", "1"}};
  call(url("api/echo"), RequestType::post, post);
  const auto sent = cloud_.requestsTo("api/echo").back();
  EXPECT_EQ(sent.body, R"({"z":1,"a":"text with \"quotes\"","m":[true,null]})") << "member order is kept";
  EXPECT_EQ(sent.contentType, "application/json");
  // The raw header keeps its charset parameter, while contentType above holds the bare media type.
  EXPECT_EQ(sent.header("content-type"), "application/json;charset=UTF-8");
  EXPECT_EQ(sent.query, post.queryParameters);

  RequestOptions<> get;
  get.data = Json{{"ignored", true}};
  call(url("api/echo"), RequestType::get, get);
  EXPECT_EQ(cloud_.requestsTo("api/echo").back().body, "") << "GET sends no body";
}

TEST_F(BaseClientTest, MultipartUpload) {
  cloud_.reply("POST", "api/users/account/change/avatar", FakeReply::envelope());
  RequestOptions<> options;
  // The form is optional and has to be created before fields can be added to it.
  options.form.emplace();
  options.form->addField("note", "hello");
  // The length is explicit because the data holds a NUL after 8 bytes; built from the literal
  // alone, the string would end there and lose "data". The total is 8 + 1 + 4 = 13.
  options.form->addFile("avatar", "me.png", std::string("\x89PNG\r\n\x1A\n\0data", 13), "image/png");
  const Outcome out = call(url("api/users/account/change/avatar"), RequestType::post, options);
  EXPECT_TRUE(out.succeeded);
  const auto sent = cloud_.requestsTo("api/users/account/change/avatar").back();
  EXPECT_EQ(sent.contentType, "multipart/form-data");
  EXPECT_NE(sent.body.find("name=\"avatar\"; filename=\"me.png\""), std::string::npos);
  EXPECT_NE(sent.body.find(std::string("\x89PNG\r\n\x1A\n\0data", 13)), std::string::npos);
  EXPECT_NE(sent.body.find("name=\"note\""), std::string::npos);
}

TEST_F(BaseClientTest, ACancelledOwnerGetsNoCallback) {
  // The delay leaves time to cancel after the server has seen the request but before it replies.
  cloud_.fault("api/held", Fault{.delayMs = 300});
  cloud_.reply("GET", "api/held", FakeReply::envelope("late"));
  Gio::init();  // so the wrapper goes with its GObject
  auto cancellable = Gio::Cancellable::create();
  // One counter for all three callbacks: none of them may run, onComplete included.
  int callbacks = 0;
  RequestOptions<> options;
  options.cancellable = cancellable;
  options.onSuccess = [&](auto) { ++callbacks; };
  options.onError = [&](auto, auto, const auto&) { ++callbacks; };
  options.onComplete = [&] { ++callbacks; };
  BaseClient::request(url("api/held"), RequestType::get, options);
  ASSERT_TRUE(test::pumpUntil([&] { return cloud_.requestCount("api/held") == 1; }));
  cancellable->cancel();
  // With no callback to wait for, the log line is the only sign that the client has dealt with the
  // cancellation.
  ASSERT_TRUE(test::pumpUntil([] { return CapturedLog::contains("cancelled, no callback"); }));
  // Runs whatever is still queued, so a callback posted late would be counted before the check.
  test::pumpPending();
  EXPECT_EQ(callbacks, 0);
}

TEST_F(BaseClientTest, CallbacksRunOnALaterTurnEvenForAnInvalidAddress) {
  bool failed = false;
  std::string desc;
  RequestOptions<> options;
  options.onError = [&](auto, auto, const std::string& d) {
    failed = true;
    desc = d;
  };
  BaseClient::request("not a url", RequestType::get, options);
  // Even a failure known at once is delivered through the main loop, so a caller can finish its
  // own setup after request() returns before a callback touches it.
  EXPECT_FALSE(failed) << "never inside request()";
  ASSERT_TRUE(test::pumpUntil([&] { return failed; }));
  EXPECT_EQ(desc, "not a valid address");
}

}  // namespace
}  // namespace moravin
