/*
 * Sets up a button without styles of its own, keeping the corner radius and place its focus ring
 * uses.
 */
#include "components/button/flat_button.h"

namespace moravin {

FlatButton::FlatButton(std::function<void()> onTap, double cornerRadius, FocusRingStyle::Place ringPlace)
    : ThemedButton(std::move(onTap)), cornerRadius_(cornerRadius), ringPlace_(ringPlace) {
  get_style_context()->add_class("flat-button");
  restyle();
}

}  // namespace moravin
