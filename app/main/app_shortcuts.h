// The window's own shortcuts: Ctrl+Q ends the program as the window's close button does
// (the open editors stored, the same question), Ctrl+W closes the topmost card or dialog
// as its close button (and Escape) does. They come before the focused control, so a text
// field in a card does not swallow them. UI thread.
#pragma once

#include <gdk/gdk.h>

#include <functional>

namespace Gtk {
class Window;
}

namespace moravin {

class AppShortcuts final {
 public:
  AppShortcuts() = delete;

  // Hooks the window's key presses; `quit` is what the close button does.
  static void install(Gtk::Window& window, std::function<void()> quit);
  // One key press; true when it was a shortcut that did something.
  static bool handle(const GdkEventKey& key, const std::function<void()>& quit);
};

}  // namespace moravin
