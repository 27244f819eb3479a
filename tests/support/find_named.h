// Finds a widget of a page under test by the name the page gave it (set_name), depth
// first from `root` (itself included); null when none has it.
#pragma once

#include <gtkmm/container.h>

#include <string>

namespace moravin::test {

inline Gtk::Widget* findNamed(Gtk::Widget& root, const std::string& name) {
  if (root.get_name() == name) return &root;
  if (auto* container = dynamic_cast<Gtk::Container*>(&root)) {
    for (Gtk::Widget* child : container->get_children()) {
      if (Gtk::Widget* found = findNamed(*child, name)) return found;
    }
  }
  return nullptr;
}

}  // namespace moravin::test
