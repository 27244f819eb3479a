#include "gallery.h"

#include <gtkmm/container.h>

#include <glibmm/main.h>

#include <cstdio>
#include <memory>

namespace gallery {

std::map<std::string, PageBuilder>& pages() {
  static std::map<std::string, PageBuilder> all;
  return all;
}

GalleryPage::GalleryPage(const std::string& name, PageBuilder builder) { pages()[name] = std::move(builder); }

void log(const std::string& line) {
  std::fputs(line.c_str(), stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
}

void trackWidget(const std::string& name, Gtk::Widget* widget) {
  // Logged on the next idle turn: during its first allocation a widget is not yet realized
  // and has no place in the window.
  auto pending = std::make_shared<bool>(false);
  widget->signal_size_allocate().connect([name, widget, pending](Gtk::Allocation&) {
    if (*pending) return;
    *pending = true;
    Glib::signal_idle().connect_once([name, widget, pending] {
      *pending = false;
      int x = 0, y = 0;
      Gtk::Widget* top = widget->get_toplevel();
      if (!top || !widget->get_realized() || !widget->translate_coordinates(*top, 0, 0, x, y)) return;
      const int w = widget->get_allocated_width();
      const int h = widget->get_allocated_height();
      logf("pos {} {} {} {} {}", name, x + w / 2, y + h / 2, w, h);
    });
  });
}

}  // namespace gallery
