/*
 * Plays the native host against the application's method channel: each test sends named calls,
 * then checks the stored boxes, the recorded hooks, the sync requests, the toast and the log.
 * "doTransform" has stored its entries by the time it answers, whereas the "finish" methods may
 * answer before their work is done, so their tests wait for a visible effect first. The toast
 * outlives the call that showed it, so a test that imports twice resets it in between; otherwise
 * the second wait would end on the first toast.
 */
#include "services/channel/channel_util.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "channel_fixture.h"
#include "support/full_disk.h"

namespace moravin {
namespace {

using embedder::MethodResponse;
using embedder::Value;
using test::json;
using ChannelUtilTest = test::ChannelFixture;

// Items are looked up by the it_unique_id inside the value, not by the map key that carried them.
// The bare call sends an empty map, which must still be answered with true.
TEST_F(ChannelUtilTest, DoTransformStoresEachKindAndAnEmptyMapStoresNothing) {
  EXPECT_EQ(host_->call("doTransform").result(), Value(true));
  EXPECT_EQ(HiveDb::itemTable()->length(), 0u);

  // The four items cover the forms of it_mtime: 1 and true are read as true, 0 as false, and a
  // missing key stays unset.
  Value::Map args{
      {"zqcal_a", json({{"it_unique_id", "zqcal_mdays_20240321"}, {"it_content", "one\r\ntwo"}, {"it_mtime", 1}})},
      {"zqcal_b", json({{"it_unique_id", "zqcal_mdays_20240322"}, {"it_mtime", 0}})},
      {"zqcal_c", json({{"it_unique_id", "zqcal_mdays_20240323"}})},
      {"zqcal_d", json({{"it_unique_id", "zqcal_mdays_20240324"}, {"it_mtime", true}})},
      {"eventA", json({{"ev_unique_id", "event-1"}, {"ev_content", "party"}, {"ev_type", 1}})},
      {"eventB", json({{"ev_content", "no id"}})},
      {"account", json({{"u_mid", "m-42"}, {"u_name", "Ann"}})},
      {"settings", json({{"maxRow", 6}})},
      {"other", json({{"x", 1}})},
  };
  const MethodResponse answer = host_->call("doTransform", args);
  ASSERT_EQ(answer.kind(), MethodResponse::Kind::success) << answer.errorMessage();
  EXPECT_EQ(answer.result(), Value(true));

  struct Flag {
    const char* id;
    std::optional<bool> mtime;
  };
  for (const Flag& f : {Flag{"zqcal_mdays_20240321", true}, Flag{"zqcal_mdays_20240322", false},
                        Flag{"zqcal_mdays_20240323", std::nullopt}, Flag{"zqcal_mdays_20240324", true}}) {
    SCOPED_TRACE(f.id);
    auto item = HiveDb::itemTable()->get(f.id);
    ASSERT_NE(item, nullptr);
    // Both sides are optionals, so the missing flag of the third item must stay unset; a stored
    // false would not match.
    EXPECT_EQ(item->it_mtime, f.mtime);
  }
  // The CRLF of the handed-over text is stored as a single LF.
  EXPECT_EQ(itemText("zqcal_mdays_20240321"), "one\ntwo");
  EXPECT_TRUE(items_->mapItem().empty()) << "the hand-over writes the box only";
  ASSERT_NE(HiveDb::eventTable()->get("event-1"), nullptr);
  EXPECT_EQ(HiveDb::eventTable()->length(), 1u) << "an event without id is skipped";
  ASSERT_TRUE(auth_->currentAccount().has_value());
  EXPECT_EQ(auth_->currentAccount()->uMid, "m-42");
  EXPECT_EQ(config_->maxRow(), 6);
}

// Tests both sides of the limit: a text of exactly kWorkerDecodeChars is decoded without the
// worker, one character more goes to it.
TEST_F(ChannelUtilTest, LongValuesAreDecodedOnTheWorkerWithTheSameResult) {
  // Pads the content so the JSON text is exactly `length` characters long.
  auto itemOfLength = [](const std::string& id, std::size_t length) {
    nlohmann::ordered_json j{{"it_unique_id", id}, {"it_content", ""}};
    // The text with empty content is 55 characters long here, so a length of 10240 takes 10185
    // letters. An 'x' needs no JSON escape, so each one adds exactly one character.
    const std::size_t base = j.dump().size();
    j["it_content"] = std::string(length - base, 'x');
    return j.dump();
  };
  const std::string at = itemOfLength("zqcal_mdays_20240401", ChannelUtil::kWorkerDecodeChars);
  const std::string over = itemOfLength("zqcal_mdays_20240402", ChannelUtil::kWorkerDecodeChars + 1);
  // The literal sizes check the padding and also pin the limit, so changing the constant fails
  // here first.
  ASSERT_EQ(at.size(), 10240u);
  ASSERT_EQ(over.size(), 10241u);

  // The counter is static and may already have counted other decodes, so the test compares with
  // this reading instead of zero.
  const std::size_t before = ChannelUtil::backgroundDecodes();
  EXPECT_EQ(host_->call("doTransform", Value::Map{{"zqcal_1", at}}).result(), Value(true));
  EXPECT_EQ(ChannelUtil::backgroundDecodes(), before);
  EXPECT_EQ(host_->call("doTransform", Value::Map{{"zqcal_2", over}}).result(), Value(true));
  EXPECT_EQ(ChannelUtil::backgroundDecodes(), before + 1);
  // The two ids are equally long, so the one extra character lies in the content. The sizes match
  // only if neither text was cut on its way to the box.
  EXPECT_EQ(itemText("zqcal_mdays_20240401").size() + 1, itemText("zqcal_mdays_20240402").size());
}

// Entries are stored one by one with no rollback: what precedes the bad value stays, what follows
// it is not reached.
TEST_F(ChannelUtilTest, ABadValueEndsDoTransformAndKeepsTheEarlierEntries) {
  struct Case {
    const char* name;
    Value bad;
  };
  // The first two are texts that do not hold a JSON object, the third is no text at all, and the
  // last two are objects with a field of the wrong type.
  const Case cases[] = {
      {"not JSON", "{oops"},
      {"not an object", "[1,2]"},
      {"not a text", Value(int64_t{5})},
      {"text key holds a number", json({{"it_unique_id", 7}})},
      {"integer key holds a text", json({{"it_unique_id", "zqcal_mdays_20240502"}, {"u_id", "3"}})},
  };
  // Each case takes two fresh days, 10 and 11 up to 18 and 19, so a record left by an earlier case
  // cannot satisfy or spoil a later check.
  int day = 10;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string first = "zqcal_mdays_202405" + std::to_string(day++);
    const std::string last = "zqcal_mdays_202405" + std::to_string(day++);
    // Keys sort: "a" before "b" before "c".
    const MethodResponse answer =
        host_->call("doTransform", Value::Map{{"zqcal_a", json({{"it_unique_id", first}})},
                                              {"zqcal_b", c.bad},
                                              {"zqcal_c", json({{"it_unique_id", last}})}});
    EXPECT_EQ(answer.kind(), MethodResponse::Kind::error);
    EXPECT_NE(HiveDb::itemTable()->get(first), nullptr);
    EXPECT_EQ(HiveDb::itemTable()->get(last), nullptr);
  }
}

// Without an account the user goes to the login route and the user info is left alone; with one,
// the info is updated and the route is "/".
TEST_F(ChannelUtilTest, FinishTransformReloadsAndRoutesByTheAccount) {
  host_->call("finishTransform");
  waitFor([&] { return !routes_.empty(); });
  EXPECT_EQ(reloads_, 1);
  EXPECT_EQ(userInfoUpdates_, 0);
  EXPECT_EQ(routes_.back(), "/login");

  Account account;
  account.uMid = "m-1";
  account.cookie = "session=s3cr3t-cookie";
  auth_->setCurrentAccount(account);
  // Without this the next wait would end at once on the "/login" recorded above.
  routes_.clear();
  host_->call("finishTransform");
  waitFor([&] { return !routes_.empty(); });
  EXPECT_EQ(reloads_, 2);
  EXPECT_EQ(userInfoUpdates_, 1);
  EXPECT_EQ(routes_.back(), "/");
}

TEST_F(ChannelUtilTest, FinishSyncImportsCountsFailuresAndAnswersWithToastAndSync) {
  // 2024-03-21 09:30 in Shanghai (the tests' zone).
  constexpr std::int64_t kStart = 1710984600000;
  // The text "null" as rRule means no repetition: such an entry becomes a line in its day's item,
  // while one with a real rule is stored as an event.
  const Value::Map batch{
      {"1", json({{"hashCode", "h1"}, {"title", "Standup"}, {"start", kStart}, {"rRule", "null"}})},
      {"2", json({{"hashCode", "h2"}, {"title", 12}})},  // wrong type: fails, the batch goes on
      {"3", json({{"hashCode", "h3"}, {"title", "Gym"}, {"start", kStart}, {"rRule", "FREQ=WEEKLY;BYDAY=TH"}})},
  };
  test::CapturedLog::clear();
  host_->call("finishSyncSysCalendar", batch);
  waitFor([] { return !ToastUtil::currentText().empty(); });
  EXPECT_EQ(ToastUtil::currentKind(), "warn");
  EXPECT_EQ(ToastUtil::currentText(), "2 data imports successfully, and 1 data import failed");
  // The record's hash is kept in the day's text, as an aid tag right before the title.
  EXPECT_NE(itemText("zqcal_mdays_20240321").find("[aid:h1]Standup"), std::string::npos);
  EXPECT_NE(events_->getSysDataByHash("h3"), nullptr);
  // The whole batch asks for one sync, not one per record.
  EXPECT_EQ(sync_->requests, (std::vector<test::FakeSyncService::Request>{{ESyncType::dataEvent, false}}));
  EXPECT_FALSE(test::CapturedLog::contains("Standup")) << "records stay out of the log";

  // The same batch without the bad record but with two events without a title, which are
  // left out: nothing changes, the success toast counts what is stored.
  ToastUtil::init(nullptr);
  sync_->requests.clear();
  const std::size_t eventsBefore = events_->getAllEvents(true).size();
  host_->call("finishSyncSysCalendar",
              Value::Map{{"1", batch.at("1")},
                         {"3", batch.at("3")},
                         {"4", json({{"hashCode", "h4"}, {"title", "  "}, {"start", kStart}, {"rRule", "null"}})},
                         {"5", json({{"hashCode", "h5"}, {"start", kStart}, {"rRule", "FREQ=DAILY"}})}});
  waitFor([] { return ToastUtil::currentKind() == "success"; });
  // The untitled entries count neither as imported nor as failed. The records h1 and h3 are
  // already there and still count, which gives 2.
  EXPECT_EQ(ToastUtil::currentText(), "Successfully import 2 data");
  EXPECT_EQ(sync_->requests.size(), 1u);
  EXPECT_EQ(events_->getSysDataByHash("h5"), nullptr) << "a repeating event without a title is left out";
  // Importing h3 again finds the series by its hash and adds no second event.
  EXPECT_EQ(events_->getAllEvents(true).size(), eventsBefore);
}

// An import walks its batch in stretches of limited time. Taken one entry per main-loop
// turn, the batch stores what one stretch stores: every line of a busy day in order, every
// series; and the loop turns (drawing, input) while the batch is half stored.
TEST_F(ChannelUtilTest, AnImportInSlicesStoresWhatOneWalkStoresWhileTheLoopTurns) {
  constexpr int kOneOff = 30;
  constexpr int kSeries = 5;
  // 2024-03-21 and 2024-03-22, 09:30 in Shanghai (the tests' zone).
  constexpr std::int64_t kDay1 = 1710984600000;
  constexpr std::int64_t kDay2 = kDay1 + 86'400'000;
  // Two-digit keys make the map's text order the numeric one ("02" before "10"). Starts lie a
  // minute apart, so the last entry, n = 34, begins at 10:04 and stays on the same day.
  auto batchOn = [&](char tag, std::int64_t start) {
    Value::Map batch;
    for (int n = 0; n < kOneOff + kSeries; ++n) {
      const bool series = n >= kOneOff;
      batch.emplace(fmt::format("{:02d}", n),
                    json({{"hashCode", fmt::format("{}{:02d}", tag, n)},
                          {"title", fmt::format("Meeting {}", n)},
                          {"start", start + n * 60'000},
                          {"rRule", series ? "FREQ=WEEKLY;BYDAY=TH" : "null"}}));
    }
    return batch;
  };
  struct Run {
    const char* name;
    unsigned sliceMs;
    char tag;
    std::int64_t start;
    const char* item;
  };
  // A budget of 60'000 ms lets the whole batch pass in one stretch; 0 ends the stretch after each
  // entry. Separate letters and days keep the second run from meeting the first run's records.
  const Run kRuns[] = {{"one walk", 60'000, 'a', kDay1, "zqcal_mdays_20240321"},
                       {"an entry per turn", 0, 'b', kDay2, "zqcal_mdays_20240322"}};
  std::vector<std::string> texts;
  for (const Run& run : kRuns) {
    SCOPED_TRACE(run.name);
    ChannelUtil::Hooks hooks;
    hooks.walkSliceMs = run.sliceMs;
    // Installing again replaces the fixture's hooks; only the slice length is set for this run.
    ChannelUtil::initChannelUtil(messenger_, hooks);
    ToastUtil::init(nullptr);
    host_->call("finishSyncSysCalendar", batchOn(run.tag, run.start));
    // Counts the one-off lines in the day's item. Series are stored as events, so the count ends
    // at 30, not 35; an absent item counts as 0.
    auto storedLines = [&] {
      const std::string text = itemText(run.item);
      int lines = 0;
      for (std::size_t at = text.find("Meeting"); at != std::string::npos; at = text.find("Meeting", at + 1)) ++lines;
      return lines;
    };
    bool sawHalf = false;
    // The condition is evaluated between loop turns and so samples the batch on its way. One walk
    // may show only 0 or 30 lines; the sliced run must be caught at least once with 1 to 29.
    waitFor([&] {
      const int lines = storedLines();
      sawHalf = sawHalf || (lines > 0 && lines < kOneOff);
      return ToastUtil::currentKind() == "success";
    });
    EXPECT_EQ(ToastUtil::currentText(), fmt::format("Successfully import {} data", kOneOff + kSeries));
    EXPECT_EQ(sawHalf, run.sliceMs == 0);
    for (int n = kOneOff; n < kOneOff + kSeries; ++n) {
      EXPECT_NE(events_->getSysDataByHash(fmt::format("{}{:02d}", run.tag, n)), nullptr) << n;
    }
    // The day's text without the run's own hash letter, the lines' random ids and their
    // time stamps (the two runs may save in different seconds).
    std::string text = itemText(run.item);
    // "[aid:" has five characters, so at + 5 is the run's letter: "[aid:a07]" becomes "[aid:07]".
    // That no longer matches, so the search can go on from the same place.
    for (std::size_t at = text.find(std::string("[aid:") + run.tag); at != std::string::npos;
         at = text.find(std::string("[aid:") + run.tag, at)) {
      text.erase(at + 5, 1);
    }
    for (const char* token : {"[id:", "[tsp:"}) {
      for (std::size_t at = text.find(token); at != std::string::npos; at = text.find(token, at)) {
        // Removes the whole tag with its closing bracket; the search then resumes where the tag
        // stood.
        text.erase(at, text.find(']', at) + 1 - at);
      }
    }
    EXPECT_EQ(storedLines(), kOneOff);
    texts.push_back(text);
  }
  // Both runs use the same titles and times of day, so the trimmed texts must be equal, including
  // the order of the lines.
  EXPECT_EQ(texts[0], texts[1]);
}

// The import's records reach the disk in one write per box when its stretch ends: when
// that write fails, they count as failed, not as imported, the lists no longer show them,
// and the same import once the disk has room stores them.
TEST_F(ChannelUtilTest, AnImportThatCannotBeWrittenIsCountedAsFailedAndImportsLater) {
  constexpr std::int64_t kStart = 1710984600000;
  const Value::Map batch{
      {"1", json({{"hashCode", "h1"}, {"title", "Standup"}, {"start", kStart}, {"rRule", "null"}})},
      {"2", json({{"hashCode", "h2"}, {"title", "Lunch"}, {"start", kStart}, {"rRule", "null"}})},
      {"3", json({{"hashCode", "h3"}, {"title", "Gym"}, {"start", kStart}, {"rRule", "FREQ=WEEKLY;BYDAY=TH"}})},
  };
  {
    // The wait belongs inside this block: the write is deferred and must happen while the disk is
    // still full.
    test::FullDisk full;
    host_->call("finishSyncSysCalendar", batch);
    waitFor([] { return !ToastUtil::currentText().empty(); });
  }
  EXPECT_EQ(ToastUtil::currentKind(), "warn");
  EXPECT_EQ(ToastUtil::currentText(), "0 data imports successfully, and 3 data import failed");
  EXPECT_TRUE(sync_->requests.empty()) << "nothing stored, nothing to upload";
  EXPECT_EQ(items_->getItemByDate("2024-03-21")->it_content, std::nullopt) << "the grid shows what the disk holds";
  EXPECT_EQ(events_->getSysDataByHash("h3"), nullptr);

  ToastUtil::init(nullptr);
  // The hashes are the same as before, so a trace left by the failed attempt could make these
  // records pass as already stored.
  host_->call("finishSyncSysCalendar", batch);
  waitFor([] { return !ToastUtil::currentText().empty(); });
  EXPECT_EQ(ToastUtil::currentText(), "Successfully import 3 data");
  const std::string day = itemText("zqcal_mdays_20240321");
  EXPECT_NE(day.find("Standup"), std::string::npos) << day;
  EXPECT_NE(day.find("Lunch"), std::string::npos) << day;
  ASSERT_NE(events_->getSysDataByHash("h3"), nullptr);
  // Takes the id from the service's list and looks it up in the box, so memory and disk must agree
  // on the series.
  EXPECT_NE(HiveDb::eventTable()->get(*events_->getSysDataByHash("h3")->ev_unique_id), nullptr);
}

TEST_F(ChannelUtilTest, EmptyBatchesOfBothForms) {
  // An empty batch shows no toast to wait for, so the number of finished walks marks the end.
  const std::size_t before = ChannelUtil::walksFinished();
  host_->call("finishSyncSysCalendar");
  host_->call("finishSyncSysCalendarIOS");
  // The identifier form asks for one sync even when empty; nothing else happens once both
  // batches were walked to their end.
  waitFor([&] { return ChannelUtil::walksFinished() == before + 2; });
  EXPECT_EQ(sync_->requests.size(), 1u);
  EXPECT_EQ(ToastUtil::currentText(), "");
}

// This form names its fields eventIdentifier and startDate, and without a rule the entry becomes a
// line of its day. The identifier contains ':' and ']', the characters that delimit the tags in
// the day's text, and the title must still be found there.
TEST_F(ChannelUtilTest, IdentifierFormImportsAndSyncsTwice) {
  constexpr std::int64_t kStart = 1710984600000;
  host_->call("finishSyncSysCalendarIOS",
              Value::Map{{"k", json({{"eventIdentifier", "E:1]"}, {"title", "Call"}, {"startDate", kStart}})}});
  waitFor([] { return ToastUtil::currentKind() == "success"; });
  EXPECT_EQ(ToastUtil::currentText(), "Successfully import 1 data");
  EXPECT_EQ(sync_->requests.size(), 2u);
  EXPECT_NE(itemText("zqcal_mdays_20240321").find("Call"), std::string::npos);
}

TEST_F(ChannelUtilTest, NoGrantedWarnsAndUnknownMethodsAreNotAnswered) {
  host_->call("finishSyncSysCalendarNoGranted", Value::Map{{"why", "denied"}});
  waitFor([] { return ToastUtil::currentKind() == "warn"; });
  EXPECT_EQ(ToastUtil::currentText(), LanguageService::tr("syncSysCalendarNoGranted"));
  // The host's call() also returns notImplemented when no answer came, but it has then already
  // failed the test, so this checks a real reply.
  EXPECT_EQ(host_->call("noSuchMethod").kind(), MethodResponse::Kind::notImplemented);
}

TEST_F(ChannelUtilTest, OutgoingAnswers) {
  // Each variable starts with a value other than the expected one, so a callback that did not run
  // is noticed. The checks follow without pumping the loop: the callbacks must run before the
  // calls return.
  int imported = -1;
  bool permission = true;
  std::string channel;
  ChannelUtil::syncSysCalendar([&](int r) { imported = r; });
  ChannelUtil::checkNotificationPermission([&](bool r) { permission = r; });
  ChannelUtil::getChannel([&](std::string r) { channel = std::move(r); });
  EXPECT_EQ(imported, 0);
  EXPECT_FALSE(permission);
  EXPECT_EQ(channel, "linux");
  ASSERT_TRUE(test::pumpUntil([&] { return !host_->asked.empty(); }));
  EXPECT_EQ(host_->asked, std::vector<std::string>{"syncSysCalendar"}) << "only the import asks the host";
}

TEST_F(ChannelUtilTest, TheAccountHandOverNeverReachesTheLog) {
  test::CapturedLog::clear();
  host_->call("doTransform",
              Value::Map{{"account", json({{"u_mid", "m-7"}, {"cookie", "session=top-secret-cookie"}})}});
  EXPECT_FALSE(test::CapturedLog::contains("top-secret-cookie"));
  // Shows that the call was logged and captured, without which the check for the missing cookie
  // would prove nothing.
  EXPECT_TRUE(test::CapturedLog::contains("doTransform: 1 entries"));
}

}  // namespace
}  // namespace moravin
