// The drop-down date pickers' rules: column order by locale, scrolling each column,
// month lengths in zones with and without summer time, and the button texts.
#include "components/picker/model/date_picker_rules.h"

#include <gtest/gtest.h>

#include "components/picker/model/time_picker_rules.h"
#include "support/scoped_time_zone.h"

namespace moravin {
namespace {

using F = DatePickerField;

// The country outranks the language: Spanish in the US puts the month first, while English without
// a country puts the day first. Each flex number belongs to the column at the same place in the
// order, so the month's 2 moves along with it.
TEST(DatePickerRules, OrderAndFlexByLocale) {
  struct Case {
    const char* name;
    std::optional<AppLocale> locale;
    DatePickerRules::Order order;
    DatePickerRules::Flex flex;
  };
  const Case cases[] = {
      {"en", AppLocale("en"), {F::day, F::month, F::year}, {1, 2, 1}},
      {"en_US", AppLocale("en", "", "US"), {F::month, F::day, F::year}, {2, 1, 1}},
      {"es_US", AppLocale("es", "", "US"), {F::month, F::day, F::year}, {2, 1, 1}},
      {"zh_CN", AppLocale("zh", "", "CN"), {F::year, F::month, F::day}, {1, 1, 1}},
      {"zh_TW", AppLocale("zh", "", "TW"), {F::year, F::month, F::day}, {1, 1, 1}},
      {"ko", AppLocale("ko"), {F::year, F::month, F::day}, {1, 1, 1}},
      {"none", std::nullopt, {F::day, F::month, F::year}, {1, 2, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(DatePickerRules::getDateOrderFromLocale(c.locale), c.order);
    EXPECT_EQ(DatePickerRules::getDateFlexFromLocale(c.locale), c.flex);
  }
}

TEST(DatePickerRules, WithoutDayTheOtherColumnsKeepTheirFlex) {
  // Column and flex are dropped as a pair. Removing only the day from the order would shift the
  // numbers and give the month 1 and the year 2.
  const auto cols = DatePickerRules::columns({F::day, F::month, F::year}, {1, 2, 1}, false);
  ASSERT_EQ(cols.size(), 2u);
  EXPECT_EQ(cols[0], std::make_pair(F::month, 2));
  EXPECT_EQ(cols[1], std::make_pair(F::year, 1));
  EXPECT_EQ(DatePickerRules::columns({F::year, F::month, F::day}, {1, 1, 1}, true).size(), 3u);
}

TEST(DatePickerRules, ScrollingKeepsTimeAndMendsTheDay) {
  for (const char* zone : test::kTestZones) {
    test::ScopedTimeZone tz(zone);
    SCOPED_TRACE(zone);
    const DateTime march31 = DateTime::local(2024, 3, 31, 9, 30, 12, 345, 678);
    // The month column cuts the day to the new month's length, 31 to 30 here, and leaves the time
    // alone down to the microsecond.
    EXPECT_EQ(DatePickerRules::withMonth(march31, 4), DateTime::local(2024, 4, 30, 9, 30, 12, 345, 678));
    EXPECT_EQ(DatePickerRules::withMonth(DateTime::local(2024, 1, 31, 9, 30), 2), DateTime::local(2024, 2, 29, 9, 30));
    EXPECT_EQ(DatePickerRules::withMonth(DateTime::local(2023, 1, 31, 9, 30), 2), DateTime::local(2023, 2, 28, 9, 30));
    // A year without 29 February rolls over into March.
    const DateTime leap = DateTime::local(2024, 2, 29, 9, 30);
    // Rows count from 1900, so 2023 is row 123. Unlike the month column, this one does not cut the
    // day back to 28, so the month moves as well.
    const DateTime rolled = DatePickerRules::withYearRow(leap, 2023 - 1900);
    EXPECT_EQ(rolled, DateTime::local(2023, 3, 1, 9, 30));
    EXPECT_EQ(rolled.month(), 3);
    EXPECT_EQ(DatePickerRules::withDay(march31, 1), DateTime::local(2024, 3, 1, 9, 30, 12, 345, 678));
    // Every month has its calendar length here too.
    for (int month = 1; month <= 12; ++month) {
      // The last day must still fall in the month and the day after it in the next one, which
      // together pin the length; month % 12 + 1 turns December's 12 into 1. Noon keeps an hour's
      // shift from reaching another date.
      const int days = DatePickerRules::getDaysInMonth(month, 2024);
      const DateTime last = DateTime::local(2024, month, days, 12);
      EXPECT_EQ(last.day(), days);
      EXPECT_EQ(DateTime::local(2024, month, days + 1, 12).month(), month % 12 + 1);
    }
  }
  EXPECT_EQ(DatePickerRules::getDaysInMonth(2, 2023), 28);
  EXPECT_EQ(DatePickerRules::getDaysInMonth(10, 2023), 31);
}

TEST(DatePickerRules, YearRowsAndDatesOutsideTheList) {
  EXPECT_EQ(DatePickerRules::kYearRows, 200);
  EXPECT_EQ(DatePickerRules::yearRow(DateTime::local(2024, 5, 1)), 124);
  // Rows 0 to 199 stand for 1900 to 2099. For 2100 currentYear is 0, and 0 - 1900 would be row
  // -1900, so yearRow goes to the nearest end instead.
  EXPECT_EQ(DatePickerRules::currentYear(DateTime::local(2100, 1, 1)), 0);
  // The grid reaches 2100: the year column starts on its nearest row, not row -1900.
  EXPECT_EQ(DatePickerRules::yearRow(DateTime::local(2100, 1, 1)), 199);
  EXPECT_EQ(DatePickerRules::yearRow(DateTime::local(1850, 1, 1)), 0);
  EXPECT_EQ(DatePickerRules::monthsInYear(DateTime::local(2099, 1, 1)).size(), 12u);
}

TEST(DatePickerRules, ButtonAndRowTexts) {
  const AppLocale en("en");
  const AppLocale zh("zh", "", "CN");
  const DateTime may14 = DateTime::local(2024, 5, 14, 9, 30);
  EXPECT_EQ(DatePickerRules::buttonText(may14, true, en), "May 14, 2024");
  EXPECT_EQ(DatePickerRules::buttonText(may14, false, en), "May 2024");
  EXPECT_EQ(DatePickerRules::buttonText(may14, true, zh), "2024年5月14日");
  // Wrapping the key in angle brackets shows which text passed through the translator: the text
  // for no date does, the weekday in the date does not.
  auto translate = [](std::string_view key) { return "<" + std::string(key) + ">"; };
  EXPECT_EQ(DatePickerRules::etButtonText(may14, en, translate), "05-14.Tue");
  EXPECT_EQ(DatePickerRules::etButtonText(std::nullopt, en, translate), "<notifyNoLimit>");
  EXPECT_EQ(DatePickerRules::monthText(2024, 3, en), "March");
  EXPECT_EQ(DatePickerRules::monthText(2024, 3, AppLocale("fr")), "Mars");
  EXPECT_EQ(DatePickerRules::monthText(2024, 3, zh), "三月");
  EXPECT_EQ(DatePickerRules::yearText(2024, en), "2024");
  // The day shown is the argument 5, not the 14 of the date.
  EXPECT_EQ(DatePickerRules::dayText(may14, 5, en), "5");
}

TEST(TimePickerRules, TextsAndColumnsNeverCarry) {
  for (const char* zone : test::kTestZones) {
    test::ScopedTimeZone tz(zone);
    SCOPED_TRACE(zone);
    // Every unit is non-zero, so a column that reset minutes, seconds or fractions would be
    // noticed.
    const DateTime t = DateTime::local(2024, 6, 1, 9, 5, 33, 250, 7);
    EXPECT_EQ(TimePickerRules::buttonText(t), "09:05");
    EXPECT_EQ(TimePickerRules::formatHour(t.hour()), "9");
    EXPECT_EQ(TimePickerRules::formatMinute(t.minute()), "5");
    EXPECT_EQ(TimePickerRules::withHour(t, 14), DateTime::local(2024, 6, 1, 14, 5, 33, 250, 7));
    const DateTime late = DateTime::local(2024, 6, 1, 23, 10);
    // Wrapping from 23 to 0 stays on 1 June, and minute 59 to 0 stays in hour 10: no change spills
    // into the next larger unit.
    EXPECT_EQ(TimePickerRules::withHour(late, 0), DateTime::local(2024, 6, 1, 0, 10));
    EXPECT_EQ(TimePickerRules::withMinute(DateTime::local(2024, 6, 1, 10, 59), 0), DateTime::local(2024, 6, 1, 10, 0));
    EXPECT_EQ(TimePickerRules::buttonText(DateTime::local(2024, 6, 1, 0, 30)), "00:30");
  }
}

}  // namespace
}  // namespace moravin
