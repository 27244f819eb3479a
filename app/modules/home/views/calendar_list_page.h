// The agenda list: a spinner during the first build, the "noData" view for an empty list,
// else the shown entries as cards in a scrolling column. Only the cards in and near the
// visible part exist; the others are places of their estimated height, so that the
// scroll range is the whole list's however deep today lies. A built card's own height
// replaces its estimate, keeping what is on screen where it is. Scrolling past the top
// re-pages the list, reaching the bottom shows one page more. A tap on a card opens the
// day editor of its date as a 400 x 400 card; a tap outside saves the editor first.
// Registers the CalendarListController unless one is registered and starts its first load
// after the first frame. UI thread.
#pragma once

#include <gtkmm/box.h>
#include <gtkmm/label.h>
#include <gtkmm/layout.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/spinner.h>
#include <gtkmm/stack.h>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "framework/lifetime.h"
#include "modules/home/controllers/calendar_list_controller.h"
#include "modules/home/views/zidevivira/zi_devivira_list_estimate.h"

namespace moravin {

class ZIDeviviraListItem;

class CalendarListPage final : public Gtk::Box, public CalendarListController::View {
 public:
  CalendarListPage();
  ~CalendarListPage() override;

  void jumpToOffset(double offset) override;
  void animateToOffset(double offset, unsigned ms) override;
  [[nodiscard]] bool showsDate(const std::string& date) const override;
  // Scrolls by pages of the visible height (Page Up/Down): -1 up, 1 down.
  void scrollPages(int pages);

  // What is shown: "loading", "empty" or "list" (tests).
  [[nodiscard]] std::string shownState() const;
  [[nodiscard]] Gtk::ScrolledWindow& scroller() { return scroller_; }
  // The indexes into the shown entries that have a card now, in order (tests).
  [[nodiscard]] std::vector<int> builtCards() const;
  [[nodiscard]] const Gtk::Widget* cardAt(int index) const;
  // The top of entry `index` and the column's whole height (tests).
  [[nodiscard]] double topOf(int index) const { return tops_.at(static_cast<std::size_t>(index)); }
  [[nodiscard]] double extent() const { return tops_.empty() ? 0 : tops_.back(); }
  // Opens the day editor of a "yyyy-MM-dd" date as a tap on its card does.
  void openDate(const std::string& date);

 protected:
  void on_map() override;

 private:
  // Where the scroll position is: an entry and the distance from its top.
  struct Anchor {
    int index = 0;
    double within = 0;
  };

  void rebuild();
  void clearCards();
  // Makes the cards of the visible part and a margin, drops the others, and places them.
  void updateWindow();
  void placeCards();
  void recomputeTops(std::size_t from);
  [[nodiscard]] double cardWidth() const;
  [[nodiscard]] double canvasWidth() const;
  [[nodiscard]] const ZIDeviviraListEstimate& estimate() const;
  // The estimated height of an entry at the current width.
  [[nodiscard]] double heightOf(const CalendarListItem& item) const;
  [[nodiscard]] Anchor anchorAt(double offset) const { return anchorIn(tops_, offset); }
  // The entry whose top is nearest to the offset in a list of tops.
  [[nodiscard]] static Anchor anchorIn(const std::vector<double>& tops, double offset);
  void scrollTo(double value);
  // Scrolls the least that shows the built card whole.
  void showCard(const Gtk::Widget& card);
  [[nodiscard]] double offsetOf(const Anchor& anchor) const;
  void setValue(double value);
  void onCanvasResized(Gtk::Allocation& allocation);

  CalendarListController* controller_;  // registry-owned; checked on destruction
  Gtk::Stack states_;
  Gtk::Spinner spinner_;
  bool loading_ = false;  // the list waits for its first build
  Gtk::Label empty_;
  Gtk::ScrolledWindow scroller_;
  Gtk::Layout canvas_;
  // What the cards show is the controller's shownItems (not copied: a busy agenda's
  // entries hold hundreds of records each); their dates as the page last took them.
  [[nodiscard]] const std::vector<const CalendarListItem*>& entries() const { return controller_->shownItems; }
  std::vector<std::string> dates_;
  std::vector<double> heights_;            // per entry: measured when its card was built, else estimated
  std::vector<double> tops_;               // per entry, and the end
  std::map<int, ZIDeviviraListItem*> cards_;  // by entry; owned, deleted when dropped
  std::string today_;
  mutable std::unique_ptr<ZIDeviviraListEstimate> estimate_;
  std::vector<double> basisTops_;  // tops_ as the controller measured its offsets, before cards were built
  int width_ = 0;
  bool updating_ = false;
  bool started_ = false;
  guint tickId_ = 0;
  std::optional<Anchor> animationTarget_;
  Lifetime lifetime_;
};

}  // namespace moravin
