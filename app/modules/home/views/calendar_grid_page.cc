#include "modules/home/views/calendar_grid_page.h"

#include <gdkmm/frameclock.h>
#include <gtkmm/window.h>

#include <algorithm>
#include <cmath>

#include "components/common/activate_key.h"
#include "framework/registry.h"
#include "init/constants.h"
#include "modules/home/views/ease_curve.h"
#include "modules/home/views/zidevivira/zi_devivira_page.h"
#include "services/calendar/record_stamp.h"

namespace moravin {

namespace {

// How long a drag released part-way takes to settle.
constexpr unsigned kSettleMs = 200;
// A touchpad gesture turns a page once its scroll adds up to this many units.
constexpr double kTouchpadTurn = 1.0;
// A touchpad gesture ends when no scroll arrived for this long.
constexpr unsigned kTouchpadQuietMs = 250;

}  // namespace

CalendarGridPage::CalendarGridPage(PageChanged onPageChanged)
    : controller_(Registry::instance().find<CalendarGridController>()), onPageChanged_(std::move(onPageChanged)) {
  if (controller_ == nullptr) {
    controller_ = &Registry::instance().put(std::make_unique<CalendarGridController>());
  }
  set_has_window(true);
  add_events(Gdk::SCROLL_MASK | Gdk::SMOOTH_SCROLL_MASK | Gdk::BUTTON_PRESS_MASK | Gdk::BUTTON_RELEASE_MASK);
  get_style_context()->add_class("calendar-grid-page");
  set_name("home-grid");  // where the keyboard lands on it
  for (auto& slot : slots_) {
    slot = Gtk::make_managed<ZIDeviviraPage>(0, 30 * scaleFactor);
    put(*slot, 0, 0);
    // The keyboard's day follows the day whose card opened, tapped or not, so that the
    // card's close gives the keyboard back on that day rather than on today.
    slot->signalOpened().connect([this](const std::string& dateKey) {
      focusDay_ = dateKey;
      updateFocusMark();
    });
  }
  current_ = controller_->initialPage();
  controller_->setPager(this);
  lifetime_.add(controller_->signalUpdate().connect(sigc::mem_fun(*this, &CalendarGridPage::onControllerUpdate)));

  drag_ = Gtk::GestureDrag::create(*this);
  drag_->set_propagation_phase(Gtk::PHASE_CAPTURE);
  // A press focuses the pager, so that the keys move its day and pages.
  set_can_focus(true);
  drag_->signal_drag_begin().connect([this](double, double) {
    grab_focus();
    dragBegin();
  });
  drag_->signal_drag_update().connect([this](double dx, double dy) {
    if (!dragging_ && std::abs(dx) >= kTapSlop && std::abs(dx) > std::abs(dy)) {
      drag_->set_state(Gtk::EVENT_SEQUENCE_CLAIMED);  // the cell under the press gets no tap
    }
    dragUpdate(dx);
  });
  drag_->signal_drag_end().connect([this](double, double) { dragEnd(); });

  prepare(true);
  show_all_children();
}

CalendarGridPage::~CalendarGridPage() {
  turnTrace_.disconnect();
  focusVisible_.disconnect();
  if (tickId_ != 0) remove_tick_callback(tickId_);
  if (CalendarGridController* c = CalendarGridController::maybe(); c == controller_ && c->pager() == this) {
    c->setPager(nullptr);
  }
}

int CalendarGridPage::width() const { return std::max(get_allocated_width(), 1); }

void CalendarGridPage::get_preferred_width_vfunc(int& minimum, int& natural) const {
  minimum = 1;
  natural = 1;
}

void CalendarGridPage::get_preferred_height_vfunc(int& minimum, int& natural) const {
  minimum = 1;
  natural = 1;
}

void CalendarGridPage::on_size_allocate(Gtk::Allocation& allocation) {
  set_allocation(allocation);
  if (get_realized()) {
    get_window()->move_resize(allocation.get_x(), allocation.get_y(), allocation.get_width(),
                              allocation.get_height());
  }
  const int w = allocation.get_width();
  const int h = allocation.get_height();
  for (std::size_t i = 0; i < slots_.size(); ++i) {
    ZIDeviviraPage* slot = slots_[i];
    if (!slotPages_[i]) {
      slot->set_child_visible(false);
      continue;
    }
    slot->set_child_visible(true);
    // Children of a widget with its own window are placed in that window's coordinates.
    Gtk::Allocation child(static_cast<int>(std::lround((*slotPages_[i] - current_) * w + shift_)), 0, w, h);
    int minimum = 0;
    int natural = 0;
    slot->get_preferred_height_for_width(w, minimum, natural);
    slot->size_allocate(child);
  }
}

bool CalendarGridPage::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
  // The neighbouring pages lie beside this one, outside its area: their drawing is cut
  // at its edges, or their weekday band and row lines land on the side bar.
  cr->save();
  cr->rectangle(0, 0, get_allocated_width(), get_allocated_height());
  cr->clip();
  const bool handled = Gtk::Fixed::on_draw(cr);
  cr->restore();
  return handled;
}

void CalendarGridPage::prepare(bool neighboursNow) {
  neighbourLifetime_.clear();
  const int count = controller_->getPageCount();
  std::array<std::optional<int>, 3> wanted{};
  for (int i = 0; i < 3; ++i) {
    const int page = current_ - 1 + i;
    if (page >= 0 && page < count) wanted[i] = page;
  }
  std::array<ZIDeviviraPage*, 3> slots{};
  std::array<bool, 3> taken{};
  // Keep the widgets that hold a wanted page already.
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3 && wanted[i]; ++j) {
      if (!taken[j] && slotPages_[j] == wanted[i]) {
        slots[i] = slots_[j];
        taken[j] = true;
        break;
      }
    }
  }
  std::array<bool, 3> pending{};
  for (int i = 0; i < 3; ++i) {
    if (slots[i] != nullptr) {
      // Kept: a build still owed to it stays owed.
      for (int j = 0; j < 3; ++j) {
        if (slots_[j] == slots[i]) pending[i] = pending_[j];
      }
      continue;
    }
    for (int j = 0; j < 3; ++j) {
      if (!taken[j]) {
        slots[i] = slots_[j];
        taken[j] = true;
        break;
      }
    }
    pending[i] = wanted[i].has_value();
  }
  slots_ = slots;
  slotPages_ = wanted;
  pending_ = pending;
  // The page on screen is built now; its neighbours now or on a later turn.
  if (pending_[1]) {
    slots_[1]->setMonthOffset(*slotPages_[1] - controller_->initialPage());
    pending_[1] = false;
  }
  if (neighboursNow) {
    flushPending();
  } else if (pending_[0] || pending_[2]) {
    neighbourLifetime_.idle([this] { flushPending(); });
  }
  updateFocusMark();
  queue_allocate();
}

void CalendarGridPage::flushPending() {
  for (int i = 0; i < 3; ++i) {
    if (!pending_[i] || !slotPages_[i]) continue;
    slots_[i]->setMonthOffset(*slotPages_[i] - controller_->initialPage());
    pending_[i] = false;
  }
}

void CalendarGridPage::settle(int page, bool neighboursNow) {
  page = std::clamp(page, 0, controller_->getPageCount() - 1);
  const bool changed = page != current_;
  current_ = page;
  shift_ = 0;
  prepare(neighboursNow);
  if (!changed) return;
  // Another page: its own default day, unless an arrow key carried the day over.
  focusDay_.clear();
  updateFocusMark();
  g_debug("home grid offset %d", current_ - controller_->initialPage());
  if (onPageChanged_) onPageChanged_(current_ - controller_->initialPage());
}

void CalendarGridPage::jumpToPage(int page) {
  const gint64 startUs = g_get_monotonic_time();
  const int before = current_;
  finishAnimation();
  // The page on screen first; a neighbour it still needs is built on a later turn, after
  // the frame (a slide or drag builds it at once, see startSlide and dragUpdate).
  settle(page, false);
  if (current_ != before) traceTurn(startUs);
}

void CalendarGridPage::traceTurn(gint64 startUs) {
  // "home grid turned in <ms> ms" (debug level): from the jump to the end of the frame that
  // shows the new page. Nothing is connected while debug messages are off.
  if (g_log_writer_default_would_drop(G_LOG_LEVEL_DEBUG, G_LOG_DOMAIN) || !get_realized()) return;
  const Glib::RefPtr<Gdk::FrameClock> clock = get_frame_clock();
  if (!clock) return;
  turnTrace_.disconnect();
  // After the window's own paint handler: the frame has been drawn.
  turnTrace_ = clock->signal_paint().connect(
      [this, startUs] {
        turnTrace_.disconnect();
        g_debug("home grid turned in %.1f ms", static_cast<double>(g_get_monotonic_time() - startUs) / 1000.0);
      },
      true);
}

void CalendarGridPage::animateToPage(int page, unsigned ms, std::function<void()> done) {
  finishAnimation();
  startSlide(std::clamp(page, 0, controller_->getPageCount() - 1), ms, std::move(done));
}

void CalendarGridPage::startSlide(int target, unsigned ms, std::function<void()> done) {
  // A slide over more than one page would show a page that is not prepared.
  target = std::clamp(target, current_ - 1, current_ + 1);
  if (!get_mapped() || ms == 0) {
    settle(target, false);
    if (done) done();
    return;
  }
  flushPending();
  Animation a;
  a.target = target;
  a.from = shift_;
  a.to = static_cast<double>(current_ - target) * width();
  a.ms = ms;
  a.done = std::move(done);
  animation_ = std::move(a);
  if (tickId_ == 0) tickId_ = add_tick_callback(sigc::mem_fun(*this, &CalendarGridPage::onTick));
}

bool CalendarGridPage::onTick(const Glib::RefPtr<Gdk::FrameClock>& clock) {
  if (!animation_) {
    tickId_ = 0;
    return false;
  }
  const gint64 now = clock->get_frame_time();
  if (animation_->startUs < 0) animation_->startUs = now;
  const double t = static_cast<double>(now - animation_->startUs) / (animation_->ms * 1000.0);
  if (t >= 1) {
    tickId_ = 0;
    finishAnimation();
    return false;
  }
  shift_ = animation_->from + (animation_->to - animation_->from) * EaseCurve::ease(t);
  queue_allocate();
  return true;
}

void CalendarGridPage::finishAnimation() {
  if (!animation_) return;
  if (tickId_ != 0) {
    remove_tick_callback(tickId_);
    tickId_ = 0;
  }
  Animation a = std::move(*animation_);
  animation_.reset();
  settle(a.target, false);
  if (a.done) a.done();
}

ZIDeviviraPage* CalendarGridPage::shownPage() const { return slots_[1]; }

std::array<std::optional<int>, 3> CalendarGridPage::preparedOffsets() const {
  std::array<std::optional<int>, 3> offsets{};
  for (int i = 0; i < 3; ++i) {
    if (slotPages_[i]) offsets[i] = *slotPages_[i] - controller_->initialPage();
  }
  return offsets;
}

void CalendarGridPage::dragBegin() { dragging_ = false; }

void CalendarGridPage::dragUpdate(double dx) {
  if (!dragging_) {
    if (std::abs(dx) < kTapSlop) return;
    dragging_ = true;
    finishAnimation();
    flushPending();
  }
  const double w = width();
  double shift = std::clamp(dx, -w, w);
  if (current_ == 0) shift = std::min(shift, 0.0);
  if (current_ == controller_->getPageCount() - 1) shift = std::max(shift, 0.0);
  shift_ = shift;
  queue_allocate();
}

void CalendarGridPage::dragEnd() {
  if (!dragging_) return;
  dragging_ = false;
  const double half = width() / 2.0;
  int target = current_;
  if (shift_ <= -half) target = current_ + 1;
  if (shift_ >= half) target = current_ - 1;
  startSlide(target, kSettleMs, nullptr);
}

void CalendarGridPage::step(int pages) {
  finishAnimation();
  controller_->jump2PageByOffset(current_ - controller_->initialPage() + pages);
}

bool CalendarGridPage::on_scroll_event(GdkEventScroll* event) {
  switch (event->direction) {
    case GDK_SCROLL_UP:
    case GDK_SCROLL_LEFT:
      step(-1);
      return true;
    case GDK_SCROLL_DOWN:
    case GDK_SCROLL_RIGHT:
      step(1);
      return true;
    case GDK_SCROLL_SMOOTH:
      break;
  }
  const double delta = std::abs(event->delta_x) > std::abs(event->delta_y) ? event->delta_x : event->delta_y;
  GdkDevice* device = gdk_event_get_source_device(reinterpret_cast<GdkEvent*>(event));
  const bool touchpad = device != nullptr && gdk_device_get_source(device) == GDK_SOURCE_TOUCHPAD;
  if (!touchpad) {
    if (delta != 0) step(delta < 0 ? -1 : 1);
    return true;
  }
  // A touchpad gesture sends many small scrolls: it turns one page at most.
  touchpadIdle_.disconnect();
  if (event->is_stop) {
    touchpadScroll_ = 0;
    touchpadTurned_ = false;
    return true;
  }
  touchpadScroll_ += delta;
  if (!touchpadTurned_ && std::abs(touchpadScroll_) >= kTouchpadTurn) {
    touchpadTurned_ = true;
    step(touchpadScroll_ < 0 ? -1 : 1);
  }
  touchpadIdle_ = lifetime_.timeout(kTouchpadQuietMs, [this] {
    touchpadScroll_ = 0;
    touchpadTurned_ = false;
  });
  return true;
}

void CalendarGridPage::on_map() {
  Gtk::Fixed::on_map();
  focusVisible_.disconnect();
  if (auto* window = dynamic_cast<Gtk::Window*>(get_toplevel())) {
    focusVisible_ = window->property_focus_visible().signal_changed().connect([this] { updateFocusMark(); });
  }
  updateFocusMark();
}

void CalendarGridPage::on_unmap() {
  focusVisible_.disconnect();
  Gtk::Fixed::on_unmap();
}

bool CalendarGridPage::on_focus_in_event(GdkEventFocus* event) {
  const bool handled = Gtk::Fixed::on_focus_in_event(event);
  updateFocusMark();
  return handled;
}

bool CalendarGridPage::on_focus_out_event(GdkEventFocus* event) {
  const bool handled = Gtk::Fixed::on_focus_out_event(event);
  updateFocusMark();
  return handled;
}

void CalendarGridPage::updateFocusMark() {
  const auto* window = dynamic_cast<const Gtk::Window*>(get_toplevel());
  const bool marked = has_focus() && window != nullptr && window->get_focus_visible();
  for (std::size_t i = 0; i < slots_.size(); ++i) {
    if (slots_[i] != nullptr) slots_[i]->setFocusDay(focusDay_, marked && i == 1);
  }
}

std::string CalendarGridPage::focusDay() const { return slots_[1]->focusDay(); }

void CalendarGridPage::moveFocusDay(int days) {
  finishAnimation();
  const auto from = RecordStamp::parseDayText(slots_[1]->focusDay());
  if (!from) return;  // the page is not loaded yet
  const std::string to = RecordStamp::dayText(std::chrono::year_month_day{std::chrono::sys_days{*from} + std::chrono::days{days}});
  if (!slots_[1]->showsDay(to)) {
    const int before = current_;
    step(days < 0 ? -1 : 1);
    if (current_ == before) return;  // the first or the last page: nowhere to go
  }
  focusDay_ = to;
  g_debug("home grid focus day %s", to.c_str());
  updateFocusMark();
}

void CalendarGridPage::resetFocusDay() {
  focusDay_.clear();
  updateFocusMark();
}

bool CalendarGridPage::openFocusDay() {
  finishAnimation();
  return slots_[1]->openFocusDay();
}

bool CalendarGridPage::on_key_press_event(GdkEventKey* event) {
  const auto mods = event->state & gtk_accelerator_get_default_mod_mask();
  if (mods == 0 && isActivateKey(event->keyval)) {
    openFocusDay();
    return true;
  }
  if (mods == 0) {
    switch (event->keyval) {
      case GDK_KEY_Left:
      case GDK_KEY_KP_Left:
        moveFocusDay(-1);
        return true;
      case GDK_KEY_Right:
      case GDK_KEY_KP_Right:
        moveFocusDay(1);
        return true;
      case GDK_KEY_Up:
      case GDK_KEY_KP_Up:
        moveFocusDay(-7);
        return true;
      case GDK_KEY_Down:
      case GDK_KEY_KP_Down:
        moveFocusDay(7);
        return true;
      default:
        break;
    }
  }
  return Gtk::Fixed::on_key_press_event(event);
}

void CalendarGridPage::onControllerUpdate() {
  // Settings, day items or events changed: the page count and the pages' contents too.
  finishAnimation();
  current_ = std::clamp(current_, 0, controller_->getPageCount() - 1);
  for (std::size_t i = 0; i < slots_.size(); ++i) {
    if (!slotPages_[i]) continue;
    const int offset = *slotPages_[i] - controller_->initialPage();
    if (slots_[i]->monthOffset() == offset) {
      slots_[i]->refresh();
    } else {
      slots_[i]->setMonthOffset(offset);
    }
    pending_[i] = false;
  }
  prepare(true);
}

}  // namespace moravin
