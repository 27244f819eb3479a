/*
 * Builds a short ordered JSON map of one event by mixing its own fields with results from three
 * installed callbacks. setProviders fills a single process-wide slot and make reads it on each
 * call, so the callbacks belong in place before the first map is built. The nearest date feeds the
 * display text, the numeric date text and the day difference alike.
 */
#include "services/calendar/usermodel/event_compact_json.h"

#include <fmt/format.h>
#include <glib.h>

#include <utility>

#include "services/calendar/usermodel/event_table.h"
#include "services/calendar/usermodel/record_text.h"

namespace moravin {

namespace {

EventCompactJson::Providers& providers() {
  static EventCompactJson::Providers p;
  return p;
}

}  // namespace

void EventCompactJson::setProviders(Providers p) { providers() = std::move(p); }

nlohmann::ordered_json EventCompactJson::make(const EventTable& event) {
  using namespace std::chrono;
  const Providers& p = providers();
  if (!p.nearestDate || !p.yearDayText || !p.repeatText) {
    static bool warned = false;
    if (!warned) g_warning("compact event map built before its look-ups were set");
    warned = true;
  }

  nlohmann::ordered_json j = nlohmann::ordered_json::object();
  j["ev_unique_id"] = RecordText::json(event.ev_unique_id);
  j["ev_content"] = RecordText::json(event.ev_content);
  j["ev_status"] = RecordText::json(event.ev_status);

  const LocalDateTime nearest = p.nearestDate ? p.nearestDate(event) : event.startDate();
  j["ev_nearest_date"] = p.yearDayText ? p.yearDayText(nearest) : std::string();
  const year_month_day ymd{floor<days>(nearest)};
  j["ev_nearest_date_format"] =
      fmt::format("{:04d}-{:02d}-{:02d}", int{ymd.year()}, unsigned{ymd.month()}, unsigned{ymd.day()});

  // Whole calendar days between the two dates, positive only while the occurrence is ahead.
  const LocalDateTime now = RecordClock::now();
  const auto dayGap = (floor<days>(nearest) - floor<days>(now)).count();
  // The gap counts dates, not hours: 1 March 23:00 to 3 March 09:00 gives 2, an occurrence three
  // days ago gives -3, and one earlier or later today gives 0.
  const int64_t whole = dayGap < 0 ? -dayGap : dayGap;
  j["ev_diff_days"] = now < nearest ? whole : -whole;

  j["ev_countdown_type"] = event.info.COUNTDOWNTYPE.value_or(2);

  std::string repeat;
  if (p.repeatText) {
    if (event.rule) {
      const auto& r = *event.rule;
      // An absent or unknown FREQ is described as none.
      repeat = p.repeatText(string2ERepeat(r.FREQ.value_or("")), r.LUNARFREQ && !r.LUNARFREQ->empty(),
                            r.CUSTOMCOUNT);
    } else {
      repeat = p.repeatText(ERepeatType::none, false, std::nullopt);
    }
  }
  j["ev_repeat"] = repeat;
  return j;
}

}  // namespace moravin
