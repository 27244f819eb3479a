// Keeps the bytes of a damaged file aside before anything repairs or rewrites it, so that
// what could not be read is never thrown away: the record boxes before they cut a damaged
// tail, the key-value store before it rewrites a file it could not take as it stood. UI
// thread (blocking file I/O of one small-to-medium file).
#pragma once

#include <string>

namespace moravin {

class DamagedCopy final {
 public:
  DamagedCopy() = delete;

  struct Result {
    bool kept = false;
    std::string path;  // the copy; on failure the name that was tried
    int error = 0;     // errno of the failure
  };

  // Copies everything `sourceFd` holds (read from offset 0, the descriptor's offset is left
  // alone) to "<path>.damaged-<yyyyMMdd-HHmmss>" ("-1", "-2", ... appended when that name is
  // taken), mode 0600, flushed to the disk with its name. A copy that cannot be made whole is
  // removed again.
  [[nodiscard]] static Result keep(const std::string& path, int sourceFd);
};

}  // namespace moravin
