// The month pager: one month-grid page per page index, the current one filling the view
// and its two neighbours ready beside it. Moves by jumps, 300 ms slides, mouse or touch
// drags (settling on the nearer page; a press within the tap slop stays a cell tap) and
// the wheel (one page a notch, one per touchpad gesture). Reports every change of the
// current page as an offset from today's page. Takes the keyboard focus: the focused day
// (today, or the first day of a page without it) is marked while the focus is shown,
// moved by the arrow keys (a day, a week; past the page's edge onto the next page), and
// Enter or space opens its card. Drives and is driven by the registered
// CalendarGridController. UI thread.
#pragma once

#include <gtkmm/fixed.h>
#include <gtkmm/gesturedrag.h>

#include <array>
#include <functional>
#include <optional>
#include <string>

#include "framework/lifetime.h"
#include "modules/home/controllers/calendar_grid_controller.h"

namespace moravin {

class ZIDeviviraPage;

class CalendarGridPage final : public Gtk::Fixed, public CalendarGridController::Pager {
 public:
  using PageChanged = std::function<void(int offset)>;

  // Registers a CalendarGridController unless one is registered.
  explicit CalendarGridPage(PageChanged onPageChanged);
  ~CalendarGridPage() override;

  [[nodiscard]] int currentPage() const override { return current_; }
  void jumpToPage(int page) override;
  void animateToPage(int page, unsigned ms, std::function<void()> done) override;

  [[nodiscard]] bool animating() const { return animation_.has_value(); }
  // Ends a running slide at once on its target page.
  void finishAnimation();
  // The page on screen (tests and screenshots).
  [[nodiscard]] ZIDeviviraPage* shownPage() const;
  // The offsets the three prepared pages hold: previous, current, next (none at an end).
  [[nodiscard]] std::array<std::optional<int>, 3> preparedOffsets() const;

  // The keyboard's day: moves by `days`, turning the page when the day lies beyond it (as
  // Page Up/Down do); stays at the first and the last page's ends.
  void moveFocusDay(int days);
  // Back to the page's default day (today on today's page).
  void resetFocusDay();
  // Opens the keyboard's day's card, as a tap on its cell does.
  bool openFocusDay();
  // The date key of the keyboard's day on the page on screen ("" before it is loaded).
  [[nodiscard]] std::string focusDay() const;

  // A drag as the gesture reports it (tests drive it directly): begin, update by dx px,
  // end.
  void dragBegin();
  void dragUpdate(double dx);
  void dragEnd();

  // A press moving less than this is a tap on a cell.
  static constexpr double kTapSlop = 8;

 protected:
  void on_size_allocate(Gtk::Allocation& allocation) override;
  void get_preferred_width_vfunc(int& minimum, int& natural) const override;
  void get_preferred_height_vfunc(int& minimum, int& natural) const override;
  bool on_scroll_event(GdkEventScroll* event) override;
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;
  bool on_key_press_event(GdkEventKey* event) override;
  bool on_focus_in_event(GdkEventFocus* event) override;
  bool on_focus_out_event(GdkEventFocus* event) override;
  void on_map() override;
  void on_unmap() override;

 private:
  struct Animation {
    int target = 0;
    double from = 0;  // shift at the start, px
    double to = 0;    // shift at the end, px
    gint64 startUs = -1;
    unsigned ms = 0;
    std::function<void()> done;
  };

  void onControllerUpdate();
  // Makes `page` current (reported when it changed) and prepares its neighbours, the far
  // one on idle unless `now`.
  void settle(int page, bool neighboursNow);
  void prepare(bool neighboursNow);
  void step(int pages);
  void flushPending();
  bool onTick(const Glib::RefPtr<Gdk::FrameClock>& clock);
  void startSlide(int target, unsigned ms, std::function<void()> done);
  // Logs how long a jump from `startUs` (monotonic) took to its painted frame.
  void traceTurn(gint64 startUs);
  [[nodiscard]] int width() const;
  // Hands the keyboard's day to the prepared pages; the one on screen marks it while the
  // pager has the focus and the window shows focus.
  void updateFocusMark();

  CalendarGridController* controller_;  // registry-owned; checked on destruction
  PageChanged onPageChanged_;
  // Widgets for pages current - 1, current, current + 1 (managed children).
  std::array<ZIDeviviraPage*, 3> slots_{};
  std::array<std::optional<int>, 3> slotPages_{};
  std::array<bool, 3> pending_{};  // a neighbour whose page is built on idle
  int current_ = 0;
  double shift_ = 0;  // px the pages are moved right by a drag or a slide
  std::optional<Animation> animation_;
  guint tickId_ = 0;
  Glib::RefPtr<Gtk::GestureDrag> drag_;
  bool dragging_ = false;
  double touchpadScroll_ = 0;  // one touchpad gesture turns at most one page
  bool touchpadTurned_ = false;
  sigc::connection touchpadIdle_;
  sigc::connection turnTrace_;
  std::string focusDay_;  // "" until an arrow key moves it: the page's default day
  sigc::connection focusVisible_;  // the window's focus-visible changes
  Lifetime lifetime_;
  Lifetime neighbourLifetime_;
};

}  // namespace moravin
