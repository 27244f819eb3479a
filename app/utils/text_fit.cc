/*
 * Measures the text in an off-screen Pango layout, stepping down one point until it fits.
 */
#include "utils/text_fit.h"

#include <pango/pangocairo.h>
#include <pangomm/context.h>
#include <pangomm/fontmap.h>
#include <pangomm/layout.h>

namespace moravin {

int TextFit::fontSize(const std::string& text, double width, int maxSize, int minSize, Pango::Weight weight) {
  // The default map is borrowed, so the wrapper takes its own reference; the new context comes
  // owned.
  auto fontMap = Glib::wrap(pango_cairo_font_map_get_default(), true);
  auto context = Glib::wrap(pango_font_map_create_context(fontMap->gobj()));
  auto layout = Pango::Layout::create(context);
  layout->set_text(text);
  for (int size = maxSize; size > minSize; --size) {
    Pango::FontDescription font("Noto Sans CJK SC");
    font.set_weight(weight);
    font.set_size(size * PANGO_SCALE);
    layout->set_font_description(font);
    int w = 0;
    int h = 0;
    layout->get_pixel_size(w, h);
    if (w <= width) return size;
  }
  // This size is not measured: the text may still be wider.
  return minSize;
}

}  // namespace moravin
