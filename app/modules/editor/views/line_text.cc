/*
 * Paints lines of text as rows of a single widget and seats the shared field as a child over the
 * row being edited. setLines compares the new lines with rows_ and drops the layouts of changed
 * rows; measure then gives each row its top, shown height and full height, which allocation, hit
 * testing and painting read. Rows far down carry estimated heights until an idle turn lays them
 * out, and added rows grow on frame ticks through reveal. Clicks leave through the callbacks in
 * options_ and change no line here.
 */
#include "modules/editor/views/line_text.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "components/button/zq_radio_box.h"
#include "framework/text_editing_controller.h"
#include "init/constants.h"
#include "modules/editor/views/line_text_field.h"
#include "res/theme/theme_css.h"
#include "res/theme/zq_colors.h"

namespace moravin {

namespace {

// In microseconds, the unit of the frame clock's times.
constexpr double kAnimationUs = 400'000;
// Rows starting this far from the top (units) are laid out before the first frame.
constexpr int kExactHeight = 1600;


// What the row's line height adds above and below its text (GTK 3 has no line height).
int extraSpace(const TextStyle& style) {
  // Line height up to 1.45 is taken as what the face already has, so only the excess is split
  // between top and bottom: size 16 at height 1.8 gives 16 * 0.35 / 2 = 2.8, rounded to 3. A
  // smaller or missing height adds nothing.
  const double size = style.fontSize * ThemeCss::textScale();
  return std::max(0, static_cast<int>(std::lround(size * (style.height.value_or(1.45) - 1.45) / 2)));
}

// A sliding row's share of its height: fast first, settling at the end.
double easeOut(double t) { return 1 - std::pow(1 - std::clamp(t, 0.0, 1.0), 3); }

}  // namespace

LineText::LineText(LineTextField& field) : field_(field) {
  set_name("line-text");
  // With a window of its own the widget receives the button events, and their coordinates start at
  // its own corner, as rowAt expects.
  set_has_window(true);
  add_events(Gdk::BUTTON_PRESS_MASK | Gdk::BUTTON_RELEASE_MASK);
}

LineText::~LineText() {
  // The idle handler holds a bare this, so it has to be cut off before the object goes.
  exactIdle_.disconnect();
  // The field is the page's, not the rows'.
  field_.setMoving(true);
  placeField(false);
  field_.setMoving(false);
}

// Completion goes before plain colour: a completed line shows its own colour at half opacity or,
// lacking one, the disable colour. setLines gives the field the same style, so a row keeps its
// colour when editing starts.
TextStyle LineText::rowStyle(const TextStyle& base, const ContentLine::Look& look) {
  TextStyle style = base;
  style.letterSpacing = 0;
  if (look.completed) {
    style.color = look.color ? Color(*look.color).withOpacity(Color(*look.color).opacity() * 0.5)
                             : ZQColors::getColor("disable");
  } else if (look.color) {
    style.color = Color(*look.color);
  }
  return style;
}

// options_ is replaced in any case, so new callbacks take effect, but layouts are dropped only
// when the key differs. A further option that changes the look has to join the key. Numbers and
// check flags are worked out in setLines, so a new event count shows up there.
void LineText::setOptions(Options options) {
  const std::string key =
      fmt::format("{}|{}|{}|{}|{}|{}", options.textStyle.fontSize, options.textStyle.color.value(), options.todoMode,
                  options.showIndex, options.eventCount, ZQColors::getColor("disable").value());
  options_ = std::move(options);
  if (key == optionsKey_) return;
  optionsKey_ = key;
  forgetLayouts();
  queue_resize();
}

// A lineHeight_ of 0 makes estimateHeight measure its sample again. The rows keep their text and
// slide state, and layouts come back when next asked for.
void LineText::forgetLayouts() {
  lineHeight_ = 0;
  for (Row& row : rows_) {
    row.layout.reset();
    row.numberLayout.reset();
    row.layoutWidth = -1;
  }
}

// The caller closes the span. The strike colour is written as six hex digits, so the mask drops
// the top byte of the colour value.
std::string LineText::spanOpen(const ContentLine::Look& look) const {
  const TextStyle style = rowStyle(options_.textStyle, look);
  return fmt::format("<span font=\"{} {:g}px\" foreground=\"{}\"{}>", style.fontFamily,
                     style.fontSize * ThemeCss::textScale(), style.color.toMarkup(),
                     look.completed ? fmt::format(" strikethrough=\"true\" strikethrough_color=\"#{:06X}\"",
                                                  style.color.value() & 0xFFFFFFu)
                                    : "");
}

// Built at first use and kept until setLines or forgetLayouts resets it. The cast is there because
// create_pango_layout is not const, while measuring runs in const size requests.
const Glib::RefPtr<Pango::Layout>& LineText::numberLayoutOf(const Row& row) const {
  if (!row.numberLayout) {
    row.numberLayout = const_cast<LineText*>(this)->create_pango_layout("");
    row.numberLayout->set_markup(spanOpen(row.look) + row.number + "</span>");
  }
  return row.numberLayout;
}

// The box column, then the number's real width and a gap: at scale 1 with boxes and a number 18
// wide, 32 + 18 + 2 = 52. This may build the number's layout, which is why estimateHeight works
// out its own left edge.
int LineText::textLeft(const Row& row) const {
  int left = scaledPx(options_.todoMode ? 32 : 8);
  if (options_.showIndex && !row.number.empty()) {
    left += numberLayoutOf(row)->get_pixel_logical_extents().get_width() + scaledPx(2);
  }
  return left;
}

const Glib::RefPtr<Pango::Layout>& LineText::layoutOf(const Row& row, int width) const {
  // The text keeps 3 units clear at its right.
  const int textWidth = std::max(1, width - textLeft(row) - 3);
  if (!row.layout) {
    row.layout = const_cast<LineText*>(this)->create_pango_layout("");
    row.layout->set_wrap(Pango::WRAP_WORD_CHAR);
    // An empty row keeps the height of one line of text.
    row.layout->set_markup(spanOpen(row.look) +
                           (row.look.text.empty() ? std::string(" ") : Glib::Markup::escape_text(row.look.text).raw()) +
                           "</span>");
    row.layoutWidth = -1;
  }
  // Only the wrapping depends on the width, so a resize keeps the parsed text. rowHeight and
  // scheduleExactHeights compare layoutWidth to tell whether a layout is current, so it must
  // follow each set_width.
  if (row.layoutWidth != textWidth) {
    row.layout->set_width(textWidth * PANGO_SCALE);
    row.layoutWidth = textWidth;
  }
  return row.layout;
}

// The height comes from one of three sources: the field itself on its row, whose margins already
// contain the extra space; the row's layout; or an estimate when the caller accepts one and no
// layout for this width exists. A number taller than the text raises the first two.
int LineText::rowHeight(const Row& row, int width, bool exact) const {
  const int extra = extraSpace(options_.textStyle);
  int height = 0;
  if (row.hostsField && field_.get_parent() == this) {
    int minimum = 0;
    int natural = 0;
    field_.get_preferred_width(minimum, natural);
    field_.get_preferred_height_for_width(std::max(1, width - textLeft(row) - 3), minimum, natural);
    height = natural;
  } else if (!exact && !(row.layout && row.layoutWidth == std::max(1, width - textLeft(row) - 3))) {
    return estimateHeight(row, width);
  } else {
    height = layoutOf(row, width)->get_pixel_logical_extents().get_height() + 2 * extra;
  }
  if (options_.showIndex && !row.number.empty()) {
    height = std::max(height, numberLayoutOf(row)->get_pixel_logical_extents().get_height() + extra);
  }
  return height;
}

int LineText::estimateHeight(const Row& row, int width) const {
  if (lineHeight_ <= 0) {
    // One row of text in the rows' face, and the widest a character of it may be.
    auto sample = const_cast<LineText*>(this)->create_pango_layout("");
    sample->set_markup(spanOpen(ContentLine::Look{}) + "0</span>");
    lineHeight_ = sample->get_pixel_logical_extents().get_height();
    digitWidth_ = sample->get_pixel_logical_extents().get_width();
  }
  // Wide characters (CJK, emoji) take about the font's size; a row wraps once its text
  // needs more than the room beside the box and the number.
  const double size = options_.textStyle.fontSize * ThemeCss::textScale();
  int left = scaledPx(options_.todoMode ? 32 : 8);
  // Counts the number's characters at a digit's width rather than shaping it: "12." at 9 pixels a
  // digit gives 27 plus the gap.
  if (options_.showIndex && !row.number.empty()) left += static_cast<int>(row.number.size()) * digitWidth_ + scaledPx(2);
  const double room = std::max(1, width - left - 3);
  // For 20 characters at size 16 this is 320, which in a room of 150 makes 2.13 and so three
  // lines. Empty text needs 0 and still gets one line.
  const double needed = TextEditingController::charCount(row.look.text) * size;
  const int lines = std::max(1, static_cast<int>(std::ceil(needed / room)));
  return lines * lineHeight_ + 2 * extraSpace(options_.textStyle);
}

int LineText::measure(int width, bool exactAll) const {
  // The rows a first frame may show are laid out; the others take an estimate until an
  // idle turn after that frame lays them out (a day of hundreds of lines would otherwise
  // shape every line before the page first shows).
  const int exactUntil = exactAll ? std::numeric_limits<int>::max() : scaledPx(kExactHeight);
  int top = 0;
  for (const Row& row : rows_) {
    const int full = rowHeight(row, width, top < exactUntil);
    row.top = top;
    // top and height describe what shows now, full what shows after the slide. Halfway,
    // easeOut(0.5) is 0.875, so a full height of 40 shows 35, and the rows below follow because
    // top adds up the shown heights.
    row.height = row.reveal >= 1 ? full : static_cast<int>(std::lround(full * easeOut(row.reveal)));
    row.full = full;
    top += row.height;
  }
  return top;
}

Gtk::SizeRequestMode LineText::get_request_mode_vfunc() const { return Gtk::SIZE_REQUEST_HEIGHT_FOR_WIDTH; }

// Natural equals minimum, so a long line never asks for a wider page; it wraps in whatever width
// is given.
void LineText::get_preferred_width_vfunc(int& minimum, int& natural) const {
  minimum = scaledPx(options_.todoMode ? 32 : 8) + scaledPx(40);
  natural = minimum;
}

void LineText::get_preferred_width_for_height_vfunc(int, int& minimum, int& natural) const {
  get_preferred_width_vfunc(minimum, natural);
}

void LineText::get_preferred_height_for_width_vfunc(int width, int& minimum, int& natural) const {
  minimum = natural = measure(width);
}

void LineText::get_preferred_height_vfunc(int& minimum, int& natural) const {
  int least = 0;
  int unused = 0;
  get_preferred_width_vfunc(least, unused);
  const int width = std::max(get_allocated_width(), least);
  // Asked before any width is known: laying every row out at the least width would shape
  // each of them for a width nobody shows.
  const bool allocated = get_allocated_width() > least;
  minimum = natural = allocated ? measure(width) : measureEstimated(width);
}

// The same sum as measure, but it leaves each row's top, height and full alone and builds no row
// layouts.
int LineText::measureEstimated(int width) const {
  int top = 0;
  for (const Row& row : rows_) {
    const int full = estimateHeight(row, width);
    top += row.reveal >= 1 ? full : static_cast<int>(std::lround(full * easeOut(row.reveal)));
  }
  return top;
}

void LineText::on_size_allocate(Gtk::Allocation& allocation) {
  set_allocation(allocation);
  if (get_realized()) {
    get_window()->move_resize(allocation.get_x(), allocation.get_y(), allocation.get_width(),
                              allocation.get_height());
  }
  const int width = allocation.get_width();
  // Each height request rewrites the rows' places for the width it asked about, so they are
  // measured once more for the width really given.
  measure(width);
  scheduleExactHeights();
  // The parent is checked as well as the row, since the field is shared and may sit in another
  // container by now.
  if (fieldRow_ < 0 || field_.get_parent() != this) return;
  const Row& row = rows_[static_cast<std::size_t>(fieldRow_)];
  const int left = textLeft(row);
  // The sliding row shows the bottom of its content, as the rows' text does.
  Gtk::Allocation place(left, row.top - (row.full - row.height), std::max(1, width - left - 3), row.full);
  field_.size_allocate(place);
}

// Does nothing while a turn is already waiting. The field's row is left out because its height
// comes from the field, not from a layout.
void LineText::scheduleExactHeights() {
  if (exactIdle_.connected()) return;
  const int width = get_allocated_width();
  const bool estimated = std::any_of(rows_.begin(), rows_.end(), [&](const Row& row) {
    return !row.hostsField && !(row.layout && row.layoutWidth == std::max(1, width - textLeft(row) - 3));
  });
  if (!estimated) return;
  // After the frame: the rows below the first screen get their real heights.
  exactIdle_ = Glib::signal_idle().connect(
      [this] {
        // Read again here, as the width may have changed since the turn was scheduled.
        const int width = get_allocated_width();
        std::vector<int> before;
        before.reserve(rows_.size());
        for (const Row& row : rows_) before.push_back(row.full);
        measure(width, true);
        // A resize is asked for only when some real height differs from what was used before. The
        // allocation that follows finds the layouts current and schedules no further turn, which
        // ends the cycle.
        for (std::size_t i = 0; i < rows_.size(); ++i) {
          if (rows_[i].full != before[i]) {
            queue_resize();
            break;
          }
        }
        return false;
      },
      Glib::PRIORITY_DEFAULT_IDLE);
}

// Ranges are half open: with rows at 0 to 40 and 40 to 80, a y of 40 hits the second. A row still
// at height 0 cannot be hit, and a y below the last row gives -1.
int LineText::rowAt(double y) const {
  for (std::size_t i = 0; i < rows_.size(); ++i) {
    if (y >= rows_[i].top && y < rows_[i].top + rows_[i].height) return static_cast<int>(i);
  }
  return -1;
}

std::optional<LineText::RowPlace> LineText::rowPlace(int index) const {
  if (index < 0 || index >= static_cast<int>(rows_.size())) return std::nullopt;
  const Row& row = rows_[static_cast<std::size_t>(index)];
  const int extra = extraSpace(options_.textStyle);
  const double size = options_.textStyle.fontSize * ThemeCss::textScale();
  const double box = size + 4 * ThemeCss::textScale();
  RowPlace place;
  place.row = Gdk::Rectangle(0, row.top, get_allocated_width(), row.height);
  place.checkX = scaledPx(options_.todoMode ? 32 : 8) / 2.0;
  // On the middle of the first line of text.
  place.checkY = row.top - (row.full - row.height) + extra + std::max(0.0, (size * 1.45 - box) / 2) + box / 2;
  place.textX = textLeft(row);
  return place;
}

bool LineText::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
  double x1 = 0;
  double y1 = 0;
  double x2 = 0;
  double y2 = 0;
  cr->get_clip_extents(x1, y1, x2, y2);
  const int width = get_allocated_width();
  const int extra = extraSpace(options_.textStyle);
  const double box = options_.textStyle.fontSize * ThemeCss::textScale() + 4 * ThemeCss::textScale();
  for (std::size_t i = 0; i < rows_.size(); ++i) {
    const Row& row = rows_[i];
    // Rows are in order of top, so those above the exposed part are skipped and the first one
    // below it ends the loop.
    if (row.top + row.height <= y1 || row.height <= 0) continue;
    if (row.top >= y2) break;
    cr->save();
    cr->begin_new_path();
    cr->rectangle(0, row.top, width, row.height);
    cr->clip();
    const auto place = rowPlace(static_cast<int>(i));
    // A sliding row with 35 of its 40 showing starts its content 5 above its top; the clip cuts
    // that part off.
    const double top = row.top - (row.full - row.height);
    if (row.hasCheck) {
      const double scale = static_cast<int>(i) == pulseRow_ ? ZQRadioBox::scaleAt(pulse_) : ZQRadioBox::scaleAt(1);
      ZQRadioBox::paint(cr, place->checkX, place->checkY, box, scale, row.look.completed);
      cr->begin_new_path();
    }
    if (options_.showIndex && !row.number.empty()) {
      cr->move_to(scaledPx(options_.todoMode ? 32 : 8), top + extra);
      numberLayoutOf(row)->show_in_cairo_context(cr);
    }
    // A row marked for the field is still painted while the field sits elsewhere, so its text does
    // not vanish.
    if (!row.hostsField || field_.get_parent() != this) {
      cr->move_to(place->textX, top + extra);
      layoutOf(row, width)->show_in_cairo_context(cr);
      // A row shown before its real height was known (scrolled to at once) is sized again.
      if (rowHeight(row, width, true) != row.full) const_cast<LineText*>(this)->queue_resize();
    }
    cr->restore();
  }
  // The line field, over its row.
  return Gtk::Fixed::on_draw(cr);
}

bool LineText::on_button_press_event(GdkEventButton* event) {
  // GDK reports a double click as a second press followed by GDK_2BUTTON_PRESS, which clears the
  // pressed box here, so a quick double click on a box toggles it once.
  pressedCheck_ = -1;
  if (event->type != GDK_BUTTON_PRESS || event->button != GDK_BUTTON_PRIMARY) return false;
  const int index = rowAt(event->y);
  if (index < 0) return false;
  const Row& row = rows_[static_cast<std::size_t>(index)];
  const auto place = rowPlace(index);
  if (row.hasCheck) {
    // The box's square and a little around it, as the box widget took.
    const double reach = (options_.textStyle.fontSize + 4) * ThemeCss::textScale() / 2 + 4;
    // At size 16 and scale 1 the reach is 20 / 2 + 4 = 14 from the centre in each direction.
    if (std::abs(event->x - place->checkX) <= reach && std::abs(event->y - place->checkY) <= reach) {
      pressedCheck_ = index;
      return true;
    }
  }
  // Takes the press over painted text, where the release will report a tap. The field's own row
  // and the space left of the text let it pass on.
  return !row.hostsField && event->x >= place->textX;
}

bool LineText::on_button_release_event(GdkEventButton* event) {
  if (event->button != GDK_BUTTON_PRIMARY) return false;
  const int pressed = pressedCheck_;
  pressedCheck_ = -1;
  const int index = rowAt(event->y);
  if (index < 0) return false;
  const Row& row = rows_[static_cast<std::size_t>(index)];
  if (pressed >= 0) {
    // Let go over another row, the press toggles nothing, but the release still counts as handled.
    if (pressed != index) return true;
    pulseRow_ = index;
    pulse_ = 0;
    // Zero makes the next tick take its own time as the start, so a click during a running pulse
    // restarts it on the same callback.
    pulseStart_ = 0;
    if (pulseTick_ == 0) pulseTick_ = add_tick_callback(sigc::mem_fun(*this, &LineText::onPulseTick));
    // Comes last because the callback may lead to setLines, which can resize rows_ and leave row
    // dangling.
    if (options_.onToggle) options_.onToggle(index, !row.look.completed);
    return true;
  }
  const auto place = rowPlace(index);
  if (row.hostsField || event->x < place->textX) return false;
  const int offset = offsetAt(index, event->x - place->textX, event->y - (row.top - (row.full - row.height)));
  if (options_.onTap) options_.onTap(index, std::max(offset, 0));
  return true;
}

// Frame times are divided by 1000 to match kPulseMs. Returning false removes the callback, so
// pulseTick_ is cleared for the next click to add a new one.
bool LineText::onPulseTick(const Glib::RefPtr<Gdk::FrameClock>& clock) {
  const gint64 now = clock->get_frame_time();
  if (pulseStart_ == 0) pulseStart_ = now;
  pulse_ = std::min(1.0, static_cast<double>(now - pulseStart_) / 1000.0 / ZQRadioBox::kPulseMs);
  queue_draw();
  if (pulse_ < 1) return true;
  pulseRow_ = -1;
  pulseTick_ = 0;
  return false;
}

bool LineText::onRevealTick(const Glib::RefPtr<Gdk::FrameClock>& clock) {
  const gint64 now = clock->get_frame_time();
  if (revealStart_ == 0) revealStart_ = now;
  // Measured from the previous tick, not from the start of the slide, so rows that join later run
  // their own course. A frame of 16 ms adds 0.04, which takes a row from 0 to 1 in 25 frames.
  const double step = static_cast<double>(now - revealStart_) / kAnimationUs;
  revealStart_ = now;
  bool sliding = false;
  for (Row& row : rows_) {
    if (row.reveal >= 1) continue;
    row.reveal = std::min(1.0, row.reveal + step);
    sliding = sliding || row.reveal < 1;
  }
  queue_resize();
  if (sliding) return true;
  revealTick_ = 0;
  return false;
}

void LineText::on_style_updated() {
  Gtk::Fixed::on_style_updated();
  forgetLayouts();
  queue_resize();
}

void LineText::placeField(bool editing) {
  Gtk::Container* parent = field_.get_parent();
  if (!editing) {
    if (parent == this) remove(field_);
    return;
  }
  if (parent == this) return;
  if (parent != nullptr) parent->remove(field_);
  // The position does not matter, as on_size_allocate places the field over its row.
  put(field_, 0, 0);
  field_.show();
}

void LineText::setLines(const std::vector<ContentLine>& lines, int focusIndex, bool editing) {
  // The field may leave one row for another: its focus goes with it, unreported.
  const bool hadFocus = field_.has_focus();
  field_.setMoving(true);
  const std::size_t before = rows_.size();
  // The first rows shown, and rows added to an unseen page, do not slide in.
  const bool growing = before != 0 && get_mapped();
  rows_.resize(lines.size());
  bool sliding = false;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    Row& row = rows_[i];
    const ContentLine::Look& look = lines[i].look;
    // Empty lines are counted but show no number: after two events the first line is "3.", and if
    // the second line is empty the third is still "5.".
    std::string number =
        options_.showIndex && !look.text.empty() ? std::to_string(i + options_.eventCount + 1) + "." : std::string();
    // Rows are matched by position. An edit within one line renews that row alone, while a line
    // inserted higher up renews the rows whose content shifts, and the row that slides in is the
    // last one.
    if (row.look != look || row.number != number || i >= before) {
      row.look = look;
      row.number = std::move(number);
      row.layout.reset();
      row.numberLayout.reset();
      row.layoutWidth = -1;
    }
    row.hasCheck = options_.todoMode && !look.text.empty();
    row.hostsField = editing && static_cast<int>(i) == focusIndex;
    if (i >= before) row.reveal = growing ? 0 : 1;
    sliding = sliding || row.reveal < 1;
  }
  // Not editing, or an index outside the lines, gives -1, and placeField then takes the field out.
  fieldRow_ = editing && focusIndex >= 0 && focusIndex < static_cast<int>(lines.size()) ? focusIndex : -1;
  if (pulseRow_ >= static_cast<int>(rows_.size())) pulseRow_ = -1;
  if (fieldRow_ >= 0) {
    const int extra = extraSpace(options_.textStyle);
    const ContentLine::Look& look = rows_[static_cast<std::size_t>(fieldRow_)].look;
    // The field gets the space painted rows have above and below, so the text does not jump when
    // editing begins.
    field_.set_top_margin(extra);
    field_.set_bottom_margin(extra);
    field_.setLook({rowStyle(options_.textStyle, look), look.completed});
  }
  placeField(fieldRow_ >= 0);
  if (sliding && revealTick_ == 0) {
    revealStart_ = 0;
    revealTick_ = add_tick_callback(sigc::mem_fun(*this, &LineText::onRevealTick));
  }
  queue_resize();
  queue_draw();
  // Leaving its old row cost the field the focus, so it is given back before setMoving(false) ends
  // the move.
  if (hadFocus && field_.get_parent() != nullptr && !field_.has_focus()) field_.grab_focus();
  field_.setMoving(false);
}

std::vector<LineText::RowView> LineText::rowViews() const {
  std::vector<RowView> out;
  out.reserve(rows_.size());
  for (const Row& row : rows_) {
    RowView view;
    view.number = options_.showIndex ? row.number : std::string();
    view.hasCheck = row.hasCheck;
    view.checked = row.look.completed;
    view.hostsField = row.hostsField;
    view.text = row.look.text;
    out.push_back(std::move(view));
  }
  return out;
}

int LineText::offsetAt(int index, double x, double y) const {
  if (index < 0 || index >= static_cast<int>(rows_.size())) return -1;
  const Row& row = rows_[static_cast<std::size_t>(index)];
  if (row.hostsField) return -1;
  // The layout of an empty row holds one space that is not in the text, so Pango is not asked.
  if (row.look.text.empty()) return 0;
  const auto& layout = layoutOf(row, std::max(get_allocated_width(), 1));
  const double below = y - extraSpace(options_.textStyle);
  int byte = 0;
  int trailing = 0;
  layout->xy_to_index(static_cast<int>(x * PANGO_SCALE), static_cast<int>(below * PANGO_SCALE), byte, trailing);
  const std::string shown = layout->get_text().raw();
  // Pango answers in bytes and callers need characters. A click on the right half of the a in "éa"
  // gives byte 2 and trailing 1; the two bytes before it are one character, so the offset is 2.
  // The result is capped at the text's length.
  return std::min(TextEditingController::charCount(std::string_view(shown).substr(0, static_cast<std::size_t>(byte))) +
                      trailing,
                  TextEditingController::charCount(row.look.text));
}

}  // namespace moravin
