// Writes queued to a record box's writer thread: seen at once, on the disk in the order
// they were made (also among synchronous writes), failures answered and carried to the
// next write, everything queued written at close, compaction only after what is queued.
#include <glib.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "box_test_support.h"
#include "services/calendar/usermodel/hive_db.h"
#include "services/calendar/usermodel/item_table_adapter.h"
#include "storage/hive_db/hive_box.h"
#include "storage/hive_db/record_box.h"
#include "support/file_size_limit.h"
#include "support/main_loop.h"
#include "support/scoped_time_zone.h"

namespace moravin {
namespace {

using boxtest::TempDir;
using test::FileSizeLimit;
namespace fs = std::filesystem;

const ItemTableAdapter kItems;

std::shared_ptr<ItemTable> item(const std::string& id, const std::string& content) {
  auto it = std::make_shared<ItemTable>();
  it->it_unique_id = id;
  it->it_content = content;
  return it;
}

std::string key(int i) { return "zqcal_mdays_" + std::to_string(20240000 + i); }

class HiveBoxQueuedTest : public ::testing::Test {
 protected:
  std::unique_ptr<RecordBox<ItemTable>> open() {
    auto box = std::make_unique<HiveBox>(dir_.str(), "item_table", kItems, HiveDb::registry());
    if (!box->open().isOk()) return nullptr;
    return std::make_unique<RecordBox<ItemTable>>(std::move(box));
  }
  fs::path data() const { return dir_.path() / "item_table.box"; }
  // Runs the main loop until `answered` holds `n` answers.
  template <class List>
  static void runUntil(const List& answered, size_t n) {
    ASSERT_TRUE(test::pumpUntil([&] { return answered.size() >= n; }));
  }

  test::ScopedTimeZone zone_{"Asia/Shanghai"};
  TempDir dir_;
};

TEST_F(HiveBoxQueuedTest, ManyWritesAreSeenAtOnceAndReachTheDiskInTheirOrder) {
  auto box = open();
  ASSERT_TRUE(box);
  std::vector<int> answered;
  constexpr int kWrites = 120;
  for (int i = 0; i < kWrites; ++i) {
    // Twelve keys written ten times each, now and then a synchronous write between.
    box->putAllQueued({{key(i % 12), item(key(i % 12), "q" + std::to_string(i))},
                       {key(100 + i), item(key(100 + i), "once")}},
                      [&answered, i](const HiveStatus& status) {
                        EXPECT_TRUE(status.isOk()) << status.message();
                        answered.push_back(i);
                      });
    EXPECT_EQ(box->get(key(i % 12))->it_content, "q" + std::to_string(i));
    if (i % 25 == 24) {
      ASSERT_TRUE(box->put(key(i % 12), item(key(i % 12), "s" + std::to_string(i))).isOk());
    }
  }
  EXPECT_TRUE(box->box().hasQueuedWrites());  // answered on later main-loop turns
  runUntil(answered, kWrites);
  ASSERT_EQ(answered.size(), static_cast<size_t>(kWrites));
  for (int i = 0; i < kWrites; ++i) EXPECT_EQ(answered[i], i);
  EXPECT_FALSE(box->box().hasQueuedWrites());

  // A key last written synchronously (i = 24, 49, ...) keeps that write, the others
  // their last queued one.
  std::vector<std::string> expected(12);
  for (int i = 0; i < kWrites; ++i) {
    expected[i % 12] = (i % 25 == 24 ? "s" : "q") + std::to_string(i);
  }
  box.reset();
  box = open();
  ASSERT_TRUE(box);
  EXPECT_EQ(box->length(), 12u + kWrites);
  for (int k = 0; k < 12; ++k) EXPECT_EQ(box->get(key(k))->it_content, expected[k]) << key(k);
  EXPECT_EQ(box->get(key(100 + kWrites - 1))->it_content, "once");
}

TEST_F(HiveBoxQueuedTest, AFailedWriteIsAnsweredAndItsRecordsGoWithTheNextWrite) {
  auto box = open();
  ASSERT_TRUE(box);
  ASSERT_TRUE(box->put(key(0), item(key(0), "kept")).isOk());
  const auto before = boxtest::readFile(data());

  std::vector<HiveStatus> answers;
  auto answer = [&answers](const HiveStatus& status) { answers.push_back(status); };
  {
    FileSizeLimit limit(before.size() + 40);
    box->putAllQueued({{key(0), item(key(0), std::string(500, 'x'))}, {key(1), item(key(1), "new")}}, answer);
    box->box().flush();  // the write happens under the limit
  }
  ASSERT_EQ(answers.size(), 1u);
  EXPECT_FALSE(answers[0].isOk());
  EXPECT_EQ(boxtest::readFile(data()), before);  // cut back to the last good frame
  // Nothing is dropped from memory: the records are what the box hands out...
  EXPECT_EQ(box->get(key(0))->it_content, std::string(500, 'x'));
  EXPECT_EQ(box->get(key(1))->it_content, "new");

  // ...and the next write, queued or not, takes them to the file first.
  box->putAllQueued({{key(2), item(key(2), "later")}}, answer);
  runUntil(answers, 2);
  ASSERT_EQ(answers.size(), 2u);
  EXPECT_TRUE(answers[1].isOk()) << answers[1].message();
  box.reset();
  box = open();
  ASSERT_TRUE(box);
  EXPECT_EQ(box->length(), 3u);
  EXPECT_EQ(box->get(key(0))->it_content, std::string(500, 'x'));
  EXPECT_EQ(box->get(key(1))->it_content, "new");
}

TEST_F(HiveBoxQueuedTest, ClosingWritesWhatIsQueued) {
  auto box = open();
  ASSERT_TRUE(box);
  for (int i = 0; i < 40; ++i) box->putAllQueued({{key(i), item(key(i), std::string(2000, 'a' + i % 26))}}, nullptr);
  box.reset();  // no main-loop turn in between
  box = open();
  ASSERT_TRUE(box);
  ASSERT_EQ(box->length(), 40u);
  EXPECT_EQ(box->get(key(39))->it_content, std::string(2000, 'a' + 39 % 26));
}

TEST_F(HiveBoxQueuedTest, CompactionWaitsForQueuedWrites) {
  // 61 superseded frames among 400 live keys: the next write compacts.
  boxtest::installFixture("superseded_61_live_400.box", dir_.path(), "item_table.box");
  auto box = open();
  ASSERT_TRUE(box);
  const size_t live = box->length();
  const auto before = fs::file_size(data());

  // Explicitly, right behind queued writes that replace keys and add one...
  box->putAllQueued({{"zqcal_mdays_k0001", item("zqcal_mdays_k0001", "queued")}}, nullptr);
  box->putAllQueued({{"zqcal_mdays_new", item("zqcal_mdays_new", "new")}}, nullptr);
  ASSERT_TRUE(box->box().compact().isOk());
  EXPECT_EQ(box->box().supersededCount(), 0u);
  EXPECT_LT(fs::file_size(data()), before);
  box.reset();
  box = open();
  ASSERT_TRUE(box);
  EXPECT_EQ(box->length(), live + 1);
  EXPECT_EQ(box->get("zqcal_mdays_k0001")->it_content, "queued");
  EXPECT_EQ(box->get("zqcal_mdays_new")->it_content, "new");
  EXPECT_EQ(box->get("zqcal_mdays_k0399")->it_content, "v1");

  // ...and on its own once a queued write past the threshold has landed.
  boxtest::installFixture("superseded_61_live_400.box", dir_.path(), "item_table.box");
  box.reset();
  box = open();
  ASSERT_TRUE(box);
  std::vector<HiveStatus> answers;
  box->putAllQueued({{"zqcal_mdays_k0002", item("zqcal_mdays_k0002", "queued")}},
                    [&answers](const HiveStatus& status) { answers.push_back(status); });
  runUntil(answers, 1);
  ASSERT_EQ(answers.size(), 1u);
  EXPECT_EQ(box->box().supersededCount(), 0u);
  EXPECT_LT(fs::file_size(data()), before);
  box.reset();
  box = open();
  ASSERT_TRUE(box);
  EXPECT_EQ(box->length(), live);
  EXPECT_EQ(box->get("zqcal_mdays_k0002")->it_content, "queued");
  EXPECT_EQ(box->get("zqcal_mdays_k0000")->it_content, "v2");
}

}  // namespace
}  // namespace moravin
