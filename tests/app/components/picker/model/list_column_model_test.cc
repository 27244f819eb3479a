// The snapping list column's position: looping and plain columns, stepping and a row
// count that changes under the column.
#include "components/picker/model/list_column_model.h"

#include <gtest/gtest.h>

#include <random>

namespace moravin {
namespace {

TEST(ListColumnModel, RandomScrollsKeepTheIndexInRange) {
  std::mt19937 rng(7);
  std::uniform_real_distribution<double> move(-500, 500);
  for (bool looping : {true, false}) {
    ListColumnModel column(31, looping, 14);
    for (int i = 0; i < 2000; ++i) {
      column.scrollBy(move(rng));
      const int index = column.centredIndex();
      ASSERT_GE(index, 0);
      ASSERT_LT(index, 31);
      if (!looping) {
        ASSERT_GE(column.position(), 0);
        ASSERT_LE(column.position(), 30);
      }
      ASSERT_EQ(column.rowAtOffset(0), index);
    }
  }
}

TEST(ListColumnModel, LoopingWrapsBothWays) {
  ListColumnModel column(12, true, 0);
  column.scrollBy(-1);
  EXPECT_EQ(column.centredIndex(), 11);
  EXPECT_EQ(column.rowAtOffset(-2), 9);
  EXPECT_EQ(column.rowAtOffset(2), 1);
  column.scrollBy(12 * 40 + 2);  // many cycles on
  EXPECT_EQ(column.centredIndex(), 1);
  // The nearest copy of a row: from the last row, row 0 is one row further on.
  ListColumnModel last(12, true, 11);
  EXPECT_DOUBLE_EQ(last.targetFor(0), 12);
  EXPECT_DOUBLE_EQ(last.targetFor(10), 10);
}

TEST(ListColumnModel, PlainColumnStopsAtItsEnds) {
  ListColumnModel column(200, false, 0);
  column.scrollBy(-3);
  EXPECT_EQ(column.centredIndex(), 0);
  EXPECT_EQ(column.rowAtOffset(-1), -1);
  column.jumpTo(199);
  EXPECT_EQ(column.rowAtOffset(1), -1);
  EXPECT_DOUBLE_EQ(column.snapTarget(10), 199);
  column.setPosition(120.4);
  EXPECT_DOUBLE_EQ(column.snapTarget(), 120);
  EXPECT_DOUBLE_EQ(column.snapTarget(0.7), 121);
}

TEST(ListColumnModel, RowCountChangesUnderTheColumn) {
  ListColumnModel days(31, true, 30);
  days.scrollBy(31 * 3);  // a few cycles away, still on day 31
  days.setRowCount(29);
  EXPECT_EQ(days.rowCount(), 29);
  EXPECT_EQ(days.centredIndex(), 28);
  days.jumpTo(14);
  days.setRowCount(31);
  EXPECT_EQ(days.centredIndex(), 14);
  ListColumnModel empty(0, true);
  EXPECT_EQ(empty.centredIndex(), 0);
  EXPECT_EQ(empty.rowAtOffset(0), -1);
}

TEST(ListColumnModel, StepWrapsAtBothEnds) {
  struct Case {
    int centred, rows;
    bool forward;
    int target;
  };
  const Case cases[] = {
      {199, 200, true, 0},   // Down on 2099 gives 1900
      {0, 200, false, 199},  // Up on 1900 gives 2099
      {5, 200, true, 6},  {5, 200, false, 4},
      {59, 60, true, 0},     // 10:59 Down gives 10:00
      {23, 24, true, 0},     // 23:10 Down gives 0:10
      {0, 24, false, 23},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.centred) + "/" + std::to_string(c.rows));
    EXPECT_EQ(ListColumnModel::stepTarget(c.centred, c.rows, c.forward), c.target);
  }
}

}  // namespace
}  // namespace moravin
