// Upload receipts: what became of each upload of a record whose device named it by an id
// of its own ("upload_ids"), so that an upload counts once whatever became of its
// answer. A receipt says STORED (with the server time and the reply row the upload was
// answered with) or REFUSED (its device asked about the id before the upload came: that
// upload, should it still arrive, is never stored). Receipts are kept apart from the
// records' versions and far longer. A record keeps the STORED receipts of its newest
// kKeptPerRecord uploads and, older than those, each device's newest (a device is its
// session): a device holds one unanswered upload of a record at a time, its newest, so
// what it may still ask about is never pushed out by other devices' uploads, however
// many, nor by questions, nor by its signing out (its next session asks), while the
// record's receipts stay bounded by about the cap whatever the number of sign-ins.
// REFUSED receipts are kept apart, the newest kRefusalsKept of each account: questions
// about ids the service never saw cannot grow the file without end. A device that holds
// an upload whose answer never came asks for its receipt instead of guessing from the
// history what the service stored. What an older build's file holds beyond these bounds,
// and the indexes it lacks, are seen to by the store's housekeeping, in batches.
// Not thread-safe: every call but the constructor and seek() is made with the store's
// mutex held.
//
//   UploadReceipts receipts(store);
//   if (auto receipt = receipts.find(mid, RecordKind::note, key, id)) { ... answered from it ... }
#pragma once

#include <nlohmann/json.hpp>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "service/service_store.h"
#include "service/sync_wire.h"

namespace moravin::service {

class UploadReceipts final {
 public:
  using Json = nlohmann::ordered_json;
  // A device's upload ids by record key (a day item's "<unique id>-<sub-account>", an
  // event's "e_cid", a note's "c_id").
  using Ids = std::map<std::string, std::string>;

  // STORED receipts kept per record beside each device's newest: the newest this many. A
  // device away for months finds its newest receipt whatever the others uploaded
  // meanwhile; only its own later uploads of the record, each made once it knew what
  // became of the one before, make it one of the many.
  static constexpr std::int64_t kKeptPerRecord = 1000;
  // REFUSED receipts kept per account: the newest this many (ten pages of questions). One
  // is needed only until the upload it refuses, held up on its way, has come or has been
  // given up by its client; a device asks about a page at a time.
  static constexpr std::int64_t kRefusalsKept = 10 * static_cast<std::int64_t>(wire::kMaxPage);
  // An id is 16 to 64 characters of [0-9a-zA-Z_-]: a random one of 128 bits or more.
  static constexpr std::size_t kMinId = 16;
  static constexpr std::size_t kMaxId = 64;

  struct Receipt {
    bool stored = false;
    std::int64_t time = 0;  // stored: the server time the upload's answer confirmed
    Json row;               // stored: the row the upload's answer held
  };

  // What a receipt query asks: the kind of records and the id of each one's upload; and,
  // by key, the record an upload the service could not vouch for sent, as its upload
  // would be stored (the protocol reads it), when its device sends it back to be found
  // among the record's versions.
  struct Query {
    RecordKind kind = RecordKind::data;
    Ids uploads;
    std::map<std::string, Json> sent;
  };
  // The row an upload's answer holds for `record` of `kind` stored at `time`.
  using RowOf = std::function<Json(RecordKind kind, const Json& record, std::int64_t time)>;

  // Makes the receipts' table in the store's database when it has none, or gives an
  // older build's table the column naming each receipt's device (its rows keep the
  // device ""); a table that could not be made fails every later use, as a failed store
  // does. An older build can still use the table: it names the columns it writes. The
  // first build that keeps the mark notes the newest version stored so far: every upload
  // stored up to it may have been stored by a build that kept no receipts (one before the
  // table, or one before the mark, whose receipts did not go back to the start). The
  // indexes a large older table lacks, and its pruning, are left to the store's
  // housekeeping (a chore this adds).
  explicit UploadReceipts(ServiceStore& store);
  UploadReceipts(const UploadReceipts&) = delete;
  UploadReceipts& operator=(const UploadReceipts&) = delete;
  ~UploadReceipts();

  // An upload's "upload_ids" member: empty when absent; nothing, with `why`, when it is
  // not an object of at most a page of well-formed keys and ids.
  [[nodiscard]] static std::optional<Ids> uploadIds(const Json& body, std::string& why);
  // A receipt query's body ({"kind": "data" | "event" | "note", "uploads": {key: id}});
  // nothing, with `why`, when it is not one.
  [[nodiscard]] static std::optional<Query> query(const Json& body, std::string& why);

  // The receipt of the record's upload `id`, if there is one. In the transaction of the
  // upload that would store the record: a receipt written meanwhile is seen.
  [[nodiscard]] std::optional<Receipt> find(const std::string& mid, RecordKind kind, const std::string& key,
                                            const std::string& id);
  // Writes the receipt of an upload stored at `time` and answered with `row`, in the
  // transaction that stored it; `device` names the device that sent it (its session's
  // key). False when the store failed or the id has a receipt.
  bool keepStored(const std::string& mid, RecordKind kind, const std::string& key, const std::string& id,
                  const std::string& device, std::int64_t time, const Json& row);
  // What the versions kept from before receipts say of the records a query sent back, by
  // key: the version that holds one (its body and time), nothing where none does.
  using Sought = std::map<std::string, std::optional<std::pair<Json, std::int64_t>>>;
  // Seeks each record `query` sent back among its record's versions from before receipts,
  // on `view` (a ServiceStore::Reader's), without the store's mutex: the record and each
  // version are parsed and compared there, megabytes each. Thread-safe.
  [[nodiscard]] Sought seek(ServiceStore& view, const std::string& mid, const Query& query) const;

  // The answer to `query`, in a transaction of its own: {"list": [{"key", "id", "stored",
  // "time", "row"}, ...]} one entry per key asked, "time" and "row" only where stored. An
  // id without a receipt gets a REFUSED one, so "stored": false is final while it is
  // kept (see kRefusalsKept) -- unless the record has versions from before receipts were
  // kept: such an upload may have been stored then, without one. Its entry says
  // "unknown": true beside "stored": false (a program that knows only the two answers
  // reads the one it always read), until the record its device sent is in the query:
  // found among those versions, made from an older one, it is answered as stored there
  // (the row of `rowOf`); not found, "stored": false is final. What was found is
  // `sought`, as seek() said of the query. Nothing when the store failed (and then
  // nothing was written).
  [[nodiscard]] std::optional<Json> answer(const std::string& mid, const Query& query, const Sought& sought,
                                           const RowOf& rowOf);

 private:
  // The table's pruning and its housekeeping, shared with the store's chore, which lives
  // as long as the store (a store may be closed before or after this goes).
  class Upkeep;

  bool insert(const std::string& mid, RecordKind kind, const std::string& key, const std::string& id,
              const std::string& device, const Receipt& receipt);
  // Whether the record has a version stored up to since_, read on `on` (the store or a
  // reader's view of it).
  [[nodiscard]] bool predatesReceipts(ServiceStore& on, const std::string& mid, RecordKind kind,
                                      const std::string& key) const;
  // The version stored up to since_ that holds `sent` as it was stored (the service's own
  // members aside), made from an older version than it: the body and its time. Read on
  // `view`, a reader's.
  [[nodiscard]] std::optional<std::pair<Json, std::int64_t>> storedWithoutReceipt(ServiceStore& view,
                                                                                  const std::string& mid,
                                                                                  RecordKind kind,
                                                                                  const std::string& key,
                                                                                  const Json& sent) const;

  ServiceStore& store_;
  // The newest version's number (the versions' seq) when receipts began to be kept: 0
  // when the store had none then.
  std::int64_t since_ = 0;
  std::shared_ptr<Upkeep> upkeep_;
};

}  // namespace moravin::service
