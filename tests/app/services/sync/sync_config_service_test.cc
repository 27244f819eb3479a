// Configuration values are applied key by key when newer than the key's timestamp,
// fetched with the sync cookie for the account and mode that asked, and the task-delay
// upload owes its latest value until it is delivered.
#include "services/sync/sync_config_service.h"

#include <gtest/gtest.h>

#include "fakes/cloud_fixture.h"
#include "sync_fixture.h"
#include "services/calendar/calendar_config_service.h"
#include "support/fake_orlenta.h"

namespace moravin {
namespace {

using Json = nlohmann::ordered_json;

// Feeds configuration values to the service, directly through applyConfig and over a fake cloud
// through syncConfig and uploadConfig, then reads back the stored timestamps, the calendar setting
// and the recorded hook calls. A fetch or an upload ends on a later turn of the loop, so the tests
// pump until syncing() or uploading() is false before they look at results. Timestamps live in the
// shared preference box, so the table of apply cases and the account-change test clear it before
// each pass. The hooks only note their names in calls_, so no account or sub-account request
// follows from an applied value.
class SyncConfigServiceTest : public test::CloudFixture {
 protected:
  void SetUp() override {
    CloudFixture::SetUp();
    // The registry takes ownership through the moved unique_ptr; the raw pointers kept here are
    // good only while it holds these instances.
    calendarConfig_ = &Registry::instance().put(std::make_unique<CalendarConfigService>(), true);
    config_ = &Registry::instance().put(std::make_unique<SyncConfigService>(), true);
    SyncConfigService::Hooks hooks;
    hooks.updateUserInfo = [this] { calls_.push_back("updateUserInfo"); };
    // The needSync flag goes into the recorded text, so a test can tell a plain list request from
    // one that also asks for a sync.
    hooks.requestSubAccountList = [this](bool needSync) {
      calls_.push_back(needSync ? "requestSubAccountList(needSync)" : "requestSubAccountList");
    };
    config_->setHooks(std::move(hooks));
  }

  static Json item(const std::string& key, std::int64_t ts, Json value) {
    return Json{{"config_key", key}, {"timestamp", ts}, {"config_value", std::move(value)}};
  }
  static PrefBox& box() { return SharedPref::box(); }

  // Returns once a reply the fake held for `heldMs` has surely come back: a request
  // sent after it and held longer has been answered.
  void settleAfter(unsigned heldMs) {
    // With heldMs at 200 the sentinel reply is delayed 400 ms, which leaves 200 ms for the earlier
    // reply to be handled first.
    cloud_.reply("GET", "sentinel", test::FakeReply::envelope());
    test::Fault slower;
    slower.delayMs = heldMs + 200;
    cloud_.fault("sentinel", slower, 1);
    call(url("sentinel"), RequestType::get);
  }

  test::ScopedFakeOrlenta engine_;
  CalendarConfigService* calendarConfig_ = nullptr;
  SyncConfigService* config_ = nullptr;
  std::vector<std::string> calls_;
};

// Two rules are checked together: a value is applied when its timestamp is above the one stored
// for its key, and the overall timestamp becomes the highest of the pushed one and the items' own.
TEST_F(SyncConfigServiceTest, AppliesOnlyValuesNewerThanTheirKeyAndKeepsTheHighestTimestamp) {
  struct Case {
    const char* name;
    std::int64_t storedKeyTs;
    Json reply;
    std::int64_t pushed;
    bool delayAfter;             // "cell_task_auto_delay" afterwards
    std::int64_t keyTsAfter;     // "scfg_task_auto_delay_timestamp" afterwards
    std::int64_t lastAfter;      // "last_sync_config_timestamp" afterwards (-1: absent)
  };
  // In the second case 50 is above the stored 40, so the setting turns on and the key moves to 50,
  // while the overall timestamp becomes max(50, 70) = 70. In the third, 50 against 50 applies
  // nothing, yet the overall timestamp still becomes max(50, 30) = 50. The text "true" is no
  // boolean, so the key advances without touching the setting.
  const Case cases[] = {
      {"newer value applies", 40, Json::array({item("task_auto_delay", 50, true)}), 30, true, 50, 50},
      {"pushed higher than any item", 40, Json::array({item("task_auto_delay", 50, true)}), 70, true, 50, 70},
      {"same timestamp is not applied", 50, Json::array({item("task_auto_delay", 50, true)}), 30, false, 50, 50},
      {"text value keeps its timestamp only", 40, Json::array({item("task_auto_delay", 50, "true")}), 0, false, 50,
       50},
      {"empty list writes the pushed timestamp", 40, Json::array(), 60, false, 40, 60},
      {"empty list and no pushed timestamp write nothing", 40, Json::array(), 0, false, 40, -1},
      {"items without key or timestamp are skipped", 40,
       Json::array({Json{{"config_key", ""}, {"timestamp", 90}, {"config_value", true}},
                    Json{{"config_key", "task_auto_delay"}, {"config_value", true}},
                    Json{{"config_key", "task_auto_delay"}, {"timestamp", "95"}, {"config_value", true}}}),
       10, false, 40, 10},
      {"not a list is ignored", 40, Json{{"config_key", "task_auto_delay"}, {"timestamp", 50}}, 30, false, 40, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Absence has to be told apart from a stored 0, so the key is removed here and read below with
    // -1 as the fallback.
    box().remove(SyncConfigService::kLastSyncConfigTimestamp);
    box().remove(CalendarConfigService::kCellTaskAutoDelay);
    SyncConfigService::setLastConfigKeyTs("task_auto_delay", c.storedKeyTs);

    config_->applyConfig(c.reply, c.pushed);

    EXPECT_EQ(calendarConfig_->cellTaskAutoDelay(), c.delayAfter);
    EXPECT_EQ(SyncConfigService::getLastConfigKeyTs("task_auto_delay"), c.keyTsAfter);
    EXPECT_EQ(box().getOr<std::int64_t>(SyncConfigService::kLastSyncConfigTimestamp, -1), c.lastAfter);
  }
}

TEST_F(SyncConfigServiceTest, EachKeyReachesItsService) {
  signIn("sid=1");
  int authNotices = 0;
  auth_->signalUpdate().connect([&] { ++authNotices; });
  // user_sub_account comes twice: the text at timestamp 5 is handed on, then the 7 at timestamp 6
  // moves the key's timestamp and nothing else.
  const Json reply = Json::array({
      item("user_info", 5, Json::object()),
      item("subs_info", 5, 1),
      item("user_sub_account", 5, "1,2"),
      item("group_sub_info", 5, "x"),
      item("user_sub_account", 6, 7),  // newer, but not text: timestamp only
      item("user_avatar", 5, nullptr),
      item("sub_pub_wechat", 5, true),
      item("some_future_key", 9, "v"),
  });
  config_->applyConfig(reply, 1);

  // The comparison covers order as well as content, so a further call caused by the numeric
  // user_sub_account value would fail here.
  EXPECT_EQ(calls_, (std::vector<std::string>{"updateUserInfo", "requestSubAccountList",
                                              "requestSubAccountList(needSync)"}));
  EXPECT_TRUE(auth_->currentAccount()->isWechatsub);
  EXPECT_EQ(authNotices, 2);  // the avatar, then the stored WeChat flag
  EXPECT_EQ(SyncConfigService::getLastConfigKeyTs("user_sub_account"), 6);
  EXPECT_EQ(SyncConfigService::getLastConfigKeyTs("some_future_key"), 9);
  // The highest item counts even under a key that reaches no service: max(1, 5, 6, 9) = 9.
  EXPECT_EQ(SyncConfigService::lastSyncConfigTs(), 9);
}

TEST_F(SyncConfigServiceTest, ClearingKeepsAvatarAndWechatTimestamps) {
  for (const char* key :
       {"user_info", "subs_info", "task_auto_delay", "user_sub_account", "group_sub_info", "user_avatar",
        "sub_pub_wechat"}) {
    SyncConfigService::setLastConfigKeyTs(key, 77);
  }
  SyncConfigService::clearConfigTs();
  for (const char* key : {"user_info", "subs_info", "task_auto_delay", "user_sub_account", "group_sub_info"}) {
    EXPECT_EQ(SyncConfigService::getLastConfigKeyTs(key), 0) << key;
  }
  EXPECT_EQ(SyncConfigService::getLastConfigKeyTs("user_avatar"), 77);
  EXPECT_EQ(SyncConfigService::getLastConfigKeyTs("sub_pub_wechat"), 77);
}

TEST_F(SyncConfigServiceTest, FetchesWithTheSyncCookieAndApplies) {
  signIn("sid=abc");
  cloud_.reply("GET", "api/users/config",
               test::FakeReply::envelope(Json::array({item("task_auto_delay", 50, true)})));
  config_->syncConfig(30);
  ASSERT_TRUE(test::pumpUntil([&] { return !config_->syncing(); }));

  const auto requests = cloud_.requestsTo("api/users/config");
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].header("cookie"), "sid=abc");
  EXPECT_TRUE(calendarConfig_->cellTaskAutoDelay());
  // The pushed 30 is below the item's 50, so 50 is what ends up stored.
  EXPECT_EQ(SyncConfigService::lastSyncConfigTs(), 50);
}

TEST_F(SyncConfigServiceTest, FailedFetchesKeepEveryTimestamp) {
  signIn("sid=abc");
  // The start values are below both the item's 50 and the pushed 40, so a write made by a failed
  // fetch would show.
  SyncConfigService::setLastSyncConfigTs(20);
  SyncConfigService::setLastConfigKeyTs("task_auto_delay", 10);
  cloud_.reply("GET", "api/users/config",
               test::FakeReply::envelope(Json::array({item("task_auto_delay", 50, true)})));
  for (const test::TransportFault& c : test::transportFaults()) {
    SCOPED_TRACE(c.name);
    BaseClient::Config clientConfig;
    clientConfig.timeoutSeconds = c.shortTimeout ? 1 : 15;
    BaseClient::init(clientConfig);
    // The fault below is set without a count, so the one from the last pass is cleared before the
    // next goes in.
    cloud_.clearFaults();
    cloud_.fault("api/users/config", c.fault);
    config_->syncConfig(40);
    ASSERT_TRUE(test::pumpUntil([&] { return !config_->syncing(); }));
    EXPECT_EQ(SyncConfigService::lastSyncConfigTs(), 20);
    EXPECT_EQ(SyncConfigService::getLastConfigKeyTs("task_auto_delay"), 10);
    EXPECT_FALSE(calendarConfig_->cellTaskAutoDelay());
  }
}

TEST_F(SyncConfigServiceTest, APushDuringARequestIsFetchedAfterIt) {
  signIn("sid=abc");
  cloud_.reply("GET", "api/users/config", test::FakeReply::envelope(Json::array({item("user_info", 10, 1)})));
  test::Fault slow;
  slow.delayMs = 200;
  // Only the first request is slowed, which keeps the window open for the two pushes below.
  cloud_.fault("api/users/config", slow, 1);
  config_->syncConfig(10);
  config_->syncConfig(25);  // arrives while the first request is on its way
  config_->syncConfig(15);
  // The count reaches 2 while the second reply is still out, so syncing() has to be false as well.
  ASSERT_TRUE(test::pumpUntil([&] { return cloud_.requestCount("api/users/config") == 2 && !config_->syncing(); }));
  test::pumpPending();
  EXPECT_EQ(cloud_.requestCount("api/users/config"), 2u);
  // Pushes 25 and 15 share one follow-up request, and max(25, 10) = 25 is stored; the later but
  // lower 15 does not win.
  EXPECT_EQ(SyncConfigService::lastSyncConfigTs(), 25);
}

TEST_F(SyncConfigServiceTest, AReplyArrivingAfterTheAccountChangedWritesNothing) {
  for (const bool cancelFirst : {false, true}) {
    SCOPED_TRACE(cancelFirst ? "cancelled" : "compared on arrival");
    signIn("sid=abc");
    box().remove(SyncConfigService::kLastSyncConfigTimestamp);
    // With 0 stored for the key, the item's 50 would be applied if the late reply were accepted.
    SyncConfigService::setLastConfigKeyTs("task_auto_delay", 0);
    cloud_.clearRequests();
    cloud_.reply("GET", "api/users/config",
                 test::FakeReply::envelope(Json::array({item("task_auto_delay", 50, true)})));
    test::Fault slow;
    slow.delayMs = 200;
    cloud_.fault("api/users/config", slow, 1);
    config_->syncConfig(30);
    // The request has to be out with the first cookie before the account changes, or there would
    // be no late reply to test.
    ASSERT_TRUE(test::pumpUntil([&] { return cloud_.requestCount("api/users/config") == 1; }));
    signIn("sid=other");  // another account now, its sign-in message not yet delivered
    if (cancelFirst) config_->cancelRequests();
    settleAfter(200);
    EXPECT_FALSE(calendarConfig_->cellTaskAutoDelay());
    EXPECT_EQ(SyncConfigService::getLastConfigKeyTs("task_auto_delay"), 0);
    // Not even the pushed 30 is stored, because it is written only along with an accepted reply.
    EXPECT_FALSE(box().contains(SyncConfigService::kLastSyncConfigTimestamp));
    EXPECT_FALSE(config_->syncing());
  }
}

TEST_F(SyncConfigServiceTest, UploadGoesWithTheAccountCookieAndOwesTheLatestValueAfterAFailure) {
  signIn("sid=own");
  cloud_.reply("PUT", "api/users/config/task_auto_delay/true", test::FakeReply::envelope(Json{{"timestamp", 5}}));
  cloud_.reply("PUT", "api/users/config/task_auto_delay/false", test::FakeReply::envelope(Json{{"timestamp", 6}}));
  test::Fault status500;
  status500.status = 500;
  // Fails the first upload only, which leaves "true" owed when the next value comes.
  cloud_.fault("api/users/config/task_auto_delay/true", status500, 1);

  config_->uploadConfig("true");
  ASSERT_TRUE(test::pumpUntil([&] { return !config_->uploading(); }));
  config_->uploadConfig("false");  // the user changed it again while offline
  ASSERT_TRUE(test::pumpUntil([&] { return cloud_.requestCount("api/users/config/task_auto_delay/false") == 1; }));

  const auto sent = cloud_.requestsTo("api/users/config/task_auto_delay/false");
  EXPECT_EQ(sent[0].header("cookie"), "sid=own");
  EXPECT_TRUE(sent[0].header("token").has_value());  // the account's own headers, not the sync cookie

  // Delivered: a reconnection sends nothing more.
  ASSERT_TRUE(test::pumpUntil([&] { return !config_->uploading(); }));
  // uploading() is read straight after the call, without pumping, because an upload that had been
  // started would show at once.
  config_->retryUpload();
  EXPECT_FALSE(config_->uploading());
  EXPECT_EQ(cloud_.requestCount("api/users/config/task_auto_delay/false"), 1u);
  // The superseded "true" went out once and is not sent again.
  EXPECT_EQ(cloud_.requestCount("api/users/config/task_auto_delay/true"), 1u);
}

TEST_F(SyncConfigServiceTest, AFailedUploadIsSentAgainWhenTheConnectionReturns) {
  signIn("sid=own");
  cloud_.reply("PUT", "api/users/config/task_auto_delay/true", test::FakeReply::envelope(Json{{"timestamp", 5}}));
  test::Fault status500;
  status500.status = 500;
  cloud_.fault("api/users/config/task_auto_delay/true", status500, 1);
  config_->uploadConfig("true");
  // uploading() turns false after a failure too; whether the value is still owed shows only in
  // what retryUpload does.
  ASSERT_TRUE(test::pumpUntil([&] { return !config_->uploading(); }));
  EXPECT_EQ(cloud_.requestCount("api/users/config/task_auto_delay/true"), 1u);

  config_->retryUpload();
  ASSERT_TRUE(test::pumpUntil([&] { return !config_->uploading(); }));
  EXPECT_EQ(cloud_.requestCount("api/users/config/task_auto_delay/true"), 2u);

  // Owed to an account that signed out: dropped.
  cloud_.fault("api/users/config/task_auto_delay/true", status500, 1);
  config_->uploadConfig("true");
  ASSERT_TRUE(test::pumpUntil([&] { return !config_->uploading(); }));
  signIn("sid=someone-else");
  config_->retryUpload();
  EXPECT_FALSE(config_->uploading());
  // Three requests in all: the first failure, its retry and the second failure. The retry under
  // the new account adds none.
  EXPECT_EQ(cloud_.requestCount("api/users/config/task_auto_delay/true"), 3u);
}

}  // namespace
}  // namespace moravin
