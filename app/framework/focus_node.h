// The keyboard focus of one input field as its page or controller sees it: ask for the
// focus or drop it, and learn when the field gains or loses it. The field on screen binds
// to the node and carries out the requests; a request made before any field is bound is
// kept until one binds. No GTK. UI thread.
#pragma once

#include <sigc++/signal.h>

namespace moravin {

class FocusNode final {
 public:
  FocusNode() = default;
  FocusNode(const FocusNode&) = delete;
  FocusNode& operator=(const FocusNode&) = delete;

  [[nodiscard]] bool hasFocus() const { return hasFocus_; }
  void requestFocus();
  void unfocus();
  // Emitted with the new state whenever the bound field gains or loses the focus.
  [[nodiscard]] sigc::signal<void(bool)>& signalFocusChanged() { return focusChanged_; }

  // For the bound field: what is asked of it, and what happened to it.
  [[nodiscard]] sigc::signal<void(bool)>& signalRequest() { return request_; }
  // True once when a request is waiting for a field (clears it).
  [[nodiscard]] bool takePendingRequest();
  void reportFocus(bool focused);

 private:
  bool hasFocus_ = false;
  bool pending_ = false;
  sigc::signal<void(bool)> focusChanged_;
  sigc::signal<void(bool)> request_;  // true: take the focus, false: drop it
};

}  // namespace moravin
