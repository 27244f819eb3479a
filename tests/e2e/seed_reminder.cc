// Writes one reminder event into the event box of a documents folder, as the reminder editor
// saves it, and records that the reminders were last handled a minute before it, as a run
// closed then would have: seed_reminder <documents dir> <yyyy-MM-dd> <hour> <minute> <text>.
#include <cstdio>
#include <cstdlib>
#include <string>

#include <nlohmann/json.hpp>

#include "services/calendar/usermodel/event_table.h"
#include "services/calendar/usermodel/hive_db.h"
#include "storage/shared_pref/shared_pref.h"
#include "utils/date_util/date_time.h"

int main(int argc, char** argv) {
  using namespace moravin;
  if (argc != 6) {
    std::fprintf(stderr, "usage: seed_reminder <documents dir> <yyyy-MM-dd> <hour> <minute> <text>\n");
    return 2;
  }
  const std::string date = argv[2];
  const int h = std::atoi(argv[3]);
  const int m = std::atoi(argv[4]);
  if (!HiveDb::open(std::string(argv[1]) + "/Moravin").isOk()) return 1;
  auto e = std::make_shared<EventTable>();
  const std::string compact = date.substr(0, 4) + date.substr(5, 2) + date.substr(8, 2);
  e->ev_unique_id = "event-" + compact + "-080000-000-0";
  e->ev_type = 2;
  e->ev_status = 1;
  e->u_id = 0;
  e->ev_content = argv[5];
  e->ev_start_date = date + "T00:00:00.000+0800";
  e->ev_mtime = true;
  e->set_ev_recurrence(R"({"RRULE":{"FREQ":"NONE"}})");
  e->set_ev_reminder(nlohmann::json{{"h", h}, {"m", m}, {"list", {{{"d", 0}, {"h", h}, {"m", m}}}}}.dump());
  bool ok = HiveDb::eventTable()->put(*e->ev_unique_id, e).isOk();
  HiveDb::close();

  std::string error;
  ok = ok && SharedPref::initAt(argv[1], error);
  const DateTime before = DateTime::local(std::stoi(date.substr(0, 4)), std::stoi(date.substr(5, 2)),
                                          std::stoi(date.substr(8, 2)), h, m).subtract(std::chrono::minutes(1));
  if (ok) SharedPref::box().write("reminder_handled_at", before.microsecondsSinceEpoch());  // the scheduler's key
  ok = ok && SharedPref::flush();
  if (!error.empty()) std::fprintf(stderr, "%s\n", error.c_str());
  return ok ? 0 : 1;
}
