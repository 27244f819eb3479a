/*
 * Measures and draws one line of text, building a new Pango layout for each measurement. Size
 * requests use the style's full font size; on_draw() takes the allocated width, runs fitFor() on
 * it and keeps the result in fitted_. Setters that can change the fit queue a resize and the
 * colour switch a redraw, so fitted() lags behind them until the next drawing.
 */
#include "components/button/fitted_label.h"

#include <pangomm/layout.h>

#include <cmath>

#include "res/theme/theme_css.h"

namespace moravin {

FittedLabel::FittedLabel(std::string text, TextStyle style, bool centred, bool shrink)
    : text_(std::move(text)), style_(std::move(style)), centred_(centred), shrink_(shrink) {
  // The label draws on its parent's window; otherwise it would have to create its own when
  // realized.
  set_has_window(false);
  fitted_ = {style_.fontSize, false};
}

void FittedLabel::setText(std::string text) {
  if (text == text_) return;
  text_ = std::move(text);
  queue_resize();
}

void FittedLabel::setStyle(TextStyle style) {
  if (style == style_) return;
  style_ = std::move(style);
  queue_resize();
}

Glib::RefPtr<Pango::Layout> FittedLabel::layoutAt(double fontSize) const {
  // create_pango_layout() is not const, yet the const size requests need a layout too.
  auto layout = const_cast<FittedLabel*>(this)->create_pango_layout(text_);
  Pango::FontDescription font;
  font.set_family(style_.fontFamily.empty() ? "Noto Sans CJK SC" : style_.fontFamily);
  font.set_weight(static_cast<Pango::Weight>(style_.fontWeight));
  // Font size 16 at a text scale of 1.25 gives 20 px, here in Pango units.
  font.set_absolute_size(fontSize * ThemeCss::textScale() * PANGO_SCALE);
  layout->set_font_description(font);
  if (style_.letterSpacing) {
    Pango::AttrList attrs;
    auto spacing = Pango::Attribute::create_attr_letter_spacing(
        static_cast<int>(*style_.letterSpacing * ThemeCss::textScale() * PANGO_SCALE));
    attrs.insert(spacing);
    layout->set_attributes(attrs);
  }
  layout->set_single_paragraph_mode(true);
  return layout;
}

FittedText FittedLabel::fitFor(double width) {
  // With shrink_ off the width counts as infinite and the style's size comes back unmeasured.
  // Otherwise, for style size 16, width 100 and a text ten times as wide as its size: 8 fits, 12
  // does not, 10 fits, 11 does not, so 10 is taken.
  return FittedText::fit(style_.fontSize, shrink_ ? width : INFINITY, [this](double size) {
    int w = 0, h = 0;
    layoutAt(size)->get_pixel_size(w, h);
    return static_cast<double>(w);
  }, minFontSize_);
}

void FittedLabel::setMinFontSize(double size) {
  if (size == minFontSize_) return;
  minFontSize_ = size;
  queue_resize();
}

void FittedLabel::setCssColor(bool on) {
  if (on == cssColor_) return;
  cssColor_ = on;
  queue_draw();
}

void FittedLabel::get_preferred_width_vfunc(int& minimum, int& natural) const {
  int w = 0, h = 0;
  layoutAt(style_.fontSize)->get_pixel_size(w, h);
  natural = w;
  // A zero minimum lets the parent give less than the text needs; on_draw() then shrinks or cuts
  // it.
  minimum = shrink_ ? 0 : w;
}

void FittedLabel::get_preferred_height_vfunc(int& minimum, int& natural) const {
  int w = 0, h = 0;
  layoutAt(style_.fontSize)->get_pixel_size(w, h);
  // Based on the style's size, not the fitted one, so the height holds still while the text
  // shrinks. A style height of 1.5 at size 16 and scale 1 asks for 24, or more if the text
  // measures taller.
  const double lineHeight = style_.height ? *style_.height * style_.fontSize * ThemeCss::textScale() : h;
  minimum = natural = static_cast<int>(std::ceil(std::max<double>(lineHeight, h)));
}

void FittedLabel::get_preferred_height_for_width_vfunc(int, int& minimum, int& natural) const {
  get_preferred_height_vfunc(minimum, natural);
}

void FittedLabel::get_preferred_width_for_height_vfunc(int, int& minimum, int& natural) const {
  get_preferred_width_vfunc(minimum, natural);
}

bool FittedLabel::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
  const int width = get_allocated_width();
  const int height = get_allocated_height();
  fitted_ = fitFor(width);
  auto layout = layoutAt(fitted_.fontSize);
  if (fitted_.ellipsize) {
    // Pango cuts the text only against a set width, so ellipsizing needs both calls.
    layout->set_width(width * PANGO_SCALE);
    layout->set_ellipsize(Pango::ELLIPSIZE_END);
  }
  int w = 0, h = 0;
  layout->get_pixel_size(w, h);
  // The label keeps its style's colour whether its button is enabled or not.
  Gdk::RGBA rgba;
  if (cssColor_) {
    rgba = get_style_context()->get_color(get_style_context()->get_state());
  } else {
    const Color colour = style_.color;
    rgba.set_rgba(colour.red() / 255.0, colour.green() / 255.0, colour.blue() / 255.0, colour.opacity());
  }
  cr->set_source_rgba(rgba.get_red(), rgba.get_green(), rgba.get_blue(), rgba.get_alpha());
  // Width 100 with text 60 starts at 20; text wider than the box starts at 0, so its beginning
  // stays visible.
  const double x = centred_ ? std::max(0.0, (width - w) / 2.0) : 0.0;
  cr->move_to(x, (height - h) / 2.0);
  layout->show_in_cairo_context(cr);
  return true;
}

}  // namespace moravin
