// Finding a widget by its name in a widget tree. UI thread.
#pragma once

#include <glibmm/ustring.h>
#include <gtkmm/container.h>

#include <vector>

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

// Every widget under `root` (itself included) whose name starts with `prefix` and that can
// take the keyboard, in the order of the tree (the order Tab walks a row in).
inline void collectNamed(Gtk::Widget& root, const Glib::ustring& prefix, std::vector<Gtk::Widget*>& out) {
  if (root.get_can_focus() && root.get_name().raw().rfind(prefix.raw(), 0) == 0) out.push_back(&root);
  if (auto* container = dynamic_cast<Gtk::Container*>(&root)) {
    for (Gtk::Widget* child : container->get_children()) collectNamed(*child, prefix, out);
  }
}

}  // namespace moravin
