/*
 * Builds a row from an optional icon, a title that takes the spare width, and a menu button
 * showing the current value. The constructor does all the wiring: it hands the entries to the
 * button as a builder, which turns them into popup rows through menuItems(). That function and
 * menuOptions() are static, so other editor widgets can open the same kind of menu without a row.
 */
#include "modules/home/views/editor/editor_click_bar.h"

#include "components/picker/picker_marks.h"
#include "init/constants.h"
#include "modules/home/views/editor/editor_style.h"
#include "res/theme/zq_colors.h"

namespace moravin {

EditorClickBar::EditorClickBar(std::vector<EditorMenuEntry> items, const std::string& title, const std::string& value,
                               Gtk::Widget* icon, EditorRowShape /*shape*/)
    : Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 0) {
  EditorStyle::install();
  set_size_request(-1, scaledPx(kHeight));
  EditorStyle::addClass(*this, "editor-row");
  // The icon may be null; the title then starts at the row's edge.
  if (icon) {
    icon->set_margin_start(scaledPx(12));
    icon->set_margin_end(scaledPx(6));
    pack_start(*icon, false, false);
  }
  title_.set_text(title);
  title_.set_ellipsize(Pango::ELLIPSIZE_END);
  title_.set_xalign(0);
  EditorStyle::addClass(title_, "editor-row-title");
  pack_start(title_, true, true);

  auto* faceBox = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, scaledPx(8));
  value_.set_text(value);
  value_.set_ellipsize(Pango::ELLIPSIZE_END);
  value_.set_max_width_chars(24);
  EditorStyle::addClass(value_, "editor-row-value");
  faceBox->pack_start(value_, false, false);
  faceBox->pack_start(*Gtk::make_managed<PickerMarks>(PickerMarks::Kind::chevron, scaledPx(8)), false, false);

  PopupMenuButtonOptions options;
  // The entries move into a shared list that the builder keeps alive after the constructor
  // returns; copies of the builder share it.
  auto shared = std::make_shared<std::vector<EditorMenuEntry>>(std::move(items));
  options.itemBuilder = [shared] { return menuItems(*shared); };
  options.icon = faceBox;
  options.menu = menuOptions();
  face_ = Gtk::make_managed<PopupMenuButton>(std::move(options));
  EditorStyle::addClass(*face_, "editor-face");
  face_->set_valign(Gtk::ALIGN_CENTER);
  face_->set_margin_end(scaledPx(13));
  pack_end(*face_, false, false);
  show_all();
}

// Makes new widgets on each call, so every call gives a full set of rows that owes nothing to an
// earlier one.
std::vector<PopupMenuItem> EditorClickBar::menuItems(const std::vector<EditorMenuEntry>& entries) {
  std::vector<PopupMenuItem> items;
  for (const EditorMenuEntry& entry : entries) {
    auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, scaledPx(8));
    row->set_margin_start(scaledPx(12));
    row->set_margin_end(scaledPx(16));
    // Entries that aren't current get an empty mark of the same size, 18 before scaling, so that
    // all texts start at the same place.
    auto* mark = Gtk::make_managed<PickerMarks>(entry.current ? PickerMarks::Kind::checkCircle
                                                              : PickerMarks::Kind::empty,
                                                scaledPx(18));
    row->pack_start(*mark, false, false);
    auto* label = Gtk::make_managed<Gtk::Label>(entry.text);
    label->set_xalign(0);
    EditorStyle::addClass(*label, "editor-menu-entry");
    if (entry.current) EditorStyle::addClass(*label, "current");
    row->pack_start(*label, true, true);
    row->show_all();
    // The action is copied, not moved, because the same entries serve the next call too.
    items.push_back(PopupMenuItem{.child = row, .onTap = entry.action, .height = 40, .current = entry.current});
  }
  return items;
}

PopupMenuOptions EditorClickBar::menuOptions() {
  PopupMenuOptions menu;
  menu.color = ZQColors::getColor("menuBg");
  menu.shadowColor = ZQColors::getColor("menuShadow");
  return menu;
}

}  // namespace moravin
