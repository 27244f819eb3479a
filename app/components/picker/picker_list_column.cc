/*
 * Draws a column of rows around a fractional position held by model_ and moves that position by
 * wheel, drag, click or key. Wheel notches, clicks, drag releases and most key steps go through
 * animateToPosition(), whose last frame calls settle(); settle() snaps to a whole row and calls
 * onChanged when that row differs from reported_. jumpTo() and setRowCount() update reported_
 * themselves and so stay silent. Drawing goes from row to text to layout through two caches.
 */
#include "components/picker/picker_list_column.h"

#include <gdk/gdkkeysyms.h>
#include <glibmm/main.h>
#include <sigc++/adaptors/track_obj.h>

#include <algorithm>
#include <cmath>

#include "components/common/widget_place_log.h"
#include "components/picker/picker_style.h"
#include "framework/ui/dialog_host.h"
#include "res/theme/theme_service.h"
#include "res/theme/zq_colors.h"
#include "res/theme/zq_text_styles.h"

namespace moravin {

namespace {

constexpr double kAnimMs = 150;
constexpr double kDragThreshold = 4;
// Each cache is emptied whole once it is past this size, just before an insert, so it can hold up
// to 513 entries.
constexpr std::size_t kLayoutCacheMax = 512;  // a year column has 200 texts

// Slow at both ends and continuous in the middle: 0.25 gives 0.125, 0.5 gives 0.5 and 0.75 gives
// 0.875.
double easeInOut(double t) { return t < 0.5 ? 2 * t * t : 1 - std::pow(-2 * t + 2, 2) / 2; }

void source(const Cairo::RefPtr<Cairo::Context>& cr, Color c) {
  cr->set_source_rgba(c.red() / 255.0, c.green() / 255.0, c.blue() / 255.0, c.opacity());
}

}  // namespace

PickerListColumn::PickerListColumn(int rowCount, bool looping, int initialRow, std::function<std::string(int)> rowText,
                                   Align align, Kind kind)
    : model_(rowCount, looping, initialRow),
      kind_(kind),
      geometry_(kind == Kind::wheel ? WheelGeometry::cylinder(kWheelRowHeight, kWheelDiameterRatio, kWheelSqueeze)
                                    : WheelGeometry::flat(kRowHeight)),
      rowText_(std::move(rowText)),
      align_(align) {
  PickerStyle::ensureInstalled();
  // The starting row counts as reported, so settling on it again calls nothing.
  reported_ = model_.centredIndex();
  set_can_focus(true);
  get_style_context()->add_class("moravin-picker-column");
  WidgetPlaceLog::follow(*this, "picker column");
  add_events(Gdk::SCROLL_MASK | Gdk::SMOOTH_SCROLL_MASK | Gdk::BUTTON_PRESS_MASK | Gdk::BUTTON_RELEASE_MASK |
             Gdk::POINTER_MOTION_MASK | Gdk::KEY_PRESS_MASK);
  set_size_request(40, kind == Kind::wheel ? 5 * kWheelRowHeight : 3 * kRowHeight);
}

void PickerListColumn::setCurrentRow(int row) {
  if (currentRow_ == row) return;
  currentRow_ = row;
  queue_draw();
}

void PickerListColumn::setRowCount(int rowCount) {
  if (rowCount == model_.rowCount()) return;
  stopAnimation();
  model_.setRowCount(rowCount);
  // Only the row texts go: layouts are keyed by text, not by row, and stay valid.
  texts_.clear();
  reported_ = model_.centredIndex();
  queue_draw();
}

void PickerListColumn::setRowText(std::function<std::string(int)> rowText) {
  rowText_ = std::move(rowText);
  texts_.clear();
  queue_draw();
}

void PickerListColumn::refreshRowTexts() {
  texts_.clear();
  queue_draw();
}

// Moves without calling onChanged, because the new row is marked as reported at once.
void PickerListColumn::jumpTo(int row) {
  stopAnimation();
  model_.jumpTo(row);
  reported_ = model_.centredIndex();
  queue_draw();
}

void PickerListColumn::animateTo(int row) { animateToPosition(model_.targetFor(row)); }

void PickerListColumn::step(bool forward) {
  const int target = ListColumnModel::stepTarget(model_.centredIndex(), model_.rowCount(), forward);
  // A plain column wraps by a jump; a looping one moves a single row either way.
  if (!model_.looping() && std::abs(target - model_.centredIndex()) > 1) {
    jumpTo(target);
    queue_draw();
    // jumpTo() has just marked the target as reported, which would make settle() return early; -1
    // is no row, so the wrap is reported like any other step.
    reported_ = -1;
    settle();
    return;
  }
  animateTo(target);
}

// Replaces a running animation, starting from wherever the column is now. A column that is not
// mapped gets no frames to animate with, so it takes the target and settles within this call.
void PickerListColumn::animateToPosition(double target) {
  stopAnimation();
  animFrom_ = model_.position();
  animTo_ = target;
  animStart_ = 0;
  if (!get_realized() || !get_mapped()) {
    model_.setPosition(target);
    settle();
    return;
  }
  tick_ = add_tick_callback([this](const Glib::RefPtr<Gdk::FrameClock>& clock) {
    // Zero means that no frame has come yet: the clock starts with the first frame, so a delay
    // before it does not eat into the movement. Frame times are in microseconds; 75000 of them are
    // 75 ms, which gives t = 0.5.
    if (animStart_ == 0) animStart_ = clock->get_frame_time();
    const double t = std::clamp((clock->get_frame_time() - animStart_) / 1000.0 / kAnimMs, 0.0, 1.0);
    model_.setPosition(animFrom_ + (animTo_ - animFrom_) * easeInOut(t));
    queue_draw();
    if (t < 1.0) return true;
    // Cleared before settle(), because onChanged may start a new animation whose id must not be
    // overwritten. Returning false then removes this callback.
    tick_ = 0;
    settle();
    return false;
  });
}

void PickerListColumn::stopAnimation() {
  if (tick_ != 0) {
    remove_tick_callback(tick_);
    tick_ = 0;
  }
}

void PickerListColumn::on_unrealize() {
  stopAnimation();
  Gtk::DrawingArea::on_unrealize();
}

void PickerListColumn::settle() {
  model_.setPosition(model_.snapTarget());
  queue_draw();
  const int index = model_.centredIndex();
  if (index == reported_) return;
  // Stored before the call, so a handler that moves the column again compares against the row it
  // was just told of.
  reported_ = index;
  // End-to-end runs confirm a picker only after its columns came to rest (debug level).
  g_debug("picker column settled on %d", index);
  if (onChanged) onChanged(index);
}

// The reference holds until texts_ is next cleared, which a later textOf() for another row can do,
// so use it at once or copy it.
const std::string& PickerListColumn::textOf(int row) {
  if (auto it = texts_.find(row); it != texts_.end()) return it->second;
  if (texts_.size() > kLayoutCacheMax) texts_.clear();
  return texts_.emplace(row, rowText_ ? rowText_(row) : std::to_string(row)).first->second;
}

Glib::RefPtr<Pango::Layout> PickerListColumn::layoutFor(const std::string& text, int width) {
  // The width is not part of the key, so a resize drops the layouts. Neither is the colour, which
  // on_draw() sets on the context.
  if (width != layoutWidth_) {
    layouts_.clear();
    layoutWidth_ = width;
  }
  if (auto it = layouts_.find(text); it != layouts_.end()) return it->second;
  if (layouts_.size() > kLayoutCacheMax) layouts_.clear();
  auto layout = create_pango_layout(text);
  const TextStyle style = kind_ == Kind::wheel ? ZQTextStyles::textTitle18() : ZQTextStyles::textBody16();
  Pango::FontDescription font(style.fontFamily);
  font.set_absolute_size((kind_ == Kind::wheel ? 18 : 13) * PANGO_SCALE);
  font.set_weight(static_cast<Pango::Weight>(style.fontWeight));
  layout->set_font_description(font);
  layout->set_ellipsize(Pango::ELLIPSIZE_END);
  layout->set_width(width * PANGO_SCALE);
  layout->set_alignment(align_ == Align::start ? Pango::ALIGN_LEFT : Pango::ALIGN_CENTER);
  layouts_.emplace(text, layout);
  return layout;
}

bool PickerListColumn::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
  const int w = get_allocated_width(), h = get_allocated_height();
  if (has_focus()) {
    // The tint and the common ring of the focused column (drawn by hand: a drawing area
    // gets neither from its style on its own).
    get_style_context()->render_background(cr, 0, 0, w, h);
    get_style_context()->render_focus(cr, 0, 0, w, h);
  }
  const double centreY = h / 2.0;
  // The rows are placed around the nearest whole row: at position 3.3 frac is 0.3, so slot 0 is
  // drawn at offset -0.3 and slot 1 at 0.7. At 3.6 frac is -0.4.
  const double frac = model_.position() - std::round(model_.position());
  const int reach = geometry_.reach(h);
  const bool wheel = kind_ == Kind::wheel;
  const Color current = ZQColors::getColor("bodyText");
  const Color other = ZQColors::getColor("subtitleText");
  const Color wheelText = ThemeService::getInstance().isDarkMode() ? Color(0xFFFFFFFF) : Color(0xDE000000);
  const int inset = align_ == Align::start ? 12 : 4;
  for (int slot = -reach; slot <= reach; ++slot) {
    const int row = model_.rowAtOffset(slot);
    if (row < 0) continue;
    const WheelGeometry::Placement at = geometry_.place(slot - frac, h);
    // Rows turned almost edge-on are skipped before any text is made for them.
    if (!at.visible || at.scale < 0.05) continue;
    auto layout = layoutFor(textOf(row), std::max(1, w - inset - 4));
    int lw = 0, lh = 0;
    layout->get_pixel_size(lw, lh);
    source(cr, wheel ? wheelText : row == currentRow_ ? current : other);
    // The row is drawn about its own centre, flattened by the cylinder's turn.
    cr->save();
    cr->translate(inset, centreY + at.y);
    cr->scale(1, at.scale);
    cr->move_to(0, -lh / 2.0);
    layout->show_in_cairo_context(cr);
    cr->restore();
  }
  return true;
}

bool PickerListColumn::on_scroll_event(GdkEventScroll* e) {
  double dy = 0;
  if (e->direction == GDK_SCROLL_UP) dy = -1;
  if (e->direction == GDK_SCROLL_DOWN) dy = 1;
  if (e->direction == GDK_SCROLL_SMOOTH) {
    // Touchpads send fractions: collected until they make a row.
    scrollAccum_ += e->delta_y;
    // Deltas of 0.4, 0.4 and 0.4 move one row on the third event, and the 0.2 left over is
    // dropped. One large delta also moves a single row.
    if (std::abs(scrollAccum_) < 1) return true;
    dy = scrollAccum_ > 0 ? 1 : -1;
    scrollAccum_ = 0;
  }
  if (dy == 0) return false;
  // A notch during an animation counts from its target, so quick notches add up: on the way from 5
  // to 6, the next one aims at 7. The probe is a copy, which leaves model_ where the new animation
  // must start.
  const double base = tick_ != 0 ? animTo_ : model_.position();
  ListColumnModel probe = model_;
  probe.setPosition(base + dy);
  animateToPosition(probe.snapTarget());
  return true;
}

bool PickerListColumn::on_button_press_event(GdkEventButton* e) {
  if (e->button != 1) return false;
  grab_focus();
  stopAnimation();
  pressed_ = true;
  dragged_ = false;
  pressY_ = lastY_ = e->y;
  lastTime_ = g_get_monotonic_time();
  velocity_ = 0;
  return true;
}

bool PickerListColumn::on_motion_notify_event(GdkEventMotion* e) {
  if (!pressed_) return false;
  // Until the threshold is passed the press may still be a click. lastY_ stays at the press point
  // meanwhile, so the first drag step makes up the whole distance.
  if (!dragged_ && std::abs(e->y - pressY_) < kDragThreshold) return true;
  dragged_ = true;
  // Pulling down brings earlier rows, hence the minus: 20 px down at 40 px per row is -0.5 rows.
  const double rows = -(e->y - lastY_) / geometry_.pixelsPerRow();
  const gint64 now = g_get_monotonic_time();
  // At least one microsecond, so two events with the same time do not divide by zero.
  const double dt = std::max<gint64>(1, now - lastTime_) / 1e6;
  velocity_ = 0.7 * velocity_ + 0.3 * (rows / dt);
  model_.scrollBy(rows);
  lastY_ = e->y;
  lastTime_ = now;
  queue_draw();
  return true;
}

bool PickerListColumn::on_button_release_event(GdkEventButton* e) {
  if (e->button != 1 || !pressed_) return false;
  pressed_ = false;
  if (dragged_) {
    // Kinetic carry: about a fifth of a second of the release speed, snapped to a row.
    animateToPosition(model_.snapTarget(std::clamp(velocity_ * 0.2, -30.0, 30.0)));
    return true;
  }
  // A click on a row moves there; the current value's row takes no click.
  const int slot = slotAt(e->y);
  const int row = model_.rowAtOffset(slot);
  // Counted from the nearest whole row by slot, not by row number, so a looping column goes to the
  // very copy that was clicked.
  if (slot != 0 && row >= 0 && row != currentRow_) animateToPosition(std::round(model_.position()) + slot);
  return true;
}

int PickerListColumn::slotAt(double y) const {
  const double offset = geometry_.offsetAt(y - get_allocated_height() / 2.0, get_allocated_height());
  // Rounds to the nearest slot, halves upwards: -1.25 gives -1 and 0.5 gives 1.
  return static_cast<int>(std::floor(offset + 0.5));
}

bool PickerListColumn::on_key_press_event(GdkEventKey* e) {
  switch (e->keyval) {
    case GDK_KEY_Up:
      step(false);
      return true;
    case GDK_KEY_Down:
      step(true);
      return true;
    case GDK_KEY_Return:
    case GDK_KEY_KP_Enter:
    case GDK_KEY_ISO_Enter:
      // Without an action Enter is left unhandled and can reach the parent widgets.
      if (!onActivate) return false;
      // A step still moving ends where it was going, so the row shown is the one taken.
      if (animating()) {
        stopAnimation();
        model_.setPosition(animTo_);
        settle();
      }
      // Owners apply a settled row on an idle: the action comes after that.
      Glib::signal_idle().connect_once(sigc::track_obj([this] {
        // track_obj drops the call if the column is destroyed first. A larger number is a lower
        // priority in GLib, so idles of default priority that are already waiting run before this
        // one.
        if (onActivate) onActivate();
      }, *this), Glib::PRIORITY_DEFAULT_IDLE + 10);
      return true;
    case GDK_KEY_Left:
    case GDK_KEY_Right:
      // As Tab and Shift+Tab: inside the open flyout, never out to the page under it.
      DialogHost::moveFocus(*this, e->keyval == GDK_KEY_Right ? Gtk::DIR_TAB_FORWARD : Gtk::DIR_TAB_BACKWARD);
      return true;
    default:
      return Gtk::DrawingArea::on_key_press_event(e);
  }
}

}  // namespace moravin
