/*
 * Generates events and day items from their number alone and stores them in record boxes. eventOf
 * and itemOf build single records, with ruleOf choosing the repeat rule; openFilledBoxes collects
 * them and passes them to openBoxesWith, which makes a folder and lets openAndPut write it. The
 * boxes are reached through HiveDb's static functions, so closeBoxes must follow when the
 * benchmark is done.
 */
#include "bench/common/heavy_user_data.h"

#include <fmt/format.h>
#include <stdlib.h>

#include <cstdlib>
#include <filesystem>

#include "services/calendar/usermodel/hive_db.h"

namespace moravin {

namespace {

using namespace std::chrono;

// The pattern arrives as a parameter, so fmt::runtime is needed to skip the compile-time check. It
// must take year, month and day in that order.
std::string dateText(year_month_day d, const char* format) {
  return fmt::format(fmt::runtime(format), static_cast<int>(d.year()), static_cast<unsigned>(d.month()),
                     static_cast<unsigned>(d.day()));
}

std::string makeFolder(std::string_view prefix) {
  std::string pattern = (std::filesystem::temp_directory_path() / (std::string(prefix) + "-XXXXXX")).string();
  if (mkdtemp(pattern.data()) == nullptr) std::abort();
  return pattern;
}

}  // namespace

std::string HeavyUserData::ruleOf(int n) {
  // The slot works as a percentage, and the tests below are rising upper bounds, so their order
  // matters. Slots 0 to 64 are one-offs, 65 and 66 repeat daily, and so on. Event 170 has slot 70
  // and falls in the weekly group, where 170 % 7 = 2 gives "WE".
  const int slot = n % 100;
  // Days stay within 1 to 28, so they exist in every month.
  const int day = n % 28 + 1;
  const int month = n % 12 + 1;
  static const char* kWeekdays[] = {"MO", "TU", "WE", "TH", "FR", "SA", "SU"};
  static const char* kCustom[] = {"CUSTOMDAY", "CUSTOMWEEK", "CUSTOMMONTH", "CUSTOMYEAR"};
  if (slot < 65) return R"({"FREQ":"DAILY","COUNT":1})";
  if (slot < 67) return R"({"FREQ":"DAILY"})";
  if (slot < 73) return fmt::format(R"({{"FREQ":"WEEKLY","BYWEEK":"{}"}})", kWeekdays[n % 7]);
  if (slot < 81) return fmt::format(R"({{"FREQ":"MONTHLY","BYMONTHDAY":{}}})", day);
  if (slot < 82) return R"({"FREQ":"MONTHLASTDAYLY"})";
  if (slot < 83) return fmt::format(R"({{"FREQ":"SEASONLY","BYMONTH":{},"BYMONTHDAY":{}}})", month, day);
  if (slot < 90) return fmt::format(R"({{"FREQ":"YEARLY","BYMONTH":{},"BYMONTHDAY":{}}})", month, day);
  if (slot < 93) return fmt::format(R"({{"LUNARFREQ":"YEARLY","BYMONTH":{},"BYMONTHDAY":{}}})", month, day);
  if (slot < 94) return R"({"FREQ":"WORKDAYLY"})";
  if (slot < 95) return R"({"FREQ":"LEGALWORKDAYLY"})";
  if (slot < 96) return R"({"FREQ":"EBBINGHAUS"})";
  // Only slots 96 to 99 get here, which fits the four entries of kCustom. Event 198 becomes
  // CUSTOMMONTH with a count of 198 % 5 + 2 = 5.
  return fmt::format(R"({{"FREQ":"{}","CUSTOMCOUNT":{},"BYWEEK":"MO,TH"}})", kCustom[slot - 96], n % 5 + 2);
}

std::shared_ptr<EventTable> HeavyUserData::eventOf(int n, const Layout& layout) {
  // Multiplying before dividing keeps the spread even: with the default span, event 5000 starts
  // 913 days in and event 9999 on day 1825, the last one. The product is an int, so a span above
  // roughly 214,000 days would overflow.
  const year_month_day start{layout.firstEventStart + days{n * layout.eventSpanDays / kEvents}};
  auto e = std::make_shared<EventTable>();
  e->ev_unique_id = fmt::format("event-{}-{:06d}-000-0", dateText(start, "{:04d}{:02d}{:02d}"), n);
  e->ev_type = n % 7 == 0 ? 2 : (n % 7 == 1 ? 3 : 1);
  e->ev_content = fmt::format("[id:0312090507{:03d}][tsp:1710205507]Event number {}", n % 1000, n);
  e->ev_start_date = dateText(start, "{:04d}-{:02d}-{:02d}T00:00:00.000+0800");
  e->set_ev_recurrence(R"({"RRULE":)" + ruleOf(n) + "}");
  if (e->ev_type == 2) e->set_ev_reminder(fmt::format(R"({{"h":{},"m":{},"list":null}})", n % 24, n % 60));
  e->ev_status = n % 50 == 0 ? 2 : 1;
  // Every tenth event has u_id 1. Multiples of 50 are also multiples of 10, so all events given
  // status 2 above have u_id 1.
  e->u_id = n % 10 == 0 ? 1 : 0;
  e->ev_cdate = "2024-03-12T01:05:07.042000Z";
  e->ev_mdate = e->ev_cdate;
  e->ev_mtime = false;
  // The hook runs last, so nothing here overwrites its changes, and an edited unique id is also
  // the key used for storing. It is tested first because calling an empty std::function throws.
  if (layout.editEvent) layout.editEvent(n, *e);
  return e;
}

std::shared_ptr<ItemTable> HeavyUserData::itemOf(int n, const Layout& layout) {
  const year_month_day date{layout.firstItemDate + days{n}};
  auto item = std::make_shared<ItemTable>();
  // One item per date, so the date alone makes the key unique.
  item->it_unique_id = "zqcal_mdays_" + dateText(date, "{:04d}{:02d}{:02d}");
  item->it_content = fmt::format("[+][id:0101080000{:03d}]Done {}\nOpen task {}", n % 1000, n, n);
  item->u_id = 0;
  item->it_mdate = "2024-03-12T01:05:07.042000Z";
  item->it_mtime = false;
  if (layout.editItem) layout.editItem(n, *item);
  return item;
}

std::string HeavyUserData::openFilledBoxes(std::string_view folderPrefix, const Layout& layout) {
  std::vector<std::shared_ptr<EventTable>> events;
  for (int n = 0; n < kEvents; ++n) events.push_back(eventOf(n, layout));
  std::vector<std::shared_ptr<ItemTable>> items;
  for (int n = 0; n < kItems; ++n) items.push_back(itemOf(n, layout));
  return openBoxesWith(folderPrefix, events, items);
}

std::string HeavyUserData::openBoxesWith(std::string_view folderPrefix,
                                         const std::vector<std::shared_ptr<EventTable>>& events,
                                         const std::vector<std::shared_ptr<ItemTable>>& items) {
  std::string folder = makeFolder(folderPrefix);
  if (!openAndPut(folder, events, items)) std::abort();
  return folder;
}

bool HeavyUserData::openAndPut(const std::string& folder, const std::vector<std::shared_ptr<EventTable>>& events,
                               const std::vector<std::shared_ptr<ItemTable>>& items) {
  if (!HiveDb::open(folder).isOk()) return false;
  RecordBox<EventTable>::Entries eventEntries;
  for (const auto& e : events) eventEntries.emplace_back(*e->ev_unique_id, e);
  RecordBox<ItemTable>::Entries itemEntries;
  for (const auto& item : items) itemEntries.emplace_back(*item->it_unique_id, item);
  // Items are written only if the events were stored, since && stops at the first failure.
  return HiveDb::eventTable()->putAll(eventEntries).isOk() && HiveDb::itemTable()->putAll(itemEntries).isOk();
}

void HeavyUserData::closeBoxes(const std::string& folder) {
  // The boxes are closed before their files are deleted.
  HiveDb::close();
  std::filesystem::remove_all(folder);
}

}  // namespace moravin
