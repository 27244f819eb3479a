// What a wheel picker's columns hold: the operations the wheel sheet asks of its data.
// The adapter answers for its current column (setColumn) where a column is implied.
// UI thread.
#pragma once

#include <string>

namespace moravin {

class Picker;

class PickerAdapter {
 public:
  virtual ~PickerAdapter() = default;

  // Row count of the current column.
  [[nodiscard]] virtual int getLength() const = 0;
  [[nodiscard]] int length() const { return getLength(); }
  // Row count of `column`, whatever the current column is.
  [[nodiscard]] virtual int lengthOf(int column) const = 0;
  // Callers pass the column index minus one: the current column becomes index + 1, or 0.
  void setColumn(int index) { currentColumn_ = index + 1 < 0 ? 0 : index + 1; }
  [[nodiscard]] int currentColumn() const { return currentColumn_; }
  [[nodiscard]] virtual int columnCount() const = 0;
  // Fills the picker's selected rows with zeros the first time.
  virtual void initSelects() = 0;
  // Value to rows.
  virtual void doShow() = 0;
  // Row to value.
  virtual void doSelect(int column, int index) = 0;
  // Whether a change of `column` may re-lay columns to its left.
  [[nodiscard]] virtual bool needUpdatePrev(int column) const = 0;
  // Text of row `index` of the current column.
  [[nodiscard]] virtual std::string buildItem(int index) const = 0;
  // True when the column holds years (the wider column of the sheet).
  [[nodiscard]] virtual bool isYearColumn(int column) const = 0;
  // Re-reads the value into every wheel.
  void notifyDataChanged();

  Picker* picker = nullptr;

 protected:
  int currentColumn_ = 0;
};

}  // namespace moravin
