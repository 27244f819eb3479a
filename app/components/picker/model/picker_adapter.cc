/*
 * Carries a value changed from outside to an open sheet: rows are worked out first, then each
 * wheel jumps to its row.
 */
#include "components/picker/model/picker_adapter.h"

#include "components/picker/model/picker.h"

namespace moravin {

void PickerAdapter::notifyDataChanged() {
  if (!picker || !picker->attached()) return;
  doShow();
  initSelects();
  for (int i = 0; i < static_cast<int>(picker->selecteds.size()); ++i) {
    picker->hooks_.jumpWheel(i, picker->selecteds[static_cast<std::size_t>(i)]);
  }
}

}  // namespace moravin
