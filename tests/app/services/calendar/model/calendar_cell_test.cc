// Day cells made from engine records over a stand-in engine: caption, second line
// (lunar day, week number, solar term, festivals), alternate type and holiday type.
#include "services/calendar/model/calendar_cell.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <optional>
#include <string>

#include "services/calendar/calendar_lunar_helper.h"
#include "support/fake_orlenta.h"

namespace moravin {
namespace {

// A normal cell of the given date (weekday Sunday 0) in row 1, column 2, week 10.
ZqcCellRaw cellOf(int y, int m, int d, int weekday, int type = 3) { return {y, m, d, weekday, 10, 1, 2, type}; }

// The test framework builds a new fixture for each test, so terms and festivals entered into one
// test's engine do not reach the next.
class CalendarCellTest : public ::testing::Test {
 protected:
  void SetUp() override { CalendarLunarHelper::resetForTest(); }

  // Monday is the first weekday and no holiday look-up is set; the display flags keep their
  // defaults, so a test changes only what it is about.
  static CalendarCell::Context context(const char* code) {
    CalendarCell::Context c;
    c.languageCode = code;
    c.startDayOfWeek = ECalendarWeek::monday;
    return c;
  }

  test::ScopedFakeOrlenta engine_;
};

// One record with the texts expected of it. An empty lunarText means that the cell has no second
// line at all, which is not the same as an empty string.
struct SecondLine {
  const char* name;
  const char* code;
  ZqcCellRaw record;
  std::optional<std::string> caption;
  std::optional<std::string> lunarText;
  EAlternateType alternate;
};

TEST_F(CalendarCellTest, CaptionAndSecondLineFromTheLanguageAndTheLunarDate) {
  // Every record carries week 10, but only the first weekday shows it: Monday 11 March reads "10周"
  // where Thursday 7 March reads its lunar day. In English the other days have no second line.
  // Korean writes the lunar date as month.day, so the 27th of the first month becomes "1.27".
  const SecondLine kCases[] = {
      {"lunar day", "chs", cellOf(2024, 3, 7, 4), "7", "廿七", EAlternateType::normal},
      {"first day of a lunar month shows the month", "chs", cellOf(2024, 3, 10, 0), "10", "二月",
       EAlternateType::normal},
      {"first day of a leap month carries the leap mark", "chs", cellOf(2023, 3, 22, 3), "22", "闰二月",
       EAlternateType::normal},
      {"traditional leap mark", "cht", cellOf(2023, 3, 22, 3), "22", "閏二月", EAlternateType::normal},
      {"first lunar month", "chs", cellOf(2024, 2, 10, 6), "10", "正月", EAlternateType::normal},
      {"korean month.day", "kor", cellOf(2024, 3, 7, 4), "7", "1.27", EAlternateType::normal},
      {"no lunar texts in english", "usa", cellOf(2024, 3, 7, 4), "7", std::nullopt, EAlternateType::normal},
      {"week number on the first weekday", "chs", cellOf(2024, 3, 11, 1), "11", "10周", EAlternateType::normal},
      {"english week number", "usa", cellOf(2024, 3, 11, 1), "11", "Week 10", EAlternateType::normal},
      {"korean week number", "kor", cellOf(2024, 3, 11, 1), "11", "10주차", EAlternateType::normal},
      {"today and break days keep their day caption", "chs", cellOf(2024, 3, 9, 6, 6), "9", "廿九",
       EAlternateType::normal},
  };
  for (const SecondLine& c : kCases) {
    SCOPED_TRACE(c.name);
    const CalendarCell cell = CalendarCell::parseCell(c.record, context(c.code));
    EXPECT_EQ(cell.caption, c.caption);
    EXPECT_EQ(cell.lunarText, c.lunarText);
    EXPECT_EQ(cell.eAlternateType, c.alternate);
    // Row, column and week are the constants set by cellOf and must come through unchanged,
    // whatever the second line shows.
    EXPECT_EQ(cell.nRow, 1);
    EXPECT_EQ(cell.nColumn, 2);
    EXPECT_EQ(cell.nWeekNumber, 10);
  }
}

// A term and a festival share the line, term first, and the festival then decides the alternate
// type; a term alone gives solarTerms. A festival that has no text must leave the lunar day and
// the normal type in place. The chs cases find their festivals under key 1, the usa case under key
// 3.
TEST_F(CalendarCellTest, TermsAndFestivalsReplaceTheLunarDayJoinedBySlashes) {
  engine_.solarTerms["2024-04-04"] = 6;                  // clear and bright
  engine_.solarFestivals[{1, "2024-04-04"}] = 1006;      // children's day stands in as a festival
  engine_.solarFestivals[{1, "2024-02-14"}] = 1014;      // valentine's
  engine_.lunarFestivals[{1, "2024-02-14"}] = 20001;     // and the lantern festival on one day
  engine_.solarTerms["2024-03-20"] = 5;                  // vernal equinox alone
  engine_.solarFestivals[{1, "2024-04-07"}] = 1003;      // world health day: no text in zh_CN
  engine_.solarFestivals[{3, "2024-07-04"}] = 4000;
  engine_.solarTerms["2024-07-04"] = 12;                 // english never shows terms
  // A Monday is needed here, because only the first weekday has a week number for the festival to
  // displace.
  engine_.solarFestivals[{1, "2024-03-25"}] = 2000;      // 3.15 stand-in on a Monday
  const SecondLine kCases[] = {
      {"term and festival", "chs", cellOf(2024, 4, 4, 4), "4", "清明/儿童", EAlternateType::festival},
      {"solar and lunar festival", "chs", cellOf(2024, 2, 14, 3), "14", "情人/元宵", EAlternateType::festival},
      {"a term alone", "chs", cellOf(2024, 3, 20, 3), "20", "春分", EAlternateType::solarTerms},
      {"a festival without text changes nothing", "chs", cellOf(2024, 4, 7, 0), "7", "廿九",
       EAlternateType::normal},
      {"english festival, no term", "usa", cellOf(2024, 7, 4, 4), "4", "Independence Day",
       EAlternateType::festival},
      {"festival beats the week number", "chs", cellOf(2024, 3, 25, 1), "25", "3.15", EAlternateType::festival},
  };
  for (const SecondLine& c : kCases) {
    SCOPED_TRACE(c.name);
    const CalendarCell cell = CalendarCell::parseCell(c.record, context(c.code));
    EXPECT_EQ(cell.caption, c.caption);
    EXPECT_EQ(cell.lunarText, c.lunarText);
    EXPECT_EQ(cell.eAlternateType, c.alternate);
  }
}

TEST_F(CalendarCellTest, DisplayFlagsSwitchEachPartOff) {
  engine_.solarTerms["2024-04-04"] = 6;
  engine_.solarFestivals[{1, "2024-04-04"}] = 1006;
  CalendarCell::Context c = context("chs");
  c.showLunar = false;
  c.show24SolarTerms = false;
  c.showFestival = false;
  c.showWeekNumber = false;
  const CalendarCell bare = CalendarCell::parseCell(cellOf(2024, 4, 4, 4), c);
  EXPECT_EQ(bare.lunarText, std::nullopt);
  EXPECT_EQ(bare.eAlternateType, EAlternateType::normal);

  // The other flags stay off, so the text can come only from the term.
  c.show24SolarTerms = true;
  EXPECT_EQ(CalendarCell::parseCell(cellOf(2024, 4, 4, 4), c).lunarText, "清明") << "a term needs no lunar day";
  // Sunday first: the week number moves to Sunday's cell.
  c = context("chs");
  // Sunday 10 March is also the first day of a lunar month and reads "二月" when weeks start on
  // Monday; as first weekday it shows the week number instead. Monday falls back to its lunar day.
  c.startDayOfWeek = ECalendarWeek::sunday;
  EXPECT_EQ(CalendarCell::parseCell(cellOf(2024, 3, 10, 0), c).lunarText, "10周");
  EXPECT_EQ(CalendarCell::parseCell(cellOf(2024, 3, 11, 1), c).lunarText, "初二");
}

TEST_F(CalendarCellTest, CellTypesDecideCaptionAndSecondLine) {
  struct Case {
    const char* name;
    ZqcCellRaw record;
    ECellType type;
    std::optional<std::string> caption;
    bool secondLine;
  };
  // The record's fields are year, month, day, weekday, week, row, column and type. The month-name
  // marker has no day and takes its caption from the month. Type 2 has a full date and still shows
  // nothing, so it is the type, not a missing date, that suppresses the texts.
  const Case kCases[] = {
      {"month-name marker", {0, 5, 1, 0, -1, 0, 0, 7}, ECellType::monthName, "五月", false},
      {"beyond the page", {0, 0, 0, 0, -1, 0, 0, 1}, ECellType::unknown, std::nullopt, false},
      {"none", {2024, 3, 7, 4, 10, 0, 0, 2}, ECellType::none, std::nullopt, false},
      {"an unknown engine type reads as empty and still gets a second line", {2024, 3, 7, 4, 10, 0, 0, 9},
       ECellType::empty, std::nullopt, true},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    const CalendarCell cell = CalendarCell::parseCell(c.record, context("chs"));
    EXPECT_EQ(cell.eCellType, c.type);
    EXPECT_EQ(cell.caption, c.caption);
    EXPECT_EQ(cell.lunarText.has_value(), c.secondLine);
  }
}

TEST_F(CalendarCellTest, HolidayTypeAndDiagnosticDump) {
  std::map<std::string, int> types = {{"2024-04-04", 1}, {"2024-04-07", 2}};
  // Holds the map by reference, so the entry added further down is seen by later look-ups. The key
  // is turned into a std::string because this map's find does not accept a string_view.
  const auto lookUp = [&types](std::string_view date) {
    const auto it = types.find(std::string(date));
    return it == types.end() ? 0 : it->second;
  };
  CalendarCell::Context c = context("usa");
  c.holidayType = lookUp;
  EXPECT_EQ(CalendarCell::parseCell(cellOf(2024, 4, 4, 4), c).holidayType, 1);
  EXPECT_EQ(CalendarCell::parseCell(cellOf(2024, 4, 7, 0), c).holidayType, 2);
  EXPECT_EQ(CalendarCell::parseCell(cellOf(2024, 4, 8, 1), c).holidayType, 0);
  EXPECT_EQ(CalendarCell::parseCell(cellOf(2024, 4, 4, 4), context("usa")).holidayType, 0) << "no lists, no type";

  // An English week label loses its space in the dump; holidays are looked up again.
  const CalendarCell week = CalendarCell::parseCell(ZqcCellRaw{2024, 3, 18, 1, 12, 2, 0, 3}, c);
  ASSERT_EQ(week.lunarText, "Week 12");
  // The type is fixed when the cell is parsed: it is 0 here and stays 0 in the cell after the map
  // changes, while the dump asks the look-up again and reports 2.
  EXPECT_EQ(week.holidayType, 0);
  types["2024-03-18"] = 2;
  EXPECT_EQ(week.toTestJson("2-0", lookUp).dump(),
            R"({"date":"2024-03-18","nDayOfWeek":1,"nWeekNumber":12,"nRow":2,"nColumn":0,"eCellType":3,)"
            R"("caption":"18","lunarText":"Week12","eAlternateType":1,"holidayType":2,"nativeKey":"2-0"})");
  // Without a look-up the dump gives 0, although the map now has 2 for this date.
  EXPECT_EQ(week.toTestJson("2-0")["holidayType"], 0);
}

// The error must leave parseCell as an exception; a cell with blank texts would hide that the
// engine could not be used.
TEST_F(CalendarCellTest, AnUnreachableEngineFailsTheCell) {
  engine_.missingExports = {"CreateSolarDate"};
  EXPECT_THROW((void)CalendarCell::parseCell(cellOf(2024, 3, 7, 4), context("chs")), OrlentaError);
}

}  // namespace
}  // namespace moravin
