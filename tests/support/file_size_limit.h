// Makes every write of this process past `limit` bytes of a file fail (EFBIG, the signal
// ignored) for one scope: a full disk without filling one. Header only. The limit is
// process-wide, so it also holds for threads writing meanwhile.
#pragma once

#include <signal.h>
#include <sys/resource.h>

namespace moravin::test {

class FileSizeLimit final {
 public:
  explicit FileSizeLimit(rlim_t limit) {
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGXFSZ, &ignore, &previous_);
    getrlimit(RLIMIT_FSIZE, &saved_);
    rlimit limited = saved_;
    limited.rlim_cur = limit;
    setrlimit(RLIMIT_FSIZE, &limited);
  }
  ~FileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &saved_);
    sigaction(SIGXFSZ, &previous_, nullptr);
  }
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

 private:
  struct sigaction previous_ {};
  rlimit saved_{};
};

}  // namespace moravin::test
