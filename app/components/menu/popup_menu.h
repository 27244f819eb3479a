// The in-app popup menu: a card of items on a dialog-host layer over a 0x30000000 barrier,
// placed by PopupMenuLayout, fading and growing in with its items staggered, and leaving
// faster. Choosing an item closes the menu's own layer first and then runs the item's
// action, so a page or dialog the action opens stays open. Up/Down move between the items
// (wrapping) from the item in force (else the first), Enter chooses, Escape or a click on
// the barrier closes it running nothing.
// UI thread.
#pragma once

#include <functional>
#include <optional>
#include <vector>

#include "components/menu/popup_menu_item.h"
#include "components/menu/popup_menu_layout.h"
#include "framework/ui/dialog_host.h"
#include "utils/color.h"

namespace moravin {

struct PopupMenuOptions {
  Color color;        // the card
  Color shadowColor;  // its shadow
  double minWidth = 0, maxWidth = 1e9, minHeight = 0, maxHeight = 1e9;
  unsigned openMs = 300;
  unsigned closeMs = 200;
};

class PopupMenu final {
 public:
  PopupMenu() = delete;
  static constexpr unsigned kBarrierArgb = 0x30000000;

  // Opens the menu at `position` (overlay coordinates of the root dialog host). No items,
  // no menu: returns 0. `onClosed` runs once when the menu has gone, whichever way.
  static DialogHost::Id showMenu(const RelativeRect& position, std::vector<PopupMenuItem> items,
                                 PopupMenuOptions options, std::function<void()> onClosed = nullptr);
};

}  // namespace moravin
