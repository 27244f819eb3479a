#include "modules/home/views/zidevivira/zi_devivira_editor_entry.h"

#include <gtkmm/box.h>

#include <glib.h>

#include "components/dialog/dialog_util.h"
#include "init/constants.h"

namespace moravin {

namespace {
ZIDeviviraEditorEntry::Factory& factory() {
  static ZIDeviviraEditorEntry::Factory f;
  return f;
}
}  // namespace

void ZIDeviviraEditorEntry::setFactory(Factory f) { factory() = std::move(f); }

ZIDeviviraEditorEntry::Editor ZIDeviviraEditorEntry::open(const std::string& dateKey) {
  // For scripts (debug level only); its time stamp against the card's "dialog N drawn" line
  // is how long the card took from the tap to its first frame.
  g_debug("day editor card for %s", dateKey.c_str());
  Editor editor;
  if (factory()) editor = factory()(dateKey);
  if (editor.widget == nullptr) editor.widget = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL);
  return editor;
}

void ZIDeviviraEditorEntry::showCard(const std::string& dateKey) {
  Editor editor = open(dateKey);
  DialogCommonOptions options;
  options.width = kCardSize * scaleFactor;
  options.height = kCardSize * scaleFactor;
  options.barrierDismissible = true;
  options.outsideMayClose = std::move(editor.saveData);
  DialogUtil::showCommonDialog(Rgba::fromArgb(kCardBarrierArgb), editor.widget, options);
}

}  // namespace moravin
