/*
 * Carries a wheel's movement to the adapter and back to the view. The view calls makePicker to tie
 * the adapter to this object, then attach to store its hooks and turn the value into rows. A
 * settled wheel then goes through wheelChanged, which writes the value and rebuilds the columns
 * depending on it.
 */
#include "components/picker/model/picker.h"

#include <algorithm>

namespace moravin {

Picker::Picker(PickerAdapter& adapter, std::string cancelText, std::string confirmText, OnConfirm onConfirm,
               OnSelect onSelect, std::string title)
    : adapter_(adapter),
      cancelText_(std::move(cancelText)),
      confirmText_(std::move(confirmText)),
      onConfirm_(std::move(onConfirm)),
      onSelect_(std::move(onSelect)),
      title_(std::move(title)) {}

void Picker::makePicker() {
  columnCount_ = adapter_.columnCount();
  adapter_.picker = this;
  adapter_.initSelects();
}

void Picker::attach(ViewHooks hooks) {
  hooks_ = std::move(hooks);
  adapter_.doShow();
}

void Picker::wheelChanged(int column, int row) {
  // setColumn adds one to its argument, so this makes `column` current before getLength answers
  // for it.
  adapter_.setColumn(column - 1);
  const int n = adapter_.getLength();
  if (n <= 0 || column < 0 || column >= static_cast<int>(selecteds.size())) return;
  // Brings a row from a looping wheel into one cycle, negative ones included: with n = 12, row -1
  // gives -1, then 11.
  const int index = ((row % n) + n) % n;
  selecteds[static_cast<std::size_t>(column)] = index;
  adapter_.doSelect(column, index);
  if (onSelect_) onSelect_(*this, column, selecteds);
  if (!hooks_.rebuildColumn) return;
  if (adapter_.needUpdatePrev(column)) {
    for (int j = 0; j < columnCount_; ++j) {
      if (j == column) continue;
      adapter_.setColumn(j - 1);
      hooks_.rebuildColumn(j);
    }
    return;
  }
  for (int j = column; j < columnCount_; ++j) {
    adapter_.setColumn(j - 1);
    hooks_.rebuildColumn(j);
  }
}

int Picker::correctionTarget(int column, int shownCount) const {
  // The column's own count: the adapter's current column may be another one by now.
  return std::max(0, std::min(adapter_.lengthOf(column), shownCount) - 1);
}

void Picker::updateColumn(int index) {
  if (!hooks_.rebuildColumn) return;
  adapter_.setColumn(index - 1);
  hooks_.rebuildColumn(index);
}

void Picker::doConfirm() {
  if (onConfirm_) onConfirm_(*this, selecteds);
}

}  // namespace moravin
