/*
 * Sends a sign-in and a second account request through call() to a fake cloud, then searches the
 * captured log for the secrets that went out or came back. The log is cleared once the account is
 * set and read after both calls have finished, so it covers these two exchanges, requests and
 * replies alike. Searches that must succeed stand beside those that must fail, since an empty log
 * would hold no secret either. A separate test hands the masking function very deep and overlong
 * values directly, with no network.
 */
#include <gtest/gtest.h>

#include "fakes/cloud_fixture.h"
#include "net/http/interceptors/log_interceptor.h"
#include "net/url_global.h"
#include "utils/device_util/device_util.h"
#include "utils/encrypt_util/encrypt_util.h"

namespace moravin {
namespace {

using Json = nlohmann::ordered_json;
using test::CapturedLog;
using test::FakeReply;

class TrafficLogTest : public test::CloudFixture {};

// Every secret below must be sent (the fake checks) and must never reach the log.
TEST_F(TrafficLogTest, NoSecretOfASignInReachesTheLog) {
  const std::string oldCookie = "qelsyncsrv=11; sid=OLD-SESSION-77";
  const std::string newCookie = "qelsyncsrv=12; sid=NEW-SESSION-42";
  signIn(oldCookie);
  // Has to follow signIn: whatever setting the account logged is dropped, and the checks below see
  // the calls alone.
  CapturedLog::clear();

  // Both cookies travel base64-coded in this reply, so the forbidden list further down holds the
  // plain and the coded form of each.
  const Json serverAccount = {{"u_mid", "MID-SECRET-7"},
                              {"u_name", "ann@example.com"},
                              {"u_nickname", "Ann"},
                              {"cookie", EncryptUtil::encodeBase64(newCookie)},
                              {"notification_host", "https://notify.moravin.invalid"},
                              {"group_cookie", EncryptUtil::encodeBase64("sid=GROUP-SESSION-5")}};
  cloud_.reply("POST", "api/email/app/login", FakeReply::envelope(serverAccount));

  const std::string deviceId = DeviceUtil::getDeviceId();
  RequestOptions<> signInRequest;
  signInRequest.data = Json{{"username", "ann@example.com"}, {"password", "Hunter2-PASSWORD"},
                            {"lang", "usa"},                 {"src", "linux"},
                            {"uname", ""},                   {"pcname", "desk"},
                            {"cuid", deviceId},              {"version", "2.1.0.57"},
                            {"osversion", "Debian GNU/Linux 12"}};
  // The device id goes out twice, as cuid in the body and as uid in the query, so masking has to
  // cover the logged address as well as the JSON.
  signInRequest.queryParameters = {{"uid", deviceId}, {"lang", "usa"}};
  const auto out = call(UrlGlobal::getApiAccountHost() + "api/email/app/login", RequestType::post, signInRequest);
  ASSERT_TRUE(out.succeeded);

  // The other secret members of the service, in a request and nested in a reply.
  const Json secrets = {{"code", "WX-CODE-1"},        {"idtoken", "ID-TOKEN-2"},   {"apple_token", "APPLE-3"},
                        {"verifycode", "VERIFY-4"},   {"deleteid", "DELETE-ID-5"}, {"newpassword", "NEW-PW-6"},
                        {"newpassword2", "NEW-PW-6"}, {"oldpassword", "OLD-PW-7"}, {"rpassword", "R-PW-8"}};
  // Here deleteid sits in an object inside an array, so a mask that looked at top-level members
  // alone would let it through.
  cloud_.reply("POST", "api/users/account/delete",
               FakeReply::envelope(Json{{"list", Json::array({Json{{"deleteid", "DELETE-ID-9"}}})}}));
  RequestOptions<> other;
  other.data = secrets;
  call(UrlGlobal::getApiAccountHost() + "api/users/account/delete", RequestType::post, other);

  const auto login = cloud_.requestsTo("api/email/app/login").back();
  ASSERT_EQ(login.header("cookie"), oldCookie) << "the secrets were really sent";
  ASSERT_EQ(login.json()["password"], "Hunter2-PASSWORD");

  const std::string log = CapturedLog::all();
  // The search stops at the path: the query behind it carries the device id and may appear in any
  // masked form.
  EXPECT_NE(log.find("--> POST " + cloud_.baseUrl() + "api/email/app/login"), std::string::npos) << log;
  EXPECT_NE(log.find("<-- 200 POST"), std::string::npos) << "replies are logged too";
  EXPECT_NE(log.find("Debian GNU/Linux 12"), std::string::npos) << "harmless values stay readable";

  const std::string forbidden[] = {"Hunter2-PASSWORD",
                                   "OLD-SESSION-77",
                                   "NEW-SESSION-42",
                                   "GROUP-SESSION-5",
                                   EncryptUtil::encodeBase64(oldCookie),
                                   EncryptUtil::encodeBase64(newCookie),
                                   EncryptUtil::encodeBase64("sid=GROUP-SESSION-5"),
                                   "MID-SECRET-7",
                                   "ann@example.com",
                                   deviceId,
                                   "WX-CODE-1",
                                   "ID-TOKEN-2",
                                   "APPLE-3",
                                   "VERIFY-4",
                                   "DELETE-ID-5",
                                   "DELETE-ID-9",
                                   "NEW-PW-6",
                                   "OLD-PW-7",
                                   "R-PW-8"};
  for (const auto& secret : forbidden) {
    SCOPED_TRACE(secret);
    EXPECT_EQ(log.find(secret), std::string::npos);
  }
}

TEST(LogInterceptor, MaskingIsBoundedAndCutsOnCharacterBoundaries) {
  Json deep = "x";
  // The 200 nested arrays print as about 403 characters, far under the limit of 100000, so this
  // exercises the depth and not the length cut.
  for (int i = 0; i < 200; ++i) deep = Json::array({deep});
  EXPECT_NO_THROW((void)LogInterceptor::maskedJsonText(deep, 100000));

  // Each character takes three bytes. The opening quote and the first one fill 4 bytes, the second
  // would end at byte 7, so a limit of 5 falls inside it and the cut has to step back to 4.
  const std::string cut = LogInterceptor::maskedJsonText(Json("中中中中"), 5);
  EXPECT_EQ(cut.rfind("\"\xE4\xB8\xAD", 0), 0u);
  EXPECT_NE(cut.find("bytes)"), std::string::npos);
}

}  // namespace
}  // namespace moravin
