// Read-only copies of the records of a service's insertion map, for a worker thread: each
// record is copied when it was saved (put into the map, or changed in place and saved)
// since the last copies, every other copy is the one handed out before. Handed-out copies
// are never changed again, so any number of threads may read them while the UI thread
// edits the originals. Kept by the service that owns the map; UI thread.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <vector>

#include "services/calendar/insertion_map.h"

namespace moravin {

template <class Record>
class RecordCopies {
 public:
  using Map = InsertionMap<std::shared_ptr<Record>>;
  using Copies = std::vector<std::shared_ptr<Record>>;

  // The record under `key` was saved.
  void changed(std::string_view key) {
    if (!all_) changed_.emplace(key);
  }
  // The map was cleared or refilled: every record is copied again.
  void changedAll() {
    all_ = true;
    changed_.clear();
  }
  // Nothing was saved since the last renew().
  [[nodiscard]] bool current() const { return !all_ && changed_.empty(); }

  // Copies of `map`'s records in its order (null for a null record). The map only grows
  // between two calls unless changedAll() was called, so the copy at a place still stands
  // for the record at that place. `copy` makes a copy that no later read writes to (it
  // fills the record's memo fields).
  const Copies& renew(const Map& map, const std::function<std::shared_ptr<Record>(const Record&)>& copy) {
    Copies next;
    next.reserve(map.size());
    std::size_t at = 0;
    for (const auto& [key, record] : map) {
      const bool reuse = !all_ && at < copies_.size() && (changed_.empty() || !changed_.contains(key));
      next.push_back(reuse ? copies_[at] : (record ? copy(*record) : nullptr));
      ++at;
    }
    copies_ = std::move(next);
    all_ = false;
    changed_.clear();
    return copies_;
  }

 private:
  struct Hash {
    using is_transparent = void;
    std::size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
  };

  Copies copies_;  // by place in the map at the last renew()
  std::unordered_set<std::string, Hash, std::equal_to<>> changed_;
  bool all_ = true;
};

}  // namespace moravin
