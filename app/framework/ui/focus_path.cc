/*
 * Records the focused widget's place under a root as child indexes, and follows such a list down
 * again to focus a widget. Both ways count through shownChildren, so an index means the same in
 * each.
 */
#include "framework/ui/focus_path.h"

#include <gtkmm/container.h>
#include <gtkmm/window.h>

#include <algorithm>

namespace moravin {

namespace {

std::vector<Gtk::Widget*> shownChildren(Gtk::Widget& widget) {
  std::vector<Gtk::Widget*> out;
  if (auto* container = dynamic_cast<Gtk::Container*>(&widget)) {
    for (Gtk::Widget* child : container->get_children()) {
      if (child->get_visible()) out.push_back(child);
    }
  }
  return out;
}

}  // namespace

std::optional<std::vector<int>> FocusPath::of(Gtk::Widget& root) {
  auto* window = dynamic_cast<Gtk::Window*>(root.get_toplevel());
  Gtk::Widget* focus = window ? window->get_focus() : nullptr;
  // Focus on `root` itself passes and gives an empty path, which restore() takes as `root`;
  // nullopt means no focus inside.
  if (focus == nullptr || (focus != &root && !focus->is_ancestor(root))) return std::nullopt;
  std::vector<int> path;
  for (Gtk::Widget* w = focus; w != &root; w = w->get_parent()) {
    Gtk::Widget* parent = w->get_parent();
    if (parent == nullptr) return std::nullopt;
    // With children A (hidden), B and C, focus in C records 1, not 2.
    const auto siblings = shownChildren(*parent);
    const auto at = std::find(siblings.begin(), siblings.end(), w);
    if (at == siblings.end()) return std::nullopt;
    path.push_back(static_cast<int>(at - siblings.begin()));
  }
  // The climb collected indexes from the focus upwards; restore() reads them from the root down.
  std::reverse(path.begin(), path.end());
  return path;
}

bool FocusPath::restore(Gtk::Widget& root, const std::vector<int>& path) {
  Gtk::Widget* w = &root;
  for (const int index : path) {
    const auto children = shownChildren(*w);
    if (index < 0 || index >= static_cast<int>(children.size())) return false;
    w = children[static_cast<std::size_t>(index)];
  }
  if (!w->get_can_focus() || !w->is_sensitive()) return false;
  w->grab_focus();
  return true;
}

}  // namespace moravin
