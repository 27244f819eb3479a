// The delete button of the event editors' headers: a menu of the three deletions (the
// occurrence on the editor date, it and every later one, the whole event). A choice closes
// the menu and runs its action 100 ms later, held by the given lifetime so that it never
// reaches a closed editor. No confirmation. UI thread.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include <gtkmm/box.h>

#include "components/menu/popup_menu_button.h"
#include "framework/lifetime.h"

namespace moravin {

struct EventDeleteMenuActions {
  std::function<void()> onDeleteCurrent;
  std::function<void()> onDeleteFuture;
  std::function<void()> onDeleteAll;
};

class EventDeleteMenu final : public Gtk::Box {
 public:
  static constexpr unsigned kActionDelayMs = 100;
  static constexpr double kMargin = 75;        // times scaleFactor
  static constexpr double kTabletMargin = 100;  // times scaleFactor

  // `lifetime` (the editor controller's) outlives the button's pending actions.
  EventDeleteMenu(EventDeleteMenuActions actions, Lifetime& lifetime);

  // The entry texts in the interface language, in menu order.
  [[nodiscard]] static std::vector<std::string> entryTexts();
  // The entry with the most characters (the first of equal ones).
  [[nodiscard]] static std::string longestEntry(const std::vector<std::string>& texts);
  // The menu's bounds [m, width of the longest entry + m] for a measured text width.
  [[nodiscard]] static std::pair<double, double> widthBounds(double textWidth, bool tablet);
  // The measured width of the longest entry in the menu's text style.
  [[nodiscard]] static double longestEntryWidth();

  [[nodiscard]] PopupMenuButton& button() { return *button_; }

 private:
  static PopupMenuButtonOptions options(EventDeleteMenuActions actions, Lifetime& lifetime);
  PopupMenuButton* button_ = nullptr;
};

}  // namespace moravin
