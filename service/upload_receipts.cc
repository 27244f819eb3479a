#include "service/upload_receipts.h"

#include <algorithm>
#include <chrono>
#include <limits>
#include <vector>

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

// Made once the table has its device column: a record's receipts newest first (its cap),
// each device's receipts of a record newest first (a device's newest), an account's
// refusals oldest first (their cap). The first is also an older build's own. A small
// table gets them at once; a large one is copied in batches into a table made with them
// (kNext), one SQLite cannot index but in one step that holds the store for seconds.
struct Index {
  const char* name;
  const char* columns;
};
constexpr Index kIndexes[] = {
    {"upload_receipts_by_key", "(mid, kind, key, seq)"},
    {"upload_receipts_by_device", "(mid, kind, key, device, seq)"},
    {"upload_receipts_refused", "(mid, seq) WHERE stored = 0"},
};
constexpr const char* kRefusedIndex = "upload_receipts_refused";
std::string indexSql(const Index& index, const char* table) {
  return std::string("CREATE INDEX IF NOT EXISTS ") + index.name + " ON " + table + index.columns;
}
// A table of at most this many rows gets its indexes at once (tens of milliseconds).
constexpr std::int64_t kQuickIndexRows = 20'000;
// The copy of a large table being indexed, which takes its name once it is whole, and the
// table it was copied from until it is emptied in batches and dropped. Until the copy
// takes its name, every change to the table (an older build's too) is made to the copy
// as well by these triggers, which live in the file: a copy a kill cut short goes on.
constexpr const char* kNext = "upload_receipts_next";
constexpr const char* kOld = "upload_receipts_old";
constexpr const char* kNextTable = R"sql(
CREATE TABLE IF NOT EXISTS upload_receipts_next(
  seq INTEGER PRIMARY KEY, mid TEXT NOT NULL, kind INTEGER NOT NULL, key TEXT NOT NULL, id TEXT NOT NULL,
  stored INTEGER NOT NULL, time INTEGER NOT NULL, row TEXT NOT NULL, device TEXT NOT NULL DEFAULT '',
  UNIQUE(mid, kind, key, id));
CREATE TRIGGER IF NOT EXISTS upload_receipts_next_insert AFTER INSERT ON upload_receipts BEGIN
  INSERT OR REPLACE INTO upload_receipts_next(seq, mid, kind, key, id, stored, time, row, device)
    VALUES(NEW.seq, NEW.mid, NEW.kind, NEW.key, NEW.id, NEW.stored, NEW.time, NEW.row, NEW.device);
END;
CREATE TRIGGER IF NOT EXISTS upload_receipts_next_update AFTER UPDATE ON upload_receipts BEGIN
  DELETE FROM upload_receipts_next WHERE seq = OLD.seq;
  INSERT OR REPLACE INTO upload_receipts_next(seq, mid, kind, key, id, stored, time, row, device)
    VALUES(NEW.seq, NEW.mid, NEW.kind, NEW.key, NEW.id, NEW.stored, NEW.time, NEW.row, NEW.device);
END;
CREATE TRIGGER IF NOT EXISTS upload_receipts_next_delete AFTER DELETE ON upload_receipts BEGIN
  DELETE FROM upload_receipts_next WHERE seq = OLD.seq;
END;
)sql";
constexpr const char* kSwap = R"sql(
DROP TRIGGER upload_receipts_next_insert;
DROP TRIGGER upload_receipts_next_update;
DROP TRIGGER upload_receipts_next_delete;
ALTER TABLE upload_receipts RENAME TO upload_receipts_old;
ALTER TABLE upload_receipts_next RENAME TO upload_receipts;
)sql";
// The mark of a table whose receipts may pass a record's bounds (an older build kept each
// device's newest 1,000 of a record) until housekeeping has seen every record. In the
// file, so a sweep a kill cut short goes on at the next start.
constexpr const char* kUnswept = "upload_receipts_unswept";
// A batch of housekeeping deletes or copies at most this many rows, in about this long,
// in statements of at most kStepRows rows each, the time looked at between them: every
// request waits while it holds the store, and a statement takes three times as long on a
// CPU shared with two others.
constexpr std::int64_t kBatchRows = 2000;
constexpr std::int64_t kStepRows = 250;
constexpr auto kBatchTime = std::chrono::milliseconds(100);
// What a question may prune of its account's refusals past the cap (it writes at most a
// page of them), and an upload of its record's stored receipts (one or two fall out at
// each): more is left to housekeeping, so neither holds the store long on an older file.
constexpr std::int64_t kPrunedPerQuestion = 2 * static_cast<std::int64_t>(wire::kMaxPage);
constexpr std::int64_t kPrunedPerUpload = 16;

bool inSchema(sqlite3* db, const char* type, const char* name) {
  return Statement(db, "SELECT 1 FROM sqlite_master WHERE type = ? AND name = ?").bind(1, type).bind(2, name).step() ==
         SQLITE_ROW;
}

// Whether the index `name` is one of `table`'s (a copy's indexes have the same names).
bool indexed(sqlite3* db, const char* table, const char* name) {
  return Statement(db, "SELECT 1 FROM sqlite_master WHERE type = 'index' AND name = ? AND tbl_name = ?")
             .bind(1, name)
             .bind(2, table)
             .step() == SQLITE_ROW;
}

bool exec(sqlite3* db, const std::string& sql) {
  return sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK;
}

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

// The table's pruning and housekeeping (ServiceStore::Chore), with the store's mutex held.
class UploadReceipts::Upkeep final {
 public:
  explicit Upkeep(ServiceStore& store) : store_(store) {}

  // Delete at most `limit` of the account's REFUSED receipts past its newest
  // kRefusalsKept, and of the record's STORED ones neither among its newest
  // kKeptPerRecord nor their device's newest, oldest first: how many, -1 on failure.
  int pruneRefusals(const std::string& mid, std::int64_t limit);
  int pruneStored(const std::string& mid, std::int64_t kind, const std::string& key, std::int64_t limit);
  // One batch of housekeeping, in a transaction of its own.
  int batch();

  bool refusedIndexed = false;  // the index of refusals exists: questions find them by it

 private:
  // What housekeeping does: the refusals past the cap, a table left by a copy emptied and
  // dropped, the indexes (made, or a copy made with them, which then takes the table's
  // place), the records' receipts past their bounds; in this order.
  enum class Stage { refusals, dropOld, indexes, copy, sweep, ended };

  // One step of the batch's stage: what it did; the stage moves on when it has ended.
  int refusals(std::int64_t limit);
  int dropOld(std::int64_t limit);
  int makeIndexes();
  int copy(std::int64_t limit);
  int sweep(std::int64_t limit);

  ServiceStore& store_;
  Stage stage_ = Stage::refusals;
  std::int64_t copiedTo_ = 0;  // the copy holds the rows up to this one
  std::string refusalsFrom_;   // the next account whose refusals are looked at is after it
  std::tuple<std::string, std::int64_t, std::string> sweepFrom_{"", -1, ""};  // likewise the next record
};

UploadReceipts::UploadReceipts(ServiceStore& store)
    : store_(store), upkeep_(std::make_shared<Upkeep>(store)) {
  std::lock_guard lock(store_.mutex());
  sqlite3* db = store_.database();
  if (sqlite3_exec(db, kSchema, nullptr, nullptr, nullptr) != SQLITE_OK) return;
  const bool olderLayout = !Statement(db, "SELECT device FROM upload_receipts LIMIT 0").ok();
  if (olderLayout && sqlite3_exec(db, kDeviceColumn, nullptr, nullptr, nullptr) != SQLITE_OK) return;
  if ((olderLayout || !indexed(db, "upload_receipts", kIndexes[0].name)) &&
      Statement(db, "SELECT 1 FROM upload_receipts LIMIT 1").step() == SQLITE_ROW) {
    (void)exec(db, std::string("CREATE TABLE IF NOT EXISTS ") + kUnswept + "(x)");
  }
  if (sqlite3_exec(db, kSince, nullptr, nullptr, nullptr) == SQLITE_OK) {
    Statement since(db, "SELECT seq FROM upload_receipts_since LIMIT 1");
    if (since.step() == SQLITE_ROW) since_ = since.integer(0);
  }
  if (!inSchema(db, "table", kNext) &&
      Statement(db, "SELECT 1 FROM upload_receipts LIMIT 1 OFFSET ?").bind(1, kQuickIndexRows).step() ==
          SQLITE_DONE) {
    for (const Index& index : kIndexes) (void)exec(db, indexSql(index, "upload_receipts"));
  }
  upkeep_->refusedIndexed = indexed(db, "upload_receipts", kRefusedIndex);
  store_.addChore({"upload receipts were pruned or indexed",
                   "pruning or indexing the upload receipts failed; the next start goes on",
                   [upkeep = upkeep_] { return upkeep->batch(); }});
}

UploadReceipts::~UploadReceipts() = default;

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
  return insert(mid, kind, key, id, device, Receipt{true, time, row}) &&
         upkeep_->pruneStored(mid, static_cast<std::int64_t>(kind), key, kPrunedPerUpload) >= 0;
}

int UploadReceipts::Upkeep::pruneStored(const std::string& mid, std::int64_t kind, const std::string& key,
                                std::int64_t limit) {
  sqlite3* db = store_.database();
  Statement cut(db,
                "SELECT seq FROM upload_receipts WHERE mid = ? AND kind = ? AND key = ? AND stored = 1 "
                "ORDER BY seq DESC LIMIT 1 OFFSET ?");
  const int found = cut.bind(1, mid).bind(2, kind).bind(3, key).bind(4, kKeptPerRecord).step();
  if (found == SQLITE_DONE) return 0;
  if (found != SQLITE_ROW) return -1;
  // Past the newest kKeptPerRecord, a receipt stays while it is its device's newest: the
  // one upload of the record that device may not know the fate of.
  if (!Statement(db,
                 "DELETE FROM upload_receipts WHERE seq IN (SELECT r.seq FROM upload_receipts r WHERE r.mid = ?1 "
                 "AND r.kind = ?2 AND r.key = ?3 AND r.stored = 1 AND r.seq <= ?4 AND EXISTS (SELECT 1 FROM "
                 "upload_receipts n WHERE n.mid = ?1 AND n.kind = ?2 AND n.key = ?3 AND n.device = r.device AND "
                 "n.stored = 1 AND n.seq > r.seq) ORDER BY r.seq LIMIT ?5)")
           .bind(1, mid)
           .bind(2, kind)
           .bind(3, key)
           .bind(4, cut.integer(0))
           .bind(5, limit)
           .run()) {
    return -1;
  }
  return sqlite3_changes(db);
}

int UploadReceipts::Upkeep::pruneRefusals(const std::string& mid, std::int64_t limit) {
  sqlite3* db = store_.database();
  // Without their index (an older build's file, until housekeeping made it) the rows are
  // walked in their order rather than sorted: the refusals past the cap are the oldest.
  const std::string from = refusedIndexed ? "upload_receipts" : "upload_receipts NOT INDEXED";
  Statement cut(db, ("SELECT seq FROM " + from + " WHERE mid = ? AND stored = 0 ORDER BY seq DESC LIMIT 1 OFFSET ?")
                        .c_str());
  const int found = cut.bind(1, mid).bind(2, kRefusalsKept).step();
  if (found == SQLITE_DONE) return 0;
  if (found != SQLITE_ROW) return -1;
  if (!Statement(db, ("DELETE FROM upload_receipts WHERE seq IN (SELECT seq FROM " + from +
                      " WHERE mid = ? AND stored = 0 AND seq <= ? ORDER BY seq LIMIT ?)")
                         .c_str())
           .bind(1, mid)
           .bind(2, cut.integer(0))
           .bind(3, limit)
           .run()) {
    return -1;
  }
  return sqlite3_changes(db);
}

int UploadReceipts::Upkeep::batch() {
  if (stage_ == Stage::ended) return 0;
  const auto start = std::chrono::steady_clock::now();
  ServiceStore::Transaction transaction(store_);
  if (!transaction.ok()) return -1;
  int done = 0;
  while (stage_ != Stage::ended && done < kBatchRows && std::chrono::steady_clock::now() - start < kBatchTime) {
    if (stage_ == Stage::indexes) {
      // An index, and the start of a copy, is a batch of its own.
      if (done > 0) break;
      const int made = makeIndexes();
      if (made < 0) return -1;
      if (made > 0) {
        done = made;
        break;
      }
      continue;
    }
    const std::int64_t rows = std::min(kStepRows, kBatchRows - done);
    int step = 0;
    switch (stage_) {
      case Stage::refusals: step = refusals(rows); break;
      case Stage::dropOld: step = dropOld(rows); break;
      case Stage::copy: step = copy(rows); break;
      case Stage::sweep: step = sweep(rows); break;
      case Stage::indexes:
      case Stage::ended: break;
    }
    if (step < 0) return -1;
    done += step;
  }
  if (!transaction.commit()) return -1;
  // A batch that only looked still leaves work for the next while a stage is left.
  return stage_ == Stage::ended ? done : std::max(done, 1);
}

int UploadReceipts::Upkeep::refusals(std::int64_t limit) {
  Statement next(store_.database(),
                 "SELECT mid FROM upload_receipts WHERE stored = 0 AND mid > ? ORDER BY mid LIMIT 1");
  const int found = next.bind(1, refusalsFrom_).step();
  if (found == SQLITE_DONE) {
    stage_ = Stage::dropOld;
    return 0;
  }
  if (found != SQLITE_ROW) return -1;
  const std::string mid = next.text(0);
  const int pruned = pruneRefusals(mid, limit);
  if (pruned >= 0 && pruned < limit) refusalsFrom_ = mid;  // within the cap now
  return pruned;
}

int UploadReceipts::Upkeep::makeIndexes() {
  sqlite3* db = store_.database();
  const bool copying = inSchema(db, "table", kNext);
  std::vector<const Index*> missing;
  for (const Index& index : kIndexes) {
    if (!indexed(db, "upload_receipts", index.name)) missing.push_back(&index);
  }
  if (missing.empty()) {
    stage_ = inSchema(db, "table", kUnswept) ? Stage::sweep : Stage::ended;
    return 0;
  }
  if (!copying && Statement(db, "SELECT 1 FROM upload_receipts LIMIT 1 OFFSET ?").bind(1, kQuickIndexRows).step() ==
                      SQLITE_DONE) {
    if (!exec(db, indexSql(*missing.front(), "upload_receipts"))) return -1;
    if (std::string(missing.front()->name) == kRefusedIndex) refusedIndexed = true;
    return 1;
  }
  // The copy is made with the indexes, under their names: the table's own go first.
  for (const Index& index : kIndexes) {
    if (indexed(db, "upload_receipts", index.name) && !exec(db, std::string("DROP INDEX ") + index.name)) return -1;
  }
  if (!exec(db, kNextTable)) return -1;
  for (const Index& index : kIndexes) {
    if (!exec(db, indexSql(index, kNext))) return -1;
  }
  copiedTo_ = 0;
  stage_ = Stage::copy;
  return 1;
}

int UploadReceipts::Upkeep::copy(std::int64_t limit) {
  sqlite3* db = store_.database();
  Statement last(db, "SELECT seq FROM upload_receipts WHERE seq > ? ORDER BY seq LIMIT 1 OFFSET ?");
  const int found = last.bind(1, copiedTo_).bind(2, std::max<std::int64_t>(limit, 1) - 1).step();
  if (found != SQLITE_ROW && found != SQLITE_DONE) return -1;
  const std::int64_t upTo = found == SQLITE_ROW ? last.integer(0) : std::numeric_limits<std::int64_t>::max();
  // What the triggers copied already is left as it is.
  if (!Statement(db,
                 "INSERT OR IGNORE INTO upload_receipts_next(seq, mid, kind, key, id, stored, time, row, device) "
                 "SELECT seq, mid, kind, key, id, stored, time, row, device FROM upload_receipts "
                 "WHERE seq > ? AND seq <= ? ORDER BY seq")
           .bind(1, copiedTo_)
           .bind(2, upTo)
           .run()) {
    return -1;
  }
  const int copied = sqlite3_changes(db);
  copiedTo_ = upTo;
  if (found == SQLITE_DONE) {
    // Whole: it takes the table's name in the same transaction, and the table emptied
    // and dropped in batches.
    if (!exec(db, kSwap)) return -1;
    refusedIndexed = true;
    stage_ = Stage::dropOld;
  }
  return std::max(copied, 1);
}

int UploadReceipts::Upkeep::dropOld(std::int64_t limit) {
  sqlite3* db = store_.database();
  if (!inSchema(db, "table", kOld)) {
    stage_ = Stage::indexes;
    return 0;
  }
  if (!Statement(db, "DELETE FROM upload_receipts_old WHERE seq IN (SELECT seq FROM upload_receipts_old LIMIT ?)")
           .bind(1, limit)
           .run()) {
    return -1;
  }
  const int deleted = sqlite3_changes(db);
  if (deleted > 0) return deleted;
  return exec(db, std::string("DROP TABLE ") + kOld) ? 1 : -1;
}

int UploadReceipts::Upkeep::sweep(std::int64_t limit) {
  sqlite3* db = store_.database();
  auto& [fromMid, fromKind, fromKey] = sweepFrom_;
  Statement next(db,
                 "SELECT mid, kind, key FROM upload_receipts WHERE stored = 1 AND (mid, kind, key) > (?, ?, ?) "
                 "ORDER BY mid, kind, key LIMIT 1");
  const int found = next.bind(1, fromMid).bind(2, fromKind).bind(3, fromKey).step();
  if (found == SQLITE_DONE) {
    if (sqlite3_exec(db, (std::string("DROP TABLE IF EXISTS ") + kUnswept).c_str(), nullptr, nullptr, nullptr) !=
        SQLITE_OK) {
      return -1;
    }
    stage_ = Stage::ended;
    return 0;
  }
  if (found != SQLITE_ROW) return -1;
  const std::string mid = next.text(0);
  const std::int64_t kind = next.integer(1);
  const std::string key = next.text(2);
  const int pruned = pruneStored(mid, kind, key, limit);
  if (pruned >= 0 && pruned < limit) sweepFrom_ = {mid, kind, key};  // within the bounds now
  return pruned;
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

bool UploadReceipts::predatesReceipts(ServiceStore& on, const std::string& mid, RecordKind kind,
                                      const std::string& key) const {
  if (since_ <= 0) return false;
  return Statement(on.database(),
                   "SELECT 1 FROM versions WHERE mid = ? AND kind = ? AND key = ? AND seq <= ? LIMIT 1")
             .bind(1, mid)
             .bind(2, static_cast<std::int64_t>(kind))
             .bind(3, key)
             .bind(4, since_)
             .step() == SQLITE_ROW;
}

std::optional<std::pair<Json, std::int64_t>> UploadReceipts::storedWithoutReceipt(ServiceStore& view,
                                                                                  const std::string& mid,
                                                                                  RecordKind kind,
                                                                                  const std::string& key,
                                                                                  const Json& sent) const {
  // Stored from the version the device started from, so at a later time than that one:
  // an older version of the same text (a line typed back as it was) is not its upload.
  const std::int64_t base = wire::integer(sent, recordTimeKey(kind));
  const nlohmann::json wanted = asSent(kind, sent);
  // The time column, where filled, leaves out the older versions unread: a body may be
  // megabytes.
  Statement s(view.database(),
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

UploadReceipts::Sought UploadReceipts::seek(ServiceStore& view, const std::string& mid, const Query& query) const {
  Sought out;
  for (const auto& [key, sent] : query.sent) {
    out[key] = predatesReceipts(view, mid, query.kind, key) ? storedWithoutReceipt(view, mid, query.kind, key, sent)
                                                            : std::nullopt;
  }
  return out;
}

std::optional<Json> UploadReceipts::answer(const std::string& mid, const Query& query, const Sought& sought,
                                           const RowOf& rowOf) {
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
    if (!receipt->stored) {
      // Maybe stored before receipts were kept: only the record its device sent can tell.
      // Found by seek() among the versions kept then, it was stored, even where such a
      // version was pushed out since.
      const auto found = sought.find(key);
      if (found != sought.end() && found->second) {
        const auto& [body, time] = *found->second;
        receipt = Receipt{true, time, rowOf(query.kind, body, time)};
      } else if (query.sent.count(key) == 0 && predatesReceipts(store_, mid, query.kind, key)) {
        unknown = true;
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
  if (refused && upkeep_->pruneRefusals(mid, kPrunedPerQuestion) < 0) return std::nullopt;
  if (!transaction.commit()) return std::nullopt;
  return Json{{"list", std::move(list)}};
}

}  // namespace moravin::service
