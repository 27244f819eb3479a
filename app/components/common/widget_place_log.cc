#include "components/common/widget_place_log.h"

#include <glib.h>

#include <array>
#include <memory>
#include <vector>

namespace moravin {

namespace {

bool off() { return g_log_writer_default_would_drop(G_LOG_LEVEL_DEBUG, G_LOG_DOMAIN); }

using Place = std::array<int, 4>;

// `last`, when given, holds the place logged before: a widget laid out again at the same
// place (a row re-laid on every frame of an animation) is not logged again.
void logPlace(Gtk::Widget& widget, const std::string& what, Place* last = nullptr) {
  int x = 0, y = 0;
  Gtk::Widget* top = widget.get_toplevel();
  if (top == nullptr || !widget.translate_coordinates(*top, 0, 0, x, y)) return;
  const Place place{x, y, widget.get_allocated_width(), widget.get_allocated_height()};
  if (last != nullptr) {
    if (*last == place) return;
    *last = place;
  }
  g_debug("%s at %d %d %d %d", what.c_str(), place[0], place[1], place[2], place[3]);
}

}  // namespace

void WidgetPlaceLog::follow(Gtk::Widget& widget, std::string what) {
  // The domain's debug messages are on only when asked for (G_MESSAGES_DEBUG).
  if (off()) return;
  auto last = std::make_shared<Place>(Place{-1, -1, -1, -1});
  auto shared = std::make_shared<std::string>(std::move(what));
  widget.signal_size_allocate().connect(
      [&widget, shared, last](Gtk::Allocation&) { logPlace(widget, *shared, last.get()); });
  // A widget inside a card that moves as a whole keeps its allocation (it is relative to the
  // card's own window), so it is logged again when it is drawn somewhere else.
  widget.signal_draw().connect(
      [&widget, shared, last](const Cairo::RefPtr<Cairo::Context>&) {
        logPlace(widget, *shared, last.get());
        return false;
      },
      false);
}

void WidgetPlaceLog::followChildren(Gtk::Widget& moving, Gtk::Container& parent, std::string what) {
  if (off()) return;
  moving.signal_size_allocate().connect([&parent, what = std::move(what)](Gtk::Allocation&) {
    const std::vector<Gtk::Widget*> children = parent.get_children();
    for (std::size_t i = 0; i < children.size(); ++i) logPlace(*children[i], what + " " + std::to_string(i));
  });
}

}  // namespace moravin
