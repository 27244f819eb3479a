#include "components/common/widget_place_log.h"

#include <glib.h>

#include <array>
#include <memory>
#include <vector>

#include "framework/ui/paint_log.h"

namespace moravin {

namespace {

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
  if (PaintLog::off()) return;
  struct Followed {
    std::string what;
    Place last{-1, -1, -1, -1};
    bool waiting = false;  // for a frame to be painted
  };
  auto followed = std::make_shared<Followed>(Followed{.what = std::move(what)});
  // Where the frame put it, once that frame is on the screen: a widget laid out more than
  // once in a frame is told once, where a click then finds it.
  auto laidOut = [&widget, followed] {
    if (followed->waiting) return;
    const auto log = [&widget, followed] {
      followed->waiting = false;
      logPlace(widget, followed->what, &followed->last);
    };
    followed->waiting = PaintLog::afterPaint(widget, log);
    // Not on screen: no frame shows it, and a later one logs it again if it moved.
    if (!followed->waiting) log();
  };
  widget.signal_size_allocate().connect([laidOut](Gtk::Allocation&) { laidOut(); });
  // A widget inside a card that moves as a whole keeps its allocation (it is relative to the
  // card's own window), so it is logged again when it is drawn somewhere else.
  widget.signal_draw().connect(
      [laidOut](const Cairo::RefPtr<Cairo::Context>&) {
        laidOut();
        return false;
      },
      false);
}

void WidgetPlaceLog::followChildren(Gtk::Widget& moving, Gtk::Container& parent, std::string what) {
  if (PaintLog::off()) return;
  moving.signal_size_allocate().connect([&parent, what = std::move(what)](Gtk::Allocation&) {
    const std::vector<Gtk::Widget*> children = parent.get_children();
    for (std::size_t i = 0; i < children.size(); ++i) logPlace(*children[i], what + " " + std::to_string(i));
  });
}

}  // namespace moravin
