/*
 * Converts an event's extras between JSON and members and keeps two sets of occurrence dates in
 * step with their comma-joined texts. fromJson fills just the texts; the init calls then split
 * them into the sets, and each add or remove changes a set and rewrites its text from it. The sets
 * must therefore be initialised before the first change, or the dates already in the text are
 * lost.
 */
#include "services/calendar/usermodel/event_info.h"

#include <algorithm>

#include "services/calendar/usermodel/json_fields.h"

namespace moravin {

namespace {

std::string withoutDashes(std::string_view date) {
  std::string out;
  out.reserve(date.size());
  for (char ch : date) {
    if (ch != '-') out.push_back(ch);
  }
  return out;
}

// Duplicates are dropped and first positions kept: "20240305,20240306,20240305" gives two entries.
// Pieces are stored as written, so the text must already hold dates without dashes for contains to
// find them.
void splitInto(const std::optional<std::string>& text, std::vector<std::string>& set) {
  set.clear();
  if (!text || text->empty()) return;
  size_t start = 0;
  while (true) {
    const size_t comma = text->find(',', start);
    std::string piece = text->substr(start, comma == std::string::npos ? std::string::npos : comma - start);
    if (std::find(set.begin(), set.end(), piece) == set.end()) set.push_back(std::move(piece));
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
}

std::string joined(const std::vector<std::string>& set) {
  std::string out;
  for (size_t i = 0; i < set.size(); ++i) {
    if (i > 0) out.push_back(',');
    out += set[i];
  }
  return out;
}

bool contains(const std::vector<std::string>& set, std::string_view date) {
  // An empty piece in the text, as in "20240305,,20240306", is kept in the set, so an empty date
  // would otherwise match it.
  if (date.empty()) return false;
  return std::find(set.begin(), set.end(), withoutDashes(date)) != set.end();
}

void addTo(std::vector<std::string>& set, std::string_view date) {
  std::string key = withoutDashes(date);
  if (std::find(set.begin(), set.end(), key) == set.end()) set.push_back(std::move(key));
}

void removeFrom(std::vector<std::string>& set, std::string_view date) {
  const std::string key = withoutDashes(date);
  set.erase(std::remove(set.begin(), set.end(), key), set.end());
}

}  // namespace

std::optional<EventInfo> EventInfo::fromJson(const nlohmann::ordered_json& map) {
  if (!map.is_object()) return std::nullopt;
  EventInfo info;
  // The chain stops at the first member of a wrong type, and the half-filled info is then
  // discarded as a whole.
  const bool typesOk = JsonFields::readText(map, "CMPEDATE", info.CMPEDATE) &&
                       JsonFields::readText(map, "DELDATE", info.DELDATE) &&
                       JsonFields::readBool(map, "NOTIFYWECHAT", info.NOTIFYWECHAT) &&
                       JsonFields::readInt(map, "COUNTDOWNTYPE", info.COUNTDOWNTYPE) &&
                       JsonFields::readInt(map, "COUNTDOWNSHOWTYPE", info.COUNTDOWNSHOWTYPE);
  if (!typesOk) return std::nullopt;
  if (const auto* hash = JsonFields::find(map, "SYSHASH"); hash != nullptr && !hash->is_null()) {
    // A string is taken without its JSON quotes; any other value is kept as its dump, so toJson
    // writes it back as a string.
    info.SYSHASH = hash->is_string() ? hash->get<std::string>() : JsonFields::dump(*hash);
  }
  return info;
}

nlohmann::ordered_json EventInfo::toJson() const {
  nlohmann::ordered_json j = nlohmann::ordered_json::object();
  if (CMPEDATE) j["CMPEDATE"] = *CMPEDATE;
  if (DELDATE) j["DELDATE"] = *DELDATE;
  if (NOTIFYWECHAT) j["NOTIFYWECHAT"] = *NOTIFYWECHAT;
  if (COUNTDOWNTYPE) j["COUNTDOWNTYPE"] = *COUNTDOWNTYPE;
  if (COUNTDOWNSHOWTYPE) j["COUNTDOWNSHOWTYPE"] = *COUNTDOWNSHOWTYPE;
  if (SYSHASH) j["SYSHASH"] = *SYSHASH;
  return j;
}

void EventInfo::initCompleteDate() { splitInto(CMPEDATE, completeDates_); }
void EventInfo::initDeleteDate() { splitInto(DELDATE, deleteDates_); }

bool EventInfo::isCompleteDate(std::string_view date) const { return contains(completeDates_, date); }

void EventInfo::addCompleteDate(std::string_view date) {
  addTo(completeDates_, date);
  makeCompleteDate();
}

void EventInfo::removeCompleteDate(std::string_view date) {
  removeFrom(completeDates_, date);
  makeCompleteDate();
}

void EventInfo::addDeleteDate(std::string_view date) {
  addTo(deleteDates_, date);
  makeDeleteDate();
}

void EventInfo::removeDeleteDate(std::string_view date) {
  removeFrom(deleteDates_, date);
  makeDeleteDate();
}

// Removing the last date leaves an empty text rather than an absent one, so toJson still writes
// the key.
void EventInfo::makeCompleteDate() { CMPEDATE = joined(completeDates_); }
void EventInfo::makeDeleteDate() { DELDATE = joined(deleteDates_); }

}  // namespace moravin
