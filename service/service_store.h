// The service's storage: one SQLite database (WAL, full sync) holding accounts, sessions,
// codes, device tokens, the last versions of every record, the sub-accounts and the
// configuration values. Session cookies, mailed codes and device tokens are kept only as
// SHA-256 hashes: a copy of the file signs nobody in and passes no back-off. Addresses are compared without regard to ASCII letter case. A write is durable
// when its transaction's commit() returned true: the service answers only after that,
// so a killed process never loses a write it acknowledged. ":memory:" opens a private
// database (the test fakes). Not thread-safe: callers hold mutex() around every use, but
// for a Reader, which reads on a connection of its own.
#pragma once

#include <nlohmann/json.hpp>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

struct sqlite3;

namespace moravin::service {

// The record kinds of the sync side; the text is the word of the index paths.
enum class RecordKind : int { data = 0, event = 1, note = 2 };
[[nodiscard]] const char* recordKindWord(RecordKind kind);
// The member of a record body holding the server time of the version it is. In an upload
// it holds the time of the version the device started from (0 or missing: none it knows of).
[[nodiscard]] const char* recordTimeKey(RecordKind kind);

// An address as accounts and codes are keyed: in ASCII lower case.
[[nodiscard]] std::string folded(const std::string& email);

class ServiceStore final {
 public:
  using Json = nlohmann::ordered_json;

  struct AccountRow {
    std::string mid;
    std::string email;
    std::string passwordHash;
    std::string nickname;
  };

  // A stored record: its key (the day item's "unique-sub", else the client id), the id the
  // server gave it, its sub-account, its server time and its current body.
  struct RecordRow {
    std::string key;
    std::string uniqueId;
    std::string serverId;
    std::int64_t sub = 0;
    std::int64_t time = 0;
    std::string cdate;
    Json body;
  };

  // A signed-in device as the devices page lists it.
  struct SessionRow {
    std::string publicId;  // names the session to others; never the cookie
    std::string device;
    std::string os;
    std::string address;
    std::int64_t created = 0;
  };

  // What a client says of itself at sign-in (all optional, bounded by the caller).
  struct DeviceInfo {
    std::string device;
    std::string os;
    std::string address;
  };

  struct SubAccountRow {
    std::int64_t id = 0;
    std::string name;
  };

  // How a presented code fared.
  enum class CodeCheck { accepted, wrong, none };

  // Versions kept per record: the newest this many (the history pages list at most the
  // 20 a note keeps locally, a day item keeps 10), so a record saved again and again does
  // not grow the file without end.
  static constexpr std::int64_t kMaxVersions = 20;
  // A session unused this long (seconds) is over.
  static constexpr std::int64_t kSessionIdle = 30 * 24 * 3600;
  // Device tokens kept per account: the most recently used this many.
  static constexpr std::int64_t kMaxDeviceTokens = 20;

  // Opens (creating when missing) the database at `path`; nullptr with `error` set when it
  // cannot be opened or its schema cannot be made. A database of an older layout (clear
  // cookies and codes) is brought up to date in place; its versions' times are left to
  // fillVersionTimes(), which reads every kept body.
  [[nodiscard]] static std::unique_ptr<ServiceStore> open(const std::string& path, std::string& error);
  ServiceStore(const ServiceStore&) = delete;
  ServiceStore& operator=(const ServiceStore&) = delete;
  ~ServiceStore();

  [[nodiscard]] std::mutex& mutex() { return mutex_; }
  // The database, for the parts of the store kept in files of their own (the upload
  // receipts): used like the store, with mutex() held.
  [[nodiscard]] sqlite3* database() { return db_; }
  // Seconds since the epoch (the system clock by default); tests fix it.
  void setClock(std::function<std::int64_t()> now);
  [[nodiscard]] std::int64_t now() const { return now_(); }

  // Connections kept for readers at most: a read past them waits for one to be free, so a
  // flood of reads holds this many open files and their caches, not one each.
  static constexpr std::size_t kReaders = 3;
  // Connections kept apart for reads short by nature (an index, a receipt question): the
  // downloads that may hold every one of kReaders for seconds never keep them waiting.
  static constexpr std::size_t kShortReaders = 2;
  // Which connections a read takes: those of the long reads (kReaders), or those kept
  // for the short ones (kShortReaders).
  enum class Lane { long_reads, short_reads };

  // A read of the last committed state that may take long (an index, a download, the
  // kept versions a receipt question looks among), on a read-only connection of its own
  // from a small pool of its lane, in one read transaction, used without mutex(): in WAL
  // it waits for neither the writer nor other reads, and they do not wait for it. A
  // ":memory:" store has no second connection: its reader is the store itself, under
  // mutex(). Made and used on one thread; the store outlives it.
  class Reader final {
   public:
    explicit Reader(ServiceStore& store, Lane lane = Lane::long_reads);
    Reader(const Reader&) = delete;
    Reader& operator=(const Reader&) = delete;
    ~Reader();
    [[nodiscard]] ServiceStore& operator*() { return *view_; }
    [[nodiscard]] ServiceStore* operator->() { return view_; }

   private:
    ServiceStore& store_;
    Lane lane_;
    std::unique_ptr<ServiceStore> own_;  // the pooled connection, handed back at the end
    std::unique_lock<std::mutex> held_;  // the writer's mutex, where there is no pool
    ServiceStore* view_ = nullptr;
  };

  // One write transaction (BEGIN IMMEDIATE); rolled back unless commit() succeeded.
  class Transaction final {
   public:
    explicit Transaction(ServiceStore& store);
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;
    ~Transaction();
    [[nodiscard]] bool ok() const { return open_; }
    [[nodiscard]] bool commit();

   private:
    ServiceStore& store_;
    bool open_ = false;
  };

  // Accounts. createAccount gives the new account the id "mid-<n>" unless `mid` is given.
  [[nodiscard]] std::optional<AccountRow> accountByEmail(const std::string& email);
  [[nodiscard]] std::optional<AccountRow> accountByMid(const std::string& mid);
  [[nodiscard]] std::optional<std::string> createAccount(const std::string& email, const std::string& passwordHash,
                                                         const std::string& nickname, const std::string& mid = "");
  bool ensureAccount(const std::string& mid);
  bool setPasswordHash(const std::string& mid, const std::string& hash);
  bool setNickname(const std::string& mid, const std::string& nickname);

  // Sessions: a cookie header speaks for one account until it is dropped or lies unused
  // for kSessionIdle. sessionAccount marks the session used (at most once an hour).
  bool addSession(const std::string& cookie, const std::string& mid, const DeviceInfo& device = {});
  [[nodiscard]] std::optional<std::string> sessionAccount(const std::string& cookie);
  bool dropSession(const std::string& cookie);
  // The key a session is stored under: what sockets of that session are known by.
  [[nodiscard]] static std::string sessionKey(const std::string& cookie);
  // Ends every session of the account but the one of `keepCookie` (none when empty);
  // the keys of those ended go into `ended`.
  bool dropSessionsOf(const std::string& mid, const std::string& keepCookie, std::vector<std::string>& ended);
  // Ends the account's session with this public id; its key, or nothing when there is none.
  [[nodiscard]] std::optional<std::string> dropSessionById(const std::string& mid, const std::string& publicId);
  [[nodiscard]] std::vector<SessionRow> sessions(const std::string& mid);

  // Device tokens: what a device that signed in with the password was given, to tell it
  // from others at its next sign-in. isDeviceToken says whether `token` is one of the
  // account's; keepDeviceToken stores it for the account (or marks it used now), and
  // lets go of the account's least recently used past kMaxDeviceTokens.
  [[nodiscard]] bool isDeviceToken(const std::string& token, const std::string& mid);
  bool keepDeviceToken(const std::string& token, const std::string& mid);

  // Codes sent by mail for a purpose ("regist", "reset") and address. putCode replaces the
  // address's code for that purpose (and deletes every expired code); checkCode consumes
  // a matching one that has not expired and leaves the code as it was for a wrong one:
  // how many tries a code gets is the caller's to limit.
  bool putCode(const std::string& purpose, const std::string& email, const std::string& code, std::int64_t expires);
  [[nodiscard]] bool hasCode(const std::string& purpose, const std::string& email, std::int64_t now);
  // With `consume` false a matching code stays pending.
  [[nodiscard]] CodeCheck checkCode(const std::string& purpose, const std::string& email, const std::string& code,
                                    std::int64_t now, bool consume = true);
  // When the address was last sent a code for the purpose, and how many codes it was sent
  // since `since`.
  [[nodiscard]] std::int64_t lastCodeSent(const std::string& purpose, const std::string& email);
  [[nodiscard]] std::int64_t codesSentSince(const std::string& purpose, const std::string& email, std::int64_t since);

  // Sub-accounts of an account other than the default one (id 0, which has a row only
  // once renamed).
  [[nodiscard]] std::vector<SubAccountRow> subAccounts(const std::string& mid);
  [[nodiscard]] std::optional<std::int64_t> addSubAccount(const std::string& mid, const std::string& name);
  bool renameSubAccount(const std::string& mid, std::int64_t id, const std::string& name);
  // False when the account has no such sub-account.
  [[nodiscard]] bool dropSubAccount(const std::string& mid, std::int64_t id);

  // The account's clock: every change moves it on by one; tick() returns the new time.
  [[nodiscard]] std::int64_t clock(const std::string& mid);
  [[nodiscard]] std::optional<std::int64_t> tick(const std::string& mid);
  // A new server id for the account ("em<n>", "sn<n>").
  [[nodiscard]] std::optional<std::int64_t> nextId(const std::string& mid);

  // What becomes of the versions a new one pushes out past kMaxVersions: deleted, or
  // retired (see retireRecord()) for dropRetired() to delete later.
  enum class Pushed { deleted, retired };
  // Records: the current one (and its versions, oldest first) by key or by server id.
  bool putRecord(const std::string& mid, RecordKind kind, const RecordRow& row, Pushed pushed = Pushed::deleted);
  [[nodiscard]] std::optional<RecordRow> record(const std::string& mid, RecordKind kind, const std::string& key);
  [[nodiscard]] std::optional<RecordRow> recordByServerId(const std::string& mid, RecordKind kind,
                                                          const std::string& serverId);
  [[nodiscard]] std::vector<Json> versions(const std::string& mid, RecordKind kind, const std::string& key);
  // The kept version of the record whose server time is `time`, if it is still kept.
  [[nodiscard]] std::optional<Json> versionAt(const std::string& mid, RecordKind kind, const std::string& key,
                                              std::int64_t time);
  // The same as stored, not parsed: what an upload page reads while it holds the store,
  // so that parsing a large body waits for no other request.
  [[nodiscard]] std::optional<std::string> versionTextAt(const std::string& mid, RecordKind kind,
                                                         const std::string& key, std::int64_t time);
  // The current record without its body (left empty): no body is read at all.
  [[nodiscard]] std::optional<RecordRow> recordHead(const std::string& mid, RecordKind kind, const std::string& key);
  // The current record's body as stored, not parsed.
  [[nodiscard]] std::optional<std::string> recordText(const std::string& mid, RecordKind kind, const std::string& key);
  // Gives versions stored without their time (by an older build, or before an upgrade)
  // the time their body holds, in one committed transaction of at most `maxRows` rows,
  // about `maxBytes` of bodies and about `budget` of work (at least one version): a kill
  // loses no batch committed, and the next start goes on from there. Every request waits
  // while a batch holds the store, so a batch stays well under a second on a busy CPU.
  // The number of versions done (0: none was left), -1 on failure. Until a version is
  // done, look-ups by time read its time from its body.
  [[nodiscard]] int fillVersionTimes(int maxRows = 500, std::int64_t maxBytes = 1 << 20,
                                     std::chrono::milliseconds budget = std::chrono::milliseconds(100));
  // Takes the record's current row out of every account's sight, within the caller's
  // transaction, for dropRetired() to delete later: the row is renamed where it lies,
  // which writes a page of it, where deleting it writes its whole body again (this
  // SQLite overwrites what it frees), megabytes of a note. True when there was none.
  bool retireRecord(const std::string& mid, RecordKind kind, const std::string& key);
  // Deletes retired rows and versions (of every account, a killed process's included), about
  // `maxBytes` of bodies (at least one row) in one committed transaction. The number
  // deleted (0: none was left), -1 on failure.
  [[nodiscard]] int dropRetired(std::int64_t maxBytes);
  // Housekeeping: what the store does between requests in bounded batches, each in a
  // committed transaction of about a tenth of a second at most, so no request waits long
  // behind it (the versions' time fill, the upload receipts' pruning and indexes). A
  // chore's batch returns what it did: > 0 some, 0 nothing is left (it is not asked
  // again), -1 it failed (neither is it).
  struct Chore {
    std::string done;    // what its batches did, said after their total
    std::string failed;  // what is said when a batch failed
    std::function<int()> batch;
  };
  // One batch of housekeeping: what it did (0: no chore has work left; -1: one failed),
  // and what is to be said of the chores that ended with it.
  struct Housework {
    int done = 0;
    std::vector<std::string> said;
  };
  // Adds `chore` after those there, for as long as the store lives.
  void addChore(Chore chore);
  // The next batch of the first chore with work left.
  [[nodiscard]] Housework housekeep();

  // Keeps only the current version of the record.
  bool dropHistory(const std::string& mid, RecordKind kind, const std::string& key);
  // The rows newer than `since`, ordered by unique id and sub-account; only the given
  // sub-accounts when `subs` is set. Bodies are left empty (the index needs none): the
  // rows come from an index that holds every other column, in this order.
  [[nodiscard]] std::vector<RecordRow> rowsSince(const std::string& mid, RecordKind kind, std::int64_t since,
                                                 const std::optional<std::set<std::int64_t>>& subs);
  [[nodiscard]] std::size_t count(const std::string& mid, RecordKind kind);
  // The time of the newest stored change of the kind (0: none).
  [[nodiscard]] std::int64_t latestTime(const std::string& mid, RecordKind kind);

  // Configuration values: key -> (time, value).
  bool putConfig(const std::string& mid, const std::string& key, std::int64_t time, const Json& value);
  [[nodiscard]] std::vector<std::tuple<std::string, std::int64_t, Json>> configs(const std::string& mid);
  // The time of the newest configuration value (0: none).
  [[nodiscard]] std::int64_t latestConfigTime(const std::string& mid);

 private:
  explicit ServiceStore(sqlite3* db);
  bool exec(const char* sql);
  // A pooled reader's connection of `lane` (a new one while fewer than its most are
  // open), waiting while all are in use; nothing where there can be none (":memory:", or
  // one that cannot be opened).
  [[nodiscard]] std::unique_ptr<ServiceStore> takeReader(Lane lane);
  void giveBackReader(Lane lane, std::unique_ptr<ServiceStore> reader);
  bool migrate();
  bool listUntimed();
  [[nodiscard]] bool hasColumn(const char* table, const char* column);

  struct Chores {
    Chore chore;
    std::int64_t total = 0;  // what its batches did
    bool ended = false;
  };

  sqlite3* db_;
  std::mutex mutex_;
  std::function<std::int64_t()> now_;
  std::vector<Chores> chores_;
  std::string path_;  // the file ("" for ":memory:" and for a reader's own connection)
  // The reader connections of one lane.
  struct Readers {
    std::size_t most;
    std::condition_variable free;
    std::vector<std::unique_ptr<ServiceStore>> idle;  // guarded by readersMutex_
    std::size_t open = 0;                             // the same
  };
  std::mutex readersMutex_;
  Readers readers_[2] = {{kReaders, {}, {}, 0}, {kShortReaders, {}, {}, 0}};  // by Lane
};

}  // namespace moravin::service
