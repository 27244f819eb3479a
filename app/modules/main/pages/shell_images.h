// Pictures of the shell by image key, sized and optionally tinted with a named colour.
#pragma once

namespace Gtk {
class Widget;
}

namespace moravin {

class ShellImages final {
 public:
  ShellImages() = delete;
  // A managed widget showing the key's picture `width` px wide, tinted with the named
  // colour `tint` (nullptr: untinted).
  static Gtk::Widget* image(const char* key, int width, const char* tint);
};

}  // namespace moravin
