/*
 * Lays the note cards out in columns, draws them and turns clicks, long presses and keys into the
 * caller's actions. setNotes() drops the layout; the next size request, allocation, draw or key
 * press builds it again through ensureLayout(), which places cards as far down as the view shows,
 * and idle turns place the rest. cards() may thus hold just the first part of the notes, and
 * keyCard_, an index into the whole list, can lie beyond it until placeThroughKeyCard() catches
 * up.
 */
#include "modules/note/views/note_grid.h"

#include <gdk/gdkkeysyms.h>
#include <gdkmm/general.h>
#include <gtkmm/adjustment.h>
#include <gtkmm/scrollable.h>

#include <algorithm>
#include <cmath>

#include "components/common/activate_key.h"
#include "components/common/focus_ring.h"
#include "components/common/scroll_reveal.h"
#include "init/constants.h"
#include "res/language/language_service.h"
#include "res/theme/gtk/zq_image_loader.h"
#include "res/theme/theme_css.h"
#include "res/theme/zq_colors.h"
#include "res/theme/zq_images.h"

namespace moravin {

namespace {

constexpr unsigned kWobbleFrameMs = 33;  // about 30 frames a second

}  // namespace

NoteGrid::NoteGrid(Actions actions) : actions_(std::move(actions)) {
  set_name("note-grid");
  add_events(Gdk::BUTTON_PRESS_MASK | Gdk::BUTTON_RELEASE_MASK | Gdk::TOUCH_MASK | Gdk::KEY_PRESS_MASK |
             Gdk::FOCUS_CHANGE_MASK);
  press_ = Gtk::GestureMultiPress::create(*this);
  // held_ swallows the release that ends a long press. Otherwise it would count as a click too,
  // and once the long press has turned on the edit mode it could hit a cross.
  press_->signal_released().connect([this](int, double x, double y) {
    if (held_) {
      held_ = false;
      return;
    }
    clickAt(x, y);
  });
  hold_ = Gtk::GestureLongPress::create(*this);
  hold_->signal_pressed().connect([this](double x, double y) {
    held_ = true;
    longPressAt(x, y);
  });
}

NoteItem::Metrics NoteGrid::metrics() const {
  return {.unit = scaleFactor, .textScale = ThemeCss::textScale(), .textSize = textSize_};
}

void NoteGrid::setNotes(std::vector<std::shared_ptr<NoteTable>> notes, int columns, int textSize, bool editMode) {
  // The keyboard's card follows its note when the list comes back in another order (a
  // saved note moves to the top): the next Enter or Delete acts on the note the ring was on.
  std::optional<std::string> keyedId;
  // Has to be read before notes_ is replaced. A note that was at index 3 and is now at 0 takes the
  // ring to 0. If the note is gone the index stays, capped to the list: 4 becomes 3 when four
  // notes are left.
  if (keyCard_ && *keyCard_ < notes_.size()) keyedId = notes_[*keyCard_]->nt_unique_id;
  notes_ = std::move(notes);
  columns_ = std::max(1, columns);
  textSize_ = textSize;
  editMode_ = editMode;
  // Tab passes over an empty grid; the keyboard's card stays at its place in the list.
  set_can_focus(!notes_.empty());
  if (notes_.empty()) {
    keyCard_.reset();
  } else if (keyCard_) {
    const auto same = std::find_if(notes_.begin(), notes_.end(),
                                   [&](const auto& note) { return keyedId && note->nt_unique_id == *keyedId; });
    keyCard_ = same != notes_.end() ? static_cast<std::size_t>(same - notes_.begin())
                                    : std::min(*keyCard_, notes_.size() - 1);
  }
  // The cards were made for the old notes, columns and text size. Pending idle turns end with
  // them; the next allocation or draw starts new ones.
  masonry_.reset();
  rest_.disconnect();
  crosses_.clear();  // the theme may have changed
  // A reload during edit mode keeps the running timer instead of adding a second one.
  if (editMode_ && !wobble_.connected()) {
    wobble_ = lifetime_.interval(kWobbleFrameMs, [this] {
      queue_draw();
      return true;
    });
  } else if (!editMode_) {
    wobble_.disconnect();
  }
  queue_resize();
  queue_draw();
}

std::vector<NoteGrid::Placed> NoteGrid::layout(const std::vector<std::shared_ptr<NoteTable>>& notes, double width,
                                               int columns, const NoteItem::Metrics& metrics, const AppLocale& locale,
                                               NoteItemCache& cache, double* height) {
  NoteMasonry masonry(notes, width, columns, NoteItem::Style::current(metrics, locale));
  masonry.placeMore(notes.size(), cache);
  if (height != nullptr) *height = masonry.height();
  return masonry.placed();
}

const std::vector<NoteGrid::Placed>& NoteGrid::cards() const {
  static const std::vector<Placed> kNone;
  return masonry_ ? masonry_->placed() : kNone;
}

double NoteGrid::shownBottom() const {
  // Down to where the scrolled view shows (so a reload keeps the scroll position), at
  // least a window's height.
  double bottom = 0;
  // Scrolled to 900 with a page of 600, in a window 800 high, the result is 1500. When neither the
  // window nor the adjustment gives a height, 1200 units are assumed.
  if (const auto* top = get_toplevel(); top != nullptr) bottom = top->get_allocated_height();
  if (const auto* view = dynamic_cast<const Gtk::Scrollable*>(get_parent()); view != nullptr) {
    if (const auto adjustment = view->get_vadjustment()) {
      bottom = std::max(bottom, adjustment->get_value() + adjustment->get_page_size());
    }
  }
  return bottom > 0 ? bottom : 1200 * scaleFactor;
}

// Const because GTK's const size requests call it, so the layout is filled on demand. Another
// width starts the layout anew; at the same width cards are added when the view reaches further
// down than before.
void NoteGrid::ensureLayout(int width) const {
  if (width <= 0) return;
  if (!masonry_ || masonry_->width() != width) {
    masonry_.emplace(notes_, width, columns_,
                     NoteItem::Style::current(metrics(), LanguageService::getInstance().getLocale()));
  }
  masonry_->placeUntil(shownBottom(), cache_);
}

void NoteGrid::placeThroughKeyCard() {
  if (!masonry_ || !keyCard_ || *keyCard_ < masonry_->placed().size()) return;
  // With 25 cards placed and the key card at 40, this places 16 more, so that index 40 exists.
  masonry_->placeMore(*keyCard_ + 1 - masonry_->placed().size(), cache_);
  queue_resize();
}

void NoteGrid::placeRestLater() {
  // One idle source runs at a time. Each turn places up to kCardsPerTurn cards and asks for a
  // resize, and the source ends once the list is placed or the layout is gone.
  if (!masonry_ || masonry_->done() || rest_.connected()) return;
  // Below the resize and redraw priorities: the first screen shows before the rest is placed.
  rest_ = Glib::signal_idle().connect(
      [this] {
        if (!masonry_) return false;
        masonry_->placeMore(kCardsPerTurn, cache_);
        queue_resize();
        return !masonry_->done();
      },
      Glib::PRIORITY_DEFAULT_IDLE);
  lifetime_.add(rest_);
}

Gtk::SizeRequestMode NoteGrid::get_request_mode_vfunc() const { return Gtk::SIZE_REQUEST_HEIGHT_FOR_WIDTH; }

void NoteGrid::get_preferred_height_for_width_vfunc(int width, int& minimum, int& natural) const {
  ensureLayout(width);
  // Covers the cards placed so far, so the height may grow with each idle turn until the list is
  // complete.
  minimum = natural = masonry_ ? static_cast<int>(std::ceil(masonry_->height())) : 0;
}

void NoteGrid::get_preferred_height_vfunc(int& minimum, int& natural) const {
  // No width is known here to lay out for, so the present layout answers, or 0 without one.
  minimum = natural = masonry_ ? static_cast<int>(std::ceil(masonry_->height())) : 0;
}

void NoteGrid::on_size_allocate(Gtk::Allocation& allocation) {
  Gtk::DrawingArea::on_size_allocate(allocation);
  ensureLayout(allocation.get_width());
  placeRestLater();
}

void NoteGrid::logFirstCard() {
  int x = 0, y = 0;
  Gtk::Widget* top = get_toplevel();
  if (cards().empty() || top == nullptr || !translate_coordinates(*top, 0, 0, x, y)) return;
  const Placed& first = cards().front();
  const auto cross = first.item->crossRect(first.x, first.y);
  g_debug("note card at %d %d cross at %d %d", x + static_cast<int>(first.x + first.item->width() / 2),
          y + static_cast<int>(first.y + first.item->height() / 2), x + static_cast<int>(cross.x + cross.width / 2),
          y + static_cast<int>(cross.y + cross.height / 2));
}

bool NoteGrid::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
  ensureLayout(get_allocated_width());
  placeRestLater();
  double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  cr->get_clip_extents(x1, y1, x2, y2);
  // The monotonic clock counts microseconds, hence the division to seconds. The angle follows the
  // time and not a count of frames, so a late frame does not slow the swing.
  const double phase = 2 * M_PI * kWobbleHz * static_cast<double>(g_get_monotonic_time()) / 1e6;
  const double reach = NoteItem::kCrossSize * scaleFactor;
  const auto& placed = cards();
  for (std::size_t i = 0; i < placed.size(); ++i) {
    const Placed& card = placed[i];
    // Skips cards outside the area being redrawn. The reach leaves room for a cross or a swinging
    // corner that stands out over the card's edge.
    if (card.y + card.item->height() + reach < y1 || card.y - reach > y2) continue;
    // Neighbouring cards swing against each other.
    const double angle = editMode_ ? kWobble * std::sin(phase + (i % 2 == 0 ? 0 : M_PI)) : 0;
    card.item->draw(cr->cobj(), card.x, card.y, angle);
    if (editMode_) {
      const auto r = card.item->crossRect(card.x, card.y);
      const auto cross = crossIn(card.item->textColor().value_or(ZQColors::getColor("textPowerful")));
      if (!cross) continue;
      Gdk::Cairo::set_source_pixbuf(cr, cross, r.x, r.y);
      cr->rectangle(r.x, r.y, r.width, r.height);
      cr->fill();
    }
  }
  paintKeyRing(cr);
  return true;
}

void NoteGrid::paintKeyRing(const Cairo::RefPtr<Cairo::Context>& cr) const {
  if (!has_visible_focus() || !keyCard_ || *keyCard_ >= cards().size()) return;
  const Placed& card = cards()[*keyCard_];
  FocusRing::paint(cr, card.x, card.y, card.item->width(), card.item->height(), NoteItem::kRadius * scaleFactor);
}

bool NoteGrid::on_focus_in_event(GdkEventFocus* event) {
  ensureLayout(get_allocated_width());
  placeThroughKeyCard();
  // Without an earlier card the ring starts at the first one. Moving to the card it is already on
  // brings that card into view.
  if (!keyCard_ && !cards().empty()) keyCard_ = 0;
  if (keyCard_ && *keyCard_ < cards().size()) moveKeyCard(*keyCard_);
  queue_draw();
  return Gtk::DrawingArea::on_focus_in_event(event);
}

bool NoteGrid::on_focus_out_event(GdkEventFocus* event) {
  queue_draw();
  return Gtk::DrawingArea::on_focus_out_event(event);
}

std::optional<std::size_t> NoteGrid::cardInColumn(bool down) const {
  const auto& placed = cards();
  if (!keyCard_ || *keyCard_ >= placed.size()) return std::nullopt;
  const Placed& from = placed[*keyCard_];
  std::optional<std::size_t> best;
  // Cards differ in height, so the neighbour in a column is not a fixed number of places away in
  // the list; the nearest one by its top is searched for. From a top of 300, with others at 0, 120
  // and 500, up finds 120 and down finds 500.
  for (std::size_t i = 0; i < placed.size(); ++i) {
    const Placed& c = placed[i];
    // Cards of one column share their left edge.
    if (i == *keyCard_ || std::abs(c.x - from.x) > 1 || (down ? c.y <= from.y : c.y >= from.y)) continue;
    if (!best || (down ? c.y < placed[*best].y : c.y > placed[*best].y)) best = i;
  }
  return best;
}

bool NoteGrid::on_key_press_event(GdkEventKey* event) {
  // A key may come between new notes and the next frame, before they were laid out.
  ensureLayout(get_allocated_width());
  placeThroughKeyCard();
  const auto& placed = cards();
  // The mask drops lock keys such as Caps Lock. With Ctrl, Shift or Alt held, the key goes to the
  // base class.
  const auto mods = event->state & gtk_accelerator_get_default_mod_mask();
  if (mods != 0 || placed.empty()) return Gtk::DrawingArea::on_key_press_event(event);
  const std::size_t at = keyCard_ ? std::min(*keyCard_, placed.size() - 1) : 0;
  if (isActivateKey(event->keyval)) {
    // As a click on the card: nothing in edit mode, where only its cross acts.
    if (!editMode_ && actions_.onTap) actions_.onTap(placed[at].note);
    return true;
  }
  std::optional<std::size_t> to;
  // Left and Right follow the order of the list, not the place on screen, and stop at the ends of
  // the placed cards.
  switch (event->keyval) {
    case GDK_KEY_Left:
    case GDK_KEY_KP_Left:
      to = at > 0 ? at - 1 : at;
      break;
    case GDK_KEY_Right:
    case GDK_KEY_KP_Right:
      to = std::min(at + 1, placed.size() - 1);
      break;
    case GDK_KEY_Up:
    case GDK_KEY_KP_Up:
      to = cardInColumn(false).value_or(at);
      break;
    case GDK_KEY_Down:
    case GDK_KEY_KP_Down:
      to = cardInColumn(true).value_or(at);
      break;
    case GDK_KEY_Home:
    case GDK_KEY_KP_Home:
      to = 0;
      break;
    case GDK_KEY_End:
    case GDK_KEY_KP_End:
      to = placed.size() - 1;
      break;
    case GDK_KEY_Delete:
    case GDK_KEY_KP_Delete:
      // Outside edit mode the key is taken but deletes nothing.
      if (editMode_ && actions_.onDelete) actions_.onDelete(placed[at].note);
      return true;
    default:
      return Gtk::DrawingArea::on_key_press_event(event);
  }
  moveKeyCard(*to);
  return true;
}

void NoteGrid::moveKeyCard(std::size_t index) {
  const auto& placed = cards();
  if (index >= placed.size()) return;
  keyCard_ = index;
  g_debug("note grid key card %zu", index);
  queue_draw();
  // Into the scrolled view, with the cards' margin around it.
  const auto& card = placed[index];
  ScrollReveal::reveal(*this,
                       Gdk::Rectangle(static_cast<int>(std::floor(card.x)), static_cast<int>(std::floor(card.y)),
                                      static_cast<int>(std::ceil(card.item->width())),
                                      static_cast<int>(std::ceil(card.item->height()))),
                       static_cast<int>(std::lround(NoteMasonry::kCardMargin * scaleFactor)));
}

Glib::RefPtr<Gdk::Pixbuf> NoteGrid::crossIn(Color color) {
  // The picture's own dark grey is lost on a dark card: the cross takes the card's text colour.
  auto& cross = crosses_[color.value()];
  // Rendered once per colour and kept until setNotes() clears the pictures. A render that gave
  // nothing is tried again at the next call.
  if (!cross) {
    const int side = static_cast<int>(std::lround(NoteItem::kCrossSize * scaleFactor));
    cross = ZQImageLoader::render(ZQImages::getImgPath("iconClose", ImageFormat::svg), side, side, color);
  }
  return cross;
}

const NoteGrid::Placed* NoteGrid::cardAt(double x, double y) const {
  for (const Placed& card : cards()) {
    // The left and top edges belong to the card, the right and bottom ones do not, so a point on
    // the border of two touching cards matches just one. The pointer leads into the placed list,
    // so it is to be used before more cards are placed.
    if (x >= card.x && x < card.x + card.item->width() && y >= card.y && y < card.y + card.item->height()) return &card;
  }
  return nullptr;
}

void NoteGrid::clickAt(double x, double y) {
  if (editMode_) {
    // The crosses stand over the cards' corners, so they are looked at first.
    for (const Placed& card : cards()) {
      const auto r = card.item->crossRect(card.x, card.y);
      if (x >= r.x && x < r.x + r.width && y >= r.y && y < r.y + r.height) {
        if (actions_.onDelete) actions_.onDelete(card.note);
        return;
      }
    }
    // A click beside the crosses ends here, so no note opens in edit mode.
    return;
  }
  if (const Placed* card = cardAt(x, y); card != nullptr && actions_.onTap) actions_.onTap(card->note);
}

void NoteGrid::longPressAt(double x, double y) {
  if (cardAt(x, y) != nullptr && actions_.onLongPress) actions_.onLongPress();
}

}  // namespace moravin
