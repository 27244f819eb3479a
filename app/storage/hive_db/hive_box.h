// One record box: every live key with its record object in memory (sorted by key), backed by
// a data file of appended frames. The objects are shared with the callers: a changed object
// is what the box hands out, and reaches the file when it is put again. Records of an adapter
// that binds objects (notes) stay bound to one box and key. UI thread.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "storage/hive_db/box_file.h"
#include "storage/hive_db/hive_adapter.h"
#include "storage/hive_db/hive_key.h"
#include "storage/hive_db/hive_registry.h"
#include "storage/hive_db/hive_status.h"

namespace moravin {

class HiveBox {
 public:
  // Compaction runs after a write once more than this many entries were superseded...
  static constexpr size_t kCompactMinSuperseded = 60;
  // ...and they exceed this share of the live keys.
  static constexpr double kCompactRatio = 0.15;

  using Entries = std::vector<std::pair<HiveKey, std::shared_ptr<void>>>;

  // `adapter` gives the record type of the box; `registry` tells the type ids in the file.
  HiveBox(std::string directory, std::string name, const HiveAdapter& adapter, const HiveRegistry& registry);
  ~HiveBox();
  HiveBox(const HiveBox&) = delete;
  HiveBox& operator=(const HiveBox&) = delete;

  // Reads the whole data file. A damaged tail (cut frame, wrong length or checksum) is kept
  // aside in a copy and cut off; the frames before it stay. A frame with a good checksum that
  // cannot be read (unknown key or value type, unregistered or foreign record type, short
  // record, a field of the wrong type) fails the open and leaves the file untouched.
  [[nodiscard]] HiveStatus open();
  // Releases the files, the lock and the objects' bindings.
  void close();
  [[nodiscard]] bool isOpen() const { return open_; }

  // The records in key order (integer keys first, then texts by UTF-16 code units).
  [[nodiscard]] std::vector<std::shared_ptr<void>> values() const;
  [[nodiscard]] std::shared_ptr<void> get(const HiveKey& key) const;
  [[nodiscard]] size_t length() const { return index_.size(); }

  // Writes one frame per entry in one append, then takes the entries into the index. The
  // whole batch is refused when a key is too long, a record is missing or a bound object
  // would change its box or key. A failed write leaves index and file as they were.
  [[nodiscard]] HiveStatus putAll(const Entries& entries);
  // One deletion frame per key the box holds (others are skipped; nothing to do writes
  // nothing).
  [[nodiscard]] HiveStatus deleteAll(const std::vector<HiveKey>& keys);

  // Copies the live frames, in file order, into a new file that replaces the data file.
  [[nodiscard]] HiveStatus compact();

  // Frames that replaced or deleted a live key since the file was last compacted.
  [[nodiscard]] size_t supersededCount() const { return superseded_; }
  [[nodiscard]] const std::string& name() const { return name_; }
  [[nodiscard]] const BoxFile& file() const { return file_; }

 private:
  struct Entry {
    std::shared_ptr<void> value;
    uint64_t offset = 0;
    uint32_t length = 0;
  };

  [[nodiscard]] HiveStatus checkBindings(const Entries& entries) const;
  void bind(const std::shared_ptr<void>& value, const HiveKey& key);
  void unbind(const std::shared_ptr<void>& value);
  void compactIfNeeded();

  std::string name_;
  const HiveAdapter& adapter_;
  const HiveRegistry& registry_;
  BoxFile file_;
  std::map<HiveKey, Entry> index_;
  size_t superseded_ = 0;
  bool open_ = false;
};

}  // namespace moravin
