/*
 * Converts notes between the shared record and its two JSON shapes, and keeps the parsed colours
 * in step with their source text. A list goes element by element through fromLocalJson, which
 * fills a fresh record and then lets initInfo derive info from nt_info. toLocalJson gives the 13
 * fields that fromLocalJson reads back, while toJson gives only the id and the visible parts. The
 * modified flag, the history, the synced base and the pending upload appear in neither shape.
 */
#include "services/calendar/usermodel/note_table.h"

#include <glib.h>

#include "services/calendar/usermodel/json_fields.h"
#include "services/calendar/usermodel/record_text.h"

namespace moravin {

std::shared_ptr<NoteTable> NoteTable::fromLocalJson(const nlohmann::ordered_json& map) {
  auto n = std::make_shared<NoteTable>();
  // A new record starts these three at 0, 0 and false, so they are cleared to show that the map
  // said nothing about them.
  n->nt_id.reset();
  n->pj_id.reset();
  n->nt_mtime.reset();
  n->u_mid = JsonFields::textOr(map, "u_mid");
  n->u_id = JsonFields::intOr(map, "u_id", 0);
  n->nt_mid = JsonFields::textOr(map, "nt_mid");
  n->nt_unique_id = JsonFields::textOr(map, "nt_unique_id");
  n->nt_title = JsonFields::textOr(map, "nt_title");
  n->nt_content = JsonFields::textOr(map, "nt_content");
  n->nt_bgcolor = JsonFields::textOr(map, "nt_bgcolor");
  n->nt_info = JsonFields::textOr(map, "nt_info");
  // Has to come after nt_info is set, because initInfo reads the member and not the map.
  n->initInfo();
  n->nt_status = JsonFields::intOr(map, "nt_status", 0);
  n->nt_type = JsonFields::intOr(map, "nt_type", 0);
  n->nt_cdate = JsonFields::textOr(map, "nt_cdate");
  n->nt_mdate = JsonFields::textOr(map, "nt_mdate");
  n->nt_stime = JsonFields::intOr(map, "nt_stime", 0);
  return n;
}

std::optional<std::vector<std::shared_ptr<NoteTable>>> NoteTable::fromJsonList(const nlohmann::ordered_json& list) {
  if (!list.is_array() || list.empty()) return std::nullopt;
  std::vector<std::shared_ptr<NoteTable>> notes;
  notes.reserve(list.size());
  for (const auto& map : list) {
    if (!map.is_object()) {
      g_warning("notes: an element that is not a map was skipped");
      continue;
    }
    notes.push_back(fromLocalJson(map));
  }
  // A list without a single map, such as [1, 2], gives an empty vector here, not nullopt.
  return notes;
}

nlohmann::ordered_json NoteTable::toLocalJson() const {
  nlohmann::ordered_json j = nlohmann::ordered_json::object();
  // An absent member is written as null, so the 13 keys are present in every result.
  j["u_mid"] = RecordText::json(u_mid);
  j["u_id"] = RecordText::json(u_id);
  j["nt_mid"] = RecordText::json(nt_mid);
  j["nt_unique_id"] = RecordText::json(nt_unique_id);
  j["nt_title"] = RecordText::json(nt_title);
  j["nt_content"] = RecordText::json(nt_content);
  j["nt_bgcolor"] = RecordText::json(nt_bgcolor);
  j["nt_info"] = RecordText::json(nt_info);
  j["nt_status"] = RecordText::json(nt_status);
  j["nt_type"] = RecordText::json(nt_type);
  j["nt_cdate"] = RecordText::json(nt_cdate);
  j["nt_mdate"] = RecordText::json(nt_mdate);
  j["nt_stime"] = RecordText::json(nt_stime);
  return j;
}

nlohmann::ordered_json NoteTable::toJson() const {
  nlohmann::ordered_json j = nlohmann::ordered_json::object();
  j["nt_unique_id"] = RecordText::json(nt_unique_id);
  j["nt_title"] = RecordText::json(nt_title);
  j["nt_content"] = RecordText::json(nt_content);
  j["nt_bgcolor"] = RecordText::json(nt_bgcolor);
  return j;
}

void NoteTable::initInfo() {
  // Cleared first because parse keeps the colours it finds when the text is unreadable; otherwise
  // those of an earlier nt_info would stay.
  info = NoteInfo{};
  if (nt_info && !nt_info->empty() && *nt_info != "null") info.parse(*nt_info);
}

LocalDateTime NoteTable::modifyTime() const { return RecordText::modifyTime(nt_mdate, nt_stime); }

std::string NoteTable::toString() const {
  return "nt_unique_id => " + RecordText::show(nt_unique_id) + "\nu_id => " + RecordText::show(u_id) +
         "\nu_mid => " + RecordText::show(u_mid);
}

// nlohmann finds this overload by argument type, so turning a NoteTable into JSON implicitly gives
// the compact map, not the one of toLocalJson.
void to_json(nlohmann::ordered_json& j, const NoteTable& note) { j = note.toJson(); }

}  // namespace moravin
