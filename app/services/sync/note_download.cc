/*
 * Reads a note from JSON into optional members and turns it into a local NoteTable. Title, content
 * and extras stay wire-encoded in this struct and in toJson, and are decoded only for the local
 * record. toHistoryNoteTable builds the common part without owner or server id, and toNoteTable
 * then fills those in for a sync download.
 */
#include "services/sync/note_download.h"

#include "net/url_global.h"
#include "services/sync/wire_field.h"

namespace moravin {

std::optional<NoteDownload> NoteDownload::fromJson(const Json& object, std::string* error) {
  if (!object.is_object()) {
    if (error != nullptr) *error = "a note is not an object";
    return std::nullopt;
  }
  WireField f(object, error);
  NoteDownload n;
  n.u_mid = f.text("u_mid");
  n.c_id = f.text("c_id");
  n.s_id = f.text("s_id");
  n.s_account_id = f.integer("s_account_id");
  n.title = f.text("title");
  n.content = f.text("content");
  n.bkgnd_color = f.text("bkgnd_color");
  n.ext_info = f.text("ext_info");
  n.status = f.integer("status");
  n.type = f.integer("type");
  n.cdate = f.text("cdate");
  n.mdate = f.text("mdate");
  n.last_time = f.integer("last_time");
  // A wrong type in any member discards the note, "mdate" included, which is stricter than the day
  // item's "sMDate".
  if (!f.ok()) return std::nullopt;
  return n;
}

std::optional<std::vector<NoteDownload>> NoteDownload::listFromJson(const Json& list, std::string* error) {
  return WireField::readList<NoteDownload>(list, error);
}

NoteDownload::Json NoteDownload::toJson() const {
  Json out = Json::object();
  WireField::put(out, "u_mid", u_mid);
  WireField::put(out, "c_id", c_id);
  WireField::put(out, "s_id", s_id);
  WireField::put(out, "s_account_id", s_account_id);
  WireField::put(out, "title", title);
  WireField::put(out, "content", content);
  WireField::put(out, "bkgnd_color", bkgnd_color);
  WireField::put(out, "ext_info", ext_info);
  WireField::put(out, "status", status);
  WireField::put(out, "type", type);
  WireField::put(out, "cdate", cdate);
  WireField::put(out, "mdate", mdate);
  WireField::put(out, "last_time", last_time);
  return out;
}

std::shared_ptr<NoteTable> NoteDownload::toNoteTable() const {
  auto note = toHistoryNoteTable();
  // These must follow the history conversion, which clears the owner and server id and may leave
  // the sub-account absent.
  note->u_mid = u_mid;
  note->nt_mid = s_id;
  note->u_id = s_account_id.value_or(0);
  return note;
}

std::shared_ptr<NoteTable> NoteDownload::toHistoryNoteTable() const {
  auto note = std::make_shared<NoteTable>();
  // Resetting makes both ids absent whatever a new NoteTable starts with.
  note->u_mid.reset();
  note->nt_mid.reset();
  note->u_id = s_account_id;
  note->nt_unique_id = c_id;
  note->nt_title = UrlGlobal::decodeUrl(title.value_or(""));
  note->nt_content = UrlGlobal::decodeUrl(content.value_or(""));
  note->nt_bgcolor = bkgnd_color;
  note->nt_info = UrlGlobal::decodeUrl(ext_info.value_or(""));
  // Has to come after nt_info is set, since the extras are parsed from that decoded text.
  note->initInfo();
  note->nt_status = status;
  note->nt_type = type;
  // Both dates are copied as they arrived, without the decoding that a day item's dates get.
  note->nt_cdate = cdate;
  note->nt_mdate = mdate;
  note->nt_stime = last_time;
  note->nt_id = 0;
  note->pj_id = 0;
  note->nt_mtime = false;
  return note;
}

}  // namespace moravin
