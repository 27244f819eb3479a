// A scrolled window for a text view that sits with other content in a scrolled column (the
// editor cards): as tall as its text up to the column's visible height, and beyond that
// the text view scrolls itself. A text view grown to its whole height asked X for windows
// far taller than X allows (32,767 px; one long line of a day reached 135,000 px and the
// program ended with BadAlloc), and GTK laid out the whole text before the first frame.
// The wheel moves the column first on the way down (until what stands above the text has
// gone) and the text first on the way up, so the two read as one scroll. UI thread.
#pragma once

#include <gtkmm/scrolledwindow.h>

namespace moravin {

class NestedScroller final : public Gtk::ScrolledWindow {
 public:
  NestedScroller();
  NestedScroller(const NestedScroller&) = delete;
  NestedScroller& operator=(const NestedScroller&) = delete;
  ~NestedScroller() override;

  // The height the text may take before it scrolls itself, px.
  [[nodiscard]] int bound() const { return bound_; }

 protected:
  void on_hierarchy_changed(Gtk::Widget* previousToplevel) override;
  void on_size_allocate(Gtk::Allocation& allocation) override;
  void get_preferred_height_vfunc(int& minimum, int& natural) const override;
  void get_preferred_height_for_width_vfunc(int width, int& minimum, int& natural) const override;
  bool on_scroll_event(GdkEventScroll* event) override;

 private:
  // Until the column has its size: about a screen, far below what X allows.
  static constexpr int kFirstBound = 2000;

  // Follows the nearest enclosing scrolled window, if any.
  void findColumn();
  void onColumnAllocated(Gtk::Allocation& allocation);
  void setBound(int bound);
  // The height the text asks for, up to the bound.
  [[nodiscard]] int wanted() const;

  Gtk::ScrolledWindow* column_ = nullptr;
  sigc::connection columnAllocated_;
  sigc::connection resizeIdle_;
  int bound_ = kFirstBound;
};

}  // namespace moravin
