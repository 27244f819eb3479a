// Debug-level log lines that end-to-end runs wait for instead of a guessed pause: a line
// that says where something lies, or that something is gone from the screen, is logged
// once the window has painted that state and the display holds the pixels, so a click at
// a logged place or a read of the screen after the line meets what the line says. Nothing
// is connected while the domain's debug messages are off. UI thread.
#pragma once

#include <gtkmm/widget.h>

#include <functional>

namespace moravin::PaintLog {

// Whether the domain's debug messages are dropped (G_MESSAGES_DEBUG does not name it).
[[nodiscard]] bool off();

// Runs `then` once `widget`'s window has painted a frame that began after this call (one
// is asked for, so it comes even when nothing was invalidated), on a later loop turn than
// that frame and after a round trip to the display, so that the frame's drawing has
// reached the screen. Work waiting on the loop at the default idle priority (a rebuild or
// relayout asked for on an idle) runs before it. Nothing runs when the widget is gone by
// then. False, and nothing runs, when the widget is not on screen now or debug messages
// are off.
bool afterPaint(Gtk::Widget& widget, std::function<void()> then);

}  // namespace moravin::PaintLog
