// The sync side of the cloud service, as the wire sees it: the server number, the index,
// the downloads and uploads of day items, events and notes (every version kept), the
// deletion of a day's or a note's kept versions, the configuration values, the upload
// receipts' query and the sub-accounts' routes. Each account has an integer clock that
// every change moves on by one: it is the server time of the change, the index's
// timestamp and the cursor clients keep. The policies have rooms of their own: an upload
// made from an older version than the current one is merged with it (StaleMerge); an
// upload its device named by an id counts once, whatever became of its answer, also one a
// service from before receipts may have stored (UploadReceipts); the sub-accounts (SubAccounts). An upload's merges are made with the
// store's mutex let go (where the server says: below the threads that take the mutex),
// the versions they need read under it a step of about kPageStepBytes at a time, and
// stored under it, the page in one transaction, only when the version each was made with
// is still the current one (else those moved are merged again with it let go, and the
// page tried again; kMaxMergeTries): a large text takes long to read and to merge, and
// every other request waits on that mutex. What a large merged record's page
// replaces is taken out of sight in that transaction and deleted after the page is
// answered, a step at a time (RetiredSweep).
// A request whose cookie names no session gets the invalid-sign-in
// envelope (-1002); input no client sends (not JSON, wrong types, more than a page of
// 300 ids, values out of range) gets the bad-request envelope with HTTP 400. A write is
// answered only once its transaction committed. Thread-safe: every call holds the
// store's mutex but for a read (readLane()), which reads on a connection of its own; the
// change hook runs after it was let go.
//
//   auto store = ServiceStore::open(":memory:", error);
//   SyncProtocol sync(*store);
//   std::optional<Reply> reply = sync.handle(request);  // nullopt: not a sync path
#pragma once

#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "service/cloud_message.h"
#include "service/retired_sweep.h"
#include "service/service_store.h"
#include "service/stale_merge.h"
#include "service/sub_accounts.h"
#include "service/sync_wire.h"
#include "service/upload_receipts.h"

namespace moravin::service {

class SyncProtocol final {
 public:
  using Json = nlohmann::ordered_json;
  // After a change of an account: the account, the kind ("sync" for day items, "event",
  // "note", "config"), the new time and the cookie of the request that made it (empty
  // for a change made through put()).
  using ChangeHook = std::function<void(const std::string& mid, const std::string& kind, std::int64_t time,
                                        const std::string& cookie)>;
  // Runs `work` (which takes no lock) and returns once it ran, passing on what it threw.
  using MergeRunner = std::function<void(const std::function<void()>& work)>;

  // Ids and keys longer than this are refused.
  static constexpr std::size_t kMaxKey = wire::kMaxKey;
  // A download or upload names at most this many records (the clients' page).
  static constexpr std::size_t kMaxPage = wire::kMaxPage;
  // An upload page reads the kept versions its stale records are merged with in steps of
  // about this many bytes (one record at least), the store let go between them.
  static constexpr std::size_t kPageStepBytes = std::size_t{1} << 20;
  // An upload page is tried this many times at most: each try after the first merges
  // again, with the store let go, only the records stored since the try before. Past it
  // the page is answered busy with nothing of it stored, and its device sends it again
  // after its pause.
  static constexpr int kMaxMergeTries = 3;
  // Sub-accounts of one account at most (SubAccounts).
  static constexpr std::size_t kMaxSubAccounts = SubAccounts::kMaxSubAccounts;

  // Whether uploads get receipts. `none` acts as a service from before receipts (upload
  // ids unread, no receipts route, no receipts table): for tests of what its successor
  // meets, never for the service.
  enum class Receipts { kept, none };

  explicit SyncProtocol(ServiceStore& store, int srvno = 1, Receipts receipts = Receipts::kept);
  SyncProtocol(const SyncProtocol&) = delete;
  SyncProtocol& operator=(const SyncProtocol&) = delete;

  // The (method, path) pairs handle() answers.
  [[nodiscard]] static const std::vector<std::pair<std::string, std::string>>& routes();
  [[nodiscard]] std::optional<Reply> handle(const Request& request);
  void onChange(ChangeHook hook);
  // Whether `request` is an upload, whose merge may take long: a server answers it away
  // from the thread that serves everything else.
  [[nodiscard]] static bool isUpload(const Request& request);
  // Whether `request` is a read (an index, a download, a receipt question), and of which
  // lane: it reads on a connection of its own (ServiceStore::Reader) of that lane, with
  // the store's mutex held only to look its session up (and, for a question, to write its
  // refusals), and a server answers it away from the thread that serves everything else,
  // each lane on threads of its own. A download may take seconds (an answer of up to
  // 48 MiB is read, parsed and written out); an index selects no body, and a receipt
  // question of at most kShortQuestion bytes sends back no large text: those are short.
  [[nodiscard]] static std::optional<ServiceStore::Lane> readLane(const Request& request);
  // A receipt question's body past this carries sent texts of size, each parsed and
  // compared with the versions kept from before receipts: it is read as a long read.
  static constexpr std::size_t kShortQuestion = std::size_t{64} << 10;
  // Runs on the uploading thread once an upload's merges are made, before they are
  // stored, with the store's mutex let go, at each try (tests hold an upload there).
  void onMerged(std::function<void()> hook);
  // Where an upload's merges are made (nullptr: on the uploading thread).
  void mergeOn(MergeRunner runner);
  // What deletes the rows upload pages replaced, after their answers.
  [[nodiscard]] RetiredSweep& sweep() { return sweep_; }
  // Runs on the reading thread once a read (an index, a download, a receipt
  // question's look among the versions kept from before receipts) has read what it
  // answers with, before the answer is made (tests hold a read there).
  void onRead(std::function<void()> hook);

  // A change made on the server's side (by another device) at a new time of the
  // account's clock, which is returned (nothing when it could not be stored). Records are
  // in the wire form of a download: day items keyed by ("sUniqueID", "s_account_id"),
  // events by "e_cid" (an "e_mid" is given when missing), notes by "c_id" (an "s_id" is
  // given when missing).
  std::optional<std::int64_t> put(const std::string& mid, RecordKind kind, Json record);
  std::optional<std::int64_t> putConfig(const std::string& mid, const std::string& key, Json value);
  // The same for many records in one transaction, each at its own time (seeding).
  bool putMany(const std::string& mid, RecordKind kind, const std::vector<Json>& records);

  // The current record (null when none) and its versions, oldest first; day items by
  // unique id and sub-account, the others by client id.
  [[nodiscard]] Json current(const std::string& mid, RecordKind kind, const std::string& key, std::int64_t sub = 0);
  [[nodiscard]] std::vector<Json> versions(const std::string& mid, RecordKind kind, const std::string& key,
                                           std::int64_t sub = 0);
  [[nodiscard]] std::size_t count(const std::string& mid, RecordKind kind);
  [[nodiscard]] std::int64_t clock(const std::string& mid);
  // The time of the account's newest change of each kind, in the form of a change's push:
  // {"sync": "<time>", "event": ..., "note": ..., "config": ...}, "0" for a kind never
  // changed. A device compares each with the time it last synced that kind up to.
  [[nodiscard]] Json latestTimes(const std::string& mid);

 private:
  using Change = wire::Change;
  using Outcome = wire::Outcome;
  using Body = std::function<Outcome(const std::string& mid, const Json& body, std::vector<Change>& changes)>;
  // A read's answer from `store`, a reader's view of the last committed state.
  using ReadBody = std::function<Outcome(const std::string& mid, const Json& body, ServiceStore& store)>;

  Reply answer(const Request& request, const Body& body);
  // The account of the request's session (the mutex held for that alone), the hook a read
  // runs into `readHook`, and its body parsed with nothing held into `body`; a reply when
  // there is no session or the body is not a JSON object.
  std::optional<Reply> readRequest(const Request& request, std::string& mid, Json& body,
                                   std::function<void()>& readHook);
  // A read answered on a ServiceStore::Reader, nothing else held.
  Reply answerRead(const Request& request, const ReadBody& body);
  // A receipt question: its sent records parsed and sought among the kept versions with
  // nothing held, on a reader; only its receipts' reads and writes under the mutex.
  Reply answerReceipts(const Request& request);
  Reply answerUpload(const Request& request, RecordKind kind);
  static void announce(const ChangeHook& hook, const std::vector<Change>& changes, const std::string& cookie);
  // Stores one record of `kind` at time `time`; the ids it was given go into `record`. A
  // client's upload names no server id of its own (`keepGivenId` false): `keptServerId`
  // (the id of the row it replaces, which may be retired already), else the stored one,
  // or a new one, is used. `pushed` says what becomes of the versions it pushes out.
  bool store(const std::string& mid, RecordKind kind, Json& record, std::int64_t time, bool keepGivenId,
             const std::string& keptServerId = std::string(),
             ServiceStore::Pushed pushed = ServiceStore::Pushed::deleted);

  Outcome index(const std::string& kinds, const std::string& mid, const Json& body, ServiceStore& store);
  Outcome download(RecordKind kind, const std::string& mid, const Json& body, ServiceStore& store);
  // An upload's records, checked; nothing, with `why`, for a body no client sends (a
  // page naming one record twice among them).
  static std::optional<std::vector<Json>> uploadedRecords(RecordKind kind, const Json& body, std::string& why);
  // Reads a receipt question's "sent" texts into `query` (by the key each is asked
  // about under); false, with `why`, for a member no client sends.
  static bool sentRecords(const Json& body, UploadReceipts::Query& query, std::string& why);
  // Whether the upload of the record of `key` named in `ids` has a receipt. Mutex held.
  bool receipted(RecordKind kind, const std::string& mid, const std::string& key, const UploadReceipts::Ids& ids);
  // Reads what the records numbered `which` are merged with and makes their merges, a
  // step at a time, the store's mutex (`lock`, let go on entry and on return) held only
  // while a step is read.
  void makeMerges(RecordKind kind, const std::string& mid, const std::vector<Json>& records,
                  const UploadReceipts::Ids& ids, const std::vector<std::size_t>& which,
                  std::vector<StaleMerge>& merges, std::unique_lock<std::mutex>& lock);
  // The records stored since their merges were made (none receipted). Mutex held.
  std::vector<std::size_t> movedSince(RecordKind kind, const std::string& mid, const std::vector<Json>& records,
                                      const UploadReceipts::Ids& ids, const std::vector<StaleMerge>& merges);
  // Stores the records with their merges, made against the current versions, each
  // named in `ids` as the receipt of its upload says or with a receipt written, as sent
  // by `device` (its session's key). Mutex held.
  Outcome upload(RecordKind kind, const std::string& mid, const std::string& device, std::vector<Json>& records,
                 const UploadReceipts::Ids& ids, std::vector<StaleMerge>& merges, std::vector<Change>& changes);
  Outcome deleteHistory(RecordKind kind, const std::string& mid, const Json& body);
  Outcome configList(const std::string& mid);
  Outcome configWrite(const std::string& path, const std::string& mid, std::vector<Change>& changes);

  ServiceStore& store_;
  int srvno_;
  ChangeHook hook_;                   // guarded by the store's mutex
  std::function<void()> mergedHook_;  // the same
  MergeRunner mergeRunner_;           // the same
  std::function<void()> readHook_;    // the same
  std::optional<UploadReceipts> receipts_;  // nothing: Receipts::none
  SubAccounts subAccounts_;
  RetiredSweep sweep_;  // last: its thread stops first
};

}  // namespace moravin::service
