#include "components/button/flat_button.h"

#include <fmt/format.h>

namespace moravin {

FlatButton::FlatButton(std::function<void()> onTap, double ringRadius, std::optional<double> ringOffset)
    : ThemedButton(std::move(onTap)), ringRadius_(ringRadius), ringOffset_(ringOffset) {
  get_style_context()->add_class("flat-button");
  restyle();
}

std::string FlatButton::css() const {
  std::string rules = ringRadius_ <= 0 ? std::string("button:focus { -gtk-outline-radius: 0; }\n")
                                       : fmt::format("button:focus {{ -gtk-outline-radius: {}; }}\n", px(ringRadius_));
  if (ringOffset_) rules += fmt::format("button:focus {{ outline-offset: {}; }}\n", px(*ringOffset_));
  return rules;
}

}  // namespace moravin
