/*
 * Stateless helpers between the day editors and the calendar records. Dates travel as text and are
 * parsed only where the store needs a real day. Event changes are made on the shared event object
 * itself, then written through the calendar service; where that service is absent, reads give an
 * empty list and writes count as failed.
 */
#include "modules/editor/controllers/day_editor_common.h"

#include <utility>

#include "modules/editor/controllers/editor_save.h"
#include "res/theme/zq_colors.h"
#include "services/calendar/calendar_event_service.h"
#include "services/calendar/record_stamp.h"
#include "services/calendar/usermodel/record_clock.h"
#include "services/sync/sync_service.h"
#include "utils/audio_util/audio_util.h"
#include "utils/markdown/mark_down.h"

namespace moravin {

std::optional<std::chrono::year_month_day> DayEditorCommon::parseDay(const std::string& text) {
  return RecordStamp::parseDayText(text);
}

std::string DayEditorCommon::today() {
  return RecordStamp::dayText(std::chrono::year_month_day{std::chrono::floor<std::chrono::days>(RecordClock::now())});
}

std::string DayEditorCommon::nowUtcText() { return RecordStamp::utcText(RecordStamp::toDateTime(RecordClock::now())); }

std::string DayEditorCommon::storedText(const ItemTable& item) {
  return MarkDown::translateXml(item.it_content.value_or(""));
}

std::optional<std::uint32_t> DayEditorCommon::storedBg(const ItemTable& item) {
  // An empty colour text means the same as a missing one: no background of its own.
  if (!item.it_bgcolor || item.it_bgcolor->empty()) return std::nullopt;
  return ZQColors::string2BgColor(*item.it_bgcolor).value();
}

std::vector<std::shared_ptr<EventTable>> DayEditorCommon::eventsOf(const std::string& date) {
  auto* events = CalendarEventService::maybe();
  const auto day = parseDay(date);
  if (events == nullptr || !day) return {};
  return events->getEventsByDate(*day);
}

DayEventEditorRequest DayEditorCommon::editRequest(const EventTable& event, const std::string& date,
                                                   std::function<std::vector<std::shared_ptr<EventTable>>()> reread,
                                                   std::function<void()> done) {
  DayEventEditorRequest request;
  const auto type = event.ev_type.value_or(1);
  // Any type other than 2 or 3, a missing one included, opens the normal event editor.
  request.kind = type == 2 ? EEventType::reminder : type == 3 ? EEventType::countdown : EEventType::normal;
  request.uniqueId = event.ev_unique_id.value_or("");
  request.date = date;
  request.needSync = false;
  request.onDone = [reread = std::move(reread), done = std::move(done)](const std::string& uniqueId) {
    bool listed = false;
    // reread must run on each finish, even when no sync is needed, because the caller may refresh
    // its own list in it; done comes last and so sees the new list. An event still listed on the
    // day asks for no sync here.
    for (const auto& e : reread()) listed = listed || e->ev_unique_id.value_or("") == uniqueId;
    if (!listed) {
      if (auto* sync = SyncService::maybe()) sync->needSync(ESyncType::event, true);
    }
    done();
  };
  return request;
}

bool DayEditorCommon::toggleEventComplete(const std::shared_ptr<EventTable>& event, const std::string& date,
                                          bool flag) {
  if (!event) return false;
  // The row shows the event the editor holds, which is the stored one changed in place:
  // a write that fails puts its fields back, so the tick shows what a restart finds.
  const std::optional<std::string> info = event->ev_info();
  // These copies have to be taken before the first change below, since the event is edited in
  // place and nothing else here keeps the old values.
  const std::optional<std::string> mdate = event->ev_mdate;
  const std::optional<bool> modified = event->ev_mtime;
  if (flag) {
    event->info.addCompleteDate(date);
  } else {
    event->info.removeCompleteDate(date);
  }
  // The date list is changed in the parsed info first; its JSON then becomes the text that is
  // stored.
  event->set_ev_info(event->info.toJson().dump());
  event->ev_mdate = nowUtcText();
  event->ev_mtime = true;
  auto* events = CalendarEventService::maybe();
  // A missing service takes the same path as a failed write: old fields back, warning shown, false
  // returned.
  if (events == nullptr || !events->updateAndSaveEvent(event)) {
    event->set_ev_info(info);
    event->ev_mdate = mdate;
    event->ev_mtime = modified;
    EditorSave::showSaveFailed();
    return false;
  }
  // Played only after the write succeeded; reopening an event stays silent.
  if (flag) AudioUtil::playTone();
  return true;
}

}  // namespace moravin
