/*
 * Builds a text entry's context menu from the state it is in when the menu is asked for. One
 * function turns selection, editability, visibility and clipboard content into menu entries; the
 * other connects pointer and keyboard requests to it and works out the anchor. The actions keep a
 * plain pointer to the entry, so it must outlive them.
 */
#include "components/textfield/zq_text_field_context_menu_builder.h"

#include <gtkmm/clipboard.h>

namespace moravin {

ZQTextSelectionToolbar ZQTextFieldContextMenuBuilder(Gtk::Entry& entry, TextMenuAnchors anchors) {
  std::vector<TextMenuEntry> entries;
  int start = 0, end = 0;
  const bool selected = entry.get_selection_bounds(start, end) && start != end;
  const bool editable = entry.get_editable() && entry.is_sensitive();
  // A hidden password is never copied or cut out of its field.
  const bool readable = entry.get_visibility();
  Gtk::Entry* e = &entry;
  if (selected && editable && readable) {
    entries.push_back({TextMenuEntryType::cut, {}, [e] { e->cut_clipboard(); }});
  }
  if (selected && readable) entries.push_back({TextMenuEntryType::copy, {}, [e] { e->copy_clipboard(); }});
  // Waiting for the clipboard runs the main loop, so other events may be handled during this call;
  // a read-only field skips it.
  if (editable && Gtk::Clipboard::get()->wait_is_text_available()) {
    entries.push_back({TextMenuEntryType::paste, {}, [e] { e->paste_clipboard(); }});
  }
  const int length = static_cast<int>(entry.get_text_length());
  // With 6 characters, a selection of 0 to 3 still offers this, 0 to 6 does not; an empty field
  // never does.
  if (length > 0 && !(selected && start == 0 && end == length)) {
    entries.push_back({TextMenuEntryType::selectAll, {}, [e] { e->select_region(0, -1); }});
  }
  return ZQTextSelectionToolbar(std::move(entries), anchors);
}

void installTextFieldContextMenu(Gtk::Entry& entry) {
  Gtk::Entry* e = &entry;
  entry.signal_button_press_event().connect(
      [e](GdkEventButton* event) {
        if (event->type != GDK_BUTTON_PRESS || event->button != GDK_BUTTON_SECONDARY) return false;
        // A plain focus grab could select the whole text and replace the selection the menu is
        // meant to act on.
        if (!e->has_focus()) e->grab_focus_without_selecting();
        int x = static_cast<int>(event->x), y = static_cast<int>(event->y);
        // Button events come in the text area's window; anchors are in the entry's.
        if (event->window != e->get_window()->gobj()) {
          GdkRectangle area;
          gtk_entry_get_text_area(e->gobj(), &area);
          x += area.x;
          y += area.y;
        }
        (void)ZQTextFieldContextMenuBuilder(*e, {x, y}).build(*e);
        return true;  // never the toolkit's own menu
      },
      false);
  // The Menu key and Shift+F10: at the caret.
  entry.signal_popup_menu().connect(
      [e] {
        GdkRectangle area;
        gtk_entry_get_text_area(e->gobj(), &area);
        const Glib::ustring text = e->get_text();
        // The position counts characters but Pango indexes bytes: after two 3-byte characters the
        // position is 2 and the index 6.
        const int bytes = static_cast<int>(g_utf8_offset_to_pointer(text.c_str(), e->get_position()) - text.c_str());
        const int caret = e->text_index_to_layout_index(bytes);
        int lx = 0, ly = 0;
        e->get_layout_offsets(lx, ly);
        const Pango::Rectangle strong = e->get_layout()->index_to_pos(caret);
        (void)ZQTextFieldContextMenuBuilder(*e, {lx + strong.get_x() / PANGO_SCALE, area.y + area.height})
            .build(*e);
        return true;
      },
      false);
}

}  // namespace moravin
