/*
 * Turns the services' day items and events into the agenda's paged list. A first load, a new day
 * or a service's update leads to reloadData, which gathers the input on the UI thread and has the
 * worker build the entries. The result replaces allItems and goes through sortItems, pullRefresh
 * and page2Shown, which set the order, the page, today's offset and the load state; loadMore later
 * lengthens the shown part. sortedItems and shownItems point into allItems, so a new list must
 * pass through sortItems before anything reads them.
 */
#include "modules/home/controllers/calendar_list_controller.h"

#include <algorithm>

#include "res/language/language_service.h"
#include "services/auth/sub_account_service.h"
#include "services/calendar/calendar_config_service.h"
#include "services/calendar/calendar_data_service.h"
#include "services/calendar/calendar_event_service.h"
#include "services/calendar/calendar_lunar_helper.h"
#include "services/calendar/record_stamp.h"
#include "services/calendar/stored_calendar_data_context.h"
#include "services/launch/holiday_service.h"
#include "utils/date_util/workday_tables.h"
#include "utils/logger.h"

namespace moravin {

namespace {

using namespace std::chrono;

// The rest-day flags and this language's legal-holiday lists as plain copies, which the
// worker may read while the UI thread changes the settings.
std::shared_ptr<const WorkdaySource> holidaySnapshot(const WorkdaySource& source) {
  auto tables = std::make_shared<WorkdayTables>();
  for (int weekday = 1; weekday <= 7; ++weekday) tables->setBreakDay(weekday, source.breakDayFlag(weekday));
  // Entries carry the language code before the day, so with the code "usa" an entry "usa_K" is
  // stored under "K" and entries of other languages are skipped.
  const std::string prefix = LanguageService::getInstance().getZQLanguageCode() + "_";
  const auto copy = [&tables, &prefix](const std::vector<std::string>& entries, int type) {
    for (const std::string& entry : entries) {
      if (entry.starts_with(prefix)) tables->setHolidayType(entry.substr(prefix.size()), type);
    }
  };
  copy(HolidayService::listXiu(), HolidayService::kRestDay);
  copy(HolidayService::listBan(), HolidayService::kWorkDay);
  return tables;
}

// Runs on the UI thread each time reloadData starts a build. A service that is not there leaves
// its part at a default: sub-account 0, no items, no events, or weekdays 1 to 5 as work days.
CalendarListHelper::Input servicesInput() {
  const StoredCalendarDataContext& context = StoredCalendarDataContext::shared();
  CalendarListHelper::Options options = CalendarListHelper::Options::capture(context);
  if (options.holidays) options.holidays = holidaySnapshot(*options.holidays);
  // Captures nothing, so the worker can call it after this function has returned. A lunar date
  // without a solar counterpart gives no date.
  options.solar = [](int year, int month, int day) -> std::optional<year_month_day> {
    const auto solar = CalendarLunarHelper::lunar2Solar(ZqcLunarDate(year, month, day, 0));
    if (!solar) return std::nullopt;
    return solar->toYmd();
  };
  SubAccountService* subs = SubAccountService::maybe();
  CalendarDataService* data = CalendarDataService::maybe();
  CalendarEventService* events = CalendarEventService::maybe();
  const CalendarConfigService* config = CalendarConfigService::maybe();
  CalendarListHelper::Input input;
  input.subUid = subs ? subs->currentSubAccount() : 0;
  // The services' snapshots: read-only copies, renewed only where records were saved.
  if (data) input.localList = data->snapshotItems();
  if (events) input.events = events->snapshot();
  input.workdays = config ? config->getWorkdays() : std::vector<int>{1, 2, 3, 4, 5};
  input.options = std::move(options);
  input.now = RecordClock::now();
  return input;
}

// Fills in the sources the caller left empty and keeps the others, so later code calls all four
// without testing them.
CalendarListController::Sources withDefaults(CalendarListController::Sources sources) {
  if (!sources.input) sources.input = servicesInput;
  if (!sources.sortDown) {
    sources.sortDown = [] {
      const CalendarConfigService* config = CalendarConfigService::maybe();
      return config == nullptr || config->listSortDown();
    };
  }
  if (!sources.today) {
    sources.today = [] { return RecordStamp::dayText(year_month_day{floor<days>(RecordClock::now())}); };
  }
  if (!sources.build) {
    sources.build = [](CalendarListHelper::Input input) { return CalendarListHelper::getCalendarListItems(input); };
  }
  return sources;
}

}  // namespace

// sources_ is declared before worker_, so the defaults are in place when the worker takes its
// build function; swapping the members would hand it an unset one.
CalendarListController::CalendarListController(Sources sources)
    : sources_(withDefaults(std::move(sources))), worker_(sources_.build) {}

void CalendarListController::onInit() {
  if (auto* s = CalendarConfigService::maybe()) {
    lifetime().add(s->signalUpdate().connect([this] {
      // A new day (refreshed through the settings' update) needs an entry for the new
      // today. A list showing the old today goes to it as at a start; one read elsewhere
      // stays where it is read (the view keeps its top entry through a rebuild). Other
      // settings only redraw.
      if (shownDay_ && *shownDay_ != sources_.today()) {
        // Asked before the reload, while the view still shows the entries placed around the old
        // day.
        const bool follow = view_ == nullptr || view_->showsDate(*shownDay_);
        // With no day set, further settings updates during the build only redraw instead of
        // starting another build; page2Shown sets the day again.
        shownDay_.reset();
        reloadData(/*resetPage=*/follow, [this, follow] {
          if (follow && sources_.sortDown()) sroll2Today();
        });
      } else {
        update();
      }
    }));
  }
  if (auto* s = CalendarDataService::maybe()) lifetime().add(s->signalUpdate().connect([this] { scheduleReload(); }));
  if (auto* s = CalendarEventService::maybe()) {
    lifetime().add(s->signalUpdate().connect([this] { scheduleReload(); }));
  }
}

void CalendarListController::scheduleReload() {
  // Notices that arrive together (a save touching items and events) cause one build.
  if (reloadPending_) return;
  reloadPending_ = true;
  lifetime().idle([this] {
    // Cleared before the reload, so a notice that comes during the build schedules a build of its
    // own.
    reloadPending_ = false;
    reloadData(/*resetPage=*/false);
  });
}

void CalendarListController::initData() {
  loadStatus = LoadStatus::loading;
  update();
  reloadData(true, [this] {
    lifetime().timeout(kTodayScrollDelayMs, [this] {
      // The sort flag is read when the timer fires, so a change made during the delay counts. An
      // oldest-first list is not scrolled.
      if (sources_.sortDown()) sroll2Today();
    });
  });
}

void CalendarListController::reloadData(bool resetPage, std::function<void()> done) {
  worker_.run(
      sources_.input(),
      lifetime().wrap<std::vector<CalendarListItem>>(
          [this, resetPage, done = std::move(done)](std::vector<CalendarListItem> items) {
            ++buildsTaken_;
            // Frees the entries the old pointers refer to; sortItems on the next line must renew
            // them before the view is told to update.
            allItems = std::move(items);
            sortItems(sources_.sortDown(), false, resetPage);
            if (done) done();
          }),
      lifetime().wrap<const std::string&>([this](const std::string& error) {
        // The last list stays; a first build that failed shows the empty view, not a spinner.
        ++buildsFailed_;
        Logger::warning("agenda", "agenda list not built: {}", error);
        // A failed rebuild of a list already shown changes neither its entries nor its state.
        if (loadStatus() == LoadStatus::loading || loadStatus() == LoadStatus::holding) {
          loadStatus = LoadStatus::empty;
          update();
        }
      }));
}

// Takes the builder's order as it is for sortDown and reverses it otherwise. The pointers stay
// valid as long as allItems is not changed.
void CalendarListController::sortItems(bool sortDown, bool jump2Top, bool resetPage) {
  sortedItems.clear();
  sortedItems.reserve(allItems.size());
  for (const CalendarListItem& item : allItems) sortedItems.push_back(&item);
  if (!sortDown) std::reverse(sortedItems.begin(), sortedItems.end());
  pullRefresh(false, resetPage);
  if (jump2Top && view_ != nullptr) view_->jumpToOffset(0);
}

void CalendarListController::pullRefresh(bool delay, bool resetPage) {
  if (delay) {
    lifetime().timeout(kDelayMs, [this, resetPage] { pullRefresh(false, resetPage); });
    return;
  }
  page2Shown(resetPage);
}

void CalendarListController::page2Shown(bool resetPage) {
  // The heights are dropped because the order, and so the entry at each index, may have changed.
  todayOffset = 0;
  shownHeights.clear();
  if (sortedItems.empty()) {
    shownItems.clear();
    loadStatus = LoadStatus::empty;
    update();
    return;
  }
  const std::string today = sources_.today();
  shownDay_ = today;
  // Sums the heights above today's entry. With today at index 2, heights 50 and 70 and a scale of
  // 1, the offset is 50 + 70 - 10 = 110. Without an entry for today the sum covers the whole list
  // and todayIndex keeps its earlier value.
  for (std::size_t i = 0; i < sortedItems.size(); ++i) {
    if (sortedItems[i]->date == today) {
      todayIndex = static_cast<int>(i);
      todayOffset -= 10 * scale_;
      break;
    }
    shownHeights.push_back(heightOf(*sortedItems[i]));
    todayOffset += shownHeights.back();
  }
  // The page that holds today's entry, counted from 1: index 45 gives 45 / 20 + 1 = 3, so 60
  // entries are wanted. If there are fewer, all are shown and page stays 3; otherwise page becomes
  // 4, the one loadMore takes next.
  if (resetPage) page = todayIndex / kPageSize + 1;
  const std::size_t wanted = static_cast<std::size_t>(page) * kPageSize;
  if (sortedItems.size() < wanted) {
    shownItems = sortedItems;
  } else {
    shownItems.assign(sortedItems.begin(), sortedItems.begin() + static_cast<std::ptrdiff_t>(wanted));
    footer = Footer::idle;
    ++page;
  }
  measureShown();
  loadStatus = LoadStatus::success;
  update();
}

void CalendarListController::loadMore(bool delay) {
  if (delay) {
    lifetime().timeout(kDelayMs, [this] { loadMore(false); });
    return;
  }
  // Pages are shown from the top, so each step lengthens the same list. With 50 entries and page
  // 3, 60 are wanted: all 50 are shown and the footer reports the end. Exactly 60 entries still
  // count as a full page, and the next pull reports the end.
  const std::size_t wanted = static_cast<std::size_t>(page) * kPageSize;
  if (sortedItems.size() < wanted) {
    shownItems = sortedItems;
    footer = Footer::noMoreData;
  } else {
    shownItems.assign(sortedItems.begin(), sortedItems.begin() + static_cast<std::ptrdiff_t>(wanted));
    footer = Footer::completed;
    ++page;
  }
  measureShown();
  update();
}

void CalendarListController::measureShown() {
  // Heights already measured stay right because shownItems is the beginning of sortedItems in the
  // same order. page2Shown may have measured past the shown part, down to today's entry, so the
  // surplus is cut.
  if (shownHeights.size() > shownItems.size()) shownHeights.resize(shownItems.size());
  shownHeights.reserve(shownItems.size());
  for (std::size_t i = shownHeights.size(); i < shownItems.size(); ++i) shownHeights.push_back(heightOf(*shownItems[i]));
}

void CalendarListController::sroll2Today() {
  if (view_ != nullptr) view_->animateToOffset(todayOffset, kScrollMs);
}

double CalendarListController::heightOf(const CalendarListItem& item) const {
  return itemHeight_ ? itemHeight_(item) : 0;
}

}  // namespace moravin
