/*
 * Checks how the history list controller gathers, merges, restores and deletes the saved versions
 * of one calendar day. The fixture registers real calendar data services and a fake sync service,
 * while two lambdas stand in for the cloud's download and delete requests. A test normally seeds a
 * day, sets the scripted answers, opens a controller and calls parseParams before it looks at
 * versions or acts on them. The lambdas call back before they return, so results can be checked
 * straight after each call. Fields of the fixture steer the lambdas and count their calls.
 */
#include "modules/history/controllers/history_list_controller.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "framework/registry.h"
#include "services/auth/sub_account_service.h"
#include "tests/app/services/calendar/data_services_fixture.h"
#include "tests/fakes/fake_sync_service.h"
#include "tests/support/full_disk.h"
#include "res/language/language_service.h"
#include "utils/toast_util.h"

namespace moravin {
namespace {

using Versions = HistoryListController::Versions;

// Builds a version of the one day the tests use. The server time matters to the merge when mdate
// is empty, so most callers leave it at 0.
std::shared_ptr<ItemTable> version(const std::string& content, const std::string& mdate, std::int64_t stime = 0,
                                   std::int64_t uid = 0) {
  auto v = std::make_shared<ItemTable>();
  v->it_unique_id = "zqcal_mdays_20240105";
  v->it_content = content;
  v->it_mdate = mdate;
  v->it_stime = stime;
  v->u_id = uid;
  v->it_bgcolor = "";
  return v;
}

// Keeps the order of the versions, so one comparison checks both the selection and the sorting. A
// version without content shows up as an empty string.
std::vector<std::string> contents(const Versions& versions) {
  std::vector<std::string> out;
  for (const auto& v : versions) out.push_back(v->it_content.value_or(""));
  return out;
}

// The history over real data services; the cloud's two requests are scripted.
class HistoryListControllerTest : public test::DataServicesTest {
 protected:
  void SetUp() override {
    test::DataServicesTest::SetUp();
    auto& r = Registry::instance();
    // The base SetUp must have run first, as it fills items_ and events_. Both are moved into the
    // registry here, so tests reach the data service through this pointer instead.
    items = &r.put(std::move(items_), true);
    r.put(std::move(events_), true);
    sync = &test::FakeSyncService::install();
    r.put(std::make_unique<SubAccountService>(), true);
    items->initCalendarDataService();
  }
  void TearDown() override {
    // Clearing the registry first destroys the registered services and the controller, whose
    // lambdas hold this fixture, while the base fixture is still set up.
    Registry::instance().clear();
    test::DataServicesTest::TearDown();
  }

  // The day of 2024-01-05 saved `n` times, with a version of sub-account 7 slipped in.
  void seedDay() {
    for (const char* text : {"v1", "v2", "v3"}) {
      auto item = items->getItemByDate("2024-01-05");
      item->it_content = text;
      // text[1] is the digit, so "v2" gets 2024-01-05T02:00:00.000000Z and the three saves are an
      // hour apart in rising order.
      item->it_mdate = std::string("2024-01-05T0") + text[1] + ":00:00.000000Z";
      item->u_id = 0;
      items->updateAndSaveItem(item);
    }
    auto item = items->getItemByDate("2024-01-05");
    auto json = nlohmann::ordered_json::parse(*item->it_history);
    // The copy keeps the modification time of its source and differs in account and content only.
    auto foreign = json["history"][1];
    foreign["u_id"] = 7;
    foreign["it_content"] = "other space";
    json["history"].push_back(foreign);
    item->it_history = json.dump();
    // Saved with bHistory off, so the edited JSON is not joined by one more version; the merge
    // test counts exactly three for account 0.
    items->updateAndSaveItem(item, {.bHistory = false});
  }

  // Replaces any controller opened earlier, so a reference from a previous call must not be used
  // afterwards. The scripted fields are read at request time and may change after opening, but
  // signedIn is fixed by copy.
  HistoryListController& open(bool signedIn = true) {
    Registry::instance().remove<HistoryListController>(true);
    return Registry::instance().put(std::make_unique<HistoryListController>(
        [this](const ItemTable&, auto onVersions, auto onError) {
          ++downloads;
          if (downloadFails) {
            onError(0, 17, "broken");
          } else {
            onVersions(server);
          }
        },
        [this](const ItemTable&, auto onDone, auto onError) {
          ++deletions;
          if (deleteFails) {
            onError(0, 9, "");
          } else {
            onDone();
          }
        },
        [signedIn] { return signedIn; }));
  }

  CalendarDataService* items = nullptr;
  test::FakeSyncService* sync = nullptr;
  // Handed over by each download that succeeds; set it before parseParams.
  Versions server;
  bool downloadFails = false;
  bool deleteFails = false;
  int downloads = 0;
  int deletions = 0;
};

TEST_F(HistoryListControllerTest, MergesServerAndLocalVersionsOfThisSubAccount) {
  seedDay();
  server = {version("v2 from the server", "2024-01-05T02:00:00.000000Z"),
            version("newest on the server", "2024-01-06T00:00:00.000000Z")};
  HistoryListController& history = open();
  history.parseParams("zqcal_mdays_20240105");
  EXPECT_EQ(downloads, 1);
  EXPECT_EQ(history.localVersions().size(), 3u) << "the other sub-account's version is left out";
  EXPECT_EQ(history.status(), ApiCallStatus::success);
  // Newest first. The server's 02:00 version and the local v2 share a modification time, so one
  // entry remains, and it has the server's content.
  EXPECT_EQ(contents(history.versions()),
            (std::vector<std::string>{"newest on the server", "v3", "v2 from the server", "v1"}));
}

TEST_F(HistoryListControllerTest, MergeSkipsRepeatsByModificationTextElseServerTime) {
  // "a again" matches "a" because both lack a modification text and have server time 0, and "b
  // again" matches "b" by text. "c" is new: 1704067300 is 100 seconds after 2024-01-01T00:00:00Z,
  // so it sorts ahead of "b", and "a" with time 0 comes last.
  const Versions merged = HistoryListController::merge(
      {version("a", ""), version("b", "2024-01-01T00:00:00.000000Z")},
      {version("a again", "", 0), version("b again", "2024-01-01T00:00:00.000000Z"), version("c", "", 1704067300)});
  EXPECT_EQ(contents(merged), (std::vector<std::string>{"c", "b", "a"}));
}

TEST_F(HistoryListControllerTest, FailedDownloadOrSignedOutShowsTheLocalVersions) {
  seedDay();
  downloadFails = true;
  HistoryListController& failed = open();
  failed.parseParams("zqcal_mdays_20240105");
  EXPECT_EQ(failed.status(), ApiCallStatus::error);
  EXPECT_EQ(contents(failed.versions()), (std::vector<std::string>{"v3", "v2", "v1"}));

  HistoryListController& signedOut = open(false);
  signedOut.parseParams("zqcal_mdays_20240105");
  EXPECT_EQ(downloads, 1) << "signed out, nothing is requested";
  EXPECT_EQ(contents(signedOut.versions()), (std::vector<std::string>{"v3", "v2", "v1"}));

  HistoryListController& empty = open();
  empty.parseParams("zqcal_mdays_20240301");  // a day never written
  // The download is still set to fail, yet a day without an item ends in holding, not error.
  EXPECT_EQ(empty.status(), ApiCallStatus::holding);
  EXPECT_TRUE(empty.versions().empty());
}

TEST_F(HistoryListControllerTest, RestoreWritesTheVersionAndAsksForADataSync) {
  seedDay();
  HistoryListController& history = open();
  history.parseParams("zqcal_mdays_20240105");
  auto old = version("restored text", "2024-01-05T01:00:00.000000Z");
  old->it_bgcolor = "112233";
  ASSERT_TRUE(history.recoverHistory(*old));
  const auto item = items->getItemByDate("2024-01-05");
  EXPECT_EQ(item->it_content, std::optional<std::string>("restored text"));
  EXPECT_EQ(item->it_bgcolor, std::optional<std::string>("112233"));
  EXPECT_TRUE(item->it_mtime.value_or(false));
  EXPECT_NE(item->it_mdate, old->it_mdate) << "stamped now";
  ASSERT_EQ(sync->requests.size(), 1u);
  EXPECT_EQ(sync->requests[0], (test::FakeSyncService::Request{ESyncType::data, true}));
  // The restored state is the newest local version.
  HistoryListController& again = open(false);
  again.parseParams("zqcal_mdays_20240105");
  EXPECT_EQ(contents(again.versions()).front(), "restored text");
}

TEST_F(HistoryListControllerTest, DeleteEmptiesTheLocalHistoryOnlyOnceTheServerConfirmed) {
  seedDay();
  std::vector<bool> results;
  deleteFails = true;
  HistoryListController& history = open();
  history.parseParams("zqcal_mdays_20240105");
  history.deleteHistory([&](bool ok) { results.push_back(ok); });
  EXPECT_FALSE(items->getItemByDate("2024-01-05")->it_history.value_or("").empty()) << "a refusal changes nothing";

  deleteFails = false;
  history.deleteHistory([&](bool ok) { results.push_back(ok); });
  EXPECT_EQ(results, (std::vector<bool>{false, true}));
  EXPECT_EQ(items->getItemByDate("2024-01-05")->it_history, std::optional<std::string>(""));
  EXPECT_EQ(items->getItemByDate("2024-01-05")->it_content, std::optional<std::string>("v3"));

  // Seeds again because the confirmed deletion emptied the history; otherwise the last check would
  // hold without any work by the signed-out path.
  seedDay();
  HistoryListController& signedOut = open(false);
  signedOut.parseParams("zqcal_mdays_20240105");
  signedOut.deleteHistory([&](bool ok) { results.push_back(ok); });
  // The refused and the confirmed deletion make two; the signed-out one adds none.
  EXPECT_EQ(deletions, 2) << "signed out, the server is not asked";
  EXPECT_EQ(results.back(), true);
  EXPECT_EQ(items->getItemByDate("2024-01-05")->it_history, std::optional<std::string>(""));
}

// A local history that cannot be written empty is not reported deleted, signed in (after
// the server's confirmation) or out.
TEST_F(HistoryListControllerTest, ADeletionThatCannotBeWrittenIsNoSuccess) {
  for (const bool signedIn : {true, false}) {
    SCOPED_TRACE(signedIn ? "signed in" : "signed out");
    seedDay();
    HistoryListController& history = open(signedIn);
    history.parseParams("zqcal_mdays_20240105");
    std::vector<bool> results;
    // Puts a known text in the toast, so that the message checked below must come from this
    // deletion and not from the previous round.
    ToastUtil::success("-");
    {
      // The inner scope limits the full disk to the deletion; it is over before the data is
      // reopened.
      test::FullDisk full;
      history.deleteHistory([&](bool ok) { results.push_back(ok); });
    }
    EXPECT_EQ(results, std::vector<bool>{false});
    EXPECT_EQ(ToastUtil::currentText(), LanguageService::tr("saveFailed"));
    // What the disk holds after a restart still has its history.
    Registry::instance().remove<CalendarDataService>(true);
    Registry::instance().remove<CalendarEventService>(true);
    // Fills items_ and events_ anew from what was stored. The old services are removed beforehand,
    // which leaves the items pointer stale until it is set again below.
    reopen();
    Registry::instance().put(std::move(events_), true);
    items = &Registry::instance().put(std::move(items_), true);
    items->initCalendarDataService();
    EXPECT_FALSE(items->getItemByDate("2024-01-05")->it_history.value_or("").empty());
  }
}

}  // namespace
}  // namespace moravin
