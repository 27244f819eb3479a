/*
 * Tracks a wheel's scroll position as a fractional row number and turns it into rows to show and
 * targets to move to. A looping column lets the position grow past either end and reduces it to a
 * row only on reading; a fixed one holds it between the first and last row. Targets are returned
 * without moving the position, so the caller has to apply them.
 */
#include "components/picker/model/list_column_model.h"

#include <algorithm>
#include <cmath>

namespace moravin {

namespace {

// The remainder in 0 .. n - 1 for any sign of `value`.
int floorMod(long long value, int n) {
  // The C++ remainder takes the sign of the dividend: -1 % 12 is -1, which becomes row 11.
  const long long r = value % n;
  return static_cast<int>(r < 0 ? r + n : r);
}

}  // namespace

ListColumnModel::ListColumnModel(int rowCount, bool looping, int initialRow)
    : rowCount_(std::max(0, rowCount)), looping_(looping) {
  // jumpTo reads the row count and the looping flag, so both must be set first.
  jumpTo(initialRow);
}

int ListColumnModel::centredIndex() const {
  if (rowCount_ <= 0) return 0;
  return floorMod(std::llround(position_), rowCount_);
}

double ListColumnModel::clampPosition(double p) const {
  if (looping_ || rowCount_ <= 0) return rowCount_ <= 0 ? 0 : p;
  return std::clamp(p, 0.0, static_cast<double>(rowCount_ - 1));
}

void ListColumnModel::scrollBy(double rows) { position_ = clampPosition(position_ + rows); }

void ListColumnModel::setPosition(double position) { position_ = clampPosition(position); }

void ListColumnModel::jumpTo(int row) {
  if (rowCount_ <= 0) {
    position_ = 0;
    return;
  }
  position_ = looping_ ? floorMod(row, rowCount_) : std::clamp(row, 0, rowCount_ - 1);
}

double ListColumnModel::targetFor(int row) const {
  if (rowCount_ <= 0) return 0;
  if (!looping_) return std::clamp(row, 0, rowCount_ - 1);
  // Compares the row in this cycle and both neighbours to take the shortest way. With 12 rows at
  // position 11, row 0 gives 0, -12 and 12, so the target is 12, one step on. On a tie the current
  // cycle wins.
  const double cycleStart = std::floor(position_ / rowCount_) * rowCount_;
  const int r = floorMod(row, rowCount_);
  double best = cycleStart + r;
  for (double candidate : {cycleStart + r - rowCount_, cycleStart + r + rowCount_}) {
    if (std::abs(candidate - position_) < std::abs(best - position_)) best = candidate;
  }
  return best;
}

double ListColumnModel::snapTarget(double extraRows) const {
  // With 5 fixed rows at position 3, an extra 2.6 reaches 5.6 and is held at row 4; a looping
  // column goes to 6.
  return clampPosition(std::round(clampPosition(position_ + extraRows)));
}

void ListColumnModel::setRowCount(int rowCount) {
  // Read before the count changes, since the position is reduced by the old count. Going from 31
  // rows to 28 moves row 30 to row 27.
  const int index = centredIndex();
  rowCount_ = std::max(0, rowCount);
  jumpTo(std::min(index, rowCount_ - 1));
}

int ListColumnModel::rowAtOffset(int slot) const {
  if (rowCount_ <= 0) return -1;
  const long long row = std::llround(position_) + slot;
  if (looping_) return floorMod(row, rowCount_);
  // A fixed column has nothing past its ends, so -1 marks an empty slot there.
  return row < 0 || row >= rowCount_ ? -1 : static_cast<int>(row);
}

int ListColumnModel::stepTarget(int centred, int rowCount, bool forward) {
  if (rowCount <= 0) return 0;
  // Steps wrap at both ends, whether or not a column loops: of 12 rows, forward from 11 gives 0
  // and back from 0 gives 11.
  if (forward) return centred + 1 >= rowCount ? 0 : centred + 1;
  return centred <= 0 ? rowCount - 1 : centred - 1;
}

}  // namespace moravin
