// The gallery's pages and its log. A page is registered by name (a static GalleryPage in
// its own file under pages/) and built once when the program starts on it. Every callback
// a page wires logs one line to standard output; clickable widgets log where they are in
// window coordinates ("pos <name> <centre x> <centre y> <width> <height>") each time they
// are laid out, so scripts can click them with xdotool.
#pragma once

#include <fmt/format.h>
#include <gtkmm/widget.h>

#include <functional>
#include <map>
#include <string>

namespace gallery {

using PageBuilder = std::function<Gtk::Widget*()>;

// Registers a page; use as a static object in the page's file.
struct GalleryPage {
  GalleryPage(const std::string& name, PageBuilder builder);
};

[[nodiscard]] std::map<std::string, PageBuilder>& pages();

// One line on standard output, flushed.
void log(const std::string& line);
template <class... Args>
void logf(fmt::format_string<Args...> format, Args&&... args) {
  log(fmt::format(format, std::forward<Args>(args)...));
}

// Logs the widget's place under `name` whenever it is laid out; returns the widget.
void trackWidget(const std::string& name, Gtk::Widget* widget);
template <class W>
W* track(const std::string& name, W* widget) {
  trackWidget(name, widget);
  return widget;
}

}  // namespace gallery
