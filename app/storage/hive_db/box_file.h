// The files of one record box: the data file of appended frames ("<name>.box"), the lock file
// held with an exclusive flock while the box is open ("<name>.lock") and, only while
// compacting, the compaction file ("<name>.boxc"). Owned by its HiveBox; UI thread.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "storage/hive_db/hive_status.h"

namespace moravin {

class BoxFile {
 public:
  BoxFile(std::string directory, std::string name);
  ~BoxFile();
  BoxFile(const BoxFile&) = delete;
  BoxFile& operator=(const BoxFile&) = delete;

  // Creates the directory (0700) when missing (its name flushed in the parent), takes the lock (a box held by another process
  // is refused at once), settles a leftover compaction file (deleted when the data file
  // exists, else moved into its place) and reads the whole data file into `contents`. A data
  // file made here has its name flushed in the directory.
  [[nodiscard]] HiveStatus open(std::vector<uint8_t>& contents);

  // Keeps the whole data file aside as "<name>.box.damaged-<yyyyMMdd-HHmmss>" (fsynced) and
  // then cuts the data file at `end`. Nothing is cut when the copy cannot be made.
  [[nodiscard]] HiveStatus truncateDamaged(size_t end, std::string& copyPath);

  // Appends the bytes at the end in one write and flushes them to the disk (fdatasync)
  // before reporting success. On failure of either the file is cut back to its previous
  // end, so it ends with the last good frame.
  [[nodiscard]] HiveStatus append(const uint8_t* data, size_t size);

  // Reads `size` bytes at `offset`; "Unexpected EOF." when the file is shorter.
  [[nodiscard]] HiveStatus readAt(uint64_t offset, size_t size, uint8_t* out) const;

  // Writes `contents` to the compaction file, fsyncs it, moves it over the data file, fsyncs
  // the directory and continues on the new file. The old data file stays when any step fails.
  [[nodiscard]] HiveStatus replaceWith(const std::vector<uint8_t>& contents);

  // Releases the lock and the files.
  void close();

  [[nodiscard]] uint64_t size() const { return end_; }
  [[nodiscard]] const std::string& dataPath() const { return dataPath_; }
  [[nodiscard]] const std::string& lockPath() const { return lockPath_; }
  [[nodiscard]] const std::string& compactPath() const { return compactPath_; }

 private:
  std::string directory_;
  std::string name_;
  std::string dataPath_;
  std::string lockPath_;
  std::string compactPath_;
  int dataFd_ = -1;
  int lockFd_ = -1;
  uint64_t end_ = 0;  // end of the last good frame; writes go here
};

}  // namespace moravin
