// One entry of a popup menu: its content, its minimum height and the action run when it
// is chosen (after its menu has closed).
#pragma once

#include <functional>

namespace Gtk {
class Widget;
}

namespace moravin {

struct PopupMenuItem {
  Gtk::Widget* child = nullptr;  // managed; the item's content
  std::function<void()> onTap;
  double height = 48;  // minimum height
  // The entry now in force (a drop-down's chosen value): the keyboard starts on it.
  bool current = false;
};

}  // namespace moravin
