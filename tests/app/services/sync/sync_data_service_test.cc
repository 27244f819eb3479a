// The day-item engine against the fake peer: which days go down and up, merges of both
// sides, pages of 300, the count checks, confirmations of what was sent only, group
// sub-accounts, and transport faults on a later page followed by a clean run.
#include "services/sync/sync_data_service.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>

#include "storage/hive_db/frame_codec.h"
#include "support/file_size_limit.h"
#include "sync_engine_fixture.h"

namespace moravin {
namespace {

using Json = nlohmann::ordered_json;
using Skew = test::FakeSyncPeer::Skew;

// Adds to the shared fixture the end-state check that many of these tests finish with. It compares
// the device only with the peer's records for "ann", so it has no meaning for another account.
class SyncDataServiceTest : public test::SyncEngineFixture {
 protected:
  // Every day of the device equals the peer's copy and none is left modified.
  void expectConverged() {
    // The loop below walks only the device's days and would not notice one that exists on the peer
    // alone; equal sizes rule that out. A day deliberately left unsent also breaks this equality.
    EXPECT_EQ(items_->getAllSubsItems().size(), peer_->recordCount("ann", "data"));
    for (const auto& item : items_->getAllSubsItems()) {
      SCOPED_TRACE(*item->it_unique_id);
      EXPECT_FALSE(item->it_mtime.value_or(false));
      // The day is looked up by id and sub-account together, because two sub-accounts can hold the
      // same day id. A day without a sub-account counts as sub-account 0.
      EXPECT_EQ(serverContent(*item->it_unique_id, item->u_id.value_or(0)), item->it_content.value_or(""));
    }
  }
};

// Collects ids into a set so that a comparison does not depend on the order of records in a page.
// Repeated ids collapse into one, so a caller that cares about the number of records has to check
// the page size as well.
std::set<std::string> idsOf(const std::vector<Json>& records) {
  std::set<std::string> out;
  for (const Json& r : records) out.insert(r["sUniqueID"].get<std::string>());
  return out;
}

TEST_F(SyncDataServiceTest, EachDayGoesTheWayItsTimesAndFlagSay) {
  // serverDay returns the time the peer gave the day, and the local copies below are placed
  // relative to it.
  const std::int64_t same = serverDay(dayId(1), "- same");        // local copy at the same time
  const std::int64_t newer = serverDay(dayId(2), "- server newer");  // local copy older
  const std::int64_t older = serverDay(dayId(3), "- server older");  // local copy newer
  serverDay(dayId(4), "- from the server");                      // local copy modified
  serverDay(dayId(5), "- only on the server");
  localDay(dayId(1), "- same", same, false);
  // One less than the peer's time is enough to make the local copy the older one, so day 2 comes
  // down. Day 3, at 100 above the peer's time, goes up although it is not marked as modified.
  localDay(dayId(2), "- old here", newer - 1, false);
  localDay(dayId(3), "- newer here", older + 100, false);
  localDay(dayId(4), "- edited here", 0, true);
  localDay(dayId(6), "- never synced, not marked", 0, false);
  // Read before the run, because the upload itself moves the peer's clock and the two values must
  // be told apart at the end.
  const std::int64_t indexTime = peer_->clock("ann");

  const SyncResult result = runSync(ESyncType::data);

  EXPECT_EQ(result.error, ESyncError::success);
  // Each key is the day id followed by the sub-account, here 0. The nested vectors also fix the
  // paging and order: one request with three keys. Day 1 is absent because its times are equal.
  EXPECT_EQ(downloadedKeys(), (std::vector<std::vector<std::string>>{
                                  {dayId(2) + "-0", dayId(4) + "-0", dayId(5) + "-0"}}));
  ASSERT_EQ(uploadedRecords().size(), 1u);
  EXPECT_EQ(idsOf(uploadedRecords()[0]), (std::set<std::string>{dayId(3), dayId(4)}));
  // Days 2, 4 and 5 come down and days 3 and 4 go up. Day 4 is merged, so it counts in both
  // directions.
  EXPECT_EQ(result.downloadCount(), 3);
  EXPECT_EQ(result.uploadCount(), 2);
  // The modified day took the server's lines and kept its own, and went up merged in
  // the same run.
  const std::string merged = day(dayId(4))->it_content.value_or("");
  EXPECT_NE(merged.find("edited here"), std::string::npos);
  EXPECT_NE(merged.find("from the server"), std::string::npos);
  EXPECT_EQ(serverContent(dayId(4)), merged);
  EXPECT_EQ(day(dayId(2))->it_content, "- server newer");
  EXPECT_EQ(serverContent(dayId(6)), "<none>");
  EXPECT_EQ(day(dayId(6))->it_content, "- never synced, not marked");
  // The index's own timestamp is kept, not the later one of the upload reply.
  EXPECT_EQ(stored("last_sync_data_timestamp"), indexTime);
  EXPECT_LT(indexTime, peer_->clock("ann"));

  // The next run gets its own upload back in the index at equal times: nothing moves.
  cloud_.clearRequests();
  const SyncResult again = runSync(ESyncType::data);
  EXPECT_EQ(again.error, ESyncError::success);
  EXPECT_EQ(again.downloadCount() + again.uploadCount(), 0);
  EXPECT_EQ(cloud_.requestCount("api/data/v2/download") + cloud_.requestCount("api/data/v1/upload"), 0u);
}

TEST_F(SyncDataServiceTest, NothingToDoStillStoresTheIndexTimestamp) {
  // Starts from 0 so that the value checked at the end can only have been written by this run.
  store("last_sync_data_timestamp", 0);
  peer_->putConfig("ann", "x", 1);  // the clock moves without a day item
  const SyncResult result = runSync(ESyncType::data);
  EXPECT_EQ(result.error, ESyncError::success);
  EXPECT_EQ(result.lastDownloadCount, 0);
  EXPECT_EQ(result.lastUploadCount, 0);
  EXPECT_EQ(stored("last_sync_data_timestamp"), peer_->clock("ann"));
}

TEST_F(SyncDataServiceTest, ManyDaysTravelInPagesOf300) {
  // 301 is one more than a page holds, so each direction needs a page of 300 and a page of 1. The
  // ids 0 to 300 and 400 to 700 do not overlap, which keeps merges out of the counts.
  for (int n = 0; n < 301; ++n) serverDay(dayId(n), "- down " + std::to_string(n));
  for (int n = 400; n < 701; ++n) localDay(dayId(n), "- up " + std::to_string(n), 0, true);

  const SyncResult result = runSync(ESyncType::data);

  EXPECT_EQ(result.error, ESyncError::success);
  const auto keys = downloadedKeys();
  ASSERT_EQ(keys.size(), 2u);
  EXPECT_EQ(keys[0].size(), 300u);
  EXPECT_EQ(keys[1].size(), 1u);
  const auto uploads = uploadedRecords();
  ASSERT_EQ(uploads.size(), 2u);
  EXPECT_EQ(uploads[0].size(), 300u);
  EXPECT_EQ(uploads[1].size(), 1u);
  EXPECT_EQ(result.downloadCount(), 301);
  EXPECT_EQ(result.uploadCount(), 301);
  expectConverged();
}

// 300 days of about 60 KB each would make one page over the service's 16 MiB cap: they
// go up in pages that stay under it, a day larger than the cap alone, and all of them
// arrive. The cap is lowered to 64 KiB, so days of 2 KB show it.
TEST_F(SyncDataServiceTest, BigDaysGoUpInPagesUnderTheServicesCap) {
  constexpr std::size_t kEnvelope = 1024;  // the body's members besides the records
  // The run below uses a lowered cap, so it says nothing about the real constant. This line checks
  // at compile time that a full page plus the other body members stays under 16 MiB.
  static_assert(SyncEngineBase::kMaxPageBytes + kEnvelope < (std::size_t{16} << 20));
  constexpr std::size_t kCap = 64u << 10;
  dataEngine_->setMaxPageBytesForTest(kCap);
  const std::string line = "- " + std::string(2'000, 'x');
  for (int n = 0; n < 300; ++n) localDay(dayId(n), line + std::to_string(n), 0, true);
  const std::string huge = dayId(300);
  // The content alone is already longer than the cap, so this day cannot fit under it on any page.
  localDay(huge, "- " + std::string(kCap, 'y'), 0, true);

  const SyncResult result = runSync(ESyncType::data);

  EXPECT_EQ(result.error, ESyncError::success);
  const auto requests = cloud_.requestsTo("api/data/v1/upload");
  const auto pages = uploadedRecords();
  // The loop below pairs each parsed page with the raw request of the same index, which needs both
  // lists to be of equal length.
  ASSERT_EQ(requests.size(), pages.size());
  // 300 days of just over 2,000 bytes come to more than 600,000 bytes, over nine times the cap of
  // 65,536, so at least ten pages are needed. Paging by count alone would give two.
  ASSERT_GE(pages.size(), 10u);
  for (std::size_t page = 0; page < pages.size(); ++page) {
    SCOPED_TRACE(page);
    // The oversized day is exempt from the size limit but must travel alone, so that it does not
    // drag other days into a page that is too large.
    if (idsOf(pages[page]).count(huge) == 1) {
      EXPECT_EQ(pages[page].size(), 1u);
    } else {
      EXPECT_LT(requests[page].body.size(), kCap + kEnvelope);
    }
  }
  EXPECT_EQ(result.uploadCount(), 301);
  expectConverged();
}

TEST_F(SyncDataServiceTest, UploadRecordsCarryTheWireMembersInOrder) {
  auto item = localDay(dayId(1), "- a & b %", 7, true, 0);
  item->it_bgcolor = "ff0000";
  item->it_appinfo = "{\"k\":\"v w\"}";
  item->pj_id = 9;
  // The members above were set after localDay had returned, so the item is saved again before the
  // run.
  items_->updateAndSaveItem(item);
  ASSERT_EQ(runSync(ESyncType::data).error, ESyncError::success);

  const auto requests = cloud_.requestsTo("api/data/v1/upload");
  ASSERT_EQ(requests.size(), 1u);
  const Json body = requests[0].json();
  EXPECT_EQ(body["notification"], "server2");
  EXPECT_EQ(body["version"].get<std::string>().rfind("linux-", 0), 0u);
  // The elements of jdata are strings that hold JSON text, so a record needs a second parse. The
  // ordered JSON type keeps the members in the order they were sent, which the list below relies
  // on.
  const Json sent = Json::parse(body["jdata"][0].get<std::string>());
  std::vector<std::string> members;
  for (auto it = sent.begin(); it != sent.end(); ++it) members.push_back(it.key());
  EXPECT_EQ(members, (std::vector<std::string>{"sDeviceID", "uType", "sUniqueID", "s_account_id", "lnItemId",
                                               "lnUserId", "lnProjectId", "sContent", "sBgColor", "sAppInfo",
                                               "sCDate", "sMDate", "nSTime"}));
  EXPECT_EQ(sent["sContent"], UrlGlobal::encodeUrl("- a & b %"));
  EXPECT_EQ(sent["sAppInfo"], UrlGlobal::encodeUrl("{\"k\":\"v w\"}"));
  EXPECT_EQ(sent["sMDate"], item->it_mdate.value());  // dates go up as they are
  EXPECT_EQ(sent["lnProjectId"], 9);
  EXPECT_FALSE(sent["sDeviceID"].get<std::string>().empty());
  // The confirmation wrote the server's time and cleared the flag.
  EXPECT_EQ(day(dayId(1))->it_stime, peer_->dayItem("ann", dayId(1))["nSTime"]);
  // The fallback is true, so a missing flag fails the check instead of passing for a cleared one.
  EXPECT_FALSE(day(dayId(1))->it_mtime.value_or(true));
}

// Two days to download and two to upload; the reply lists are altered.
TEST_F(SyncDataServiceTest, ReplyCountsAreChecked) {
  struct Case {
    const char* name;
    const char* path;
    Skew skew;
    ESyncError outcome;
    bool uploaded;  // an upload request was sent
  };
  // A missing entry ends the run with a count error, while extra or repeated entries are
  // tolerated. The failing download cases expect no upload request, because uploading starts only
  // after the downloads have succeeded.
  const Case cases[] = {
      {"a download entry missing", "api/data/v2/download", Skew::fewer, ESyncError::downloadCountDiff, false},
      {"an extra download entry", "api/data/v2/download", Skew::extra, ESyncError::success, true},
      {"a download entry twice", "api/data/v2/download", Skew::duplicate, ESyncError::success, true},
      {"text among the download entries", "api/data/v2/download", Skew::garbage, ESyncError::serverError, false},
      {"a download reply without list", "api/data/v2/download", Skew::noList, ESyncError::serverError, false},
      {"a confirmation missing", "api/data/v1/upload", Skew::fewer, ESyncError::uploadCountDiff, true},
      {"a confirmation twice", "api/data/v1/upload", Skew::duplicate, ESyncError::success, true},
      {"an upload reply without list", "api/data/v1/upload", Skew::noList, ESyncError::serverError, true},
  };
  int round = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ++round;
    cloud_.clearRequests();
    // Every round uses ids of its own, for example 301 to 304 in round 3, so days synced in an
    // earlier round cannot affect the counts.
    serverDay(dayId(100 * round + 1), "- down a");
    serverDay(dayId(100 * round + 2), "- down b");
    localDay(dayId(100 * round + 3), "- up a", 0, true);
    localDay(dayId(100 * round + 4), "- up b", 0, true);
    const std::int64_t before = stored("last_sync_data_timestamp");
    peer_->skew(c.path, c.skew);

    const SyncResult result = runSync(ESyncType::data);

    EXPECT_EQ(result.error, c.outcome);
    EXPECT_EQ(cloud_.requestCount("api/data/v1/upload") > 0, c.uploaded);
    if (c.outcome == ESyncError::success) {
      // The two new server days moved the peer's clock, so a successful run must store a larger
      // time. A failed run leaves the old one.
      EXPECT_GT(stored("last_sync_data_timestamp"), before);
    } else {
      EXPECT_EQ(stored("last_sync_data_timestamp"), before);
    }
    if (c.skew == Skew::fewer && c.outcome == ESyncError::uploadCountDiff) {
      // The confirmed record keeps its cleared flag; the other stays marked.
      const int cleared = (day(dayId(100 * round + 3))->it_mtime.value_or(true) ? 0 : 1) +
                          (day(dayId(100 * round + 4))->it_mtime.value_or(true) ? 0 : 1);
      EXPECT_EQ(cleared, 1);
    }
    // Whatever went wrong, a clean run converges.
    EXPECT_EQ(runSync(ESyncType::data).error, ESyncError::success);
    expectConverged();
  }
}

TEST_F(SyncDataServiceTest, AnEditSavedWhileItsUploadIsUnderWayGoesUpNextRun) {
  localDay(dayId(1), "- first", 0, true);
  test::Fault hold;
  hold.hold = true;
  cloud_.fault("api/data/v1/upload", hold, 1);
  // The run is started without waiting for its end, because the edit has to happen in the middle
  // of it.
  sync_->needSync(ESyncType::data, true);
  // Once the request is held its body is fixed. An edit made before this point could still be part
  // of the same upload.
  ASSERT_TRUE(test::pumpUntil([&] { return cloud_.heldCount("api/data/v1/upload") == 1; }));

  // The edit is made on a copy and then saved, so the object day() returned is not changed in
  // place.
  auto edited = std::make_shared<ItemTable>(*day(dayId(1)));
  edited->it_content = "- first\n- second";
  edited->it_mdate = "2024-03-20 10:00:00";
  edited->it_mtime = true;
  items_->updateAndSaveItem(edited);
  cloud_.release();
  ASSERT_TRUE(waitForCompletions(1));
  EXPECT_EQ(completions().back().error, ESyncError::success);

  // The reply's time is taken, but the edit stays marked.
  EXPECT_EQ(day(dayId(1))->it_stime, peer_->dayItem("ann", dayId(1))["nSTime"]);
  // If the confirmation cleared this flag, the day would stand at the server's time and unmarked.
  // The next run would find nothing to send and the second line would never go up.
  EXPECT_TRUE(day(dayId(1))->it_mtime.value_or(false));
  EXPECT_EQ(serverContent(dayId(1)), "- first");

  EXPECT_EQ(runSync(ESyncType::data).error, ESyncError::success);
  EXPECT_EQ(serverContent(dayId(1)), "- first\n- second");
  expectConverged();
}

TEST_F(SyncDataServiceTest, AMergedDayStaysMarkedWhenItsUploadFails) {
  serverDay(dayId(1), "- theirs");
  localDay(dayId(1), "- mine", 0, true);
  test::Fault status500;
  status500.status = 500;
  cloud_.fault("api/data/v1/upload", status500, 1);

  EXPECT_EQ(runSync(ESyncType::data).error, ESyncError::serverError);
  const auto merged = day(dayId(1));
  EXPECT_NE(merged->it_content.value_or("").find("mine"), std::string::npos);
  // The merged text exists only on the device at this point. The flag is what makes the next run
  // send it.
  EXPECT_TRUE(merged->it_mtime.value_or(false));

  // A download that adds nothing to the server's text leaves nothing to send.
  serverDay(dayId(2), "- same\n- lines");
  localDay(dayId(2), "- same", 0, true);
  EXPECT_EQ(runSync(ESyncType::data).error, ESyncError::success);
  // The run above also sends day 1, whose upload failed before.
  EXPECT_NE(serverContent(dayId(1)).find("mine"), std::string::npos);
  expectConverged();
}

TEST_F(SyncDataServiceTest, SubAccountsOfOneDayStayApart) {
  serverDay(dayId(1), "- group three, from the server", 3);
  localDay(dayId(1), "- default space", 0, true);
  localDay(dayId(1), "- group three, here", 0, true, 3);

  const SyncResult result = runSync(ESyncType::data);

  EXPECT_EQ(result.error, ESyncError::success);
  // Only sub-account 3 has a copy on the server, so only its key is requested. Both local days are
  // marked, so both go up: the default one as it is and the group's after its merge.
  EXPECT_EQ(downloadedKeys(), (std::vector<std::vector<std::string>>{{dayId(1) + "-3"}}));
  EXPECT_EQ(result.uploadCount(), 2);
  EXPECT_EQ(serverContent(dayId(1), 0), "- default space");
  EXPECT_NE(serverContent(dayId(1), 3).find("here"), std::string::npos);
  EXPECT_NE(serverContent(dayId(1), 3).find("from the server"), std::string::npos);
  EXPECT_EQ(day(dayId(1), 0)->it_content, "- default space");
  expectConverged();
}

TEST_F(SyncDataServiceTest, AFaultOnALaterPageEndsThePartAndTheNextRunConverges) {
  // The first callback prepares 301 days for one direction, so that there is a second page with a
  // single day. The second looks at what the first page left behind, and the last checks the state
  // after the clean run.
  runFaultTable({ESyncType::data, "last_sync_data_timestamp", "api/data/v2/download", "api/data/v1/upload",
                 [this](int round, bool download) {
                   for (int n = 0; n < 301; ++n) {
                     // Steps of 1000 keep the rounds apart: round 2 uses ids 2000 to 2300.
                     const std::string id = dayId(1000 * round + n);
                     if (download) {
                       serverDay(id, "- down " + std::to_string(n));
                     } else {
                       localDay(id, "- up " + std::to_string(n), 0, true);
                     }
                   }
                 },
                 [this](int round, bool download) {
                   const std::string first = dayId(1000 * round);
                   if (download) {
                     // The first day belongs to the page that went through before the fault, so it
                     // must be kept: stored on the device after a download, or with its flag
                     // cleared after an upload.
                     EXPECT_NE(day(first), nullptr);
                   } else {
                     EXPECT_FALSE(day(first)->it_mtime.value_or(true));
                   }
                 },
                 [this] { expectConverged(); }});
}

TEST_F(SyncDataServiceTest, APageTheDiskRefusesIsNotCountedAndReachesTheDiskWithTheNextWrite) {
  for (int n = 0; n < 301; ++n) serverDay(dayId(n), "- down " + std::to_string(n));
  const std::filesystem::path box = home_.documentsDir() / "Moravin" / "item_table.box";
  // The keys stored in the box file (read as a restart would).
  auto keysOnDisk = [&box] {
    std::ifstream in(box, std::ios::binary);
    const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    std::set<std::string> keys;
    for (const auto& frame : FrameCodec::scan(bytes.data(), bytes.size()).frames) {
      if (!frame.deleted) keys.insert(frame.key.toString());
    }
    return keys;
  };
  const std::int64_t before = stored("last_sync_data_timestamp");

  SyncResult refused;
  {
    // The limit lasts only for this block, so the second run can write again. The result is
    // declared outside to outlive it.
    test::FileSizeLimit limit(std::filesystem::file_size(box) + 1024);  // far less than a page
    refused = runSync(ESyncType::data);
  }
  EXPECT_EQ(refused.error, ESyncError::serverError);
  EXPECT_EQ(stored("last_sync_data_timestamp"), before);
  // 301 days would take two download requests, so a single one shows that the run stopped after
  // the refused page.
  EXPECT_EQ(downloadedKeys().size(), 1u) << "no page after one the disk refused";
  // The refused write must not leave even a few of the page's days in the file.
  EXPECT_TRUE(keysOnDisk().empty());

  // The refused page's days stayed in memory and go to the disk with the next page.
  EXPECT_EQ(runSync(ESyncType::data).error, ESyncError::success);
  EXPECT_EQ(stored("last_sync_data_timestamp"), peer_->clock("ann"));
  expectConverged();
  EXPECT_EQ(keysOnDisk().size(), 301u);
}

TEST_F(SyncDataServiceTest, ARunEndedBySignOutWritesNothingLate) {
  for (const char* path : {"api/data/v2/download", "api/data/v1/upload"}) {
    SCOPED_TRACE(path);
    const bool download = std::string(path).find("download") != std::string::npos;
    const std::string id = dayId(download ? 1 : 2);
    if (download) {
      serverDay(id, "- theirs");
    } else {
      localDay(id, "- mine", 0, true);
    }
    // The previous pass ended with a sign-out, so each pass signs in anew.
    signIn("sid=ann");
    test::Fault hold;
    hold.hold = true;
    cloud_.fault(path, hold, 1);
    // Completions add up over both passes, so each pass compares against the count at its start.
    const std::size_t before = completions().size();
    sync_->needSync(ESyncType::data, true);
    ASSERT_TRUE(test::pumpUntil([&] { return cloud_.heldCount(path) == 1; }));
    auth_->logout();
    // The completion has to arrive while the reply is still held, which shows that the sign-out
    // ends the run and not the reply.
    ASSERT_TRUE(waitForCompletions(before + 1));
    // Lets the late reply arrive and gives its handling time to run. Without these two steps the
    // checks below would pass before anything could be written late.
    cloud_.release();
    settle();

    EXPECT_EQ(completions().size(), before + 1);
    if (download) {
      EXPECT_EQ(day(id), nullptr);
    } else {
      // An unconfirmed upload keeps time 0 and its flag, so the day is still due to be sent.
      EXPECT_EQ(day(id)->it_stime, 0);
      EXPECT_TRUE(day(id)->it_mtime.value_or(false));
    }
    EXPECT_EQ(stored("last_sync_data_timestamp"), 0);
  }
}

}  // namespace
}  // namespace moravin
