/*
 * Adds and removes a widget's tick callback from two inputs: the wanted_ flag set by start() and
 * stop(), and the widget's map and unmap signals. A nonzero id_ means the callback is installed,
 * so repeated attach() or detach() calls do nothing.
 */
#include "framework/ui/mapped_tick.h"

namespace moravin {

MappedTick::MappedTick(Gtk::Widget& widget, std::function<bool(gint64)> step)
    : widget_(widget), step_(std::move(step)) {
  mapped_ = widget_.signal_map().connect([this] {
    if (wanted_) attach();
  });
  // Leaves wanted_ set, so the next map signal attaches again.
  unmapped_ = widget_.signal_unmap().connect([this] { detach(); });
}

MappedTick::~MappedTick() {
  mapped_.disconnect();
  unmapped_.disconnect();
  detach();
}

void MappedTick::start() {
  wanted_ = true;
  if (widget_.get_mapped()) attach();
}

void MappedTick::stop() {
  wanted_ = false;
  detach();
}

void MappedTick::attach() {
  if (id_ != 0) return;
  id_ = widget_.add_tick_callback([this](const Glib::RefPtr<Gdk::FrameClock>& clock) {
    if (step_(clock->get_frame_time())) return true;
    // Returning false removes the callback.
    id_ = 0;
    wanted_ = false;
    return false;
  });
}

void MappedTick::detach() {
  if (id_ == 0) return;
  widget_.remove_tick_callback(id_);
  id_ = 0;
}

}  // namespace moravin
