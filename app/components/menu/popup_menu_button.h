// The icon button that opens a popup menu: a click builds the items (none: nothing opens)
// and shows them with PopupMenu at the button, moved by the offset (the home window's
// menus open 48 scaled below the button's top). UI thread.
#pragma once

#include <gtkmm/button.h>

#include <functional>
#include <vector>

#include "components/menu/popup_menu.h"

namespace moravin {

struct PopupMenuButtonOptions {
  std::function<std::vector<PopupMenuItem>()> itemBuilder;
  Gtk::Widget* icon = nullptr;  // managed
  double offsetX = 0, offsetY = 0;
  PopupMenuOptions menu;
};

class PopupMenuButton final : public Gtk::Button {
 public:
  using Options = PopupMenuButtonOptions;
  explicit PopupMenuButton(Options options);

  // Opens the menu as a click does; the menu's id, 0 when nothing opened.
  DialogHost::Id showButtonMenu();

 private:
  Options options_;
};

}  // namespace moravin
