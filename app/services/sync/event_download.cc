/*
 * Reads an event from JSON into optional members and turns it into a local EventTable. Texts keep
 * their wire form until toEventTable, which decodes contents, repeat rule and reminder once but
 * sends the extras through decodeUntilStable.
 */
#include "services/sync/event_download.h"

#include "net/url_global.h"
#include "services/sync/wire_field.h"
#include "utils/logger.h"

namespace moravin {

std::optional<EventDownload> EventDownload::fromJson(const Json& object, std::string* error) {
  if (!object.is_object()) {
    if (error != nullptr) *error = "an event is not an object";
    return std::nullopt;
  }
  WireField f(object, error);
  EventDownload d;
  d.id = f.integer("id");
  d.u_mid = f.text("u_mid");
  d.e_cid = f.text("e_cid");
  d.e_mid = f.text("e_mid");
  d.s_account_id = f.integer("s_account_id");
  d.e_contents = f.text("e_contents");
  d.e_start = f.text("e_start");
  d.e_end = f.text("e_end");
  d.e_recurrence = f.text("e_recurrence");
  d.e_reminder_v2 = f.text("e_reminder_v2");
  d.e_info = f.text("e_info");
  d.e_subs = f.text("e_subs");
  d.e_status = f.integer("e_status");
  d.e_type = f.integer("e_type");
  d.created_at = f.text("created_at");
  d.updated_at = f.text("updated_at");
  d.e_last_time = f.integer("e_last_time");
  // One check after the last member covers them all, so a single fault discards the whole event.
  if (!f.ok()) return std::nullopt;
  return d;
}

// Stability shows only when a pass changes nothing, so the last pass merely confirms: "%2541"
// becomes "%41", then "A", and the third pass returns it. At most 15 changing passes can be
// confirmed this way; a text that still changes in the sixteenth is returned with a warning.
std::string EventDownload::decodeUntilStable(const std::string& text) {
  std::string current = text;
  for (int pass = 0; pass < kMaxDecodePasses; ++pass) {
    std::string next = UrlGlobal::decodeUrl(current);
    if (next == current) return current;
    current = std::move(next);
  }
  Logger::warning("sync", "event extras still encoded after {} decoding passes; kept as they stand", kMaxDecodePasses);
  return current;
}

std::shared_ptr<EventTable> EventDownload::toEventTable() const {
  auto event = std::make_shared<EventTable>();
  event->ev_id = id;
  event->u_mid = u_mid;
  event->ev_unique_id = e_cid;
  event->ev_mid = e_mid;
  event->u_id = s_account_id;
  event->ev_content = UrlGlobal::decodeUrl(e_contents.value_or(""));  // CR LF arrives as LF
  event->ev_start_date = e_start;
  event->ev_end_date = e_end;
  event->set_ev_recurrence(UrlGlobal::decodeUrl(e_recurrence.value_or("")));  // "LUNARFREQ" is rewritten there
  event->set_ev_reminder(UrlGlobal::decodeUrl(e_reminder_v2.value_or("")));
  const std::string info = e_info.value_or("");
  // Absent and empty extras both reach the setter as an empty text, without a decoding pass.
  event->set_ev_info(info.empty() ? info : decodeUntilStable(info));
  event->ev_subs = e_subs;
  event->ev_status = e_status;
  event->ev_type = e_type;
  event->ev_cdate = created_at;
  event->ev_mdate = updated_at;
  event->ev_stime = e_last_time;
  return event;
}

}  // namespace moravin
