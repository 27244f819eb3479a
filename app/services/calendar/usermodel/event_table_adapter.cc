#include "services/calendar/usermodel/event_table_adapter.h"

#include "storage/hive_db/record_fields.h"

namespace moravin {

void EventTableAdapter::write(BinaryWriter& w, const EventTable& ev) const {
  // An unanswered upload is written only while it is held, so a record without one is as
  // every earlier version wrote it; readers take fields by index and skip ones they do
  // not know.
  const int held = (ev.ev_sent ? 1 : 0) + (ev.ev_sent_id ? 1 : 0);
  w.writeByte(static_cast<uint8_t>(kFieldCount + held));
  w.writeField(0, ev.ev_id);
  w.writeField(1, ev.u_id);
  w.writeField(2, ev.pj_id);
  w.writeField(3, ev.u_mid);
  w.writeField(4, ev.ev_mid);
  w.writeField(5, ev.ev_unique_id);
  w.writeField(6, ev.ev_date);
  w.writeField(7, ev.ev_content);
  w.writeField(8, ev.ev_type);
  w.writeField(9, ev.ev_start_date);
  w.writeField(10, ev.ev_end_date);
  w.writeField(11, ev.ev_subs);
  w.writeField(12, ev.ev_status);
  w.writeField(15, ev.ev_info());
  w.writeField(16, ev.ev_cdate);
  w.writeField(17, ev.ev_mdate);
  w.writeField(18, ev.ev_stime);
  w.writeField(19, ev.ev_mtime);
  w.writeField(13, ev.ev_recurrence());
  w.writeField(14, ev.ev_reminder());
  if (ev.ev_sent) w.writeField(20, ev.ev_sent);
  if (ev.ev_sent_id) w.writeField(21, ev.ev_sent_id);
}

std::shared_ptr<EventTable> EventTableAdapter::read(BinaryReader& reader, std::string& error) const {
  RecordFields f;
  if (!f.read(reader, error)) return nullptr;
  auto ev = std::make_shared<EventTable>();
  std::optional<std::string> recurrence;
  std::optional<std::string> reminder;
  std::optional<std::string> info;
  const bool ok = f.intAt(0, ev->ev_id) && f.intAt(1, ev->u_id) && f.intAt(2, ev->pj_id) &&
                  f.textAt(3, ev->u_mid) && f.textAt(4, ev->ev_mid) && f.textAt(5, ev->ev_unique_id) &&
                  f.textAt(6, ev->ev_date) && f.textAt(7, ev->ev_content) && f.intAt(8, ev->ev_type) &&
                  f.textAt(9, ev->ev_start_date) && f.textAt(10, ev->ev_end_date) && f.textAt(11, ev->ev_subs) &&
                  f.intAt(12, ev->ev_status) && f.textAt(13, recurrence) && f.textAt(14, reminder) &&
                  f.textAt(15, info) && f.textAt(16, ev->ev_cdate) && f.textAt(17, ev->ev_mdate) &&
                  f.intAt(18, ev->ev_stime) && f.boolAt(19, ev->ev_mtime) &&
                  f.textAt(20, ev->ev_sent) && f.textAt(21, ev->ev_sent_id);
  if (!ok) {
    error = "event: " + f.error();
    return nullptr;
  }
  if (!ev->ev_id) ev->ev_id = 0;
  if (!ev->u_id) ev->u_id = 0;
  if (!ev->pj_id) ev->pj_id = 0;
  if (!ev->ev_type) ev->ev_type = 0;
  if (!ev->ev_stime) ev->ev_stime = 0;
  if (!ev->ev_mtime) ev->ev_mtime = false;
  // Through the properties, in index order: the start date (9) is already set, so the
  // rule's end is computed from it.
  ev->set_ev_recurrence(std::move(recurrence));
  ev->set_ev_reminder(std::move(reminder));
  ev->set_ev_info(std::move(info));
  ev->markParsedOnRead();
  return ev;
}

}  // namespace moravin
