// Where the keyboard stands inside a widget, as the positions of the shown children from
// that widget down to the focused one, so that a rebuilt widget of the same shape (a page
// built again for a theme or language switch) gives the focus back to the same control.
// Hidden children (a previous build waiting to be destroyed) are not counted. UI thread.
#pragma once

#include <optional>
#include <vector>

namespace Gtk {
class Widget;
}

namespace moravin {

class FocusPath final {
 public:
  FocusPath() = delete;
  // The path from `root` to its window's focus widget; nothing when the focus is elsewhere.
  [[nodiscard]] static std::optional<std::vector<int>> of(Gtk::Widget& root);
  // Focuses the widget at `path` under `root`; false (the focus left as it is) when that
  // widget is not there or cannot take the focus.
  static bool restore(Gtk::Widget& root, const std::vector<int>& path);
};

}  // namespace moravin
