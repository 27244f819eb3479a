// Destroys child widgets of one container on the next high-priority idle, so that a
// handler of the widget being replaced (a tapped tab, a row, a button inside a dialog)
// can return first. Each widget is destroyed while still a child, never removed first:
// gtkmm 3 keeps a reference of its own to a managed widget taken out of its container,
// so a removed widget (with its listeners, timers and players) would live on.
// Widgets still waiting when the disposer goes are left to their container. UI thread.
#pragma once

#include <gtkmm/container.h>
#include <sigc++/connection.h>

#include <vector>

namespace moravin {

class WidgetDisposer final {
 public:
  // `parent` outlives the disposer.
  explicit WidgetDisposer(Gtk::Container& parent) : parent_(parent) {}
  ~WidgetDisposer() { idle_.disconnect(); }
  WidgetDisposer(const WidgetDisposer&) = delete;
  WidgetDisposer& operator=(const WidgetDisposer&) = delete;

  // Destroys the child on the next idle; hides it now, also from a show_all of the parent,
  // unless `hide` is false (a stack's page that its transition still draws).
  void dispose(Gtk::Widget* child, bool hide = true);
  // The same for every current child of the parent.
  void disposeChildren();
  // Destroys what is waiting now.
  void flush();

 private:
  Gtk::Container& parent_;
  std::vector<Gtk::Widget*> waiting_;
  sigc::connection idle_;
};

}  // namespace moravin
