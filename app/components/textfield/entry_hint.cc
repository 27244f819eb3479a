/*
 * Lays the hint out with Pango inside the entry's text area and paints it with Cairo, leaving the
 * entry's text untouched.
 */
#include "components/textfield/entry_hint.h"

namespace moravin {

void drawEntryHint(Gtk::Entry& entry, const Cairo::RefPtr<Cairo::Context>& cr, const std::string& hint,
                   Color color, double fontSize) {
  if (hint.empty() || entry.get_buffer()->get_length() > 0) return;
  GdkRectangle area;
  gtk_entry_get_text_area(entry.gobj(), &area);
  auto layout = entry.create_pango_layout(hint);
  // Pango counts in 1/1024 pixel, so a 200 pixel area becomes 204800. Without a width the layout
  // would neither ellipsize nor centre.
  layout->set_width(area.width * PANGO_SCALE);
  layout->set_ellipsize(Pango::ELLIPSIZE_END);
  // The hint stands where typed text would start: centred in a centred field.
  layout->set_alignment(entry.get_alignment() >= 0.5f ? Pango::ALIGN_CENTER : Pango::ALIGN_LEFT);
  if (fontSize > 0) {
    auto font = entry.get_pango_context()->get_font_description();
    font.set_absolute_size(fontSize * PANGO_SCALE);
    layout->set_font_description(font);
  }
  int width = 0, height = 0;
  layout->get_pixel_size(width, height);
  cr->save();
  cr->set_source_rgba(color.red() / 255.0, color.green() / 255.0, color.blue() / 255.0, color.opacity());
  // Centres vertically: a 30 pixel area and an 18 pixel hint give an offset of 6.
  cr->move_to(area.x, area.y + (area.height - height) / 2.0);
  layout->show_in_cairo_context(cr);
  cr->restore();
}

}  // namespace moravin
