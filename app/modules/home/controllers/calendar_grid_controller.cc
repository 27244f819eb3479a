#include "modules/home/controllers/calendar_grid_controller.h"

#include <glib.h>

#include <algorithm>

#include "modules/home/controllers/home_controller.h"
#include "modules/home/views/zidevivira/rules/zi_devivira_paging.h"
#include "services/calendar/calendar_config_service.h"
#include "services/calendar/calendar_data_service.h"
#include "services/calendar/calendar_event_service.h"
#include "services/calendar/calendar_service.h"

namespace moravin {

namespace {

using namespace std::chrono;

constexpr year_month_day kFirstDay{year{1900}, January, day{1}};
constexpr year_month_day kLastDay{year{2100}, December, day{31}};

CalendarGridController::Options configOptions() {
  CalendarGridController::Options options;
  if (const CalendarConfigService* config = CalendarConfigService::maybe()) {
    options.dispMonth = config->dipsMonth();
    options.maxRow = config->maxRow();
    options.startDayOfWeek = config->startDayOfWeek();
  }
  return options;
}

// The page cache's answer: the first and last day key of the page's cells.
std::optional<int> cachedPlacement(int offset, year_month_day date) {
  CalendarService* service = CalendarService::maybe();
  if (service == nullptr) return std::nullopt;
  // Cached pages can be stale after a settings change: make sure this one is current.
  if (!service->initPageCacheOffset({offset})) return std::nullopt;
  const auto page = service->getPageCache(offset);
  if (!page || page->indexCells().empty()) return std::nullopt;
  std::string first;
  std::string last;
  for (const CalendarCell& cell : page->indexCells()) {
    const std::string key = cell.make();
    if (first.empty() || key < first) first = key;
    if (last.empty() || key > last) last = key;
  }
  const std::string key = ZqcSolarDate::fromYmd(date).make();
  if (key < first) return -1;
  if (key > last) return 1;
  return 0;
}

}  // namespace

CalendarGridController::CalendarGridController(Sources sources) : sources_(std::move(sources)) {
  if (!sources_.options) sources_.options = configOptions;
  if (!sources_.now) sources_.now = [] { return RecordClock::now(); };
  if (!sources_.placement) sources_.placement = cachedPlacement;
  if (!sources_.gridShown) {
    sources_.gridShown = [] {
      const CalendarConfigService* config = CalendarConfigService::maybe();
      return config == nullptr || config->viewMode() == EViewMode::grid;
    };
  }
  initController();
}

void CalendarGridController::onInit() {
  if (auto* s = CalendarConfigService::maybe()) {
    lifetime().add(s->signalUpdate().connect([this] { onSettingsChanged(); }));
  }
  const auto redraw = [this] { update(); };
  if (auto* s = CalendarDataService::maybe()) lifetime().add(s->signalUpdate().connect(redraw));
  if (auto* s = CalendarEventService::maybe()) lifetime().add(s->signalUpdate().connect(redraw));
}

void CalendarGridController::initController() {
  options_ = sources_.options();
  options_.maxRow = std::max(options_.maxRow, 1);
  today_ = sources_.now();
  const auto count = ZIDeviviraPaging::getPageCount(static_cast<int>(options_.dispMonth), options_.maxRow,
                                                     static_cast<int>(options_.startDayOfWeek), kFirstDay, kLastDay);
  pageCount_ = static_cast<int>(std::max<long>(count, 1));
  const year_month_day today{floor<days>(today_)};
  initialPage_ = std::clamp(pageOf(today), 0, pageCount_ - 1);
  g_debug("home grid today %04d-%02u-%02u", static_cast<int>(today.year()), static_cast<unsigned>(today.month()),
          static_cast<unsigned>(today.day()));
}

int CalendarGridController::pageOf(year_month_day date) const {
  return static_cast<int>(ZIDeviviraPaging::getPageCount(static_cast<int>(options_.dispMonth), options_.maxRow,
                                                         static_cast<int>(options_.startDayOfWeek), kFirstDay, date));
}

void CalendarGridController::onSettingsChanged() {
  const Options before = options_;
  const year_month_day dayBefore{floor<days>(today_)};
  initController();
  auto* home = HomeController::maybe();
  // The same pages under a new today: a pager away from today's page still shows the
  // month being read, and only its offset, counted from today's page, moves (by a page
  // when today entered the next month). Told before the rebuild, so the title names the
  // month the pager shows.
  const bool newDayOnly = options_ == before && year_month_day{floor<days>(today_)} != dayBefore;
  if (newDayOnly && home != nullptr && home->pageOffset() != 0 && pager_ != nullptr && sources_.gridShown()) {
    home->pageOffset = std::clamp(pager_->currentPage(), 0, pageCount_ - 1) - initialPage_;
    update();
    return;
  }
  update();
  // After the rebuilt pager is laid out: back to today's page in the grid.
  lifetime().idle([this] {
    if (!sources_.gridShown()) return;
    if (pager_ != nullptr) pager_->jumpToPage(initialPage_);
    if (auto* home = HomeController::maybe()) home->pageOffset = 0;
  });
}

void CalendarGridController::jump2Page(year_month_day date, int currentOffset, std::function<void(int)> done) {
  int target = std::clamp(pageOf(date), 0, pageCount_ - 1);
  if (options_.dispMonth == EDispMonth::floating) {
    // Floating pages are counted from 1900 but laid out from today's page, so the counted
    // page can lie beside the page that shows the date: step toward it.
    for (int step = 0; step < 2; ++step) {
      const std::optional<int> where = sources_.placement(target - initialPage_, date);
      if (!where || *where == 0) break;
      const int next = std::clamp(target + (*where < 0 ? -1 : 1), 0, pageCount_ - 1);
      if (next == target) break;
      target = next;
    }
  }
  const int current = initialPage_ + currentOffset;
  const int targetOffset = target - initialPage_;
  if (pager_ == nullptr || current == target) {
    if (done) done(targetOffset);
    return;
  }
  const int neighbour = current > target ? target + 1 : target - 1;
  // The jump's page change is swallowed by the home tab; a jump that moves nothing
  // reports nothing, so it must not arm the swallowing.
  if (current != neighbour && pager_->currentPage() != neighbour) {
    reportPageChange = false;
    pager_->jumpToPage(neighbour);
  }
  pager_->animateToPage(target, kAnimationMs, [done = std::move(done), targetOffset] {
    if (done) done(targetOffset);
  });
}

void CalendarGridController::jump2PageByOffset(int offset) {
  if (pager_ != nullptr) pager_->jumpToPage(std::clamp(initialPage_ + offset, 0, pageCount_ - 1));
}

}  // namespace moravin
