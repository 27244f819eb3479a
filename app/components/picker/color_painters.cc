/*
 * Paints the pieces of the colour picker with Cairo: the saturation and value field with its
 * marker, the gradient tracks, the slider thumb and the swatch over a checkerboard. The painters
 * keep no state and take size and colour from the caller, drawing from the context's current
 * origin. Tracks get their colours from trackStops, which paintTrack spreads evenly over the
 * width. Each painter wraps its drawing in save and restore, so clip, source and operator do not
 * leak to the caller.
 */
#include "components/picker/color_painters.h"

#include <cmath>
#include <vector>

#include "components/picker/model/color_utils.h"

namespace moravin {

namespace {

// Cairo takes channels from 0 to 1, hence the division; opacity is passed on as it is.
void setSource(const Cairo::RefPtr<Cairo::Context>& cr, Color c) {
  cr->set_source_rgba(c.red() / 255.0, c.green() / 255.0, c.blue() / 255.0, c.opacity());
}

void addStop(const Cairo::RefPtr<Cairo::LinearGradient>& g, double offset, Color c) {
  g->add_color_stop_rgba(offset, c.red() / 255.0, c.green() / 255.0, c.blue() / 255.0, c.opacity());
}

Color hsv(double h, double s, double v) { return HSVColor{1, h, s, v}.toColor(); }
Color hsl(double h, double s, double l) { return HSLColor{1, h, s, l}.toColor(); }

// Colours evenly spaced along a track, left to right.
std::vector<Color> trackStops(TrackType kind, const HSVColor& color) {
  // The red, green, blue and alpha tracks start from this RGB form and vary one channel, so the
  // track shows what moving that channel alone would give.
  const Color argb = color.toColor();
  const double h = color.hue;
  switch (kind) {
    case TrackType::hue: {
      std::vector<Color> out;
      // Seven stops, at 0, 60 and so on to 360 degrees. Between neighbours only one channel
      // changes, and linearly, so the plain RGB gradient follows the true hues.
      for (int i = 0; i <= 6; ++i) out.push_back(hsv(60.0 * i, 1, 1));
      return out;
    }
    case TrackType::saturation:
      return {hsv(h, 0, 1), hsv(h, 1, 1)};
    case TrackType::saturationForHSL:
      return {hsl(h, 0, 0.5), hsl(h, 1, 0.5)};
    case TrackType::value:
      return {hsv(h, 1, 0), hsv(h, 1, 1)};
    case TrackType::lightness:
      // The middle stop is needed because the pure hue lies at lightness 0.5; black straight to
      // white would pass through grey.
      return {hsl(h, 1, 0), hsl(h, 1, 0.5), hsl(h, 1, 1)};
    case TrackType::red:
      return {Color::fromARGB(255, 0, argb.green(), argb.blue()), Color::fromARGB(255, 255, argb.green(), argb.blue())};
    case TrackType::green:
      return {Color::fromARGB(255, argb.red(), 0, argb.blue()), Color::fromARGB(255, argb.red(), 255, argb.blue())};
    case TrackType::blue:
      return {Color::fromARGB(255, argb.red(), argb.green(), 0), Color::fromARGB(255, argb.red(), argb.green(), 255)};
    case TrackType::alpha:
      return {argb.withAlpha(0), argb.withAlpha(255)};
  }
  // A kind that matches no case yields no stops, and paintTrack then draws nothing.
  return {};
}

}  // namespace

void ColorPainters::paintHsvWithHue(const Cairo::RefPtr<Cairo::Context>& cr, double width, double height,
                                    const HSVColor& color) {
  if (width <= 0 || height <= 0) return;
  cr->save();
  cr->rectangle(0, 0, width, height);
  cr->clip();
  // Saturation runs left to right (white to the pure hue), value top to bottom: the hue
  // row darkened by black of rising opacity gives hue(x) x value(y), what multiplying the
  // two gradients gives, with the plain (and much faster) over operator.
  auto horizontal = Cairo::LinearGradient::create(0, 0, width, 0);
  addStop(horizontal, 0, Color(0xFFFFFFFF));
  addStop(horizontal, 1, hsv(color.hue, 1, 1));
  cr->set_source(horizontal);
  cr->paint();
  auto vertical = Cairo::LinearGradient::create(0, 0, 0, height);
  addStop(vertical, 0, Color(0x00000000));
  // Halfway down, black at about 0.5 opacity halves each channel of the hue row, which is value
  // 0.5.
  addStop(vertical, 1, Color(0xFF000000));
  cr->set_source(vertical);
  cr->paint();
  const PalettePoint centre = ColorPickerKinds::markerCentre(PaletteType::hsvWithHue, color, width, height);
  // The operator is part of the saved state, so the restore below also ends this blend. The clip
  // still holds here, so a marker near an edge is cut off at the field's border.
  cr->set_operator(static_cast<Cairo::Operator>(CAIRO_OPERATOR_HSL_LUMINOSITY));
  setSource(cr, useWhiteForeground(color.toColor()) ? Color(0xFFFFFFFF) : Color(0xFF000000));
  cr->set_line_width(1.5);
  cr->arc(centre.x, centre.y, height * 0.04, 0, 2 * M_PI);
  cr->stroke();
  cr->restore();
}

void ColorPainters::paintTrack(const Cairo::RefPtr<Cairo::Context>& cr, TrackType kind, double width, double height,
                               const HSVColor& color) {
  const std::vector<Color> stops = trackStops(kind, color);
  if (width <= 0 || height <= 0 || stops.empty()) return;
  auto g = Cairo::LinearGradient::create(0, 0, width, 0);
  for (std::size_t i = 0; i < stops.size(); ++i) {
    // Three stops land at 0, 0.5 and 1, seven lie a sixth apart. A single stop goes to 0, since
    // the division would be by zero.
    addStop(g, stops.size() == 1 ? 0 : static_cast<double>(i) / static_cast<double>(stops.size() - 1), stops[i]);
  }
  cr->save();
  cr->set_source(g);
  cr->rectangle(0, 0, width, height);
  cr->fill();
  cr->restore();
}

void ColorPainters::paintThumb(const Cairo::RefPtr<Cairo::Context>& cr, double width, double height) {
  cr->save();
  // The shadow of an elevation-3 disc: a few widening rings of fading black.
  const double shadowRadius = width * 1.8;
  // The discs overlap, so their black adds up inwards: 0.06 at the outermost ring and about 0.17
  // where all three cover.
  for (int i = 3; i >= 1; --i) {
    cr->set_source_rgba(0, 0, 0, 0.06);
    cr->arc(0.5, 2.0, shadowRadius + i, 0, 2 * M_PI);
    cr->fill();
  }
  cr->set_source_rgb(1, 1, 1);
  // The height serves as the radius and the centre sits at x 0, so the caller has to move the
  // origin to the thumb's place first.
  cr->arc(0, 0.4 * height, height, 0, 2 * M_PI);
  cr->fill();
  cr->restore();
}

void ColorPainters::paintIndicator(const Cairo::RefPtr<Cairo::Context>& cr, double width, double height,
                                   const HSVColor& color) {
  cr->save();
  const double cw = width / 10;
  const double ch = height / 10;
  for (int i = 0; i < 10; ++i) {
    for (int j = 0; j < 10; ++j) {
      // Cells whose row and column add up to an even number are grey, so neighbours alternate. The
      // board fills the whole rectangle, corners included; ColorIndicator clips it to a circle.
      setSource(cr, (i + j) % 2 == 0 ? Color(0xFFCCCCCC) : Color(0xFFFFFFFF));
      cr->rectangle(j * cw, i * ch, cw, ch);
      cr->fill();
    }
  }
  // The colour keeps its own alpha, so the board shows through a translucent one.
  setSource(cr, color.toColor());
  cr->arc(width / 2, height / 2, height / 2, 0, 2 * M_PI);
  cr->fill();
  cr->restore();
}

}  // namespace moravin
