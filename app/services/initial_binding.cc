#include "services/initial_binding.h"

#include <atomic>

#include "framework/event.h"
#include "framework/registry.h"
#include "framework/ui/navigator.h"
#include "services/auth/account_net_binding.h"
#include "services/auth/auth_group_service.h"
#include "services/auth/auth_service.h"
#include "services/auth/secret_store.h"
#include "services/auth/sub_account_service.h"
#include "res/theme/theme_service.h"
#include "services/calendar/auth_calendar_account.h"
#include "services/calendar/calendar_config_service.h"
#include "services/calendar/calendar_data_service.h"
#include "services/calendar/calendar_event_helper.h"
#include "services/calendar/calendar_event_service.h"
#include "services/calendar/calendar_note_service.h"
#include "services/calendar/calendar_service.h"
#include "services/calendar/calendar_string_helper.h"
#include "services/calendar/recurrence_helper.h"
#include "services/calendar/usermodel/event_compact_json.h"
#include "services/calendar/usermodel/event_table.h"
#include "utils/date_util/date_time.h"
#include "services/calendar/settings_workday_source.h"
#include "services/calendar/stored_calendar_data_context.h"
#include "services/calendar/usermodel/hive_db.h"
#include "utils/logger.h"
#include "services/launch/holiday_service.h"
#include "services/launch/launch_service.h"
#include "services/review/review_request_service.h"
#include "services/sync/sync_config_service.h"
#include "services/sync/sync_coordinator.h"
#include "services/sync/sync_data_service.h"
#include "services/sync/sync_event_service.h"
#include "services/sync/sync_note_service.h"
#include "services/sync/sync_index_service.h"
#include "services/sync/sync_subs_service.h"
#include "services/sync/owed_sync.h"
#include "storage/shared_pref/shared_pref.h"
#include "utils/date_util/day_clock.h"
#include "utils/date_util/system_clock_watch.h"
#include "utils/date_util/workday_source.h"
#include "res/theme/zq_colors.h"
#include "services/connect/connect_service.h"
#include "services/ws/ws_service.h"
#include "utils/markdown/mark_down_env.h"
#include "utils/audio_util/audio_util.h"
#include "services/reminder/libnotify_notifier.h"
#include "services/reminder/reminder_scheduler.h"
#include "res/language/language_service.h"
#include "res/theme/zq_images.h"

namespace moravin {

namespace {

std::vector<std::string>& order() {
  static std::vector<std::string> o;
  return o;
}

template <class T>
T& start(const char* name, std::unique_ptr<T> service) {
  T& s = Registry::instance().put<T>(std::move(service), /*permanent=*/true);
  order().push_back(name);
  return s;
}

// Line markup takes its colour forms and "disable" colour from the theme. The colour is
// kept in an atomic so the agenda worker can read it while the theme changes.
std::atomic<std::uint32_t>& disableColor() {
  static std::atomic<std::uint32_t> c{MarkDownEnv::kDefaultDisableColor};
  return c;
}

void wireMarkup() {
  auto refresh = [] { disableColor() = ZQColors::getColor("disable").value(); };
  refresh();
  ThemeService::getInstance().signalRebuild().connect(refresh);
  MarkDownEnv env;
  env.string2Color = [](std::string_view text) { return ZQColors::string2Color(text).value(); };
  env.color2String = [](std::uint32_t argb) { return ZQColors::color2String(Color(argb)); };
  env.disableColor = [] { return disableColor().load(); };
  env.autoIdEnabled = &LaunchService::autoIdEnabled;
  MarkDownEnv::install(std::move(env));
}

// The compact event map's three look-ups.
void wireCompactEvents() {
  EventCompactJson::Providers p;
  p.nearestDate = [](const EventTable& event) { return CalendarEventHelper::getNearestEventDate(event); };
  p.yearDayText = [](LocalDateTime time) {
    const std::chrono::year_month_day ymd(std::chrono::floor<std::chrono::days>(time));
    return CalendarStringHelper::getYearDayText(DateTime::local(static_cast<int>(ymd.year()),
                                                                static_cast<unsigned>(ymd.month()),
                                                                static_cast<unsigned>(ymd.day())));
  };
  p.repeatText = [](ERepeatType type, bool isLunar, std::optional<int64_t> count) {
    return RecurrenceHelper::getRepeatTypeStringWithoutDate(type, isLunar, count);
  };
  EventCompactJson::setProviders(std::move(p));
}

// The completion tone reads its two settings at each play.
void wireTones() {
  AudioUtil::Settings tones;
  tones.toneOn = [] { return CalendarConfigService::to().cellCompleteTone(); };
  tones.toneFile = [] { return CalendarConfigService::to().cellCompleteToneSound(); };
  tones.translate = [](std::string_view key) { return LanguageService::tr(key); };
  tones.resolveAsset = [](std::string_view asset) { return ZQImages::resolve(asset); };
  AudioUtil::install(std::move(tones));
}

// The reminder scheduler reads the loaded events; the instant it has handled and what rang
// lately are local settings of this desktop (never synced: another machine rings its own
// reminders).
std::unique_ptr<ReminderService> makeReminderScheduler() {
  static constexpr const char* kHandledKey = "reminder_handled_at";
  static constexpr const char* kRungKey = "reminder_rung";
  ReminderScheduler::Deps deps;
  deps.findEvent = [](std::string_view id) -> std::shared_ptr<const EventTable> {
    CalendarEventService* events = CalendarEventService::maybe();
    return events ? events->getEventByUniqueId(id) : nullptr;
  };
  deps.loadHandled = [] { return SharedPref::box().get<std::int64_t>(kHandledKey); };
  deps.saveHandled = [](std::int64_t micros) { SharedPref::box().write(kHandledKey, micros); };
  deps.loadRung = [] { return SharedPref::box().get<std::string>(kRungKey); };
  deps.saveRung = [](const std::string& text) { SharedPref::box().write(kRungKey, text); };
  deps.title = [] { return LanguageService::tr("appName"); };
  deps.iconPath = ZQImages::resolve("assets/images/app_login_logo.png").string();
  auto notifier = std::make_shared<LibnotifyNotifier>(LanguageService::tr("appName"));
  return std::make_unique<ReminderScheduler>(Clock::system(), std::move(notifier), std::move(deps));
}

// The account services' hooks into the calendar services.
void wireAccounts() {
  AuthService::to().setUninitCalendar([] { CalendarService::to().uninitCalendarService(); });

  // A new current sub-account or mode reloads what the calendar shows. Sync and the
  // notification socket join these hooks when they exist.
  SubAccountService::Hooks sub;
  sub.reloadSubAccount = [] { CalendarDataService::to().reloadSubAccount(); };
  sub.reloadUserData = [] { CalendarService::to().initUserData(/*force=*/true); };
  sub.closeWs = [](std::function<void()> closed) { WsService::to().closeWs(std::move(closed)); };
  sub.openWs = [] { WsService::to().openWs(); };
  sub.deleteEventsBySubAccount = [](std::int64_t id) { CalendarEventService::to().deleteEventsBySubAccount(id); };
  sub.clearConfigTs = [] { SyncConfigService::clearConfigTs(); };
  static_cast<SyncCoordinator&>(SyncService::to()).bindSubAccountHooks(sub);
  SubAccountService::to().setHooks(std::move(sub));
}

}  // namespace

const std::vector<std::string>& InitialBinding::startOrder() { return order(); }

void InitialBinding::dependencies() {
  order().clear();
  // The one source of "a new local day" and "the clock jumped", which screens and the
  // reminder scheduler follow; beside the numbered services, like the secret store.
  Registry::instance()
      .put<DayClock>(std::make_unique<DayClock>(Clock::system(), DayClock::Monotonic{},
                                                std::make_unique<SystemClockWatch>()),
                     true)
      .start();
  // The secret store is shared by the account services.
  SecretStore& secrets = Registry::instance().put<SecretStore>(std::make_unique<SecretStore>(), true);
  start("AuthService", std::make_unique<AuthService>(secrets, Event::to()));
  AccountNetBinding::install();
  start("AuthGroupService", std::make_unique<AuthGroupService>(secrets));
  start("SubAccountService", std::make_unique<SubAccountService>());
  start("ConnectService", std::make_unique<ConnectService>());
  start("WsService", std::make_unique<WsService>(Event::to()));
  CalendarConfigService& config = start("CalendarConfigService", std::make_unique<CalendarConfigService>());
  auto& account = AuthCalendarAccount::shared();
  auto& context = StoredCalendarDataContext::shared();
  start("CalendarDataService",
        std::make_unique<CalendarDataService>(*HiveDb::itemTable(), account, context, Clock::system()));
  start("CalendarEventService",
        std::make_unique<CalendarEventService>(*HiveDb::eventTable(), account, context, Clock::system()));
  start("CalendarNoteService",
        std::make_unique<CalendarNoteService>(*HiveDb::noteTable(), account, context, Clock::system()));
  start("CalendarService", std::make_unique<CalendarService>(
                               config, [](std::string_view date, std::string_view language) {
                                 return HolidayService::getHolidayType(date, language);
                               }));
  SyncIndexService& syncIndex = start("SyncIndexService", std::make_unique<SyncIndexService>());
  // The engines are handed to the index before the coordinator registers: its start
  // connects their completions.
  SyncDataService& syncData = start("SyncDataService", std::make_unique<SyncDataService>(CalendarDataService::to()));
  SyncEventService& syncEvent =
      start("SyncEventService", std::make_unique<SyncEventService>(CalendarEventService::to()));
  SyncNoteService& syncNote = start("SyncNoteService", std::make_unique<SyncNoteService>(CalendarNoteService::to()));
  syncIndex.setEngines(&syncData, &syncEvent, &syncNote);
  start("SyncSubsService", std::make_unique<SyncSubsService>());
  SyncConfigService& syncConfig = start("SyncConfigService", std::make_unique<SyncConfigService>());
  auto& coordinator = static_cast<SyncCoordinator&>(start(
      "SyncService", std::unique_ptr<SyncService>(std::make_unique<SyncCoordinator>(Event::to(), syncIndex, syncConfig))));
  SyncCoordinator::Hooks syncHooks;
  syncHooks.taskAutoDelay = [] { return CalendarDataService::to().procTaskAutoDelay(); };
  syncHooks.requestReview = [] { ReviewRequestService::to().tryRequestReview(); };
  syncHooks.sendMessage = [](const std::string& text) { WsService::to().sendMessage(text); };
  coordinator.setHooks(std::move(syncHooks));
  // Beside the numbered services, like the secret store: it only watches the others.
  Registry::instance().put<OwedSync>(std::make_unique<OwedSync>(Event::to(), OwedSync::appPort()), true);
  SyncConfigService::Hooks configHooks;
  configHooks.updateUserInfo = [] { AuthService::to().updateUserInfo(); };
  configHooks.requestSubAccountList = [](bool needSync) { SubAccountService::to().requestSubAccountList(needSync); };
  syncConfig.setHooks(std::move(configHooks));
  ReminderService& reminders = start("ReminderService", makeReminderScheduler());
  // A new day or a jumped clock re-plans at once: a set-back takes what counts as handled
  // back with it, and the scheduler itself only looks again when something is due.
  reminders.followDayClock(DayClock::to());
  start("HolidayService", std::make_unique<HolidayService>());
  start("LaunchService", std::make_unique<LaunchService>());
  start("ReviewRequestService", std::make_unique<ReviewRequestService>());
  // The work-day rules read the rest-day settings and the legal holidays of the
  // interface language.
  CalendarEventHelper::setWorkdaySource(std::make_shared<SettingsWorkdaySource>(
      [](std::string_view date) { return HolidayService::getHolidayType(date); }));
  wireMarkup();
  wireCompactEvents();
  wireTones();
  wireAccounts();
}

}  // namespace moravin
