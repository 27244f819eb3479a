// Opening the three boxes of the calendar data in the documents directory.
#include "services/calendar/usermodel/hive_db.h"

#include <gtest/gtest.h>

#include "box_test_support.h"
#include "storage/shared_pref/shared_pref.h"
#include "support/scoped_time_zone.h"
#include "support/temp_home.h"

namespace moravin {
namespace {

namespace fs = std::filesystem;

class HiveDbTest : public ::testing::Test {
 protected:
  void TearDown() override {
    HiveDb::close();
    EventTable::setRestDayLookup(nullptr);
    SharedPref::resetForTest();
  }

 private:
  test::ScopedTimeZone zone_{"Asia/Shanghai"};
};

TEST_F(HiveDbTest, OpensTheThreeBoxesInOrder) {
  boxtest::TempDir dir;
  const fs::path boxes = dir.path() / "nested" / "Moravin";
  ASSERT_TRUE(HiveDb::open(boxes.string()).isOk());
  ASSERT_TRUE(HiveDb::isOpen());
  for (const char* name : {"item_table", "event_table", "note_table"}) {
    EXPECT_TRUE(fs::exists(boxes / (std::string(name) + ".box"))) << name;
    EXPECT_TRUE(fs::exists(boxes / (std::string(name) + ".lock"))) << name;
  }
  EXPECT_EQ(fs::status(boxes).permissions() & fs::perms::all, fs::perms::owner_all);
  auto note = std::make_shared<NoteTable>();
  ASSERT_TRUE(HiveDb::noteTable()->put("note_1", note).isOk());
  EXPECT_EQ(HiveDb::noteTable()->values().front(), note);
  EXPECT_EQ(HiveDb::itemTable()->length(), 0u);
  EXPECT_EQ(HiveDb::eventTable()->length(), 0u);
}

// Writes gathered in a batch reach the file once the outermost batch ends, the last put of
// a key wins, and a delete inside the batch is not undone by the records gathered before it.
TEST_F(HiveDbTest, BatchedWritesLandTogetherInOrder) {
  boxtest::TempDir dir;
  ASSERT_TRUE(HiveDb::open(dir.str()).isOk());
  RecordBox<NoteTable>& box = *HiveDb::noteTable();
  auto note = [](const char* title) {
    auto n = std::make_shared<NoteTable>();
    n->nt_title = title;
    return n;
  };
  {
    auto outer = box.batch();
    ASSERT_TRUE(box.put("a", note("first")).isOk());
    {
      auto inner = box.batch();
      ASSERT_TRUE(box.putAll({{"b", note("gone")}, {"c", note("kept")}}).isOk());
      EXPECT_TRUE(inner.commit().isOk());
    }
    EXPECT_EQ(box.length(), 0u);  // nothing written before the outer batch ends
    ASSERT_TRUE(box.deleteAll({"b"}).isOk());
    ASSERT_TRUE(box.put("a", note("second")).isOk());
    EXPECT_TRUE(outer.commit().isOk());
  }
  HiveDb::close();
  ASSERT_TRUE(HiveDb::open(dir.str()).isOk());
  RecordBox<NoteTable>& reopened = *HiveDb::noteTable();
  EXPECT_EQ(reopened.length(), 2u);
  EXPECT_EQ(reopened.get("a")->nt_title, "second");
  EXPECT_EQ(reopened.get("b"), nullptr);
  EXPECT_EQ(reopened.get("c")->nt_title, "kept");
}

TEST_F(HiveDbTest, OneUnreadableBoxLeavesNoneOpen) {
  boxtest::TempDir dir;
  // A frame with a good checksum holding a note in the event box.
  ASSERT_TRUE(HiveDb::open(dir.str()).isOk());
  ASSERT_TRUE(HiveDb::noteTable()->put("n", std::make_shared<NoteTable>()).isOk());
  HiveDb::close();
  fs::copy_file(dir.path() / "note_table.box", dir.path() / "event_table.box", fs::copy_options::overwrite_existing);
  const HiveStatus status = HiveDb::open(dir.str());
  EXPECT_FALSE(status.isOk());
  EXPECT_NE(status.message().find("event_table"), std::string::npos);
  EXPECT_FALSE(HiveDb::isOpen());
  EXPECT_EQ(HiveDb::itemTable(), nullptr);
  // The item box was released again: it can be opened by the next attempt.
  fs::remove(dir.path() / "event_table.box");
  EXPECT_TRUE(HiveDb::open(dir.str()).isOk());
}

// init() decodes the events aside: an unreadable event box is told by awaitOpen() (the
// start-up's refusal) and by every later ask, while the boxes the data services were made
// with stay allocated for the refusal's main loop; the next start opens them again.
TEST_F(HiveDbTest, AnUnreadableEventBoxFailsEveryAskAndFreesNoBox) {
  test::TempHome home;
  const fs::path boxes = home.documentsDir() / "Moravin";
  ASSERT_TRUE(HiveDb::open(boxes.string()).isOk());
  ASSERT_TRUE(HiveDb::noteTable()->put("n", std::make_shared<NoteTable>()).isOk());
  HiveDb::close();
  fs::copy_file(boxes / "note_table.box", boxes / "event_table.box", fs::copy_options::overwrite_existing);

  ASSERT_TRUE(HiveDb::init().isOk());
  RecordBox<ItemTable>* const items = HiveDb::itemTable();
  RecordBox<EventTable>* const events = HiveDb::eventTable();
  const HiveStatus status = HiveDb::awaitOpen();
  EXPECT_FALSE(status.isOk());
  EXPECT_EQ(status.file(), (boxes / "event_table.box").string());
  EXPECT_FALSE(HiveDb::isOpen());

  ASSERT_EQ(HiveDb::itemTable(), items) << "what the services hold is not freed";
  ASSERT_EQ(HiveDb::eventTable(), events);
  EXPECT_EQ(items->length(), 0u);
  EXPECT_FALSE(events->box().isOpen());
  EXPECT_FALSE(events->put("e", std::make_shared<EventTable>()).isOk());

  EXPECT_TRUE(HiveDb::takeDamage().empty());
  for (const HiveStatus& again : {HiveDb::awaitOpen(), HiveDb::init()}) {
    EXPECT_FALSE(again.isOk());
    EXPECT_EQ(again.file(), status.file());
  }

  // The next start opens them.
  HiveDb::close();
  fs::remove(boxes / "event_table.box");
  ASSERT_TRUE(HiveDb::init().isOk());
  EXPECT_TRUE(HiveDb::awaitOpen().isOk());
  EXPECT_EQ(HiveDb::noteTable()->length(), 1u);
}

TEST_F(HiveDbTest, InitUsesTheDocumentsDirectoryAndTheRestDaySettings) {
  test::TempHome home;
  const fs::path boxes = home.documentsDir() / "Moravin";
  ASSERT_TRUE(HiveDb::open(boxes.string()).isOk());
  auto event = std::make_shared<EventTable>();
  event->ev_unique_id = "event-20240304-080000-000-0";
  event->ev_start_date = "2024-03-04T00:00:00.000+0800";  // a Monday
  event->set_ev_recurrence(R"({"RRULE":{"FREQ":"WORKDAYLY","COUNT":3}})");
  ASSERT_TRUE(HiveDb::eventTable()->put(*event->ev_unique_id, event).isOk());
  HiveDb::close();

  // Wednesday is a rest day in the settings: the third working day is Thursday.
  SharedPref::box().write("calendar_break_day_of_week_3", true);
  ASSERT_TRUE(HiveDb::init().isOk());
  ASSERT_TRUE(HiveDb::awaitOpen().isOk());
  ASSERT_TRUE(HiveDb::isOpen());
  const auto read = HiveDb::eventTable()->get("event-20240304-080000-000-0");
  ASSERT_TRUE(read && read->untilDate);
  using namespace std::chrono;
  EXPECT_EQ(floor<days>(*read->untilDate), local_days{2024y / March / 7});
  EXPECT_TRUE(HiveDb::init().isOk());  // once per run
}

}  // namespace
}  // namespace moravin
