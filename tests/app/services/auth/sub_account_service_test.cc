/*
 * Runs the sub-account service over the preference store: lists enter through applySubAccountList,
 * and results are read back through the getters or straight from the box under the service's own
 * keys. Two modes, group and private, each have a parked list text and one parked timestamp per
 * sync kind, while the mode in use also has live copies. Switching the mode parks the live values
 * and brings the other set in, so the tests give each slot its own number to show where it went.
 * Side effects are watched through hooks and the update signal.
 */
#include "services/auth/sub_account_service.h"

#include <gtest/gtest.h>

#include "auth_fixture.h"

namespace moravin {
namespace {

using nlohmann::json;
using Kind = SubAccountService::SyncKind;

// Builds a list in the shape a refresh delivers. The name is derived from the id, so id 3 becomes
// {"id":3,"name":"s3","readonly":false}, and the header test relies on that "s3".
json listOf(std::initializer_list<int> ids) {
  json list = json::array();
  for (int id : ids) list.push_back({{"id", id}, {"name", "s" + std::to_string(id)}, {"readonly", false}});
  return list;
}

class SubAccountServiceTest : public test::AuthFixture {
 protected:
  void SetUp() override {
    AuthFixture::SetUp();
    startServices();
    // Must follow startServices(), because subs_ is used here. Only these two hooks are filled in;
    // the test of mode switching sets its own.
    subs_->setHooks({.reloadSubAccount = [this] { ++reloads_; }, .requestFullSync = [this] { ++fullSyncs_; }});
  }
  // Only the user type varies between callers. The cookie "sid=x" is what the mode switch later
  // expects from syncCookie() in private mode.
  void signIn(const std::string& userType) {
    Account a;
    a.uMid = "m";
    a.cookie = "sid=x";
    a.userType = userType;
    auth_->setCurrentAccount(a);
  }
  // Goes past the service and its cache to the box itself. The fallback -1 tells a missing key
  // from a stored 0, so an expected 0 proves that the key was written.
  std::int64_t stored(const std::string& key) const { return SharedPref::box().getOr<std::int64_t>(key, -1); }

  int reloads_ = 0;
  int fullSyncs_ = 0;
};

TEST_F(SubAccountServiceTest, IdsJoinedByCommas) {
  EXPECT_EQ(subs_->getSubAccountIds(), "");
  subs_->applySubAccountList(listOf({7}));
  EXPECT_EQ(subs_->getSubAccountIds(), "7");
  subs_->applySubAccountList(listOf({0, 4, 9}));
  EXPECT_EQ(subs_->getSubAccountIds(), "0,4,9");
}

TEST_F(SubAccountServiceTest, ReadonlyOfCurrentSubAccount) {
  // The first entry has neither name nor readonly. It must still be accepted, and its missing
  // readonly reads as false below.
  subs_->applySubAccountList(json::parse(R"([{"id":0},{"id":2,"readonly":true}])"));
  subs_->setCurrentSubAccount(2);
  EXPECT_TRUE(subs_->isCurrentSubReadonly());
  subs_->setCurrentSubAccount(0);
  EXPECT_FALSE(subs_->isCurrentSubReadonly());
  // An id outside the list is accepted as current; the lookup then finds no entry and answers
  // false.
  subs_->setCurrentSubAccount(42);
  EXPECT_FALSE(subs_->isCurrentSubReadonly()) << "not in the list";
  EXPECT_EQ(subs_->getSubAccount(2)->readonly, true);
  EXPECT_FALSE(subs_->getSubAccount(42));
}

TEST_F(SubAccountServiceTest, CurrentSubAccountIsReadOnceThenCached) {
  // Has to be written before the first currentSubAccount() call, since that call loads the value
  // that is then kept.
  SharedPref::box().write(SubAccountService::kCurrentSubAccount, 3);
  EXPECT_EQ(subs_->currentSubAccount(), 3);
  SharedPref::box().write(SubAccountService::kCurrentSubAccount, 8);  // another part writes the key
  EXPECT_EQ(subs_->currentSubAccount(), 3);

  int updates = 0;
  subs_->signalUpdate().connect([&] { ++updates; });
  // Setting through the service renews the cached id and the stored one together and signals once.
  // A plain write to the box, as with 8 above, does none of this for the cache.
  subs_->setCurrentSubAccount(8);
  EXPECT_EQ(subs_->currentSubAccount(), 8);
  EXPECT_EQ(stored(SubAccountService::kCurrentSubAccount), 8);
  EXPECT_EQ(updates, 1);
}

TEST_F(SubAccountServiceTest, StoredListIsLoadedAtStart) {
  // The stored form is an object with the list under "vdata", not the bare array that
  // applySubAccountList takes.
  SharedPref::box().write(SubAccountService::kSubAccountList, R"({"vdata":[{"id":0},{"id":6,"name":"w"}]})");
  restart();
  EXPECT_EQ(subs_->getSubAccountIds(), "0,6");
}

TEST_F(SubAccountServiceTest, UninitResetsEveryModeAndTimestampKey) {
  subs_->applySubAccountList(listOf({0, 5}));
  subs_->setCurrentSubAccount(5);
  subs_->setShowPrivateAccountFlag(true);
  subs_->setPrivateSubAccountText("p");
  subs_->setGroupSubAccountText("g");
  // Each slot gets a nonzero value first, so the zeros read after the reset cannot be mere
  // defaults.
  for (Kind kind : SubAccountService::kSyncKinds) {
    subs_->setLastPrivateTimestamp(kind, 11);
    subs_->setLastGroupTimestamp(kind, 22);
  }

  subs_->uninitSubAccountService();
  EXPECT_TRUE(subs_->subAccounts().empty());
  EXPECT_EQ(subs_->subAccountListText(), "");
  EXPECT_EQ(subs_->currentSubAccount(), 0);
  EXPECT_EQ(stored(SubAccountService::kCurrentSubAccount), 0);
  EXPECT_FALSE(subs_->showPrivateAccount());
  EXPECT_EQ(subs_->privateSubAccountText(), "");
  EXPECT_EQ(subs_->groupSubAccountText(), "");
  for (Kind kind : SubAccountService::kSyncKinds) {
    EXPECT_EQ(subs_->lastPrivateTimestamp(kind), 0);
    EXPECT_EQ(subs_->lastGroupTimestamp(kind), 0);
  }
}

// A listed id stays. An unlisted nonzero id falls back to 0 even when 0 is not listed, and an
// unlisted 0 moves to the first entry. With [2,3], 5 therefore becomes 0 on one refresh and 2 on
// the next. The reload hook runs only when the refresh moved the id.
TEST_F(SubAccountServiceTest, RefreshMovesAnUnlistedCurrentSubAccount) {
  struct Case {
    const char* name;
    std::int64_t current;
    // The initializer_list does not own its numbers; they live as long as the cases array, so a
    // Case must not be copied out of this scope.
    std::initializer_list<int> list;
    std::int64_t expected;
    int reloads;
  };
  const Case cases[] = {
      {"current 5, list [0,3]: back to the default space", 5, {0, 3}, 0, 1},
      {"current 0, list [2,3]: the first listed", 0, {2, 3}, 2, 1},
      {"current listed: unchanged", 3, {0, 3}, 3, 0},
      {"current 5, list [2,3] without 0: still the default space", 5, {2, 3}, 0, 1},
      {"current 0 after that, same list: now the first listed", 0, {2, 3}, 2, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Cleared before the id is set, so the case that expects 0 also shows that
    // setCurrentSubAccount does not call the reload hook by itself.
    reloads_ = 0;
    subs_->setCurrentSubAccount(c.current);
    subs_->applySubAccountList(listOf(c.list));
    EXPECT_EQ(subs_->currentSubAccount(), c.expected);
    EXPECT_EQ(reloads_, c.reloads);
  }
}

TEST_F(SubAccountServiceTest, RefreshStoresTheListAndResetsAStaleImportId) {
  // 9 is missing from [0,3], so the refresh resets it to 0; further down, 3 is in [0,3,4] and
  // survives.
  subs_->setImportSubAccount(9);
  int updates = 0;
  subs_->signalUpdate().connect([&] { ++updates; });
  subs_->applySubAccountList(listOf({0, 3}));
  EXPECT_EQ(subs_->importSubAccount(), 0);
  // Both sides are parsed before they are compared, so the exact layout of the stored text is not
  // pinned.
  EXPECT_EQ(SubAccount::listFromStoredText(subs_->subAccountListText()), SubAccount::listFromJson(listOf({0, 3})));
  EXPECT_GE(updates, 1);
  EXPECT_EQ(subs_->privateSubAccountText(), "") << "not a shared-group member";
  EXPECT_EQ(subs_->groupSubAccountText(), "");

  subs_->setImportSubAccount(3);
  subs_->applySubAccountList(listOf({0, 3, 4}));
  EXPECT_EQ(subs_->importSubAccount(), 3);
}

TEST_F(SubAccountServiceTest, HomeSubAccountShownInTheHeader) {
  signIn("normal");
  subs_->applySubAccountList(listOf({0}));
  EXPECT_FALSE(subs_->getHomeSubAccount()) << "a single space needs no header entry";
  subs_->applySubAccountList(listOf({0, 3}));
  subs_->setCurrentSubAccount(3);
  EXPECT_EQ(subs_->getHomeSubAccount(), (SubAccount{3, "s3", false}));

  signIn("sub_share");
  // Empties the list left by the normal user, so the name has to come from the account group, here
  // its fourth field.
  subs_->uninitSubAccountService();
  groups_->setAccountGroup(AccountGroup{"g", "adm", "", "Family", "sid=g", 0});
  EXPECT_EQ(subs_->getHomeSubAccount(), (SubAccount{0, "Family", false})) << "group mode, empty list";
  subs_->setShowPrivateAccountFlag(true);
  EXPECT_EQ(subs_->getHomeSubAccount(), (SubAccount{0, "Personal Account", false}));
  // For this user type a list of one still gives a header entry, unlike the normal user above, and
  // the listed name replaces the fixed one.
  subs_->applySubAccountList(listOf({0}));
  EXPECT_EQ(subs_->getHomeSubAccount(), (SubAccount{0, "s0", false}));
}

TEST_F(SubAccountServiceTest, EmptyOrAbsentListChangesNothing) {
  subs_->applySubAccountList(listOf({0, 3}));
  subs_->setCurrentSubAccount(3);
  const std::string before = subs_->subAccountListText();
  int updates = 0;
  subs_->signalUpdate().connect([&] { ++updates; });
  // An empty array, null, an object and a string are all ignored, even with needSync set: no
  // signal, no full sync, no change to the list or the current id.
  for (const json& list : {json::array(), json(), json::object(), json("x")}) {
    subs_->applySubAccountList(list, /*needSync=*/true);
  }
  EXPECT_EQ(subs_->subAccountListText(), before);
  EXPECT_EQ(subs_->getSubAccountIds(), "0,3");
  EXPECT_EQ(subs_->currentSubAccount(), 3);
  EXPECT_EQ(updates, 0);
  EXPECT_EQ(fullSyncs_, 0);
}

TEST_F(SubAccountServiceTest, ShareUserRefreshAlsoKeepsTheListOfTheModeInUse) {
  signIn("sub_share");
  subs_->applySubAccountList(listOf({0, 1}));
  EXPECT_EQ(subs_->groupSubAccountText(), subs_->subAccountListText());
  EXPECT_EQ(subs_->privateSubAccountText(), "");

  subs_->setShowPrivateAccountFlag(true);
  subs_->applySubAccountList(listOf({0, 2}));
  EXPECT_EQ(subs_->privateSubAccountText(), subs_->subAccountListText());
  // The private refresh leaves the group text alone. Ids 1 and 2 in second place tell the two
  // lists apart.
  EXPECT_EQ(SubAccount::listFromStoredText(subs_->groupSubAccountText()).size(), 2u);
  EXPECT_EQ(subs_->getSubGroupList()[1].id, 1);
  EXPECT_EQ(subs_->getSubPrivateList()[1].id, 2);
}

TEST_F(SubAccountServiceTest, LongerListWithNeedSyncAsksForAFullSync) {
  struct Case {
    const char* name;
    std::initializer_list<int> refresh;
    bool needSync;
    bool fullSync;
  };
  const Case cases[] = {
      {"longer, needSync", {0, 1, 2}, true, true},
      {"longer, no needSync", {0, 1, 2}, false, false},
      {"same length, needSync", {0, 5}, true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Every case starts from two entries. Only the length counts: [0,1,2] is longer and asks for a
    // sync, while [0,5] has a new id but the same length and does not.
    subs_->applySubAccountList(listOf({0, 1}));
    fullSyncs_ = 0;
    // Written after the starting list is applied, so that 500 can only turn into 0 through the
    // refresh under test.
    for (Kind kind : SubAccountService::kSyncKinds) SharedPref::box().write(SubAccountService::syncTimestampKey(kind), 500);
    subs_->applySubAccountList(listOf(c.refresh), c.needSync);
    EXPECT_EQ(fullSyncs_, c.fullSync ? 1 : 0);
    for (Kind kind : SubAccountService::kSyncKinds) {
      EXPECT_EQ(stored(SubAccountService::syncTimestampKey(kind)), c.fullSync ? 0 : 500);
    }
  }
}

TEST_F(SubAccountServiceTest, SwitchingModeTwiceRestoresEverything) {
  signIn("sub_share");
  PrefBox& box = SharedPref::box();
  // Group mode in use with its list and timestamps; private mode parked.
  subs_->applySubAccountList(listOf({0, 1}));
  subs_->setCurrentSubAccount(1);
  subs_->setPrivateSubAccountText(SubAccount::storedText(SubAccount::listFromJson(listOf({0, 7, 8}))));
  // Gives each kind its own value, live 100, 101 and so on against parked 10, 11 and so on, so
  // mixing up two kinds or two modes would show.
  std::int64_t n = 0;
  for (Kind kind : SubAccountService::kSyncKinds) {
    box.write(SubAccountService::syncTimestampKey(kind), 100 + n);
    subs_->setLastPrivateTimestamp(kind, 10 + n);
    ++n;
  }
  box.write(SubAccountService::kLastSyncConfigTimestamp, 55);
  const std::string groupList = subs_->subAccountListText();
  const std::string privateList = subs_->privateSubAccountText();

  std::vector<std::string> steps;
  subs_->setHooks({.clearConfigTs = [&] { steps.push_back("clearConfigTs"); },
                   .reloadUserData =
                       [&] {
                         // Reads the mode while the hook runs, which shows that the flag has
                         // already changed when user data is reloaded.
                         steps.push_back(subs_->showPrivateAccount() ? "reload private" : "reload group");
                       },
                   .closeWs = [&](std::function<void()> closed) {
                     steps.push_back("closeWs");
                     // Calling the continuation at once lets the whole switch finish inside
                     // setShowPrivateAccount, so the steps can be checked right after it.
                     closed();
                   },
                   .openWs = [&] { steps.push_back("openWs"); }});
  subs_->signalUpdate().connect([&] { steps.push_back("update"); });

  // The live list [0,1] and timestamps 100+n are parked under group, then [0,7,8] and 10+n become
  // live and 7 becomes current.
  subs_->setShowPrivateAccount(true, 7);
  EXPECT_TRUE(subs_->showPrivateAccount());
  EXPECT_EQ(subs_->getSubAccountIds(), "0,7,8");
  EXPECT_EQ(subs_->currentSubAccount(), 7);
  EXPECT_EQ(subs_->subAccountListText(), privateList);
  EXPECT_EQ(subs_->groupSubAccountText(), groupList);
  EXPECT_EQ(stored(SubAccountService::kLastSyncConfigTimestamp), 0);
  EXPECT_EQ(auth_->syncCookie(), std::optional<std::string>("sid=x")) << "private mode speaks for the user";
  n = 0;
  for (Kind kind : SubAccountService::kSyncKinds) {
    EXPECT_EQ(stored(SubAccountService::syncTimestampKey(kind)), 10 + n);
    EXPECT_EQ(subs_->lastGroupTimestamp(kind), 100 + n);
    ++n;
  }
  EXPECT_EQ(steps, (std::vector<std::string>{"clearConfigTs", "update" /* current id */, "reload private", "closeWs",
                                              "openWs", "update"}));

  subs_->setShowPrivateAccount(false, 1);
  EXPECT_FALSE(subs_->showPrivateAccount());
  EXPECT_EQ(subs_->subAccountListText(), groupList);
  EXPECT_EQ(subs_->privateSubAccountText(), privateList);
  EXPECT_EQ(subs_->getSubAccountIds(), "0,1");
  EXPECT_EQ(subs_->currentSubAccount(), 1);
  n = 0;
  for (Kind kind : SubAccountService::kSyncKinds) {
    EXPECT_EQ(stored(SubAccountService::syncTimestampKey(kind)), 100 + n);
    EXPECT_EQ(subs_->lastPrivateTimestamp(kind), 10 + n);
    ++n;
  }
}

TEST_F(SubAccountServiceTest, SwitchToTheModeInUseChangesNothing) {
  subs_->applySubAccountList(listOf({0, 1}));
  subs_->setCurrentSubAccount(1);
  // Leaves no save pending, so a pending or counted save afterwards could only come from the
  // switch.
  SharedPref::flush();
  const std::uint64_t saves = SharedPref::box().saveCount();
  int updates = 0;
  subs_->signalUpdate().connect([&] { ++updates; });
  // Group mode is already in use, so the call returns without effect and even the different id 0
  // is ignored.
  subs_->setShowPrivateAccount(false, 0);
  EXPECT_EQ(updates, 0);
  EXPECT_EQ(subs_->currentSubAccount(), 1);
  EXPECT_FALSE(SharedPref::box().savePending());
  EXPECT_EQ(SharedPref::box().saveCount(), saves);
}

TEST_F(SubAccountServiceTest, SwitchToAnUnlistedSubAccountTakesTheFirstListed) {
  subs_->setPrivateSubAccountText(SubAccount::storedText(SubAccount::listFromJson(listOf({4, 5}))));
  // 9 is not in [4,5], so the switch takes 4. A refresh would send the same unlisted id to 0
  // instead.
  subs_->setShowPrivateAccount(true, 9);
  EXPECT_EQ(subs_->currentSubAccount(), 4);
}

}  // namespace
}  // namespace moravin
