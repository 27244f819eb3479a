// The rules the version histories of day items and notes share: reading the versions kept
// in a record's local history, and the merge of the server's versions with them. No GTK.
#pragma once

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

#include "services/calendar/record_stamp.h"
#include "utils/logger.h"

namespace moravin {

// The server's versions first in reply order, then the local ones in stored order, a
// version skipped when one with the same modification text is listed already (or, when it
// has none, one with the same server time); then newest first by modification time in
// whole milliseconds, equal times keeping that order.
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

// The versions kept in a record's local history text {"history": [...]}, in stored order;
// none for an empty text or list. An unreadable text is logged under `name`.
template <class Record>
[[nodiscard]] std::vector<std::shared_ptr<Record>> localHistory(const std::string& text, const std::string& name) {
  if (text.empty()) return {};
  const auto json = nlohmann::ordered_json::parse(text, nullptr, false);
  const auto* list = json.is_object() && json.contains("history") ? &json["history"] : nullptr;
  if (list != nullptr && list->is_array() && !list->empty()) {
    return Record::fromJsonList(*list).value_or(std::vector<std::shared_ptr<Record>>{});
  }
  if (!json.is_object()) Logger::warning("history", "{}: unreadable local history", name);
  return {};
}

}  // namespace moravin
