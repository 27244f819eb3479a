// When the focus frame shows. The toolkit shows it from the first key press on for the rest
// of the window's life, so after any typing a button that takes the focus by a click
// draws the grey frame around itself. Here a pointer press hides it again and the next
// key press shows it (the toolkit's own rule), so focus is marked for keyboard users and
// a click leaves no frame. UI thread.
#pragma once

namespace Gtk {
class Window;
}

namespace moravin {

class FocusFrames final {
 public:
  FocusFrames() = delete;
  // Watches the window's pointer presses (before any widget in it takes them).
  static void install(Gtk::Window& window);
};

}  // namespace moravin
