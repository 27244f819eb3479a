// Where a snapping list column stands: a position measured in rows (row r centred at
// position r), the row count, and whether the rows repeat endlessly both ways. The
// reported index is always a row of one cycle, 0 .. rowCount - 1. Plain value type; the
// widget that draws the column owns one and moves it by gestures and animations.
#pragma once

namespace moravin {

class ListColumnModel final {
 public:
  ListColumnModel(int rowCount, bool looping, int initialRow = 0);

  [[nodiscard]] int rowCount() const { return rowCount_; }
  [[nodiscard]] bool looping() const { return looping_; }
  // Position in rows; a looping column may stand at any real, a plain one within
  // 0 .. rowCount - 1.
  [[nodiscard]] double position() const { return position_; }
  // The row nearest the centre, within one cycle; 0 for an empty column.
  [[nodiscard]] int centredIndex() const;

  // Moves by `rows` (positive: towards later rows); a plain column stops at its ends.
  void scrollBy(double rows);
  // Stands exactly on `row` (taken within one cycle when looping, clamped otherwise).
  void jumpTo(int row);
  // The position a move to `row` should end at: for a looping column the copy of that
  // row nearest the current position, so one step from the last row to row 0 moves one
  // row forward, not back across the cycle.
  [[nodiscard]] double targetFor(int row) const;
  // The whole-row position the column snaps to after a fling that would carry it
  // `extraRows` further.
  [[nodiscard]] double snapTarget(double extraRows = 0) const;
  // Sets the position directly (animation frames); clamped for a plain column.
  void setPosition(double position);
  // The row count changes under the column (a month of 31 days becomes one of 29): the
  // centred row stays where it is when it still exists, else the last row is centred.
  void setRowCount(int rowCount);

  // The row shown at `slot` rows from the centre (negative above), or -1 where a plain
  // column has no row.
  [[nodiscard]] int rowAtOffset(int slot) const;

  // One step of the arrow keys over a column of `rowCount` rows centred on `centred`:
  // forward from the last row gives row 0, backward from row 0 the last row, on looping
  // and plain columns alike.
  [[nodiscard]] static int stepTarget(int centred, int rowCount, bool forward);

 private:
  [[nodiscard]] double clampPosition(double p) const;
  int rowCount_;
  bool looping_;
  double position_ = 0;
};

}  // namespace moravin
