/*
 * Builds a two-line cell: the value above, its title below, both aligned to the same side. The
 * value is either a date picker or a flat button, so just one of picker_ and valueButton_ is set,
 * and both report through the same onChanged. With hasMenu the title becomes the face of a popup
 * menu, whose rows and colours come from EditorClickBar.
 */
#include "modules/home/views/editor/editor_click_bar_v.h"

#include <gtkmm/button.h>
#include <gtkmm/label.h>

#include "components/picker/zq_date_picker.h"
#include "modules/home/views/editor/editor_style.h"

namespace moravin {

EditorClickBarV::EditorClickBarV(Options options) : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0), titleText_(options.title) {
  EditorStyle::install();
  set_size_request(-1, kHeight);
  set_homogeneous(false);
  const Gtk::Align align = options.alignEnd ? Gtk::ALIGN_END : Gtk::ALIGN_START;
  auto* upper = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 0);
  upper->set_margin_top(4);
  auto* lower = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 0);
  // Copied out of the options because the handlers below outlive them; it may be empty, and each
  // handler checks that before calling.
  auto onChanged = options.onChanged;
  if (options.isDatePicker) {
    const Clock& clock = options.clock ? *options.clock : Clock::system();
    picker_ = ZQDatePicker::et(options.date, [onChanged](const DateTime& d) {
      if (onChanged) onChanged(d);
    }, clock);
    picker_->set_halign(align);
    upper->pack_start(*picker_, true, true);
  } else {
    valueButton_ = Gtk::make_managed<Gtk::Button>();
    EditorStyle::addClass(*valueButton_, "editor-flat");
    valueLabel_ = Gtk::make_managed<Gtk::Label>(options.value);
    valueLabel_->set_ellipsize(Pango::ELLIPSIZE_END);
    EditorStyle::addClass(*valueLabel_, "editor-cell-value");
    valueButton_->add(*valueLabel_);
    valueButton_->set_halign(align);
    valueButton_->signal_clicked().connect([onChanged] {
      // A click carries no date: an empty optional tells the receiver that the value was pressed,
      // while the picker above passes the chosen date.
      if (onChanged) onChanged(std::nullopt);
    });
    upper->pack_start(*valueButton_, true, true);
  }
  auto* title = Gtk::make_managed<Gtk::Label>(options.title);
  title->set_ellipsize(Pango::ELLIPSIZE_END);
  EditorStyle::addClass(*title, "editor-cell-title");
  if (options.hasMenu) {
    EditorStyle::addClass(*title, "with-menu");  // not "menu": the theme paints menus with a fill and border
    PopupMenuButtonOptions menu;
    // Moved out of the options into a list the builder shares, so it is still there when the menu
    // is built later.
    auto entries = std::make_shared<std::vector<EditorMenuEntry>>(std::move(options.items));
    menu.itemBuilder = [entries] { return EditorClickBar::menuItems(*entries); };
    menu.icon = title;
    menu.menu = EditorClickBar::menuOptions();
    menu_ = Gtk::make_managed<PopupMenuButton>(std::move(menu));
    EditorStyle::addClass(*menu_, "editor-flat");
    menu_->set_halign(align);
    lower->pack_start(*menu_, true, true);
  } else {
    title->set_halign(align);
    lower->pack_start(*title, true, true);
  }
  pack_start(*upper, true, true);
  pack_start(*lower, true, true);
  show_all();
}

// Asks the picker for its present text, so a cell with a picker doesn't return the value given at
// construction; otherwise the label's text is returned.
std::string EditorClickBarV::valueText() const {
  if (picker_) return picker_->buttonText();
  return valueLabel_ ? std::string(valueLabel_->get_text()) : std::string();
}

}  // namespace moravin
