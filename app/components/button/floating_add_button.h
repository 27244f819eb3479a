// The round add button floating at the lower right of the note, reminder and countdown
// tabs: a gradient circle ("primaryBegin" at 0.6 to "primaryEnd") with the "floatAdd"
// picture (tinted "textPowerful" in dark mode), a "primary" shadow, a ripple on press and
// 10 of margin right and below. The page tag tells the buttons of different pages apart.
// UI thread.
#pragma once

#include <gtkmm/image.h>

#include <string>

#include "components/button/themed_button.h"

namespace moravin {

class FloatingAddButton final : public ThemedButton {
 public:
  FloatingAddButton(double radius, std::string pageTag, std::function<void()> onTap);

  [[nodiscard]] const std::string& pageTag() const { return pageTag_; }
  // Whether the plus picture is tinted (dark mode).
  [[nodiscard]] bool tinted() const { return tinted_; }

 protected:
  [[nodiscard]] std::string css() const override;
  [[nodiscard]] std::vector<BoxShadow> paintedShadows() const override;
  [[nodiscard]] double paintedShadowRadius(double width, double height) const override;
  [[nodiscard]] double ringRadius() const override { return radius_; }
  void themeChanged() override;

 private:
  double radius_;
  std::string pageTag_;
  Gtk::Image image_;
  bool tinted_ = false;
};

}  // namespace moravin
