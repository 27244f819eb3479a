// The account calls as the service sees them, against the fake cloud: the sub-account
// list and changes (names as one path segment, the cookie of the mode in use, no
// token), their toasts, and what a late reply must not do; the group sign-in with the
// member's own cookie; the two account refreshes and their edge cases.
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "fakes/captured_log.h"
#include "fakes/cloud_fixture.h"
#include "res/language/language_service.h"
#include "services/auth/auth_group_service.h"
#include "services/auth/sign_out_route.h"
#include "services/auth/sub_account_service.h"
#include "utils/encrypt_util/encrypt_util.h"
#include "utils/toast_util.h"

namespace moravin {
namespace {

using Json = nlohmann::ordered_json;

// A name with every character that could end a path segment or start a query or fragment.
constexpr const char* kAwkwardName = "a/b?#&+ 名";
// Each reserved character becomes its percent code, the space becomes %20 and not a plus sign, and
// the last character is written as its three UTF-8 bytes E5 90 8D.
constexpr const char* kAwkwardEncoded = "a%2Fb%3F%23%26%2B%20%E5%90%8D";

// Adds the group and sub-account services to the fake cloud's fixture and records what they set
// off elsewhere: events deleted, event syncs asked for and sign-outs. Tests sign a member in with
// signInMember(), run a call through await() and then read the request back with only().
class AccountRequestsTest : public test::CloudFixture {
 protected:
  void SetUp() override {
    CloudFixture::SetUp();
    Registry& r = Registry::instance();
    // The Registry takes ownership of both services; the members only point at them.
    groups_ = &r.put(std::make_unique<AuthGroupService>(secrets_), true);
    subs_ = &r.put(std::make_unique<SubAccountService>(), true);
    SubAccountService::Hooks hooks;
    // The hooks stand in for the calendar, so a test sees which sub-account's events would be
    // deleted and how often a sync would start.
    hooks.deleteEventsBySubAccount = [this](std::int64_t id) { deleted_.push_back(id); };
    hooks.syncEventsWithTip = [this] { ++eventSyncs_; };
    subs_->setHooks(std::move(hooks));
    // Every sign-out the service causes goes through the one route, which stores the
    // open editors first.
    SignOutRoute::setEditorSaver([this] {
      // Counts the sign-out and lets it go on: the "user type changed" case below ends with an
      // emptied cookie.
      ++signOuts_;
      return true;
    });
  }
  void TearDown() override {
    // The saver captures this fixture but is kept by the route, so it has to be taken back before
    // the fixture goes.
    SignOutRoute::setEditorSaver(nullptr);
    CloudFixture::TearDown();
  }

  // A member of group "g/1?#" with its own cookie and the group's cookie held, in
  // private (own cookie) or group mode.
  void signInMember(bool privateMode) {
    Account account;
    account.loginType = 1;
    account.uMid = "mid-1";
    account.uFullname = "Ann";
    account.email = "ann@example.com";
    account.cookie = "sid=own";
    account.userType = "sub_share";
    // Holds characters that must be encoded when the id becomes part of a path.
    account.groupId = "g/1?#";
    // One entry to start with, so that a refresh which keeps the list (1), replaces it (2) or
    // empties it (0) can be told apart.
    account.bindList = {UserBind{1, 1, "ann@example.com"}};
    // The account comes before the group, because the group of a signed-out member has no cookie.
    auth_->setCurrentAccount(account);
    AccountGroup group;
    group.groupId = account.groupId;
    group.adminUmid = "mid-admin";
    group.groupCookie = "sid=group";
    groups_->setAccountGroup(group);
    SharedPref::box().write(SubAccountService::kShowPrivateAccount, privateMode);
  }

  // Runs `run` and waits for it to call its done.
  static void await(const std::function<void(std::function<void()>)>& run) {
    bool done = false;
    run([&] { done = true; });
    ASSERT_TRUE(test::pumpUntil([&] { return done; }));
  }

  // The one request whose path starts with `prefix`.
  test::FakeRequest only(const std::string& prefix) {
    // A wrong count is recorded as a failure but does not end the test; with no match an empty
    // request is returned, so the caller's checks still have something to read.
    std::vector<test::FakeRequest> found;
    for (const test::FakeRequest& r : cloud_.requests()) {
      // Searching backwards from position 0 can match only at the start, which makes this a prefix
      // test.
      if (r.path.rfind(prefix, 0) == 0) found.push_back(r);
    }
    EXPECT_EQ(found.size(), 1u) << prefix;
    return found.empty() ? test::FakeRequest{} : found.front();
  }

  AuthGroupService* groups_ = nullptr;
  SubAccountService* subs_ = nullptr;
  // Ids passed to the delete hook, in the order of the calls.
  std::vector<std::int64_t> deleted_;
  int eventSyncs_ = 0;
  int signOuts_ = 0;
};

TEST_F(AccountRequestsTest, SubAccountCallsSendOneSegmentAndTheModesCookie) {
  struct Case {
    const char* name;
    bool privateMode;
    std::function<void(SubAccountService&, std::function<void()>)> call;
    const char* method;
    // The path as sent, still encoded. The fake cloud's replies and only() go by the decoded path
    // instead.
    std::string rawPath;
    const char* successKey;  // none for the list
  };
  const std::string create = "api/users/subaccount/create/";
  const std::string rename = "api/users/subaccount/change/name/";
  const std::string remove = "api/users/subaccount/delete/";
  // One call in private mode and three in group mode, so both cookies are seen.
  const std::vector<Case> cases = {
      {"create, private", true, [](SubAccountService& s, auto done) { s.createSubAccount(kAwkwardName, done); },
       "PUT", create + kAwkwardEncoded, "subAccountCreateSuccess"},
      {"rename, group", false,
       [](SubAccountService& s, auto done) { s.changeSubAccountName(7, kAwkwardName, done); }, "PUT",
       rename + "7/" + kAwkwardEncoded, "subAccountChangeSuccess"},
      {"delete, group", false, [](SubAccountService& s, auto done) { s.deleteSubAccount(7, done); }, "DELETE",
       remove + "7", "subAccountDeleteSuccess"},
      {"list, group", false, [](SubAccountService& s, auto done) { s.requestSubAccountList(false, done); }, "GET",
       "api/users/subaccount/list", nullptr},
  };
  // Registered under the plain name: the request has to decode back to exactly this path to be
  // answered, and rawPath below shows how it was sent.
  cloud_.reply("PUT", create + kAwkwardName, test::FakeReply::envelope(Json::object()));
  cloud_.reply("PUT", rename + "7/" + kAwkwardName, test::FakeReply::envelope(Json::object()));
  cloud_.reply("DELETE", remove + "7", test::FakeReply::envelope(Json::object()));
  cloud_.reply("GET", "api/users/subaccount/list",
               test::FakeReply::envelope({{"list", Json::array({{{"id", 0}, {"name", "main"}},
                                                                {{"id", 7}, {"name", kAwkwardName}}})}}));
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    // Signs in again for every case, as this is also what sets the mode.
    signInMember(k.privateMode);
    // Clears after the sign-in, so that only() finds the request of this case alone.
    cloud_.clearRequests();
    deleted_.clear();
    eventSyncs_ = 0;
    // Replaces the toast of the case before, so the text checked below has to come from this call.
    ToastUtil::success("");
    await([&](std::function<void()> done) { k.call(*subs_, std::move(done)); });
    const test::FakeRequest r = only("api/users/subaccount/");
    EXPECT_EQ(r.method, k.method);
    EXPECT_EQ(r.rawPath, k.rawPath) << "the name stays one path segment";
    EXPECT_EQ(r.header("cookie"), k.privateMode ? "sid=own" : "sid=group");
    EXPECT_FALSE(r.header("token")) << "a request with its own cookie gets no token";
    const bool isDelete = std::string(k.method) == "DELETE";
    // Only a deletion touches the events: it removes those of sub-account 7 and then asks for one
    // sync.
    EXPECT_EQ(deleted_, isDelete ? std::vector<std::int64_t>{7} : std::vector<std::int64_t>{});
    EXPECT_EQ(eventSyncs_, isDelete ? 1 : 0);
    if (k.successKey != nullptr) {
      EXPECT_TRUE(r.query.empty());
      EXPECT_EQ(ToastUtil::currentText(), LanguageService::tr(k.successKey));
    } else {
      // The user id sent is the member's own, although the cookie in group mode is the group's.
      EXPECT_EQ(r.query, (std::vector<std::pair<std::string, std::string>>{{"lang", "usa"}, {"subumid", "mid-1"}}));
      // The main account's id 0 is part of the joined list.
      EXPECT_EQ(subs_->getSubAccountIds(), "0,7");
      ASSERT_TRUE(subs_->getSubAccount(7));
      EXPECT_EQ(subs_->getSubAccount(7)->name, kAwkwardName);
    }
  }
}

TEST_F(AccountRequestsTest, AFailedChangeShowsItsTagAndDeletesNothing) {
  signInMember(true);
  struct Case {
    const char* name;
    test::FakeReply reply;
    std::int64_t errorid;
    std::string errordesc;
  };
  const std::vector<Case> cases = {
      {"errordesc", test::FakeReply::envelope(nullptr, 0, 4001, "name taken"), 4001, "name taken"},
      {"empty errordesc", test::FakeReply::envelope(nullptr, 0, 4002, ""), 4002, ""},
  };
  // The same error answers all three calls, so the toasts differ only by the tag, which is the
  // name of the method called.
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    cloud_.reply("PUT", "api/users/subaccount/create/x", k.reply);
    cloud_.reply("PUT", "api/users/subaccount/change/name/3/x", k.reply);
    cloud_.reply("DELETE", "api/users/subaccount/delete/3", k.reply);
    await([&](std::function<void()> done) { subs_->createSubAccount("x", std::move(done)); });
    EXPECT_EQ(ToastUtil::currentText(), ToastUtil::requestErrorText("createSubAccount", k.errorid, k.errordesc));
    await([&](std::function<void()> done) { subs_->changeSubAccountName(3, "x", std::move(done)); });
    EXPECT_EQ(ToastUtil::currentText(),
              ToastUtil::requestErrorText("changeSubAccountName", k.errorid, k.errordesc));
    await([&](std::function<void()> done) { subs_->deleteSubAccount(3, std::move(done)); });
    EXPECT_EQ(ToastUtil::currentText(), ToastUtil::requestErrorText("deleteSubAccount", k.errorid, k.errordesc));
    // A refused deletion must leave the local events alone, since the sub-account still exists in
    // the cloud.
    EXPECT_TRUE(deleted_.empty());
    EXPECT_EQ(eventSyncs_, 0);
  }
  // Pins the wording for an empty description: the tag and the error number take its place.
  EXPECT_EQ(ToastUtil::requestErrorText("deleteSubAccount", 4002, ""), "deleteSubAccount Failed (errorid:4002)");
}

TEST_F(AccountRequestsTest, RepliesAnsweredAfterAModeSwitchChangeNothing) {
  signInMember(true);
  // Starts the private list with 0 and 7. The held reply adds 8, so finding 8 anywhere later would
  // mean that the late list was taken.
  subs_->applySubAccountList(nlohmann::json::array({{{"id", 0}}, {{"id", 7}}}));
  cloud_.reply("DELETE", "api/users/subaccount/delete/7", test::FakeReply::envelope(Json::object()));
  cloud_.reply("GET", "api/users/subaccount/list",
               test::FakeReply::envelope({{"list", Json::array({{{"id", 0}}, {{"id", 7}}, {{"id", 8}}})}}));
  test::Fault hold;
  hold.hold = true;
  cloud_.fault("api/users/subaccount/delete/7", hold, 1);
  cloud_.fault("api/users/subaccount/list", hold, 1);
  int done = 0;
  subs_->deleteSubAccount(7, [&] { ++done; });
  subs_->requestSubAccountList(false, [&] { ++done; });
  // Both requests must have reached the cloud before the mode changes; otherwise they might not
  // belong to the private mode at all.
  ASSERT_TRUE(test::pumpUntil([&] { return cloud_.heldCount() == 2; }));
  subs_->setShowPrivateAccount(false, 0);
  // Read after the switch and before the release, so it is the group mode's list as it stood
  // without the late reply.
  const std::string groupList = subs_->subAccountListText();
  cloud_.release();
  // Both calls still report done although their replies are dropped, so whoever waits for them is
  // not left waiting.
  ASSERT_TRUE(test::pumpUntil([&] { return done == 2; }));
  EXPECT_TRUE(deleted_.empty()) << "the group's events are not the deleted sub-account's";
  EXPECT_EQ(eventSyncs_, 0);
  EXPECT_EQ(subs_->subAccountListText(), groupList) << "the private list stays out of the group mode";
  // The late list is not filed under the private mode either: it is dropped altogether.
  EXPECT_EQ(subs_->privateSubAccountText().find("\"id\":8"), std::string::npos);
}

TEST_F(AccountRequestsTest, GroupSignInUsesTheMembersOwnCookieAndNeedsAReadableGroup) {
  signInMember(false);  // group mode: the sync cookie would be the group's
  const std::string path = "api/groups/g/1?#/user/app/login";
  struct Case {
    const char* name;
    Json result;
    bool signedIn;
  };
  // The group's cookie travels as Base64 and is held decoded. A cookie that cannot be decoded
  // fails the whole sign-in, just as a result that is no object does.
  const std::vector<Case> cases = {
      {"readable",
       {{"group_id", "g/1?#"},
        {"admin_umid", "mid-admin"},
        {"group_name", "Team"},
        {"group_cookie", EncryptUtil::encodeBase64("sid=fresh")}},
       true},
      {"cookie not Base64", {{"group_id", "g/1?#"}, {"group_cookie", "%%%"}}, false},
      {"not an object", Json::array(), false},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    cloud_.clearRequests();
    cloud_.reply("POST", path, test::FakeReply::envelope(k.result));
    ToastUtil::success("");
    // Stays empty unless the group callback runs, which tells a sign-in from a failure, since done
    // is called in both.
    std::optional<AccountGroup> got;
    await([&](std::function<void()> done) {
      groups_->groupLogin(*auth_->currentAccount(), [&](AccountGroup g) { got = std::move(g); }, std::move(done));
    });
    const test::FakeRequest r = only("api/groups/");
    EXPECT_EQ(r.method, "POST");
    EXPECT_EQ(r.rawPath, "api/groups/g%2F1%3F%23/user/app/login");
    EXPECT_EQ(r.header("cookie"), "sid=own");
    EXPECT_FALSE(r.header("token"));
    ASSERT_EQ(got.has_value(), k.signedIn);
    if (got) {
      EXPECT_EQ(got->groupCookie, "sid=fresh");
      EXPECT_EQ(got->adminUmid, "mid-admin");
      EXPECT_EQ(got->groupName, "Team");
    } else {
      // The reply itself reports no error, so the toast carries error number 0 and the text for
      // unreadable data.
      EXPECT_EQ(ToastUtil::currentText(),
                ToastUtil::requestErrorText("groupLogin", 0, LanguageService::tr("parseDataError")));
    }
  }
}

TEST_F(AccountRequestsTest, AccountRefreshesMergeOnlyWhatTheyRead) {
  struct Case {
    const char* name;
    const char* path;
    Json result;
    std::string fullname;  // after the refresh
    std::string cookie;
    std::size_t binds;
    int signOuts;
  };
  // A reply without info, or with an empty one, changes nothing. An unreadable cookie rejects the
  // name sent along with it as well: "Ann" stays, not "Bea". A changed user type, here from
  // "sub_share" to "normal", signs the account out, which empties the cookie but keeps the name
  // and the bound list.
  const std::vector<Case> cases = {
      {"name and cookie", "api/user/info",
       {{"info", {{"name", "Bea"}, {"cookie", EncryptUtil::encodeBase64("sid=new")}}}}, "Bea", "sid=new", 1, 0},
      {"empty info", "api/user/info", {{"info", Json::object()}}, "Ann", "sid=own", 1, 0},
      {"no info", "api/user/info", {{"name", "Bea"}}, "Ann", "sid=own", 1, 0},
      {"no payload", "api/user/info", Json::object(), "Ann", "sid=own", 1, 0},
      {"cookie not Base64", "api/user/info", {{"info", {{"name", "Bea"}, {"cookie", "%%%"}}}}, "Ann", "sid=own", 1,
       0},
      {"user type changed", "api/user/info", {{"info", {{"user_type", "normal"}}}}, "Ann", "", 1, 1},
      {"bound list", "api/users/account/info",
       {{"users", Json::array({{{"id", 1}, {"type", 1}, {"login_id", "a@b.c"}},
                               {{"id", 2}, {"type", 3}, {"login_id", "g-1"}}})}},
       "Ann", "sid=own", 2, 0},
      {"bind info without users", "api/users/account/info", {{"name", "Cy"}}, "Ann", "sid=own", 0, 0},
      {"bind info not an object", "api/users/account/info", Json::array(), "Ann", "sid=own", 1, 0},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    // Restores the name, the cookie and the single bound entry, which the case before may have
    // changed or signed out.
    signInMember(true);
    signOuts_ = 0;
    cloud_.clearRequests();
    cloud_.reply("GET", k.path, test::FakeReply::envelope(k.result));
    const bool info = std::string(k.path) == "api/user/info";
    await([&](std::function<void()> done) {
      info ? auth_->updateUserInfo(std::move(done)) : auth_->updateUserBindInfo(std::move(done));
    });
    EXPECT_EQ(only(k.path).header("cookie"), "sid=own") << "the account's own cookie, also in group mode";
    ASSERT_TRUE(auth_->currentAccount());
    EXPECT_EQ(auth_->currentAccount()->uFullname, k.fullname);
    EXPECT_EQ(auth_->currentAccount()->cookie, k.cookie);
    // The bound list starts with 1 entry. A reply with two users replaces it (2), an object
    // without users empties it (0), and a reply that is no object leaves it as it was (1).
    EXPECT_EQ(auth_->currentAccount()->bindList.size(), k.binds);
    EXPECT_EQ(signOuts_, k.signOuts);
  }
}

TEST_F(AccountRequestsTest, NoRefreshWithoutAnAccountAndNoneLandsAfterASignOut) {
  // No account has been set yet. Both refreshes must still call done, or await() would time out.
  await([&](std::function<void()> done) { auth_->updateUserInfo(std::move(done)); });
  await([&](std::function<void()> done) { auth_->updateUserBindInfo(std::move(done)); });
  EXPECT_TRUE(cloud_.requests().empty()) << "nobody signed in: nothing sent";

  signInMember(true);
  // The name and cookie are both readable, so nothing but the sign-out can keep this reply from
  // being taken.
  cloud_.reply("GET", "api/user/info",
               test::FakeReply::envelope(
                   {{"info", {{"name", "Late"}, {"cookie", EncryptUtil::encodeBase64("sid=late")}}}}));
  test::Fault hold;
  hold.hold = true;
  cloud_.fault("api/user/info", hold, 1);
  bool done = false;
  auth_->updateUserInfo([&] { done = true; });
  // Waits until the request is at the cloud, so the sign-out falls between the request and its
  // reply.
  ASSERT_TRUE(test::pumpUntil([&] { return cloud_.heldCount() == 1; }));
  auth_->logout();
  cloud_.release();
  ASSERT_TRUE(test::pumpUntil([&] { return done; }));
  ASSERT_TRUE(auth_->currentAccount());
  EXPECT_EQ(auth_->currentAccount()->cookie, "") << "a late reply signs nobody back in";
  EXPECT_EQ(auth_->currentAccount()->uFullname, "Ann");
  // Shows that the reply did arrive and was turned away; an unchanged account alone would not tell
  // that from a reply that never came.
  EXPECT_TRUE(test::CapturedLog::contains("reply for an earlier account dropped"));
}

}  // namespace
}  // namespace moravin
