// One page of the month grid: the weekday band above a scrolling table of day cells, for
// the page of a month offset in the calendar service's page cache. Loads the page's day
// items and events when it is shown, resized or refreshed, measures its rows, and opens
// the day editor's card over a tapped cell. UI thread.
#pragma once

#include <gtkmm/box.h>
#include <gtkmm/drawingarea.h>
#include <gtkmm/scrolledwindow.h>
#include <sigc++/signal.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "framework/lifetime.h"
#include "modules/home/views/zidevivira/zi_devivira_grid.h"

namespace moravin {

class CalendarPageCache;

class ZIDeviviraPage final : public Gtk::Box {
 public:
  // `headerHeight`: the weekday band's height; the pager passes 30 scaled.
  explicit ZIDeviviraPage(int monthOffset, std::optional<double> headerHeight = std::nullopt);
  ~ZIDeviviraPage() override;

  [[nodiscard]] int monthOffset() const { return monthOffset_; }
  // Shows another offset (the pager reusing the page) and loads it.
  void setMonthOffset(int monthOffset);
  // Loads again: the settings, the data or the language changed.
  void refresh();

  // What is on screen, for tests: the table (null before the page is loaded) and the
  // table's drawing area.
  [[nodiscard]] const ZIDeviviraGrid* grid() const { return grid_.get(); }
  [[nodiscard]] Gtk::Widget& table() { return table_; }
  // Opens the editor card of the cell at (row, column) as a tap would; false when there
  // is no cell to open there.
  bool openCell(int row, int column);

  // The keyboard's day on this page: the cell of `dateKey` when the page shows it, else
  // today's when today is one of the page's own days, else the page's first own day. Drawn with a mark (and scrolled
  // into view) while `marked`.
  void setFocusDay(std::string dateKey, bool marked);
  // The date key of the cell the keyboard's day is on; "" while the page is not loaded.
  [[nodiscard]] std::string focusDay() const;
  // Whether a cell that opens shows `dateKey`.
  [[nodiscard]] bool showsDay(const std::string& dateKey) const { return cellOf(dateKey).has_value(); }
  // Opens the card of the keyboard's day as a tap on its cell does.
  bool openFocusDay();
  // A cell's card opened (by a tap or the keyboard), with the cell's date key.
  [[nodiscard]] sigc::signal<void(std::string)>& signalOpened() { return opened_; }

 protected:
  void on_map() override;

 private:
  void initData();
  void onPageReady();
  void buildGrid(const CalendarPageCache* page);
  void layOutRows();
  bool onTableDraw(const Cairo::RefPtr<Cairo::Context>& cr);
  bool onHeaderDraw(const Cairo::RefPtr<Cairo::Context>& cr);
  bool onPress(GdkEventButton* event);
  bool onRelease(GdkEventButton* event);
  void onScrollerResized(Gtk::Allocation& allocation);
  bool openHit(const ZIDeviviraGrid::Hit& hit);
  // (row, column) of the cell of a date that opens.
  [[nodiscard]] std::optional<std::pair<int, int>> cellOf(const std::string& dateKey) const;
  [[nodiscard]] std::optional<std::pair<int, int>> focusCell() const;
  void drawFocusMark(cairo_t* cr);
  void scrollToFocus();

  int monthOffset_;
  double headerHeight_;
  Gtk::DrawingArea header_;
  Gtk::ScrolledWindow scroller_;
  Gtk::DrawingArea table_;
  // Text layouts shared by the tables this page shows one after another.
  std::shared_ptr<GridTextLayoutCache> layouts_ = std::make_shared<GridTextLayoutCache>();
  std::unique_ptr<ZIDeviviraGrid> grid_;
  std::size_t shownEvents_ = 0;  // events on the table's dates (a debug log tells the first paint of any)
  std::vector<ZIDeviviraGrid::WeekName> weekNames_;
  GridSettings settings_;
  int width_ = 0;
  int height_ = 0;
  std::optional<std::pair<double, double>> pressAt_;
  bool loading_ = false;
  std::string focusKey_;      // the day the keyboard asked for; "" for the default
  bool focusMarked_ = false;
  sigc::signal<void(std::string)> opened_;
  Lifetime lifetime_;
  Lifetime loadLifetime_;  // the current load's callbacks; a newer load cancels them
};

}  // namespace moravin
