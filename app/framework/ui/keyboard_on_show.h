// A dialog's page takes the keyboard as it first shows: a dialog holds the keyboard while
// it is open, and a page whose focus is nowhere drops every key until a Tab. UI thread.
#pragma once

#include <functional>

namespace Gtk {
class Widget;
}

namespace moravin {

class KeyboardOnShow final {
 public:
  KeyboardOnShow() = delete;
  // When `page` is first mapped and the keyboard is not already inside it (a field of it
  // took the keyboard by itself), gives it to what `target` answers then (nothing when it
  // answers null). A text field gets it with its caret after its text and nothing
  // selected, so the next key neither replaces nor misses what is written.
  static void install(Gtk::Widget& page, std::function<Gtk::Widget*()> target);
};

}  // namespace moravin
