#include "utils/solarlunar/lunar_solar_converter.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <optional>
#include <set>
#include <sstream>
#include <string>

#include "support/scoped_time_zone.h"
#include "support/build_dirs.h"

namespace moravin {
namespace {

using std::chrono::day;
using std::chrono::month;
using std::chrono::sys_days;
using std::chrono::year;
using std::chrono::year_month_day;

constexpr int kLeapShift = 13;

int monthCount(int info) { return ((info >> kLeapShift) & 0xF) != 0 ? 13 : 12; }

int yearLength(int info) {
  int days = 0;
  for (int k = 0; k < monthCount(info); ++k) {
    days += ((info >> (12 - k)) & 1) != 0 ? 30 : 29;
  }
  return days;
}

Solar unpack(int packed) { return Solar(packed >> 9, (packed >> 5) & 0xF, packed & 0x1F); }

long long dayNumber(const Solar& s) {
  return LunarSolarConverter::solarToInt(s.solarYear(), s.solarMonth(), s.solarDay());
}

// The two tables must agree with each other: a typo in either shows up as a year whose
// month lengths do not fill the gap to the next lunar new year.
TEST(LunarSolarConverterTables, MonthLengthsFillEachYearAndFlagsAreWellFormed) {
  const auto months = LunarSolarConverter::lunarMonthDays();
  const auto newYears = LunarSolarConverter::solar11();
  EXPECT_EQ(unpack(newYears[1]), Solar(1888, 2, 12));
  EXPECT_EQ(unpack(newYears[224]), Solar(2111, 2, 8));
  for (int i = 1; i < LunarSolarConverter::kTableSize; ++i) {
    SCOPED_TRACE("lunar year " + std::to_string(1887 + i));
    const int info = months[i];
    EXPECT_EQ(info >> 17, 0) << "no bit above 16";
    EXPECT_LE((info >> kLeapShift) & 0xF, 12);
    if (monthCount(info) == 12) {
      EXPECT_EQ(info & 1, 0) << "a year without a leap month has bit 0 clear";
    }
    const Solar start = unpack(newYears[i]);
    EXPECT_EQ(start.solarYear(), 1887 + i);
    if (i + 1 < LunarSolarConverter::kTableSize) {
      EXPECT_EQ(yearLength(info), dayNumber(unpack(newYears[i + 1])) - dayNumber(start));
    }
  }
}

// The day-number formulas against the standard library's civil calendar.
TEST(LunarSolarConverterDayNumber, MatchesCivilCalendarAndInverts) {
  const sys_days first = year_month_day{year{1800}, month{1}, day{1}};
  const sys_days last = year_month_day{year{2200}, month{12}, day{31}};
  const long long base = LunarSolarConverter::solarToInt(1800, 1, 1);
  for (sys_days d = first; d <= last; d += std::chrono::days{1}) {
    const year_month_day ymd{d};
    const int y = static_cast<int>(ymd.year());
    const int m = static_cast<int>(static_cast<unsigned>(ymd.month()));
    const int dd = static_cast<int>(static_cast<unsigned>(ymd.day()));
    const long long n = LunarSolarConverter::solarToInt(y, m, dd);
    ASSERT_EQ(n - base, (d - first).count()) << y << "-" << m << "-" << dd;
    ASSERT_EQ(LunarSolarConverter::solarFromInt(n), Solar(y, m, dd));
  }
}

// Every solar day of the range converts to a lunar date and back to itself, and
// consecutive days walk the lunar calendar one day at a time.
TEST(LunarSolarConverterRoundTrip, EveryDayOfTheRange) {
  const sys_days first = year_month_day{year{1888}, month{2}, day{12}};
  const sys_days last = year_month_day{year{2111}, month{12}, day{31}};
  std::optional<Lunar> previous;
  int days = 0;
  for (sys_days d = first; d <= last; d += std::chrono::days{1}) {
    const year_month_day ymd{d};
    const Solar solar(static_cast<int>(ymd.year()), static_cast<int>(static_cast<unsigned>(ymd.month())),
                      static_cast<int>(static_cast<unsigned>(ymd.day())));
    const std::optional<Lunar> lunar = LunarSolarConverter::solarToLunar(solar);
    ASSERT_TRUE(lunar.has_value()) << solar.toString();
    ASSERT_GE(lunar->lunarDay(), 1);
    ASSERT_LE(lunar->lunarDay(), 30);
    const std::optional<Solar> back = LunarSolarConverter::lunarToSolar(*lunar);
    ASSERT_TRUE(back.has_value());
    ASSERT_EQ(*back, solar) << lunar->toString();
    if (previous) {
      if (lunar->lunarDay() != 1) {
        ASSERT_EQ(lunar->lunarDay(), previous->lunarDay() + 1) << solar.toString();
        ASSERT_EQ(lunar->lunarMonth(), previous->lunarMonth());
        ASSERT_EQ(lunar->isLeap(), previous->isLeap());
      } else {
        ASSERT_GE(previous->lunarDay(), 29) << solar.toString();
        const bool newYear = lunar->lunarYear() == previous->lunarYear() + 1;
        ASSERT_TRUE(newYear || lunar->lunarYear() == previous->lunarYear());
        if (newYear) {
          ASSERT_EQ(lunar->lunarMonth(), 1);
          ASSERT_EQ(previous->lunarMonth(), 12);
        } else if (lunar->isLeap()) {
          ASSERT_EQ(lunar->lunarMonth(), previous->lunarMonth());
        } else {
          ASSERT_EQ(lunar->lunarMonth(), previous->lunarMonth() + 1);
        }
      }
    }
    previous = lunar;
    ++days;
  }
  EXPECT_EQ(days, (last - first).count() + 1);
}

// Against an independent lunisolar calculation (tests/fixtures/lunar, China time): the
// first day of every lunar month from 1901 to 2100. The built-in tables put two new moons
// that fall near midnight one day later; those months are kept as the tables have them.
TEST(LunarSolarConverterTables, AgreeWithAnIndependentMonthList) {
  std::ifstream in(std::string(moravin::test::sourceDir()) + "/tests/fixtures/lunar/months.txt");
  ASSERT_TRUE(in) << "fixture missing";
  const std::set<std::string> tablesDiffer = {"2089-09-04", "2097-08-07"};
  std::string line;
  int months = 0;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream fields(line);
    std::string start;
    int year = 0, month = 0, leap = 0, length = 0;
    fields >> start >> year >> month >> leap >> length;
    ASSERT_FALSE(fields.fail()) << line;
    ++months;
    const Solar solar(std::stoi(start.substr(0, 4)), std::stoi(start.substr(5, 2)), std::stoi(start.substr(8, 2)));
    const std::optional<Lunar> lunar = LunarSolarConverter::solarToLunar(solar);
    ASSERT_TRUE(lunar.has_value()) << line;
    const bool same = lunar->lunarYear() == year && lunar->lunarMonth() == month && lunar->lunarDay() == 1 &&
                      lunar->isLeap() == (leap == 1);
    EXPECT_EQ(same, tablesDiffer.count(start) == 0) << line << " -> " << lunar->toString();
  }
  EXPECT_EQ(months, 2473);
}

// The converter reads no clock and no zone: the worked examples give the same answers
// under a zone without and one with daylight saving.
class LunarSolarConverterExamples : public testing::TestWithParam<const char*> {
 private:
  test::ScopedTimeZone zone_{GetParam()};
};

struct SolarToLunarCase {
  Solar solar;
  int year;
  int month;
  int day;
  bool leap;
};

TEST_P(LunarSolarConverterExamples, SolarToLunar) {
  const SolarToLunarCase cases[] = {
      {Solar(2024, 2, 10), 2024, 1, 1, false},   // lunar new year
      {Solar(2024, 2, 9), 2023, 12, 30, false},  // its eve, a 30-day twelfth month
      {Solar(2023, 3, 22), 2023, 2, 1, true},    // first day of a leap month
      {Solar(2023, 4, 19), 2023, 2, 29, true},   // its last day
      {Solar(2023, 4, 20), 2023, 3, 1, false},   // the month after it
      {Solar(2000, 1, 1), 1999, 11, 25, false},
      {Solar(1888, 2, 12), 1888, 1, 1, false},   // first day of the tables
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.solar.toString());
    const std::optional<Lunar> lunar = LunarSolarConverter::solarToLunar(c.solar);
    ASSERT_TRUE(lunar.has_value());
    EXPECT_EQ(lunar->lunarYear(), c.year);
    EXPECT_EQ(lunar->lunarMonth(), c.month);
    EXPECT_EQ(lunar->lunarDay(), c.day);
    EXPECT_EQ(lunar->isLeap(), c.leap);
    const std::chrono::year_month_day civil{std::chrono::year{c.solar.solarYear()},
                                            std::chrono::month{static_cast<unsigned>(c.solar.solarMonth())},
                                            std::chrono::day{static_cast<unsigned>(c.solar.solarDay())}};
    EXPECT_EQ(LunarSolarConverter::solarToLunar(civil), lunar) << "a civil date converts alike";
  }
}

TEST_P(LunarSolarConverterExamples, LunarToSolar) {
  struct Case {
    int year, month, day;
    bool leap;
    Solar expected;
  };
  const Case cases[] = {
      {2023, 2, 1, true, Solar(2023, 3, 22)},
      {2023, 2, 1, false, Solar(2023, 2, 20)},
      {2024, 1, 30, false, Solar(2024, 3, 10)},  // a 29-day month: runs on into month 2
      {2111, 12, 29, false, Solar(2112, 1, 28)},
      {1999, 11, 25, false, Solar(2000, 1, 1)},
  };
  for (const auto& c : cases) {
    Lunar lunar(c.year, c.month, c.day);
    lunar.setIsLeap(c.leap);
    SCOPED_TRACE(lunar.toString());
    const std::optional<Solar> solar = LunarSolarConverter::lunarToSolar(lunar);
    ASSERT_TRUE(solar.has_value());
    EXPECT_EQ(*solar, c.expected);
  }
}

TEST_P(LunarSolarConverterExamples, TextsAndOrdering) {
  EXPECT_EQ(Lunar(1999, 11, 25).toString(), "己卯年(1999)冬月廿五");
  EXPECT_EQ(Lunar(1999, 11, 25).toString(true), "冬月廿五");
  Lunar leap(2023, 2, 1);
  leap.setIsLeap(true);
  EXPECT_EQ(leap.toString(true), "闰二月初一");
  EXPECT_EQ(Lunar(2023, 12, 30).toString(true), "腊月三十");
  // A month or day out of range is named invalid in its own place; the other parts stay.
  EXPECT_EQ(Lunar(2024, 13, 1).toString(true), "非法日期初一");
  EXPECT_EQ(Lunar(2024, 1, 31).toString(true), "正月非法日期");
  EXPECT_EQ(Solar(2024, 3, 5).toString(), "公元2024年3月5日");
  EXPECT_EQ(Solar(-5, 3, 5).toString(), "公元前5年3月5日");
  EXPECT_EQ(Solar(2024, 0, 5).toString(), "公元2024年非法日期5日");
  EXPECT_EQ(Solar(2024, 2, 32).toString(), "公元2024年2月非法日期");

  // Year 0 alone: month and day are left 0, and the text still begins with the year.
  const Lunar yearZero(0, 0, 0);
  EXPECT_EQ(yearZero.lunarYear(), -1);
  EXPECT_EQ(yearZero.toString(), "庚申年(公元前1)非法日期非法日期");
  EXPECT_EQ(Lunar(0, 1, 1).toString(), "庚申年(公元前1)正月初一");
  EXPECT_EQ(Solar(0, 1, 1).solarYear(), -1);
  const Lunar unset;
  EXPECT_EQ(unset.lunarYear(), -1);
  EXPECT_EQ(unset.lunarMonth(), 0);
  EXPECT_EQ(unset.lunarDay(), 0);
  EXPECT_FALSE(unset.isLeap());

  // A leap month and the regular month of its number order as equal.
  const Lunar regular(2023, 2, 1);
  EXPECT_EQ(leap.daytimespan(), regular.daytimespan());
  EXPECT_FALSE(leap.isAfter(regular));
  EXPECT_FALSE(regular.isAfter(leap));
  EXPECT_TRUE(Lunar(2023, 2, 2).isAfter(regular));
  // Across a year end: the late months of one year come before the next year's start.
  EXPECT_TRUE(Lunar(2024, 1, 1).isAfter(Lunar(2023, 12, 30)));
  EXPECT_TRUE(Lunar(2024, 1, 1).isAfter(Lunar(2023, 11, 20)));
  EXPECT_FALSE(Lunar(2023, 12, 30).isAfter(Lunar(2024, 1, 1)));
}

INSTANTIATE_TEST_SUITE_P(Zones, LunarSolarConverterExamples,
                         testing::Values("Asia/Shanghai", "America/New_York"));

TEST(LunarSolarConverterRange, OutsideTheTablesGivesNothing) {
  EXPECT_FALSE(LunarSolarConverter::solarToLunar(Solar(1888, 2, 11)).has_value());
  EXPECT_FALSE(LunarSolarConverter::solarToLunar(Solar(1700, 6, 1)).has_value());
  EXPECT_FALSE(LunarSolarConverter::solarToLunar(Solar(2112, 1, 1)).has_value());
  EXPECT_FALSE(LunarSolarConverter::solarToLunar(Solar(2024, 13, 1)).has_value());
  using namespace std::chrono;
  EXPECT_FALSE(LunarSolarConverter::solarToLunar(year_month_day{year{1888} / February / 11}).has_value());
  EXPECT_FALSE(LunarSolarConverter::solarToLunar(year_month_day{year{2112} / January / 1}).has_value());
  EXPECT_FALSE(LunarSolarConverter::lunarToSolar(Lunar(1887, 12, 1)).has_value());
  EXPECT_FALSE(LunarSolarConverter::lunarToSolar(Lunar(2112, 1, 1)).has_value());
  EXPECT_FALSE(LunarSolarConverter::lunarToSolar(Lunar(2024, 0, 1)).has_value());
  EXPECT_FALSE(LunarSolarConverter::lunarToSolar(Lunar(2024, 13, 1)).has_value());
  EXPECT_FALSE(LunarSolarConverter::lunarToSolar(Lunar(2024, 1, 31)).has_value());
  EXPECT_TRUE(LunarSolarConverter::lunarToSolar(Lunar(1888, 1, 1)).has_value());
}

}  // namespace
}  // namespace moravin
