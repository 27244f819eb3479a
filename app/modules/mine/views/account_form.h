// The body of an account form: its fields in a scrollable column with the full-width
// submit button below them. Tab and Shift+Tab walk the fields (past their clear and
// eye buttons), Enter in a field goes on to the next one and in the last presses the
// button. The caret starts in the first empty field. UI thread.
#pragma once

#include <gtkmm/box.h>

#include <functional>
#include <string>
#include <vector>

namespace moravin {

class RoundedTextField;

class AccountForm final {
 public:
  // Fills `body` (emptied by the caller).
  explicit AccountForm(Gtk::Box& body);
  void add(RoundedTextField& field);
  // Any other row (a warning text).
  void addRow(Gtk::Widget& row);
  // The button labelled with `textKey` running `action`; named `name` for tests. Ends the
  // form.
  void submit(const std::string& textKey, std::function<void()> action, const char* name);

 private:
  Gtk::Box* column_ = nullptr;
  std::vector<RoundedTextField*> fields_;
};

}  // namespace moravin
