// The wheel sheet's date adapter and picker, without a display, in zones with and
// without summer time.
#include "components/picker/model/date_time_picker_adapter.h"

#include <gtest/gtest.h>

#include <map>

#include "components/picker/model/picker.h"
#include "support/scoped_time_zone.h"

namespace moravin {
namespace {

// A picker attached to a recording stand-in for the sheet.
struct Sheet {
  explicit Sheet(DateTime value)
      : adapter("", "", value, ""),
        picker(adapter, "cancel", "confirm", [this](Picker&, const std::vector<int>& rows) { confirmed = rows; },
               nullptr, "title") {
    picker.makePicker();
    picker.attach({[this](int column) {
                     rebuilt.push_back(column);
                     rowCounts[column] = adapter.getLength();
                   },
                   [this](int column, int row) { jumps[column] = row; }});
  }
  DateTimePickerAdapter adapter;
  Picker picker;
  std::vector<int> rebuilt;
  std::map<int, int> rowCounts;
  std::map<int, int> jumps;
  std::optional<std::vector<int>> confirmed;
};

TEST(DateTimePickerAdapter, ClampsToRangeAndShowsRows) {
  for (const char* zone : test::kTestZones) {
    SCOPED_TRACE(zone);
    test::ScopedTimeZone tz(zone);
    {
      Sheet low(DateTime::local(1899, 12, 31, 12));
      EXPECT_EQ(low.adapter.value(), DateTime::local(1900, 1, 1));
      EXPECT_EQ(low.picker.selecteds, (std::vector<int>{0, 0, 0}));
      low.picker.doConfirm();
      ASSERT_TRUE(low.confirmed);
      EXPECT_EQ(low.adapter.getSelectedValue(), DateTime::local(1900, 1, 1));
    }
    {
      Sheet high(DateTime::local(2101, 1, 1));
      EXPECT_EQ(high.adapter.value(), DateTime::local(2100, 12, 31, 23, 59, 59));
      EXPECT_EQ(high.picker.selecteds, (std::vector<int>{200, 11, 30}));
    }
  }
}

TEST(DateTimePickerAdapter, MonthChangeKeepsDayInMonthAndRelaysDayWheel) {
  struct Case {
    int year;
    int expectedDay;
  };
  const Case cases[] = {{2024, 29}, {2023, 28}, {1900, 28}, {2000, 29}};
  for (const char* zone : test::kTestZones) {
    test::ScopedTimeZone tz(zone);
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(zone) + " " + std::to_string(c.year));
      Sheet s(DateTime::local(c.year, 1, 31, 9, 30, 45, 123));
      s.picker.wheelChanged(1, 1);  // February
      EXPECT_EQ(s.adapter.value(), DateTime::local(c.year, 2, c.expectedDay, 9, 30));
      EXPECT_EQ(s.picker.selecteds, (std::vector<int>{c.year - 1900, 1, c.expectedDay - 1}));
      EXPECT_EQ(s.rowCounts.at(2), c.expectedDay);
      EXPECT_EQ(s.adapter.getText().substr(10), " 09:30:00.000");  // seconds dropped, time kept
    }
  }
}

TEST(DateTimePickerAdapter, UntouchedConfirmReportsInitialRows) {
  test::ScopedTimeZone tz("Europe/Berlin");
  Sheet s(DateTime::local(2024, 3, 31, 2, 30, 15));  // a wall time the spring change skips
  const DateTime start = s.adapter.value();
  s.picker.doConfirm();
  ASSERT_TRUE(s.confirmed);
  EXPECT_EQ(*s.confirmed, (std::vector<int>{124, 2, 30}));
  EXPECT_EQ(s.adapter.getSelectedValue(), start);
}

TEST(DateTimePickerAdapter, RowsAndTexts) {
  DateTimePickerAdapter a("日", "月", DateTime::local(2024, 5, 1), "年");
  a.setColumn(-1);
  EXPECT_EQ(a.length(), 201);
  EXPECT_EQ(a.buildItem(0), "1900年");
  EXPECT_EQ(a.buildItem(200), "2100年");
  a.setColumn(0);
  EXPECT_EQ(a.length(), 12);
  EXPECT_EQ(a.buildItem(0), "1月");
  a.setColumn(1);
  EXPECT_EQ(a.length(), 31);
  EXPECT_EQ(a.buildItem(8), "9日");
  EXPECT_EQ(DateTimePickerAdapter::intToStr(7), "07");
  EXPECT_EQ(DateTimePickerAdapter::intToStr(12), "12");
}

// The 100 ms correction of a wheel whose row ran past its rows uses that wheel's own
// row count, even when the adapter last answered for another column.
TEST(DateTimePickerAdapter, CorrectionUsesTheColumnsOwnCount) {
  Sheet s(DateTime::local(2023, 3, 31));
  s.picker.wheelChanged(1, 1);  // February 2023: the day wheel shown with 31 rows must come back
  s.adapter.setColumn(-1);      // the adapter now answers for the year column (201 rows)
  EXPECT_EQ(s.picker.correctionTarget(2, 31), 27);
  EXPECT_EQ(s.picker.correctionTarget(1, 12), 11);
}

TEST(DateTimePickerAdapter, YearChangeOutOfRangeNotifiesEveryWheel) {
  Sheet s(DateTime::local(2100, 6, 15));
  s.picker.wheelChanged(0, 200);
  EXPECT_TRUE(s.jumps.empty());
  // A year past the end: the value is clamped and every wheel follows it.
  s.adapter.doSelect(0, 201);
  EXPECT_EQ(s.adapter.value(), DateTime::local(2100, 12, 31, 23, 59, 59));
  EXPECT_EQ(s.jumps, (std::map<int, int>{{0, 200}, {1, 11}, {2, 30}}));
}

TEST(DateTimePickerAdapter, DaysOfEveryMonth) {
  struct Case {
    int year, month, days;
  };
  const Case cases[] = {{2024, 2, 29}, {2023, 2, 28}, {1900, 2, 28}, {2000, 2, 29}, {2100, 2, 28},
                        {2024, 3, 31}, {2024, 4, 30}, {2024, 10, 31}, {2024, 11, 30}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.year) + "-" + std::to_string(c.month));
    EXPECT_EQ(DateTimePickerAdapter::calcDateCount(c.year, c.month), c.days);
  }
}

}  // namespace
}  // namespace moravin
