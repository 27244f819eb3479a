// The record-box file format against fixtures written by an independent generator
// (tests/fixtures/hive/make_fixtures.py), and the box's behaviour on writes, damage,
// failures and compaction.
#include "storage/hive_db/hive_box.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include "box_test_support.h"
#include "services/calendar/usermodel/event_table_adapter.h"
#include "storage/hive_db/frame_codec.h"
#include "services/calendar/usermodel/hive_db.h"
#include "services/calendar/usermodel/item_table_adapter.h"
#include "services/calendar/usermodel/note_table_adapter.h"
#include "storage/hive_db/record_box.h"
#include "support/scoped_time_zone.h"

namespace moravin {
namespace {

using boxtest::TempDir;
namespace fs = std::filesystem;

// These adapters live at file scope, so they outlive the boxes that the tests open with them.
const ItemTableAdapter kItems;
const EventTableAdapter kEvents;
const NoteTableAdapter kNotes;

// Opens a box and wraps it for records of type T. The status is copied out before the failure
// check, so a caller that passes one gets the reason even though the returned pointer is null. The
// test closes the box by dropping that pointer, and many tests below do so to read the file
// afresh.
template <typename T>
std::unique_ptr<RecordBox<T>> openBox(const TempDir& dir, const std::string& name, const HiveAdapter& adapter,
                                      HiveStatus* status = nullptr) {
  auto box = std::make_unique<HiveBox>(dir.str(), name, adapter, HiveDb::registry());
  const HiveStatus s = box->open();
  if (status != nullptr) *status = s;
  if (!s.isOk()) return nullptr;
  return std::make_unique<RecordBox<T>>(std::move(box));
}

// The day item of the generator's worked frame.
std::shared_ptr<ItemTable> workedItem() {
  // WorkedFrameByteForByte compares this record's encoded bytes, and ReadsGeneratedDayItems its
  // JSON, with fixture files. Changing a value here therefore means generating both fixtures
  // again.
  auto it = std::make_shared<ItemTable>();
  it->it_id = 7;
  it->u_id = 0;
  it->pj_id = 0;
  it->u_mid = "";
  it->it_unique_id = "zqcal_mdays_20240305";
  it->it_bgcolor = "ffeedd";
  it->it_content = "买牛奶\n[+]call mum";
  it->it_cdate = "2024-03-05T08:09:10.123000Z";
  it->it_mdate = "2024-03-05T08:09:10.123000Z";
  it->it_stime = 0;
  it->it_mtime = true;
  return it;
}

// Sets only the id and the content; the other members keep their defaults. The id is not the box
// key: put() is given the key separately, and NotesAreBoundToOneBoxAndKey stores one item with id
// "d" under both "d1" and "d2".
std::shared_ptr<ItemTable> item(const std::string& id, const std::string& content) {
  auto it = std::make_shared<ItemTable>();
  it->it_unique_id = id;
  it->it_content = content;
  return it;
}

// GoogleTest builds a new fixture object for each test, so no test sees another's box files. The
// zone is pinned because dates such as untilDate are checked as local times, which would otherwise
// differ from machine to machine.
class HiveBoxTest : public ::testing::Test {
 protected:
  fs::path data(const std::string& name) const { return dir_.path() / (name + ".box"); }
  test::ScopedTimeZone zone_{"Asia/Shanghai"};
  TempDir dir_;
};

TEST_F(HiveBoxTest, WorkedFrameByteForByte) {
  const auto expected = boxtest::readFile(boxtest::fixture("worked_frame.bin"));
  // This must be an ASSERT: the checks below index the vector, and doing that on an empty one is
  // undefined behaviour.
  ASSERT_FALSE(expected.empty());
  // The layout as described: length, text key of 20 bytes, type 33 with 13 fields, index 0.
  EXPECT_EQ(expected[4], 0x01);
  // 0x14 is 20, so the key fills bytes 6 to 25 and the value starts at byte 26.
  EXPECT_EQ(expected[5], 0x14);
  EXPECT_EQ(std::string(expected.begin() + 6, expected.begin() + 26), "zqcal_mdays_20240305");
  EXPECT_EQ(expected[26], 0x21);
  EXPECT_EQ(expected[27], 0x0D);
  EXPECT_EQ(expected[28], 0x00);

  auto box = openBox<ItemTable>(dir_, "item_table", kItems);
  ASSERT_TRUE(box);
  ASSERT_TRUE(box->put("zqcal_mdays_20240305", workedItem()).isOk());
  // The whole file is compared while the box is still open. So the put has reached the file by the
  // time it returns, and the file holds nothing but the frame: no header before it and no trailer
  // after it.
  EXPECT_EQ(boxtest::readFile(data("item_table")), expected);
}

TEST_F(HiveBoxTest, ReadsGeneratedDayItems) {
  // The fixture is installed under the box's own file name, and before the open, because the open
  // is what reads the file.
  boxtest::installFixture("day_item.box", dir_.path(), "item_table.box");
  auto box = openBox<ItemTable>(dir_, "item_table", kItems);
  ASSERT_TRUE(box);
  // values() comes in key order, so the item of 5 March is at index 0 and that of 6 March at index
  // 1.
  const auto items = box->values();
  ASSERT_EQ(items.size(), 2u);
  EXPECT_EQ(items[0]->toLocalJson(), workedItem()->toLocalJson());
  EXPECT_EQ(items[1]->it_unique_id, "zqcal_mdays_20240306");
  EXPECT_FALSE(items[1]->it_history.has_value());  // written without field 12
  EXPECT_FALSE(items[1]->it_appinfo.has_value());
  EXPECT_EQ(box->box().supersededCount(), 0u);
}

TEST_F(HiveBoxTest, ReadsGeneratedEventsWithParsedMembers) {
  boxtest::installFixture("event.box", dir_.path(), "event_table.box");
  auto box = openBox<EventTable>(dir_, "event_table", kEvents);
  ASSERT_TRUE(box);
  const auto full = box->get("event-20240305-081010-123-0");
  ASSERT_TRUE(full);
  EXPECT_EQ(full->ev_content, "dentist");
  EXPECT_EQ(full->ev_type, 2);
  EXPECT_EQ(full->ev_status, 1);
  // 1709626150 seconds is 2024-03-05 08:09:10 in UTC, which is 16:09:10 in the fixture's zone.
  EXPECT_EQ(full->ev_stime, 1709626150);
  EXPECT_EQ(full->ev_mtime, false);
  ASSERT_TRUE(full->rule.has_value());
  EXPECT_EQ(full->rule->COUNT, 3);
  using namespace std::chrono;
  // The end is a local time and the last second of 7 March, not the midnight that begins it.
  EXPECT_EQ(full->untilDate, LocalDateTime{local_days{2024y / March / 7}} + hours{23} + minutes{59} + seconds{59});
  // Both levels are checked before the front element is read, since either may be absent.
  ASSERT_TRUE(full->reminder && full->reminder->list);
  EXPECT_EQ(full->reminder->list->front().d, -1);
  EXPECT_TRUE(full->info.isCompleteDate("2024-03-05"));
  EXPECT_EQ(full->info.COUNTDOWNTYPE, 3);

  // A sparse record does not read back uniformly: the status and the start date have no value,
  // while the type, the id and the mtime flag come out as 0 or false.
  const auto sparse = box->get("event-sparse");
  ASSERT_TRUE(sparse);
  EXPECT_FALSE(sparse->ev_status.has_value());
  EXPECT_EQ(sparse->ev_type, 0);
  EXPECT_EQ(sparse->ev_mtime, false);
  EXPECT_EQ(sparse->ev_id, 0);
  EXPECT_FALSE(sparse->ev_start_date.has_value());

  // Written back by this program, the event gives the generator's bytes again.
  const auto original = boxtest::readFile(dir_.path() / "event_table.box");
  TempDir other;
  auto copy = openBox<EventTable>(other, "event_table", kEvents);
  // A null record is refused and must leave no bytes behind. The comparison below would show them,
  // because it starts at the first byte of the file.
  EXPECT_FALSE(copy->put("event-sparse", nullptr).isOk());
  ASSERT_TRUE(copy->put("event-20240305-081010-123-0", full).isOk());
  const auto written = boxtest::readFile(other.path() / "event_table.box");
  // The fixture also holds the sparse event, so only as many of its bytes as were written here are
  // compared. This works because the full event is the fixture's first frame.
  EXPECT_EQ(written, std::vector<uint8_t>(original.begin(), original.begin() + written.size()));
}

TEST_F(HiveBoxTest, ReadsGeneratedNote) {
  boxtest::installFixture("note.box", dir_.path(), "note_table.box");
  auto box = openBox<NoteTable>(dir_, "note_table", kNotes);
  ASSERT_TRUE(box);
  const auto note = box->get("note_20240305-081010-123");
  ASSERT_TRUE(note);
  EXPECT_EQ(note->u_id, 3);
  EXPECT_EQ(note->nt_title, "Shopping");
  EXPECT_EQ(note->nt_content, "eggs\n[+]bread");
  EXPECT_EQ(note->info.bgColor, "112233");
  EXPECT_EQ(note->info.textColor, "445566");
  EXPECT_EQ(note->nt_mtime, true);
  EXPECT_FALSE(note->nt_history.has_value());
}

// What an unsent edit was made from, and the text and id of an upload whose answer never
// came, written beside the record while they are held (a record without them is written
// as before: WorkedFrameByteForByte, ReadsGeneratedEventsWithParsedMembers), read back
// whole; a base member that is absent stays absent (unknown), not empty, the upload is
// read without any base beside it, and an event keeps one like a day.
TEST_F(HiveBoxTest, TheBaseOfAnUnsentEditReadsBack) {
  auto day = workedItem();
  day->it_synced = "买牛奶";
  // Set but empty, in contrast to the note below, whose nt_synced_bgcolor is never set. Comparing
  // the optionals later tells the two apart: an empty text must not come back as absent, nor an
  // absent one as empty.
  day->it_synced_bgcolor = "";
  day->it_synced_appinfo = "{\"k\":1}";
  day->it_sent = R"({"sUniqueID":"d","sContent":"%E4%B9%B0"})";
  day->it_sent_id = "0f2b6c1e9a7d4e3f8b5c2a1d0e9f8a7b";
  auto note = std::make_shared<NoteTable>();
  note->nt_unique_id = "note_1";
  note->nt_synced = "eggs";
  note->nt_synced_title = "Trip";
  note->nt_synced_info = "";
  note->nt_synced_status = 1;
  // Zero is a set value here and must not be read back as absent.
  note->nt_synced_type = 0;
  auto sentOnly = std::make_shared<NoteTable>();
  sentOnly->nt_unique_id = "note_2";
  sentOnly->nt_sent = R"({"c_id":"note_2","content":"eggs"})";
  sentOnly->nt_sent_id = "1a2b3c4d5e6f708192a3b4c5d6e7f809";
  auto event = std::make_shared<EventTable>();
  event->ev_unique_id = "event-1";
  event->ev_content = "Lunch";
  event->ev_sent = R"({"e_cid":"event-1","e_contents":"Lunch"})";
  event->ev_sent_id = "9f8e7d6c5b4a39281706f5e4d3c2b1a0";
  {
    // The boxes live in an inner scope so that they are closed before the second open. That
    // releases their locks, and the records checked below are then decoded from the files instead
    // of being the objects that were put.
    auto days = openBox<ItemTable>(dir_, "item_table", kItems);
    auto notes = openBox<NoteTable>(dir_, "note_table", kNotes);
    ASSERT_TRUE(days && notes);
    ASSERT_TRUE(days->put("d", day).isOk());
    ASSERT_TRUE(notes->put("note_1", note).isOk());
    ASSERT_TRUE(notes->put("note_2", sentOnly).isOk());
    auto events = openBox<EventTable>(dir_, "event_table", kEvents);
    ASSERT_TRUE(events && events->put("event-1", event).isOk());
  }
  auto days = openBox<ItemTable>(dir_, "item_table", kItems);
  auto notes = openBox<NoteTable>(dir_, "note_table", kNotes);
  ASSERT_TRUE(days && notes);
  const auto readDay = days->get("d");
  const auto readNote = notes->get("note_1");
  ASSERT_TRUE(readDay && readNote);
  EXPECT_EQ(readDay->it_synced, day->it_synced);
  EXPECT_EQ(readDay->it_synced_bgcolor, day->it_synced_bgcolor);
  EXPECT_EQ(readDay->it_synced_appinfo, day->it_synced_appinfo);
  EXPECT_EQ(readDay->it_sent, day->it_sent);
  EXPECT_EQ(readDay->it_sent_id, day->it_sent_id);
  // The JSON comparison covers the day's ordinary members, so the extra fields have not disturbed
  // those stored beside them.
  EXPECT_EQ(readDay->toLocalJson(), day->toLocalJson());
  EXPECT_EQ(readNote->nt_synced, note->nt_synced);
  EXPECT_EQ(readNote->nt_synced_title, note->nt_synced_title);
  EXPECT_FALSE(readNote->nt_synced_bgcolor.has_value());
  EXPECT_EQ(readNote->nt_synced_info, note->nt_synced_info);
  EXPECT_EQ(readNote->nt_synced_status, note->nt_synced_status);
  EXPECT_EQ(readNote->nt_synced_type, note->nt_synced_type);
  EXPECT_FALSE(readNote->nt_sent.has_value());
  EXPECT_FALSE(readNote->nt_sent_id.has_value());
  const auto readSent = notes->get("note_2");
  ASSERT_TRUE(readSent);
  EXPECT_EQ(readSent->nt_sent, sentOnly->nt_sent);
  EXPECT_EQ(readSent->nt_sent_id, sentOnly->nt_sent_id);
  EXPECT_FALSE(readSent->nt_synced.has_value());
  auto events = openBox<EventTable>(dir_, "event_table", kEvents);
  ASSERT_TRUE(events);
  const auto readEvent = events->get("event-1");
  ASSERT_TRUE(readEvent);
  EXPECT_EQ(readEvent->ev_content, "Lunch");
  EXPECT_EQ(readEvent->ev_sent, event->ev_sent);
  EXPECT_EQ(readEvent->ev_sent_id, event->ev_sent_id);
}

TEST_F(HiveBoxTest, ReplacementsAndDeletionsAreCounted) {
  boxtest::installFixture("deletion.box", dir_.path(), "item_table.box");
  auto box = openBox<ItemTable>(dir_, "item_table", kItems);
  ASSERT_TRUE(box);
  ASSERT_EQ(box->length(), 1u);
  EXPECT_EQ(box->get("zqcal_mdays_20240101")->it_content, "second");
  EXPECT_EQ(box->box().supersededCount(), 2u);  // one replacement, one deletion

  const auto size = fs::file_size(data("item_table"));
  // The key is not in the box. A deletion of an absent key is a success and appends no deletion
  // frame, so the superseded count stays at 2 as well.
  ASSERT_TRUE(box->deleteAll({"zqcal_mdays_29991231"}).isOk());
  EXPECT_EQ(fs::file_size(data("item_table")), size);  // nothing held, nothing written
  ASSERT_TRUE(box->put("zqcal_mdays_20240101", box->get("zqcal_mdays_20240101")).isOk());
  EXPECT_GT(fs::file_size(data("item_table")), size);  // an unchanged record still appends
  EXPECT_EQ(box->box().supersededCount(), 3u);
  // The same key twice in one batch deletes one record and counts once: the count goes from 3 to
  // 4, not to 5.
  ASSERT_TRUE(box->deleteAll({"zqcal_mdays_20240101", "zqcal_mdays_20240101"}).isOk());
  EXPECT_EQ(box->length(), 0u);
  EXPECT_EQ(box->box().supersededCount(), 4u);
}

struct DamageCase {
  const char* fixture;
  // What length() gives straight after the open: distinct live keys, not frames.
  size_t keptKeys;
  size_t keptBytes;    // length of the good frames before the damage
  size_t lostRecords;  // the records of the bad frame and of the good ones after it
};

TEST_F(HiveBoxTest, DamagedTailIsKeptAsideAndCut) {
  // The first two frames of cut_tail.box and the first of flipped_byte.box are good.
  const auto a1 = boxtest::readFile(boxtest::fixture("deletion.box"));
  // A frame begins with its length as four little-endian bytes, and that length includes the four
  // bytes themselves. Bytes 50 00 00 00, for example, mean 80 bytes, with the next frame starting
  // at offset 80. That is why firstLength can serve as the index of the second frame.
  const uint32_t firstLength = a1[0] | a1[1] << 8 | a1[2] << 16 | a1[3] << 24;
  // Only the two low bytes are read, which is enough for a frame shorter than 65536 bytes.
  const uint32_t secondLength = a1[firstLength] | a1[firstLength + 1] << 8;
  const DamageCase kCases[] = {
      {"cut_tail.box", 2, firstLength + secondLength, 1},
      {"flipped_byte.box", 1, firstLength, 2},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.fixture);
    TempDir dir;
    boxtest::installFixture(c.fixture, dir.path(), "item_table.box");
    const auto original = boxtest::readFile(boxtest::fixture(c.fixture));
    auto box = openBox<ItemTable>(dir, "item_table", kItems);
    // A damaged tail does not fail the open. The box opens with the good frames, and the loss is
    // told through damage().
    ASSERT_TRUE(box);
    EXPECT_EQ(box->length(), c.keptKeys);
    // The cut is made by the open itself, before anything is written to the box.
    EXPECT_EQ(fs::file_size(dir.path() / "item_table.box"), c.keptBytes);
    const auto copies = boxtest::filesStartingWith(dir.path(), "item_table.box.damaged-");
    ASSERT_EQ(copies.size(), 1u);
    // The copy is the complete file as it was before the cut, good frames included, so nothing is
    // lost by cutting.
    EXPECT_EQ(boxtest::readFile(copies[0]), original);
    // What the user is told: the file, how many records were lost, where the copy is.
    const auto& damage = box->box().damage();
    ASSERT_TRUE(damage);
    EXPECT_EQ(damage->box, "item_table");
    EXPECT_EQ(damage->file, (dir.path() / "item_table.box").string());
    EXPECT_EQ(damage->copyPath, copies[0].string());
    EXPECT_EQ(damage->lostRecords, c.lostRecords);

    // Writing continues after the last good frame.
    ASSERT_TRUE(box->put("zqcal_mdays_20240109", item("zqcal_mdays_20240109", "after")).isOk());
    // The box must be closed before the next line. In an assignment the new box is opened before
    // the old one is destroyed, so without this reset the open would find the lock held and be
    // refused.
    box.reset();
    box = openBox<ItemTable>(dir, "item_table", kItems);
    ASSERT_TRUE(box);
    EXPECT_FALSE(box->box().damage()) << "told once: the next open finds nothing to cut";
    EXPECT_EQ(box->length(), c.keptKeys + 1);
    EXPECT_EQ(boxtest::filesStartingWith(dir.path(), "item_table.box.damaged-").size(), 1u);
  }
}

// The user is told how many records the cut took, not how many frames: a day saved twice
// there is one day, and a record the tail also deleted was going anyway.
TEST_F(HiveBoxTest, DamageCountsTheRecordsLostNotTheFrames) {
  BinaryWriter w;
  std::vector<size_t> starts;
  // Appends one frame and notes the offset where it starts. The frames are built with the codec
  // because the test needs that offset to damage a chosen frame. An ASSERT in a lambda leaves only
  // the lambda, not the test.
  const auto put = [&](const std::string& key, const std::string& content) {
    starts.push_back(w.size());
    ASSERT_TRUE(FrameCodec::append(w, key, [&](BinaryWriter& v) {
                  // The adapter writes only the record's fields; the type byte in front of them is
                  // the caller's part.
                  v.writeByte(static_cast<uint8_t>(BinaryWriter::kRecordBase + kItems.typeId()));
                  kItems.writeRecord(v, item(key, content).get());
                }).isOk());
  };
  put("zqcal_mdays_20240101", "kept");
  put("zqcal_mdays_20240102", "v1");  // damaged below: the cut starts here
  put("zqcal_mdays_20240102", "v2");
  put("zqcal_mdays_20240103", "v1");
  put("zqcal_mdays_20240103", "v2");
  put("zqcal_mdays_20240104", "made");
  starts.push_back(w.size());
  // A null value writer makes a deletion frame: the key with no value after it.
  ASSERT_TRUE(FrameCodec::append(w, "zqcal_mdays_20240104", nullptr).isOk());  // ...and deleted
  std::vector<uint8_t> bytes = w.bytes();
  // starts[2] is where the third frame begins and so where the second one ends. The last four
  // bytes of a frame are its checksum. If the third frame began at 200, the checksum would be
  // bytes 196 to 199 and the byte flipped here would be 195.
  bytes[starts[2] - 5] ^= 0xFF;  // the last value byte: the checksum no longer holds
  boxtest::writeFile(data("item_table"), bytes);

  auto box = openBox<ItemTable>(dir_, "item_table", kItems);
  ASSERT_TRUE(box);
  EXPECT_EQ(box->length(), 1u);
  ASSERT_TRUE(box->box().damage());
  // Six frames lie at or after the cut. The two for 2 January count as one record and so do the
  // two for 3 January. The record of 4 January is written and then deleted within the lost tail,
  // so it adds nothing.
  EXPECT_EQ(box->box().damage()->lostRecords, 2u) << "the days of 2 and 3 January";
}

TEST_F(HiveBoxTest, ImpossibleFrameLengthsAreDamageNotAllocations) {
  // A frame is at least 8 bytes: 4 for the length and 4 for the checksum. The first length reads
  // as 0xFFFFFFF0, or 4294967280, in a file of 12 bytes, so it has to be checked against the bytes
  // that are there before it is used.
  const std::vector<std::vector<uint8_t>> kFiles = {
      {0xF0, 0xFF, 0xFF, 0xFF, 1, 2, 3, 4, 5, 6, 7, 8},  // claims almost 4 GiB
      {0x07, 0x00, 0x00, 0x00, 0, 0, 0},                 // below the 8-byte minimum
      {0x01, 0x02},                                       // not even a length
  };
  for (const auto& bytes : kFiles) {
    TempDir dir;
    boxtest::writeFile(dir.path() / "item_table.box", bytes);
    auto box = openBox<ItemTable>(dir, "item_table", kItems);
    ASSERT_TRUE(box);
    EXPECT_EQ(box->length(), 0u);
    // No good frame comes before the damage, so the cut leaves an empty file and the box opens
    // empty.
    EXPECT_EQ(fs::file_size(dir.path() / "item_table.box"), 0u);
  }
}

TEST_F(HiveBoxTest, LeftoverCompactionFile) {
  // Only the compaction file: it becomes the data file.
  boxtest::installFixture("leftover_only.boxc", dir_.path(), "item_table.boxc");
  auto box = openBox<ItemTable>(dir_, "item_table", kItems);
  ASSERT_TRUE(box);
  EXPECT_EQ(box->get("zqcal_mdays_20240101")->it_content, "first");
  EXPECT_FALSE(fs::exists(dir_.path() / "item_table.boxc"));
  // Closed before its files are replaced, and so that the second open can take the lock.
  box.reset();

  // Beside a data file it is an unfinished compaction and is dropped.
  boxtest::installFixture("day_item.box", dir_.path(), "item_table.box");
  boxtest::installFixture("leftover_only.boxc", dir_.path(), "item_table.boxc");
  box = openBox<ItemTable>(dir_, "item_table", kItems);
  ASSERT_TRUE(box);
  EXPECT_EQ(box->length(), 2u);
  // This key is only in the leftover file. Its absence shows that the leftover was dropped, not
  // merged into the data file.
  EXPECT_FALSE(box->get("zqcal_mdays_20240101"));
  EXPECT_FALSE(fs::exists(dir_.path() / "item_table.boxc"));
}

TEST_F(HiveBoxTest, CompactionThresholds) {
  struct Case {
    const char* fixture;
    bool compacts;
  };
  // By the fixtures' names, the two lie on either side of a ratio of 15 percent. 61 superseded to
  // 400 live records is 15.25 percent, and to 407 it is 14.99 percent. The record added below
  // makes these 61 to 401 (15.2) and 61 to 408 (14.95), so neither changes side.
  for (const Case c : {Case{"superseded_61_live_400.box", true}, Case{"superseded_61_live_407.box", false}}) {
    SCOPED_TRACE(c.fixture);
    TempDir dir;
    boxtest::installFixture(c.fixture, dir.path(), "item_table.box");
    auto box = openBox<ItemTable>(dir, "item_table", kItems);
    ASSERT_TRUE(box);
    const size_t live = box->length();
    // Both boxes still show 61 here, so opening alone does not compact, not even the box that is
    // over the threshold.
    EXPECT_EQ(box->box().supersededCount(), 61u);
    const auto before = fs::file_size(dir.path() / "item_table.box");
    // A new key supersedes nothing, so the count would stay at 61. The write is what makes the box
    // look at its thresholds and compact.
    ASSERT_TRUE(box->put("zqcal_mdays_new", item("zqcal_mdays_new", "new")).isOk());
    const auto after = fs::file_size(dir.path() / "item_table.box");
    if (c.compacts) {
      EXPECT_EQ(box->box().supersededCount(), 0u);
      // The file shrinks although a record was added, because the dropped superseded frames take
      // more room than the one new frame.
      EXPECT_LT(after, before);
    } else {
      EXPECT_EQ(box->box().supersededCount(), 61u);
      EXPECT_GT(after, before);
    }
    box.reset();
    box = openBox<ItemTable>(dir, "item_table", kItems);
    ASSERT_TRUE(box);
    EXPECT_EQ(box->length(), live + 1);
    // One record that had been replaced and one that had not: each must have its latest version,
    // whether or not the file was rewritten.
    EXPECT_EQ(box->get("zqcal_mdays_k0000")->it_content, "v2");
    EXPECT_EQ(box->get("zqcal_mdays_k0399")->it_content, "v1");
    // The reopened box counts from the file itself. Zero here means the superseded frames are
    // really gone from the file and not just from the count in memory.
    EXPECT_EQ(box->box().supersededCount(), c.compacts ? 0u : 61u);
  }
}

TEST_F(HiveBoxTest, IntegersAreStoredAsDoubles) {
  boxtest::installFixture("big_integer.box", dir_.path(), "item_table.box");
  auto box = openBox<ItemTable>(dir_, "item_table", kItems);
  ASSERT_TRUE(box);
  // 2^53 is 9007199254740992. Up to this size a double holds every integer exactly; above it there
  // are gaps.
  constexpr int64_t kTwo53 = int64_t{1} << 53;
  EXPECT_EQ(box->get("zqcal_mdays_20240305")->it_stime, kTwo53);

  auto big = item("zqcal_mdays_20240306", "");
  // 2^53 + 1 lies halfway between two neighbouring doubles, and the tie is rounded to the even
  // one, which is 2^53. The negative value below rounds the same way, to -2^53.
  big->it_stime = kTwo53 + 1;
  big->it_id = -(kTwo53 + 1);
  ASSERT_TRUE(box->put("zqcal_mdays_20240306", big).isOk());
  // The reopen matters: until then the box hands out the object that was put, which still holds
  // the unrounded integers.
  box.reset();
  box = openBox<ItemTable>(dir_, "item_table", kItems);
  EXPECT_EQ(box->get("zqcal_mdays_20240306")->it_stime, kTwo53);
  EXPECT_EQ(box->get("zqcal_mdays_20240306")->it_id, -kTwo53);
}

TEST_F(HiveBoxTest, KeysLongerThan255BytesAreRefused) {
  auto box = openBox<ItemTable>(dir_, "item_table", kItems);
  // 255 is the largest length that fits in the single length byte before the key.
  const std::string longest(255, 'k');
  // This key has 255 characters, but its last one takes two bytes in UTF-8, giving 254 + 2 = 256.
  // The limit therefore counts bytes, not characters.
  const std::string tooLong = std::string(254, 'k') + "é";  // 256 UTF-8 bytes
  // The valid record comes first, so a box that checked keys while writing would already have
  // stored it when it met the second. All keys have to be checked before the first byte is
  // written.
  const HiveStatus refused = box->putAll({{longest, item("a", "a")}, {tooLong, item("b", "b")}});
  EXPECT_FALSE(refused.isOk());
  EXPECT_NE(refused.message().find("255"), std::string::npos);
  EXPECT_EQ(box->length(), 0u);
  EXPECT_EQ(fs::file_size(data("item_table")), 0u);  // the whole batch was refused
  ASSERT_TRUE(box->put(longest, item("a", "a")).isOk());
  box.reset();
  box = openBox<ItemTable>(dir_, "item_table", kItems);
  EXPECT_EQ(box->get(longest)->it_content, "a");
}

TEST_F(HiveBoxTest, ValuesComeInKeyOrderAndAreTheStoredObjects) {
  auto box = openBox<ItemTable>(dir_, "item_table", kItems);
  // UTF-16 order: U+1F600 (surrogates D83D DE00) sorts before U+FF5E, unlike its UTF-8 bytes.
  const std::vector<std::string> keys = {"\xef\xbd\x9e", "\xf0\x9f\x98\x80", "b", "a", "ab"};
  // Each record's content is its own key, so the order of the keys can be read from the contents
  // below. The keys are put in an order that is not the expected one.
  for (const auto& k : keys) ASSERT_TRUE(box->put(k, item(k, k)).isOk());
  std::vector<std::string> order;
  for (const auto& v : box->values()) order.push_back(*v->it_content);
  EXPECT_EQ(order, (std::vector<std::string>{"a", "ab", "b", "\xf0\x9f\x98\x80", "\xef\xbd\x9e"}));

  // A changed object is what the box hands out; the file changes only with a new put.
  auto shared = box->get("a");
  // get() returns the stored object and not a copy, so this edit shows up in values() without a
  // put. After the reopen the old text is back, because the edit never reached the file.
  shared->it_content = "changed";
  EXPECT_EQ(box->values().front()->it_content, "changed");
  box.reset();
  box = openBox<ItemTable>(dir_, "item_table", kItems);
  EXPECT_EQ(box->get("a")->it_content, "a");
}

// The first note passes through these states: bound to "n1" in the first box, released when
// another note replaces it there, bound to "n2", released when "n2" is deleted, and then bound to
// "n1" in the other box. Each refused put in between must leave the binding as it was.
TEST_F(HiveBoxTest, NotesAreBoundToOneBoxAndKey) {
  auto box = openBox<NoteTable>(dir_, "note_table", kNotes);
  TempDir otherDir;
  auto other = openBox<NoteTable>(otherDir, "note_table", kNotes);
  auto note = std::make_shared<NoteTable>();
  ASSERT_TRUE(box->put("n1", note).isOk());
  ASSERT_TRUE(box->put("n1", note).isOk());           // the same key again is fine
  EXPECT_FALSE(box->put("n2", note).isOk());          // another key
  EXPECT_FALSE(other->put("n1", note).isOk());        // another box
  // The note for "n3" is acceptable by itself; the one for "n4" is still bound to "n1" and makes
  // the whole batch fail.
  EXPECT_FALSE(box->putAll({{"n3", std::make_shared<NoteTable>()}, {"n4", note}}).isOk());
  EXPECT_FALSE(box->get("n3"));                       // the whole batch was refused
  auto fresh = std::make_shared<NoteTable>();
  // Neither key holds the note yet, so the binding must also be checked between the entries of one
  // batch.
  EXPECT_FALSE(box->putAll({{"n5", fresh}, {"n6", fresh}}).isOk());

  ASSERT_TRUE(box->put("n1", std::make_shared<NoteTable>()).isOk());  // replaced: released
  EXPECT_TRUE(box->put("n2", note).isOk());
  ASSERT_TRUE(box->deleteAll({"n2"}).isOk());                         // deleted: released
  EXPECT_TRUE(other->put("n1", note).isOk());

  // Day items are not bound.
  auto items = openBox<ItemTable>(dir_, "item_table", kItems);
  auto day = item("d", "d");
  ASSERT_TRUE(items->put("d1", day).isOk());
  EXPECT_TRUE(items->put("d2", day).isOk());
}

TEST_F(HiveBoxTest, FailedWriteIsReportedAndChangesNothing) {
  auto box = openBox<ItemTable>(dir_, "item_table", kItems);
  ASSERT_TRUE(box->put("zqcal_mdays_20240101", item("zqcal_mdays_20240101", "kept")).isOk());
  const auto before = boxtest::readFile(data("item_table"));

  // A file-size limit makes the next write fail part-way.
  struct sigaction ignore {};
  // A write past the file-size limit raises SIGXFSZ, which ends the process by default. With the
  // signal ignored, the write call returns an error, and the box has to deal with that.
  struct sigaction previous {};
  ignore.sa_handler = SIG_IGN;
  sigaction(SIGXFSZ, &ignore, &previous);
  rlimit saved{};
  getrlimit(RLIMIT_FSIZE, &saved);
  rlimit limited = saved;
  // Leaves room for 40 more bytes. The first frame holds 500 characters of content, so some of it
  // may be written but never all of it. Only the soft limit is lowered, which lets the process
  // raise it again without special rights.
  limited.rlim_cur = before.size() + 40;
  setrlimit(RLIMIT_FSIZE, &limited);
  // The batch replaces one record and adds another, so the checks below cover both kinds of change
  // being undone.
  const HiveStatus status = box->putAll({{"zqcal_mdays_20240101", item("zqcal_mdays_20240101", std::string(500, 'x'))},
                                         {"zqcal_mdays_20240102", item("zqcal_mdays_20240102", "new")}});
  // The limit holds for the whole process, so it is lifted before any check can leave the test
  // early.
  setrlimit(RLIMIT_FSIZE, &saved);
  sigaction(SIGXFSZ, &previous, nullptr);

  EXPECT_FALSE(status.isOk());
  EXPECT_EQ(box->get("zqcal_mdays_20240101")->it_content, "kept");
  EXPECT_FALSE(box->get("zqcal_mdays_20240102"));
  // The replacement did not happen, so the frame of the kept record has not been superseded.
  EXPECT_EQ(box->box().supersededCount(), 0u);
  // Whatever part of the batch was written has been cut off again. A remainder would be taken for
  // a damaged tail at the next open, and the last check of this test looks for such a copy.
  EXPECT_EQ(boxtest::readFile(data("item_table")), before);

  // The box goes on working after the failure.
  ASSERT_TRUE(box->put("zqcal_mdays_20240102", item("zqcal_mdays_20240102", "new")).isOk());
  box.reset();
  box = openBox<ItemTable>(dir_, "item_table", kItems);
  ASSERT_TRUE(box);
  EXPECT_EQ(box->length(), 2u);
  EXPECT_TRUE(boxtest::filesStartingWith(dir_.path(), "item_table.box.damaged-").empty());
}

TEST_F(HiveBoxTest, UnreadableFramesWithGoodChecksumsFailTheOpen) {
  // The codec adds the checksum, so these frames are whole and only their values cannot be read.
  // EXPECT is used because an ASSERT cannot return from a lambda that yields a value.
  const auto frameOf = [](const std::string& key, const std::function<void(BinaryWriter&)>& value) {
    BinaryWriter w;
    EXPECT_TRUE(FrameCodec::append(w, key, value).isOk());
    return w.bytes();
  };
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
  };
  // A matching checksum means that the bytes are as they were written, so cutting them off as
  // damage would throw away a record this program merely cannot read. The open fails instead and
  // leaves the file alone.
  const Case kCases[] = {
      {"unregistered type", frameOf("k", [](BinaryWriter& w) { w.writeByte(32 + 9); w.writeByte(0); })},
      {"record of another type", frameOf("k", [](BinaryWriter& w) { w.writeByte(32 + 3); w.writeByte(0); })},
      {"plain value", frameOf("k", [](BinaryWriter& w) { w.writeIntValue(5); })},
      {"text in an integer field", frameOf("k", [](BinaryWriter& w) {
         w.writeByte(33);
         w.writeByte(1);
         w.writeField(0, std::optional<std::string>("7"));
       })},
      {"list value", frameOf("k", [](BinaryWriter& w) {
         w.writeByte(33);
         w.writeByte(1);
         w.writeByte(0);
         w.writeByte(5);
       })},
      {"record ends early", frameOf("k", [](BinaryWriter& w) {
         w.writeByte(33);
         w.writeByte(3);
         w.writeField(0, std::optional<int64_t>(1));
       })},
      {"integer that is not a number", frameOf("k", [](BinaryWriter& w) {
         w.writeByte(33);
         w.writeByte(1);
         w.writeByte(0);
         w.writeByte(1);
         w.writeDouble(std::numeric_limits<double>::quiet_NaN());
       })},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    boxtest::writeFile(dir.path() / "item_table.box", c.bytes);
    // Starts as a success, so the failure checked below can only have been set by the open.
    HiveStatus status = HiveStatus::success();
    EXPECT_FALSE(openBox<ItemTable>(dir, "item_table", kItems, &status));
    EXPECT_FALSE(status.isOk());
    EXPECT_EQ(status.file(), (dir.path() / "item_table.box").string()) << "named to the user";
    EXPECT_EQ(boxtest::readFile(dir.path() / "item_table.box"), c.bytes);  // untouched
    EXPECT_TRUE(boxtest::filesStartingWith(dir.path(), "item_table.box.damaged-").empty());
  }
}

// A background open decodes on its own thread (with that thread's rest days) and its records
// join the box at its settle, which a write or compaction makes first: nothing written or
// closed before then misses a record or loses one.
TEST_F(HiveBoxTest, BackgroundOpenHoldsEveryRecordAndKeepsWhatIsWrittenFirst) {
  using namespace std::chrono;
  const std::string seriesKey = "event-20240304-080000-000-0";
  auto event = [](const std::string& id, const std::string& content) {
    auto ev = std::make_shared<EventTable>();
    ev->ev_unique_id = id;
    ev->ev_content = content;
    return ev;
  };
  {
    // Leaves 30 live records: the series and 30 events, less the deleted "e4". The replaced "e3"
    // and the deleted "e4" make the superseded count 2.
    auto box = openBox<EventTable>(dir_, "event_table", kEvents);
    ASSERT_TRUE(box);
    auto series = event(seriesKey, "series");
    series->ev_start_date = "2024-03-04T00:00:00.000+0800";  // a Monday
    series->set_ev_recurrence(R"({"RRULE":{"FREQ":"WORKDAYLY","COUNT":3}})");
    ASSERT_TRUE(box->put(seriesKey, series).isOk());
    for (int i = 0; i < 30; ++i) {
      const std::string key = "e" + std::to_string(i);
      ASSERT_TRUE(box->put(key, event(key, "v1")).isOk());
    }
    ASSERT_TRUE(box->put("e3", event("e3", "v2")).isOk());
    ASSERT_TRUE(box->deleteAll({"e4"}).isOk());
  }
  // Returns the box without settling it, so each caller decides what the box's first use is. The
  // callback sets the rest days on the thread that decodes; weekday 3 is Wednesday.
  auto openAside = [this] {
    auto box = std::make_unique<HiveBox>(dir_.str(), "event_table", kEvents, HiveDb::registry());
    EXPECT_TRUE(box->openInBackground([] {
                     EventTable::setThreadRestDayLookup([](int weekday) { return weekday == 3 || weekday >= 6; });
                   }).isOk());
    return std::make_unique<RecordBox<EventTable>>(std::move(box));
  };

  {
    auto box = openAside();
    ASSERT_TRUE(box->box().settle().isOk());
    EXPECT_EQ(box->length(), 30u);
    EXPECT_EQ(box->get("e3")->ev_content, "v2");
    EXPECT_EQ(box->get("e4"), nullptr);
    EXPECT_EQ(box->box().supersededCount(), 2u);
    // Wednesday was a rest day on the decoder thread: the third working day is Thursday.
    ASSERT_TRUE(box->get(seriesKey)->untilDate);
    // The count of three working days takes Monday 4, Tuesday 5 and, with Wednesday skipped,
    // Thursday 7 March. floor drops the time of day, so only the date is compared.
    EXPECT_EQ(floor<days>(*box->get(seriesKey)->untilDate), local_days{2024y / March / 7});
    EXPECT_TRUE(box->box().settle().isOk()) << "asked again, the same answer";
  }
  {
    // ...and only there: this thread still reads the shared rest days.
    auto box = openBox<EventTable>(dir_, "event_table", kEvents);
    ASSERT_TRUE(box && box->get(seriesKey)->untilDate);
    // Here Wednesday is a working day, so the same three days end on 6 March. A lookup that had
    // leaked from the decoder thread would give 7 March again.
    EXPECT_EQ(floor<days>(*box->get(seriesKey)->untilDate), local_days{2024y / March / 6});
  }

  struct Case {
    const char* first;  // the box's first use
    std::function<void(RecordBox<EventTable>&)> use;
    size_t length;  // after a reopen
    const char* added;
    const char* gone;
  };
  // Each case begins with 30 records: a write makes 31, a deletion 29, and the rest leave 30. None
  // of them calls settle() itself; in the last one the box is closed without having been used at
  // all.
  const Case kCases[] = {
      {"a write", [&](auto& box) { ASSERT_TRUE(box.put("late", event("late", "new")).isOk()); }, 31, "late", nullptr},
      {"a queued write",
       [&](auto& box) {
         box.putAllQueued({{"late", event("late", "new")}}, nullptr);
         box.box().flush();
       },
       31, "late", nullptr},
      {"a deletion", [](auto& box) { ASSERT_TRUE(box.deleteAll({"e5"}).isOk()); }, 29, nullptr, "e5"},
      {"a compaction", [](auto& box) { ASSERT_TRUE(box.box().compact().isOk()); }, 30, nullptr, nullptr},
      {"the close", [](auto&) {}, 30, nullptr, nullptr},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.first);
    {
      // The scope closes the box, so the check below can take the lock and sees only what reached
      // the file.
      auto box = openAside();
      c.use(*box);
    }
    auto box = openBox<EventTable>(dir_, "event_table", kEvents);
    ASSERT_TRUE(box);
    EXPECT_EQ(box->length(), c.length);
    EXPECT_EQ(box->get("e3")->ev_content, "v2");
    EXPECT_TRUE(box->get(seriesKey));
    if (c.added) EXPECT_TRUE(box->get(c.added));
    if (c.gone) EXPECT_FALSE(box->get(c.gone));
    // Undoes the case, so that the next one starts from 30 records again.
    if (c.added) ASSERT_TRUE(box->deleteAll({c.added}).isOk());
    if (c.gone) ASSERT_TRUE(box->put(c.gone, event(c.gone, "v1")).isOk());
  }
}

// A background open of a box with a record that cannot be read fails where an open would,
// at its settle: reads before it see nothing and end nothing (the box keeps its lock), and
// then nothing is held, nothing is written, the file is untouched (its damaged tail is not
// cut either) and the failure names the file.
TEST_F(HiveBoxTest, BackgroundOpenOfAnUnreadableBoxFailsAtItsSettle) {
  BinaryWriter w;
  auto good = std::make_shared<EventTable>();
  good->ev_unique_id = "good";
  ASSERT_TRUE(FrameCodec::append(w, "good", [&](BinaryWriter& v) {
                v.writeByte(static_cast<uint8_t>(BinaryWriter::kRecordBase + kEvents.typeId()));
                kEvents.writeRecord(v, good.get());
              }).isOk());
  // An item in the event box.
  ASSERT_TRUE(FrameCodec::append(w, "item", [](BinaryWriter& v) {
                v.writeByte(static_cast<uint8_t>(BinaryWriter::kRecordBase + kItems.typeId()));
                v.writeByte(0);
              }).isOk());
  std::vector<uint8_t> bytes = w.bytes();
  // The length says 0x40, or 64 bytes, but only 5 are there. A successful open would cut this
  // tail; here it must stay, because the unreadable record before it fails the open.
  bytes.insert(bytes.end(), {0x40, 0x00, 0x00, 0x00, 0x01});  // a cut frame
  boxtest::writeFile(data("event_table"), bytes);

  HiveBox box(dir_.str(), "event_table", kEvents, HiveDb::registry());
  // Starting the open succeeds although the file holds an unreadable record, since that failure is
  // only told by settle().
  ASSERT_TRUE(box.openInBackground(nullptr).isOk());
  // Reading through a const reference means that only const members can be called.
  const HiveBox& reader = box;
  EXPECT_FALSE(reader.isOpen());
  EXPECT_EQ(reader.get("good"), nullptr);
  EXPECT_EQ(reader.length(), 0u);
  EXPECT_TRUE(reader.values().empty());
  EXPECT_FALSE(reader.damage());
  HiveStatus second = HiveStatus::success();
  // The failure must be caused by the lock. A different cause would mean that the early reads had
  // already given the box up.
  EXPECT_FALSE(openBox<EventTable>(dir_, "event_table", kEvents, &second));
  EXPECT_EQ(second.cause(), HiveStatus::Cause::inUse) << "the reads closed the box: " << second.message();

  const HiveStatus status = box.settle();
  EXPECT_FALSE(status.isOk());
  EXPECT_EQ(status.file(), data("event_table").string());
  EXPECT_NE(status.message().find("another type"), std::string::npos) << status.message();
  EXPECT_FALSE(box.isOpen());
  EXPECT_FALSE(box.putAll({{"new", good}}).isOk());
  EXPECT_FALSE(box.settle().isOk()) << "asked again, the same answer";
  // The bytes are the same, tail included, so neither the refused write nor the failed settle
  // touched the file.
  EXPECT_EQ(boxtest::readFile(data("event_table")), bytes);
  EXPECT_TRUE(boxtest::filesStartingWith(dir_.path(), "event_table.box.damaged-").empty());
}

// A heavy box opened in the background is decoded on several threads, each in a slice of
// the frames: every record is there whatever slice it lies in, each thread reads with the
// rest days it was given, and of two unreadable frames the first in the file is told.
TEST_F(HiveBoxTest, BackgroundOpenOfAHeavyBoxDecodesEverySliceAsOneThreadWould) {
  using namespace std::chrono;
  // Enough frames to give each decoder its full share, and a few more, so that the count is not
  // the exact product.
  constexpr size_t kCount = HiveBox::kDecoders * HiveBox::kFramesPerDecoder + 7;
  auto event = [](size_t i) {
    auto ev = std::make_shared<EventTable>();
    ev->ev_unique_id = "e" + std::to_string(i);
    ev->ev_content = "content " + std::to_string(i);
    ev->ev_start_date = "2024-03-04T00:00:00.000+0800";  // a Monday
    // Every record three working days long: the end tells which rest days it was read with.
    ev->set_ev_recurrence(R"({"RRULE":{"FREQ":"WORKDAYLY","COUNT":3}})");
    return ev;
  };
  {
    auto box = openBox<EventTable>(dir_, "event_table", kEvents);
    ASSERT_TRUE(box);
    RecordBox<EventTable>::Entries entries;
    for (size_t i = 0; i < kCount; ++i) entries.emplace_back("e" + std::to_string(i), event(i));
    // One batch writes all the records, where a put for each would mean kCount separate writes.
    ASSERT_TRUE(box->putAll(entries).isOk());
  }
  {
    auto raw = std::make_unique<HiveBox>(dir_.str(), "event_table", kEvents, HiveDb::registry());
    ASSERT_TRUE(raw->openInBackground([] {
                     EventTable::setThreadRestDayLookup([](int weekday) { return weekday == 3 || weekday >= 6; });
                   }).isOk());
    RecordBox<EventTable> box(std::move(raw));
    ASSERT_TRUE(box.box().settle().isOk());
    ASSERT_EQ(box.length(), kCount);
    // Mismatches are counted, so a fault that hits many records gives one failure instead of
    // thousands of lines. In the condition below, the null and untilDate tests must come before
    // the values are read.
    size_t wrong = 0;
    for (size_t i = 0; i < kCount; ++i) {
      const auto ev = box.get("e" + std::to_string(i));
      if (!ev || ev->ev_content != "content " + std::to_string(i) || !ev->untilDate ||
          floor<days>(*ev->untilDate) != local_days{2024y / March / 7}) {
        ++wrong;
      }
    }
    EXPECT_EQ(wrong, 0u) << "records missing, mixed up or read with another thread's rest days";
  }

  // Two frames that are not events, in the second and the last slice.
  std::vector<uint8_t> bytes = boxtest::readFile(data("event_table"));
  BinaryWriter early;
  BinaryWriter late;
  for (BinaryWriter* w : {&early, &late}) {
    ASSERT_TRUE(FrameCodec::append(*w, "item", [](BinaryWriter& v) {
                  v.writeByte(static_cast<uint8_t>(BinaryWriter::kRecordBase + kItems.typeId()));
                  v.writeByte(0);
                }).isOk());
  }
  // The scan gives the offset of each frame, so the foreign frame can be inserted exactly between
  // two good ones. One frame per record is expected, because no key was written twice.
  const FrameCodec::Scan scan = FrameCodec::scan(bytes.data(), bytes.size());
  ASSERT_EQ(scan.frames.size(), kCount);
  // One frame further than a first slice of kCount / kDecoders frames, which puts it in the second
  // slice. The new frame goes in front of the one found here, so earlyAt becomes its own offset in
  // the damaged file.
  const size_t earlyAt = scan.frames[kCount / HiveBox::kDecoders + 1].offset;
  std::vector<uint8_t> damaged(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(earlyAt));
  damaged.insert(damaged.end(), early.bytes().begin(), early.bytes().end());
  damaged.insert(damaged.end(), bytes.begin() + static_cast<std::ptrdiff_t>(earlyAt), bytes.end());
  // Appended at the very end, so the last slice holds the other bad frame. Its decoder may well
  // finish first, yet the earlier frame must be the one reported.
  damaged.insert(damaged.end(), late.bytes().begin(), late.bytes().end());
  boxtest::writeFile(data("event_table"), damaged);
  HiveBox box(dir_.str(), "event_table", kEvents, HiveDb::registry());
  ASSERT_TRUE(box.openInBackground(nullptr).isOk());
  const HiveStatus status = box.settle();
  EXPECT_FALSE(status.isOk());
  // The space after the number keeps the search from matching a longer offset that merely begins
  // with the same digits.
  EXPECT_NE(status.message().find("frame at " + std::to_string(earlyAt) + " "), std::string::npos) << status.message();
}

TEST_F(HiveBoxTest, SecondOpenOfALockedBoxIsRefused) {
  auto first = openBox<ItemTable>(dir_, "item_table", kItems);
  ASSERT_TRUE(first);
  HiveStatus status = HiveStatus::success();
  EXPECT_FALSE(openBox<ItemTable>(dir_, "item_table", kItems, &status));
  EXPECT_NE(status.message().find("in use"), std::string::npos);
  EXPECT_EQ(status.cause(), HiveStatus::Cause::inUse);
  // The failure names the lock file and not the data file, since the lock is what could not be
  // had.
  EXPECT_EQ(status.file(), (dir_.path() / "item_table.lock").string());
  first.reset();
  EXPECT_TRUE(openBox<ItemTable>(dir_, "item_table", kItems));
}

TEST_F(HiveBoxTest, CompactionKeepsLiveRecordsAndFailsOnAShortFile) {
  auto box = openBox<ItemTable>(dir_, "item_table", kItems);
  // Five rounds over the same 100 keys replace a record 400 times. With no compaction along the
  // way, the superseded count would reach 400.
  for (int round = 0; round < 5; ++round) {
    for (int i = 0; i < 100; ++i) {
      const std::string key = "zqcal_mdays_" + std::to_string(20240000 + i);
      ASSERT_TRUE(box->put(key, item(key, "r" + std::to_string(round))).isOk());
    }
  }
  EXPECT_LE(box->box().supersededCount(), 60u + 15u);  // compacted along the way
  box.reset();
  box = openBox<ItemTable>(dir_, "item_table", kItems);
  ASSERT_EQ(box->length(), 100u);
  for (const auto& v : box->values()) EXPECT_EQ(v->it_content, "r4");

  const auto before = boxtest::readFile(data("item_table"));
  // The file is shortened behind the back of the open box, which still expects its frames at their
  // old offsets. The last frame written is a live record, so cutting off half the file takes at
  // least one that compaction has to copy.
  fs::resize_file(data("item_table"), before.size() / 2);
  const HiveStatus status = box->box().compact();
  EXPECT_EQ(status.message(), "Could not compact box: Unexpected EOF.");
  // A failed compaction leaves the data file as it found it and removes its own half-written one,
  // so the next open meets no leftover.
  EXPECT_EQ(fs::file_size(data("item_table")), before.size() / 2);
  EXPECT_FALSE(fs::exists(dir_.path() / "item_table.boxc"));
}

}  // namespace
}  // namespace moravin
