/*
 * Runs ahead of the window's default key handler and turns two Ctrl combinations into actions; a
 * false result passes the key on to the focused control.
 */
#include "main/app_shortcuts.h"

#include <gdk/gdkkeysyms.h>
#include <gtkmm/window.h>

#include "framework/ui/dialog_host.h"

namespace moravin {

void AppShortcuts::install(Gtk::Window& window, std::function<void()> quit) {
  window.signal_key_press_event().connect([quit = std::move(quit)](GdkEventKey* e) { return handle(*e, quit); },
                                          false);
}

bool AppShortcuts::handle(const GdkEventKey& key, const std::function<void()>& quit) {
  // Ctrl must be the only modifier: Ctrl+Shift+Q falls through, while Num Lock is masked out.
  if ((key.state & gtk_accelerator_get_default_mod_mask()) != GDK_CONTROL_MASK) return false;
  // Caps Lock gives the upper-case key.
  switch (gdk_keyval_to_lower(key.keyval)) {
    case GDK_KEY_q:
      if (quit) quit();
      return true;
    case GDK_KEY_w: {
      DialogHost* host = DialogHost::root();
      return host != nullptr && host->handleBack();
    }
    default:
      return false;
  }
}

}  // namespace moravin
