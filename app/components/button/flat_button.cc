#include "components/button/flat_button.h"

#include <fmt/format.h>

namespace moravin {

FlatButton::FlatButton(std::function<void()> onTap, double ringRadius)
    : ThemedButton(std::move(onTap)), ringRadius_(ringRadius) {
  get_style_context()->add_class("flat-button");
  restyle();
}

std::string FlatButton::css() const {
  if (ringRadius_ <= 0) return "button:focus { -gtk-outline-radius: 0; }\n";
  return fmt::format("button:focus {{ -gtk-outline-radius: {}; }}\n", px(ringRadius_));
}

}  // namespace moravin
