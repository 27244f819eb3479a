#include "service/service_store.h"

#include <glib.h>
#include <sqlite3.h>

#include <chrono>

#include "service/password_hash.h"
#include "service/store_statement.h"

namespace moravin::service {
namespace {

constexpr const char* kSchema = R"sql(
CREATE TABLE IF NOT EXISTS accounts(
  mid TEXT PRIMARY KEY, email TEXT UNIQUE, pwhash TEXT NOT NULL DEFAULT '', nickname TEXT NOT NULL DEFAULT '',
  clock INTEGER NOT NULL DEFAULT 0, next_id INTEGER NOT NULL DEFAULT 0);
CREATE TABLE IF NOT EXISTS sessions(cookie TEXT PRIMARY KEY, mid TEXT NOT NULL, created INTEGER NOT NULL,
  used INTEGER NOT NULL DEFAULT 0, device TEXT NOT NULL DEFAULT '', os TEXT NOT NULL DEFAULT '',
  address TEXT NOT NULL DEFAULT '', public_id TEXT NOT NULL DEFAULT '');
CREATE TABLE IF NOT EXISTS codes(purpose TEXT NOT NULL, email TEXT NOT NULL, code TEXT NOT NULL,
  expires INTEGER NOT NULL, tries INTEGER NOT NULL DEFAULT 0, PRIMARY KEY(purpose, email));
CREATE TABLE IF NOT EXISTS code_sends(purpose TEXT NOT NULL, email TEXT NOT NULL, time INTEGER NOT NULL);
CREATE TABLE IF NOT EXISTS subaccounts(mid TEXT NOT NULL, id INTEGER NOT NULL, name TEXT NOT NULL,
  deleted INTEGER NOT NULL DEFAULT 0, PRIMARY KEY(mid, id));
CREATE TABLE IF NOT EXISTS records(
  mid TEXT NOT NULL, kind INTEGER NOT NULL, key TEXT NOT NULL, uid TEXT NOT NULL, server_id TEXT NOT NULL,
  sub INTEGER NOT NULL, time INTEGER NOT NULL, cdate TEXT NOT NULL, body TEXT NOT NULL,
  PRIMARY KEY(mid, kind, key));
CREATE INDEX IF NOT EXISTS records_by_time ON records(mid, kind, time);
CREATE INDEX IF NOT EXISTS records_by_server_id ON records(mid, kind, server_id);
CREATE TABLE IF NOT EXISTS versions(
  seq INTEGER PRIMARY KEY AUTOINCREMENT, mid TEXT NOT NULL, kind INTEGER NOT NULL, key TEXT NOT NULL,
  body TEXT NOT NULL, time INTEGER);
CREATE INDEX IF NOT EXISTS versions_by_key ON versions(mid, kind, key, seq);
CREATE TABLE IF NOT EXISTS configs(mid TEXT NOT NULL, key TEXT NOT NULL, time INTEGER NOT NULL,
  value TEXT NOT NULL, PRIMARY KEY(mid, key));
CREATE TABLE IF NOT EXISTS device_tokens(digest TEXT PRIMARY KEY, mid TEXT NOT NULL, used INTEGER NOT NULL);
)sql";

// Made after the layout is up to date (an older database gains its columns first).
constexpr const char* kIndexes = R"sql(
CREATE INDEX IF NOT EXISTS accounts_by_email ON accounts(email COLLATE NOCASE);
CREATE INDEX IF NOT EXISTS sessions_by_account ON sessions(mid);
CREATE INDEX IF NOT EXISTS code_sends_by_address ON code_sends(purpose, email, time);
CREATE INDEX IF NOT EXISTS device_tokens_by_account ON device_tokens(mid, used);
CREATE INDEX IF NOT EXISTS versions_by_time ON versions(mid, kind, key, time);
CREATE INDEX IF NOT EXISTS records_by_unique_id ON records(mid, kind, uid, sub, time, key, server_id, cdate);
)sql";

// The versions whose time is not in its column yet: after an upgrade every one stored
// before, and any an older build stores later (it knows no such column). The trigger
// lives in the file, so every build's insert keeps the list; the first open that makes
// it lists those there already, through the index (no body is read).
constexpr const char* kUntimed = R"sql(
CREATE TABLE versions_untimed(seq INTEGER PRIMARY KEY);
CREATE TRIGGER versions_untimed_insert AFTER INSERT ON versions WHEN NEW.time IS NULL
  BEGIN INSERT OR IGNORE INTO versions_untimed(seq) VALUES(NEW.seq); END;
INSERT INTO versions_untimed(seq) SELECT seq FROM versions INDEXED BY versions_by_time WHERE time IS NULL;
)sql";

std::string sha256(const std::string& text) {
  gchar* hex = g_compute_checksum_for_data(G_CHECKSUM_SHA256, reinterpret_cast<const guchar*>(text.data()),
                                           text.size());
  std::string out(hex);
  g_free(hex);
  return out;
}

// Six digits are few: the hash is salted with the purpose and address so one table of
// a million hashes does not read every stored code at once.
std::string codeHash(const std::string& purpose, const std::string& email, const std::string& code) {
  return sha256(purpose + "\n" + folded(email) + "\n" + code);
}

std::int64_t systemNow() {
  return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
      .count();
}

// A session's use is written at most this often (seconds): every sync request looks its
// session up, and each write is a full sync of the file.
constexpr std::int64_t kUseGranularity = 3600;

constexpr const char* kRecordColumns = "key, uid, server_id, sub, time, cdate, body";

// The whole-number time a version's body holds, as SQL over a row of `versions` (NULL for
// a body that is not JSON or holds none): what its time column is filled with, and what
// a look-up reads of a version whose column is not filled yet. Unchecked, a body that is
// not JSON fails the statement instead, and the body is parsed once instead of twice
// (megabytes of note take tens of milliseconds each time).
const std::string& bodyTimeSql(bool checked = true) {
  static const std::string path = [] {
    std::string out = "CASE kind";
    for (const RecordKind kind : {RecordKind::data, RecordKind::event, RecordKind::note}) {
      out += " WHEN " + std::to_string(static_cast<int>(kind)) + " THEN '$." + recordTimeKey(kind) + "'";
    }
    return out + " END";
  }();
  static const std::string unchecked =
      "CASE WHEN json_type(body, " + path + ") = 'integer' THEN json_extract(body, " + path + ") END";
  static const std::string sql = "CASE WHEN json_valid(body) THEN " + unchecked + " END";
  return checked ? sql : unchecked;
}

// Where retired rows and versions of the account go: a name of the same length, written
// over a row's first bytes alone (SQLite rewrites a row of the same size in place), that no
// account has (none starts with byte 1). Dropped by dropRetired().
std::string retiredName(const std::string& mid) { return "\x01" + (mid.empty() ? std::string() : mid.substr(1)); }

ServiceStore::RecordRow rowOf(const Statement& s, bool withBody = true) {
  ServiceStore::RecordRow row;
  row.key = s.text(0);
  row.uniqueId = s.text(1);
  row.serverId = s.text(2);
  row.sub = s.integer(3);
  row.time = s.integer(4);
  row.cdate = s.text(5);
  if (withBody) row.body = parsed(s.text(6));
  return row;
}

}  // namespace

std::string folded(const std::string& email) {
  gchar* lower = g_ascii_strdown(email.data(), static_cast<gssize>(email.size()));
  std::string out(lower);
  g_free(lower);
  return out;
}

const char* recordKindWord(RecordKind kind) {
  switch (kind) {
    case RecordKind::data: return "data";
    case RecordKind::event: return "event";
    case RecordKind::note: return "note";
  }
  return "data";
}

const char* recordTimeKey(RecordKind kind) {
  switch (kind) {
    case RecordKind::data: return "nSTime";
    case RecordKind::event: return "e_last_time";
    case RecordKind::note: return "last_time";
  }
  return "";
}

std::unique_ptr<ServiceStore> ServiceStore::open(const std::string& path, std::string& error) {
  sqlite3* db = nullptr;
  const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX;
  if (sqlite3_open_v2(path.c_str(), &db, flags, nullptr) != SQLITE_OK) {
    error = db != nullptr ? sqlite3_errmsg(db) : "out of memory";
    sqlite3_close(db);
    return nullptr;
  }
  std::unique_ptr<ServiceStore> store(new ServiceStore(db));
  sqlite3_busy_timeout(db, 5000);
  // WAL with a full sync at every commit: a committed transaction survives a killed
  // process and a lost machine alike.
  if (path != ":memory:" && !store->exec("PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL;")) {
    error = sqlite3_errmsg(db);
    return nullptr;
  }
  if (!store->exec(kSchema) || !store->migrate() || !store->exec(kIndexes) || !store->listUntimed()) {
    error = sqlite3_errmsg(db);
    return nullptr;
  }
  if (path != ":memory:") store->path_ = path;
  store->addChore({"kept versions were given their time",
                  "giving kept versions their time failed; the next start goes on",
                  [s = store.get()] { return s->fillVersionTimes(); }});
  return store;
}

ServiceStore::ServiceStore(sqlite3* db) : db_(db), now_(systemNow) {}

ServiceStore::~ServiceStore() {
  for (Readers& lane : readers_) lane.idle.clear();
  sqlite3_close(db_);
}

std::unique_ptr<ServiceStore> ServiceStore::takeReader(Lane lane) {
  if (path_.empty()) return nullptr;
  Readers& readers = readers_[static_cast<std::size_t>(lane)];
  std::unique_lock lock(readersMutex_);
  readers.free.wait(lock, [&readers] { return !readers.idle.empty() || readers.open < readers.most; });
  if (!readers.idle.empty()) {
    std::unique_ptr<ServiceStore> reader = std::move(readers.idle.back());
    readers.idle.pop_back();
    return reader;
  }
  ++readers.open;
  lock.unlock();
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(path_.c_str(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr) == SQLITE_OK) {
    sqlite3_busy_timeout(db, 5000);
    std::unique_ptr<ServiceStore> reader(new ServiceStore(db));
    reader->now_ = now_;
    return reader;
  }
  sqlite3_close(db);
  g_printerr("moravin-service: a reader's connection could not be opened; the read waits for the writer\n");
  lock.lock();
  --readers.open;
  readers.free.notify_one();
  return nullptr;
}

void ServiceStore::giveBackReader(Lane lane, std::unique_ptr<ServiceStore> reader) {
  Readers& readers = readers_[static_cast<std::size_t>(lane)];
  {
    std::lock_guard lock(readersMutex_);
    readers.idle.push_back(std::move(reader));
  }
  readers.free.notify_one();
}

ServiceStore::Reader::Reader(ServiceStore& store, Lane lane)
    : store_(store), lane_(lane), own_(store.takeReader(lane)) {
  if (own_ && own_->exec("BEGIN")) {
    view_ = own_.get();
    return;
  }
  if (own_) store_.giveBackReader(lane_, std::move(own_));
  held_ = std::unique_lock(store_.mutex_);
  view_ = &store_;
}

ServiceStore::Reader::~Reader() {
  if (!own_) return;
  // A read transaction only ends: nothing was written.
  if (!own_->exec("COMMIT")) (void)own_->exec("ROLLBACK");
  store_.giveBackReader(lane_, std::move(own_));
}

void ServiceStore::setClock(std::function<std::int64_t()> now) { now_ = now ? std::move(now) : systemNow; }

bool ServiceStore::hasColumn(const char* table, const char* column) {
  Statement s(db_, (std::string("PRAGMA table_info(") + table + ")").c_str());
  while (s.step() == SQLITE_ROW) {
    if (s.text(1) == column) return true;
  }
  return false;
}

// An older database kept session cookies and codes in clear: they gain their new columns
// and are hashed in place, so the devices signed in stay signed in and a pending code
// still works. Its versions gain a time column, left empty here: filling it rewrites
// every kept body, which on a large file took past a minute, so fillVersionTimes() does
// it once the service listens.
bool ServiceStore::migrate() {
  const bool oldSessions = !hasColumn("sessions", "used");
  const bool oldCodes = !hasColumn("codes", "tries");
  const bool oldVersions = !hasColumn("versions", "time");
  if (!oldSessions && !oldCodes && !oldVersions) return true;
  Transaction transaction(*this);
  if (!transaction.ok()) return false;
  if (oldVersions && !exec("ALTER TABLE versions ADD COLUMN time INTEGER;")) return false;
  if (oldSessions) {
    if (!exec("ALTER TABLE sessions ADD COLUMN used INTEGER NOT NULL DEFAULT 0;"
              "ALTER TABLE sessions ADD COLUMN device TEXT NOT NULL DEFAULT '';"
              "ALTER TABLE sessions ADD COLUMN os TEXT NOT NULL DEFAULT '';"
              "ALTER TABLE sessions ADD COLUMN address TEXT NOT NULL DEFAULT '';"
              "ALTER TABLE sessions ADD COLUMN public_id TEXT NOT NULL DEFAULT '';")) {
      return false;
    }
    std::vector<std::string> cookies;
    Statement all(db_, "SELECT cookie FROM sessions");
    while (all.step() == SQLITE_ROW) cookies.push_back(all.text(0));
    for (const std::string& cookie : cookies) {
      // Sessions of the old layout count as used now: they end 30 days after the update.
      if (!Statement(db_, "UPDATE sessions SET cookie = ?, used = ?, public_id = ? WHERE cookie = ?")
               .bind(1, sessionKey(cookie))
               .bind(2, now_())
               .bind(3, PasswordHash::randomHex(8))
               .bind(4, cookie)
               .run()) {
        return false;
      }
    }
  }
  if (oldCodes) {
    if (!exec("ALTER TABLE codes ADD COLUMN tries INTEGER NOT NULL DEFAULT 0;")) return false;
    std::vector<std::tuple<std::string, std::string, std::string>> codes;
    Statement all(db_, "SELECT purpose, email, code FROM codes");
    while (all.step() == SQLITE_ROW) codes.emplace_back(all.text(0), all.text(1), all.text(2));
    for (const auto& [purpose, email, code] : codes) {
      if (!Statement(db_, "UPDATE OR REPLACE codes SET email = ?, code = ? WHERE purpose = ? AND email = ?")
               .bind(1, folded(email))
               .bind(2, codeHash(purpose, email, code))
               .bind(3, purpose)
               .bind(4, email)
               .run()) {
        return false;
      }
    }
  }
  return transaction.commit();
}

bool ServiceStore::listUntimed() {
  if (Statement(db_, "SELECT 1 FROM sqlite_master WHERE type = 'trigger' AND name = 'versions_untimed_insert'").step() ==
      SQLITE_ROW) {
    return true;
  }
  Transaction transaction(*this);
  return transaction.ok() && exec(kUntimed) && transaction.commit();
}

int ServiceStore::fillVersionTimes(int maxRows, std::int64_t maxBytes, std::chrono::milliseconds budget) {
  const auto start = std::chrono::steady_clock::now();
  Transaction transaction(*this);
  if (!transaction.ok()) return -1;
  // The batch is bounded by its bodies' size and by the time it takes: a note's body may
  // be megabytes, each version filled is written again whole, and every request waits
  // while the batch holds the store. The time bound holds where the CPU is shared.
  std::vector<std::int64_t> batch;
  {
    Statement pick(db_,
                   "SELECT u.seq, IFNULL(length(CAST(v.body AS BLOB)), 0) FROM versions_untimed u "
                   "LEFT JOIN versions v ON v.seq = u.seq ORDER BY u.seq LIMIT ?");
    pick.bind(1, static_cast<std::int64_t>(maxRows));
    std::int64_t bytes = 0;
    while (bytes < maxBytes && pick.step() == SQLITE_ROW) {
      batch.push_back(pick.integer(0));
      bytes += pick.integer(1);
    }
  }
  const auto fill = [this](const std::int64_t seq, bool checked) {
    const std::string sql = "UPDATE versions SET time = " + bodyTimeSql(checked) + " WHERE seq = ? AND time IS NULL";
    return Statement(db_, sql.c_str()).bind(1, seq).run();
  };
  int done = 0;
  for (const std::int64_t seq : batch) {
    if (done > 0 && std::chrono::steady_clock::now() - start >= budget) break;
    // A body that is not JSON fails the quick form, and is filled (with NULL) by the
    // checked one. A version dropped since it was listed only leaves the list.
    if ((!fill(seq, false) && !fill(seq, true)) ||
        !Statement(db_, "DELETE FROM versions_untimed WHERE seq = ?").bind(1, seq).run()) {
      return -1;
    }
    ++done;
  }
  return transaction.commit() ? done : -1;
}

void ServiceStore::addChore(Chore chore) { chores_.push_back(Chores{std::move(chore)}); }

ServiceStore::Housework ServiceStore::housekeep() {
  Housework out;
  for (Chores& c : chores_) {
    if (c.ended) continue;
    const int done = c.chore.batch();
    if (done > 0) {
      c.total += done;
      out.done = done;
      return out;
    }
    c.ended = true;
    if (done < 0) {
      out.done = -1;
      out.said.push_back(c.chore.failed);
      return out;
    }
    if (c.total > 0) out.said.push_back(std::to_string(c.total) + " " + c.chore.done);
  }
  return out;
}

bool ServiceStore::exec(const char* sql) { return sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) == SQLITE_OK; }

ServiceStore::Transaction::Transaction(ServiceStore& store) : store_(store) {
  open_ = store_.exec("BEGIN IMMEDIATE");
}

ServiceStore::Transaction::~Transaction() {
  if (open_) store_.exec("ROLLBACK");
}

bool ServiceStore::Transaction::commit() {
  if (!open_) return false;
  if (!store_.exec("COMMIT")) return false;  // still open: the destructor rolls back
  open_ = false;
  return true;
}

std::optional<ServiceStore::AccountRow> ServiceStore::accountByEmail(const std::string& email) {
  // Without regard to ASCII letter case; an account registered before addresses were
  // compared so, under the same address in other letters, is found by its exact spelling.
  Statement s(db_,
              "SELECT mid, email, pwhash, nickname FROM accounts WHERE email = ?1 COLLATE NOCASE "
              "ORDER BY email = ?1 DESC LIMIT 1");
  if (s.bind(1, email).step() != SQLITE_ROW) return std::nullopt;
  return AccountRow{s.text(0), s.text(1), s.text(2), s.text(3)};
}

std::optional<ServiceStore::AccountRow> ServiceStore::accountByMid(const std::string& mid) {
  Statement s(db_, "SELECT mid, IFNULL(email, ''), pwhash, nickname FROM accounts WHERE mid = ?");
  if (s.bind(1, mid).step() != SQLITE_ROW) return std::nullopt;
  return AccountRow{s.text(0), s.text(1), s.text(2), s.text(3)};
}

std::optional<std::string> ServiceStore::createAccount(const std::string& email, const std::string& passwordHash,
                                                       const std::string& nickname, const std::string& mid) {
  std::string id = mid;
  if (id.empty()) {
    Statement n(db_, "SELECT COUNT(*) FROM accounts");
    if (n.step() != SQLITE_ROW) return std::nullopt;
    // The count plus one, moved on past any id taken by a named account.
    for (std::int64_t k = n.integer(0) + 1;; ++k) {
      id = "mid-" + std::to_string(k);
      if (!accountByMid(id)) break;
    }
  }
  Statement s(db_, "INSERT INTO accounts(mid, email, pwhash, nickname) VALUES(?, ?, ?, ?)");
  if (!s.bind(1, id).bind(2, email).bind(3, passwordHash).bind(4, nickname).run()) return std::nullopt;
  return id;
}

bool ServiceStore::ensureAccount(const std::string& mid) {
  return Statement(db_, "INSERT OR IGNORE INTO accounts(mid, email) VALUES(?, NULL)").bind(1, mid).run();
}

bool ServiceStore::setPasswordHash(const std::string& mid, const std::string& hash) {
  return Statement(db_, "UPDATE accounts SET pwhash = ? WHERE mid = ?").bind(1, hash).bind(2, mid).run();
}

bool ServiceStore::setNickname(const std::string& mid, const std::string& nickname) {
  return Statement(db_, "UPDATE accounts SET nickname = ? WHERE mid = ?").bind(1, nickname).bind(2, mid).run();
}

std::string ServiceStore::sessionKey(const std::string& cookie) { return sha256(cookie); }

bool ServiceStore::addSession(const std::string& cookie, const std::string& mid, const DeviceInfo& device) {
  const std::int64_t now = now_();
  return Statement(db_, "DELETE FROM sessions WHERE used <= ?").bind(1, now - kSessionIdle).run() &&
         Statement(db_,
                   "INSERT OR REPLACE INTO sessions(cookie, mid, created, used, device, os, address, public_id) "
                   "VALUES(?, ?, ?, ?, ?, ?, ?, ?)")
             .bind(1, sessionKey(cookie))
             .bind(2, mid)
             .bind(3, now)
             .bind(4, now)
             .bind(5, device.device)
             .bind(6, device.os)
             .bind(7, device.address)
             .bind(8, PasswordHash::randomHex(8))
             .run();
}

std::optional<std::string> ServiceStore::sessionAccount(const std::string& cookie) {
  const std::string key = sessionKey(cookie);
  Statement s(db_, "SELECT mid, used FROM sessions WHERE cookie = ?");
  if (s.bind(1, key).step() != SQLITE_ROW) return std::nullopt;
  const std::string mid = s.text(0);
  const std::int64_t used = s.integer(1);
  const std::int64_t now = now_();
  if (used <= now - kSessionIdle) {
    (void)dropSession(cookie);
    return std::nullopt;
  }
  if (now - used >= kUseGranularity) {
    (void)Statement(db_, "UPDATE sessions SET used = ? WHERE cookie = ?").bind(1, now).bind(2, key).run();
  }
  return mid;
}

bool ServiceStore::dropSession(const std::string& cookie) {
  return Statement(db_, "DELETE FROM sessions WHERE cookie = ?").bind(1, sessionKey(cookie)).run();
}

bool ServiceStore::dropSessionsOf(const std::string& mid, const std::string& keepCookie,
                                  std::vector<std::string>& ended) {
  const std::string keep = keepCookie.empty() ? std::string() : sessionKey(keepCookie);
  Statement s(db_, "SELECT cookie FROM sessions WHERE mid = ? AND cookie != ?");
  s.bind(1, mid).bind(2, keep);
  std::vector<std::string> keys;
  while (s.step() == SQLITE_ROW) keys.push_back(s.text(0));
  if (!Statement(db_, "DELETE FROM sessions WHERE mid = ? AND cookie != ?").bind(1, mid).bind(2, keep).run()) {
    return false;
  }
  ended.insert(ended.end(), keys.begin(), keys.end());
  return true;
}

std::optional<std::string> ServiceStore::dropSessionById(const std::string& mid, const std::string& publicId) {
  if (publicId.empty()) return std::nullopt;
  Statement s(db_, "SELECT cookie FROM sessions WHERE mid = ? AND public_id = ?");
  if (s.bind(1, mid).bind(2, publicId).step() != SQLITE_ROW) return std::nullopt;
  const std::string key = s.text(0);
  if (!Statement(db_, "DELETE FROM sessions WHERE cookie = ?").bind(1, key).run()) return std::nullopt;
  return key;
}

std::vector<ServiceStore::SessionRow> ServiceStore::sessions(const std::string& mid) {
  std::vector<SessionRow> out;
  Statement s(db_,
              "SELECT public_id, device, os, address, created FROM sessions WHERE mid = ? AND used > ? "
              "ORDER BY created, rowid");
  s.bind(1, mid).bind(2, now_() - kSessionIdle);
  while (s.step() == SQLITE_ROW) out.push_back(SessionRow{s.text(0), s.text(1), s.text(2), s.text(3), s.integer(4)});
  return out;
}

bool ServiceStore::isDeviceToken(const std::string& token, const std::string& mid) {
  Statement s(db_, "SELECT 1 FROM device_tokens WHERE digest = ? AND mid = ?");
  return s.bind(1, sha256(token)).bind(2, mid).step() == SQLITE_ROW;
}

bool ServiceStore::keepDeviceToken(const std::string& token, const std::string& mid) {
  // A digest of another account's is left as it is (128 random bits never collide; a
  // caller's mistake must not move a device to another account).
  return Statement(db_,
                   "INSERT INTO device_tokens(digest, mid, used) VALUES(?1, ?2, ?3) "
                   "ON CONFLICT(digest) DO UPDATE SET used = ?3 WHERE mid = ?2")
             .bind(1, sha256(token))
             .bind(2, mid)
             .bind(3, now_())
             .run() &&
         Statement(db_,
                   "DELETE FROM device_tokens WHERE mid = ?1 AND digest NOT IN "
                   "(SELECT digest FROM device_tokens WHERE mid = ?1 ORDER BY used DESC, rowid DESC LIMIT ?2)")
             .bind(1, mid)
             .bind(2, kMaxDeviceTokens)
             .run();
}

bool ServiceStore::putCode(const std::string& purpose, const std::string& email, const std::string& code,
                           std::int64_t expires) {
  const std::int64_t now = now_();
  // What is older than a day throttles nothing any more, and an expired code is no use
  // to anyone: neither stays to grow the file.
  return Statement(db_, "DELETE FROM code_sends WHERE time < ?").bind(1, now - 24 * 3600).run() &&
         Statement(db_, "DELETE FROM codes WHERE expires <= ?").bind(1, now).run() &&
         Statement(db_, "INSERT OR REPLACE INTO codes(purpose, email, code, expires, tries) VALUES(?, ?, ?, ?, 0)")
             .bind(1, purpose)
             .bind(2, folded(email))
             .bind(3, codeHash(purpose, email, code))
             .bind(4, expires)
             .run() &&
         Statement(db_, "INSERT INTO code_sends(purpose, email, time) VALUES(?, ?, ?)")
             .bind(1, purpose)
             .bind(2, folded(email))
             .bind(3, now)
             .run();
}

bool ServiceStore::hasCode(const std::string& purpose, const std::string& email, std::int64_t now) {
  Statement s(db_, "SELECT 1 FROM codes WHERE purpose = ? AND email = ? AND expires > ?");
  return s.bind(1, purpose).bind(2, folded(email)).bind(3, now).step() == SQLITE_ROW;
}

ServiceStore::CodeCheck ServiceStore::checkCode(const std::string& purpose, const std::string& email,
                                                const std::string& code, std::int64_t now, bool consume) {
  const std::string address = folded(email);
  Statement s(db_, "SELECT code FROM codes WHERE purpose = ? AND email = ? AND expires > ?");
  if (s.bind(1, purpose).bind(2, address).bind(3, now).step() != SQLITE_ROW) return CodeCheck::none;
  if (s.text(0) != codeHash(purpose, email, code)) return CodeCheck::wrong;
  if (!consume) return CodeCheck::accepted;
  if (!Statement(db_, "DELETE FROM codes WHERE purpose = ? AND email = ?").bind(1, purpose).bind(2, address).run()) {
    return CodeCheck::none;
  }
  return CodeCheck::accepted;
}

std::int64_t ServiceStore::lastCodeSent(const std::string& purpose, const std::string& email) {
  Statement s(db_, "SELECT COALESCE(MAX(time), 0) FROM code_sends WHERE purpose = ? AND email = ?");
  return s.bind(1, purpose).bind(2, folded(email)).step() == SQLITE_ROW ? s.integer(0) : 0;
}

std::int64_t ServiceStore::codesSentSince(const std::string& purpose, const std::string& email, std::int64_t since) {
  Statement s(db_, "SELECT COUNT(*) FROM code_sends WHERE purpose = ? AND email = ? AND time >= ?");
  return s.bind(1, purpose).bind(2, folded(email)).bind(3, since).step() == SQLITE_ROW ? s.integer(0) : 0;
}

std::vector<ServiceStore::SubAccountRow> ServiceStore::subAccounts(const std::string& mid) {
  std::vector<SubAccountRow> out;
  Statement s(db_, "SELECT id, name FROM subaccounts WHERE mid = ? AND deleted = 0 ORDER BY id");
  s.bind(1, mid);
  while (s.step() == SQLITE_ROW) out.push_back(SubAccountRow{s.integer(0), s.text(1)});
  return out;
}

std::optional<std::int64_t> ServiceStore::addSubAccount(const std::string& mid, const std::string& name) {
  // Deleted rows stay as tombstones: a new sub-account never takes the id, and so the
  // records, of a deleted one.
  Statement n(db_, "SELECT COALESCE(MAX(id), 0) + 1 FROM subaccounts WHERE mid = ?");
  if (n.bind(1, mid).step() != SQLITE_ROW) return std::nullopt;
  const std::int64_t id = n.integer(0);
  if (!Statement(db_, "INSERT INTO subaccounts(mid, id, name) VALUES(?, ?, ?)").bind(1, mid).bind(2, id).bind(3, name).run()) {
    return std::nullopt;
  }
  return id;
}

bool ServiceStore::renameSubAccount(const std::string& mid, std::int64_t id, const std::string& name) {
  return Statement(db_,
                   "INSERT INTO subaccounts(mid, id, name) VALUES(?1, ?2, ?3) "
                   "ON CONFLICT(mid, id) DO UPDATE SET name = ?3 WHERE deleted = 0")
      .bind(1, mid)
      .bind(2, id)
      .bind(3, name)
      .run();
}

bool ServiceStore::dropSubAccount(const std::string& mid, std::int64_t id) {
  Statement s(db_, "UPDATE subaccounts SET deleted = 1 WHERE mid = ? AND id = ? AND deleted = 0");
  return s.bind(1, mid).bind(2, id).run() && sqlite3_changes(db_) > 0;
}

std::int64_t ServiceStore::clock(const std::string& mid) {
  Statement s(db_, "SELECT clock FROM accounts WHERE mid = ?");
  return s.bind(1, mid).step() == SQLITE_ROW ? s.integer(0) : 0;
}

std::optional<std::int64_t> ServiceStore::tick(const std::string& mid) {
  if (!ensureAccount(mid)) return std::nullopt;
  if (!Statement(db_, "UPDATE accounts SET clock = clock + 1 WHERE mid = ?").bind(1, mid).run()) return std::nullopt;
  return clock(mid);
}

std::optional<std::int64_t> ServiceStore::nextId(const std::string& mid) {
  if (!Statement(db_, "UPDATE accounts SET next_id = next_id + 1 WHERE mid = ?").bind(1, mid).run()) {
    return std::nullopt;
  }
  Statement s(db_, "SELECT next_id FROM accounts WHERE mid = ?");
  if (s.bind(1, mid).step() != SQLITE_ROW) return std::nullopt;
  return s.integer(0);
}

bool ServiceStore::putRecord(const std::string& mid, RecordKind kind, const RecordRow& row, Pushed pushed) {
  const std::string body = dumped(row.body);
  const auto k = static_cast<std::int64_t>(kind);
  return Statement(db_,
                   "INSERT OR REPLACE INTO records(mid, kind, key, uid, server_id, sub, time, cdate, body) "
                   "VALUES(?, ?, ?, ?, ?, ?, ?, ?, ?)")
             .bind(1, mid)
             .bind(2, k)
             .bind(3, row.key)
             .bind(4, row.uniqueId)
             .bind(5, row.serverId)
             .bind(6, row.sub)
             .bind(7, row.time)
             .bind(8, row.cdate)
             .bind(9, body)
             .run() &&
         Statement(db_, "INSERT INTO versions(mid, kind, key, body, time) VALUES(?, ?, ?, ?, ?)")
             .bind(1, mid)
             .bind(2, k)
             .bind(3, row.key)
             .bind(4, body)
             .bind(5, row.time)
             .run() &&
         [&] {
           const char* verb = pushed == Pushed::retired ? "UPDATE versions SET mid = ?5" : "DELETE FROM versions";
           Statement push(db_, (std::string(verb) +
                                " WHERE mid = ?1 AND kind = ?2 AND key = ?3 AND seq NOT IN (SELECT seq FROM versions "
                                "WHERE mid = ?1 AND kind = ?2 AND key = ?3 ORDER BY seq DESC LIMIT ?4)")
                                   .c_str());
           push.bind(1, mid).bind(2, k).bind(3, row.key).bind(4, kMaxVersions);
           if (pushed == Pushed::retired) push.bind(5, retiredName(mid));
           return push.run();
         }();
}

std::optional<ServiceStore::RecordRow> ServiceStore::record(const std::string& mid, RecordKind kind,
                                                            const std::string& key) {
  Statement s(db_, (std::string("SELECT ") + kRecordColumns + " FROM records WHERE mid = ? AND kind = ? AND key = ?")
                       .c_str());
  if (s.bind(1, mid).bind(2, static_cast<std::int64_t>(kind)).bind(3, key).step() != SQLITE_ROW) return std::nullopt;
  return rowOf(s);
}

std::optional<ServiceStore::RecordRow> ServiceStore::recordHead(const std::string& mid, RecordKind kind,
                                                                const std::string& key) {
  // The body is not among the columns: SQLite reads a column it returns, megabytes of a
  // note included, even when nobody looks at it.
  Statement s(db_, "SELECT key, uid, server_id, sub, time, cdate FROM records WHERE mid = ? AND kind = ? AND key = ?");
  if (s.bind(1, mid).bind(2, static_cast<std::int64_t>(kind)).bind(3, key).step() != SQLITE_ROW) return std::nullopt;
  return rowOf(s, false);
}

std::optional<std::string> ServiceStore::recordText(const std::string& mid, RecordKind kind, const std::string& key) {
  Statement s(db_, "SELECT body FROM records WHERE mid = ? AND kind = ? AND key = ?");
  if (s.bind(1, mid).bind(2, static_cast<std::int64_t>(kind)).bind(3, key).step() != SQLITE_ROW) return std::nullopt;
  return s.text(0);
}

std::optional<ServiceStore::RecordRow> ServiceStore::recordByServerId(const std::string& mid, RecordKind kind,
                                                                      const std::string& serverId) {
  Statement s(db_, (std::string("SELECT ") + kRecordColumns +
                    " FROM records WHERE mid = ? AND kind = ? AND server_id = ? LIMIT 1")
                       .c_str());
  if (s.bind(1, mid).bind(2, static_cast<std::int64_t>(kind)).bind(3, serverId).step() != SQLITE_ROW) {
    return std::nullopt;
  }
  return rowOf(s);
}

std::vector<ServiceStore::Json> ServiceStore::versions(const std::string& mid, RecordKind kind,
                                                       const std::string& key) {
  std::vector<Json> out;
  Statement s(db_, "SELECT body FROM versions WHERE mid = ? AND kind = ? AND key = ? ORDER BY seq");
  s.bind(1, mid).bind(2, static_cast<std::int64_t>(kind)).bind(3, key);
  while (s.step() == SQLITE_ROW) out.push_back(parsed(s.text(0)));
  return out;
}

std::optional<ServiceStore::Json> ServiceStore::versionAt(const std::string& mid, RecordKind kind,
                                                         const std::string& key, std::int64_t time) {
  std::optional<std::string> text = versionTextAt(mid, kind, key, time);
  if (!text) return std::nullopt;
  return parsed(*text);
}

std::optional<std::string> ServiceStore::versionTextAt(const std::string& mid, RecordKind kind,
                                                       const std::string& key, std::int64_t time) {
  // Found by the index on the stored time: only the one body is read. A large note keeps
  // twenty bodies of megabytes, and reading the time out of each took the store's lock
  // for a fifth of a second. Only a version whose column is not filled yet is read for
  // its time.
  Statement s(db_, ("SELECT seq, body FROM versions WHERE mid = ?1 AND kind = ?2 AND key = ?3 AND time = ?4 "
                    "UNION ALL SELECT seq, body FROM versions WHERE mid = ?1 AND kind = ?2 AND key = ?3 "
                    "AND time IS NULL AND " + bodyTimeSql() + " = ?4 ORDER BY seq DESC LIMIT 1")
                       .c_str());
  if (s.bind(1, mid).bind(2, static_cast<std::int64_t>(kind)).bind(3, key).bind(4, time).step() != SQLITE_ROW) {
    return std::nullopt;
  }
  return s.text(1);
}

bool ServiceStore::retireRecord(const std::string& mid, RecordKind kind, const std::string& key) {
  // A row retired under the same name before (the same key of an account of the same
  // name but its first letter) goes first.
  const std::string retired = retiredName(mid);
  const auto k = static_cast<std::int64_t>(kind);
  return Statement(db_, "DELETE FROM records WHERE mid = ? AND kind = ? AND key = ?")
             .bind(1, retired)
             .bind(2, k)
             .bind(3, key)
             .run() &&
         Statement(db_, "UPDATE records SET mid = ? WHERE mid = ? AND kind = ? AND key = ?")
             .bind(1, retired)
             .bind(2, mid)
             .bind(3, k)
             .bind(4, key)
             .run();
}

int ServiceStore::dropRetired(std::int64_t maxBytes) {
  // Asked after every upload page: where nothing is retired it reads, and writes nothing.
  const bool any = [this] {
    for (const char* table : {"records", "versions"}) {
      Statement s(db_, (std::string("SELECT 1 FROM ") + table + " WHERE mid >= char(1) AND mid < char(2) LIMIT 1").c_str());
      if (s.step() == SQLITE_ROW) return true;
    }
    return false;
  }();
  if (!any) return 0;
  Transaction transaction(*this);
  if (!transaction.ok()) return -1;
  int dropped = 0;
  std::int64_t bytes = 0;
  for (const char* table : {"records", "versions"}) {
    std::vector<std::int64_t> rows;
    {
      Statement pick(db_, (std::string("SELECT rowid, length(CAST(body AS BLOB)) FROM ") + table +
                           " WHERE mid >= char(1) AND mid < char(2)")
                              .c_str());
      while ((dropped == 0 || bytes < maxBytes) && pick.step() == SQLITE_ROW) {
        rows.push_back(pick.integer(0));
        bytes += pick.integer(1);
        ++dropped;
      }
    }
    for (const std::int64_t row : rows) {
      if (!Statement(db_, (std::string("DELETE FROM ") + table + " WHERE rowid = ?").c_str()).bind(1, row).run()) {
        return -1;
      }
    }
  }
  return transaction.commit() ? dropped : -1;
}

bool ServiceStore::dropHistory(const std::string& mid, RecordKind kind, const std::string& key) {
  return Statement(db_,
                   "DELETE FROM versions WHERE mid = ?1 AND kind = ?2 AND key = ?3 AND seq < "
                   "(SELECT MAX(seq) FROM versions WHERE mid = ?1 AND kind = ?2 AND key = ?3)")
      .bind(1, mid)
      .bind(2, static_cast<std::int64_t>(kind))
      .bind(3, key)
      .run();
}

std::vector<ServiceStore::RecordRow> ServiceStore::rowsSince(const std::string& mid, RecordKind kind,
                                                             std::int64_t since,
                                                             const std::optional<std::set<std::int64_t>>& subs) {
  std::vector<RecordRow> out;
  // No body among the columns: SQLite reads every column it returns, and sorting rows
  // that held them copied hundreds of megabytes of notes into a temporary tree. The
  // index in the answer's order holds every column asked: the rows are read from it
  // alone, in order, nothing sorted.
  Statement s(db_,
              "SELECT key, uid, server_id, sub, time, cdate FROM records INDEXED BY records_by_unique_id "
              "WHERE mid = ? AND kind = ? AND time > ? ORDER BY uid, sub");
  s.bind(1, mid).bind(2, static_cast<std::int64_t>(kind)).bind(3, since);
  while (s.step() == SQLITE_ROW) {
    RecordRow row = rowOf(s, false);
    if (subs && subs->count(row.sub) == 0) continue;
    out.push_back(std::move(row));
  }
  return out;
}

std::size_t ServiceStore::count(const std::string& mid, RecordKind kind) {
  Statement s(db_, "SELECT COUNT(*) FROM records WHERE mid = ? AND kind = ?");
  return s.bind(1, mid).bind(2, static_cast<std::int64_t>(kind)).step() == SQLITE_ROW
             ? static_cast<std::size_t>(s.integer(0))
             : 0;
}

std::int64_t ServiceStore::latestTime(const std::string& mid, RecordKind kind) {
  Statement s(db_, "SELECT COALESCE(MAX(time), 0) FROM records WHERE mid = ? AND kind = ?");
  return s.bind(1, mid).bind(2, static_cast<std::int64_t>(kind)).step() == SQLITE_ROW ? s.integer(0) : 0;
}

bool ServiceStore::putConfig(const std::string& mid, const std::string& key, std::int64_t time, const Json& value) {
  return Statement(db_, "INSERT OR REPLACE INTO configs(mid, key, time, value) VALUES(?, ?, ?, ?)")
      .bind(1, mid)
      .bind(2, key)
      .bind(3, time)
      .bind(4, dumped(value))
      .run();
}

std::vector<std::tuple<std::string, std::int64_t, ServiceStore::Json>> ServiceStore::configs(const std::string& mid) {
  std::vector<std::tuple<std::string, std::int64_t, Json>> out;
  Statement s(db_, "SELECT key, time, value FROM configs WHERE mid = ? ORDER BY key");
  s.bind(1, mid);
  while (s.step() == SQLITE_ROW) out.emplace_back(s.text(0), s.integer(1), parsed(s.text(2)));
  return out;
}

std::int64_t ServiceStore::latestConfigTime(const std::string& mid) {
  Statement s(db_, "SELECT COALESCE(MAX(time), 0) FROM configs WHERE mid = ?");
  return s.bind(1, mid).step() == SQLITE_ROW ? s.integer(0) : 0;
}

}  // namespace moravin::service
