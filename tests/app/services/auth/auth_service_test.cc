/*
 * Checks how signing in, loading and signing out behave across the account service auth_, the
 * group service groups_ and the sub-account service subs_, with the fixture supplying these, the
 * event bus and the secret storage. An account or group goes two ways when set: its record without
 * the cookie into SharedPref as JSON, and the cookie into the secret storage. Loading joins the
 * two again and answers through the main loop, so the tests turn that loop before they look. Whose
 * cookie and user id a sync uses follows from the user type, the private-mode flag and the group
 * held.
 */
#include "services/auth/auth_service.h"

#include <gtest/gtest.h>

#include "auth_fixture.h"
#include "services/auth/user_event.h"
#include "support/main_loop.h"

namespace moravin {
namespace {

using nlohmann::json;

// A fresh object on each call, so a test can call it again for the expected value. The user type
// "sub_share" makes the group and private modes count; with "normal" the account's own cookie is
// used.
Account signedInAccount(const std::string& userType = "") {
  Account a;
  a.email = "ann@example.com";
  a.loginType = 1;
  a.uMid = "own-mid";
  a.uFullname = "Ann";
  a.cookie = "qelsyncsrv=12; sid=own-cookie";
  a.userType = userType;
  return a;
}

// Its admin id and cookie differ from those of signedInAccount(), so a check can tell whose were
// taken.
AccountGroup heldGroup() {
  AccountGroup g;
  g.groupId = "g1";
  g.adminUmid = "admin-mid";
  g.groupName = "Team";
  g.groupCookie = "sid=group-cookie";
  g.groupType = 1;
  return g;
}

class AuthServiceTest : public test::AuthFixture {
 protected:
  // Parsing with exceptions off turns unreadable text into a discarded value, which fails
  // is_object() instead of throwing out of the test.
  json storedAccount() const {
    return json::parse(SharedPref::getCurrentAccount(), nullptr, false);
  }
};

TEST_F(AuthServiceTest, NoStoredAccountMeansNobodySignedIn) {
  startServices();
  loadAccount();
  EXPECT_FALSE(auth_->currentAccount());
  EXPECT_FALSE(auth_->isSignedIn());
  EXPECT_EQ(auth_->syncCookie(), std::nullopt);
  EXPECT_EQ(auth_->syncUMid(), std::nullopt);
}

TEST_F(AuthServiceTest, SettingTheAccountStoresItWithoutCookieAndNotifies) {
  startServices();
  int updates = 0;
  auth_->signalUpdate().connect([&] { ++updates; });
  auth_->setCurrentAccount(signedInAccount());

  EXPECT_EQ(updates, 1);
  EXPECT_TRUE(auth_->isSignedIn());
  const json stored = storedAccount();
  ASSERT_TRUE(stored.is_object());
  EXPECT_FALSE(stored.contains("cookie"));
  // Both sides are parsed, so key order plays no part. As the stored text has no cookie, the match
  // also shows that toJson() leaves it out.
  EXPECT_EQ(stored, json::parse(signedInAccount().toJson().dump()));

  // Another service of the same run finds the cookie in the secret storage (here the
  // in-memory fallback, as no Secret Service answers).
  AuthService again(*secrets_, bus_);
  bool loaded = false;
  again.loadAccount([&] { loaded = true; });
  ASSERT_TRUE(test::pumpUntil([&] { return loaded; }));
  ASSERT_TRUE(again.currentAccount());
  EXPECT_EQ(*again.currentAccount(), signedInAccount());
}

TEST_F(AuthServiceTest, SignedOutAccountLoadsWithNamesButNoCookie) {
  Account out = signedInAccount();
  // Signed out means an emptied cookie and login type 0, with the rest of the record kept.
  out.cookie.clear();
  out.loginType = 0;
  SharedPref::setCurrentAccount(out.toJson().dump());
  // Writes the seeded account out now, so a save still pending at the end of the test could come
  // only from the loading.
  SharedPref::flush();
  startServices();
  int updates = 0;
  auth_->signalUpdate().connect([&] { ++updates; });

  loadAccount();
  ASSERT_TRUE(auth_->currentAccount());
  EXPECT_FALSE(auth_->isSignedIn());
  EXPECT_EQ(auth_->currentAccount()->email, "ann@example.com");
  EXPECT_EQ(auth_->currentAccount()->loginType, 0);
  EXPECT_EQ(updates, 0) << "loading notifies nobody";
  EXPECT_FALSE(SharedPref::box().savePending()) << "loading writes nothing back";
}

TEST_F(AuthServiceTest, StoredTextThatIsNotAnObjectIsIgnoredAndKept) {
  // The first text is no JSON at all; the other two are valid JSON, an array and a string, but not
  // the object an account needs.
  for (const char* text : {"not json", "[1,2]", "\"text\""}) {
    SCOPED_TRACE(text);
    SharedPref::setCurrentAccount(text);
    // A new service for each text, so no state carries over from the text before.
    AuthService auth(*secrets_, bus_);
    auth.loadAccount();
    EXPECT_FALSE(auth.currentAccount());
    EXPECT_EQ(SharedPref::getCurrentAccount(), text);
  }
}

TEST_F(AuthServiceTest, LogoutEmptiesCookieGroupAndSubAccountStateThenFiresLogout) {
  startServices();
  auth_->setCurrentAccount(signedInAccount("sub_share"));
  groups_->setAccountGroup(heldGroup());
  // The list, the selection 5, the flag and the timestamp 77 all differ from the values expected
  // after the sign-out, so each reset shows.
  subs_->applySubAccountList(json::parse(R"([{"id":0},{"id":5}])"));
  subs_->setCurrentSubAccount(5);
  subs_->setShowPrivateAccountFlag(true);
  subs_->setLastGroupTimestamp(SubAccountService::SyncKind::note, 77);

  std::vector<UserEventState> events;
  auto subscription = bus_.on<UserEvent>([&](const UserEvent& e) { events.push_back(e.state); });
  // The data services are released after the account is signed out and before the
  // sub-account state is reset.
  int releases = 0;
  auth_->setUninitCalendar([&] {
    ++releases;
    EXPECT_FALSE(auth_->isSignedIn());
    EXPECT_EQ(subs_->currentSubAccount(), 5);
  });

  auth_->logout();

  // The account object outlives the sign-out: only the cookie and the login type are reset, and
  // the name fields stay.
  const Account& after = *auth_->currentAccount();
  EXPECT_EQ(after.cookie, "");
  EXPECT_EQ(after.loginType, 0);
  EXPECT_EQ(after.email, "ann@example.com");
  EXPECT_EQ(after.uMid, "own-mid");
  EXPECT_EQ(storedAccount()["login_type"], 0);
  // Signing out leaves an empty group held, which is not the same as holding none: this comparison
  // would fail on an empty optional.
  EXPECT_EQ(groups_->accountGroup(), AccountGroup{});
  EXPECT_EQ(releases, 1);
  EXPECT_EQ(subs_->currentSubAccount(), 0);
  EXPECT_FALSE(subs_->showPrivateAccount());
  EXPECT_TRUE(subs_->subAccounts().empty());
  EXPECT_EQ(subs_->lastGroupTimestamp(SubAccountService::SyncKind::note), 0);

  EXPECT_TRUE(events.empty()) << "delivered on a later main-loop turn";
  ASSERT_TRUE(test::pumpUntil([&] { return !events.empty(); }));
  EXPECT_EQ(events, std::vector<UserEventState>{UserEventState::logout});
  // Calls to the secret storage run in the order asked, so this look-up is answered after the
  // removal that the sign-out asked for.
  EXPECT_EQ(test::lookupNow(*secrets_, AuthService::kCookieSecret, "own-mid"), std::nullopt)
      << "sign-out deletes the cookie";
  EXPECT_EQ(test::lookupNow(*secrets_, AuthGroupService::kCookieSecret, "g1"), std::nullopt);
}

TEST_F(AuthServiceTest, LogoutWithoutAccountDoesNothing) {
  startServices();
  int events = 0;
  auto subscription = bus_.on<UserEvent>([&](const UserEvent&) { ++events; });
  int releases = 0;
  auth_->setUninitCalendar([&] { ++releases; });
  // With no account to sign out, this selection must survive, which shows that the sub-account
  // reset is skipped too.
  subs_->setCurrentSubAccount(3);

  auth_->logout();
  // Events arrive on a later turn of the main loop; without turning it the zero counts below would
  // prove little.
  test::pumpPending();
  EXPECT_EQ(events, 0);
  EXPECT_EQ(releases, 0);
  EXPECT_EQ(subs_->currentSubAccount(), 3);
  EXPECT_EQ(bus_.pending(), 0u);
}

TEST_F(AuthServiceTest, SyncCookieAndUserIdFollowTheMode) {
  struct Case {
    const char* name;
    const char* userType;
    bool showPrivate;
    bool groupHeld;
    // Both results are empty when there is nothing to sync with.
    std::optional<std::string> cookie;
    std::optional<std::string> uMid;
  };
  // A plain user keeps the own cookie even while a group is held. A share user takes the group's
  // cookie together with the admin's id, and goes back to the own pair in private mode. In group
  // mode without a group there is no fallback to the own cookie: both answers are empty.
  const Case cases[] = {
      {"plain user", "normal", false, true, "qelsyncsrv=12; sid=own-cookie", "own-mid"},
      {"share user, group mode", "sub_share", false, true, "sid=group-cookie", "admin-mid"},
      {"share user, private mode", "sub_share", true, true, "qelsyncsrv=12; sid=own-cookie", "own-mid"},
      {"share user, group mode, no group", "sub_share", false, false, std::nullopt, std::nullopt},
  };
  startServices();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auth_->setCurrentAccount(signedInAccount(c.userType));
    // Sets the stored flag directly, without going through setShowPrivateAccount(), whose mode
    // switch also moves the account generation on.
    SharedPref::box().write(SubAccountService::kShowPrivateAccount, c.showPrivate);
    if (c.groupHeld) {
      groups_->setAccountGroup(heldGroup());
    } else {
      // The services are shared by all cases, so the group left by the case before has to be taken
      // away.
      groups_->setAccountGroup(std::nullopt);
    }
    EXPECT_EQ(auth_->syncCookie(), c.cookie);
    EXPECT_EQ(auth_->syncUMid(), c.uMid);
  }
}

TEST_F(AuthServiceTest, GroupNameOfAShareUser) {
  startServices();
  auth_->setCurrentAccount(signedInAccount("sub_share"));
  EXPECT_EQ(auth_->groupName(), "Team Account") << "no group held";
  groups_->setAccountGroup(heldGroup());
  EXPECT_EQ(auth_->groupName(), "Team");
  AccountGroup unnamed = heldGroup();
  unnamed.groupName.clear();
  groups_->setAccountGroup(unnamed);
  EXPECT_EQ(auth_->groupName(), "Team Account");
  // Holds the named group again, so that the default name below can come only from the user type
  // and not from a missing name.
  groups_->setAccountGroup(heldGroup());
  auth_->setCurrentAccount(signedInAccount("normal"));
  EXPECT_EQ(auth_->groupName(), "Team Account");
}

TEST_F(AuthServiceTest, GroupIsStoredWithoutCookieAndLoadedBack) {
  startServices();
  auth_->setCurrentAccount(signedInAccount("sub_share"));  // a signed-out member's group has no cookie
  groups_->setAccountGroup(heldGroup());
  const json stored = json::parse(groups_->groupAccount());
  EXPECT_FALSE(stored.contains("group_cookie"));
  EXPECT_EQ(stored["admin_umid"], "admin-mid");

  AuthGroupService again(*secrets_);
  again.loadAccountGroup();
  bool loaded = false;
  // The group's cookie comes from the secret storage, so the group is complete only once this
  // callback has run.
  again.whenLoaded([&] { loaded = true; });
  ASSERT_TRUE(test::pumpUntil([&] { return loaded; }));
  EXPECT_EQ(again.accountGroup(), heldGroup());

  groups_->groupLogout();
  // Leaving a group overwrites the stored record with empty fields and type 0; the record itself
  // stays.
  EXPECT_EQ(json::parse(groups_->groupAccount()),
            json::parse(R"({"group_id":"","admin_umid":"","group_nickname":"","group_name":"","group_type":0})"));
}

TEST_F(AuthServiceTest, GroupLogoutWithoutGroupWritesNothing) {
  startServices();
  groups_->groupLogout();
  EXPECT_FALSE(groups_->accountGroup());
  // With no group held not even the emptied record is written, so the key does not come into
  // being.
  EXPECT_FALSE(SharedPref::box().contains(AuthGroupService::kGroupAccount));
}

}  // namespace
}  // namespace moravin

namespace moravin {
namespace {

// Which changes of the account move the generation on, and that the cancellable of the
// generation left is cancelled while the new one is fresh.
TEST_F(AuthServiceTest, AccountGenerationMovesOnAtSignInSignOutAndModeSwitchOnly) {
  startServices();
  AccountGeneration& generation = auth_->generation();
  std::vector<std::uint64_t> heard;
  generation.signalAdvanced().connect([&](std::uint64_t value) { heard.push_back(value); });

  // Takes the value and the cancellable before the change. Keeping a reference to the old
  // cancellable lets it be examined after the generation has replaced it: it must be cancelled
  // exactly when the value moved, so that work begun for the earlier account stops and other work
  // goes on.
  auto expectStep = [&](const char* what, bool advances, auto&& change) {
    const std::uint64_t before = generation.value();
    const Glib::RefPtr<Gio::Cancellable> held = generation.cancellable();
    change();
    EXPECT_EQ(generation.value() != before, advances) << what;
    EXPECT_EQ(held->is_cancelled(), advances) << what;
    EXPECT_FALSE(generation.cancellable()->is_cancelled()) << what;
  };

  expectStep("sign-in", true, [&] { auth_->setCurrentAccount(signedInAccount("sub_share")); });
  // The user id decides: a renewed cookie for the same uMid keeps running work alive, while the
  // changed uMid in the next step does not.
  expectStep("same user, new cookie", false, [&] {
    Account a = *auth_->currentAccount();
    a.cookie = "sid=renewed";
    auth_->setCurrentAccount(a);
  });
  expectStep("another user", true, [&] {
    Account a = *auth_->currentAccount();
    a.uMid = "other-mid";
    auth_->setCurrentAccount(a);
  });
  expectStep("switch to private mode", true, [&] { subs_->setShowPrivateAccount(true, 0); });
  expectStep("switch to the mode in use", false, [&] { subs_->setShowPrivateAccount(true, 0); });
  expectStep("sign-out", true, [&] { auth_->logout(); });
  // The account object is still there after the first sign-out, but it is already signed out, so
  // nothing moves.
  expectStep("sign-out again", false, [&] { auth_->logout(); });
  // One signal for each step that advanced: sign-in, another user, switch to private mode and
  // sign-out.
  EXPECT_EQ(heard.size(), 4u);
}

}  // namespace
}  // namespace moravin
