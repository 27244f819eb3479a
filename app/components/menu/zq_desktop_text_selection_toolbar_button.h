// One row of the text fields' context menu: the label at the left in 14/400 with -0.15
// spacing, white in a dark scheme and black at 87 % otherwise, ellipsised when too long; at
// least 48 x 36 scaled, 20 scaled padding left and right and 3 below; activating it runs
// the entry's action. UI thread.
#pragma once

#include <gtkmm/label.h>
#include <gtkmm/menuitem.h>

#include <functional>
#include <string>

namespace moravin {

class ZQDesktopTextSelectionToolbarButton final : public Gtk::MenuItem {
 public:
  ZQDesktopTextSelectionToolbarButton(std::function<void()> action, const std::string& text);
  [[nodiscard]] std::string text() const { return label_.get_text(); }

 private:
  Gtk::Label label_;
};

}  // namespace moravin
