#include "components/textfield/form_focus.h"

#include <memory>

namespace moravin {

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
  // A plain grab selects the whole text; the caret goes after it instead.
  const auto take = [field] {
    field->grab_focus_without_selecting();
    field->set_position(-1);
  };
  if (field->get_mapped()) {
    take();
    return;
  }
  // Before the window's own first focus (which would select the text of the first field).
  auto once = std::make_shared<sigc::connection>();
  *once = field->signal_map().connect([take, once] {
    once->disconnect();
    take();
  });
}

}  // namespace moravin
