// The scrolling list of result cards. It is one canvas and a scroll bar, not a widget per
// card: only the cards in view are laid out and drawn, the others are counted at an
// estimated height until they are scrolled to, so thousands of results cost little. A
// click that presses and releases on one card taps it. With cards, the list is a Tab
// stop: the keyboard stands on one card, marked by the focus ring, Up and Down (Home and
// End) move it and scroll it into view, Enter or Space taps it. UI thread.
#pragma once

#include <gtkmm/adjustment.h>
#include <gtkmm/box.h>
#include <gtkmm/drawingarea.h>
#include <gtkmm/overlay.h>
#include <gtkmm/scrollbar.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "modules/search/views/search_card.h"

namespace moravin {

class SearchResultList final : public Gtk::Box {
 public:
  SearchResultList();

  // Replaces the cards; `keepOffset` keeps the scroll position (a redraw of the same
  // results), otherwise the list starts at the top.
  void setCards(std::vector<std::unique_ptr<SearchCard>> cards, bool keepOffset);
  // Every card lays out again at its next drawing (language or theme changed).
  void invalidate();

  [[nodiscard]] std::size_t size() const { return cards_.size(); }
  [[nodiscard]] SearchCard& card(std::size_t i) { return *cards_[i]; }
  // The card under a canvas point, none between or below the cards.
  [[nodiscard]] std::optional<std::size_t> cardAt(double y) const;
  // Where card i starts on the canvas at the current scroll position.
  [[nodiscard]] double cardTop(std::size_t i) const { return tops_[i] - adjustment_->get_value(); }
  [[nodiscard]] std::size_t laidOutCount() const;
  // Scrolls by a number of pixels (positive: down), clamped.
  void scrollBy(double dy);
  [[nodiscard]] Gtk::DrawingArea& canvas() { return canvas_; }
  // The card the keyboard stands on while the list has it (none without cards).
  [[nodiscard]] std::optional<std::size_t> keyCard() const { return keyCard_; }
  // Gives the list the keyboard on its first card; false when it has none.
  bool takeKeyboard();
  [[nodiscard]] const Glib::RefPtr<Gtk::Adjustment>& adjustment() const { return adjustment_; }

 private:
  bool draw(const Cairo::RefPtr<Cairo::Context>& cr);
  // Lays out the cards in view at the canvas width until their measured heights settle.
  void measureVisible(double width, const SearchCard::Style& style);
  void recomputeTops();
  void logShown(const std::string& shown);
  void updateAdjustment();
  bool onScroll(GdkEventScroll* event);
  bool onPress(GdkEventButton* event);
  bool onRelease(GdkEventButton* event);
  bool onKey(GdkEventKey* event);
  // Puts the keyboard's card at `index` and scrolls the list to show it whole.
  void moveKeyCard(std::size_t index);

  std::vector<std::unique_ptr<SearchCard>> cards_;
  std::vector<double> heights_;  // measured, or estimated until laid out
  std::vector<double> tops_;     // running sums of heights_
  double total_ = 0;
  double measuredWidth_ = -1;
  Glib::RefPtr<Gtk::Adjustment> adjustment_;
  Gtk::Overlay overlay_;
  Gtk::DrawingArea canvas_;
  Gtk::Scrollbar bar_;  // over the canvas's right edge while the cards overflow
  std::optional<std::size_t> pressed_;
  std::optional<std::size_t> keyCard_;
  std::string lastShown_;
};

}  // namespace moravin
