// Flushes files and folders to the disk. The storage layers call only this, so a test can
// count the flushes (or make them fail) through setOps. UI thread.
#pragma once

#include <functional>
#include <string>

namespace moravin {

class FileSync final {
 public:
  // The system calls behind the flushes; each returns 0 or -1 with errno set.
  struct Ops {
    std::function<int(int fd)> dataSync;  // the file's data and size (fdatasync)
    std::function<int(int fd)> fullSync;  // data and every attribute (fsync); folders too
  };

  FileSync() = delete;

  // fdatasync: the file's contents reach the disk. False with errno set on failure.
  [[nodiscard]] static bool dataSync(int fd);
  // fsync.
  [[nodiscard]] static bool fullSync(int fd);
  // Makes the folder's entries durable (a created, renamed or removed name). False when the
  // folder cannot be opened or flushed.
  static bool syncDirectory(const std::string& directory);

  // Replaces the calls (tests) and returns the ones in use; systemOps() are the real ones.
  static Ops setOps(Ops ops);
  [[nodiscard]] static Ops systemOps();
};

}  // namespace moravin
