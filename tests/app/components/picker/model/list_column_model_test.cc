// The snapping list column's position: looping and plain columns, stepping and a row
// count that changes under the column.
#include "components/picker/model/list_column_model.h"
#include "components/picker/model/wheel_geometry.h"

#include <gtest/gtest.h>

#include <cmath>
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

// The date sheet's wheel: 36-high rows on a cylinder 1.1 times the 200-high column,
// packed 1.45 times closer. The centre row is drawn full size on the centre; rows further
// out come closer together and flatter, rows past a quarter turn are hidden, and a
// pixel maps back to the row drawn there (clicks land on the row under the pointer).
TEST(WheelGeometry, CylinderRowsAndTheirInverse) {
  const WheelGeometry wheel = WheelGeometry::cylinder(36, 1.1, 1.45);
  const double h = 200, radius = 110;
  const auto centre = wheel.place(0, h);
  EXPECT_TRUE(centre.visible);
  EXPECT_DOUBLE_EQ(centre.y, 0);
  EXPECT_DOUBLE_EQ(centre.scale, 1);
  double lastY = 0, lastGap = 1e9, lastScale = 1;
  for (int row = 1; row <= 4; ++row) {
    const auto p = wheel.place(row, h);
    ASSERT_TRUE(p.visible) << row;
    EXPECT_GT(p.y, lastY) << row;
    EXPECT_LT(p.y - lastY, lastGap) << row;
    EXPECT_LT(p.scale, lastScale) << row;
    EXPECT_DOUBLE_EQ(wheel.place(-row, h).y, -p.y) << row;
    lastGap = p.y - lastY;
    lastY = p.y;
    lastScale = p.scale;
  }
  EXPECT_LT(lastY, radius);
  EXPECT_NEAR(wheel.place(1, h).y, radius * std::sin(36 / 1.45 / radius), 1e-9);
  // A quarter turn is 1.5708 * 110 * 1.45 / 36 = 6.96 rows away.
  EXPECT_TRUE(wheel.place(6.9, h).visible);
  EXPECT_FALSE(wheel.place(7, h).visible);
  EXPECT_FALSE(wheel.place(-7, h).visible);
  EXPECT_EQ(wheel.reach(h), 7);
  for (double offset : {-5.5, -2.0, -0.4, 0.0, 0.3, 1.0, 3.7, 6.0}) {
    EXPECT_NEAR(wheel.offsetAt(wheel.place(offset, h).y, h), offset, 1e-9) << offset;
  }
  EXPECT_NEAR(wheel.offsetAt(500, h), M_PI / 2 * radius * 1.45 / 36, 1e-6);  // past the rim: the rim
  EXPECT_NEAR(wheel.pixelsPerRow(), 36 / 1.45, 1e-12);
}

TEST(WheelGeometry, FlatRowsAreEvenlySpaced) {
  const WheelGeometry flat = WheelGeometry::flat(40);
  for (double offset : {-3.0, -0.5, 0.0, 2.25, 9.0}) {
    const auto p = flat.place(offset, 120);
    EXPECT_TRUE(p.visible);
    EXPECT_DOUBLE_EQ(p.y, offset * 40);
    EXPECT_DOUBLE_EQ(p.scale, 1);
    EXPECT_DOUBLE_EQ(flat.offsetAt(p.y, 120), offset);
  }
  EXPECT_DOUBLE_EQ(flat.pixelsPerRow(), 40);
  EXPECT_EQ(flat.reach(120), 3);  // 1.5 rows each side, and the part row beyond
}

}  // namespace
}  // namespace moravin
