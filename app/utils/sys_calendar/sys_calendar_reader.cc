/*
 * Collects the events of the desktop's enabled calendars as JSON records sorted by start.
 * SysCalendarReader::read loads the client library, asks the session bus for the store, opens its
 * registry and passes each calendar to readCalendar, which turns components into records through
 * recordOfComponent. SysCalendarReader::recordOf sends a single event text through that same
 * function without contacting the store. The loaded function table is the shared state: it is
 * filled once and then only read, and its error must be found empty before a function in it is
 * called. The calls block, and in a full read the cancellable is what ends them early.
 */
#include "utils/sys_calendar/sys_calendar_reader.h"

#include <dlfcn.h>
#include <libecal/libecal.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <functional>
#include <memory>
#include <string>

#include "utils/log_topic.h"
#include "utils/logger.h"

namespace moravin {

namespace {

// The store's client library (with libical-glib and libedataserver as its dependencies).
constexpr const char* kStoreLibrary = "libecal-2.0.so.2";

// The desktop calendar store's libraries are opened at the first read instead of being
// linked: they bring some thirty more (NSS, Kerberos, SQLite, libical, ...) whose loading
// took about 80 ms of every start, for an import most runs never make.
#define MORAVIN_STORE_FUNCTIONS(X) \
  X(e_cal_client_connect_sync) \
  X(e_cal_client_get_object_list_sync) \
  X(e_cal_client_get_timezone_sync) \
  X(e_source_get_uid) \
  X(e_source_registry_list_enabled) \
  X(e_source_registry_new_sync) \
  X(i_cal_component_get_dtend) \
  X(i_cal_component_get_dtstart) \
  X(i_cal_component_get_first_component) \
  X(i_cal_component_get_first_property) \
  X(i_cal_component_get_recurrenceid) \
  X(i_cal_component_get_status) \
  X(i_cal_component_get_summary) \
  X(i_cal_component_get_uid) \
  X(i_cal_component_isa) \
  X(i_cal_component_new_from_string) \
  X(i_cal_parameter_get_tzid) \
  X(i_cal_property_get_first_parameter) \
  X(i_cal_property_get_rrule) \
  X(i_cal_recurrence_to_string) \
  X(i_cal_time_as_timet_with_zone) \
  X(i_cal_time_get_day) \
  X(i_cal_time_get_hour) \
  X(i_cal_time_get_minute) \
  X(i_cal_time_get_month) \
  X(i_cal_time_get_second) \
  X(i_cal_time_get_year) \
  X(i_cal_time_is_date) \
  X(i_cal_time_is_null_time) \
  X(i_cal_time_is_utc) \
  X(i_cal_timezone_get_builtin_timezone) \
  X(i_cal_timezone_get_builtin_timezone_from_tzid) \
  X(i_cal_timezone_get_location) \
  X(i_cal_timezone_get_tzid) \
  X(i_cal_timezone_get_utc_timezone)

// The list macro expands here to one pointer per function, typed from the library's own header.
// Naming a function inside decltype does not use it, so nothing has to be linked. A function added
// to the list gets both its member and its lookup.
struct StoreLibrary {
#define X(name) decltype(&::name) name = nullptr;
  MORAVIN_STORE_FUNCTIONS(X)
#undef X
  std::string error;  // why the library could not be opened; empty when it was
};

// Opened once, by whichever thread reads first; kept for the whole run.
const StoreLibrary& store() {
  // Initialization of a local static is thread-safe, so a second thread waits here until the table
  // is complete. A failure is kept as well: later calls see the same error and do not try again.
  static const StoreLibrary library = [] {
    StoreLibrary l;
    // RTLD_NOW resolves the library's functions at once, so an unresolved one fails here and not
    // in the middle of a read. RTLD_LOCAL keeps its symbols from libraries loaded later. The
    // handle is never closed, because the pointers are used for the rest of the run.
    void* handle = dlopen(kStoreLibrary, RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
      const char* why = dlerror();
      l.error = std::string("cannot load ") + kStoreLibrary + ": " + (why != nullptr ? why : "");
      return l;
    }
// A lookup through the handle also searches the library's dependencies, which is how the i_cal and
// e_source names are found. Only the first missing name is reported, but one is enough to make the
// whole table unusable.
#define X(name)                                                          \
  l.name = reinterpret_cast<decltype(&::name)>(dlsym(handle, #name));    \
  if (l.name == nullptr && l.error.empty()) l.error = std::string(kStoreLibrary) + " lacks " #name;
    MORAVIN_STORE_FUNCTIONS(X)
#undef X
    return l;
  }();
  return library;
}
#undef MORAVIN_STORE_FUNCTIONS

// Releases one reference. A Ref takes over a reference its caller already owns and adds none, so
// borrowed pointers, such as the zones below, must not be put in one.
struct ObjectUnref {
  void operator()(gpointer object) const {
    if (object) g_object_unref(object);
  }
};
template <class T>
using Ref = std::unique_ptr<T, ObjectUnref>;

struct ErrorFree {
  void operator()(GError* error) const { g_clear_error(&error); }
};
using ErrorPtr = std::unique_ptr<GError, ErrorFree>;

// Finds the zone of a TZID; nullptr when unknown (the time is then read as local).
using ZoneLookup = std::function<ICalTimezone*(const char* tzid)>;

// Tries the name as a location such as Europe/Berlin first, then as a TZID in libical's own form.
// The zone stays the library's and is not released here.
ICalTimezone* builtinZone(const char* tzid) {
  if (ICalTimezone* zone = store().i_cal_timezone_get_builtin_timezone(tzid)) return zone;
  return store().i_cal_timezone_get_builtin_timezone_from_tzid(tzid);
}

// Takes a month counted from 1, while std::tm counts from 0 and its years from 1900: March 2024 is
// stored as 2 and 124. The -1 for tm_isdst lets mktime decide whether summer time applies on that
// day. The result is widened to 64 bits before it is multiplied.
std::int64_t localMillis(int year, int month, int day, int hour, int minute, int second) {
  std::tm tm{};
  tm.tm_year = year - 1900;
  tm.tm_mon = month - 1;
  tm.tm_mday = day;
  tm.tm_hour = hour;
  tm.tm_min = minute;
  tm.tm_sec = second;
  tm.tm_isdst = -1;
  return static_cast<std::int64_t>(std::mktime(&tm)) * 1000;
}

// The instant of a DTSTART/DTEND: a date is local midnight, a UTC time is absolute, a
// time with a known zone is read in that zone, a floating time in the local zone.
std::optional<std::int64_t> millisOf(ICalTime* time, ICalProperty* property, const ZoneLookup& zones) {
  const StoreLibrary& ical = store();
  // No value means there is no time at all; recordOfComponent drops an event without a start but
  // lets a missing end fall back to the start.
  if (time == nullptr || ical.i_cal_time_is_null_time(time)) return std::nullopt;
  // Tested before the zone cases, since a date has no time of day to convert.
  if (ical.i_cal_time_is_date(time)) {
    return localMillis(ical.i_cal_time_get_year(time), ical.i_cal_time_get_month(time), ical.i_cal_time_get_day(time),
                       0, 0, 0);
  }
  if (ical.i_cal_time_is_utc(time)) {
    return static_cast<std::int64_t>(ical.i_cal_time_as_timet_with_zone(time, ical.i_cal_timezone_get_utc_timezone())) *
           1000;
  }
  // The zone's name is a parameter of the property, which is why callers pass the property along
  // with the time. 09:00 on March 5, 2024 with TZID Asia/Tokyo is midnight UTC, 1709596800000. A
  // zone the lookup does not know falls through to the local reading below.
  if (property != nullptr) {
    Ref<ICalParameter> tzid(ical.i_cal_property_get_first_parameter(property, I_CAL_TZID_PARAMETER));
    if (tzid) {
      if (ICalTimezone* zone = zones(ical.i_cal_parameter_get_tzid(tzid.get()))) {
        return static_cast<std::int64_t>(ical.i_cal_time_as_timet_with_zone(time, zone)) * 1000;
      }
    }
  }
  return localMillis(ical.i_cal_time_get_year(time), ical.i_cal_time_get_month(time), ical.i_cal_time_get_day(time),
                     ical.i_cal_time_get_hour(time), ical.i_cal_time_get_minute(time), ical.i_cal_time_get_second(time));
}

// The name of the zone a DTSTART's day is counted in (the repeat rule's weekdays and month
// days are those of that zone); none for a date or a floating time, which are local.
std::optional<std::string> zoneNameOf(ICalTime* time, ICalProperty* property, const ZoneLookup& zones) {
  // The cases come in the same order as in millisOf, so the name describes the zone in which the
  // instant was read.
  if (time == nullptr || store().i_cal_time_is_null_time(time) || store().i_cal_time_is_date(time)) return std::nullopt;
  if (store().i_cal_time_is_utc(time)) return "UTC";
  if (property == nullptr) return std::nullopt;
  Ref<ICalParameter> tzid(store().i_cal_property_get_first_parameter(property, I_CAL_TZID_PARAMETER));
  if (!tzid) return std::nullopt;
  ICalTimezone* zone = zones(store().i_cal_parameter_get_tzid(tzid.get()));
  if (zone == nullptr) return std::nullopt;
  // The location ("America/New_York") is what other programs know a zone by; a calendar's
  // own zone may have only its TZID.
  const char* location = store().i_cal_timezone_get_location(zone);
  if (location != nullptr && *location != '\0') return std::string(location);
  const char* id = store().i_cal_timezone_get_tzid(zone);
  return id != nullptr && *id != '\0' ? std::optional<std::string>(id) : std::nullopt;
}

// Gives no value for a component that should not become a record, and readCalendar then skips it.
// The zone lookup is a parameter because a calendar can define zones of its own, while a single
// event text has only the built-in ones.
std::optional<SysCalendarReader::Event> recordOfComponent(ICalComponent* event, std::string_view calendarUid,
                                                          const ZoneLookup& zones) {
  if (store().i_cal_component_isa(event) != I_CAL_VEVENT_COMPONENT) return std::nullopt;
  // A modified occurrence belongs to its series; a cancelled event is not on the calendar.
  Ref<ICalTime> recurrenceId(store().i_cal_component_get_recurrenceid(event));
  if (recurrenceId && !store().i_cal_time_is_null_time(recurrenceId.get())) return std::nullopt;
  if (store().i_cal_component_get_status(event) == I_CAL_STATUS_CANCELLED) return std::nullopt;
  const char* uid = store().i_cal_component_get_uid(event);
  // The UID is half of the record's hash, so an event without one could not be told from others in
  // its calendar.
  if (uid == nullptr || *uid == '\0') return std::nullopt;

  Ref<ICalProperty> startProperty(store().i_cal_component_get_first_property(event, I_CAL_DTSTART_PROPERTY));
  Ref<ICalTime> startTime(store().i_cal_component_get_dtstart(event));
  const std::optional<std::int64_t> start = millisOf(startTime.get(), startProperty.get(), zones);
  if (!start) return std::nullopt;
  Ref<ICalProperty> endProperty(store().i_cal_component_get_first_property(event, I_CAL_DTEND_PROPERTY));
  // The end is asked for only when the event has a DTEND property; otherwise endTime stays null
  // and the end equals the start.
  Ref<ICalTime> endTime(endProperty ? store().i_cal_component_get_dtend(event) : nullptr);
  const std::int64_t end = millisOf(endTime.get(), endProperty.get(), zones).value_or(*start);
  const bool allDay = store().i_cal_time_is_date(startTime.get());
  Ref<ICalComponent> alarm(store().i_cal_component_get_first_component(event, I_CAL_VALARM_COMPONENT));

  SysCalendarReader::Event out;
  out.start = *start;
  out.hashCode = SysCalendarReader::hashCode(calendarUid, uid);
  const char* summary = store().i_cal_component_get_summary(event);
  out.record["hashCode"] = out.hashCode;
  // A missing summary becomes an empty title, so the key is present in every record. The keys
  // eventTimeZone and rRule, by contrast, are left out when there is nothing to put in them.
  out.record["title"] = summary ? summary : "";
  out.record["start"] = *start;
  out.record["end"] = end;
  out.record["allDay"] = allDay ? 1 : 0;
  out.record["hasAlarm"] = alarm ? 1 : 0;
  if (const auto zone = zoneNameOf(startTime.get(), startProperty.get(), zones)) out.record["eventTimeZone"] = *zone;
  Ref<ICalProperty> rule(store().i_cal_component_get_first_property(event, I_CAL_RRULE_PROPERTY));
  if (rule) {
    Ref<ICalRecurrence> recurrence(store().i_cal_property_get_rrule(rule.get()));
    if (recurrence) {
      gchar* text = store().i_cal_recurrence_to_string(recurrence.get());
      std::string_view ruleText = text ? text : "";
      // Drops the property name if the text has it, leaving bare parts such as FREQ=DAILY;COUNT=3.
      // The view points into text, so text is freed only after localUntil has made its own copy.
      if (ruleText.starts_with("RRULE:")) ruleText.remove_prefix(6);
      out.record["rRule"] = SysCalendarReader::localUntil(ruleText);
      g_free(text);
    }
  }
  return out;
}

// The store's registry on the session bus, running or startable. Asked first because the
// store's own client waits for the name to appear and does not give up by itself.
constexpr const char* kRegistryName = "org.gnome.evolution.dataserver.Sources5";
constexpr int kBusCallMs = 5000;

// Looks for the registry name among the running services first and then among those the bus can
// start. On failure error holds the reason, which read passes on when it has no registry.
bool storeOnBus(GCancellable* cancellable, std::string& error) {
  GError* raw = nullptr;
  Ref<GDBusConnection> bus(g_bus_get_sync(G_BUS_TYPE_SESSION, cancellable, &raw));
  if (!bus) {
    error = raw ? raw->message : "no session bus";
    g_clear_error(&raw);
    return false;
  }
  // Clears the error after each call so that the next can use the same variable; a failed call
  // simply returns null and counts as not found. The caller owns the reply.
  auto ask = [&](const char* method, GVariant* args) -> GVariant* {
    GVariant* reply = g_dbus_connection_call_sync(bus.get(), "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                  "org.freedesktop.DBus", method, args, nullptr,
                                                  G_DBUS_CALL_FLAGS_NONE, kBusCallMs, cancellable, &raw);
    g_clear_error(&raw);
    return reply;
  };
  bool found = false;
  if (GVariant* owned = ask("NameHasOwner", g_variant_new("(s)", kRegistryName))) {
    gboolean has = FALSE;
    g_variant_get(owned, "(b)", &has);
    found = has;
    g_variant_unref(owned);
  }
  if (!found) {
    if (GVariant* names = ask("ListActivatableNames", nullptr)) {
      // The loop borrows each name from the reply, so the names are not freed one by one and the
      // reply must stay alive until the loop ends.
      GVariantIter* iter = nullptr;
      const gchar* name = nullptr;
      g_variant_get(names, "(as)", &iter);
      while (!found && g_variant_iter_loop(iter, "&s", &name)) found = g_strcmp0(name, kRegistryName) == 0;
      g_variant_iter_free(iter);
      g_variant_unref(names);
    }
  }
  if (!found) error = "no calendar store on the session bus";
  return found;
}

bool isCancelled(const GError* error) { return g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED); }

// The events of one calendar; false when it could not be read.
bool readCalendar(ESource* source, GCancellable* cancellable, unsigned connectSeconds,
                  std::vector<SysCalendarReader::Event>& events) {
  GError* raw = nullptr;
  Ref<EClient> client(store().e_cal_client_connect_sync(source, E_CAL_CLIENT_SOURCE_TYPE_EVENTS, connectSeconds,
                                                        cancellable, &raw));
  // Takes ownership of the error, if there is one, so that each return below frees it.
  ErrorPtr error(raw);
  if (!client) {
    Logger::warning(log_topic::kSysCalendar, "a calendar could not be opened: {}", error ? error->message : "");
    return false;
  }
  // GObject's usual cast macro would call the library's type function, which is not linked here.
  // The plain cast relies on the connect call returning an ECalClient as its base type.
  ECalClient* calendar = reinterpret_cast<ECalClient*>(client.get());
  GSList* components = nullptr;
  raw = nullptr;
  // The query "#t" matches every object in the calendar. The list and its components then belong
  // to this function and are freed after the loop.
  if (!store().e_cal_client_get_object_list_sync(calendar, "#t", &components, cancellable, &raw)) {
    error.reset(raw);
    Logger::warning(log_topic::kSysCalendar, "a calendar could not be read: {}", error ? error->message : "");
    return false;
  }
  const std::string calendarUid = store().e_source_get_uid(source);
  // Asks the built-in zones first and the calendar second, which covers zones defined only there.
  // The lambda holds the bare client pointer, so it must not outlive client. A failed lookup gives
  // null, and the time is then read as local.
  const ZoneLookup zones = [calendar, cancellable](const char* tzid) -> ICalTimezone* {
    if (tzid == nullptr) return nullptr;
    if (ICalTimezone* zone = builtinZone(tzid)) return zone;
    ICalTimezone* zone = nullptr;
    GError* lookupError = nullptr;
    if (!store().e_cal_client_get_timezone_sync(calendar, tzid, &zone, cancellable, &lookupError)) zone = nullptr;
    g_clear_error(&lookupError);
    return zone;
  };
  for (GSList* node = components; node != nullptr; node = node->next) {
    if (auto event = recordOfComponent(static_cast<ICalComponent*>(node->data), calendarUid, zones)) {
      events.push_back(std::move(*event));
    }
  }
  g_slist_free_full(components, g_object_unref);
  return true;
}

}  // namespace

SysCalendarReader::Result SysCalendarReader::read(const Glib::RefPtr<Gio::Cancellable>& cancellable,
                                                  unsigned connectSeconds) {
  Result result;
  // Must come before any other use of the table, whose pointers may be null when an error is set.
  if (!store().error.empty()) {
    result.error = store().error;
    Logger::warning(log_topic::kSysCalendar, "the calendar store cannot be read: {}", result.error);
    return result;
  }
  // Without a cancellable the GLib calls below get null, which they accept as never cancelled.
  GCancellable* cancel = cancellable ? cancellable->gobj() : nullptr;
  // The store's proxies deliver their signals on this thread's own context.
  GMainContext* context = g_main_context_new();
  g_main_context_push_thread_default(context);
  GError* raw = nullptr;
  Ref<ESourceRegistry> registry;
  // If the store is not on the bus, result.error is already set and raw stays null, so the reason
  // is not overwritten below.
  if (storeOnBus(cancel, result.error)) registry.reset(store().e_source_registry_new_sync(cancel, &raw));
  ErrorPtr error(raw);
  if (!registry) {
    if (error) result.error = error->message;
  } else {
    result.granted = true;
    GList* sources = store().e_source_registry_list_enabled(registry.get(), E_SOURCE_EXTENSION_CALENDAR);
    for (GList* node = sources; node != nullptr; node = node->next) {
      if (g_cancellable_is_cancelled(cancel)) break;
      // A calendar that fails to open is logged and left out of the count, but the others are
      // still read.
      if (readCalendar(static_cast<ESource*>(node->data), cancel, connectSeconds, result.events)) ++result.calendars;
    }
    g_list_free_full(sources, g_object_unref);
    // Cancelling can cut a calendar short, so the events gathered so far are dropped and the
    // caller never takes a partial list for a full one.
    if (g_cancellable_is_cancelled(cancel)) {
      result.granted = false;
      result.error = "the calendar store did not answer in time";
      result.events.clear();
    }
  }
  // Covers a cancel during the opening of the registry, replacing the library's text with the
  // message used above.
  if (error && isCancelled(error.get())) result.error = "the calendar store did not answer in time";
  // The registry is released while its context is still this thread's default; the pop must then
  // match the push on the same thread.
  registry.reset();
  g_main_context_pop_thread_default(context);
  g_main_context_unref(context);
  // The hash settles equal starts, so the order does not depend on the order in which calendars
  // were listed.
  std::stable_sort(result.events.begin(), result.events.end(), [](const Event& a, const Event& b) {
    return a.start != b.start ? a.start < b.start : a.hashCode < b.hashCode;
  });
  return result;
}

std::optional<SysCalendarReader::Event> SysCalendarReader::recordOf(std::string_view vevent,
                                                                    std::string_view calendarUid) {
  if (!store().error.empty()) return std::nullopt;
  // The view need not end in a NUL, so it is copied into a string that does; the copy lasts until
  // the call returns.
  Ref<ICalComponent> component(store().i_cal_component_new_from_string(std::string(vevent).c_str()));
  if (!component) return std::nullopt;
  return recordOfComponent(component.get(), calendarUid, [](const char* tzid) -> ICalTimezone* {
    return tzid ? builtinZone(tzid) : nullptr;
  });
}

// Gives 64 hexadecimal digits of SHA-256, the same for the same pair in every run. With the
// separator, the UIDs "ab" and "c" differ from "a" and "bc".
std::string SysCalendarReader::hashCode(std::string_view calendarUid, std::string_view eventUid) {
  // The unit separator cannot occur in either UID, so no two pairs give one text.
  const std::string joined = std::string(calendarUid) + '\x1f' + std::string(eventUid);
  gchar* digest = g_compute_checksum_for_string(G_CHECKSUM_SHA256, joined.c_str(), static_cast<gssize>(joined.size()));
  std::string hex = digest;
  g_free(digest);
  return hex;
}

// Moves an UNTIL that has a time to the last second of its local day and copies the other parts
// unchanged. On a desktop nine hours ahead of UTC, UNTIL=20240305T160000Z is 01:00 on March 6 and
// becomes UNTIL=20240306T235959.
std::string SysCalendarReader::localUntil(std::string_view rule) {
  std::string out;
  std::size_t from = 0;
  // The last part sets from to one past the size, which ends the loop. An empty rule passes once
  // and gives an empty text.
  while (from <= rule.size()) {
    std::size_t end = rule.find(';', from);
    if (end == std::string_view::npos) end = rule.size();
    std::string part(rule.substr(from, end - from));
    from = end + 1;
    // The numbers are the 6 characters of "UNTIL=", the 15 of a date with time and the place of
    // the T after 8 date digits. A value with only a date is too short and stays as it is.
    if (part.starts_with("UNTIL=") && part.size() >= 6 + 15 && part[6 + 8] == 'T') {
      const std::string value = part.substr(6);
      int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0;
      if (std::sscanf(value.c_str(), "%4d%2d%2dT%2d%2d%2d", &y, &mo, &d, &h, &mi, &s) == 6) {
        // A trailing Z marks UTC, whose local day can be the one before or after. Without it the
        // written date is kept.
        if (value.back() == 'Z') {
          std::tm utc{};
          utc.tm_year = y - 1900;
          utc.tm_mon = mo - 1;
          utc.tm_mday = d;
          utc.tm_hour = h;
          utc.tm_min = mi;
          utc.tm_sec = s;
          // timegm reads the fields as UTC, and localtime_r fills a buffer of its own instead of
          // one shared between threads. Only the date is taken back, since the time of day is
          // replaced below.
          const std::time_t instant = timegm(&utc);
          std::tm local{};
          localtime_r(&instant, &local);
          y = local.tm_year + 1900;
          mo = local.tm_mon + 1;
          d = local.tm_mday;
        }
        char day[16];
        std::snprintf(day, sizeof day, "%04d%02d%02d", y, mo, d);
        part = std::string("UNTIL=") + day + "T235959";
      }
    }
    if (!out.empty()) out += ';';
    out += part;
  }
  return out;
}

}  // namespace moravin
