// Logs "month grid first painted with events at <wall-clock µs>" (debug level) once, on
// the loop turn after the first frame that shows a month with events: launch-to-events
// figures take the launch's wall-clock time from outside. The window's content is held
// transparent until the start-up has chosen its page; a month drawn meanwhile is shown
// by the holder's first opaque frame, where the table is not drawn again (the scrolled
// table keeps its pixels in GTK's pixel cache). UI thread.
#pragma once

#include <gtkmm/widget.h>
#include <sigc++/connection.h>

namespace moravin {

class FirstPaintTrace final {
 public:
  FirstPaintTrace() = default;
  FirstPaintTrace(const FirstPaintTrace&) = delete;
  FirstPaintTrace& operator=(const FirstPaintTrace&) = delete;
  ~FirstPaintTrace() { pending_.disconnect(); }

  // The one the month pages report to.
  [[nodiscard]] static FirstPaintTrace& process();

  // `table` has just drawn a month with events. Nothing is done while debug messages
  // are off.
  void drawn(Gtk::Widget& table);
  // Whether the line has been logged (or is due on the next loop turn).
  [[nodiscard]] bool traced() const { return traced_; }

 private:
  bool traced_ = false;
  sigc::connection pending_;  // on the draw of a transparent holder

  void trace();
};

}  // namespace moravin
