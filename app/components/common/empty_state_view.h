// The base of the empty-state and loading views: a group (picture above a text) centred
// across and placed two fifths of the way down the free height (gaps of weight 2 above and
// 3 below). The views take translation and image keys and re-read them on every language
// or theme switch while shown. UI thread.
#pragma once

#include <gtkmm/box.h>
#include <gtkmm/drawingarea.h>
#include <gtkmm/overlay.h>

#include <functional>

#include "framework/lifetime.h"

namespace moravin {

class EmptyStateView : public Gtk::Overlay {
 public:
  // Where the group's top lands in a free height `free` (the view's height less the
  // group's): two fifths of it.
  [[nodiscard]] static int groupTop(int free) { return free > 0 ? free * 2 / 5 : 0; }
  [[nodiscard]] Gtk::Box& group() { return group_; }

 protected:
  EmptyStateView();
  // Runs `refresh` now and after every language or theme switch.
  void follow(std::function<void()> refresh);

 private:
  Gtk::DrawingArea space_;
  Gtk::Box group_;
  std::function<void()> refresh_;
  Lifetime lifetime_;
};

}  // namespace moravin
