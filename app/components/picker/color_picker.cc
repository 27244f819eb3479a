/*
 * Keeps four views on one HSV colour. A change made in the area or the slider arrives at
 * onColorChanging, which hands it to all four and then reports it as a Color; setColor updates
 * them the same way for the host, without a report. The constructor wires these paths and arranges
 * the views.
 */
#include "components/picker/color_picker.h"

#include "components/common/widget_place_log.h"

namespace moravin {

namespace {

constexpr int kSwatch = 50;
constexpr int kSliderHeight = 40;
constexpr int kWideSliderWidth = 260;

}  // namespace

// current_ is declared before the views, so it already holds the converted colour when they are
// built from it.
ColorPicker::ColorPicker(Options options)
    : Gtk::Box(options.wide ? Gtk::ORIENTATION_HORIZONTAL : Gtk::ORIENTATION_VERTICAL),
      current_(HSVColor::fromColor(options.color)),
      onChanged_(std::move(options.onChanged)),
      area_(current_, [this](const HSVColor& c) { onColorChanging(c); }),
      slider_(ColorPickerKinds::sliderByPaletteType(PaletteType::hsvWithHue), current_,
              [this](const HSVColor& c) { onColorChanging(c); }),
      indicator_(current_, kSwatch, kSwatch),
      label_(current_) {
  const int side = static_cast<int>(options.width);
  area_.set_size_request(side, side);
  WidgetPlaceLog::follow(area_, "color palette");
  area_.set_halign(Gtk::ALIGN_START);
  area_.set_valign(Gtk::ALIGN_START);
  auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL);
  pack_start(area_, false, false);
  if (options.wide) {
    auto* column = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL);
    slider_.set_size_request(kWideSliderWidth, kSliderHeight);
    indicator_.set_margin_start(20);
    slider_.set_margin_end(10);
    row->pack_start(indicator_, false, false);
    row->pack_start(slider_, false, false);
    column->pack_start(*row, false, false);
    label_.set_margin_top(20);
    label_.set_margin_bottom(5);
    column->pack_start(label_, false, false);
    pack_start(*column, false, false);
  } else {
    // The 75 equals the swatch's 50 plus the row's side margins of 15 and 10, so a side of 300
    // leaves the slider 225. max() keeps a side below 75 from giving a negative request.
    slider_.set_size_request(std::max(0, side - 75), kSliderHeight);
    row->set_halign(Gtk::ALIGN_CENTER);
    row->set_margin_start(15);
    row->set_margin_top(5);
    row->set_margin_end(10);
    row->set_margin_bottom(5);
    row->pack_start(indicator_, false, false);
    row->pack_start(slider_, true, true);
    pack_start(*row, false, false);
    label_.set_margin_bottom(20);
    pack_start(label_, false, false);
  }
}

void ColorPicker::setColor(Color color) {
  current_ = HSVColor::fromColor(color);
  area_.setColor(current_);
  slider_.setColor(current_);
  indicator_.setColor(current_);
  label_.setColor(current_);
}

void ColorPicker::onColorChanging(const HSVColor& color) {
  current_ = color;
  // When the area is the sender it has already stored this colour, so its setColor returns at
  // once.
  area_.setColor(color);
  slider_.setColor(color);
  indicator_.setColor(color);
  label_.setColor(color);
  // Comes last, so a host that reads the picker from its callback finds the new colour.
  if (onChanged_) onChanged_(color.toColor());
}

}  // namespace moravin
