/*
 * Stores a day item as a count byte followed by indexed fields, and builds it again from them. The
 * 13 base fields are written even when absent, the later ones only while held. Reading collects
 * the fields first and then takes them by index, so a record that lacks the later ones still
 * loads. A field of the wrong type fails the whole record with an error text.
 */
#include "services/calendar/usermodel/item_table_adapter.h"

#include "storage/hive_db/record_fields.h"

namespace moravin {

void ItemTableAdapter::write(BinaryWriter& w, const ItemTable& it) const {
  // The base fields are written only while they are held, so a record without them is as
  // every earlier version wrote it; readers take fields by index and skip ones they do
  // not know.
  const int held = (it.it_synced ? 1 : 0) + (it.it_synced_bgcolor ? 1 : 0) + (it.it_synced_appinfo ? 1 : 0) +
                   (it.it_sent ? 1 : 0) + (it.it_sent_id ? 1 : 0);
  // The count must equal the number of writeField calls below. An item holding just it_sent and
  // it_sent_id gives 13 + 2 = 15. A new optional field needs both a term in the sum above and a
  // guarded write with the same condition.
  w.writeByte(static_cast<uint8_t>(kFieldCount + held));
  w.writeField(0, it.it_id);
  w.writeField(1, it.u_id);
  w.writeField(2, it.pj_id);
  w.writeField(3, it.u_mid);
  w.writeField(4, it.it_unique_id);
  w.writeField(5, it.it_bgcolor);
  w.writeField(6, it.it_content);
  w.writeField(7, it.it_appinfo);
  w.writeField(8, it.it_cdate);
  w.writeField(9, it.it_mdate);
  w.writeField(10, it.it_stime);
  w.writeField(11, it.it_mtime);
  w.writeField(12, it.it_history);
  if (it.it_synced) w.writeField(13, it.it_synced);
  if (it.it_synced_bgcolor) w.writeField(14, it.it_synced_bgcolor);
  if (it.it_synced_appinfo) w.writeField(15, it.it_synced_appinfo);
  if (it.it_sent) w.writeField(16, it.it_sent);
  if (it.it_sent_id) w.writeField(17, it.it_sent_id);
}

std::shared_ptr<ItemTable> ItemTableAdapter::read(BinaryReader& reader, std::string& error) const {
  RecordFields f;
  if (!f.read(reader, error)) return nullptr;
  auto it = std::make_shared<ItemTable>();
  // The chain stops at the first field that fails, leaving the record half filled, so it is
  // dropped below and not returned.
  const bool ok = f.intAt(0, it->it_id) && f.intAt(1, it->u_id) && f.intAt(2, it->pj_id) &&
                  f.textAt(3, it->u_mid) && f.textAt(4, it->it_unique_id) && f.textAt(5, it->it_bgcolor) &&
                  f.textAt(6, it->it_content) && f.textAt(7, it->it_appinfo) && f.textAt(8, it->it_cdate) &&
                  f.textAt(9, it->it_mdate) && f.intAt(10, it->it_stime) && f.boolAt(11, it->it_mtime) &&
                  f.textAt(12, it->it_history) && f.textAt(13, it->it_synced) &&
                  f.textAt(14, it->it_synced_bgcolor) && f.textAt(15, it->it_synced_appinfo) &&
                  f.textAt(16, it->it_sent) && f.textAt(17, it->it_sent_id);
  if (!ok) {
    error = "day item: " + f.error();
    return nullptr;
  }
  // Only these numbers and the flag get defaults. The fields from 13 on must stay absent when
  // missing, since write() counts and stores them by their presence.
  if (!it->it_id) it->it_id = 0;
  if (!it->u_id) it->u_id = 0;
  if (!it->pj_id) it->pj_id = 0;
  if (!it->it_stime) it->it_stime = 0;
  if (!it->it_mtime) it->it_mtime = false;
  return it;
}

}  // namespace moravin
