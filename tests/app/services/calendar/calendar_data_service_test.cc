/*
 * Tests the day items from save to restart: items enter by local save, download or automatic
 * delay, and the tests compare the service's lists with the records in the Hive box. An item is
 * listed by day id for the current sub-account, by day id plus uid for all of them, and boxed
 * under day id, owner and uid. A restart is played by reopen() followed by
 * initCalendarDataService(), in that order. The fixture's account_, context_ and clock_ steer who
 * is signed in, the sort setting and today's date.
 */
#include "services/calendar/calendar_data_service.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "data_services_fixture.h"
#include "tests/support/full_disk.h"
#include "services/calendar/usermodel/json_fields.h"
#include "utils/markdown/mark_down.h"

namespace moravin::test {
namespace {

using Json = nlohmann::ordered_json;

// The defaults describe an item made while signed out and already synced: no owner, sub-account 0,
// and it_mtime false, meaning no local change waits for upload.
std::shared_ptr<ItemTable> makeItem(const std::string& id, const std::string& content, std::int64_t uid = 0,
                                    std::optional<std::string> owner = std::nullopt) {
  auto item = std::make_shared<ItemTable>();
  item->it_unique_id = id;
  item->it_content = content;
  item->u_id = uid;
  item->u_mid = std::move(owner);
  item->it_mtime = false;
  return item;
}

struct Line {
  std::string text;
  bool completed = false;
  std::optional<std::string> delay;
  friend bool operator==(const Line&, const Line&) = default;
  // Lets a failed comparison print readable lines, with "[+]" for a completed line and "-" for no
  // delay.
  friend std::ostream& operator<<(std::ostream& out, const Line& l) {
    return out << (l.completed ? "[+]" : "") << l.text << " delay=" << l.delay.value_or("-");
  }
};

// The lines of a stored text as the user sees them (no delay suffix).
std::vector<Line> linesOf(const std::string& content) {
  std::vector<Line> lines;
  std::size_t start = 0;
  // The <= keeps the last line even when it is empty. For "a\nb", size 3, start runs 0, 2, 4 and
  // gives two lines; an empty text gives one empty line.
  while (start <= content.size()) {
    // find() returns npos on the last line, and min() turns that into the end of the text.
    const std::size_t end = std::min(content.find('\n', start), content.size());
    MarkDown md;
    md.parse(std::string_view(content).substr(start, end - start), /*appendDelay=*/false);
    lines.push_back({md.text, md.completed, md.delay});
    start = end + 1;
  }
  return lines;
}

// A missing history and one that does not parse both come back as a null Json.
Json historyOf(const ItemTable& item) { return JsonFields::parse(item.it_history.value_or("")).value_or(Json()); }

// Pads the day to two digits, so n has to be a real day of March: mdate(2) gives 2024-03-02.
std::string mdate(int n) { return "2024-03-" + std::string(n < 10 ? "0" : "") + std::to_string(n) + "T08:00:00.000000Z"; }

using CalendarDataServiceTest = DataServicesTest;

TEST_F(CalendarDataServiceTest, ItemOfADateWithoutRecordIsFreshAndUnstored) {
  // The id is the prefix plus the date without dashes. Asking for a day without a record returns a
  // new item and neither lists nor stores it, so callers must save it themselves.
  const auto item = items_->getItemByDate("2024-03-12");
  EXPECT_EQ(item->it_unique_id, "zqcal_mdays_20240312");
  EXPECT_FALSE(item->u_id);
  EXPECT_FALSE(item->it_content);
  EXPECT_TRUE(items_->getAllItems().empty());
  EXPECT_EQ(HiveDb::itemTable()->length(), 0u);
  EXPECT_EQ(items_->getItemByDateUid("2024-03-12", 3)->u_id, 3);
}

TEST_F(CalendarDataServiceTest, LoadClaimsOwnerlessItemsIntoOwnedKeysAndSkipsTheRest) {
  auto* box = HiveDb::itemTable();
  // Ownerless records lie under the bare day id, with the sub-account only inside the item. Owned
  // ones have owner and uid in the key, such as zqcal_mdays_20240313_u1_4. The last two records
  // have no usable date in their id.
  ASSERT_TRUE(box->putAll({{"zqcal_mdays_20240312", makeItem("zqcal_mdays_20240312", "made signed out", 2)},
                           {"zqcal_mdays_20240313_u1_0", makeItem("zqcal_mdays_20240313", "mine", 0, "u1")},
                           {"zqcal_mdays_20240313_u1_4", makeItem("zqcal_mdays_20240313", "mine in 4", 4, "u1")},
                           {"zqcal_mdays_20240314_u2_0", makeItem("zqcal_mdays_20240314", "theirs", 0, "u2")},
                           {"zqcal_mdays_18991231", makeItem("zqcal_mdays_18991231", "too early")},
                           {"note_x", makeItem("note_x", "no date")}})
                  .isOk());
  reopen();
  items_->initCalendarDataService();
  // The three are the day of 12 March, the one from 1899 and the note; records of u1 and u2 are
  // left out.
  EXPECT_EQ(items_->getAllItems().size(), 3u);  // signed out: every ownerless record
  EXPECT_TRUE(items_->isUnauthDataExist());

  account_.signIn("u1");
  items_->initCalendarDataService();
  std::vector<std::string> keys;
  for (const auto& [key, item] : items_->mapItem()) keys.push_back(key + ":" + item->it_content.value_or(""));
  EXPECT_EQ(keys, (std::vector<std::string>{"zqcal_mdays_20240312:made signed out", "zqcal_mdays_20240313:mine"}));
  // The claimed day plus both records of u1. The record of u2 is not loaded.
  EXPECT_EQ(items_->getAllSubsItems().size(), 3u);
  EXPECT_NE(items_->getItemByUniqueIdUid("zqcal_mdays_20240313", 4), nullptr);
  // The 1899 record and the note are still ownerless in the box, but they cannot be claimed and do
  // not count.
  EXPECT_FALSE(items_->isUnauthDataExist());

  reopen();
  // A claim moves the record: the bare key is gone after the restart, and the new key carries the
  // owner and the uid 2 the item already had.
  EXPECT_EQ(HiveDb::itemTable()->get("zqcal_mdays_20240312"), nullptr);
  ASSERT_NE(HiveDb::itemTable()->get("zqcal_mdays_20240312_u1_2"), nullptr);
  EXPECT_EQ(HiveDb::itemTable()->get("zqcal_mdays_20240312_u1_2")->u_mid, "u1");
  EXPECT_NE(HiveDb::itemTable()->get("zqcal_mdays_18991231"), nullptr);  // left where it was
}

TEST_F(CalendarDataServiceTest, ClaimIntoADayTheOwnerAlreadyHasKeepsBothTexts) {
  // A day written signed out, and the same day already synced to the owner.
  ASSERT_TRUE(HiveDb::itemTable()
                  ->putAll({{"zqcal_mdays_20240312", makeItem("zqcal_mdays_20240312", "written offline", 0)},
                            {"zqcal_mdays_20240312_u1_0", makeItem("zqcal_mdays_20240312", "synced", 0, "u1")}})
                  .isOk());
  reopen();
  account_.signIn("u1");
  items_->initCalendarDataService();
  const auto item = items_->getItemByDate("2024-03-12");
  ASSERT_NE(item, nullptr);
  const std::string text = item->it_content.value_or("");
  EXPECT_NE(text.find("synced"), std::string::npos) << text;
  EXPECT_NE(text.find("written offline"), std::string::npos) << text;
  EXPECT_TRUE(item->it_mtime.value_or(false)) << "the merged day must be uploaded";
  reopen();
  EXPECT_EQ(HiveDb::itemTable()->get("zqcal_mdays_20240312"), nullptr);
  const auto stored = HiveDb::itemTable()->get("zqcal_mdays_20240312_u1_0");
  ASSERT_NE(stored, nullptr);
  EXPECT_NE(stored->it_content.value_or("").find("written offline"), std::string::npos);
}

// The agenda worker's snapshot of the current sub-account's items: a save renews that
// item's copy in the next snapshot only; a sub-account switch renews them all.
TEST_F(CalendarDataServiceTest, SnapshotKeepsWhatWasSavedAndRenewsOnlyTheSavedItems) {
  account_.signIn("u1");
  auto monday = makeItem("zqcal_mdays_20240311", "run");
  items_->updateAndSaveItem(monday);
  items_->updateAndSaveItem(makeItem("zqcal_mdays_20240312", "read"));
  const auto first = items_->snapshotItems();
  const auto contents = [](const std::vector<std::shared_ptr<ItemTable>>& items) {
    std::vector<std::string> texts;
    for (const auto& item : items) texts.push_back(item->it_content.value_or(""));
    return texts;
  };
  ASSERT_EQ(contents(*first), (std::vector<std::string>{"run", "read"}));
  // The snapshot holds copies, so another thread can read it while the service's own items are
  // edited.
  EXPECT_NE((*first)[0], monday);
  // The same snapshot object is returned as long as nothing in the current sub-account was saved.
  EXPECT_EQ(items_->snapshotItems(), first);

  monday->it_content = "swim";  // in place: reaches the snapshot when saved
  items_->updateAndSaveItem(makeItem("zqcal_mdays_20240312", "in two", 2));  // another sub-account
  EXPECT_EQ(items_->snapshotItems(), first);
  items_->updateAndSaveItem(monday);
  const auto second = items_->snapshotItems();
  // The older snapshot keeps "run" although the item now says "swim": a snapshot already handed
  // out never changes under its reader.
  EXPECT_EQ(contents(*first), (std::vector<std::string>{"run", "read"}));
  EXPECT_EQ(contents(*second), (std::vector<std::string>{"swim", "read"}));
  // The day that was not saved shares its copy with the first snapshot, so a save costs one copy
  // and not a whole list.
  EXPECT_EQ((*second)[1], (*first)[1]);

  // Changing the current id alone is not enough; reloadSubAccount() rebuilds the current list from
  // the new sub-account.
  account_.current = 2;
  items_->reloadSubAccount();
  EXPECT_EQ(contents(*items_->snapshotItems()), std::vector<std::string>{"in two"});
  EXPECT_EQ(contents(*second), (std::vector<std::string>{"swim", "read"}));
}

TEST_F(CalendarDataServiceTest, SaveOfAnotherSubAccountUpdatesItsMapAndBoxOnly) {
  account_.signIn("u1");
  int updates = 0;
  items_->signalUpdate().connect([&updates] { ++updates; });
  items_->updateAndSaveItem(makeItem("zqcal_mdays_20240312", "in two", 2));
  EXPECT_EQ(updates, 1);
  EXPECT_TRUE(items_->getAllItems().empty());
  EXPECT_EQ(items_->getItemByUniqueIdUid("zqcal_mdays_20240312", 2)->it_content, "in two");
  // The map key is the day id with the uid put straight after it, here ...20240312 and 2, without
  // the underscores of the box key. The save also stamped the signed-in owner on an item that had
  // none.
  EXPECT_EQ(items_->mapSubsItem().find("zqcal_mdays_202403122")->get()->u_mid, "u1");
  EXPECT_NE(HiveDb::itemTable()->get("zqcal_mdays_20240312_u1_2"), nullptr);

  account_.current = 2;
  items_->reloadSubAccount();
  EXPECT_EQ(items_->getItemByDate("2024-03-12")->it_content, "in two");
  // The second signal comes from reloadSubAccount(), not from a save.
  EXPECT_EQ(updates, 2);

  // Written as it stands, under its own owner: neither map changes, nobody is told.
  items_->transformItem(makeItem("zqcal_mdays_20240401", "handed over", 3, "u9"));
  // An item without an id is passed over: the list still has one entry and no signal is sent.
  items_->transformItem(makeItem("", "no id"));
  EXPECT_NE(HiveDb::itemTable()->get("zqcal_mdays_20240401_u9_3"), nullptr);
  EXPECT_EQ(items_->getAllSubsItems().size(), 1u);
  EXPECT_EQ(updates, 2);
}

// A write that does not reach the disk leaves both lists as they were: a changed day keeps
// its stored text, a new day (of this or another sub-account) is not listed, the views
// are not told, and a restart finds the same.
TEST_F(CalendarDataServiceTest, AFailedWriteLeavesTheListsAsTheDiskHasThem) {
  account_.signIn("u1");
  ASSERT_TRUE(items_->updateAndSaveItem(makeItem("zqcal_mdays_20240311", "run")));
  const auto stored = items_->getItemByDate("2024-03-11");
  int updates = 0;
  items_->signalUpdate().connect([&updates] { ++updates; });
  const auto contents = [this] {
    std::vector<std::string> texts;
    for (const auto& item : items_->getAllSubsItems()) texts.push_back(item->it_content.value_or(""));
    return texts;
  };
  {
    // Writes fail only while this object lives, so the restart below works on a normal disk again.
    test::FullDisk full;
    // Edits a copy. Changing the listed item in place would alter the list whether or not the
    // write succeeded, and the check would prove nothing.
    auto changed = std::make_shared<ItemTable>(*stored);
    changed->it_content = "swim";
    EXPECT_FALSE(items_->updateAndSaveItem(changed));
    EXPECT_FALSE(items_->updateAndSaveItem(makeItem("zqcal_mdays_20240312", "new day")));
    EXPECT_FALSE(items_->updateAndSaveItem(makeItem("zqcal_mdays_20240313", "in two", 2)));
  }
  EXPECT_EQ(updates, 0);
  // Compares pointers: the listed object is still the one from before, not a replacement with the
  // old text put back.
  EXPECT_EQ(items_->getItemByDate("2024-03-11"), stored);
  EXPECT_EQ(items_->getItemByDate("2024-03-11")->it_content, "run");
  // An unstored day comes back as a new item, so missing content shows that the failed day was not
  // listed.
  EXPECT_FALSE(items_->getItemByDate("2024-03-12")->it_content.has_value());
  EXPECT_EQ(items_->getAllItems().size(), 1u);
  EXPECT_EQ(contents(), std::vector<std::string>{"run"});
  ASSERT_EQ(items_->snapshotItems()->size(), 1u);
  EXPECT_EQ((*items_->snapshotItems())[0]->it_content, "run");

  reopen();
  items_->initCalendarDataService();
  EXPECT_EQ(contents(), std::vector<std::string>{"run"});
}

TEST_F(CalendarDataServiceTest, DownloadsMergeIntoALocallyModifiedCopyOnly) {
  struct Case {
    const char* name;
    bool storedModified;
    std::vector<std::string> texts;
    bool modifiedAfter;  // local lines the download lacks still have to go up
  };
  const Case cases[] = {{"modified copy: merged line by line", true, {"a", "b", "c"}, true},
                        {"synced copy: replaced", false, {"b", "c"}, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Against the download "b\nc", a modified copy gives a, b and c, while a synced one is
    // replaced and loses a.
    auto stored = makeItem("zqcal_mdays_20240312", "a\nb");
    stored->it_mtime = c.storedModified;
    items_->updateAndSaveItem(stored);
    auto download = makeItem("zqcal_mdays_20240312", "b\nc");
    download->it_stime = 1700000000;
    items_->updateAndSaveItems({download});

    const auto saved = items_->getItemByDate("2024-03-12");
    // The downloaded object itself becomes the listed item and carries the merged text.
    EXPECT_EQ(saved, download);
    std::vector<std::string> texts;
    for (const Line& l : linesOf(saved->it_content.value_or(""))) texts.push_back(l.text);
    // Sorted because only the set of lines matters here, not where the merge puts them.
    std::sort(texts.begin(), texts.end());
    EXPECT_EQ(texts, c.texts);
    // After the merge, "a" is known only on this side, so the day stays marked for upload.
    EXPECT_EQ(saved->it_mtime, c.modifiedAfter);
  }
}

// The day as last synced is kept with an unsent edit (on disk too), and a download is
// merged against it: what the edit left alone follows the download.
TEST_F(CalendarDataServiceTest, ADownloadMergesAgainstTheVersionTheLocalEditWasMadeFrom) {
  struct Case {
    const char* name;
    std::string local;
    std::string download;
    std::vector<std::string> want;
    bool modifiedAfter;
  };
  const Case cases[] = {
      {"a restore's removals stay removed, the other device's new line is kept", "alpha",
       "alpha\nbeta\ngamma\ndelta", {"alpha", "delta"}, true},
      {"a line deleted there and untouched here stays deleted", "alpha\nbeta\ngamma\nnew here", "beta\ngamma",
       {"beta", "gamma", "new here"}, true},
      {"a line changed there and untouched here takes the change", "alpha\nbeta\ngamma\nmine",
       "alpha\nbeta 2\ngamma", {"alpha", "beta 2", "gamma", "mine"}, true},
      {"the edit came back in the download: nothing left to send", "alpha\ngamma", "alpha\ngamma",
       {"alpha", "gamma"}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Saved as unmodified, this text becomes the common base of the merge. In the first case the
    // local side removed beta and gamma and the download added delta, which gives alpha and delta;
    // comparing only the two newer texts would bring beta and gamma back.
    auto synced = makeItem("zqcal_mdays_20240312", "alpha\nbeta\ngamma");
    synced->it_stime = 1700000000;
    ASSERT_TRUE(items_->updateAndSaveItem(synced));
    // Starts from the listed item so that the edit carries over all its fields, as a user's change
    // would.
    auto edit = std::make_shared<ItemTable>(*items_->getItemByDate("2024-03-12"));
    edit->it_content = c.local;
    edit->it_mtime = true;
    ASSERT_TRUE(items_->updateAndSaveItem(edit));
    // The base has to come back from disk, not only from memory, or the merge after a restart
    // would no longer know what was deleted.
    reopen();
    items_->initCalendarDataService();

    auto download = makeItem("zqcal_mdays_20240312", c.download);
    download->it_stime = 1700000100;
    items_->updateAndSaveItems({download});
    const auto saved = items_->getItemByDate("2024-03-12");
    std::vector<std::string> texts;
    for (const Line& l : linesOf(saved->it_content.value_or(""))) texts.push_back(l.text);
    // The order counts here, unlike in the test before: new lines follow the ones both sides
    // share.
    EXPECT_EQ(texts, c.want) << saved->it_content.value_or("");
    // Cleared only when the merged day holds nothing the download lacks, as in the last case.
    EXPECT_EQ(saved->it_mtime, c.modifiedAfter);
  }
}

// A merged download puts completed lines last while the complete-sort setting is on.
TEST_F(CalendarDataServiceTest, MergedDownloadSortsCompletedLinesLastWhenAsked) {
  for (const bool sortOn : {true, false}) {
    SCOPED_TRACE(sortOn ? "sort on" : "sort off");
    context_.completeSort = sortOn;
    auto stored = makeItem("zqcal_mdays_20240312", "open\nnew");
    // Without the local change the download would simply replace the day, and no merge or sorting
    // would take place.
    stored->it_mtime = true;
    items_->updateAndSaveItem(stored);
    // "open" is on both sides, so the merge yields three lines and not four.
    items_->updateAndSaveItems({makeItem("zqcal_mdays_20240312", "[+]done\nopen")});

    const std::vector<Line> lines = linesOf(items_->getItemByDate("2024-03-12")->it_content.value_or(""));
    ASSERT_EQ(lines.size(), 3u);
    const auto done = std::find(lines.begin(), lines.end(), Line{"done", true, std::nullopt});
    ASSERT_NE(done, lines.end());
    if (sortOn) {
      EXPECT_EQ(done, lines.end() - 1);
    } else {
      EXPECT_EQ(done, lines.begin());  // where the merge put it
    }
  }
}

TEST_F(CalendarDataServiceTest, HistoryKeepsTenFlatVersionsNewestFirst) {
  auto item = makeItem("zqcal_mdays_20240312", "version 0");
  // "version 0" is never saved, so the eleven saves bring versions 1 to 11. With room for ten, 11
  // comes first and 2 last.
  for (int n = 1; n <= 11; ++n) {
    item->it_content = "version " + std::to_string(n) + std::string(200, 'x');
    item->it_mdate = mdate(n);
    items_->updateAndSaveItem(item);
  }
  Json history = historyOf(*item);
  ASSERT_EQ(history["history"].size(), 10u);
  EXPECT_EQ(history["history"][0]["it_mdate"], mdate(11));
  EXPECT_EQ(history["history"][9]["it_mdate"], mdate(2));  // version 1 was pushed out
  // Each version is stored with an emptied history of its own. Nested histories would grow with
  // every save and soon pass the length limit.
  for (const auto& version : history["history"]) EXPECT_EQ(version["it_history"], "{}");
  // Flat versions keep the text far below the reset size, so nothing was lost on the way.
  EXPECT_LT(item->it_history->size(), 10'240u);

  auto mdates = [&item] {
    std::vector<std::string> listed;
    const Json history = historyOf(*item);
    for (const auto& version : history["history"]) listed.push_back(version["it_mdate"]);
    return listed;
  };
  const std::vector<std::string> before = mdates();
  // The date decides whether a version is new. With the same it_mdate the save adds no entry and
  // also leaves the listed text alone, so the newest one still says "version 11".
  item->it_content = "same time, new text";
  items_->updateAndSaveItem(item);  // it_mdate already listed
  EXPECT_EQ(mdates(), before);
  EXPECT_EQ(historyOf(*item)["history"][0]["it_content"], "version 11" + std::string(200, 'x'));
  item->it_mdate = mdate(12);
  // The date is new this time, so only the bHistory option keeps the version out.
  items_->updateAndSaveItem(item, {.bHistory = false});
  EXPECT_EQ(mdates(), before);
}

TEST_F(CalendarDataServiceTest, HistoryLongerThanTheLimitStartsAgain) {
  const Json kept = {{"history", Json::array({makeItem("zqcal_mdays_20240312", "old")->toLocalJson()})}};
  const std::string base = kept.dump();
  struct Case {
    const char* name;
    std::string history;
    std::size_t versions;
  };
  // Padding inside a JSON text member; the limit counts characters, not bytes.
  auto padded = [&](std::size_t chars, const std::string& unit) {
    // Cuts the closing brace off the base object to add one more member; the return line closes it
    // again.
    std::string text = base.substr(0, base.size() - 1) + R"(,"pad":")";
    // The 2 stands for the closing quote and brace added at the end. Dividing the padding by the
    // unit's size counts characters, so a three-byte character counts once.
    const std::size_t fixed = text.size() + 2;
    std::string pad;
    while (fixed + pad.size() / unit.size() < chars) pad += unit;
    return text + pad + "\"}";
  };
  const Case cases[] = {{"10240 characters: kept", padded(10'240, "x"), 2},
                        {"10241 characters: reset", padded(10'241, "x"), 1},
                        {"4000 CJK characters (12000 bytes): kept", padded(4'000, "\xe6\x97\xa5"), 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto item = makeItem("zqcal_mdays_20240312", "now");
    item->it_mdate = mdate(20);
    item->it_history = c.history;
    items_->updateAndSaveItem(item);
    const Json history = historyOf(*item);
    // Two versions are the old one plus "now"; after a reset only "now" is left.
    ASSERT_EQ(history["history"].size(), c.versions);
    EXPECT_EQ(history["history"][0]["it_content"], "now");
    EXPECT_EQ(history["history"][0]["it_history"], "{}");
  }
}

// 20 March 2024, 10:00: the three days before are scanned, oldest first.
TEST_F(CalendarDataServiceTest, AutomaticDelayMovesOpenLinesOfTheLastThreeDaysToToday) {
  setNow(2024, 3, 20, 10);
  // Four kinds of line: open without a date, which moves; completed, which stays; open with
  // today's date, which stays; and open with a later date, which moves and keeps that date.
  items_->updateAndSaveItem(makeItem("zqcal_mdays_20240318",
                                     "open A\n[+]done\n[delay:2024-03-20]stays on its day\n[delay:2024-03-22]moves on"));
  items_->updateAndSaveItem(makeItem("zqcal_mdays_20240317", "from the 17th"));
  // The scan covers 17 to 19 March, so this day lies just outside it and keeps its text.
  items_->updateAndSaveItem(makeItem("zqcal_mdays_20240316", "four days back"));
  items_->updateAndSaveItem(makeItem("zqcal_mdays_20240320", "already today"));

  EXPECT_TRUE(items_->procTaskAutoDelay());

  const auto the18th = items_->getItemByDate("2024-03-18");
  EXPECT_EQ(linesOf(*the18th->it_content),
            (std::vector<Line>{{"done", true, std::nullopt}, {"stays on its day", false, "2024-03-20"}}));
  EXPECT_EQ(the18th->it_content->substr(0, 8), "[+]done\n");  // a completed line is copied as it was
  // 10:00 on the test clock is stored as 02:00 UTC, so the date text is in UTC, not in local time.
  EXPECT_EQ(the18th->it_mdate, "2024-03-20T02:00:00.000000Z");
  EXPECT_EQ(the18th->it_mtime, true);
  // A day that gave away all its lines keeps its record with an empty text. The 19th, never
  // stored, has no content at all.
  EXPECT_EQ(items_->getItemByDate("2024-03-17")->it_content, "");
  EXPECT_EQ(items_->getItemByDate("2024-03-16")->it_content, "four days back");
  EXPECT_EQ(items_->getItemByDate("2024-03-19")->it_content, std::nullopt);  // not stored

  const auto today = items_->getItemByDate("2024-03-20");
  // One merge brings the moved lines, oldest day first, into today's text.
  std::vector<Line> arrived = linesOf(*today->it_content);
  // Takes the old line out before comparing, so the test pins the order of the moved lines but not
  // where they land around it.
  const auto kept = std::find(arrived.begin(), arrived.end(), Line{"already today", false, std::nullopt});
  ASSERT_NE(kept, arrived.end());
  arrived.erase(kept);
  // A line without a date gets its source day plus seven: the 17th gives the 24th and the 18th the
  // 25th.
  EXPECT_EQ(arrived, (std::vector<Line>{{"from the 17th", false, "2024-03-24"},
                                        {"open A", false, "2024-03-25"},
                                        {"moves on", false, "2024-03-22"}}));
  EXPECT_EQ(today->it_mtime, true);

  // Once a day: the second call changes nothing.
  const std::string after = *today->it_content;
  // The file size would show a write even if it stored the same text again.
  const auto frames = HiveDb::itemTable()->box().file().size();
  EXPECT_FALSE(items_->procTaskAutoDelay());
  EXPECT_EQ(*today->it_content, after);
  EXPECT_EQ(HiveDb::itemTable()->box().file().size(), frames);
  EXPECT_EQ(items_->lastAutoDelayDate(), "2024-03-20");
}

// Lines of 17, 18 and 19 March arrive on the 20th together, oldest day first.
TEST_F(CalendarDataServiceTest, AutomaticDelayBringsThreeDaysInOneMergeOldestDayFirst) {
  setNow(2024, 3, 20, 10);
  // Saved out of date order, so the order expected below can come only from the days themselves.
  items_->updateAndSaveItem(makeItem("zqcal_mdays_20240319", "from the 19th"));
  items_->updateAndSaveItem(makeItem("zqcal_mdays_20240317", "from the 17th"));
  items_->updateAndSaveItem(makeItem("zqcal_mdays_20240318", "from the 18th"));

  EXPECT_TRUE(items_->procTaskAutoDelay());
  const auto today = items_->getItemByDate("2024-03-20");
  ASSERT_TRUE(today->it_content);
  EXPECT_EQ(linesOf(*today->it_content), (std::vector<Line>{{"from the 17th", false, "2024-03-24"},
                                                            {"from the 18th", false, "2024-03-25"},
                                                            {"from the 19th", false, "2024-03-26"}}));
  // One history entry shows one save; merging day by day would have left one for each day.
  EXPECT_EQ(historyOf(*today)["history"].size(), 1u);  // saved once
  for (const char* day : {"2024-03-17", "2024-03-18", "2024-03-19"}) {
    EXPECT_EQ(items_->getItemByDate(day)->it_content, "") << day;
  }
}

// The days that give lines and the day that takes them are written together or not at all:
// a move that cannot reach the disk leaves every day as stored, in the lists and in the
// objects handed out, and a restart finds the same.
TEST_F(CalendarDataServiceTest, AutomaticDelayThatCannotBeWrittenMovesNothing) {
  setNow(2024, 3, 20, 10);
  items_->updateAndSaveItem(makeItem("zqcal_mdays_20240318", "open A"));
  items_->updateAndSaveItem(makeItem("zqcal_mdays_20240320", "already today"));
  // Held from before the failure, so the test can see whether the move altered objects that
  // callers already have.
  const auto the18th = items_->getItemByDate("2024-03-18");
  const auto today = items_->getItemByDate("2024-03-20");
  const auto texts = [this] {
    return std::vector<std::string>{items_->getItemByDate("2024-03-18")->it_content.value_or("-"),
                                    items_->getItemByDate("2024-03-20")->it_content.value_or("-")};
  };
  const std::vector<std::string> stored{"open A", "already today"};
  {
    test::FullDisk full;
    EXPECT_FALSE(items_->procTaskAutoDelay());
  }
  EXPECT_EQ(texts(), stored);
  EXPECT_EQ(the18th->it_content, "open A");
  EXPECT_EQ(today->it_content, "already today");
  // The modified mark must not be set either, or the day would count as waiting for upload
  // although nothing changed.
  EXPECT_EQ(the18th->it_mtime, false);
  reopen();
  items_->initCalendarDataService();
  EXPECT_EQ(texts(), stored);
}

TEST_F(CalendarDataServiceTest, AutomaticDelayDropsBlankLinesAndStaysWithinEachSubAccount) {
  setNow(2024, 3, 20, 10);
  account_.signIn("u1");
  // The automatic delay goes through all these ids, not only the current one.
  account_.ids = {0, 3, 5};
  // Nothing here moves, since both lines are completed, yet the blank line is dropped and the text
  // is rewritten.
  items_->updateAndSaveItem(makeItem("zqcal_mdays_20240319", "[+]one\n\n[+]two", 0));
  items_->updateAndSaveItem(makeItem("zqcal_mdays_20240319", "open three", 3));
  items_->updateAndSaveItem(makeItem("zqcal_mdays_20240318", "open five", 5));

  EXPECT_TRUE(items_->procTaskAutoDelay());
  EXPECT_EQ(items_->getItemByUniqueIdUid("zqcal_mdays_20240319", 0)->it_content, "[+]one\n[+]two");
  // No item for today is made in sub-account 0, because it had no lines to receive.
  EXPECT_EQ(items_->getItemByUniqueIdUid("zqcal_mdays_20240320", 0), nullptr);
  // Moved lines stay in their own sub-account: those of 3 and 5 land in today's item of 3 and 5.
  EXPECT_EQ(linesOf(*items_->getItemByUniqueIdUid("zqcal_mdays_20240320", 3)->it_content),
            (std::vector<Line>{{"open three", false, "2024-03-26"}}));
  EXPECT_EQ(linesOf(*items_->getItemByUniqueIdUid("zqcal_mdays_20240320", 5)->it_content),
            (std::vector<Line>{{"open five", false, "2024-03-25"}}));
  EXPECT_NE(HiveDb::itemTable()->get("zqcal_mdays_20240320_u1_5"), nullptr);
}

TEST_F(CalendarDataServiceTest, DelayedLinesGetDistinctIds) {
  setNow(2024, 3, 20, 10);
  // An unlucky random source: every draw gives the same three digits.
  MarkDownEnv env;
  env.clock = &clock_;
  // With equal digits on a clock that does not advance by itself, ids built from time and chance
  // would coincide, so the code has to keep them apart within the call.
  env.randomDigits = [] { return 7; };
  MarkDownEnv::install(env);
  std::string many;
  for (int n = 0; n < 40; ++n) many += "line " + std::to_string(n) + "\n";
  // The result is the text that stays and the text that moves, the moved lines taking the given
  // date. All forty are open, so nothing stays, not even the blank end after the last newline.
  const auto [stays, moves] = items_->_getDelayContent(many, "", "2024-03-26");
  EXPECT_EQ(stays, "");
  std::set<std::string> ids;
  std::size_t start = 0;
  // Uses < where linesOf uses <=, so no empty line is parsed at the end; it would have no id and
  // fail the check.
  while (start < moves.size()) {
    const std::size_t end = std::min(moves.find('\n', start), moves.size());
    MarkDown md;
    md.parse(std::string_view(moves).substr(start, end - start));
    ASSERT_TRUE(md.id);
    ids.insert(*md.id);
    start = end + 1;
  }
  // The set drops repeats, so forty entries mean forty different ids.
  EXPECT_EQ(ids.size(), 40u);
}

}  // namespace
}  // namespace moravin::test
