#include "components/textfield/form_focus.h"

#include <glibmm/main.h>
#include <sigc++/adaptors/track_obj.h>

#include <memory>

#include "framework/ui/dialog_host.h"

namespace moravin {
namespace {

// The field takes the keyboard unless a dialog over its page holds it.
void take(Gtk::Entry& field) {
  if (!field.get_mapped() || !field.is_sensitive()) return;
  const DialogHost* host = DialogHost::root();
  const Gtk::Widget* top = host != nullptr ? host->topLayer() : nullptr;
  if (top != nullptr && !field.is_ancestor(const_cast<Gtk::Widget&>(*top))) return;
  // A plain grab selects the whole text; the caret goes after it instead.
  field.grab_focus_without_selecting();
  field.set_position(-1);
}

}  // namespace

Gtk::Entry* FormFocus::startField(const std::vector<Gtk::Entry*>& fields) {
  for (Gtk::Entry* field : fields) {
    if (field != nullptr && field->is_sensitive() && field->get_text_length() == 0) return field;
  }
  for (Gtk::Entry* field : fields) {
    if (field != nullptr && field->is_sensitive()) return field;
  }
  return nullptr;
}

void FormFocus::start(const std::vector<Gtk::Entry*>& fields) {
  Gtk::Entry* field = startField(fields);
  if (field == nullptr) return;
  // As it is shown, before the window's own first focus (which selects the text of the
  // first field), and once more on the next turn: a page stack that shows a new page
  // moves the keyboard into it after the page was shown, to its first or next control.
  const auto shown = [field] {
    take(*field);
    Glib::signal_idle().connect_once(sigc::track_obj([field] { take(*field); }, *field), Glib::PRIORITY_HIGH_IDLE);
  };
  if (field->get_mapped()) {
    shown();
    return;
  }
  auto once = std::make_shared<sigc::connection>();
  *once = field->signal_map().connect([shown, once] {
    once->disconnect();
    shown();
  });
}

}  // namespace moravin
