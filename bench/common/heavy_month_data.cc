/*
 * Builds a dense calendar in memory without touching any store. One seeded generator feeds three
 * loops, for timed one-offs, all-day events and weekly series, and eventOn turns each draw into a
 * record. Because all draws share that generator, adding, removing or reordering one changes every
 * record after it.
 */
#include "bench/common/heavy_month_data.h"

#include <fmt/format.h>

#include <chrono>
#include <optional>
#include <random>
#include <string>
#include <utility>

namespace moravin {

namespace {

using namespace std::chrono;

const char* const kByWeek[] = {"MO", "TU", "WE", "TH", "FR"};
const char* const kTopics[] = {"Stand-up", "Design review", "1:1", "Budget", "Hiring panel", "Customer call",
                               "Sprint planning", "Retro", "买牛奶", "周会"};

struct Draw {
  std::mt19937 random;
  // Both bounds are included, so the result is 0 to 629, an index that dateOf turns into a date.
  int weekday() { return std::uniform_int_distribution<int>(0, HeavyMonthData::kWeekdays - 1)(random); }
  int in(int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); }
};

// A given time makes the event type 2 with a reminder; without one it is type 1 and no reminder is
// set.
std::shared_ptr<EventTable> eventOn(int n, local_days day, std::string content, std::string rule,
                                    std::optional<std::pair<int, int>> time) {
  const year_month_day d{day};
  const auto y = static_cast<int>(d.year());
  const auto m = static_cast<unsigned>(d.month());
  const auto dd = static_cast<unsigned>(d.day());
  auto e = std::make_shared<EventTable>();
  e->ev_unique_id = fmt::format("event-{:04d}{:02d}{:02d}-{:06d}-000-0", y, m, dd, n);
  e->ev_type = time ? 2 : 1;
  e->ev_content = std::move(content);
  e->ev_start_date = fmt::format("{:04d}-{:02d}-{:02d}T00:00:00.000+0800", y, m, dd);
  e->set_ev_recurrence(R"({"RRULE":)" + rule + "}");
  if (time) e->set_ev_reminder(fmt::format(R"({{"h":{},"m":{},"list":null}})", time->first, time->second));
  e->ev_status = 1;
  e->u_id = 0;
  e->ev_cdate = "2024-03-12T01:05:07.042000Z";
  e->ev_mdate = e->ev_cdate;
  e->ev_mtime = false;
  return e;
}

}  // namespace

std::vector<std::shared_ptr<EventTable>> HeavyMonthData::events(local_days from, std::uint32_t seed) {
  // 19,000 lines over the weekdays, about 30 on each.
  const local_days monday = from - (weekday{from} - Monday);
  // Five indexes fill one week and skip its weekend: n = 7 gives 1 * 7 + 2 = 9 days, the second
  // Wednesday.
  auto dateOf = [monday](int n) { return monday + days{n / 5 * 7 + n % 5}; };
  Draw draw{std::mt19937(seed)};
  std::vector<std::shared_ptr<EventTable>> out;
  out.reserve(kOneOff + kAllDay + kSeries);
  auto meetingTime = [&] { return std::pair{draw.in(8, 18), draw.in(0, 3) * 15}; };
  auto topic = [&](int n) { return fmt::format("[id:0312{:09d}][tsp:1710205507]{} {}", n, kTopics[n % 10], n); };
  // The number runs on through all three loops, which keeps the unique ids distinct.
  int n = 0;
  for (int i = 0; i < kOneOff; ++i, ++n) {
    out.push_back(eventOn(n, dateOf(draw.weekday()), topic(n), R"({"FREQ":"DAILY","COUNT":1})", meetingTime()));
  }
  for (int i = 0; i < kAllDay; ++i, ++n) {
    out.push_back(eventOn(n, dateOf(draw.weekday()), topic(n), R"({"FREQ":"DAILY","COUNT":1})", std::nullopt));
  }
  for (int i = 0; i < kSeries; ++i, ++n) {
    // The index is kept because the start date and BYWEEK must agree: 7 starts on a Wednesday and
    // 7 % 5 picks "WE".
    const int first = draw.weekday();
    const std::string rule =
        fmt::format(R"({{"FREQ":"WEEKLY","BYWEEK":"{}","COUNT":{}}})", kByWeek[first % 5], draw.in(4, 16));
    out.push_back(eventOn(n, dateOf(first), topic(n), rule, meetingTime()));
  }
  return out;
}

}  // namespace moravin
