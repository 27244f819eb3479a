// The keys that press whatever holds the keyboard, as a click would: Enter on the main
// keyboard, the keypad and ISO layouts, and Space on the main keyboard and the keypad.
// Drawn cards and grids use it so that every one answers the same keys. UI thread.
#pragma once

#include <gdk/gdkkeysyms.h>
#include <glib.h>

namespace moravin {

[[nodiscard]] constexpr bool isActivateKey(guint keyval) {
  switch (keyval) {
    case GDK_KEY_Return:
    case GDK_KEY_KP_Enter:
    case GDK_KEY_ISO_Enter:
    case GDK_KEY_space:
    case GDK_KEY_KP_Space:
      return true;
    default:
      return false;
  }
}

}  // namespace moravin
