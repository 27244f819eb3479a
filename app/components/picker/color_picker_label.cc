#include "components/picker/color_picker_label.h"

namespace moravin {

namespace {

DropDownButton::Options formatOptions() {
  DropDownButton::Options o;
  o.minWidth = 72;
  o.minHeight = 32;
  o.faceTextClass = "textMain14";
  return o;
}

}  // namespace

ColorPickerLabel::ColorPickerLabel(HSVColor color)
    : Gtk::Box(Gtk::ORIENTATION_HORIZONTAL),
      color_(color),
      formats_({ColorPickerKinds::labelName(ColorLabelType::rgb), ColorPickerKinds::labelName(ColorLabelType::hsv),
                ColorPickerKinds::labelName(ColorLabelType::hsl)},
               0, formatOptions()) {
  set_halign(Gtk::ALIGN_CENTER);
  formats_.set_valign(Gtk::ALIGN_CENTER);
  formats_.onChanged = [this](int index) {
    colorType_ = static_cast<ColorLabelType>(index);
    refresh();
  };
  pack_start(formats_, false, false);
  formats_.set_margin_end(10);
  for (std::size_t i = 0; i < 3; ++i) {
    auto* column = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 10);
    column->set_size_request(28, -1);
    column->set_margin_start(4);
    column->set_margin_end(4);
    letters_[i].get_style_context()->add_class("textBody16");
    numbers_[i].get_style_context()->add_class("textMain14");
    numbers_[i].set_ellipsize(Pango::ELLIPSIZE_END);
    numbers_[i].set_width_chars(4);
    column->pack_start(letters_[i], false, false);
    column->pack_start(numbers_[i], false, false);
    pack_start(*column, false, false);
  }
  refresh();
}

void ColorPickerLabel::setColor(const HSVColor& color) {
  if (color == color_) return;
  color_ = color;
  refresh();
}

std::array<std::string, 3> ColorPickerLabel::values() const {
  return {numbers_[0].get_text(), numbers_[1].get_text(), numbers_[2].get_text()};
}

void ColorPickerLabel::refresh() {
  const auto letters = ColorPickerKinds::labelLetters(colorType_);
  const auto values = ColorPickerKinds::colorValue(colorType_, color_);
  for (std::size_t i = 0; i < 3; ++i) {
    letters_[i].set_text(letters[i]);
    numbers_[i].set_text(values[i]);
  }
}

}  // namespace moravin
