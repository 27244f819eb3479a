// The base of the buttons that show one fitted text: keeps the button's options and its
// label, which each button places in its own box. UI thread.
#pragma once

#include <utility>

#include "components/button/fitted_label.h"
#include "components/button/themed_button.h"

namespace moravin {

template <class ButtonOptions>
class LabelledButton : public ThemedButton {
 public:
  using Options = ButtonOptions;
  [[nodiscard]] FittedLabel& label() { return *label_; }

 protected:
  // The button is disabled when the options carry no tap action.
  explicit LabelledButton(Options options) : ThemedButton(options.onTap), options_(std::move(options)) {}
  // Makes the centred label of the options' text in `style` (not yet placed).
  FittedLabel& makeLabel(const TextStyle& style, bool shrink = true) {
    label_ = Gtk::make_managed<FittedLabel>(options_.text, style, /*centred=*/true, shrink);
    return *label_;
  }

  Options options_;
  FittedLabel* label_ = nullptr;
};

}  // namespace moravin
