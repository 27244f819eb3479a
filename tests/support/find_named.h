// Finds widgets of a page under test: by the name the page gave it (set_name), depth
// first from `root` (itself included), null when none has it; or all of a type.
#pragma once

#include <gtkmm/container.h>

#include <vector>

#include "framework/ui/named_widget.h"

namespace moravin::test {

using moravin::findNamed;

template <class T>
void collectWidgets(Gtk::Widget& widget, std::vector<T*>& out) {
  if (auto* w = dynamic_cast<T*>(&widget)) out.push_back(w);
  if (auto* container = dynamic_cast<Gtk::Container*>(&widget)) {
    for (Gtk::Widget* child : container->get_children()) collectWidgets(*child, out);
  }
}

// Every widget of type T under `root` (itself included), depth first.
template <class T>
std::vector<T*> findAll(Gtk::Widget* root) {
  std::vector<T*> out;
  if (root) collectWidgets(*root, out);
  return out;
}

}  // namespace moravin::test
