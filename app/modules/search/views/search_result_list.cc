/*
 * Draws a long column of cards from two parallel arrays, their heights and the running sums, so
 * the card at an offset is found by binary search. setCards fills the heights with estimates, and
 * each draw replaces those of the cards in view with measured ones before it paints. Wheel, keys
 * and scroll bar only move the adjustment, and its change queues the next draw. Code that changes
 * heights_ must call recomputeTops and then updateAdjustment, or positions and scroll range no
 * longer match the cards.
 */
#include "modules/search/views/search_result_list.h"

#include <gdk/gdkkeysyms.h>

#include <algorithm>

#include <fmt/format.h>

#include "components/common/activate_key.h"
#include "components/common/focus_ring.h"
#include "init/constants.h"

namespace moravin {

namespace {

// Passes over the cards in view when a measured height moves the ones below: each pass
// measures what came into view; the heights settle in one or two in practice.
constexpr int kMaxMeasurePasses = 4;
// Pixels a wheel notch scrolls, times the scale.
constexpr double kWheelStep = 60;

}  // namespace

SearchResultList::SearchResultList()
    : Gtk::Box(Gtk::ORIENTATION_HORIZONTAL),
      adjustment_(Gtk::Adjustment::create(0, 0, 0, 1, 1, 0)),
      bar_(adjustment_, Gtk::ORIENTATION_VERTICAL) {
  set_name("search-result-list");
  canvas_.set_name("search-results");
  // A drawing area gets no input events until their masks are added.
  canvas_.add_events(Gdk::SCROLL_MASK | Gdk::SMOOTH_SCROLL_MASK | Gdk::BUTTON_PRESS_MASK | Gdk::BUTTON_RELEASE_MASK |
                     Gdk::KEY_PRESS_MASK | Gdk::FOCUS_CHANGE_MASK);
  canvas_.signal_draw().connect(sigc::mem_fun(*this, &SearchResultList::draw));
  canvas_.signal_scroll_event().connect(sigc::mem_fun(*this, &SearchResultList::onScroll));
  canvas_.signal_button_press_event().connect(sigc::mem_fun(*this, &SearchResultList::onPress));
  canvas_.signal_button_release_event().connect(sigc::mem_fun(*this, &SearchResultList::onRelease));
  // A new canvas height is a new page size, so the scroll range and the bar follow every
  // allocation.
  canvas_.signal_size_allocate().connect([this](Gtk::Allocation&) { updateAdjustment(); });
  canvas_.signal_key_press_event().connect(sigc::mem_fun(*this, &SearchResultList::onKey));
  canvas_.signal_focus_in_event().connect([this](GdkEventFocus*) {
    // Tabbing back in returns to the card last stood on, or to the first. The false result lets
    // GTK's own focus handling go on.
    if (!cards_.empty()) moveKeyCard(keyCard_.value_or(0));
    return false;
  });
  canvas_.signal_focus_out_event().connect([this](GdkEventFocus*) {
    canvas_.queue_draw();
    return false;
  });
  adjustment_->signal_value_changed().connect([this] { canvas_.queue_draw(); });
  overlay_.add(canvas_);
  bar_.set_halign(Gtk::ALIGN_END);
  // Keeps a show_all() on the page from revealing the bar, whose visibility updateAdjustment
  // decides.
  bar_.set_no_show_all(true);
  overlay_.add_overlay(bar_);
  pack_start(overlay_, Gtk::PACK_EXPAND_WIDGET);
}

void SearchResultList::setCards(std::vector<std::unique_ptr<SearchCard>> cards, bool keepOffset) {
  cards_ = std::move(cards);
  // A press begun on the old cards must not tap the new card that takes its index.
  pressed_.reset();
  // Tab passes over a list without cards; new results start the keyboard at the first.
  canvas_.set_can_focus(!cards_.empty());
  if (cards_.empty()) {
    keyCard_.reset();
  } else if (keyCard_) {
    // With the keyboard on card 7 and only 5 new cards, a kept offset puts it on card 4, the last.
    keyCard_ = keepOffset ? std::min(*keyCard_, cards_.size() - 1) : 0;
  }
  const SearchCard::Style style = SearchCard::Style::current();
  heights_.assign(cards_.size(), 0);
  for (std::size_t i = 0; i < cards_.size(); ++i) heights_[i] = cards_[i]->estimate(style);
  // Estimates hold at any width: the next draw estimates again only at a new width.
  measuredWidth_ = canvas_.get_allocated_width();
  recomputeTops();
  if (!keepOffset) adjustment_->set_value(0);
  // Runs after the sums are renewed, because it clamps a kept offset to the new total: fewer
  // results cannot leave the view past their end.
  updateAdjustment();
  canvas_.queue_draw();
}

void SearchResultList::invalidate() {
  for (auto& card : cards_) card->invalidate();
  // No canvas has this width, so the next draw estimates all heights again before it measures.
  measuredWidth_ = -1;
  canvas_.queue_draw();
}

std::size_t SearchResultList::laidOutCount() const {
  return static_cast<std::size_t>(std::count_if(cards_.begin(), cards_.end(), [](const auto& c) { return c->laidOut(); }));
}

// Heights of 80, 100 and 60 give tops 0, 80 and 180 and a total of 240. Both arrays must have one
// entry per card.
void SearchResultList::recomputeTops() {
  tops_.resize(heights_.size());
  double y = 0;
  for (std::size_t i = 0; i < heights_.size(); ++i) {
    tops_[i] = y;
    y += heights_[i];
  }
  total_ = y;
}

void SearchResultList::updateAdjustment() {
  const double page = std::max(1, canvas_.get_allocated_height());
  // The range is never shorter than a page, so the clamp below has valid bounds. A total of 300 in
  // a page of 500 leaves only offset 0; a total of 1200 allows offsets up to 700.
  const double upper = std::max(total_, page);
  adjustment_->configure(std::clamp(adjustment_->get_value(), 0.0, upper - page), 0, upper, kWheelStep * scaleFactor,
                         page * 0.9, page);
  bar_.set_visible(total_ > page);
}

std::optional<std::size_t> SearchResultList::cardAt(double y) const {
  const double at = y + adjustment_->get_value();
  if (tops_.empty() || at < 0 || at >= total_) return std::nullopt;
  // Finds the first card that starts after the point; the one before it holds the point. With tops
  // 0, 80 and 180, a point at 80 gives card 1. The range check above ensures that there is a card
  // to step back to.
  const auto it = std::upper_bound(tops_.begin(), tops_.end(), at);
  return static_cast<std::size_t>(it - tops_.begin()) - 1;
}

void SearchResultList::measureVisible(double width, const SearchCard::Style& style) {
  if (width != measuredWidth_) {
    // Heights measured at another width no longer hold: estimates again, kept for cards
    // out of view.
    for (std::size_t i = 0; i < cards_.size(); ++i) heights_[i] = cards_[i]->estimate(style);
    measuredWidth_ = width;
    recomputeTops();
  }
  const double viewHeight = canvas_.get_allocated_height();
  for (int pass = 0; pass < kMaxMeasurePasses; ++pass) {
    bool changed = false;
    const double top = adjustment_->get_value();
    auto first = std::upper_bound(tops_.begin(), tops_.end(), top);
    // The last card starting at or above the view's top edge, which is the one that edge cuts
    // through.
    std::size_t i = first == tops_.begin() ? 0 : static_cast<std::size_t>(first - tops_.begin()) - 1;
    // The tops stay as they were at the start of the pass. If a card estimated at 120 measures 80,
    // the cards below move up by 40 and another may come into view, which only the next pass
    // measures.
    for (; i < cards_.size() && tops_[i] < top + viewHeight; ++i) {
      const double h = cards_[i]->heightFor(width, style);
      if (h != heights_[i]) {
        heights_[i] = h;
        changed = true;
      }
    }
    if (!changed) break;
    recomputeTops();
  }
  // The measured total may be smaller and pull the offset back, so draw reads the offset only
  // after this method returns.
  updateAdjustment();
}

bool SearchResultList::draw(const Cairo::RefPtr<Cairo::Context>& cr) {
  if (cards_.empty()) return true;
  const double width = canvas_.get_allocated_width();
  const SearchCard::Style style = SearchCard::Style::current();
  measureVisible(width, style);
  const double top = adjustment_->get_value();
  const double viewHeight = canvas_.get_allocated_height();
  cairo_t* c = cr->cobj();
  std::string shown;
  // Starts at the card under the top edge and stops at the first one below the view. A card that
  // begins 30 pixels above the edge is drawn at -30 and cut by the canvas.
  for (std::optional<std::size_t> i = cardAt(0); i && *i < cards_.size() && tops_[*i] < top + viewHeight; ++*i) {
    cairo_save(c);
    cairo_translate(c, 0, tops_[*i] - top);
    cards_[*i]->paint(c, width, style);
    cairo_restore(c);
    shown += fmt::format(" {}:{}", *i, static_cast<int>(tops_[*i] - top));
  }
  if (keyCard_ && *keyCard_ < cards_.size() && canvas_.has_visible_focus()) {
    // The ring goes round the card itself, inside its slot's half gaps.
    const double sc = scaleFactor;
    const double x = SearchCard::kSideMargin * sc;
    FocusRing::paint(cr, x, tops_[*keyCard_] - top + SearchCard::kGap * sc / 2, std::max(0.0, width - 2 * x),
                     heights_[*keyCard_] - SearchCard::kGap * sc, SearchCard::kRadius * sc);
  }
  logShown(shown);
  return true;
}

void SearchResultList::logShown(const std::string& shown) {
  // Where the cards in view are on the window, for scripts that click them.
  int x = 0;
  int y = 0;
  if (Gtk::Widget* top = canvas_.get_toplevel(); top != nullptr) canvas_.translate_coordinates(*top, 0, 0, x, y);
  std::string line = fmt::format("search cards at {} {} {}:{}", x, y, canvas_.get_allocated_width(), shown);
  // Draws are frequent, so a line is written only when it differs from the last one.
  if (line == lastShown_) return;
  lastShown_ = std::move(line);
  g_debug("%s", lastShown_.c_str());
}

// A changed value queues the redraw through the adjustment's signal; at either limit the value
// stays and nothing is drawn again.
void SearchResultList::scrollBy(double dy) {
  const double max = adjustment_->get_upper() - adjustment_->get_page_size();
  adjustment_->set_value(std::clamp(adjustment_->get_value() + dy, 0.0, std::max(0.0, max)));
}

bool SearchResultList::takeKeyboard() {
  if (cards_.empty()) return false;
  // Set before the focus is taken, because the focus-in handler scrolls to keyCard_ and would
  // otherwise go to the old card first.
  keyCard_ = 0;
  canvas_.grab_focus();
  // No focus-in comes when the canvas already had the focus, so the move is made here as well.
  moveKeyCard(0);
  return canvas_.has_focus();
}

void SearchResultList::moveKeyCard(std::size_t index) {
  if (index >= cards_.size()) return;
  keyCard_ = index;
  g_debug("search key card %zu", index);
  // Heights of cards not drawn yet are estimates: the drawing measures them.
  const double page = adjustment_->get_page_size();
  const double top = tops_[index];
  const double bottom = top + heights_[index];
  if (top < adjustment_->get_value()) {
    scrollBy(top - adjustment_->get_value());
  } else if (bottom > adjustment_->get_value() + page) {
    // A card that fits is moved up until its bottom meets the page's; one taller than the page
    // stops at its top. With top 500, bottom 1200 and a page of 600, min(500, 600) gives offset
    // 500.
    scrollBy(std::min(top, bottom - page) - adjustment_->get_value());
  }
  canvas_.queue_draw();
}

bool SearchResultList::onKey(GdkEventKey* event) {
  const auto mods = event->state & gtk_accelerator_get_default_mod_mask();
  // Keys with Shift, Ctrl or Alt are left to other handlers. Caps Lock and Num Lock are not in the
  // mask and do not get in the way.
  if (mods != 0 || cards_.empty()) return false;
  const std::size_t at = std::min(keyCard_.value_or(0), cards_.size() - 1);
  if (isActivateKey(event->keyval)) {
    cards_[at]->tap();  // as a click on it
    return true;
  }
  switch (event->keyval) {
    case GDK_KEY_Up:
    case GDK_KEY_KP_Up:
      if (at == 0) return false;  // the page above decides: back to the query
      moveKeyCard(at - 1);
      return true;
    case GDK_KEY_Down:
    case GDK_KEY_KP_Down:
      // On the last card Down stays there and still counts as handled, so the focus does not move
      // out of the list.
      moveKeyCard(std::min(at + 1, cards_.size() - 1));
      return true;
    case GDK_KEY_Home:
    case GDK_KEY_KP_Home:
      moveKeyCard(0);
      return true;
    case GDK_KEY_End:
    case GDK_KEY_KP_End:
      moveKeyCard(cards_.size() - 1);
      return true;
    default:
      return false;
  }
}

bool SearchResultList::onScroll(GdkEventScroll* event) {
  const double step = kWheelStep * scaleFactor;
  switch (event->direction) {
    case GDK_SCROLL_UP:
      scrollBy(-step);
      return true;
    case GDK_SCROLL_DOWN:
      scrollBy(step);
      return true;
    case GDK_SCROLL_SMOOTH:
      // Smooth devices report parts of a notch: a delta of 0.5 scrolls half a step, a negative one
      // scrolls up.
      scrollBy(event->delta_y * step);
      return true;
    default:
      return false;
  }
}

bool SearchResultList::onPress(GdkEventButton* event) {
  if (event->button != 1) return false;
  pressed_ = cardAt(event->y);
  return pressed_.has_value();
}

bool SearchResultList::onRelease(GdkEventButton* event) {
  if (event->button != 1 || !pressed_) return false;
  // Looked up again at the current offset: if the list scrolled under the held button and another
  // card is there now, nothing is tapped.
  const auto released = cardAt(event->y);
  const auto pressed = pressed_;
  pressed_.reset();
  if (released != pressed) return false;
  // The index is still valid, because setCards clears pressed_ whenever it replaces the cards.
  cards_[*pressed]->tap();
  return true;
}

}  // namespace moravin
