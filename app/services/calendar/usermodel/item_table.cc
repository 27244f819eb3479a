/*
 * Turns a JSON list into shared day-item records and a record back into a JSON map. Reading is
 * lenient: a missing or wrongly typed member gets a default or stays absent, so one bad member
 * does not cost the whole record. Writing covers the 13 base fields; the it_synced and it_sent
 * groups are neither read nor written here, so they do not survive a round trip through JSON.
 */
#include "services/calendar/usermodel/item_table.h"

#include <glib.h>

#include "services/calendar/usermodel/json_fields.h"
#include "services/calendar/usermodel/record_text.h"

namespace moravin {

std::optional<std::vector<std::shared_ptr<ItemTable>>> ItemTable::fromJsonList(const nlohmann::ordered_json& list) {
  // An empty list gives nullopt, but a list without a single map, such as [5], gives a vector that
  // is present and empty.
  if (!list.is_array() || list.empty()) return std::nullopt;
  std::vector<std::shared_ptr<ItemTable>> items;
  items.reserve(list.size());
  for (const auto& map : list) {
    if (!map.is_object()) {
      g_warning("day items: an element that is not a map was skipped");
      continue;
    }
    auto item = std::make_shared<ItemTable>();
    item->it_id = JsonFields::intOr(map, "it_id", 0);
    item->u_id = JsonFields::intOr(map, "u_id", 0);
    item->pj_id = JsonFields::intOr(map, "pj_id", 0);
    item->u_mid = JsonFields::textOr(map, "u_mid");
    item->it_unique_id = JsonFields::textOr(map, "it_unique_id");
    item->it_bgcolor = JsonFields::textOr(map, "it_bgcolor");
    std::string content;
    // Content of another type is kept as its JSON text instead of being lost: the number 12
    // becomes "12". Missing or null content becomes "".
    if (const auto* v = JsonFields::find(map, "it_content"); v != nullptr && !v->is_null()) {
      content = v->is_string() ? v->get<std::string>() : JsonFields::dump(*v);
    }
    item->it_content = RecordText::replaceAll(std::move(content), "\r\n", "\n");
    item->it_appinfo = JsonFields::textOr(map, "it_appinfo");
    item->it_cdate = JsonFields::textOr(map, "it_cdate");
    item->it_mdate = JsonFields::textOr(map, "it_mdate");
    item->it_stime = JsonFields::intOr(map, "it_stime", 0);
    // asInt() refuses booleans, so that form is tested first. An integer other than 1, such as 2,
    // gives false.
    if (const auto* v = JsonFields::find(map, "it_mtime")) {
      if (v->is_boolean()) {
        item->it_mtime = v->get<bool>();
      } else if (const auto n = JsonFields::asInt(*v)) {
        item->it_mtime = *n == 1;
      }
    }
    item->it_history = JsonFields::textOr(map, "it_history");
    items.push_back(std::move(item));
  }
  return items;
}

nlohmann::ordered_json ItemTable::toLocalJson() const {
  // The ordered map keeps insertion order, so the order of these assignments is the order of the
  // keys in the output.
  nlohmann::ordered_json j = nlohmann::ordered_json::object();
  j["it_id"] = RecordText::json(it_id);
  j["u_id"] = RecordText::json(u_id);
  j["pj_id"] = RecordText::json(pj_id);
  j["u_mid"] = RecordText::json(u_mid);
  j["it_unique_id"] = RecordText::json(it_unique_id);
  j["it_bgcolor"] = RecordText::json(it_bgcolor);
  j["it_content"] = RecordText::json(it_content);
  j["it_appinfo"] = RecordText::json(it_appinfo);
  j["it_cdate"] = RecordText::json(it_cdate);
  j["it_mdate"] = RecordText::json(it_mdate);
  j["it_stime"] = RecordText::json(it_stime);
  j["it_mtime"] = RecordText::json(it_mtime);
  j["it_history"] = RecordText::json(it_history);
  return j;
}

LocalDateTime ItemTable::modifyTime() const { return RecordText::modifyTime(it_mdate, it_stime); }

std::string ItemTable::toString() const {
  return "it_unique_id => " + RecordText::show(it_unique_id) + "\nu_id => " + RecordText::show(u_id) +
         "\nu_mid => " + RecordText::show(u_mid);
}

}  // namespace moravin
