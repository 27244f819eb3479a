// Day items and notes in their local JSON forms, modification times, and the compact maps of
// events and notes.
#include <gtest/gtest.h>

#include <chrono>
#include <optional>

#include "services/calendar/usermodel/event_compact_json.h"
#include "services/calendar/usermodel/event_table.h"
#include "services/calendar/usermodel/item_table.h"
#include "services/calendar/usermodel/note_table.h"
#include "support/scoped_time_zone.h"

namespace moravin {
namespace {

using namespace std::chrono;
using Json = nlohmann::ordered_json;

// Wall-clock time without a zone, so expected values can be written directly in Shanghai time.
LocalDateTime at(int y, unsigned m, unsigned d, int h = 0, int mi = 0, int s = 0) {
  return LocalDateTime{local_days{year{y} / month{m} / day{d}}} + hours{h} + minutes{mi} + seconds{s};
}

class RecordsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    zone_.emplace("Asia/Shanghai");
    RecordClock::setNow([] { return UtcDateTime{sys_days{2024y / June / 1} + hours{4}}; });  // 12:00 local
  }
  // The providers are static, and those of the compact event test hold references to locals of its
  // body. Clearing them here keeps a later test from calling into variables that are gone.
  void TearDown() override {
    RecordClock::setNow(nullptr);
    EventCompactJson::setProviders({});
    zone_.reset();
  }

 private:
  std::optional<test::ScopedTimeZone> zone_;
};

// An empty array and a null both give no list instead of an empty one. Entries that are not maps
// are skipped, so the five entries below yield four items.
TEST_F(RecordsTest, ItemsFromJsonList) {
  EXPECT_FALSE(ItemTable::fromJsonList(Json::array()).has_value());
  EXPECT_FALSE(ItemTable::fromJsonList(Json()).has_value());
  const auto items = ItemTable::fromJsonList(Json::parse(R"([
    {"it_unique_id": "zqcal_mdays_20240305", "it_content": "a\r\nb", "it_mtime": 1},
    {"it_mtime": 0, "it_content": 12},
    {"it_mtime": "1"},
    {"it_mtime": true},
    "not a map"])"));
  ASSERT_TRUE(items.has_value());
  ASSERT_EQ(items->size(), 4u);
  const auto& first = *(*items)[0];
  // A CR LF pair is joined into a single line feed while loading.
  EXPECT_EQ(first.it_content, "a\nb");
  EXPECT_EQ(first.it_mtime, true);
  EXPECT_EQ(first.it_id, 0);
  EXPECT_EQ(first.u_mid, "");
  EXPECT_EQ(first.it_history, "");
  // The flag takes the numbers 0 and 1 as well as booleans, but the text "1" reads as absent.
  // Content is laxer: the number 12 becomes the text "12".
  EXPECT_EQ((*items)[1]->it_mtime, false);
  EXPECT_EQ((*items)[1]->it_content, "12");
  EXPECT_FALSE((*items)[2]->it_mtime.has_value());
  EXPECT_EQ((*items)[3]->it_mtime, true);
}

// Ordered JSON keeps the order of insertion, so the key list checks the order as well as the
// presence of the fields. Unset fields are written as null and not left out; it_id is null here,
// while an item loaded from a map without it gets 0.
TEST_F(RecordsTest, ItemLocalJsonHasAllFieldsInIndexOrder) {
  ItemTable item;
  item.it_unique_id = "zqcal_mdays_20240305";
  item.u_id = 2;
  const Json j = item.toLocalJson();
  std::vector<std::string> keys;
  for (const auto& [k, v] : j.items()) keys.push_back(k);
  EXPECT_EQ(keys, (std::vector<std::string>{"it_id", "u_id", "pj_id", "u_mid", "it_unique_id", "it_bgcolor",
                                            "it_content", "it_appinfo", "it_cdate", "it_mdate", "it_stime",
                                            "it_mtime", "it_history"}));
  EXPECT_TRUE(j["it_id"].is_null());
  EXPECT_EQ(j["u_id"], 2);
}

// Tries the text date, then the server seconds, then the clock. Empty and unreadable text both
// move on to the next source, and a server time of 0 counts as a real time: it gives the epoch,
// 08:00 in Shanghai, and not now.
TEST_F(RecordsTest, ModifyTimeFallsBackToServerTimeThenNow) {
  ItemTable item;
  item.it_mdate = "2024-03-05T08:09:10.123000Z";
  EXPECT_EQ(item.modifyTime(), at(2024, 3, 5, 16, 9, 10));
  item.it_mdate = "";
  item.it_stime = 0;
  EXPECT_EQ(item.modifyTime(), at(1970, 1, 1, 8));  // the epoch in Shanghai
  item.it_mdate = "yesterday";
  item.it_stime = 1709626150;  // 2024-03-05 08:09:10 UTC
  EXPECT_EQ(item.modifyTime(), at(2024, 3, 5, 16, 9, 10));
  item.it_mdate.reset();
  item.it_stime.reset();
  EXPECT_EQ(item.modifyTime(), at(2024, 6, 1, 12));

  NoteTable note;  // nt_stime starts at 0
  note.nt_mdate = "";
  EXPECT_EQ(note.modifyTime(), at(1970, 1, 1, 8));
}

// nt_id, nt_mtime and nt_history are given values other than their defaults, so their absence
// after the trip shows that they do not travel in the map. The nt_info text does, and is parsed
// again into info.
TEST_F(RecordsTest, NoteLocalJsonRoundTrip) {
  NoteTable note;
  EXPECT_EQ(note.nt_id, 0);
  EXPECT_EQ(note.nt_mtime, false);
  EXPECT_FALSE(note.nt_title.has_value());
  note.u_mid = "m";
  note.u_id = 4;
  note.nt_mid = "mid";
  note.nt_unique_id = "note_20240305-081010-123";
  note.nt_title = "t";
  note.nt_content = "c";
  note.nt_bgcolor = "ccddee";
  note.nt_info = R"({"bgColor":"112233"})";
  note.nt_status = 1;
  note.nt_type = 1;
  note.nt_cdate = "2024-03-05T08:09:10.123000Z";
  note.nt_mdate = "2024-03-05T08:09:10.123000Z";
  note.nt_stime = 5;
  note.nt_id = 9;
  note.nt_mtime = true;
  note.nt_history = "{}";
  const Json j = note.toLocalJson();
  EXPECT_EQ(j.size(), 13u);
  const auto back = NoteTable::fromLocalJson(j);
  EXPECT_EQ(back->toLocalJson(), j);
  EXPECT_EQ(back->info.bgColor, "112233");
  EXPECT_FALSE(back->nt_id.has_value());
  EXPECT_FALSE(back->pj_id.has_value());
  EXPECT_FALSE(back->nt_mtime.has_value());
  EXPECT_FALSE(back->nt_history.has_value());

  // Loading an empty map still gives a note, with 0 and "" for these fields, whereas a newly built
  // note has no title at all.
  const auto bare = NoteTable::fromLocalJson(Json::object());
  EXPECT_EQ(bare->u_id, 0);
  EXPECT_EQ(bare->nt_title, "");
  EXPECT_FALSE(NoteTable::fromJsonList(Json::array()).has_value());
  EXPECT_EQ(NoteTable::fromJsonList(Json::parse(R"([{}, 3, {}])"))->size(), 2u);
}

// nt_history and nt_info are filled only to show that they stay out of the compact map. Unset
// content and colour remain as null keys.
TEST_F(RecordsTest, NoteCompactJsonHasFourKeys) {
  NoteTable note;
  note.nt_unique_id = "n";
  note.nt_title = "t";
  note.nt_history = "{}";
  note.nt_info = "{}";
  Json j = note;
  EXPECT_EQ(j.dump(), R"({"nt_unique_id":"n","nt_title":"t","nt_content":null,"nt_bgcolor":null})");
  EXPECT_EQ(note.toString(), "nt_unique_id => n\nu_id => 0\nu_mid => null");
}

TEST_F(RecordsTest, EventCompactJson) {
  // Captured by reference in the first provider, so assigning it later changes the nearest date
  // without setting the providers again.
  LocalDateTime nearest = at(2024, 6, 2, 9);
  std::vector<std::tuple<ERepeatType, bool, std::optional<int64_t>>> asked;
  EventCompactJson::setProviders({
      [&](const EventTable&) { return nearest; },
      [](LocalDateTime) { return std::string("June 2, 2024"); },
      [&](ERepeatType t, bool lunar, std::optional<int64_t> n) {
        asked.emplace_back(t, lunar, n);
        return std::string("Every day");
      },
  });
  EventTable e;
  e.ev_unique_id = "event-1";
  e.ev_content = "call";
  e.ev_status = 1;
  e.ev_start_date = "2024-03-05T00:00:00.000+0800";
  e.set_ev_recurrence(R"({"RRULE":{"FREQ":"CUSTOMDAY","CUSTOMCOUNT":3}})");
  Json j = e;
  // The difference counts calendar days, not spans of 24 hours: from noon on June 1 to 09:00 on
  // June 2 is 21 hours, yet gives 1.
  EXPECT_EQ(j.dump(),
            R"({"ev_unique_id":"event-1","ev_content":"call","ev_status":1,"ev_nearest_date":"June 2, 2024",)"
            R"("ev_nearest_date_format":"2024-06-02","ev_diff_days":1,"ev_countdown_type":2,"ev_repeat":"Every day"})");
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0], std::make_tuple(ERepeatType::customday, false, std::optional<int64_t>(3)));

  // Just over twelve hours before now but on the previous day, so the difference is -1.
  nearest = at(2024, 5, 31, 23, 59);
  e.set_ev_info(R"({"COUNTDOWNTYPE":4})");
  // An unreadable rule leaves the event without one; the text provider is then asked for the kind
  // none and gets no interval.
  e.set_ev_recurrence("not json");
  j = e.toJson();
  EXPECT_EQ(j["ev_diff_days"], -1);
  EXPECT_EQ(j["ev_countdown_type"], 4);
  EXPECT_EQ(asked.back(), std::make_tuple(ERepeatType::none, false, std::optional<int64_t>()));

  nearest = at(2024, 6, 1, 12);  // the same moment as now
  EXPECT_EQ(e.toJson()["ev_diff_days"], 0);
}

}  // namespace
}  // namespace moravin
