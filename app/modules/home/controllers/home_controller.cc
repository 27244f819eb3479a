/*
 * Keeps the home tab's grid-or-list choice, month offset and sub-account in step with the services
 * behind them. The view mode held by the config service leads: switchViewMode only sets it there,
 * and the listener added in onInit carries the change to isGrid, the pager page and the main
 * window. Page turns arrive through onPageChanged, while jumps go out to the grid or list
 * controller, looked up at each call and skipped when absent.
 */
#include "modules/home/controllers/home_controller.h"

#include "modules/home/controllers/calendar_grid_controller.h"
#include "modules/home/controllers/calendar_list_controller.h"
#include "modules/main/controllers/main_controller.h"
#include "services/auth/auth_service.h"
#include "services/auth/sub_account_service.h"
#include "services/calendar/calendar_config_service.h"
#include "services/calendar/calendar_service.h"
#include "storage/shared_pref/shared_pref.h"

namespace moravin {

namespace {

using namespace std::chrono;

constexpr const char* kThemeColorOpacity = "theme_color_opacity";
constexpr const char* kThemeColorSolid = "theme_color_solid";

// With no config service the answer is grid, matching the initial values of isGrid and pagerPage_.
bool gridInSettings() {
  const CalendarConfigService* config = CalendarConfigService::maybe();
  return config == nullptr || config->viewMode() == EViewMode::grid;
}

void rebuildMain() {
  if (HomeController::hooks().rebuildMain) {
    HomeController::hooks().rebuildMain();
  } else if (auto* main = MainController::maybe()) {
    main->update();
  }
}

}  // namespace

// One static set serves every HomeController, so a hook outlives the controller and stays until it
// is overwritten.
HomeController::Hooks& HomeController::hooks() {
  static Hooks hooks;
  return hooks;
}

void HomeController::onInit() {
  isGrid = gridInSettings();
  lifetime().add(SharedPref::box().listenKey(CalendarConfigService::kViewMode, [this](const auto&) {
    followViewMode();
  }));
  for (const char* key : {kThemeColorOpacity, kThemeColorSolid}) {
    lifetime().add(SharedPref::box().listenKey(key, [this](const auto&) { update(); }));
  }
  // Set without emitting: a view learns the starting page from pagerPage(), and the signal tells
  // of later changes only.
  pagerPage_ = isGrid() ? kGridPage : kListPage;
  updateSubAccountList();
  if (auto* auth = AuthService::maybe()) lifetime().add(auth->signalUpdate().connect([this] { update(); }));
  // The title names the month of the page shown, and the pages follow the grid settings
  // and today (a new day refreshes through the settings' update): a new month or year
  // under an unchanged offset changes no offset, so the title is told here.
  if (auto* config = CalendarConfigService::maybe()) {
    lifetime().add(config->signalUpdate().connect([this] { update(); }));
  }
  if (auto* subs = SubAccountService::maybe()) {
    lifetime().add(subs->signalUpdate().connect([this, subs] {
      homeSubAccount = subs->getHomeSubAccount();
      update();
    }));
  }
}

// Both isGrid and pagerPage_ are set before the signal goes out, so its listeners read the new
// mode from either.
void HomeController::followViewMode() {
  isGrid = gridInSettings();
  pagerPage_ = isGrid() ? kGridPage : kListPage;
  pagerPageChanged_.emit(pagerPage_);
  update();
  rebuildMain();
}

void HomeController::jump2Page(LocalDateTime date) {
  if (!isGrid()) {
    if (auto* list = CalendarListController::maybe()) list->sroll2Today();
    return;
  }
  const year_month_day day{floor<days>(date)};
  // Both tests are needed: today's date still moves the pager back from offset 2, and another date
  // still moves it from offset 0.
  if (pageOffset() == 0 && day == year_month_day{floor<days>(RecordClock::now())}) return;
  if (auto* grid = CalendarGridController::maybe()) grid->jump2Page(day, pageOffset());
}

void HomeController::updateSubAccountList() {
  SubAccountService* subs = SubAccountService::maybe();
  // An empty list counts as not loaded: homeSubAccount keeps its value while the list is
  // requested.
  if (subs != nullptr && !subs->subAccounts().empty()) {
    homeSubAccount = subs->getHomeSubAccount();
    return;
  }
  if (hooks().requestSubAccountList) {
    hooks().requestSubAccountList();
  } else if (subs != nullptr) {
    subs->requestSubAccountList();  // its reply notifies the service's listeners
  }
}

void HomeController::onPageChanged(int offset) {
  // With reportPageChange off, one callback is swallowed: the flag goes back on and pageOffset
  // stays, so the next callback counts again.
  if (auto* grid = CalendarGridController::maybe(); grid != nullptr && !grid->reportPageChange) {
    grid->reportPageChange = true;
    return;
  }
  // Worked out before pageOffset is overwritten, since it needs the old page. Moves from 0 to 1 or
  // 1 to 0 rebuild the main window, as the today button changes there; 1 to 2 only stores the
  // offset.
  const bool touchesToday = pageOffset() == 0 || offset == 0;
  pageOffset = offset;
  if (!touchesToday) return;
  rebuildMain();
}

year_month_day HomeController::titleDate() const {
  if (CalendarService* service = CalendarService::maybe()) {
    auto page = service->getPageCache(pageOffset());
    if (!page) {
      // A cache miss builds just this offset and looks again; a page still missing, or one without
      // a solarDate, falls through to today.
      service->initPageCacheOffset({pageOffset()});
      page = service->getPageCache(pageOffset());
    }
    if (page && page->solarDate) return page->solarDate->toYmd();
  }
  return year_month_day{floor<days>(RecordClock::now())};
}

void HomeController::toggleListSort() {
  CalendarConfigService* config = CalendarConfigService::maybe();
  if (config == nullptr) return;
  config->listSortDown(!config->listSortDown());
  if (auto* list = CalendarListController::maybe()) list->sortItems(config->listSortDown(), /*jump2Top=*/true);
  update();
}

void HomeController::switchViewMode() {
  if (CalendarConfigService* config = CalendarConfigService::maybe()) {
    config->viewMode(isGrid() ? EViewMode::list : EViewMode::grid);
  }
}

}  // namespace moravin
