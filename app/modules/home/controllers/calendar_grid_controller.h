// State of the month pager: how many pages it has, which page holds today, and how it
// moves to a date (a jump to the date's near neighbour, then a one-page animation). The
// pager view registers itself as the Pager it drives; the controller follows the calendar
// settings, the day items and the events. Registered by the grid page, removed with the
// main window's route. UI thread; no GTK here.
#pragma once

#include <chrono>
#include <functional>
#include <optional>

#include "framework/controller.h"
#include "framework/registry.h"
#include "services/calendar/model/e_disp_month.h"
#include "services/calendar/usermodel/record_clock.h"
#include "utils/date_util/e_calendar_week.h"

namespace moravin {

class CalendarGridController final : public Controller, public Registered<CalendarGridController> {
 public:
  // The page view the controller moves. Page indexes run from 0 to getPageCount() - 1;
  // every change of the current page is reported by the view to its page-changed callback.
  class Pager {
   public:
    virtual ~Pager() = default;
    [[nodiscard]] virtual int currentPage() const = 0;
    // Shows `page` at once (clamped to the pages).
    virtual void jumpToPage(int page) = 0;
    // Slides to `page` in `ms` milliseconds on the ease curve; `done` runs when it is
    // shown (also when the slide was cut short by another move).
    virtual void animateToPage(int page, unsigned ms, std::function<void()> done) = 0;
  };

  // The grid options the pages are counted with.
  struct Options {
    EDispMonth dispMonth = EDispMonth::entire;
    int maxRow = 5;
    ECalendarWeek startDayOfWeek = ECalendarWeek::monday;
    friend bool operator==(const Options&, const Options&) = default;
  };

  // Where the page of an offset shows a date: negative when the date lies before the
  // page's first day, 0 on the page, positive after its last day; none when the page is
  // not known. Week display counts its pages from 1 January 1900 but lays them out from
  // today's page, so the counted page can lie beside the one that shows the date.
  using Placement = std::function<std::optional<int>(int offset, std::chrono::year_month_day date)>;

  struct Sources {
    std::function<Options()> options;        // default: CalendarConfigService
    std::function<LocalDateTime()> now;       // default: RecordClock::now
    Placement placement;                      // default: the calendar service's page cache
    std::function<bool()> gridShown;          // default: the stored view mode is grid
  };

  static constexpr unsigned kAnimationMs = 300;

  explicit CalendarGridController(Sources sources = {});

  // The view attaches itself while it exists (nullptr detaches).
  void setPager(Pager* pager) { pager_ = pager; }
  [[nodiscard]] Pager* pager() const { return pager_; }

  // Pages from 1 January 1900 to 31 December 2100 with the current options.
  [[nodiscard]] int getPageCount() const { return pageCount_; }
  [[nodiscard]] int initialPage() const { return initialPage_; }
  [[nodiscard]] const Options& options() const { return options_; }
  [[nodiscard]] LocalDateTime today() const { return today_; }
  // The page index a date falls in by the page arithmetic.
  [[nodiscard]] int pageOf(std::chrono::year_month_day date) const;

  // Moves to the page showing `date` from the page at `currentOffset`; `done` gets the
  // target's offset once the animation ended (at once when nothing moves).
  void jump2Page(std::chrono::year_month_day date, int currentOffset, std::function<void(int)> done = nullptr);
  // Shows the page of `offset` at once; the page view keeps it within its pages.
  void jump2PageByOffset(int offset);

  // False makes the home tab swallow the next reported page change (and set it back).
  bool reportPageChange = true;

  // Recounts the pages for the current options and today (_initController).
  void initController();
  // A calendar setting changed (or a new day began): recount, rebuild, and in grid mode
  // return to today's page on the next main-loop turn. At a new day under unchanged
  // options only a pager on today's page follows today; another month being read stays.
  void onSettingsChanged();

 protected:
  void onInit() override;

 private:
  Sources sources_;
  Pager* pager_ = nullptr;
  Options options_;
  LocalDateTime today_{};
  int initialPage_ = 0;
  int pageCount_ = 1;
};

}  // namespace moravin
