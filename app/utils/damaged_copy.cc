/*
 * Copies an open file to a new, uniquely named file beside it. The order matters: the bytes are
 * written and synced first, then the directory that holds the new name, and only then is the copy
 * reported as kept. A failure before that point removes the partial copy and returns the errno.
 */
#include "utils/damaged_copy.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>
#include <filesystem>
#include <vector>

#include "utils/file_sync.h"

namespace moravin {
namespace {

std::string damagedStamp() {
  const time_t now = ::time(nullptr);
  struct tm tm {};
  localtime_r(&now, &tm);
  char buf[32];
  std::strftime(buf, sizeof buf, "%Y%m%d-%H%M%S", &tm);
  return buf;
}

bool copyWhole(int from, int to, int& err) {
  std::vector<char> buffer(1 << 16);
  off_t offset = 0;
  for (;;) {
    // Reading at an explicit offset leaves the caller's file position where it was.
    const ssize_t n = ::pread(from, buffer.data(), buffer.size(), offset);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      err = errno;
      return false;
    }
    if (n == 0) return true;
    // A write may take fewer bytes than asked, so the rest is sent again from where it stopped.
    for (ssize_t done = 0; done < n;) {
      const ssize_t w = ::pwrite(to, buffer.data() + done, static_cast<size_t>(n - done), offset + done);
      if (w < 0 && errno == EINTR) continue;
      if (w <= 0) {
        // A write of zero bytes sets no errno; reporting EIO ends what could otherwise loop
        // forever.
        err = w < 0 ? errno : EIO;
        return false;
      }
      done += w;
    }
    offset += n;
  }
}

}  // namespace

DamagedCopy::Result DamagedCopy::keep(const std::string& path, int sourceFd) {
  Result result;
  const std::string stamp = damagedStamp();
  result.path = path + ".damaged-" + stamp;
  constexpr int kMaxNameTries = 100;  // several repairs within one second
  std::error_code ec;
  for (int i = 1; std::filesystem::exists(result.path, ec) && i < kMaxNameTries; ++i) {
    result.path = path + ".damaged-" + stamp + "-" + std::to_string(i);
  }
  // O_EXCL makes the open fail if the name exists, whether it appeared after the check above or
  // every numbered name was taken, so an earlier copy is never overwritten.
  const int copyFd = ::open(result.path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (copyFd < 0) {
    result.error = errno;
    return result;
  }
  int err = 0;
  bool ok = copyWhole(sourceFd, copyFd, err);
  if (ok && !FileSync::fullSync(copyFd)) {
    err = errno;
    ok = false;
  }
  ::close(copyFd);
  if (!ok) {
    ::unlink(result.path.c_str());
    result.error = err;
    return result;
  }
  FileSync::syncDirectory(std::filesystem::path(path).parent_path().string());
  result.kept = true;
  return result;
}

}  // namespace moravin
