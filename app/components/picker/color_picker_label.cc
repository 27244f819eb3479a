/*
 * Shows a colour as three numbers in the chosen format and shrinks the row to the width it gets.
 * setColor and the drop-down both end in refresh(), which rewrites the texts from color_ and
 * colorType_. Fitting runs through the layout: on_size_allocate compares the row's natural width
 * with the given one and, if the scale must change, an idle callback runs applyScale, which
 * resizes the parts and queues another layout, where the fit is checked again.
 */
#include "components/picker/color_picker_label.h"

#include <glibmm/main.h>
#include <pangomm/attrlist.h>

#include <algorithm>
#include <cmath>

namespace moravin {

namespace {

constexpr int kFormatsWidth = 72;
constexpr int kFormatsHeight = 32;
constexpr int kFormatsGap = 10;
constexpr int kColumnWidth = 28;
constexpr int kColumnInset = 4;
constexpr int kLetterGap = 10;
constexpr double kSmallestScale = 0.3;

int scaled(int size, double scale) { return static_cast<int>(std::lround(size * scale)); }

// Every label below `widget` drawn with its font size times `scale`.
void scaleLabels(Gtk::Widget& widget, double scale) {
  if (auto* label = dynamic_cast<Gtk::Label*>(&widget)) {
    Pango::AttrList attrs;
    if (scale != 1) {
      auto attr = Pango::Attribute::create_attr_scale(scale);
      attrs.insert(attr);
    }
    // Set at scale 1 too: the empty list then removes the scale left by an earlier call.
    label->set_attributes(attrs);
  }
  if (auto* container = dynamic_cast<Gtk::Container*>(&widget)) {
    container->foreach([scale](Gtk::Widget& child) { scaleLabels(child, scale); });
  }
}

DropDownButton::Options formatOptions() {
  DropDownButton::Options o;
  o.minWidth = kFormatsWidth;
  o.minHeight = kFormatsHeight;
  o.faceTextClass = "textMain14";
  return o;
}

}  // namespace

ColorPickerLabel::ColorPickerLabel(HSVColor color)
    : Gtk::Box(Gtk::ORIENTATION_HORIZONTAL),
      color_(color),
      content_(Gtk::ORIENTATION_HORIZONTAL),
      formats_({ColorPickerKinds::labelName(ColorLabelType::rgb), ColorPickerKinds::labelName(ColorLabelType::hsv),
                ColorPickerKinds::labelName(ColorLabelType::hsl)},
               0, formatOptions()) {
  content_.set_halign(Gtk::ALIGN_CENTER);
  pack_start(content_, true, true);
  formats_.set_valign(Gtk::ALIGN_CENTER);
  formats_.onChanged = [this](int index) {
    // The index is cast straight to the enum, so the names given to formats_ must stand in the
    // order of its values.
    colorType_ = static_cast<ColorLabelType>(index);
    refresh();
  };
  content_.pack_start(formats_, false, false);
  for (std::size_t i = 0; i < 3; ++i) {
    Gtk::Box& column = columns_[i];
    column.set_orientation(Gtk::ORIENTATION_VERTICAL);
    letters_[i].get_style_context()->add_class("textBody16");
    numbers_[i].get_style_context()->add_class("textMain14");
    numbers_[i].set_ellipsize(Pango::ELLIPSIZE_END);
    numbers_[i].set_xalign(0.5);
    column.pack_start(letters_[i], false, false);
    column.pack_start(numbers_[i], false, false);
    content_.pack_start(column, false, false);
  }
  // Room for the widest number ("100%") so the row does not jump as the colour moves;
  // measured once, since a character count would not follow the scale.
  int height = 0;
  numbers_[0].create_pango_layout("100%")->get_pixel_size(numberWidth_, height);
  // Uses numberWidth_, so it has to follow the measurement.
  applyScale(1);
  refresh();
}

// A zero minimum lets the parent give less than the row needs, the case on_size_allocate answers
// by scaling.
void ColorPickerLabel::get_preferred_width_vfunc(int& minimum, int& natural) const {
  minimum = natural = 0;
}

void ColorPickerLabel::on_size_allocate(Gtk::Allocation& allocation) {
  // The row keeps at least its own minimum, so until the smaller scale is laid out it is
  // clipped for a frame rather than squeezed.
  int contentMin = 0, contentNatural = 0;
  content_.get_preferred_width(contentMin, contentNatural);
  Gtk::Allocation given = allocation;
  given.set_width(std::max(allocation.get_width(), contentMin));
  Gtk::Box::on_size_allocate(given);
  // The base was given the possibly wider box to lay out the children; this puts back the width
  // the parent really gave.
  set_allocation(allocation);
  // While an idle call is pending no second one is queued. An empty row or a width of at most 1
  // gives nothing useful to fit.
  if (rescaling_ || contentNatural <= 0 || allocation.get_width() <= 1) return;
  // Sizes scale with the factor, so the unscaled width is the present one over it.
  const double full = contentNatural / scale_;
  // With a natural width of 240 at scale 0.8 the full width is 300, so 150 given makes 0.5. The
  // clamp never enlarges the row, and 60 given yields 0.3 rather than 0.2.
  const double fit = std::clamp(allocation.get_width() / full, kSmallestScale, 1.0);
  // Sizes are rounded to whole pixels, so the computed full width shifts a little with the scale;
  // ignoring tiny differences keeps that from setting off one rescale after another.
  if (std::abs(fit - scale_) < 0.005) return;
  rescaling_ = true;
  // Put off until idle because new size requests would ask for another layout in the middle of
  // this one.
  Glib::signal_idle().connect_once([this, fit] {
    rescaling_ = false;
    applyScale(fit);
  });
}

// Works from the unscaled constants and numberWidth_, never from present sizes, so rounding does
// not build up: the drop-down's 72 becomes 36 at 0.5 and 72 again at 1.
void ColorPickerLabel::applyScale(double scale) {
  scale_ = scale;
  formats_.set_size_request(scaled(kFormatsWidth, scale), scaled(kFormatsHeight, scale));
  formats_.set_margin_end(scaled(kFormatsGap, scale));
  formats_.setFaceScale(scale);
  for (Gtk::Box& column : columns_) {
    column.set_spacing(scaled(kLetterGap, scale));
    column.set_size_request(scaled(kColumnWidth, scale), -1);
    column.set_margin_start(scaled(kColumnInset, scale));
    column.set_margin_end(scaled(kColumnInset, scale));
  }
  for (Gtk::Label& number : numbers_) number.set_size_request(scaled(numberWidth_, scale), -1);
  scaleLabels(content_, scale);
  queue_resize();
}

void ColorPickerLabel::setColor(const HSVColor& color) {
  if (color == color_) return;
  color_ = color;
  refresh();
}

std::array<std::string, 3> ColorPickerLabel::values() const {
  return {numbers_[0].get_text(), numbers_[1].get_text(), numbers_[2].get_text()};
}

// Letters and values are both fetched for the present format, so place i of one belongs to place i
// of the other.
void ColorPickerLabel::refresh() {
  const auto letters = ColorPickerKinds::labelLetters(colorType_);
  const auto values = ColorPickerKinds::colorValue(colorType_, color_);
  for (std::size_t i = 0; i < 3; ++i) {
    letters_[i].set_text(letters[i]);
    numbers_[i].set_text(values[i]);
  }
}

}  // namespace moravin
