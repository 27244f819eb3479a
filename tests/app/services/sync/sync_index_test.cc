// The index reply reads absent members as unset or empty, and refuses what is garbled:
// the whole reply for a bad top-level timestamp, only the kind concerned otherwise.
#include "services/sync/sync_index.h"

#include <gtest/gtest.h>

namespace moravin {
namespace {

using Json = nlohmann::ordered_json;

// The payload mixes complete, partial and unknown members, so one parse shows what each leaves
// behind; the second parse, of an empty object, shows the same with nothing sent at all.
TEST(SyncIndexRecords, ReadsRowsAndTurnsAbsentPartsIntoEmptyLists) {
  const Json payload = Json::parse(R"({
    "timestamp": 900, "extra": "ignored",
    "data": {"count": 2, "timestamp": 5, "list": [
      {"cd_unique_id": "zqcal_mdays_20240102", "cd_cdate": "x", "cd_mdtoken": 17, "s_account_id": 3},
      {"cd_unique_id": "zqcal_mdays_20240103", "cd_mdtoken": 18.0}]},
    "event": {"list": []},
    "note": {"count": 1}
  })");
  std::string error;
  const auto index = SyncIndex::fromJson(payload, &error);
  ASSERT_TRUE(index) << error;
  EXPECT_EQ(index->timestamp, 900);
  // Each part is an optional, so all three are asserted before the lines below dereference them.
  ASSERT_TRUE(index->data && index->event && index->note);
  ASSERT_EQ(index->data->list.size(), 2u);
  EXPECT_EQ(index->data->list[0].cd_unique_id, "zqcal_mdays_20240102");
  EXPECT_EQ(index->data->list[0].s_account_id, 3);
  // A float with no fractional part still counts as an integer: 18.0 reads as 18, while the 1.5 in
  // the next test is refused.
  EXPECT_EQ(index->data->list[1].cd_mdtoken, 18);
  EXPECT_FALSE(index->data->list[1].s_account_id.has_value());  // absent: the engines read 0
  EXPECT_TRUE(index->event->list.empty());
  EXPECT_TRUE(index->note->list.empty());  // no "list": an empty list, not a missing part
  // The count is taken from the reply, not worked out from the rows: here it stays 1 beside an
  // empty list.
  EXPECT_EQ(index->note->count, 1);

  const auto bare = SyncIndex::fromJson(Json::object());
  ASSERT_TRUE(bare);
  EXPECT_FALSE(bare->timestamp.has_value());
  EXPECT_TRUE(bare->data && bare->data->list.empty());
}

TEST(SyncIndexRecords, AWrongTypedMemberSpoilsWhatItFeeds) {
  struct Case {
    const char* name;
    const char* payload;
    bool readable;  // the reply as a whole
    bool data, event, note;  // each kind's part, when the reply is readable
  };
  // A kind that a payload leaves out is expected true, since an absent part reads as an empty one.
  // For "data not an object" only data is false, though event is never mentioned.
  const Case cases[] = {
      {"timestamp as text", R"({"timestamp": "900", "data": {"list": []}})", false, false, false, false},
      {"payload not an object", R"([1, 2])", false, false, false, false},
      {"data not an object", R"({"timestamp": 1, "data": [], "note": {"list": []}})", true, false, true, true},
      {"event list not a list", R"({"timestamp": 1, "event": {"list": {}}})", true, true, false, true},
      {"note row not an object", R"({"timestamp": 1, "note": {"list": ["c1"]}})", true, true, true, false},
      {"data row time as text", R"({"timestamp": 1, "data": {"list": [{"cd_unique_id": "a", "cd_mdtoken": "5"}]}})",
       true, false, true, true},
      {"event id as number", R"({"timestamp": 1, "event": {"list": [{"e_cid": 5}]}})", true, true, false, true},
      {"note time fractional", R"({"timestamp": 1, "note": {"list": [{"c_id": "n", "last_time": 1.5}]}})", true, true,
       true, false},
      {"part count as text", R"({"timestamp": 1, "data": {"count": "3", "list": []}})", true, false, true, true},
      {"nulls read as absent", R"({"timestamp": null, "data": null, "event": {"list": null}})", true, true, true,
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Declared inside the loop so that a message from an earlier case cannot satisfy the checks on
    // this one.
    std::string error;
    const auto index = SyncIndex::fromJson(Json::parse(c.payload), &error);
    ASSERT_EQ(index.has_value(), c.readable);
    // With no index there are no parts to look at, so the last three columns of such a row go
    // unchecked.
    if (!c.readable) {
      EXPECT_FALSE(error.empty());
      continue;
    }
    EXPECT_EQ(index->data.has_value(), c.data);
    EXPECT_EQ(index->event.has_value(), c.event);
    EXPECT_EQ(index->note.has_value(), c.note);
    // A refused part must leave a message even though the call returned an index, so a returned
    // index alone does not mean that everything was read.
    if (!(c.data && c.event && c.note)) {
      EXPECT_FALSE(error.empty());
    }
  }
}

TEST(SyncIndexRecords, WritesBackUnderTheSameKeysWithUnsetIntegersAsZero) {
  SyncIndex index;
  index.timestamp = 4;
  // A default-constructed index already holds its note part, which lets a row be pushed without
  // creating one first.
  index.note->list.push_back({"note_1", std::nullopt, std::nullopt, std::nullopt});
  const Json written = index.toJson();
  // Equality of ordered JSON objects covers key order and extra keys too, so this pins the exact
  // row written.
  EXPECT_EQ(written["note"]["list"][0], (Json{{"c_id", "note_1"}, {"last_time", 0}, {"s_account_id", 0}}));
  EXPECT_EQ(written["data"]["count"], 0);
  const auto back = SyncIndex::fromJson(written);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->note->list[0].c_id, "note_1");
  EXPECT_EQ(back->timestamp, 4);
}

}  // namespace
}  // namespace moravin
