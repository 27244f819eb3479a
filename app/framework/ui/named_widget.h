// Finding a widget by its name in a widget tree. UI thread.
#pragma once

#include <glibmm/ustring.h>
#include <gtkmm/container.h>

namespace moravin {

// The first widget named `name` under `root`, itself included; nullptr when there is none.
inline Gtk::Widget* findNamed(Gtk::Widget& root, const Glib::ustring& name) {
  if (root.get_name() == name) return &root;
  if (auto* container = dynamic_cast<Gtk::Container*>(&root)) {
    for (Gtk::Widget* child : container->get_children()) {
      if (Gtk::Widget* found = findNamed(*child, name)) return found;
    }
  }
  return nullptr;
}

}  // namespace moravin
