/*
 * Builds a title row of fixed height whose text ends in an ellipsis when it is too long. The
 * translated form looks its text up by key and sets it again on each locale signal, through a
 * connection kept in lifetime_.
 */
#include "components/picker/picker_dialog_header.h"

#include "components/picker/picker_style.h"
#include "res/language/language_service.h"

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

PickerDialogHeader* PickerDialogHeader::translated(std::string key, int height) {
  auto* header = Gtk::make_managed<PickerDialogHeader>(LanguageService::tr(key), height);
  // The lambda owns its key, since the parameter is gone once this function returns.
  header->lifetime_.add(LanguageService::getInstance().signalLocaleChanged().connect(
      [header, key = std::move(key)] { header->label_.set_text(LanguageService::tr(key)); }));
  return header;
}

}  // namespace moravin
