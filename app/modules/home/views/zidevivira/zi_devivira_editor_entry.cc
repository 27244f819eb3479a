#include "modules/home/views/zidevivira/zi_devivira_editor_entry.h"

#include <gtkmm/box.h>

namespace moravin {

namespace {
ZIDeviviraEditorEntry::Factory& factory() {
  static ZIDeviviraEditorEntry::Factory f;
  return f;
}
}  // namespace

void ZIDeviviraEditorEntry::setFactory(Factory f) { factory() = std::move(f); }

ZIDeviviraEditorEntry::Editor ZIDeviviraEditorEntry::open(const std::string& dateKey) {
  Editor editor;
  if (factory()) editor = factory()(dateKey);
  if (editor.widget == nullptr) editor.widget = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL);
  return editor;
}

}  // namespace moravin
