// A row of the editors' cards whose value opens a menu: icon, title (one line, ellipsis)
// and at the right a flat face with the value and a chevron; a click on the face opens the
// menu of `items` below it, the current entry marked. Stateless: it shows what it is given
// and every choice runs the entry's own action. UI thread.
#pragma once

#include <gtkmm/box.h>
#include <gtkmm/label.h>

#include <functional>
#include <string>
#include <vector>

#include "components/menu/popup_menu_button.h"

namespace moravin {

// One entry of an editor menu: its text, whether it is the current choice, its action.
struct EditorMenuEntry {
  std::string text;
  bool current = false;
  std::function<void()> action;
};

// Which corners of a row are rounded.
enum class EditorRowShape { all, top, bottom, none };

class EditorClickBar final : public Gtk::Box {
 public:
  static constexpr double kHeight = 46;

  EditorClickBar(std::vector<EditorMenuEntry> items, const std::string& title, const std::string& value,
                 Gtk::Widget* icon, EditorRowShape shape = EditorRowShape::all);

  [[nodiscard]] PopupMenuButton& face() { return *face_; }
  [[nodiscard]] std::string valueText() const { return value_.get_text(); }

  // The popup-menu rows of editor entries (check circle for the current one).
  [[nodiscard]] static std::vector<PopupMenuItem> menuItems(const std::vector<EditorMenuEntry>& entries);
  // The menu colours and bounds the editors use.
  [[nodiscard]] static PopupMenuOptions menuOptions();

 private:
  Gtk::Label title_;
  Gtk::Label value_;
  PopupMenuButton* face_ = nullptr;
};

}  // namespace moravin
