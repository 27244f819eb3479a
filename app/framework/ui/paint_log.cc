#include "framework/ui/paint_log.h"

#include <glib.h>
#include <gtk/gtk.h>

#include <memory>

namespace moravin::PaintLog {

namespace {

struct Waiting {
  GtkWidget* widget = nullptr;  // weak: null once it is destroyed
  std::function<void()> then;
  bool handedOn = false;  // to the idle after the frame, which then owns it

  Waiting(GtkWidget* w, std::function<void()> f) : widget(w), then(std::move(f)) {
    g_object_add_weak_pointer(G_OBJECT(widget), reinterpret_cast<gpointer*>(&widget));
  }
  ~Waiting() {
    if (widget != nullptr) g_object_remove_weak_pointer(G_OBJECT(widget), reinterpret_cast<gpointer*>(&widget));
  }
  Waiting(const Waiting&) = delete;
  Waiting& operator=(const Waiting&) = delete;
};

gboolean afterFrame(gpointer data) {
  std::unique_ptr<Waiting> waiting(static_cast<Waiting*>(data));
  if (waiting->widget == nullptr) return G_SOURCE_REMOVE;
  // The frame's drawing went out in requests the display may not have handled yet.
  gdk_display_sync(gtk_widget_get_display(waiting->widget));
  waiting->then();
  return G_SOURCE_REMOVE;
}

void onAfterPaint(GdkFrameClock* clock, gpointer data) {
  auto* waiting = static_cast<Waiting*>(data);
  waiting->handedOn = true;
  g_signal_handlers_disconnect_by_data(clock, data);
  // Below the default idle priority: what an idle of this frame's handlers re-lays (a
  // rebuild, a new column count) is asked for before the line is logged.
  g_idle_add_full(G_PRIORITY_LOW, afterFrame, waiting, nullptr);
}

void dropUnlessHandedOn(gpointer data, GClosure*) {
  auto* waiting = static_cast<Waiting*>(data);
  if (!waiting->handedOn) delete waiting;
}

}  // namespace

bool off() { return g_log_writer_default_would_drop(G_LOG_LEVEL_DEBUG, G_LOG_DOMAIN); }

bool afterPaint(Gtk::Widget& widget, std::function<void()> then) {
  if (off() || !widget.get_mapped()) return false;
  GdkFrameClock* clock = gtk_widget_get_frame_clock(widget.gobj());
  if (clock == nullptr) return false;
  auto* waiting = new Waiting(widget.gobj(), std::move(then));
  g_signal_connect_data(clock, "after-paint", G_CALLBACK(onAfterPaint), waiting, dropUnlessHandedOn,
                        GConnectFlags{});
  gdk_frame_clock_request_phase(clock, GDK_FRAME_CLOCK_PHASE_PAINT);
  return true;
}

}  // namespace moravin::PaintLog
