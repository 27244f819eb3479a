// Where the keyboard starts in a form as it opens: the caret in the first empty field (the
// password when the address is remembered), or at the end of the first one when all are
// filled. Nothing is selected, so the first keys typed go into the field instead of
// being lost or replacing a remembered text. UI thread.
#pragma once

#include <gtkmm/entry.h>

#include <vector>

namespace moravin {

class FormFocus final {
 public:
  FormFocus() = delete;

  // The field the keyboard starts in, or null for no fields.
  [[nodiscard]] static Gtk::Entry* startField(const std::vector<Gtk::Entry*>& fields);
  // Puts the caret there now if it is shown, else as soon as it is.
  static void start(const std::vector<Gtk::Entry*>& fields);
};

}  // namespace moravin
