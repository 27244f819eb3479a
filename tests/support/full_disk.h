// Makes every flush of the storage layers fail as it does on a full disk (ENOSPC) for one
// scope, through FileSync's seam: a box write or a settings save fails as it would there,
// and a box cuts the failed batch off again. Header only; one thread.
#pragma once

#include <cerrno>
#include <utility>

#include "utils/file_sync.h"

namespace moravin::test {

class FullDisk final {
 public:
  FullDisk() : previous_(FileSync::setOps({&fail, &fail})) {}
  ~FullDisk() { FileSync::setOps(std::move(previous_)); }
  FullDisk(const FullDisk&) = delete;
  FullDisk& operator=(const FullDisk&) = delete;

 private:
  static int fail(int /*fd*/) {
    errno = ENOSPC;
    return -1;
  }

  FileSync::Ops previous_;
};

}  // namespace moravin::test
