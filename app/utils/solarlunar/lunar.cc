#include "utils/solarlunar/lunar.h"

#include <array>
#include <string_view>

#include "utils/solarlunar/calendar_arith.h"

namespace moravin {

namespace {

constexpr std::array<std::string_view, 10> kTiangan = {"甲", "乙", "丙", "丁", "戊",
                                                       "己", "庚", "辛", "壬", "癸"};
constexpr std::array<std::string_view, 12> kDizhi = {"子", "丑", "寅", "卯", "辰", "巳",
                                                     "午", "未", "申", "酉", "戌", "亥"};
constexpr std::array<std::string_view, 12> kLunarMonthList = {"正", "二", "三", "四", "五", "六",
                                                               "七", "八", "九", "十", "冬", "腊"};
constexpr std::array<std::string_view, 30> kLunarDayList = {
    "初一", "初二", "初三", "初四", "初五", "初六", "初七", "初八", "初九", "初十",
    "十一", "十二", "十三", "十四", "十五", "十六", "十七", "十八", "十九", "二十",
    "廿一", "廿二", "廿三", "廿四", "廿五", "廿六", "廿七", "廿八", "廿九", "三十"};

constexpr std::int64_t kYearSpan = 31556926;
constexpr std::int64_t kMonthSpan = 2678400;
constexpr std::int64_t kDaySpan = 86400;

std::string yearPart(int year) {
  // Years before 1900 are shifted by whole 60-year cycles so the stem-branch
  // arithmetic below works on a positive number; 1 BC is cycle year 0.
  long long c = year < 0 ? static_cast<long long>(year) + 1 : year;
  if (c < 1900) {
    c += 60 * floorDiv(2018 - c, 60);
  }
  std::string text;
  text += kTiangan[floorMod(c - 4, 10)];
  text += kDizhi[floorMod(c - 4, 12)];
  text += "年(";
  if (year < 0) {
    text += "公元前" + std::to_string(-static_cast<long long>(year));
  } else {
    text += std::to_string(year);
  }
  text += ")";
  return text;
}

}  // namespace

Lunar::Lunar(int year, int month, int day) : lunarMonth_(month), lunarDay_(day) {
  setLunarYear(year);
}

std::int64_t Lunar::daytimespan() const {
  return (static_cast<std::int64_t>(lunarYear_) - 1970) * kYearSpan + lunarMonth_ * kMonthSpan +
         lunarDay_ * kDaySpan;
}

// Compares the fields rather than daytimespan(): twelve of its month units exceed one
// of its year units, so late months of a year would sort after the next year's start.
bool Lunar::isAfter(const Lunar& other) const {
  if (lunarYear_ != other.lunarYear_) {
    return lunarYear_ > other.lunarYear_;
  }
  if (lunarMonth_ != other.lunarMonth_) {
    return lunarMonth_ > other.lunarMonth_;
  }
  return lunarDay_ > other.lunarDay_;
}

std::string Lunar::toString(bool hideYear) const {
  // Each part stands on its own: a month or day out of range is named invalid in its
  // place, and the other parts are still written.
  std::string text = hideYear ? std::string() : yearPart(lunarYear_);
  if (lunarMonth_ < 1 || lunarMonth_ > 12) {
    text += kInvalidDateText;
  } else {
    if (isLeap_) {
      text += "闰";
    }
    text += kLunarMonthList[lunarMonth_ - 1];
    text += "月";
  }
  if (lunarDay_ < 1 || lunarDay_ > 30) {
    text += kInvalidDateText;
  } else {
    text += kLunarDayList[lunarDay_ - 1];
  }
  return text;
}

}  // namespace moravin
