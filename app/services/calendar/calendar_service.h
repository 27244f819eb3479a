// Starts the calendar engine and keeps the grid pages around today: for every month
// offset a view asks for, one CalendarPageCache built from the engine's page. The cache is
// dropped when the engine's option key or the calendar key (today, language, cell display
// flags) changed since the last request. Also starts and stops the signed-in user's data
// services. Registered once at start-up; UI thread.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "framework/controller.h"
#include "framework/event.h"
#include "framework/registry.h"
#include "orlenta/orlenta.h"
#include "services/calendar/calendar_config_service.h"
#include "services/calendar/calendar_page_cache.h"
#include "utils/date_util/clock.h"

namespace moravin {

class CalendarService final : public Controller, public Registered<CalendarService> {
 public:
  // A build asked for while another runs is retried this much later, at most
  // kMaxBusyRetries times in a row (a build never lasts that long).
  static constexpr unsigned kBusyRetryMs = 1000;
  static constexpr int kMaxBusyRetries = 30;

  // Starting and stopping the data services (day items, events, notes, in this order).
  struct UserData {
    std::function<void()> init;
    std::function<void()> uninit;
    // The registered CalendarDataService, CalendarEventService and CalendarNoteService.
    [[nodiscard]] static UserData registered();
  };

  // The legal-holiday type (0, 1 rest day, 2 working day) of a "yyyy-MM-dd" date in a
  // language's lists: HolidayService::getHolidayType in the application. Safe from any
  // thread.
  using HolidayLookup = std::function<int(std::string_view date, std::string_view languageCode)>;

  // `config`, `engine`, `clock` and `bus` outlive the service.
  CalendarService(CalendarConfigService& config, HolidayLookup holidays, Orlenta& engine = Orlenta::shared(),
                  UserData userData = UserData::registered(), const Clock& clock = Clock::system(),
                  Event& bus = Event::to());

  // Start-up, once, from the splash: the data services, then the engine with the
  // language, the grid options, the stored lunar map and today's page. False (with
  // `error`) when the engine cannot be reached.
  bool initCalendarService(std::string* error = nullptr);
  // Starts the data services unless they run already; `force` starts them again.
  void initUserData(bool force = false);
  // Sign-out: stops the data services; the page cache stays.
  void uninitCalendarService();

  // Makes sure the pages of `offsets` are cached and current: a changed engine option key
  // or calendar key drops every page, and one missing offset rebuilds all of `offsets`.
  // `onComplete` runs once the pages exist: at once, or, when another build runs, after
  // the retried build. False (with `error`, onComplete not run) when the engine cannot be
  // reached; pages built before the failure stay.
  bool initPageCacheOffset(const std::vector<int>& offsets, std::function<void()> onComplete = {},
                           std::string* error = nullptr);
  // The page of `offset` built as the cache builds its pages, but not stored (a look at
  // what the grid shows). Nothing, with `error`, when the engine cannot be reached.
  [[nodiscard]] std::optional<CalendarPageCache> buildPage(int offset, std::string* error = nullptr);
  // The cached page of `offset`, without building anything; nullptr when none.
  [[nodiscard]] std::shared_ptr<const CalendarPageCache> getPageCache(int offset) const;

  // A new local day (the day clock's signal, followed from start-up): today's page is
  // built again, then the settings' listeners, every view drawn from the grid settings,
  // rebuild with the new today.
  void followNewDay();

  // "(yyyy-MM-dd)-(language code)-([display flags])": what enters a cell's texts.
  [[nodiscard]] std::string calendarConfigKey() const;

  // What enters the cells' texts now: the settings, the interface language and the
  // legal-holiday lists of that language.
  [[nodiscard]] CalendarCell::Context cellContext() const;

  [[nodiscard]] bool isUserDataInit() const { return isUserDataInit_; }
  [[nodiscard]] bool isBusy() const { return isBusy_; }

 protected:
  void onInit() override;

 private:
  enum class Build { built, deferred, failed };

  bool initOrlenta(std::string* error);
  // Starts the engine with the interface language unless it runs with it already: the
  // engine reckons lunar days and solar terms in its language's zone (Beijing time for
  // Chinese, Seoul time for Korean), so a switch made while the program runs must reach
  // it before the next page is built. Throws what the engine call throws.
  void followLanguage();
  Build _initPageCacheOffset(const std::vector<int>& offsets, const std::function<void()>& onComplete,
                             int retries, std::string* error);

  CalendarConfigService& config_;
  HolidayLookup holidays_;
  Orlenta& engine_;
  UserData userData_;
  const Clock& clock_;
  Event& bus_;

  std::map<int, std::shared_ptr<const CalendarPageCache>> mapPageCache_;
  std::optional<std::string> lastNativeConfigKey_;
  std::optional<std::string> lastCalendarConfigKey_;
  std::optional<int32_t> engineLanguage_;  // the language number the engine was last started with
  bool isUserDataInit_ = false;
  bool isBusy_ = false;
};

}  // namespace moravin
