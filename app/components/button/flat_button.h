// A button that shows only its content (a text link, a picture, a field's icon): the
// desktop theme draws no face, frame or hover box around it, a click leaves the focus
// where it was, and the keyboard's focus shows as the theme's ring, round around a round
// picture. UI thread.
#pragma once

#include <optional>

#include "components/button/themed_button.h"

namespace moravin {

class FlatButton final : public ThemedButton {
 public:
  // `ringRadius`: corner radius of the focus ring, 0 for the square one. `ringOffset`: the
  // ring's distance outside the button's edge; a negative one draws it inside, for a button
  // that fills its column up to the window's edge, where a ring outside would be cut off.
  explicit FlatButton(std::function<void()> onTap, double ringRadius = 0, std::optional<double> ringOffset = {});

 protected:
  [[nodiscard]] std::string css() const override;

 private:
  double ringRadius_;
  std::optional<double> ringOffset_;  // none: the family's own offset
};

}  // namespace moravin
