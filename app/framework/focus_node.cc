/*
 * Relays focus requests to the bound field and reports its focus changes back, skipping repeated
 * reports of the same state.
 */
#include "framework/focus_node.h"

#include <utility>

namespace moravin {

void FocusNode::requestFocus() {
  if (request_.empty()) {
    pending_ = true;  // the field takes it when it binds
    return;
  }
  request_.emit(true);
}

void FocusNode::unfocus() {
  // Also withdraws a stored request, so a field binding later does not take the focus.
  pending_ = false;
  if (hasFocus_) request_.emit(false);
}

bool FocusNode::takePendingRequest() { return std::exchange(pending_, false); }

void FocusNode::reportFocus(bool focused) {
  if (focused == hasFocus_) return;
  hasFocus_ = focused;
  focusChanged_.emit(focused);
}

}  // namespace moravin
