// The back arrow of the pages' title bars: a chevron in "textPowerful" (20 scaled) with 8
// scaled of padding left and right. A click runs the action when one is given; otherwise it
// closes the page it sits on (the top page of its nearest Navigator). UI thread.
#pragma once

#include <gtkmm/button.h>

#include <functional>
#include <optional>

#include "components/button/themed_button.h"

namespace moravin {

class ZQBackButton final : public ThemedButton {
 public:
  explicit ZQBackButton(std::function<void()> action = nullptr, std::optional<Color> iconColor = std::nullopt);
  // Draws a cross instead of the chevron (the dialog cards' close button).
  void showCloseIcon() {
    closeIcon_ = true;
    queue_draw();
  }
  [[nodiscard]] bool showsCloseIcon() const { return closeIcon_; }

 protected:
  [[nodiscard]] std::string css() const override;
  [[nodiscard]] double ringRadius() const override { return 4; }
  // Title bars put the arrow at the very edge of a window or card: a ring outside it
  // would be cut off there. The chevron leaves room for it inside.
  [[nodiscard]] FocusRingStyle::Place ringPlace() const override { return FocusRingStyle::Place::inside; }
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;

 private:
  void closePage();

  std::optional<Color> iconColor_;
  bool closeIcon_ = false;
};

}  // namespace moravin
