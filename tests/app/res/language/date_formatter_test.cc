/*
 * Checks the date texts produced from skeletons, where the locale decides order and wording, and
 * from patterns, where the caller fixes the layout. Both are tried with a plain calendar day and
 * with a wall-clock time in milliseconds.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "res/language/date_formatter.h"
#include "support/scoped_time_zone.h"

namespace moravin {
namespace {

using namespace std::chrono;

struct FormatCase {
  const char* name;
  const char* locale;
  const char* skeleton;
  const char* expected;
};

// 13 December 2026 was a Sunday.
const FormatCase kSkeletons[] = {
    {"yMMMd en", "en", "yMMMd", "Dec 13, 2026"},
    {"yMMMd zh-CN", "zh_CN", "yMMMd", "2026年12月13日"},
    {"yMMMd zh-TW", "zh_TW", "yMMMd", "2026年12月13日"},
    {"yMMMd ko", "ko", "yMMMd", "2026년 12월 13일"},
    {"MMMd en", "en", "MMMd", "Dec 13"},
    {"MMMd zh-CN", "zh_CN", "MMMd", "12月13日"},
    {"yMMM ko", "ko", "yMMM", "2026년 12월"},
};

TEST(DateFormatter, SkeletonsUseTheLanguagesNames) {
  const year_month_day day{2026y / December / 13d};
  for (const FormatCase& c : kSkeletons) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(DateFormatter::formatSkeleton(c.skeleton, AppLocale::parse(c.locale), day), c.expected);
  }
}

TEST(DateFormatter, PatternsWeekdaysAndTimes) {
  const year_month_day wednesday{2024y / January / 3d};
  EXPECT_EQ(DateFormatter::formatPattern("EEE", AppLocale("en"), wednesday), "Wed");
  EXPECT_EQ(DateFormatter::formatPattern("EEE", AppLocale("zh", "", "CN"), wednesday), "周三");
  EXPECT_EQ(DateFormatter::formatPattern("EEE", AppLocale("zh", "", "TW"), wednesday), "週三");
  EXPECT_EQ(DateFormatter::formatPattern("EEE", AppLocale("ko"), wednesday), "수");
  EXPECT_EQ(DateFormatter::formatPattern("d", AppLocale("en"), year_month_day{2024y / February / 29d}), "29");
  // local_days carries no zone, so the sum means 14:03 on the clock itself. It counts in minutes
  // and is cast to the milliseconds the time overload is given.
  const auto t = local_days{2024y / January / 5d} + 14h + 3min;
  EXPECT_EQ(DateFormatter::formatPattern(" HH:mm", AppLocale("en"), time_point_cast<milliseconds>(t)), " 14:03");
  EXPECT_EQ(DateFormatter::formatSkeleton("MMMd", AppLocale("en"), time_point_cast<milliseconds>(t)), "Jan 5");
}

TEST(DateFormatter, WallClockIgnoresTheProcessTimeZone) {
  std::string text;
  {
    const test::ScopedTimeZone zone("America/Los_Angeles");
    // Clocks there jumped from 02:00 to 03:00 that night, so 02:30 never occurred. A formatter
    // converting through the process zone would have to move it.
    const auto t = local_days{2024y / March / 10d} + 2h + 30min;  // a DST gap there
    text = DateFormatter::formatPattern("yyyy-MM-dd HH:mm", AppLocale("en"), time_point_cast<milliseconds>(t));
  }
  EXPECT_EQ(text, "2024-03-10 02:30");
}

TEST(DateFormatter, FarDatesStayProleptic) {
  // The year 1500 precedes the Gregorian reform of 1582. A formatter that switches to the Julian
  // calendar for such dates would print 1500-02-20 here.
  EXPECT_EQ(DateFormatter::formatPattern("yyyy-MM-dd", AppLocale("en"), year_month_day{1500y / March / 1d}),
            "1500-03-01");
}

}  // namespace
}  // namespace moravin
