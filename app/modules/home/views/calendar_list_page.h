// The agenda list: a spinner during the first build, the "noData" view for an empty list,
// else one card per shown entry in a scrolling column. Scrolling past the top re-pages the
// list, reaching the bottom shows one page more. A tap on a card opens the day editor of
// its date as a 400 x 400 card; a tap outside saves the editor first. Registers the
// CalendarListController unless one is registered and starts its first load after the
// first frame. UI thread.
#pragma once

#include <gtkmm/box.h>
#include <gtkmm/label.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/spinner.h>
#include <gtkmm/stack.h>

#include "framework/lifetime.h"
#include "modules/home/controllers/calendar_list_controller.h"

namespace moravin {

class CalendarListPage final : public Gtk::Box, public CalendarListController::View {
 public:
  CalendarListPage();
  ~CalendarListPage() override;

  void jumpToOffset(double offset) override;
  void animateToOffset(double offset, unsigned ms) override;

  // What is shown: "loading", "empty" or "list" (tests).
  [[nodiscard]] std::string shownState() const;
  [[nodiscard]] Gtk::Box& column() { return column_; }
  [[nodiscard]] Gtk::ScrolledWindow& scroller() { return scroller_; }
  // Opens the day editor of a "yyyy-MM-dd" date as a tap on its card does.
  void openDate(const std::string& date);

 protected:
  void on_map() override;

 private:
  void rebuild();
  [[nodiscard]] double estimateHeight(const CalendarListItem& item) const;

  CalendarListController* controller_;  // registry-owned; checked on destruction
  Gtk::Stack states_;
  Gtk::Spinner spinner_;
  Gtk::Label empty_;
  Gtk::ScrolledWindow scroller_;
  Gtk::Box column_;
  bool started_ = false;
  guint tickId_ = 0;
  Lifetime lifetime_;
};

}  // namespace moravin
