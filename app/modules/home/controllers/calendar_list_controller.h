// State of the agenda list: the entries the builder returned on its worker, their order
// (newest first unless the sort flag is off), the part shown (pages of 20, as many as
// reach today's entry at first), the estimated offset of today's entry and the load
// state. The list view registers itself as the View it scrolls. Registered by the list
// page, removed with the main window's route. UI thread; no GTK here.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "framework/controller.h"
#include "framework/registry.h"
#include "framework/rx.h"
#include "framework/worker.h"
#include "services/calendar/calendar_list_helper.h"
#include "services/calendar/model/calendar_list_item.h"

namespace moravin {

class CalendarListController final : public Controller, public Registered<CalendarListController> {
 public:
  enum class LoadStatus { holding, loading, success, empty };
  // What the load-more footer reports after a paging step.
  enum class Footer { idle, completed, noMoreData };

  // The list view the controller scrolls.
  class View {
   public:
    virtual ~View() = default;
    virtual void jumpToOffset(double offset) = 0;
    virtual void animateToOffset(double offset, unsigned ms) = 0;
    // Whether the entry of a "yyyy-MM-dd" date is in view (part of it will do).
    [[nodiscard]] virtual bool showsDate(const std::string& date) const = 0;
  };

  struct Sources {
    // The builder's input, detached from the services (default: the running services).
    std::function<CalendarListHelper::Input()> input;
    // "calendar_list_sort_down" (default: the calendar settings, true when absent).
    std::function<bool()> sortDown;
    // The date of today, "yyyy-MM-dd" (default: RecordClock).
    std::function<std::string()> today;
    // The builder (default: CalendarListHelper::getCalendarListItems); runs on the worker.
    std::function<std::vector<CalendarListItem>(CalendarListHelper::Input)> build;
  };

  static constexpr int kPageSize = 20;
  static constexpr unsigned kDelayMs = 100;
  static constexpr unsigned kScrollMs = 300;
  static constexpr unsigned kTodayScrollDelayMs = 300;

  explicit CalendarListController(Sources sources = {});

  void setView(View* view) { view_ = view; }
  // The estimated height of an entry (the view measures it); 0 per entry until set.
  void setItemHeight(std::function<double(const CalendarListItem&)> height) { itemHeight_ = std::move(height); }
  // Multiplies the 10 px that today's offset keeps above its entry.
  void setScale(double scale) { scale_ = scale; }

  std::vector<CalendarListItem> allItems;
  // allItems in the order shown, and the part of it shown: pointers into allItems (a busy
  // agenda's entries hold hundreds of records each), valid until the next build is taken.
  std::vector<const CalendarListItem*> sortedItems;
  std::vector<const CalendarListItem*> shownItems;
  // The estimated height of each of shownItems, measured once per paging step (today's
  // offset sums those above today); the list places its entries by them.
  std::vector<double> shownHeights;
  Rx<LoadStatus> loadStatus{LoadStatus::holding};
  int page = 1;
  double todayOffset = 0;
  int todayIndex = 0;
  Footer footer = Footer::idle;

  // First load: the spinner, a build with the page reset, then today scrolled into view.
  void initData();
  // Builds the list again on the worker, then sorts it with the stored flag. `done` runs
  // after the result was taken (not for a dropped or failed build).
  void reloadData(bool resetPage = true, std::function<void()> done = nullptr);
  void sortItems(bool sortDown, bool jump2Top = false, bool resetPage = true);
  // The paging step (pull-down refresh): shows as many pages as the counter says.
  void pullRefresh(bool delay = true, bool resetPage = true);
  // Pull-up: one page more.
  void loadMore(bool delay = true);
  // Slides the list to today's estimated offset.
  void sroll2Today();
  // Today's date, "yyyy-MM-dd", as the list reckons it (the view marks that entry).
  [[nodiscard]] std::string today() const { return sources_.today(); }

  // Builds finished so far (results taken), and builds whose failure reached the main
  // loop, for tests and the benchmark.
  [[nodiscard]] int buildsTaken() const { return buildsTaken_; }
  [[nodiscard]] int buildsFailed() const { return buildsFailed_; }

 protected:
  void onInit() override;

 private:
  void page2Shown(bool resetPage);
  // shownHeights for the shownItems of now, keeping those measured already.
  void measureShown();
  void scheduleReload();
  [[nodiscard]] double heightOf(const CalendarListItem& item) const;

  Sources sources_;
  View* view_ = nullptr;
  std::function<double(const CalendarListItem&)> itemHeight_;
  double scale_ = 1;
  int buildsTaken_ = 0;
  int buildsFailed_ = 0;
  bool reloadPending_ = false;
  // The today the shown entries were placed around; none before the first build.
  std::optional<std::string> shownDay_;
  Worker<CalendarListHelper::Input, std::vector<CalendarListItem>> worker_;
};

}  // namespace moravin
