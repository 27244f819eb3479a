// The outcome of one kind's part of a sync run, or of a whole run: the counts of
// records moved and the error, each possibly unset, and whether the requester wants
// the outcome shown. Plain value; any thread.
#pragma once

#include <cstdint>
#include <optional>

namespace moravin {

// serviceOutdated: records wait because the service has no way to confirm their last
// upload (it predates upload receipts); the user is told to bring the service up to date.
enum class ESyncError : int {
  success = 0,
  serverError = 1,
  uploadCountDiff = 2,
  downloadCountDiff = 3,
  serviceOutdated = 4,
};

struct SyncResult {
  bool showTip = false;
  std::optional<std::int64_t> lastDownloadCount;
  std::optional<std::int64_t> lastUploadCount;
  std::optional<ESyncError> error;
  // A failure that heard nothing of the service (no answer, or one cut or lost on the
  // way), not its answer with an error: the service may well take a try at once.
  bool unheard = false;

  // Unset counts read as 0 wherever counts are added or shown.
  [[nodiscard]] std::int64_t downloadCount() const { return lastDownloadCount.value_or(0); }
  [[nodiscard]] std::int64_t uploadCount() const { return lastUploadCount.value_or(0); }
  [[nodiscard]] bool succeeded() const { return error == ESyncError::success; }

  friend bool operator==(const SyncResult&, const SyncResult&) = default;
};

}  // namespace moravin
