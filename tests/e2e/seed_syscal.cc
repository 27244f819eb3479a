// Puts three events into the built-in personal calendar of the desktop's calendar store on
// the session bus it runs on (the store's daemons start on demand): a timed one-off on
// 21 March 2024, an all-day one-off on 22 March 2024 and a weekly event on Tuesdays from
// 5 March 2024 with an alarm. Written with the library the program reads the store with.
#include <libecal/libecal.h>

#include <cstdio>
#include <string>

namespace {

bool report(bool ok, GError* error, const char* what) {
  if (!ok) std::fprintf(stderr, "seed_syscal: %s: %s\n", what, error != nullptr ? error->message : "failed");
  g_clear_error(&error);
  return ok;
}

bool add(ECalClient* client, const std::string& body) {
  ICalComponent* event = i_cal_component_new_from_string(("BEGIN:VEVENT\r\n" + body + "END:VEVENT\r\n").c_str());
  GError* error = nullptr;
  const bool ok = event != nullptr &&
                  e_cal_client_create_object_sync(client, event, E_CAL_OPERATION_FLAG_NONE, nullptr, nullptr, &error);
  if (event != nullptr) g_object_unref(event);
  return report(ok, error, "create");
}

}  // namespace

int main() {
  GError* error = nullptr;
  ESourceRegistry* registry = e_source_registry_new_sync(nullptr, &error);
  if (!report(registry != nullptr, error, "registry")) return 1;
  ESource* personal = e_source_registry_ref_builtin_calendar(registry);
  // One second for "connected": the store answers its contents without waiting longer.
  EClient* client = e_cal_client_connect_sync(personal, E_CAL_CLIENT_SOURCE_TYPE_EVENTS, 1, nullptr, &error);
  bool ok = report(client != nullptr, error, "connect");
  if (ok) {
    ECalClient* calendar = E_CAL_CLIENT(client);
    ok = add(calendar, "UID:dentist-1\r\nSUMMARY:Dentist\r\nDTSTART:20240321T013000Z\r\nDTEND:20240321T020000Z\r\n") &&
         add(calendar, "UID:holiday-1\r\nSUMMARY:Spring holiday\r\nDTSTART;VALUE=DATE:20240322\r\n"
                       "DTEND;VALUE=DATE:20240323\r\n") &&
         add(calendar, "UID:yoga-1\r\nSUMMARY:Yoga\r\nDTSTART:20240305T110000Z\r\nRRULE:FREQ=WEEKLY;BYDAY=TU\r\n"
                       "BEGIN:VALARM\r\nACTION:DISPLAY\r\nDESCRIPTION:Yoga\r\nTRIGGER:-PT10M\r\nEND:VALARM\r\n");
    g_object_unref(client);
  }
  g_object_unref(personal);
  g_object_unref(registry);
  return ok ? 0 : 1;
}
