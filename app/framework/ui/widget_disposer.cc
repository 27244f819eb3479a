#include "framework/ui/widget_disposer.h"

#include <glibmm/main.h>

#include <algorithm>

namespace moravin {

void WidgetDisposer::dispose(Gtk::Widget* child, bool hide) {
  if (child == nullptr) return;
  if (hide) {
    // Kept hidden until it goes: a rebuild that adds the new children and calls show_all
    // on the parent would show it again, and for that moment the parent asks for the room
    // of both builds (the window grows to it and stays grown).
    child->set_no_show_all(true);
    child->hide();
  }
  waiting_.push_back(child);
  if (!idle_.connected()) {
    idle_ = Glib::signal_idle().connect(
        [this] {
          flush();
          return false;
        },
        Glib::PRIORITY_HIGH);
  }
}

void WidgetDisposer::disposeChildren() {
  for (Gtk::Widget* child : parent_.get_children()) {
    if (std::find(waiting_.begin(), waiting_.end(), child) == waiting_.end()) dispose(child);
  }
}

void WidgetDisposer::flush() {
  idle_.disconnect();
  std::vector<Gtk::Widget*> widgets = std::move(waiting_);
  waiting_.clear();
  const std::vector<Gtk::Widget*> children = parent_.get_children();
  for (Gtk::Widget* w : widgets) {
    // Only what is still a child: one the container already let go of is gone.
    if (std::find(children.begin(), children.end(), w) != children.end()) gtk_widget_destroy(w->gobj());
  }
}

}  // namespace moravin
