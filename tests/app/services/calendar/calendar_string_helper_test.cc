// Calendar texts in the four languages: lunar dates, month, week-number, weekday,
// festival and solar-term names, and the date texts, with the worked examples.
#include "services/calendar/calendar_string_helper.h"

#include <gtest/gtest.h>

#include <string>

#include "res/language/translation_tables.h"
#include "storage/shared_pref/shared_pref.h"
#include "support/fake_orlenta.h"

namespace moravin {
namespace {

using H = CalendarStringHelper;

// Checks the calendar's text helpers, reached through H, mostly with tables of cases that pass a
// language code. Names come from the translation tables, while weekday names also need the page
// the engine shows, because a grid column has no fixed weekday. Calls without a code take the
// language from the preferences at the moment of the call. Lunar dates show the main rule for
// short texts: the first day of a month gives the month's name, other days give the day.
TEST(CalendarStringHelper, LunarNamesInFullAndShort) {
  struct Case {
    const char* code;
    ZqcLunarDate date;
    const char* full;
    const char* brief;
  };
  // The fourth date value marks a leap month. In chs and cht it puts a prefix on the month: leap
  // 4/1 is "闰四月" in short, while leap 4/2 is just "初二". kor prints month.day and ignores the mark,
  // and usa has no lunar text at all.
  const Case kCases[] = {
      {"chs", ZqcLunarDate(2024, 4, 1, 1), "闰四月初一", "闰四月"},
      {"chs", ZqcLunarDate(2024, 1, 15, 0), "正月十五", "十五"},
      {"chs", ZqcLunarDate(2024, 11, 23, 0), "十一月廿三", "廿三"},
      {"chs", ZqcLunarDate(2024, 12, 30, 0), "腊月三十", "三十"},
      {"cht", ZqcLunarDate(2024, 4, 1, 1), "閏四月初一", "閏四月"},
      {"cht", ZqcLunarDate(2024, 4, 2, 1), "閏四月初二", "初二"},
      {"cht", ZqcLunarDate(2024, 12, 8, 0), "臘月初八", "初八"},
      {"kor", ZqcLunarDate(2024, 4, 15, 0), "4.15", "4.15"},
      {"kor", ZqcLunarDate(2024, 12, 30, 1), "12.30", "12.30"},
      {"usa", ZqcLunarDate(2024, 1, 1, 0), "", ""},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(std::string(c.code) + " " + c.date.make());
    EXPECT_EQ(H::getLunarName(c.date, false, c.code), c.full);
    EXPECT_EQ(H::getLunarName(c.date, true, c.code), c.brief);
  }
  // The twelfth month has a name of its own instead of a plain "twelve", while the eleventh is
  // simply numbered.
  EXPECT_EQ(H::getLocalLunarMonthName(12, "chs"), "腊月");
  EXPECT_EQ(H::getLocalLunarMonthName(12, "cht"), "臘月");
  EXPECT_EQ(H::getLocalLunarMonthName(11, "chs"), "十一月");
  // The kor table has lunar month names although kor lunar dates are written in digits.
  EXPECT_EQ(H::getLocalLunarMonthName(1, "kor"), "正月");
  // Lunar months have at most 30 days, but the tables go up to 31, and the usa table answers too.
  EXPECT_EQ(H::getLocalLunarDayName(31, "usa"), "卅一");
}

TEST(CalendarStringHelper, WeekNumbersAndDateTexts) {
  // Month and day have one digit each, so a zero-padded text would fail the comparison.
  const DateTime march5 = DateTime::local(2024, 3, 5, 12);
  struct Case {
    const char* code;
    const char* week;
    const char* month;
    const char* day;
  };
  // An unknown code such as "xyz" gets the English texts, not empty ones.
  const Case kCases[] = {
      {"chs", "12周", "2024年3月", "2024年3月5日"},
      {"cht", "12周", "2024年3月", "2024年3月5日"},
      {"kor", "12주차", "2024 년 3 월", "2024 년 3 월 5 일"},
      {"usa", "Week 12", "March 2024", "March 5, 2024"},
      {"xyz", "Week 12", "March 2024", "March 5, 2024"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.code);
    EXPECT_EQ(H::getWeekNumberText(12, c.code), c.week);
    EXPECT_EQ(H::getMonthText(march5, c.code), c.month);
    EXPECT_EQ(H::getYearDayText(march5, c.code), c.day);
  }
  // The last month of a year: the name must still be found and the year must not move on to 2024.
  EXPECT_EQ(H::getMonthText(DateTime::local(2023, 12, 31), "usa"), "December 2023");
}

// Looks up the same four items in each language, then the cases that give an empty text.
TEST(CalendarStringHelper, NamesComeFromTheLanguagesTable) {
  struct Case {
    const char* code;
    std::string solar, lunar, term, month;
  };
  const Case kCases[] = {
      {"chs", "元旦", "春节", "清明", "三月"},
      {"cht", "元旦", "春節", "清明", "三月"},
      {"kor", "신정", "설날", "청명", "3월"},
      {"usa", "New Year", "the Spring Festival", "Clear and Bright", "March"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.code);
    EXPECT_EQ(H::getSolarFestivalName(EFestivalSolar::commonNewYear, c.code), c.solar);
    EXPECT_EQ(H::getLunarFestivalName(EFestivalLunar::chunjie, c.code), c.lunar);
    EXPECT_EQ(H::get24SolarTermsName(E24SolarTerms::clearAndBright, c.code), c.term);
    EXPECT_EQ(H::getLocalMonthName(3, c.code), c.month);
  }
  // Empty texts: the festival is not shown in that language.
  EXPECT_EQ(H::getSolarFestivalName(EFestivalSolar::commonWorldHealthDay, "chs"), "");
  EXPECT_EQ(H::getLunarFestivalName(EFestivalLunar::guijie, "kor"), "");
  EXPECT_EQ(H::getLunarFestivalName(EFestivalLunar::guijie, "usa"), "");
  // This festival has a text in kor only, so the other three tables must yield an empty one.
  for (const char* code : {"chs", "cht", "usa"}) EXPECT_EQ(H::getSolarFestivalName(EFestivalSolar::korS0301, code), "");
  EXPECT_EQ(H::getSolarFestivalName(EFestivalSolar::korS0301, "kor"), "3.1절");
  EXPECT_EQ(H::getSolarFestivalName(EFestivalSolar::none, "chs"), "") << "no key for none";
  // A month outside 1 to 12 has no key and gives an empty text, not an error.
  EXPECT_EQ(H::getLocalMonthName(13, "chs"), "");

  // Agrees with the lunar cases above, where usa has empty texts.
  EXPECT_TRUE(H::isSupportLunar("chs"));
  EXPECT_TRUE(H::isSupportLunar("cht"));
  EXPECT_TRUE(H::isSupportLunar("kor"));
  EXPECT_FALSE(H::isSupportLunar("usa"));
}

// Every key the calendar texts read stands in all four tables.
TEST(CalendarStringHelper, EveryCalendarKeyIsInAllFourTables) {
  std::vector<std::string> keys = {"lunarCalMonth1", "lunarCalMonth12", "lunarCalMonthRun", "calWeekNumber"};
  // Both ends are included: range("calFullWeek", 1, 7) adds seven keys.
  const auto range = [&](const std::string& prefix, int from, int to) {
    for (int i = from; i <= to; ++i) keys.push_back(prefix + std::to_string(i));
  };
  range("calFullWeek", 1, 7);
  range("calMonth", 1, 12);
  range("lunarCalDay", 1, 31);
  // Solar terms count from 0, so their 24 keys end at 23, unlike the months and days, which start
  // at 1.
  range("solarTerms", 0, 23);
  // The prefix has to match the tables' keys letter for letter, spelling included.
  range("festivalSolor", 1000, 1017);
  range("festivalSolor", 2000, 2006);
  range("festivalSolor", 3000, 3006);
  range("festivalSolor", 4000, 4004);
  range("festivalLunar", 20000, 20010);
  using Id = TranslationTables::TableId;
  for (const Id table : {Id::en, Id::zh_CN, Id::zh_TW, Id::ko}) {
    for (const std::string& key : keys) {
      // Asks whether the key exists, not whether its text is filled, because an empty text is how
      // a festival is hidden. EXPECT goes on after a failure, so one run lists all the gaps.
      EXPECT_TRUE(TranslationTables::text(table, key).has_value())
          << key << " missing in " << TranslationTables::languageKey(table);
    }
  }
}

// Follows a column number to a weekday through the engine's page: the same column 0 is Monday with
// the rest days hidden and Sunday with them shown.
TEST(CalendarStringHelper, WeekdaysOfGridColumnsComeFromTheEnginesPage) {
  test::ScopedFakeOrlenta engine;
  engine.startDay = 0;  // Sunday first
  engine.showBreakDays = false;
  Orlenta::shared().gotoTodayOffset(0);  // visible: Monday .. Friday
  engine.clearLog();
  // Out of range, getWeek falls back to Monday while getWeekName gives an empty text, so a Monday
  // from getWeek alone does not prove that the column exists.
  EXPECT_EQ(H::getWeek(7), ECalendarWeek::monday);
  EXPECT_EQ(H::getWeekName(7, "chs"), "");
  EXPECT_EQ(H::getWeekName(-1, "chs"), "");
  EXPECT_EQ(engine.calls["GetCalendarWeekByColumns"], 0) << "out of range asks no engine";

  EXPECT_EQ(H::getWeek(0), ECalendarWeek::monday);
  EXPECT_EQ(H::getWeek(4), ECalendarWeek::friday);
  EXPECT_EQ(H::getWeekName(0, "cht"), "星期一");
  EXPECT_EQ(H::getWeekName(4, "kor"), "금요일");
  // Column 5 is within a week's seven columns but beyond the five shown here, and its name is
  // empty rather than the fallback's.
  EXPECT_EQ(H::getWeekName(5, "usa"), "") << "a column the page does not show";

  engine.showBreakDays = true;
  // Columns are read from the page built last, so a changed option shows only after another build.
  Orlenta::shared().gotoTodayOffset(0);
  EXPECT_EQ(H::getWeek(0), ECalendarWeek::sunday);
  EXPECT_EQ(H::getWeekName(0, "usa"), "Sunday");
  EXPECT_EQ(H::getWeekName(6, "chs"), "星期六");

  engine.missingExports = {"GetCalendarWeekByColumns"};
  // Hands the symbols over again, now without the export.
  Orlenta::shared().setSymbols(engine.symbols());
  // Column 3 of a Sunday-first week is Wednesday, so Monday can only be the fallback.
  EXPECT_EQ(H::getWeek(3), ECalendarWeek::monday) << "an unreachable engine gives the fallback";
}

// The language is read on each call: after the write below, the next call already answers in
// English.
TEST(CalendarStringHelper, OneArgumentFormsFollowTheInterfaceLanguage) {
  SharedPref::box().write("current_language", "zh_TW");
  EXPECT_EQ(H::languageCode(), "cht");
  EXPECT_EQ(H::getLunarName(ZqcLunarDate(2024, 12, 1, 0), true), "臘月");
  EXPECT_TRUE(H::isSupportLunar());
  SharedPref::box().write("current_language", "en");
  EXPECT_EQ(H::getWeekNumberText(3), "Week 3");
  EXPECT_FALSE(H::isSupportLunar());
  EXPECT_EQ(H::getYearDayText(DateTime::local(2024, 3, 5)), "March 5, 2024");
  // Preferences outlive this test, so "en" must not stay behind for the next one.
  SharedPref::resetForTest();
}

}  // namespace
}  // namespace moravin
