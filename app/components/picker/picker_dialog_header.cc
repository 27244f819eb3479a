#include "components/picker/picker_dialog_header.h"

#include "components/picker/picker_style.h"

namespace moravin {

PickerDialogHeader::PickerDialogHeader(const std::string& title, int height, const char* textClass)
    : Gtk::Box(Gtk::ORIENTATION_HORIZONTAL) {
  PickerStyle::ensureInstalled();
  get_style_context()->add_class("moravin-dialog-header");
  set_size_request(-1, height);
  label_.set_text(title);
  label_.get_style_context()->add_class(textClass);
  label_.set_ellipsize(Pango::ELLIPSIZE_END);
  pack_start(label_, true, true);
}

}  // namespace moravin
