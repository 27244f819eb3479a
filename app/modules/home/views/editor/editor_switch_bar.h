// A row with a switch at the right: icon, a self-fitting title, the switch showing `value`.
// Stateless: a toggle reports the new state and the caller rebuilds the row. UI thread.
#pragma once

#include <gtkmm/box.h>
#include <gtkmm/switch.h>

#include <functional>
#include <string>

namespace moravin {

class EditorSwitchBar final : public Gtk::Box {
 public:
  EditorSwitchBar(const std::string& title, bool value, std::function<void(bool)> onChanged, Gtk::Widget* icon);
  [[nodiscard]] Gtk::Switch& control() { return switch_; }

 private:
  Gtk::Switch switch_;
};

}  // namespace moravin
