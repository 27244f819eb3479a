// The colour picker's numbers: a drop-down of the formats (RGB, HSV, HSL; RGB at first)
// and one column per shown number, its letter above its value. The alpha number is never
// shown. The chosen format lasts as long as the label. Where the width it is given is
// less than it needs, the whole row is scaled down to fit (texts, gaps and the drop-down
// alike) rather than cut. UI thread.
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
  // The factor the row is drawn at (1 when it fits).
  [[nodiscard]] double scale() const { return scale_; }

 protected:
  // Asks for no width: the palette and slider beside it set the width it fits into.
  void get_preferred_width_vfunc(int& minimum, int& natural) const override;
  void on_size_allocate(Gtk::Allocation& allocation) override;

 private:
  void refresh();
  void applyScale(double scale);
  HSVColor color_;
  ColorLabelType colorType_ = ColorLabelType::rgb;
  Gtk::Box content_;
  DropDownButton formats_;
  std::array<Gtk::Box, 3> columns_;
  std::array<Gtk::Label, 3> letters_;
  std::array<Gtk::Label, 3> numbers_;
  int numberWidth_ = 0;
  double scale_ = 1;
  bool rescaling_ = false;
};

}  // namespace moravin
