// The colour picker's numbers: a drop-down of the formats (RGB, HSV, HSL; RGB at first)
// and one column per shown number, its letter above its value. The alpha number is never
// shown. The chosen format lasts as long as the label. UI thread.
#pragma once

#include <gtkmm/box.h>
#include <gtkmm/label.h>

#include <array>

#include "components/picker/drop_down_button.h"
#include "components/picker/model/color_picker_kinds.h"

namespace moravin {

class ColorPickerLabel final : public Gtk::Box {
 public:
  explicit ColorPickerLabel(HSVColor color);
  void setColor(const HSVColor& color);
  [[nodiscard]] ColorLabelType colorType() const { return colorType_; }
  [[nodiscard]] DropDownButton& formats() { return formats_; }
  // The three shown numbers, for tests.
  [[nodiscard]] std::array<std::string, 3> values() const;

 private:
  void refresh();
  HSVColor color_;
  ColorLabelType colorType_ = ColorLabelType::rgb;
  DropDownButton formats_;
  std::array<Gtk::Label, 3> letters_;
  std::array<Gtk::Label, 3> numbers_;
};

}  // namespace moravin
