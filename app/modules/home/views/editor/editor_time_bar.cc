/*
 * Lays out one fixed-height row in which the title takes the width left over by the icon and the
 * picker, and is cut with an ellipsis when that is too little. The picker is created in the
 * constructor and owned by the row as a managed child, so picker() is valid for the row's whole
 * life.
 */
#include "modules/home/views/editor/editor_time_bar.h"

#include "components/picker/zq_time_picker.h"
#include "init/constants.h"
#include "modules/home/views/editor/editor_click_bar.h"
#include "modules/home/views/editor/editor_style.h"

namespace moravin {

EditorTimeBar::EditorTimeBar(const std::string& title, const DateTime& time,
                             std::function<void(const DateTime&)> onChanged, Gtk::Widget* icon)
    : Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 0) {
  EditorStyle::install();
  set_size_request(-1, scaledPx(EditorClickBar::kHeight));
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
  // The callback is copied into the picker's handler; an empty one just drops the picked time.
  picker_ = Gtk::make_managed<ZQTimePicker>(time, [onChanged](const DateTime& t) {
    if (onChanged) onChanged(t);
  });
  picker_->set_valign(Gtk::ALIGN_CENTER);
  picker_->set_margin_end(scaledPx(10));
  pack_end(*picker_, false, false);
  show_all();
}

}  // namespace moravin
