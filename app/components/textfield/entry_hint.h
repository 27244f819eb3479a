// Draws a field's hint over an empty entry. GTK hides its own placeholder while the entry
// has the focus, and the account and title fields usually have it from the start, so the
// fields draw the hint themselves whenever the text is empty. UI thread.
#pragma once

#include <cairomm/context.h>
#include <gtkmm/entry.h>

#include <string>

#include "utils/color.h"

namespace moravin {

// Call after the entry has drawn itself; does nothing while the entry holds text.
// `fontSize` in pixels; 0 keeps the entry's own font size.
void drawEntryHint(Gtk::Entry& entry, const Cairo::RefPtr<Cairo::Context>& cr, const std::string& hint,
                   Color color, double fontSize = 0);

}  // namespace moravin
