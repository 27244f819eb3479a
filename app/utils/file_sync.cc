/*
 * Sends every flush through one function table, shared by the process and swapped by `setOps`, and
 * repeats a call that a signal interrupts.
 */
#include "utils/file_sync.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace moravin {

namespace {
FileSync::Ops& ops() {
  static FileSync::Ops o = FileSync::systemOps();
  return o;
}
}  // namespace

FileSync::Ops FileSync::systemOps() {
  Ops o;
  o.dataSync = [](int fd) { return ::fdatasync(fd); };
  o.fullSync = [](int fd) { return ::fsync(fd); };
  return o;
}

FileSync::Ops FileSync::setOps(Ops o) {
  // The move leaves the table's functions unspecified until the next line fills them, so nothing
  // may flush in between.
  Ops previous = std::move(ops());
  ops() = std::move(o);
  return previous;
}

bool FileSync::dataSync(int fd) {
  int result;
  do {
    result = ops().dataSync(fd);
  } while (result != 0 && errno == EINTR);
  return result == 0;
}

bool FileSync::fullSync(int fd) {
  int result;
  do {
    result = ops().fullSync(fd);
  } while (result != 0 && errno == EINTR);
  return result == 0;
}

bool FileSync::syncDirectory(const std::string& directory) {
  const int fd = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool ok = fullSync(fd);
  // `close` may overwrite `errno`, so the flush's value is kept and put back for the caller.
  const int err = errno;
  ::close(fd);
  errno = err;
  return ok;
}

}  // namespace moravin
