// What an unsent edit of a day or a note was made from, kept beside the record while the
// edit is unsent, so a download merges against it. Days and notes keep it alike; only
// their fields differ.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace moravin {

// Clears `synced` once the record holds what the service holds. On the first edit since
// the last sync by a writer that did not say what it was made from, takes the stored
// copy's content when the edit is a copy of it (the same server time: a download taken in
// since is not what it was made from), or nothing for a record new here. An edit on top of
// an unsent one carries the base along with the copy.
template <class Record>
void keepSyncedBase(const Record* stored, Record& record, std::optional<bool> Record::*modified,
                    std::optional<std::string> Record::*synced, std::optional<int64_t> Record::*serverTime,
                    std::optional<std::string> Record::*content) {
  if (!(record.*modified).value_or(false)) {
    (record.*synced).reset();
  } else if (!(record.*synced)) {
    if (stored == nullptr) {
      record.*synced = std::string();
    } else if (stored != &record && !(stored->*modified).value_or(false) && stored->*serverTime == record.*serverTime) {
      record.*synced = (stored->*content).value_or("");
    }
  }
}

}  // namespace moravin
