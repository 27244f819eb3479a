#include "modules/home/views/zidevivira/first_paint_trace.h"

#include <glib.h>
#include <glibmm/main.h>

namespace moravin {

namespace {

// The outermost widget from `widget` up that is fully transparent, or nullptr.
Gtk::Widget* transparentHolder(Gtk::Widget& widget) {
  Gtk::Widget* holder = nullptr;
  for (Gtk::Widget* w = &widget; w != nullptr; w = w->get_parent()) {
    if (w->get_opacity() <= 0) holder = w;
  }
  return holder;
}

}  // namespace

FirstPaintTrace& FirstPaintTrace::process() {
  static FirstPaintTrace trace;
  return trace;
}

void FirstPaintTrace::drawn(Gtk::Widget& table) {
  if (traced_ || g_log_writer_default_would_drop(G_LOG_LEVEL_DEBUG, G_LOG_DOMAIN)) return;
  Gtk::Widget* holder = transparentHolder(table);
  if (holder == nullptr) {
    trace();
    return;
  }
  if (pending_.connected()) return;
  // Drawn after the holder's own content: by then the frame shows what the table drew.
  pending_ = holder->signal_draw().connect(
      [this, holder](const Cairo::RefPtr<Cairo::Context>&) {
        if (transparentHolder(*holder) == nullptr) trace();
        return false;
      },
      true);
}

void FirstPaintTrace::trace() {
  traced_ = true;
  pending_.disconnect();
  Glib::signal_idle().connect_once(
      [] { g_debug("month grid first painted with events at %" G_GINT64_FORMAT, g_get_real_time()); });
}

}  // namespace moravin
