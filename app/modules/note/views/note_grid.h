// The notes tab's masonry grid (see NoteMasonry) as one drawing area whose height follows
// its width. The cards down to the bottom of what shows are placed at once, the rest on
// later idle turns, so a long list opens without waiting for all of it. Only the cards
// in the exposed area are drawn. A click on a card runs its tap, a long press the
// long-press action; in edit mode the cards wobble and a click on a card's cross runs its
// delete. Cards are kept from one layout to the next while their note looks the same.
// The keyboard reaches the grid while it has cards: a ring marks the card it is on, the
// arrows and Home/End move it, Enter or Space taps it, Delete in edit mode deletes it.
// UI thread.
#pragma once

#include <gdkmm/pixbuf.h>
#include <gtkmm/drawingarea.h>
#include <gtkmm/gesturelongpress.h>
#include <gtkmm/gesturemultipress.h>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "framework/lifetime.h"
#include "modules/note/views/note_item.h"
#include "modules/note/views/note_item_cache.h"
#include "modules/note/views/note_masonry.h"

namespace moravin {

class NoteGrid final : public Gtk::DrawingArea {
 public:
  struct Actions {
    std::function<void(const std::shared_ptr<NoteTable>&)> onTap;
    std::function<void()> onLongPress;
    std::function<void(const std::shared_ptr<NoteTable>&)> onDelete;
  };
  using Placed = NoteMasonry::Placed;
  // Cards placed per idle turn once the first screen is up.
  static constexpr std::size_t kCardsPerTurn = 100;
  static constexpr double kWobble = 0.01;   // radians either way
  static constexpr double kWobbleHz = 4;

  explicit NoteGrid(Actions actions);

  void setNotes(std::vector<std::shared_ptr<NoteTable>> notes, int columns, int textSize, bool editMode);

  // All cards laid out for a width at once, taken from `cache` where it has them; the
  // height the grid then needs goes to `height`.
  [[nodiscard]] static std::vector<Placed> layout(const std::vector<std::shared_ptr<NoteTable>>& notes, double width,
                                                  int columns, const NoteItem::Metrics& metrics,
                                                  const AppLocale& locale, NoteItemCache& cache,
                                                  double* height = nullptr);

  // The cards placed so far: the first screen at once, the rest on later idle turns.
  [[nodiscard]] const std::vector<Placed>& cards() const;
  [[nodiscard]] bool allPlaced() const { return masonry_ && masonry_->done(); }
  // "note card at <x> <y> cross at <x> <y>" (debug level): the middles of the first card
  // and of its delete cross in the window, for the end-to-end runs that click them.
  void logFirstCard();
  [[nodiscard]] bool wobbling() const { return wobble_.connected(); }
  // What a click and a long press at a point do (tests).
  void clickAt(double x, double y);
  void longPressAt(double x, double y);
  // The card the keyboard is on, as its place in cards(); none before it came.
  [[nodiscard]] std::optional<std::size_t> keyCard() const { return keyCard_; }

 protected:
  Gtk::SizeRequestMode get_request_mode_vfunc() const override;
  void get_preferred_height_for_width_vfunc(int width, int& minimum, int& natural) const override;
  void get_preferred_height_vfunc(int& minimum, int& natural) const override;
  void on_size_allocate(Gtk::Allocation& allocation) override;
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;
  bool on_key_press_event(GdkEventKey* event) override;
  bool on_focus_in_event(GdkEventFocus* event) override;
  bool on_focus_out_event(GdkEventFocus* event) override;

 private:
  [[nodiscard]] NoteItem::Metrics metrics() const;
  // Starts placing the cards for `width` unless it was begun, and places them down to the
  // bottom of what shows.
  void ensureLayout(int width) const;
  [[nodiscard]] double shownBottom() const;
  // Places the cards down to the keyboard's one now. After new notes the cards come a slice
  // per idle turn, and the keyboard's card (followed to its note's new place) may not be
  // among them yet: a key would act on the card at its place in the placed ones.
  void placeThroughKeyCard();
  // Places the rest a slice per idle turn, after the drawing.
  void placeRestLater();
  [[nodiscard]] const Placed* cardAt(double x, double y) const;
  [[nodiscard]] Glib::RefPtr<Gdk::Pixbuf> crossIn(Color color);
  // The keyboard's card becomes `index` (a placed card), scrolled into view.
  void moveKeyCard(std::size_t index);
  // The nearest card above (`down` false) or below the keyboard's, in its column.
  [[nodiscard]] std::optional<std::size_t> cardInColumn(bool down) const;
  void paintKeyRing(const Cairo::RefPtr<Cairo::Context>& cr) const;

  Actions actions_;
  std::vector<std::shared_ptr<NoteTable>> notes_;
  int columns_ = 1;
  int textSize_ = 14;
  bool editMode_ = false;
  // The layout at one width, begun from the const size queries.
  mutable std::optional<NoteMasonry> masonry_;
  mutable NoteItemCache cache_;
  sigc::connection rest_;
  // The delete cross in each text colour shown, by colour value.
  std::map<std::uint32_t, Glib::RefPtr<Gdk::Pixbuf>> crosses_;
  Glib::RefPtr<Gtk::GestureMultiPress> press_;
  Glib::RefPtr<Gtk::GestureLongPress> hold_;
  bool held_ = false;
  std::optional<std::size_t> keyCard_;
  sigc::connection wobble_;
  Lifetime lifetime_;
};

}  // namespace moravin
