// A button that shows only its content (a text link, a picture, a field's icon): the
// desktop theme draws no face, frame or hover box around it, a click leaves the focus
// where it was, and the keyboard's focus shows as the theme's ring, round around a round
// picture. UI thread.
#pragma once

#include "components/button/themed_button.h"

namespace moravin {

class FlatButton final : public ThemedButton {
 public:
  // `ringRadius`: corner radius of the focus ring, 0 for the square one.
  explicit FlatButton(std::function<void()> onTap, double ringRadius = 0);

 protected:
  [[nodiscard]] std::string css() const override;

 private:
  double ringRadius_;
};

}  // namespace moravin
