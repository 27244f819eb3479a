// The box's flushes, seen through the file-operations seam: a batch reaches the disk before
// it counts as stored (one flush per batch, however many records), a failed flush leaves the
// box as it was, and every new or renamed name is flushed in its folder.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include "box_test_support.h"
#include "services/calendar/usermodel/hive_db.h"
#include "services/calendar/usermodel/item_table_adapter.h"
#include "storage/hive_db/hive_box.h"
#include "storage/shared_pref/pref_box.h"
#include "utils/file_sync.h"

namespace moravin {
namespace {

namespace fs = std::filesystem;

struct Flush {
  char kind;  // 'd': data only, 'f': full (files and folders)
  std::string path;
  bool operator==(const Flush&) const = default;
};

void PrintTo(const Flush& f, std::ostream* os) { *os << f.kind << ":" << f.path; }

std::string pathOf(int fd) {
  std::error_code ec;
  return fs::read_symlink("/proc/self/fd/" + std::to_string(fd), ec).string();
}

// Records every flush by the path of its descriptor and passes it on; `failData` makes the
// data flushes fail with EIO instead.
class RecordedFlushes {
 public:
  RecordedFlushes() {
    FileSync::Ops ops;
    ops.dataSync = [this](int fd) {
      calls.push_back({'d', pathOf(fd)});
      if (failData) {
        errno = EIO;
        return -1;
      }
      return ::fdatasync(fd);
    };
    ops.fullSync = [this](int fd) {
      calls.push_back({'f', pathOf(fd)});
      return ::fsync(fd);
    };
    previous_ = FileSync::setOps(std::move(ops));
  }
  ~RecordedFlushes() { FileSync::setOps(std::move(previous_)); }

  std::vector<Flush> take() { return std::exchange(calls, {}); }

  std::vector<Flush> calls;
  bool failData = false;

 private:
  FileSync::Ops previous_;
};

const ItemTableAdapter kItems;

std::shared_ptr<void> item(const std::string& id, const std::string& content) {
  auto it = std::make_shared<ItemTable>();
  it->it_unique_id = id;
  it->it_content = content;
  return it;
}

std::string contentOf(const HiveBox& box, const std::string& key) {
  auto v = std::static_pointer_cast<ItemTable>(box.get(key));
  return v && v->it_content ? *v->it_content : std::string("(none)");
}

TEST(BoxSync, BatchesAreFlushedOnceBeforeTheyCountAndNewNamesReachTheirFolder) {
  boxtest::TempDir root;
  const fs::path dir = fs::canonical(root.path()) / "Moravin";
  const std::string data = (dir / "item_table.box").string();
  RecordedFlushes flushes;

  // First start: the new folder in its parent, then the new data file in the folder.
  HiveBox box(dir.string(), "item_table", kItems, HiveDb::registry());
  ASSERT_TRUE(box.open().isOk());
  EXPECT_EQ(flushes.take(), (std::vector<Flush>{{'f', dir.parent_path().string()}, {'f', dir.string()}}));

  struct Case {
    const char* name;
    std::function<HiveStatus()> write;
  };
  const Case cases[] = {
      {"one put", [&] { return box.putAll({{HiveKey("a"), item("a", "1")}}); }},
      {"300 puts as one batch",
       [&] {
         HiveBox::Entries entries;
         for (int i = 0; i < 300; ++i) entries.emplace_back(HiveKey("k" + std::to_string(i)), item("k", "page"));
         return box.putAll(entries);
       }},
      {"a batch of deletions", [&] { return box.deleteAll({HiveKey("k1"), HiveKey("k2"), HiveKey("absent")}); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(c.write().isOk());
    EXPECT_EQ(flushes.take(), (std::vector<Flush>{{'d', data}}));
  }
  // Nothing to delete writes and flushes nothing.
  ASSERT_TRUE(box.deleteAll({HiveKey("absent")}).isOk());
  EXPECT_TRUE(flushes.take().empty());

  // Compaction: the new file is flushed before it replaces the old one, then the rename.
  ASSERT_TRUE(box.compact().isOk());
  EXPECT_EQ(flushes.take(), (std::vector<Flush>{{'f', data + "c"}, {'f', dir.string()}}));

  // A reopened box made nothing new: no folder flush.
  box.close();
  ASSERT_TRUE(box.open().isOk());
  EXPECT_TRUE(flushes.take().empty());
}

TEST(BoxSync, AFailedFlushIsAFailedWrite) {
  boxtest::TempDir dir;
  RecordedFlushes flushes;
  const std::string data = (fs::canonical(dir.path()) / "item_table.box").string();
  {
    HiveBox box(dir.str(), "item_table", kItems, HiveDb::registry());
    ASSERT_TRUE(box.open().isOk());
    ASSERT_TRUE(box.putAll({{HiveKey("a"), item("a", "kept")}}).isOk());
    const auto size = fs::file_size(data);

    flushes.failData = true;
    const HiveStatus put = box.putAll({{HiveKey("a"), item("a", "lost")}, {HiveKey("b"), item("b", "lost")}});
    EXPECT_FALSE(put.isOk());
    EXPECT_NE(put.message().find("Input/output error"), std::string::npos) << put.message();
    EXPECT_FALSE(box.deleteAll({HiveKey("a")}).isOk());
    // Memory and file as before the batches.
    EXPECT_EQ(contentOf(box, "a"), "kept");
    EXPECT_EQ(box.get(HiveKey("b")), nullptr);
    EXPECT_EQ(fs::file_size(data), size);
    flushes.failData = false;
  }
  HiveBox reopened(dir.str(), "item_table", kItems, HiveDb::registry());
  ASSERT_TRUE(reopened.open().isOk());
  EXPECT_EQ(contentOf(reopened, "a"), "kept");
  EXPECT_EQ(reopened.length(), 1u);
}

TEST(BoxSync, TheKeyValueStoreFlushesItsFileBeforeTheRenameAndTheFolderAfter) {
  boxtest::TempDir root;
  const fs::path dir = fs::canonical(root.path());
  PrefBox prefs;
  std::string error;
  ASSERT_TRUE(prefs.open(dir, "Store", error)) << error;
  RecordedFlushes flushes;
  prefs.write("k", 1);
  ASSERT_TRUE(prefs.flush());
  const std::vector<Flush> calls = flushes.take();
  // Each of the main file and its backup: the temporary file, then the folder after the rename.
  ASSERT_GE(calls.size(), 2u);
  EXPECT_EQ(calls[0].kind, 'f');
  EXPECT_NE(calls[0].path.find(".tmp"), std::string::npos) << calls[0].path;
  EXPECT_EQ(calls[1], (Flush{'f', dir.string()}));
  EXPECT_EQ(calls.size() % 2, 0u);
}

}  // namespace
}  // namespace moravin
