// The account screens' requests the service answers itself: the sub-accounts (create,
// list, rename, delete, each telling the account's devices through the "user_sub_account"
// configuration value), the devices signed in and their sign-off, the one refusal of what
// needs the maker's own servers, and the bounded version history of a record.
#include <gtest/gtest.h>

#include <string>

#include "service_fixture.h"

namespace moravin::service {
namespace {

// Sends requests straight to the service as Ann, Bob or a newly signed-in account, then checks
// both the JSON envelope and what the request left behind: the sub-account list, the configuration
// time, the ended sessions or the kept versions. Steps within a test build on each other, so ids,
// cookies and version times from earlier replies feed later requests, and reordering them changes
// the expected values. Refusals are followed by a fresh read, which shows that the refused request
// changed nothing.
class AccountRoutesTest : public ServiceFixture {
 protected:
  Json subAccounts(const std::string& cookie = "sid=ann") {
    return call("GET", "api/users/subaccount/list?lang=usa", "", cookie)["vdata"]["list"];
  }
  // Gives 0 when the account has no such configuration entry yet, so a first write also counts as
  // a later time in the comparisons below.
  std::int64_t configTime(const std::string& mid) {
    for (const auto& [key, time, value] : store_->configs(mid)) {
      if (key == "user_sub_account") return time;
    }
    return 0;
  }
  // A request whose raw path keeps its percent-encoding, as the server hands it over.
  Json raw(const std::string& method, const std::string& rawPath, const std::string& cookie = "sid=ann") {
    // The request is built from the escaped path and only its decoded path is replaced afterwards.
    // Both forms are needed: in a name such as a%2Fb the decoded slash looks like a separator, and
    // only the escaped form still shows one segment. The escapes must be valid, since GLib returns
    // null for a malformed one and a null cannot be assigned to the path.
    Request r = request(method, rawPath, cookie);
    gchar* decoded = g_uri_unescape_string(rawPath.c_str(), nullptr);
    r.path = decoded;
    g_free(decoded);
    return Json::parse(service_->handle(r).body, nullptr, false);
  }
};

TEST_F(AccountRoutesTest, SubAccountsAreCreatedRenamedAndDeleted) {
  EXPECT_EQ(subAccounts(), Json::parse(R"([{"id":0,"name":"Default","readonly":false}])"));
  std::int64_t before = configTime("ann");
  ASSERT_EQ(raw("PUT", "api/users/subaccount/create/Family")["result"], 1);
  ASSERT_EQ(raw("PUT", "api/users/subaccount/create/%E5%B7%A5%E4%BD%9C%2F%E5%AE%B6")["result"], 1);  // 工作/家
  EXPECT_GT(configTime("ann"), before);
  EXPECT_EQ(subAccounts(), Json::parse(R"([{"id":0,"name":"Default","readonly":false},
      {"id":1,"name":"Family","readonly":false},{"id":2,"name":"工作/家","readonly":false}])"));

  // Taken again here because the creations already moved the time; the renames must move it
  // further.
  before = configTime("ann");
  ASSERT_EQ(raw("PUT", "api/users/subaccount/change/name/1/Home%20life")["result"], 1);
  ASSERT_EQ(raw("PUT", "api/users/subaccount/change/name/0/Mine")["result"], 1);
  EXPECT_GT(configTime("ann"), before);
  ASSERT_EQ(raw("DELETE", "api/users/subaccount/delete/2")["result"], 1);
  EXPECT_EQ(subAccounts(), Json::parse(R"([{"id":0,"name":"Mine","readonly":false},
      {"id":1,"name":"Home life","readonly":false}])"));
  // A new one never takes a deleted one's id (its records are still kept under it).
  ASSERT_EQ(raw("PUT", "api/users/subaccount/create/Work")["result"], 1);
  // Ids 1 and 2 were given out and 2 was deleted, so the list holds 0 and 1. Counting the entries
  // or adding one to the highest id left would give 2 again; the answer must be 3.
  EXPECT_EQ(subAccounts().back()["id"], 3);

  // The rows rely on the state reached above: 0, 1 and 3 exist and 2 is deleted. Bob's row names
  // id 1, which exists for Ann only, and gets the same answer as an id that was never there.
  const struct {
    const char* name;
    const char* method;
    const char* path;
    const char* cookie;
    std::int64_t errorid;
  } refused[] = {
      {"the default one deleted", "DELETE", "api/users/subaccount/delete/0", "sid=ann", errorid::kBadRequest},
      {"a deleted one deleted", "DELETE", "api/users/subaccount/delete/2", "sid=ann", errorid::kNoSuchEntry},
      {"a deleted one renamed", "PUT", "api/users/subaccount/change/name/2/x", "sid=ann", errorid::kNoSuchEntry},
      {"another account's", "DELETE", "api/users/subaccount/delete/1", "sid=bob", errorid::kNoSuchEntry},
      {"an empty name", "PUT", "api/users/subaccount/create/", "sid=ann", errorid::kBadRequest},
      {"a name of 65 letters", "PUT",
       "api/users/subaccount/create/xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx", "sid=ann",
       errorid::kBadRequest},
      {"a control character", "PUT", "api/users/subaccount/create/a%0Ab", "sid=ann", errorid::kBadRequest},
      {"an id that is no number", "PUT", "api/users/subaccount/change/name/one/x", "sid=ann", errorid::kBadRequest},
      {"no session", "PUT", "api/users/subaccount/create/x", "sid=mallory", errorid::kTokenInvalid},
  };
  const Json kept = subAccounts();
  for (const auto& c : refused) {
    SCOPED_TRACE(c.name);
    const Json reply = raw(c.method, c.path, c.cookie);
    EXPECT_EQ(reply["result"], 0);
    EXPECT_EQ(reply["errorid"], c.errorid);
  }
  EXPECT_EQ(subAccounts(), kept);
  EXPECT_EQ(subAccounts("sid=bob").size(), 1u);
  // Three entries are left at this point, so the loop starts at 3 and fills the account exactly to
  // the limit. The default entry counts towards it and the deleted one does not, although its id
  // stays used.
  for (std::size_t i = kept.size(); i < SyncProtocol::kMaxSubAccounts; ++i) {
    ASSERT_EQ(raw("PUT", "api/users/subaccount/create/s" + std::to_string(i))["result"], 1);
  }
  EXPECT_EQ(raw("PUT", "api/users/subaccount/create/one-more")["result"], 0);
}

TEST_F(AccountRoutesTest, TheDevicesListShowsEverySessionAndSignsOneOff) {
  // A new account keeps the count exact: its only sessions are the three signed in below.
  ASSERT_TRUE(service_->accounts().addAccount("cat@example.com", "Cat-pw-12345"));
  std::vector<std::string> cookies;
  for (const char* device : {"desk", "laptop", "tablet"}) {  // in the order they signed in
    const Json reply = call("POST", "api/email/app/login",
                            Json{{"username", "cat@example.com"}, {"password", "Cat-pw-12345"}, {"pcname", device},
                                 {"osversion", "Debian GNU/Linux 12"}}
                                .dump());
    ASSERT_EQ(reply["result"], 1);
    gsize size = 0;
    // The reply carries the cookie in base64; decoded, it is the text a client sends back. The
    // length comes from the decoder, so the string does not depend on a terminating zero.
    guchar* bytes = g_base64_decode(reply["vdata"]["cookie"].get<std::string>().c_str(), &size);
    cookies.emplace_back(reinterpret_cast<char*>(bytes), size);
    g_free(bytes);
  }
  const Json list = call("GET", "api/user/online", "", cookies[0])["vdata"];
  ASSERT_EQ(list.size(), 3u);
  const char* names[] = {"desk", "laptop", "tablet"};
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(list[i]["pcname"], names[i]);
    EXPECT_EQ(list[i]["os"], "Debian GNU/Linux 12");
    EXPECT_EQ(list[i]["clientip"], "127.0.0.1");
    EXPECT_EQ(list[i]["uuid"].get<std::string>().find("sid="), std::string::npos);  // never the cookie
  }
  // A device is addressed by the two values its list entry gives, so a client can sign off another
  // device without ever holding that device's cookie.
  const std::string laptop = "api/user/offline/" + list[1]["serverip"].get<std::string>() + "/" +
                             list[1]["uuid"].get<std::string>();
  // Asked before the real sign-off, while the session still exists: the refusal therefore comes
  // from the account and not from a missing device.
  EXPECT_EQ(call("GET", laptop, "", "sid=ann")["errorid"], errorid::kNoSuchEntry);  // not Ann's device
  ASSERT_EQ(call("GET", laptop, "", cookies[0])["result"], 1);
  // Comparing the whole list also shows that Ann's refused attempt ended nothing and that the
  // laptop's session was reported once.
  EXPECT_EQ(ended_, std::vector<std::string>{ServiceStore::sessionKey(cookies[1])});
  EXPECT_EQ(call("GET", "api/user/info", "", cookies[1])["errorid"], errorid::kTokenInvalid);
  EXPECT_EQ(call("GET", "api/user/online", "", cookies[2])["vdata"].size(), 2u);
  EXPECT_EQ(call("GET", laptop, "", cookies[0])["errorid"], errorid::kNoSuchEntry);
}

// What needs the maker's servers answers one refusal in words, never "no such endpoint".
TEST_F(AccountRoutesTest, WhatOnlyTheMakersServersDoIsRefusedInWords) {
  const char* paths[][2] = {
      {"GET", "api/holidays/legal"},       {"GET", "api/updateinfo/phone/linux"},
      {"GET", "api/update/linux"},         {"GET", "velduna/1.0/en/Debian/"},
      {"POST", "api/users/bind/email"},    {"POST", "api/users/bind/app/wechat"},
      {"DELETE", "api/users/bind/3"},      {"POST", "api/google/app/login"},
      {"POST", "api/wechat/oauth/login"},  {"POST", "api/groups/g1/user/app/login"},
      {"POST", "api/users/account/change/avatar"}, {"POST", "api/users/account/delete/email/code"},
  };
  for (const auto& [method, path] : paths) {
    SCOPED_TRACE(path);
    Request r = request(method, path, "sid=ann", "{}");
    r.headers["language"] = "zh_Hant_TW";
    const Reply reply = service_->handle(r);
    const Json envelope = Json::parse(reply.body);
    // The refusal travels in the envelope under a normal HTTP status, unlike malformed input,
    // which gets 400 in both places.
    EXPECT_EQ(reply.status, 200);
    EXPECT_EQ(envelope["errorid"], errorid::kUnavailable);
    EXPECT_EQ(envelope["errordesc"], "本服務不提供此功能");
  }
  // The counterpart: a path the service does not know keeps its own error id, so the refusal above
  // is no catch-all.
  EXPECT_EQ(call("GET", "api/nothing/here")["errorid"], errorid::kNoSuchPath);
}

// A day saved again and again keeps its newest versions only, enough for the history pages.
TEST_F(AccountRoutesTest, ARecordKeepsABoundedNumberOfVersions) {
  // Fifteen saves more than are kept, so the oldest fifteen must drop out whatever the limit is.
  const int saves = static_cast<int>(ServiceStore::kMaxVersions) + 15;
  std::int64_t dayBase = 0;  // each save made from the version before
  std::int64_t noteBase = 0;
  for (int i = 0; i < saves; ++i) {
    const std::string day = Json{{"sUniqueID", "d1"}, {"sContent", "v" + std::to_string(i)}, {"nSTime", dayBase}}.dump();
    Json reply = call("POST", "api/data/v1/upload", Json{{"jdata", {day}}}.dump(), "sid=ann");
    ASSERT_EQ(reply["result"], 1);
    // The time the server gave this version becomes the base of the next save. Days return it as
    // cd_mdtoken and take it as nSTime; notes use last_time both ways.
    dayBase = reply["vdata"]["list"][0]["cd_mdtoken"];
    const std::string note = Json{{"c_id", "n1"}, {"title", "v" + std::to_string(i)}, {"last_time", noteBase}}.dump();
    reply = call("POST", "api/note/upload", Json{{"jdata", {note}}}.dump(), "sid=ann");
    ASSERT_EQ(reply["result"], 1);
    noteBase = reply["vdata"]["list"][0]["last_time"];
  }
  for (const auto& [kind, field] : {std::pair{RecordKind::data, "sContent"}, std::pair{RecordKind::note, "title"}}) {
    const auto versions = service_->sync().versions("ann", kind, kind == RecordKind::data ? "d1" : "n1");
    ASSERT_EQ(versions.size(), static_cast<std::size_t>(ServiceStore::kMaxVersions));
    // Versions come oldest first. With saves numbered from v0, the fifteen dropped are v0 to v14,
    // so the first one kept is v15 and the last is the final save.
    EXPECT_EQ(versions.front()[field], "v" + std::to_string(saves - ServiceStore::kMaxVersions));
    EXPECT_EQ(versions.back()[field], "v" + std::to_string(saves - 1));
  }
}

}  // namespace
}  // namespace moravin::service
