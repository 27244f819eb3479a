// A date of the Chinese lunar calendar as the table-based converter gives it: ordering
// and Chinese text with the year's stem-branch name. Plain mutable value.
#pragma once

#include <cstdint>
#include <string>

namespace moravin {

class Lunar {
 public:
  // Year -1 (there is no year 0), month 0, day 0: an unset date.
  Lunar() = default;
  // A leap month carries the number of the month it follows; isLeap starts false.
  Lunar(int year, int month, int day);

  void setLunarYear(int year) { lunarYear_ = year == 0 ? -1 : year; }
  void setLunarMonth(int month) { lunarMonth_ = month; }
  void setLunarDay(int day) { lunarDay_ = day; }
  void setIsLeap(bool leap) { isLeap_ = leap; }
  [[nodiscard]] int lunarYear() const { return lunarYear_; }
  [[nodiscard]] int lunarMonth() const { return lunarMonth_; }
  [[nodiscard]] int lunarDay() const { return lunarDay_; }
  [[nodiscard]] bool isLeap() const { return isLeap_; }

  // Ordering key in seconds-like units, consistent with isAfter within one lunar year
  // only; the leap flag plays no part.
  [[nodiscard]] std::int64_t daytimespan() const;
  // Strictly later by year, month and day; a leap month and the regular month of the
  // same number compare equal.
  [[nodiscard]] bool isAfter(const Lunar& other) const;

  // 己卯年(1999)冬月廿五, or 冬月廿五 with hideYear; a month outside 1-12 or a day
  // outside 1-30 is written 非法日期 in its place (year 0 alone: 庚申年(公元前1)非法日期非法日期).
  [[nodiscard]] std::string toString(bool hideYear = false) const;

  friend bool operator==(const Lunar&, const Lunar&) = default;

 private:
  int lunarYear_ = -1;
  int lunarMonth_ = 0;
  int lunarDay_ = 0;
  bool isLeap_ = false;
};

}  // namespace moravin
