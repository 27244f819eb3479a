/*
 * Stores a note as a count byte followed by numbered fields, and rebuilds it from them. write and
 * read share nothing but the field numbers and their types, so the two must change together. The
 * first 17 fields are written even when absent, the later ones only while they hold a value. read
 * finishes by filling in number defaults and deriving the colours, which are not stored.
 */
#include "services/calendar/usermodel/note_table_adapter.h"

#include "storage/hive_db/record_fields.h"

namespace moravin {

void NoteTableAdapter::write(BinaryWriter& w, const NoteTable& nt) const {
  // The base fields are written only while they are held, so a record without them is as
  // every earlier version wrote it; readers take fields by index and skip ones they do
  // not know.
  const int held = (nt.nt_synced ? 1 : 0) + (nt.nt_synced_title ? 1 : 0) + (nt.nt_synced_bgcolor ? 1 : 0) +
                   (nt.nt_synced_info ? 1 : 0) + (nt.nt_synced_status ? 1 : 0) + (nt.nt_synced_type ? 1 : 0) +
                   (nt.nt_sent ? 1 : 0) + (nt.nt_sent_id ? 1 : 0);
  // Must equal the number of writeField calls below: a note holding only nt_synced and
  // nt_synced_title writes 17 + 2 = 19. A new optional field needs its term in the sum, its own
  // conditional write and a line in read.
  w.writeByte(static_cast<uint8_t>(kFieldCount + held));
  // The index is what identifies a field in stored data, so giving a number to another member
  // would make existing records read into the wrong place.
  w.writeField(0, nt.nt_id);
  w.writeField(1, nt.u_id);
  w.writeField(2, nt.pj_id);
  w.writeField(3, nt.u_mid);
  w.writeField(4, nt.nt_mid);
  w.writeField(5, nt.nt_status);
  w.writeField(6, nt.nt_type);
  w.writeField(7, nt.nt_unique_id);
  w.writeField(8, nt.nt_bgcolor);
  w.writeField(9, nt.nt_title);
  w.writeField(10, nt.nt_content);
  w.writeField(11, nt.nt_info);
  w.writeField(12, nt.nt_cdate);
  w.writeField(13, nt.nt_mdate);
  w.writeField(14, nt.nt_stime);
  w.writeField(15, nt.nt_mtime);
  w.writeField(16, nt.nt_history);
  // From here the index is no longer the position: with only nt_sent held, index 23 is the 18th
  // field written.
  if (nt.nt_synced) w.writeField(17, nt.nt_synced);
  if (nt.nt_synced_title) w.writeField(18, nt.nt_synced_title);
  if (nt.nt_synced_bgcolor) w.writeField(19, nt.nt_synced_bgcolor);
  if (nt.nt_synced_info) w.writeField(20, nt.nt_synced_info);
  if (nt.nt_synced_status) w.writeField(21, nt.nt_synced_status);
  if (nt.nt_synced_type) w.writeField(22, nt.nt_synced_type);
  if (nt.nt_sent) w.writeField(23, nt.nt_sent);
  if (nt.nt_sent_id) w.writeField(24, nt.nt_sent_id);
}

std::shared_ptr<NoteTable> NoteTableAdapter::read(BinaryReader& reader, std::string& error) const {
  RecordFields f;
  if (!f.read(reader, error)) return nullptr;
  auto nt = std::make_shared<NoteTable>();
  // The chain stops at the first field that does not fit, so the error reported below belongs to
  // that one, and the half-filled record is dropped.
  const bool ok = f.intAt(0, nt->nt_id) && f.intAt(1, nt->u_id) && f.intAt(2, nt->pj_id) &&
                  f.textAt(3, nt->u_mid) && f.textAt(4, nt->nt_mid) && f.intAt(5, nt->nt_status) &&
                  f.intAt(6, nt->nt_type) && f.textAt(7, nt->nt_unique_id) && f.textAt(8, nt->nt_bgcolor) &&
                  f.textAt(9, nt->nt_title) && f.textAt(10, nt->nt_content) && f.textAt(11, nt->nt_info) &&
                  f.textAt(12, nt->nt_cdate) && f.textAt(13, nt->nt_mdate) && f.intAt(14, nt->nt_stime) &&
                  f.boolAt(15, nt->nt_mtime) && f.textAt(16, nt->nt_history) && f.textAt(17, nt->nt_synced) &&
                  f.textAt(18, nt->nt_synced_title) && f.textAt(19, nt->nt_synced_bgcolor) &&
                  f.textAt(20, nt->nt_synced_info) && f.intAt(21, nt->nt_synced_status) &&
                  f.intAt(22, nt->nt_synced_type) && f.textAt(23, nt->nt_sent) &&
                  f.textAt(24, nt->nt_sent_id);
  if (!ok) {
    error = "note: " + f.error();
    return nullptr;
  }
  // The constructor's defaults for the numbers and the flag.
  if (!nt->nt_id) nt->nt_id = 0;
  // A note from fromLocalJson has nt_id, pj_id and nt_mtime absent; after being stored and read
  // they come back as 0, 0 and false. nt_synced_status and nt_synced_type get no such default,
  // since absence there means unknown.
  if (!nt->u_id) nt->u_id = 0;
  if (!nt->pj_id) nt->pj_id = 0;
  if (!nt->nt_status) nt->nt_status = 0;
  if (!nt->nt_type) nt->nt_type = 0;
  if (!nt->nt_stime) nt->nt_stime = 0;
  if (!nt->nt_mtime) nt->nt_mtime = false;
  // Needs nt_info from the fields above.
  nt->initInfo();
  return nt;
}

}  // namespace moravin
