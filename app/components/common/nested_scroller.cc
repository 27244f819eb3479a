#include "components/common/nested_scroller.h"

#include <gtkmm/adjustment.h>

#include <algorithm>
#include <cmath>

namespace moravin {

namespace {

bool atStart(const Glib::RefPtr<Gtk::Adjustment>& a) { return a->get_value() <= a->get_lower() + 0.5; }

bool atEnd(const Glib::RefPtr<Gtk::Adjustment>& a) {
  return a->get_value() >= a->get_upper() - a->get_page_size() - 0.5;
}

}  // namespace

NestedScroller::NestedScroller() {
  set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
  set_shadow_type(Gtk::SHADOW_NONE);
  set_propagate_natural_height(true);
  set_max_content_height(bound_);
}

NestedScroller::~NestedScroller() {
  columnAllocated_.disconnect();
  resizeIdle_.disconnect();
}

void NestedScroller::on_size_allocate(Gtk::Allocation& allocation) {
  Gtk::ScrolledWindow::on_size_allocate(allocation);
  Gtk::Widget* child = get_child();
  if (child == nullptr) return;
  // A new line at the end scrolls the text view to the caret (animated) before the
  // scroller has grown for it, and while that animation runs the text view keeps its
  // adjustment's page at the old, shorter height: the animation ends here (a text that
  // fits shows from its start).
  const auto own = get_vadjustment();
  const int shown = child->get_allocated_height();
  const bool stalePage = std::abs(own->get_page_size() - shown) >= 1;
  if (stalePage) own->set_value(own->get_upper() <= shown ? own->get_lower() : own->get_value());
  // A text view learns the height of its lines as it is allocated (it lays out what it
  // shows then), and asks to grow from inside that allocation, which GTK drops: the
  // scroller is measured and allocated again on the next turn, before the next frame.
  if ((stalePage || std::abs(wanted() - allocation.get_height()) >= 1) && !resizeIdle_.connected()) {
    resizeIdle_ = Glib::signal_idle().connect(
        [this] {
          queue_resize();
          if (Gtk::Widget* grown = get_child()) grown->queue_allocate();
          return false;
        },
        G_PRIORITY_HIGH_IDLE);
  }
}

int NestedScroller::wanted() const {
  // The text's height as the text view found it when allocated (its size request may lag).
  const auto own = const_cast<NestedScroller*>(this)->get_vadjustment();
  return std::min(static_cast<int>(std::ceil(own->get_upper())), bound_);
}

// As tall as its text up to the bound, never less: the column's viewport hands its content
// the minimum heights, which would squeeze the text below what is there to show.
void NestedScroller::get_preferred_height_vfunc(int& minimum, int& natural) const {
  Gtk::ScrolledWindow::get_preferred_height_vfunc(minimum, natural);
  natural = std::max(natural, wanted());
  minimum = natural;
}

void NestedScroller::get_preferred_height_for_width_vfunc(int width, int& minimum, int& natural) const {
  Gtk::ScrolledWindow::get_preferred_height_for_width_vfunc(width, minimum, natural);
  natural = std::max(natural, wanted());
  minimum = natural;
}

void NestedScroller::on_hierarchy_changed(Gtk::Widget* previousToplevel) {
  Gtk::ScrolledWindow::on_hierarchy_changed(previousToplevel);
  findColumn();
}

void NestedScroller::findColumn() {
  Gtk::ScrolledWindow* found = nullptr;
  for (Gtk::Widget* up = get_parent(); up != nullptr && found == nullptr; up = up->get_parent()) {
    found = dynamic_cast<Gtk::ScrolledWindow*>(up);
  }
  if (found == column_) return;
  columnAllocated_.disconnect();
  column_ = found;
  if (column_ != nullptr) {
    columnAllocated_ = column_->signal_size_allocate().connect(sigc::mem_fun(*this, &NestedScroller::onColumnAllocated));
  }
}

void NestedScroller::onColumnAllocated(Gtk::Allocation& allocation) {
  // What the column shows less the margins between it and this scroller: scrolled to its
  // end, the column shows the whole of this scroller.
  int margins = 0;
  for (Gtk::Widget* w = this; w != nullptr && w != column_; w = w->get_parent()) {
    margins += w->get_margin_top() + w->get_margin_bottom();
  }
  setBound(std::max(1, allocation.get_height() - margins));
}

void NestedScroller::setBound(int bound) {
  if (bound == bound_) return;
  bound_ = bound;
  set_max_content_height(bound_);
}

bool NestedScroller::on_scroll_event(GdkEventScroll* event) {
  double dy = 0;
  if (event->direction == GDK_SCROLL_SMOOTH) {
    dy = event->delta_y;
  } else if (event->direction == GDK_SCROLL_UP) {
    dy = -1;
  } else if (event->direction == GDK_SCROLL_DOWN) {
    dy = 1;
  }
  if (column_ != nullptr && dy != 0) {
    const auto column = column_->get_vadjustment();
    const auto own = get_vadjustment();
    // Down: the column until its end, then the text. Up: the text until its start, then the column.
    const bool toColumn = dy > 0 ? !atEnd(column) : atStart(own) && !atStart(column);
    if (toColumn) {
      column_->event(reinterpret_cast<GdkEvent*>(event));
      return true;
    }
  }
  return Gtk::ScrolledWindow::on_scroll_event(event);
}

}  // namespace moravin
