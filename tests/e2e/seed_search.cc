// Writes the records the search run finds into the boxes of a documents folder, as the
// editors save them without an account: seed_search <documents dir>.
#include <cstdio>
#include <string>

#include <nlohmann/json.hpp>

#include "services/calendar/usermodel/event_table.h"
#include "services/calendar/usermodel/hive_db.h"
#include "services/calendar/usermodel/item_table.h"

namespace {

using namespace moravin;

// Stores one day's text under the same prefixed id that the record itself holds; compact is the
// date as yyyyMMdd. Returns whether the put succeeded.
bool putDay(const std::string& compact, const std::string& content, const std::string& bg = "") {
  auto item = std::make_shared<ItemTable>();
  item->it_unique_id = std::string(ItemTable::kUniqueIdPrefix) + compact;
  item->it_content = content;
  item->it_bgcolor = bg;
  item->u_id = 0;
  item->u_mid = "";
  item->it_mtime = true;
  item->it_mdate = "2024-03-19T08:00:00.000000Z";
  return HiveDb::itemTable()->put(*item->it_unique_id, item).isOk();
}

// The rule is a complete JSON object spliced in as text: {"FREQ":"DAILY"} gives
// {"RRULE":{"FREQ":"DAILY"}}. The start is a yyyy-MM-dd date, stored as midnight at a fixed +0800
// whatever the machine's zone, and an empty reminder leaves that field unset.
bool putEvent(const std::string& id, int kind, const std::string& text, const std::string& start,
              const std::string& rule, const std::string& reminder = "") {
  auto e = std::make_shared<EventTable>();
  e->ev_unique_id = id;
  e->ev_type = kind;
  e->ev_status = 1;
  e->u_id = 0;
  e->ev_content = text;
  e->ev_start_date = start + "T00:00:00.000+0800";
  e->ev_mtime = true;
  e->set_ev_recurrence(R"({"RRULE":)" + rule + "}");
  if (!reminder.empty()) e->set_ev_reminder(reminder);
  return HiveDb::eventTable()->put(id, e).isOk();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: seed_search <documents dir>\n");
    return 2;
  }
  const std::string documents = argv[1];
  if (!HiveDb::open(documents + "/Moravin").isOk()) return 1;
  // Each put runs only if those before it succeeded, yet close() below runs either way and the
  // exit code tells the outcome.
  bool ok = putDay("20240105", "Green tea with Anna\n[+]Buy milk\n买茶叶", "E6D8FF");
  ok = ok && putDay("20240312", "[id:0312090000001][tsp:1710205507]Tea, more tea\n<font color=\"#0000FF\">Call mum</font>");
  // The one record without "tea" in its text.
  ok = ok && putDay("20240201", "Dentist at 10");
  ok = ok && putEvent("event-20240301-090000-000-0", 2, "Tea break", "2024-03-01", R"({"FREQ":"DAILY"})",
                      R"({"h":15,"m":30,"list":[{"d":0,"h":15,"m":30}]})");
  // The ids are the box keys, so the counter after the time (000, 001, 002) keeps the three events
  // apart.
  ok = ok && putEvent("event-20240301-090000-001-0", 1, "Tea club", "2024-03-01", R"({"FREQ":"WEEKLY"})");
  ok = ok && putEvent("event-20240301-090000-002-0", 3, "Tea festival 茶节", "2024-05-01", R"({"FREQ":"NONE"})");
  HiveDb::close();
  return ok ? 0 : 1;
}
