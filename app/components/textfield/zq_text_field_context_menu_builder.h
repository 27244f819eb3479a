// The context menu of the plain text fields: cut and copy while text is selected (never
// out of a field that hides its text), paste while the clipboard holds text, select all
// while not all is selected; right click, the Menu key or Shift+F10 shows it. UI thread.
#pragma once

#include <gtkmm/entry.h>

#include "components/menu/zq_text_selection_toolbar.h"

namespace moravin {

// The entries `entry` offers now, anchored at (x, y) in its coordinates.
[[nodiscard]] ZQTextSelectionToolbar ZQTextFieldContextMenuBuilder(Gtk::Entry& entry, TextMenuAnchors anchors);

// Routes the entry's context-menu requests to ZQTextFieldContextMenuBuilder.
void installTextFieldContextMenu(Gtk::Entry& entry);

}  // namespace moravin
