#include "service/upload_receipts.h"

#include <algorithm>

#include "service/store_statement.h"
#include "service/sync_wire.h"

namespace moravin::service {
namespace {

using Json = UploadReceipts::Json;

constexpr const char* kSchema = R"sql(
CREATE TABLE IF NOT EXISTS upload_receipts(
  seq INTEGER PRIMARY KEY, mid TEXT NOT NULL, kind INTEGER NOT NULL, key TEXT NOT NULL, id TEXT NOT NULL,
  stored INTEGER NOT NULL, time INTEGER NOT NULL, row TEXT NOT NULL, device TEXT NOT NULL DEFAULT '',
  UNIQUE(mid, kind, key, id));
)sql";

// What an older build's table lacks: the device of each receipt. Its receipts keep the
// device "" (an older build's inserts, naming their columns, write that too).
constexpr const char* kDeviceColumn = "ALTER TABLE upload_receipts ADD COLUMN device TEXT NOT NULL DEFAULT '';";

// Made once the table has its device column. The older builds' index by record alone
// served a pruning by record: it goes (an older build that opens the file makes it again).
constexpr const char* kIndexes = R"sql(
CREATE INDEX IF NOT EXISTS upload_receipts_by_device ON upload_receipts(mid, kind, key, device, seq);
CREATE INDEX IF NOT EXISTS upload_receipts_refused ON upload_receipts(mid, seq) WHERE stored = 0;
DROP INDEX IF EXISTS upload_receipts_by_key;
)sql";

// Where receipts began: the newest version's number then. Written once, by the first build
// that keeps it; a store that kept receipts before it gets today's newest, so its older
// uploads, whose receipts may not go back to their start, are not vouched for.
constexpr const char* kSince = R"sql(
CREATE TABLE IF NOT EXISTS upload_receipts_since(seq INTEGER NOT NULL);
INSERT INTO upload_receipts_since(seq) SELECT COALESCE(MAX(seq), 0) FROM versions
  WHERE NOT EXISTS (SELECT 1 FROM upload_receipts_since);
)sql";

// A stored record as a device sent it: without the members the service sets in storing it.
nlohmann::json asSent(RecordKind kind, Json record) {
  for (const char* member : {recordTimeKey(kind), "e_mid", "s_id"}) record.erase(member);
  // Compared whatever order a build wrote the members in.
  return nlohmann::json::parse(record.dump());
}

// The member of an upload naming each record's upload id, and the members of a query.
constexpr const char* kUploadIds = "upload_ids";
constexpr const char* kQueryKind = "kind";
constexpr const char* kQueryUploads = "uploads";

bool wellFormedId(const std::string& id) {
  return id.size() >= UploadReceipts::kMinId && id.size() <= UploadReceipts::kMaxId &&
         std::all_of(id.begin(), id.end(), [](char c) {
           return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == '-';
         });
}

// An object of at most a page of record keys, each naming a well-formed id.
std::optional<UploadReceipts::Ids> idsOf(const Json& member, const char* name, std::string& why) {
  if (!member.is_object() || member.size() > wire::kMaxPage) {
    why = std::string("\"") + name + "\" is not an object of at most " + std::to_string(wire::kMaxPage) + " records";
    return std::nullopt;
  }
  UploadReceipts::Ids out;
  for (const auto& [key, id] : member.items()) {
    if (key.empty() || key.size() > wire::kMaxRecordKey || !id.is_string() || !wellFormedId(id.get<std::string>())) {
      why = std::string("\"") + name + "\" holds a key or an id that is not one";
      return std::nullopt;
    }
    out.emplace(key, id.get<std::string>());
  }
  return out;
}

}  // namespace

UploadReceipts::UploadReceipts(ServiceStore& store) : store_(store) {
  std::lock_guard lock(store_.mutex());
  sqlite3* db = store_.database();
  if (sqlite3_exec(db, kSchema, nullptr, nullptr, nullptr) != SQLITE_OK) return;
  if (!Statement(db, "SELECT device FROM upload_receipts LIMIT 0").ok() &&
      sqlite3_exec(db, kDeviceColumn, nullptr, nullptr, nullptr) != SQLITE_OK) {
    return;
  }
  (void)sqlite3_exec(db, kIndexes, nullptr, nullptr, nullptr);
  if (sqlite3_exec(db, kSince, nullptr, nullptr, nullptr) != SQLITE_OK) return;
  Statement since(db, "SELECT seq FROM upload_receipts_since LIMIT 1");
  if (since.step() == SQLITE_ROW) since_ = since.integer(0);
}

std::optional<UploadReceipts::Ids> UploadReceipts::uploadIds(const Json& body, std::string& why) {
  const auto it = body.find(kUploadIds);
  if (it == body.end() || it->is_null()) return Ids();
  return idsOf(*it, kUploadIds, why);
}

std::optional<UploadReceipts::Query> UploadReceipts::query(const Json& body, std::string& why) {
  Query out;
  const std::string kind = wire::text(body, kQueryKind);
  if (kind == "data") {
    out.kind = RecordKind::data;
  } else if (kind == "event") {
    out.kind = RecordKind::event;
  } else if (kind == "note") {
    out.kind = RecordKind::note;
  } else {
    why = "\"kind\" is not \"data\", \"event\" or \"note\"";
    return std::nullopt;
  }
  const auto uploads = body.find(kQueryUploads);
  auto ids = idsOf(uploads == body.end() ? Json() : *uploads, kQueryUploads, why);
  if (!ids) return std::nullopt;
  out.uploads = std::move(*ids);
  return out;
}

std::optional<UploadReceipts::Receipt> UploadReceipts::find(const std::string& mid, RecordKind kind,
                                                            const std::string& key, const std::string& id) {
  Statement s(store_.database(),
              "SELECT stored, time, row FROM upload_receipts WHERE mid = ? AND kind = ? AND key = ? AND id = ?");
  if (s.bind(1, mid).bind(2, static_cast<std::int64_t>(kind)).bind(3, key).bind(4, id).step() != SQLITE_ROW) {
    return std::nullopt;
  }
  return Receipt{s.integer(0) != 0, s.integer(1), parsed(s.text(2))};
}

bool UploadReceipts::keepStored(const std::string& mid, RecordKind kind, const std::string& key,
                                const std::string& id, const std::string& device, std::int64_t time,
                                const Json& row) {
  // Only the same device's older receipts of the record go: another device's uploads,
  // however many, leave this one's receipt where its device may still ask for it.
  return insert(mid, kind, key, id, device, Receipt{true, time, row}) &&
         Statement(store_.database(),
                   "DELETE FROM upload_receipts WHERE mid = ?1 AND kind = ?2 AND key = ?3 AND device = ?4 "
                   "AND stored = 1 AND seq <= (SELECT seq FROM upload_receipts WHERE mid = ?1 AND kind = ?2 "
                   "AND key = ?3 AND device = ?4 AND stored = 1 ORDER BY seq DESC LIMIT 1 OFFSET ?5)")
             .bind(1, mid)
             .bind(2, static_cast<std::int64_t>(kind))
             .bind(3, key)
             .bind(4, device)
             .bind(5, kKeptPerDevice)
             .run();
}

bool UploadReceipts::insert(const std::string& mid, RecordKind kind, const std::string& key, const std::string& id,
                            const std::string& device, const Receipt& receipt) {
  // A plain insert: an id that has a receipt keeps it, and the write fails instead.
  return Statement(store_.database(),
                   "INSERT INTO upload_receipts(mid, kind, key, id, stored, time, row, device) "
                   "VALUES(?, ?, ?, ?, ?, ?, ?, ?)")
      .bind(1, mid)
      .bind(2, static_cast<std::int64_t>(kind))
      .bind(3, key)
      .bind(4, id)
      .bind(5, std::int64_t{receipt.stored ? 1 : 0})
      .bind(6, receipt.time)
      .bind(7, dumped(receipt.row))
      .bind(8, device)
      .run();
}

bool UploadReceipts::predatesReceipts(const std::string& mid, RecordKind kind, const std::string& key) {
  if (since_ <= 0) return false;
  return Statement(store_.database(),
                   "SELECT 1 FROM versions WHERE mid = ? AND kind = ? AND key = ? AND seq <= ? LIMIT 1")
             .bind(1, mid)
             .bind(2, static_cast<std::int64_t>(kind))
             .bind(3, key)
             .bind(4, since_)
             .step() == SQLITE_ROW;
}

std::optional<std::pair<Json, std::int64_t>> UploadReceipts::storedWithoutReceipt(const std::string& mid,
                                                                                  RecordKind kind,
                                                                                  const std::string& key,
                                                                                  const Json& sent) {
  // Stored from the version the device started from, so at a later time than that one:
  // an older version of the same text (a line typed back as it was) is not its upload.
  const std::int64_t base = wire::integer(sent, recordTimeKey(kind));
  const nlohmann::json wanted = asSent(kind, sent);
  // The time column, where filled, leaves out the older versions unread: a body may be
  // megabytes, and this runs with the store held.
  Statement s(store_.database(),
              "SELECT body FROM versions WHERE mid = ? AND kind = ? AND key = ? AND seq <= ? "
              "AND (time IS NULL OR time > ?) ORDER BY seq DESC");
  s.bind(1, mid).bind(2, static_cast<std::int64_t>(kind)).bind(3, key).bind(4, since_).bind(5, base);
  while (s.step() == SQLITE_ROW) {
    Json body = parsed(s.text(0));
    if (!body.is_object()) continue;
    const std::int64_t time = wire::integer(body, recordTimeKey(kind));
    if (time > base && asSent(kind, body) == wanted) return std::pair{std::move(body), time};
  }
  return std::nullopt;
}

std::optional<Json> UploadReceipts::answer(const std::string& mid, const Query& query, const RowOf& rowOf) {
  ServiceStore::Transaction transaction(store_);
  if (!transaction.ok()) return std::nullopt;
  Json list = Json::array();
  bool refused = false;
  for (const auto& [key, id] : query.uploads) {
    Json entry = {{"key", key}, {"id", id}};
    std::optional<Receipt> receipt = find(mid, query.kind, key, id);
    if (!receipt) {
      // Asked before it was stored: the upload is refused from now on, so the device
      // that asked may send its record again without it ever counting twice.
      receipt = Receipt{};
      if (!insert(mid, query.kind, key, id, "", *receipt)) return std::nullopt;
      refused = true;
    }
    bool unknown = false;
    if (!receipt->stored && predatesReceipts(mid, query.kind, key)) {
      // Maybe stored before receipts were kept: only the record its device sent can tell.
      const auto sent = query.sent.find(key);
      if (sent == query.sent.end()) {
        unknown = true;
      } else if (auto version = storedWithoutReceipt(mid, query.kind, key, sent->second)) {
        receipt = Receipt{true, version->second, rowOf(query.kind, version->first, version->second)};
      }
    }
    entry["stored"] = receipt->stored;
    if (unknown) entry["unknown"] = true;
    if (receipt->stored) {
      entry["time"] = receipt->time;
      entry["row"] = std::move(receipt->row);
    }
    list.push_back(std::move(entry));
  }
  // The account's older refusals past kRefusalsKept go; no STORED receipt is among them.
  if (refused && !Statement(store_.database(),
                            "DELETE FROM upload_receipts WHERE mid = ?1 AND stored = 0 AND seq <= (SELECT seq "
                            "FROM upload_receipts WHERE mid = ?1 AND stored = 0 ORDER BY seq DESC LIMIT 1 OFFSET ?2)")
                      .bind(1, mid)
                      .bind(2, kRefusalsKept)
                      .run()) {
    return std::nullopt;
  }
  if (!transaction.commit()) return std::nullopt;
  return Json{{"list", std::move(list)}};
}

}  // namespace moravin::service
