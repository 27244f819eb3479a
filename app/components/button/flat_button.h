// A button that shows only its content (a text link, a picture, a field's icon): the
// desktop theme draws no face, frame or hover box around it, a click leaves the focus
// where it was, and the keyboard's focus shows as the common ring, round around a round
// picture. UI thread.
#pragma once

#include "components/button/themed_button.h"

namespace moravin {

class FlatButton final : public ThemedButton {
 public:
  // `cornerRadius`: the corner radius of what the button shows (scaled px; half the side
  // for a round picture, 0 for a square one), which the focus ring follows. `ringPlace`:
  // inside for a button that reaches the edge of its window or box, where a ring outside
  // would be cut off.
  explicit FlatButton(std::function<void()> onTap, double cornerRadius = 0,
                      FocusRingStyle::Place ringPlace = FocusRingStyle::Place::outside);

 protected:
  [[nodiscard]] std::string css() const override { return {}; }
  [[nodiscard]] double ringRadius() const override { return cornerRadius_; }
  [[nodiscard]] FocusRingStyle::Place ringPlace() const override { return ringPlace_; }

 private:
  double cornerRadius_;
  FocusRingStyle::Place ringPlace_;
};

}  // namespace moravin
