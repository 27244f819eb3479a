/*
 * Converts the sync index between JSON and typed rows. Reading works inwards, from the payload to
 * its three parts and then to the rows of each list, while error texts travel back out. A bad
 * field fails its row and an unreadable list fails its part, but a failed part only leaves its own
 * member empty, so callers must test each part before use. Writing walks the same tree with the
 * same keys.
 */
#include "services/sync/sync_index.h"

namespace moravin {

namespace {

using Json = nlohmann::ordered_json;


bool isObject(const Json& v) { return v.is_object(); }
bool isArray(const Json& v) { return v.is_array(); }

}  // namespace

std::optional<SyncIndex::DataIndex> SyncIndex::DataIndex::fromJson(const Json& object, std::string* error) {
  WireField f(object, error);
  DataIndex row;
  row.cd_unique_id = f.text("cd_unique_id");
  row.cd_cdate = f.text("cd_cdate");
  row.cd_mdtoken = f.integer("cd_mdtoken");
  row.s_account_id = f.integer("s_account_id");
  // Asked once after all fields are read, so a single bad field rejects the whole row.
  if (!f.ok()) return std::nullopt;
  return row;
}

Json SyncIndex::DataIndex::toJson() const {
  Json out = Json::object();
  WireField::put(out, "cd_unique_id", cd_unique_id);
  WireField::put(out, "cd_cdate", cd_cdate);
  WireField::put(out, "cd_mdtoken", cd_mdtoken);
  WireField::put(out, "s_account_id", s_account_id);
  return out;
}

// Missing ids are not refused here; diffIndex passes over rows that lack the ones it needs.
std::optional<SyncIndex::EventIndex> SyncIndex::EventIndex::fromJson(const Json& object, std::string* error) {
  WireField f(object, error);
  EventIndex row;
  row.e_cid = f.text("e_cid");
  row.e_mid = f.text("e_mid");
  row.e_last_time = f.integer("e_last_time");
  if (!f.ok()) return std::nullopt;
  return row;
}

Json SyncIndex::EventIndex::toJson() const {
  Json out = Json::object();
  WireField::put(out, "e_cid", e_cid);
  WireField::put(out, "e_mid", e_mid);
  WireField::put(out, "e_last_time", e_last_time);
  return out;
}

std::optional<SyncIndex::NoteIndex> SyncIndex::NoteIndex::fromJson(const Json& object, std::string* error) {
  WireField f(object, error);
  NoteIndex row;
  row.c_id = f.text("c_id");
  row.s_id = f.text("s_id");
  row.last_time = f.integer("last_time");
  row.s_account_id = f.integer("s_account_id");
  if (!f.ok()) return std::nullopt;
  return row;
}

Json SyncIndex::NoteIndex::toJson() const {
  Json out = Json::object();
  WireField::put(out, "c_id", c_id);
  WireField::put(out, "s_id", s_id);
  WireField::put(out, "last_time", last_time);
  WireField::put(out, "s_account_id", s_account_id);
  return out;
}

template <class Row>
std::optional<SyncIndex::Part<Row>> SyncIndex::Part<Row>::fromJson(const Json& object, std::string* error) {
  WireField f(object, error);
  Part part;
  part.count = f.integer("count");
  part.timestamp = f.integer("timestamp");
  const Json* list = f.value("list", isArray, "a list");
  // Must come before the null test: a list of the wrong type has to fail the part, whereas an
  // absent one leaves it with no rows.
  if (!f.ok()) return std::nullopt;
  if (list != nullptr) {
    auto rows = WireField::readList<Row>(*list, error);
    if (!rows) return std::nullopt;
    part.list = std::move(*rows);
  }
  return part;
}

template <class Row>
Json SyncIndex::Part<Row>::toJson() const {
  Json out = Json::object();
  WireField::put(out, "count", count);
  WireField::put(out, "timestamp", timestamp);
  Json rows = Json::array();
  for (const Row& row : list) rows.push_back(row.toJson());
  // Written even when there are no rows, as an empty array.
  out["list"] = std::move(rows);
  return out;
}

// The member templates are defined only in this source file, so other sources link against these
// instantiations. A new row type needs its own line here, below the definitions.
template struct SyncIndex::Part<SyncIndex::DataIndex>;
template struct SyncIndex::Part<SyncIndex::EventIndex>;
template struct SyncIndex::Part<SyncIndex::NoteIndex>;

namespace {

// Tells absent from unreadable: a payload without "event" gives a default part with no rows, while
// "event": 5 gives nullopt.
template <class P>
std::optional<P> readPart(WireField& f, const Json& payload, const char* key, std::string* error) {
  const Json* member = f.value(key, isObject, "an object");
  if (member == nullptr) {
    if (!f.ok()) return std::nullopt;
    return P{};
  }
  std::string partError;
  auto part = P::fromJson(*member, &partError);
  // The part reports into its own string so that its key can be put in front, as in "event: ...".
  // An earlier message is kept.
  if (!part && error != nullptr && error->empty()) *error = std::string(key) + ": " + partError;
  (void)payload;
  return part;
}

}  // namespace

// A returned index does not mean that all went well: `error` may be filled while one part is
// empty. Only a payload that is not an object or a bad top-level timestamp fails the whole.
std::optional<SyncIndex> SyncIndex::fromJson(const Json& payload, std::string* error) {
  if (!payload.is_object()) {
    if (error != nullptr) *error = "the index is not an object";
    return std::nullopt;
  }
  SyncIndex index;
  {
    WireField top(payload, error);
    index.timestamp = top.integer("timestamp");
    if (!top.ok()) return std::nullopt;
  }
  // Each part fails on its own: a bad "event" leaves the day items and notes readable.
  {
    WireField f(payload, error);
    index.data = readPart<DataIndexResp>(f, payload, "data", error);
  }
  {
    WireField f(payload, error);
    index.event = readPart<EventIndexResp>(f, payload, "event", error);
  }
  {
    WireField f(payload, error);
    index.note = readPart<NoteIndexResp>(f, payload, "note", error);
  }
  return index;
}

Json SyncIndex::toJson() const {
  Json out = Json::object();
  WireField::put(out, "timestamp", timestamp);
  // A part that is empty is left out, and reading the result back gives a default part in its
  // place, not an empty optional.
  if (data) out["data"] = data->toJson();
  if (event) out["event"] = event->toJson();
  if (note) out["note"] = note->toJson();
  return out;
}

}  // namespace moravin
