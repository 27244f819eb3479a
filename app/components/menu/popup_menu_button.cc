/*
 * A click and a direct call take the same path: build the items, map the button's corner into its
 * toplevel, turn that into edge distances and hand them to PopupMenu. Each step that fails returns
 * 0 before anything is shown.
 */
#include "components/menu/popup_menu_button.h"

#include <gtkmm/stylecontext.h>

namespace moravin {

PopupMenuButton::PopupMenuButton(Options options) : options_(std::move(options)) {
  set_relief(Gtk::RELIEF_NONE);
  get_style_context()->add_class("popup-menu-button");
  if (options_.icon) add(*options_.icon);
  signal_clicked().connect([this] { showButtonMenu(); });
}

DialogHost::Id PopupMenuButton::showButtonMenu() {
  DialogHost* host = DialogHost::root();
  if (!host || !options_.itemBuilder) return 0;
  std::vector<PopupMenuItem> items = options_.itemBuilder();
  if (items.empty()) return 0;
  Gtk::Widget* overlay = get_toplevel();
  int x = 0, y = 0;
  // The mapping fails for an unrealized button, so one not yet on screen opens nothing.
  if (!overlay || !translate_coordinates(*overlay, 0, 0, x, y)) return 0;
  const RelativeRect position = PopupMenuLayout::buttonPosition(
      x, y, get_allocated_width(), get_allocated_height(), options_.offsetX, options_.offsetY,
      overlay->get_allocated_width(), overlay->get_allocated_height());
  return PopupMenu::showMenu(position, std::move(items), options_.menu);
}

}  // namespace moravin
