/*
 * Keeps built grid pages by month offset and renews them when what they were built from changes.
 * Start-up loads the user data, then gives the engine its language, reads the configuration and
 * builds the page of offset 0. A request through initPageCacheOffset compares the engine's key and
 * a key made here with the last ones seen, and empties the cache when either differs. Builds run
 * under a busy flag, and a request that meets it is retried by timer. Pages are handed out as
 * shared pointers, so a view can keep one the cache has dropped.
 */
#include "services/calendar/calendar_service.h"

#include <exception>
#include <utility>

#include "res/language/language_service.h"
#include "services/calendar/calendar_data_service.h"
#include "services/calendar/calendar_event_service.h"
#include "services/calendar/calendar_lunar_helper.h"
#include "services/calendar/calendar_note_service.h"
#include "services/calendar/model/e_language.h"
#include "services/calendar/usermodel/home_widget_event.h"
#include "utils/date_util/day_clock.h"
#include "utils/log_topic.h"
#include "utils/logger.h"

namespace moravin {
namespace {


void report(std::string* error, const std::string& what) {
  if (error != nullptr) *error = what;
}

}  // namespace

// The hooks look the three services up when they run, not here, so this can be called before those
// services exist.
CalendarService::UserData CalendarService::UserData::registered() {
  UserData data;
  data.init = [] {
    CalendarDataService::to().initCalendarDataService();
    CalendarEventService::to().initCalendarEventService();
    CalendarNoteService::to().initCalendarNoteService();
  };
  data.uninit = [] {
    CalendarDataService::to().uninitCalendarDataService();
    CalendarEventService::to().uninitCalendarEventService();
    CalendarNoteService::to().uninitCalendarNoteService();
  };
  return data;
}

CalendarService::CalendarService(CalendarConfigService& config, HolidayLookup holidays, Orlenta& engine,
                                 UserData userData, const Clock& clock, Event& bus)
    : config_(config),
      holidays_(std::move(holidays)),
      engine_(engine),
      userData_(std::move(userData)),
      clock_(clock),
      bus_(bus) {}

void CalendarService::onInit() {
  // Without a DayClock nothing is connected, and a new day then takes effect at the next page
  // request, whose key holds the new date.
  if (DayClock* day = DayClock::maybe()) lifetime().add(day->signalDayChanged().connect([this] { followNewDay(); }));
}

void CalendarService::followNewDay() {
  std::string error;
  // The calendar key holds today's date, so the build drops the pages of the old today.
  if (!initPageCacheOffset({0}, [this] { config_.update(); }, &error)) {
    Logger::warning(log_topic::kCalendar, "new day: today's page not rebuilt: {}", error);
  }
}

bool CalendarService::initCalendarService(std::string* error) {
  initUserData();
  return initOrlenta(error);
}

void CalendarService::initUserData(bool force) {
  // Repeated calls load once; force loads again, and so does the first call after
  // uninitCalendarService.
  if (isUserDataInit_ && !force) return;
  if (userData_.init) userData_.init();
  isUserDataInit_ = true;
}

void CalendarService::uninitCalendarService() {
  if (userData_.uninit) userData_.uninit();
  isUserDataInit_ = false;
}

bool CalendarService::initOrlenta(std::string* error) {
  try {
    // Forgetting the language makes followLanguage send it even if unchanged, and treat it as a
    // start, so no week rule is pushed before initConfig has run.
    engineLanguage_.reset();
    followLanguage();
  } catch (const OrlentaError& e) {
    report(error, e.what());
    Logger::error(log_topic::kCalendar, "calendar engine not started: {}", e.what());
    return false;
  }
  if (!config_.initConfig(error)) return false;
  CalendarLunarHelper::initLunarHelper();
  return initPageCacheOffset({0}, {}, error);
}

void CalendarService::followLanguage() {
  const auto language =
      static_cast<int32_t>(languageOfCode(LanguageService::getInstance().getZQLanguageCode()));
  if (engineLanguage_ == language) return;
  const bool switched = engineLanguage_.has_value();
  engine_.initCalendarLogicDt(language);
  // Stored only after the engine call returns: if that throws, the old value stays and the next
  // call tries again.
  engineLanguage_ = language;
  // A switch while running: the week rule follows the language (at start, the options
  // are all sent after this).
  if (switched) config_.pushWeekNumberRule();
}

std::string CalendarService::calendarConfigKey() const {
  const DateTime now = clock_.now();
  return "(" + ZqcSolarDate::makeKey(now.year(), now.month(), now.day()) + ")-(" +
         LanguageService::getInstance().getZQLanguageCode() + ")-(" + config_.getConfigKey() + ")";
}

// True means built, already cached or waiting for a retry. One missing offset rebuilds the whole
// list: for {0, 1} with only 0 cached, both are built. With nothing missing, onComplete runs at
// once.
bool CalendarService::initPageCacheOffset(const std::vector<int>& offsets, std::function<void()> onComplete,
                                          std::string* error) {
  try {
    std::string nativeKey = engine_.getConfigKey();
    if (nativeKey != lastNativeConfigKey_) {
      mapPageCache_.clear();
      // Recorded before any build. If the build then fails, the pages are still missing, so the
      // next request tries again although the key matches.
      lastNativeConfigKey_ = std::move(nativeKey);
    }
  } catch (const OrlentaError& e) {
    report(error, e.what());
    Logger::warning(log_topic::kCalendar, "grid pages not checked: {}", e.what());
    return false;
  }
  std::string calendarKey = calendarConfigKey();
  if (calendarKey != lastCalendarConfigKey_) {
    mapPageCache_.clear();
    lastCalendarConfigKey_ = std::move(calendarKey);
  }

  bool missing = false;
  for (const int offset : offsets) missing = missing || mapPageCache_.count(offset) == 0;
  if (missing) {
    switch (_initPageCacheOffset(offsets, onComplete, 0, error)) {
      case Build::built:
        break;
      case Build::deferred:
        return true;  // the retried build reports completion
      case Build::failed:
        return false;
    }
  }
  if (onComplete) onComplete();
  return true;
}

CalendarService::Build CalendarService::_initPageCacheOffset(const std::vector<int>& offsets,
                                                             const std::function<void()>& onComplete, int retries,
                                                             std::string* error) {
  if (isBusy_) {
    if (retries >= kMaxBusyRetries) {
      Logger::warning(log_topic::kCalendar, "grid pages still busy after {} retries; request dropped", retries);
      return Build::failed;
    }
    // Offsets and callback are captured by value because the caller's may be gone when the timer
    // fires. A retry that is deferred again hands the callback on, so it runs once at most, and
    // not at all after a failure or a dropped request.
    lifetime().timeout(kBusyRetryMs, [this, offsets, onComplete, retries] {
      std::string failure;
      if (_initPageCacheOffset(offsets, onComplete, retries + 1, &failure) == Build::built && onComplete) {
        onComplete();
      }
    });
    return Build::deferred;
  }

  isBusy_ = true;
  try {
    if (engineLanguage_) followLanguage();
    const CalendarCell::Context context = cellContext();
    for (const int offset : offsets) {
      const Orlenta::Page page = engine_.readPage(offset);
      // The pointer is replaced, not the page behind it, so a view still holding the old page sees
      // no change.
      mapPageCache_[offset] = std::make_shared<const CalendarPageCache>(CalendarPageCache::build(page, context));
    }
  } catch (const std::exception& e) {
    // Left set, the flag would defer every later request until its retries ran out. Pages stored
    // before the failing offset stay in the cache.
    isBusy_ = false;
    report(error, e.what());
    Logger::warning(log_topic::kCalendar, "grid page build failed: {}", e.what());
    return Build::failed;
  }
  isBusy_ = false;
  // Fired once per build, not per page, and after the flag is cleared, so a handler that asks for
  // pages is not put off by this build.
  bus_.fire(HomeWidgetEvent{});
  return Build::built;
}

CalendarCell::Context CalendarService::cellContext() const {
  CalendarCell::Context context;
  context.languageCode = LanguageService::getInstance().getZQLanguageCode();
  context.showLunar = config_.showLunar();
  context.show24SolarTerms = config_.show24SolarTerms();
  context.showFestival = config_.showFestival();
  context.showWeekNumber = config_.showWeekNumber();
  context.startDayOfWeek = config_.startDayOfWeek();
  if (holidays_) {
    // Look-up and language code are copied in because the page keeps this function and calls it
    // after the context is gone. Without a look-up it stays empty.
    context.holidayType = [holidays = holidays_, code = context.languageCode](std::string_view date) {
      return holidays(date, code);
    };
  }
  return context;
}

// Builds a page for the caller alone: the cache is neither read nor filled, and no event is fired.
std::optional<CalendarPageCache> CalendarService::buildPage(int offset, std::string* error) {
  try {
    if (engineLanguage_) followLanguage();
    return CalendarPageCache::build(engine_.readPage(offset), cellContext());
  } catch (const std::exception& e) {
    report(error, e.what());
    Logger::warning(log_topic::kCalendar, "grid page {} not built: {}", offset, e.what());
    return std::nullopt;
  }
}

// Does not build: nullptr means the offset was not requested yet, failed to build or was dropped
// with an old key.
std::shared_ptr<const CalendarPageCache> CalendarService::getPageCache(int offset) const {
  const auto it = mapPageCache_.find(offset);
  return it == mapPageCache_.end() ? nullptr : it->second;
}

}  // namespace moravin
