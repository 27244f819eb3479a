#include "storage/hive_db/box_file.h"

#include <fcntl.h>
#include <glib.h>
#include <glib/gstdio.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <memory>

#include "utils/damaged_copy.h"
#include "utils/file_sync.h"

namespace moravin {

namespace {

std::string errnoText(const std::string& what, int err) { return what + ": " + std::strerror(err); }

bool exists(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0;
}

// Writes all bytes at `offset`, retrying short writes and interruptions.
bool writeAll(int fd, const uint8_t* data, size_t size, uint64_t offset, int& err) {
  while (size > 0) {
    const ssize_t n = ::pwrite(fd, data, size, static_cast<off_t>(offset));
    if (n < 0) {
      if (errno == EINTR) continue;
      err = errno;
      return false;
    }
    if (n == 0) {
      err = EIO;
      return false;
    }
    data += n;
    size -= static_cast<size_t>(n);
    offset += static_cast<uint64_t>(n);
  }
  return true;
}

bool syncDirectory(const std::string& directory) { return FileSync::syncDirectory(directory); }

std::string parentOf(const std::string& directory) {
  std::unique_ptr<gchar, decltype(&g_free)> parent(g_path_get_dirname(directory.c_str()), &g_free);
  return parent.get();
}

}  // namespace

BoxFile::BoxFile(std::string directory, std::string name)
    : directory_(std::move(directory)), name_(std::move(name)) {
  const std::string base = directory_ + "/" + name_;
  dataPath_ = base + ".box";
  lockPath_ = base + ".lock";
  compactPath_ = base + ".boxc";
}

BoxFile::~BoxFile() { close(); }

void BoxFile::close() {
  if (dataFd_ >= 0) ::close(dataFd_);
  if (lockFd_ >= 0) ::close(lockFd_);  // closing releases the flock
  dataFd_ = -1;
  lockFd_ = -1;
  end_ = 0;
}

HiveStatus BoxFile::open(std::vector<uint8_t>& contents) {
  close();
  const bool newDirectory = !exists(directory_);
  if (g_mkdir_with_parents(directory_.c_str(), 0700) != 0) {
    return HiveStatus::failureAt(directory_, errnoText("cannot create " + directory_, errno));
  }
  // A new folder's name must reach the disk before the files in it count as stored.
  if (newDirectory) syncDirectory(parentOf(directory_));
  // The lock comes first, so that no second process touches the files while we settle them.
  lockFd_ = ::open(lockPath_.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
  if (lockFd_ < 0) return HiveStatus::failureAt(lockPath_, errnoText("cannot open " + lockPath_, errno));
  if (::flock(lockFd_, LOCK_EX | LOCK_NB) != 0) {
    const int err = errno;
    close();
    if (err == EWOULDBLOCK) {
      return HiveStatus::failureAt(lockPath_, "box " + name_ + " is in use by another process (" + lockPath_ + ")",
                                   HiveStatus::Cause::inUse);
    }
    return HiveStatus::failureAt(lockPath_, errnoText("cannot lock " + lockPath_, err));
  }

  if (exists(dataPath_)) {
    if (exists(compactPath_)) ::unlink(compactPath_.c_str());  // an unfinished compaction
  } else if (exists(compactPath_)) {
    std::printf("Restoring compacted file.\n");
    std::fflush(stdout);
    if (::rename(compactPath_.c_str(), dataPath_.c_str()) != 0) {
      const int err = errno;
      close();
      return HiveStatus::failureAt(compactPath_, errnoText("cannot restore " + compactPath_, err));
    }
    syncDirectory(directory_);
  }

  const bool newFile = !exists(dataPath_);
  dataFd_ = ::open(dataPath_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (dataFd_ < 0) {
    const int err = errno;
    close();
    return HiveStatus::failureAt(dataPath_, errnoText("cannot open " + dataPath_, err));
  }
  // The first start: the new file's name is made durable before anything is written to it.
  if (newFile) syncDirectory(directory_);
  struct stat st {};
  if (::fstat(dataFd_, &st) != 0) {
    const int err = errno;
    close();
    return HiveStatus::failureAt(dataPath_, errnoText("cannot read " + dataPath_, err));
  }
  contents.resize(static_cast<size_t>(st.st_size));
  size_t done = 0;
  while (done < contents.size()) {
    const ssize_t n = ::pread(dataFd_, contents.data() + done, contents.size() - done, static_cast<off_t>(done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      const int err = n < 0 ? errno : EIO;
      close();
      return HiveStatus::failureAt(dataPath_, errnoText("cannot read " + dataPath_, err));
    }
    done += static_cast<size_t>(n);
  }
  end_ = contents.size();
  return HiveStatus::success();
}

HiveStatus BoxFile::truncateDamaged(size_t end, std::string& copyPath) {
  // The damaged tail may still hold the user's data; keep all of it before cutting.
  const DamagedCopy::Result copy = DamagedCopy::keep(dataPath_, dataFd_);
  copyPath = copy.path;
  if (!copy.kept) {
    return HiveStatus::failureAt(copyPath, errnoText("cannot keep a copy of the damaged box as " + copyPath, copy.error));
  }
  if (::ftruncate(dataFd_, static_cast<off_t>(end)) != 0) {
    return HiveStatus::failureAt(dataPath_, errnoText("cannot cut the damaged tail of " + dataPath_, errno));
  }
  end_ = end;
  return HiveStatus::success();
}

HiveStatus BoxFile::append(const uint8_t* data, size_t size) {
  if (dataFd_ < 0) return HiveStatus::failure("box " + name_ + " is not open");
  int err = 0;
  // The batch counts as stored only once its bytes are on the disk: a power cut after a
  // reported success must not lose it. One flush per batch, however many frames it holds.
  if (writeAll(dataFd_, data, size, end_, err)) {
    if (FileSync::dataSync(dataFd_)) {
      end_ += size;
      return HiveStatus::success();
    }
    err = errno;
  }
  // Cut whatever part of the batch reached the file, so the next write starts after the last
  // good frame.
  if (::ftruncate(dataFd_, static_cast<off_t>(end_)) != 0) {
    g_warning("box %s: could not cut a failed write back: %s", name_.c_str(), std::strerror(errno));
  }
  return HiveStatus::failure(errnoText("cannot write to " + dataPath_, err));
}

HiveStatus BoxFile::readAt(uint64_t offset, size_t size, uint8_t* out) const {
  size_t done = 0;
  while (done < size) {
    const ssize_t n = ::pread(dataFd_, out + done, size - done, static_cast<off_t>(offset + done));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return HiveStatus::failure(errnoText("cannot read " + dataPath_, errno));
    if (n == 0) return HiveStatus::failure("Unexpected EOF.");
    done += static_cast<size_t>(n);
  }
  return HiveStatus::success();
}

HiveStatus BoxFile::replaceWith(const std::vector<uint8_t>& contents) {
  const int fd = ::open(compactPath_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) return HiveStatus::failure(errnoText("cannot create " + compactPath_, errno));
  int err = 0;
  bool ok = writeAll(fd, contents.data(), contents.size(), 0, err);
  // The new file must be on disk before it replaces the only other copy of the data.
  if (ok && !FileSync::fullSync(fd)) {
    err = errno;
    ok = false;
  }
  ::close(fd);
  if (ok && ::rename(compactPath_.c_str(), dataPath_.c_str()) != 0) {
    err = errno;
    ok = false;
  }
  if (!ok) {
    ::unlink(compactPath_.c_str());
    return HiveStatus::failure(errnoText("cannot write " + compactPath_, err));
  }
  syncDirectory(directory_);
  const int newFd = ::open(dataPath_.c_str(), O_RDWR | O_CLOEXEC);
  if (newFd < 0) {
    // The old descriptor points at the replaced file: writing there would lose the data.
    const int openErr = errno;
    ::close(dataFd_);
    dataFd_ = -1;
    return HiveStatus::failure(errnoText("cannot reopen " + dataPath_, openErr));
  }
  ::close(dataFd_);
  dataFd_ = newFd;
  end_ = contents.size();
  return HiveStatus::success();
}

}  // namespace moravin
