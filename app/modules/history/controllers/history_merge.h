// The one merge rule of the version histories (day items and notes): the server's
// versions first in reply order, then the local ones in stored order, a version skipped
// when one with the same modification text is listed already (or, when it has none, one
// with the same server time); then newest first by modification time in whole
// milliseconds, equal times keeping that order. No GTK.
#pragma once

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

#include "services/calendar/record_stamp.h"

namespace moravin {

// `mdateOf(record)` gives the modification text ("" for none), `stimeOf(record)` the
// server time; the record type has modifyTime().
template <class Record, class MDate, class STime>
[[nodiscard]] std::vector<std::shared_ptr<Record>> mergeHistory(const std::vector<std::shared_ptr<Record>>& server,
                                                                const std::vector<std::shared_ptr<Record>>& local,
                                                                MDate mdateOf, STime stimeOf) {
  std::vector<std::shared_ptr<Record>> out;
  std::unordered_set<std::string> mdates;
  std::unordered_set<std::int64_t> stimes;
  auto add = [&](const std::shared_ptr<Record>& version) {
    const std::string mdate = mdateOf(*version);
    if (!mdate.empty()) {
      if (!mdates.insert(mdate).second) return;
    } else if (!stimes.insert(stimeOf(*version)).second) {
      return;
    }
    out.push_back(version);
  };
  for (const auto& v : server) add(v);
  for (const auto& v : local) add(v);
  std::vector<std::pair<std::int64_t, std::shared_ptr<Record>>> keyed;
  keyed.reserve(out.size());
  for (auto& v : out) keyed.emplace_back(RecordStamp::millis(v->modifyTime()), std::move(v));
  std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
  out.clear();
  for (auto& [time, v] : keyed) out.push_back(std::move(v));
  return out;
}

}  // namespace moravin
