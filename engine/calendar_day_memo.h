// The per-date memo of one engine look-up: every (offset, date) is computed once
// and kept for the process's life. Dates are kept by (offset, year) in blocks of
// one slot per month day, so a page's cells and a pass over the years cost an
// index each; a date with a month or day outside the calendar's numbers is kept
// under its text key. Not thread-safe: used under the engine's lock.
#pragma once

#include <bitset>
#include <cstdint>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <utility>

#include "orlenta/orlenta_api.h"

template <typename Value>
class CCalendarDayMemo {
 public:
  // The kept answer for the date at the offset, or compute(), kept.
  template <typename Compute>
  Value Get(int32_t zone, CCalendarSolarDate date, Compute&& compute) {
    if (date.month < 1 || date.month > 12 || date.day < 1 || date.day > kDays) {
      return GetOdd(zone, date, compute);
    }
    Year& year = YearOf(zone, date.year);
    const size_t slot = static_cast<size_t>((date.month - 1) * kDays + (date.day - 1));
    if (!year.known[slot]) {
      year.values[slot] = compute();
      year.known[slot] = true;
      ++entries_;
    }
    return year.values[slot];
  }

  // Dates held.
  [[nodiscard]] size_t Entries() const { return entries_; }

 private:
  static constexpr int kDays = 31;
  static constexpr size_t kSlots = 12 * kDays;
  struct Year {
    Value values[kSlots];
    std::bitset<kSlots> known;
  };

  Year& YearOf(int32_t zone, int32_t year) {
    // Consecutive look-ups nearly always stay in one year.
    if (last_ && lastKey_ == std::pair{zone, year}) return *last_;
    std::unique_ptr<Year>& entry = years_[{zone, year}];
    if (!entry) entry = std::make_unique<Year>();
    lastKey_ = {zone, year};
    last_ = entry.get();
    return *last_;
  }

  template <typename Compute>
  Value GetOdd(int32_t zone, CCalendarSolarDate date, Compute& compute) {
    char key[64];
    std::snprintf(key, sizeof key, "%d/%.4d-%.2d-%.2d", zone, date.year, date.month, date.day);
    const auto [entry, fresh] = odd_.try_emplace(key);
    if (fresh) {
      entry->second = compute();
      ++entries_;
    }
    return entry->second;
  }

  std::map<std::pair<int32_t, int32_t>, std::unique_ptr<Year>> years_;
  std::pair<int32_t, int32_t> lastKey_{0, 0};
  Year* last_ = nullptr;
  std::map<std::string, Value> odd_;
  size_t entries_ = 0;
};
