// The notes tab's masonry grid: the cards in list order, each into the shortest column
// (the leftmost of equals), as one drawing area whose height follows its width. Only the
// cards in the exposed area are drawn. A click on a card runs its tap, a long press the
// long-press action; in edit mode the cards wobble and a click on a card's cross runs its
// delete. Cards are kept from one layout to the next while their note looks the same.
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
#include <vector>

#include "framework/lifetime.h"
#include "modules/note/views/note_item.h"
#include "modules/note/views/note_item_cache.h"

namespace moravin {

class NoteGrid final : public Gtk::DrawingArea {
 public:
  struct Actions {
    std::function<void(const std::shared_ptr<NoteTable>&)> onTap;
    std::function<void()> onLongPress;
    std::function<void(const std::shared_ptr<NoteTable>&)> onDelete;
  };
  struct Placed {
    std::shared_ptr<NoteTable> note;
    std::shared_ptr<const NoteItem> item;
    double x = 0;
    double y = 0;
  };
  static constexpr double kPadX = 15;       // design units, left and right
  static constexpr double kPadY = 10;       // design units, top and bottom
  static constexpr double kCardMargin = 5;  // design units around each card
  static constexpr double kWobble = 0.01;   // radians either way
  static constexpr double kWobbleHz = 4;

  explicit NoteGrid(Actions actions);

  void setNotes(std::vector<std::shared_ptr<NoteTable>> notes, int columns, int textSize, bool editMode);

  // The cards laid out for a width, taken from `cache` where it has them; the height the
  // grid then needs goes to `height`.
  [[nodiscard]] static std::vector<Placed> layout(const std::vector<std::shared_ptr<NoteTable>>& notes, double width,
                                                  int columns, const NoteItem::Metrics& metrics,
                                                  const AppLocale& locale, NoteItemCache& cache,
                                                  double* height = nullptr);

  [[nodiscard]] const std::vector<Placed>& cards() const { return placed_; }
  [[nodiscard]] bool wobbling() const { return wobble_.connected(); }
  // What a click and a long press at a point do (tests).
  void clickAt(double x, double y);
  void longPressAt(double x, double y);

 protected:
  Gtk::SizeRequestMode get_request_mode_vfunc() const override;
  void get_preferred_height_for_width_vfunc(int width, int& minimum, int& natural) const override;
  void get_preferred_height_vfunc(int& minimum, int& natural) const override;
  void on_size_allocate(Gtk::Allocation& allocation) override;
  bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;

 private:
  [[nodiscard]] NoteItem::Metrics metrics() const;
  // Lays the cards out for `width` unless they are already.
  void ensureLayout(int width) const;
  [[nodiscard]] const Placed* cardAt(double x, double y) const;
  [[nodiscard]] Glib::RefPtr<Gdk::Pixbuf> crossIn(Color color);

  Actions actions_;
  std::vector<std::shared_ptr<NoteTable>> notes_;
  int columns_ = 1;
  int textSize_ = 14;
  bool editMode_ = false;
  // Layout is a cache of the notes at one width, filled from the const size queries.
  mutable std::vector<Placed> placed_;
  mutable NoteItemCache cache_;
  mutable int laidOutWidth_ = -1;
  mutable double height_ = 0;
  // The delete cross in each text colour shown, by colour value.
  std::map<std::uint32_t, Glib::RefPtr<Gdk::Pixbuf>> crosses_;
  Glib::RefPtr<Gtk::GestureMultiPress> press_;
  Glib::RefPtr<Gtk::GestureLongPress> hold_;
  bool held_ = false;
  sigc::connection wobble_;
  Lifetime lifetime_;
};

}  // namespace moravin
