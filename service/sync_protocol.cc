#include "service/sync_protocol.h"

#include <algorithm>
#include <map>
#include <numeric>
#include <set>

#include "service/sync_wire.h"

namespace moravin::service {
namespace {

using Json = SyncProtocol::Json;
using wire::badRequest;
using wire::dayKey;
using wire::decimal;
using wire::idKey;
using wire::integer;
using wire::recordKey;
using wire::storeFailed;
using wire::text;

constexpr const char* kIndexPrefix = "api/sync/v2/index/";
constexpr const char* kConfigPrefix = "api/users/config/";
// A merged record whose current row is at least this large has it, and the versions the
// page pushes out, retired rather than deleted in the page's transaction; a smaller one
// costs less to delete than to retire and delete later.
constexpr std::size_t kRetireBytes = 64 << 10;
// Where a device asks what became of its uploads whose answers never came.
constexpr const char* kReceiptsPath = "api/sync/v1/receipts";
// The member of a history request naming the server time of the one version it wants.
constexpr const char* kVersionTime = "history_time";
// The member by which an older program named, by a record's key, the digest of its
// earlier upload of the record whose answer never came. Upload receipts settle that now:
// the member is still read, so such a program's uploads are served, and left unused.
constexpr const char* kUnanswered = "unanswered_uploads";

// The member of a receipt question by which a device sends back, by key, the text of an
// upload the service could not vouch for ("unknown"), to be looked for among the versions.
constexpr const char* kSent = "sent";

// A member that must be absent or a whole number >= 0 (a timestamp, a flag).
bool optionalCount(const Json& body, const char* key, std::string& why) {
  const auto it = body.find(key);
  if (it == body.end() || it->is_null()) return true;
  if ((it->is_number_integer() && it->get<std::int64_t>() >= 0) || it->is_number_unsigned()) {
    if (!it->is_number_unsigned() || it->get<std::uint64_t>() <= static_cast<std::uint64_t>(INT64_MAX)) return true;
  }
  why = std::string("\"") + key + "\" is not a whole number from 0";
  return false;
}

// The texts of a member that lists at most a page of ids or JSON texts.
std::optional<std::vector<std::string>> page(const Json& body, const char* key, std::string& why) {
  std::vector<std::string> out;
  const auto it = body.find(key);
  if (it == body.end() || it->is_null()) return out;
  if (!it->is_array()) {
    why = std::string("\"") + key + "\" is not a list";
    return std::nullopt;
  }
  if (it->size() > SyncProtocol::kMaxPage) {
    why = std::string("\"") + key + "\" names more than " + std::to_string(SyncProtocol::kMaxPage) + " records";
    return std::nullopt;
  }
  for (const auto& entry : *it) {
    if (!entry.is_string()) {
      why = std::string("\"") + key + "\" holds something else than texts";
      return std::nullopt;
    }
    out.push_back(entry.get<std::string>());
  }
  return out;
}

// Whether an upload's kUnanswered member is absent or what an older program sent: an
// object of at most a page of texts.
bool wellFormedUnanswered(const Json& body, std::string& why) {
  const auto it = body.find(kUnanswered);
  if (it == body.end() || it->is_null()) return true;
  const bool texts =
      it->is_object() && std::all_of(it->begin(), it->end(), [](const Json& digest) { return digest.is_string(); });
  if (!texts || it->size() > SyncProtocol::kMaxPage) {
    why = std::string("\"") + kUnanswered + "\" is not an object of at most a page of texts";
    return false;
  }
  return true;
}

// The sub-accounts a group member asks for ("1,2"); absent means all.
std::optional<std::optional<std::set<std::int64_t>>> subFilter(const Json& body, std::string& why) {
  const auto it = body.find("s_account_id");
  if (it == body.end() || it->is_null()) return std::optional<std::set<std::int64_t>>();
  if (!it->is_string()) {
    why = "\"s_account_id\" is not a text";
    return std::nullopt;
  }
  std::set<std::int64_t> ids;
  const std::string list = it->get<std::string>();
  std::size_t pos = 0;
  while (pos <= list.size()) {
    const std::size_t comma = list.find(',', pos);
    const std::string part = list.substr(pos, comma == std::string::npos ? std::string::npos : comma - pos);
    if (!part.empty()) {
      const auto id = decimal(part);
      if (!id || *id < 0) {
        why = "\"s_account_id\" is not a list of sub-account numbers";
        return std::nullopt;
      }
      ids.insert(*id);
    }
    if (comma == std::string::npos) break;
    pos = comma + 1;
  }
  return std::optional<std::set<std::int64_t>>(std::move(ids));
}

// What a client's record must be before it is stored: an object with its id, a whole
// sub-account number when it names one.
bool validRecord(RecordKind kind, const Json& record, std::string& why) {
  if (!record.is_object()) {
    why = "a record is not a JSON object";
    return false;
  }
  const std::string id = text(record, idKey(kind));
  if (id.empty() || id.size() > SyncProtocol::kMaxKey) {
    why = std::string("a record has no usable \"") + idKey(kind) + "\"";
    return false;
  }
  if (record.contains("s_account_id") && !record["s_account_id"].is_null()) {
    const Json& sub = record["s_account_id"];
    if (!sub.is_number_integer() || sub.get<std::int64_t>() < 0) {
      why = "a record's \"s_account_id\" is not a whole number from 0";
      return false;
    }
  }
  return true;
}

// The row an upload's answer holds for `record`, stored at `time` with its server ids.
Json answerRow(RecordKind kind, const Json& record, std::int64_t time) {
  const std::string recordId = text(record, idKey(kind));
  switch (kind) {
    case RecordKind::data:
      return {{"cd_unique_id", recordId},
              {"cd_mdtoken", time},
              {"u_id", integer(record, "s_account_id")},
              {"pj_id", integer(record, "lnProjectId")},
              {"result", 1},
              {"errorid", 0}};
    case RecordKind::event:
      return {{"e_cid", recordId},
              {"e_mid", text(record, "e_mid")},
              {"e_last_time", time},
              {"e_type", integer(record, "e_type")}};
    case RecordKind::note:
      return {{"c_id", recordId},
              {"s_id", text(record, "s_id")},
              {"last_time", time},
              {"s_account_id", integer(record, "s_account_id")}};
  }
  return Json::object();
}

}  // namespace

SyncProtocol::SyncProtocol(ServiceStore& store, int srvno, Receipts receipts)
    : store_(store), srvno_(srvno), subAccounts_(store), sweep_(store) {
  if (receipts == Receipts::kept) receipts_.emplace(store);
}

const std::vector<std::pair<std::string, std::string>>& SyncProtocol::routes() {
  static const std::vector<std::pair<std::string, std::string>> kRoutes = [] {
    std::vector<std::pair<std::string, std::string>> r = {
        {"GET", "api/sync/server/info"},       {"POST", "api/data/v2/download"},  {"POST", "api/data/v1/upload"},
        {"POST", "api/event/v1/download"},     {"POST", "api/event/v1/upload"},   {"POST", "api/note/download"},
        {"POST", "api/note/upload"},           {"POST", "api/note/delhistory"},   {"GET", "api/users/config"},
        {"POST", "api/data/v1/delhistory"},    {"POST", kReceiptsPath},
        {"PUT", "api/users/config/task_auto_delay/true"}, {"PUT", "api/users/config/task_auto_delay/false"}};
    for (const char* w : {"data", "event", "note", "data,event", "data,note", "event,note", "data,event,note"}) {
      r.emplace_back("POST", std::string(kIndexPrefix) + w);
    }
    return r;
  }();
  return kRoutes;
}

void SyncProtocol::onChange(ChangeHook hook) {
  std::lock_guard lock(store_.mutex());
  hook_ = std::move(hook);
}

std::optional<Reply> SyncProtocol::handle(const Request& r) {
  const std::string& p = r.path;
  if (SubAccounts::isSubAccountPath(p)) {
    std::optional<SubAccounts::Work> work = subAccounts_.work(r);
    if (!work) return std::nullopt;
    return answer(r, [&work](const std::string& mid, const Json&, std::vector<Change>& changes) {
      return (*work)(mid, changes);
    });
  }
  bool known = false;
  for (const auto& [method, path] : routes()) known = known || (method == r.method && path == p);
  if (!known) return std::nullopt;
  if (p == "api/sync/server/info") {
    return answer(r, [this](const std::string&, const Json&, std::vector<Change>&) {
      return Outcome{Json{{"srvno", srvno_}}, {}};
    });
  }
  if (p.rfind(kIndexPrefix, 0) == 0) {
    const std::string kinds = p.substr(std::string(kIndexPrefix).size());
    return answerRead(r, [this, kinds](const std::string& mid, const Json& body, ServiceStore& store) {
      return index(kinds, mid, body, store);
    });
  }
  const std::pair<const char*, RecordKind> downloads[] = {{"api/data/v2/download", RecordKind::data},
                                                          {"api/event/v1/download", RecordKind::event},
                                                          {"api/note/download", RecordKind::note}};
  for (const auto& [path, kind] : downloads) {
    if (p == path) {
      return answerRead(r, [this, kind = kind](const std::string& mid, const Json& body, ServiceStore& store) {
        return download(kind, mid, body, store);
      });
    }
  }
  const std::pair<const char*, RecordKind> uploads[] = {{"api/data/v1/upload", RecordKind::data},
                                                        {"api/event/v1/upload", RecordKind::event},
                                                        {"api/note/upload", RecordKind::note}};
  for (const auto& [path, kind] : uploads) {
    if (p == path) return answerUpload(r, kind);
  }
  if (p == "api/note/delhistory" || p == "api/data/v1/delhistory") {
    const RecordKind kind = p == "api/note/delhistory" ? RecordKind::note : RecordKind::data;
    return answer(r, [this, kind](const std::string& mid, const Json& body, std::vector<Change>&) {
      return deleteHistory(kind, mid, body);
    });
  }
  if (p == kReceiptsPath) {
    if (!receipts_) return std::nullopt;  // as a service from before receipts: no such path
    return answerReceipts(r);
  }
  if (p == "api/users/config") {
    return answer(r, [this](const std::string& mid, const Json&, std::vector<Change>&) { return configList(mid); });
  }
  return answer(r, [this, p](const std::string& mid, const Json&, std::vector<Change>& changes) {
    return configWrite(p, mid, changes);
  });
}

Reply SyncProtocol::answer(const Request& request, const Body& body) {
  std::vector<Change> changes;
  Reply reply;
  ChangeHook hook;
  const std::string cookie = request.header("cookie").value_or("");
  {
    std::lock_guard lock(store_.mutex());
    const std::optional<std::string> mid = cookie.empty() ? std::nullopt : store_.sessionAccount(cookie);
    if (!mid) return Reply::failure(errorid::kTokenInvalid, "token invalid");
    const Json requestBody = request.body.empty() ? Json::object() : request.json();
    if (requestBody.is_discarded() || !requestBody.is_object()) return badRequest("the body is not a JSON object");
    Outcome outcome = body(*mid, requestBody, changes);
    if (!outcome.payload) return outcome.reply;
    reply = Reply::envelope(*outcome.payload);
    hook = hook_;
  }
  announce(hook, changes, cookie);
  return reply;
}

std::optional<Reply> SyncProtocol::readRequest(const Request& request, std::string& mid, Json& body,
                                               std::function<void()>& readHook) {
  const std::string cookie = request.header("cookie").value_or("");
  {
    std::lock_guard lock(store_.mutex());
    const std::optional<std::string> account = cookie.empty() ? std::nullopt : store_.sessionAccount(cookie);
    if (!account) return Reply::failure(errorid::kTokenInvalid, "token invalid");
    mid = *account;
    readHook = readHook_;
  }
  body = request.body.empty() ? Json::object() : request.json();
  if (body.is_discarded() || !body.is_object()) return badRequest("the body is not a JSON object");
  return std::nullopt;
}

Reply SyncProtocol::answerRead(const Request& request, const ReadBody& body) {
  std::string mid;
  Json requestBody;
  std::function<void()> readHook;
  if (std::optional<Reply> refused = readRequest(request, mid, requestBody, readHook)) return *refused;
  Outcome outcome;
  {
    ServiceStore::Reader reader(store_, readLane(request).value_or(ServiceStore::Lane::long_reads));
    outcome = body(mid, requestBody, *reader);
    if (readHook) readHook();
  }
  return outcome.payload ? Reply::envelope(*outcome.payload) : outcome.reply;
}

Reply SyncProtocol::answerReceipts(const Request& request) {
  std::string mid;
  Json body;
  std::function<void()> readHook;
  if (std::optional<Reply> refused = readRequest(request, mid, body, readHook)) return *refused;
  std::string why;
  std::optional<UploadReceipts::Query> query = UploadReceipts::query(body, why);
  if (!query || !sentRecords(body, *query, why)) return badRequest(why);
  // The records sent back are read, and compared with every version kept from before
  // receipts, with nothing held: a text may be megabytes, and so may twenty versions.
  UploadReceipts::Sought sought;
  if (!query->sent.empty()) {
    ServiceStore::Reader reader(store_, readLane(request).value_or(ServiceStore::Lane::long_reads));
    sought = receipts_->seek(*reader, mid, *query);
  }
  if (readHook) readHook();
  std::optional<Json> payload;
  {
    std::lock_guard lock(store_.mutex());
    // Signed out meanwhile: nothing is written.
    const std::string cookie = request.header("cookie").value_or("");
    if (store_.sessionAccount(cookie) != mid) return Reply::failure(errorid::kTokenInvalid, "token invalid");
    payload = receipts_->answer(mid, *query, sought, &answerRow);
  }
  return payload ? Reply::envelope(*payload) : storeFailed();
}

void SyncProtocol::announce(const ChangeHook& hook, const std::vector<Change>& changes, const std::string& cookie) {
  if (!hook) return;
  for (const Change& c : changes) hook(c.mid, c.kind, c.time, cookie);
}

std::optional<ServiceStore::Lane> SyncProtocol::readLane(const Request& request) {
  const std::string& p = request.path;
  if (request.method != "POST") return std::nullopt;
  if (p.rfind(kIndexPrefix, 0) == 0) return ServiceStore::Lane::short_reads;
  if (p == kReceiptsPath) {
    return request.body.size() <= kShortQuestion ? ServiceStore::Lane::short_reads : ServiceStore::Lane::long_reads;
  }
  if (p == "api/data/v2/download" || p == "api/event/v1/download" || p == "api/note/download") {
    return ServiceStore::Lane::long_reads;
  }
  return std::nullopt;
}

bool SyncProtocol::isUpload(const Request& request) {
  return request.method == "POST" && (request.path == "api/data/v1/upload" || request.path == "api/event/v1/upload" ||
                                      request.path == "api/note/upload");
}

void SyncProtocol::onMerged(std::function<void()> hook) {
  std::lock_guard lock(store_.mutex());
  mergedHook_ = std::move(hook);
}

void SyncProtocol::mergeOn(MergeRunner runner) {
  std::lock_guard lock(store_.mutex());
  mergeRunner_ = std::move(runner);
}

void SyncProtocol::onRead(std::function<void()> hook) {
  std::lock_guard lock(store_.mutex());
  readHook_ = std::move(hook);
}

Reply SyncProtocol::answerUpload(const Request& request, RecordKind kind) {
  const std::string cookie = request.header("cookie").value_or("");
  std::unique_lock lock(store_.mutex());
  const std::optional<std::string> mid = cookie.empty() ? std::nullopt : store_.sessionAccount(cookie);
  if (!mid) return Reply::failure(errorid::kTokenInvalid, "token invalid");
  const std::function<void()> merged = mergedHook_;
  lock.unlock();
  // Read and merged with the store's lock let go: a page of large texts takes long to
  // read and to merge, and every other request of every account waits on that lock.
  const Json requestBody = request.body.empty() ? Json::object() : request.json();
  if (requestBody.is_discarded() || !requestBody.is_object()) return badRequest("the body is not a JSON object");
  std::string why;
  std::optional<std::vector<Json>> records = uploadedRecords(kind, requestBody, why);
  if (!records) return badRequest(why);
  std::optional<UploadReceipts::Ids> ids = UploadReceipts::uploadIds(requestBody, why);
  if (!ids || !wellFormedUnanswered(requestBody, why)) return badRequest(why);
  if (!receipts_) ids->clear();  // as a service from before receipts: ids unread
  // Every merge is made with the store let go, and so is a merge made again for a record
  // stored since (by another page of the same records, say): the page's transaction
  // parses and merges nothing, and two pages of three hundred large notes each keep the
  // store no longer than one. The page is stored whole, or tried again with what moved
  // merged again, at most kMaxMergeTries times.
  std::vector<StaleMerge> merges(records->size());
  std::vector<std::size_t> pending(records->size());
  std::iota(pending.begin(), pending.end(), std::size_t{0});
  for (int tries = 1;; ++tries) {
    makeMerges(kind, *mid, *records, *ids, pending, merges, lock);
    if (merged) merged();
    lock.lock();
    // Signed out while the merges were made: nothing is stored.
    if (store_.sessionAccount(cookie) != mid) return Reply::failure(errorid::kTokenInvalid, "token invalid");
    pending = movedSince(kind, *mid, *records, *ids, merges);
    if (pending.empty()) break;
    // The records keep moving: others store them as fast as this page merges them. A
    // merge made here would hold every request for as long as it takes; the device is
    // told to send the page again, which stores nothing of it now.
    if (tries == kMaxMergeTries) return busy();
    lock.unlock();
  }
  std::vector<Change> changes;
  Outcome outcome = upload(kind, *mid, ServiceStore::sessionKey(cookie), *records, *ids, merges, changes);
  if (!outcome.payload) return outcome.reply;
  Reply reply = Reply::envelope(*outcome.payload);
  const ChangeHook hook = hook_;
  lock.unlock();
  announce(hook, changes, cookie);
  // The rows the page retired (or a page cut short by a kill) are deleted after the
  // answer: its transaction made the page durable, and a kill during the deletes leaves
  // only rows nobody sees, which the next start or page deletes.
  sweep_.wake();
  return reply;
}

bool SyncProtocol::receipted(RecordKind kind, const std::string& mid, const std::string& key,
                             const UploadReceipts::Ids& ids) {
  const auto id = ids.find(key);
  return id != ids.end() && receipts_ && receipts_->find(mid, kind, key, id->second);
}

void SyncProtocol::makeMerges(RecordKind kind, const std::string& mid, const std::vector<Json>& records,
                              const UploadReceipts::Ids& ids, const std::vector<std::size_t>& which,
                              std::vector<StaleMerge>& merges, std::unique_lock<std::mutex>& lock) {
  // Read in steps of about kPageStepBytes of kept versions, each merged with the store
  // let go before the next is read: every other request waits for one step at most, and
  // the page holds one step's versions (a merge is kept, its versions are not).
  for (std::size_t next = 0; next < which.size();) {
    const std::size_t first = next;
    std::size_t bytes = 0;
    lock.lock();
    for (; next < which.size() && (next == first || bytes < kPageStepBytes); ++next) {
      const std::size_t i = which[next];
      const std::string key = recordKey(kind, records[i]);
      // An upload already receipted is answered from its receipt: nothing to merge.
      if (receipted(kind, mid, key, ids)) {
        merges[i] = StaleMerge();
        continue;
      }
      merges[i] = StaleMerge::read(store_, kind, mid, records[i], store_.recordHead(mid, kind, key));
      bytes += merges[i].bytesHeld();
    }
    const MergeRunner runner = mergeRunner_;
    lock.unlock();
    const std::function<void()> make = [&] {
      for (std::size_t n = first; n < next; ++n) merges[which[n]].make(kind, records[which[n]]);
    };
    if (runner) {
      runner(make);
    } else {
      make();
    }
  }
}

std::vector<std::size_t> SyncProtocol::movedSince(RecordKind kind, const std::string& mid,
                                                  const std::vector<Json>& records, const UploadReceipts::Ids& ids,
                                                  const std::vector<StaleMerge>& merges) {
  std::vector<std::size_t> moved;
  for (std::size_t i = 0; i < records.size(); ++i) {
    const std::string key = recordKey(kind, records[i]);
    if (!receipted(kind, mid, key, ids) && !merges[i].readAgainst(store_.recordHead(mid, kind, key))) {
      moved.push_back(i);
    }
  }
  return moved;
}

bool SyncProtocol::store(const std::string& mid, RecordKind kind, Json& record, std::int64_t time,
                         bool keepGivenId, const std::string& keptServerId, ServiceStore::Pushed pushed) {
  ServiceStore::RecordRow row;
  row.uniqueId = text(record, idKey(kind));
  row.sub = integer(record, "s_account_id");
  row.time = time;
  switch (kind) {
    case RecordKind::data:
      record["nSTime"] = time;
      row.key = dayKey(row.uniqueId, row.sub);
      row.cdate = text(record, "sCDate");
      break;
    case RecordKind::event:
    case RecordKind::note: {
      const char* serverKey = kind == RecordKind::event ? "e_mid" : "s_id";
      row.key = row.uniqueId;
      std::string serverId = keepGivenId ? text(record, serverKey) : keptServerId;
      if (serverId.empty()) {
        if (const auto kept = store_.recordHead(mid, kind, row.key)) serverId = kept->serverId;
      }
      if (serverId.empty()) {
        const auto id = store_.nextId(mid);
        if (!id) return false;
        serverId = (kind == RecordKind::event ? "em" : "sn") + std::to_string(*id);
      }
      record[serverKey] = serverId;
      record[kind == RecordKind::event ? "e_last_time" : "last_time"] = time;
      row.serverId = serverId;
      break;
    }
  }
  row.body = record;
  return store_.putRecord(mid, kind, row, pushed);
}

SyncProtocol::Outcome SyncProtocol::index(const std::string& kinds, const std::string& mid, const Json& body,
                                          ServiceStore& store) {
  std::string why;
  const auto subs = subFilter(body, why);
  for (const char* key : {"data_timestamp", "event_timestamp", "note_timestamp"}) {
    if (!optionalCount(body, key, why)) return {std::nullopt, badRequest(why)};
  }
  if (!subs) return {std::nullopt, badRequest(why)};
  const std::int64_t clock = store.clock(mid);
  Json out = Json::object();
  out["timestamp"] = clock;
  const std::tuple<const char*, const char*, RecordKind> parts[] = {{"data", "data_timestamp", RecordKind::data},
                                                                     {"event", "event_timestamp", RecordKind::event},
                                                                     {"note", "note_timestamp", RecordKind::note}};
  for (const auto& [word, tsKey, kind] : parts) {
    if (kinds.find(word) == std::string::npos) continue;
    Json list = Json::array();
    for (const ServiceStore::RecordRow& row : store.rowsSince(mid, kind, integer(body, tsKey), *subs)) {
      switch (kind) {
        case RecordKind::data:
          list.push_back({{"cd_unique_id", row.uniqueId},
                          {"cd_cdate", row.cdate},
                          {"cd_mdtoken", row.time},
                          {"s_account_id", row.sub}});
          break;
        case RecordKind::event:
          list.push_back({{"e_cid", row.uniqueId}, {"e_mid", row.serverId}, {"e_last_time", row.time}});
          break;
        case RecordKind::note:
          list.push_back({{"c_id", row.uniqueId},
                          {"s_id", row.serverId},
                          {"last_time", row.time},
                          {"s_account_id", row.sub}});
          break;
      }
    }
    out[word] = Json{{"count", list.size()}, {"timestamp", clock}, {"list", std::move(list)}};
  }
  return {out, {}};
}

SyncProtocol::Outcome SyncProtocol::download(RecordKind kind, const std::string& mid, const Json& body,
                                             ServiceStore& store) {
  std::string why;
  const char* idsKey = kind == RecordKind::data ? "jid" : kind == RecordKind::event ? "emid" : "sid";
  const auto ids = page(body, idsKey, why);
  if (!ids || !optionalCount(body, "history", why) || !optionalCount(body, kVersionTime, why)) {
    return {std::nullopt, badRequest(why)};
  }
  // A history request naming a server time asks for that one version (the one a device's
  // edit was made from) instead of all of them: one version of a long text fits a reply
  // where twenty did not. Without it every kept version is listed, as always.
  const auto versionTime = body.find(kVersionTime);
  const std::optional<std::int64_t> oneVersion =
      versionTime == body.end() || versionTime->is_null() ? std::nullopt
                                                           : std::optional<std::int64_t>(integer(body, kVersionTime));
  const auto versions = [&](const std::string& key) {
    if (!oneVersion) return Json(store.versions(mid, kind, key));
    Json one = Json::array();
    if (auto version = store.versionAt(mid, kind, key, *oneVersion)) one.push_back(std::move(*version));
    return one;
  };
  // An id named twice is answered once, and the reply stops growing past what a client
  // reads (64 MiB): the ids of a page must not multiply one big record in memory. A
  // client asks again for what did not come.
  constexpr std::size_t kMaxReply = 48u << 20;
  std::set<std::string> named;
  std::size_t replyBytes = 0;
  Json list = Json::array();
  for (const std::string& id : *ids) {
    if (id.size() > kMaxKey) return {std::nullopt, badRequest("an id is too long")};
    if (!named.insert(id).second) continue;
    if (replyBytes > kMaxReply) continue;  // past the cap: left out
    std::optional<ServiceStore::RecordRow> row;
    if (kind == RecordKind::data) {
      // "unique-sub": the sub-account after the last dash.
      const auto dash = id.rfind('-');
      const auto sub = dash == std::string::npos ? std::nullopt : decimal(id.substr(dash + 1));
      if (!sub || *sub < 0) return {std::nullopt, badRequest("a day item's id is not \"unique-sub\"")};
      row = store.record(mid, kind, dayKey(id.substr(0, dash), *sub));
    } else {
      row = store.recordByServerId(mid, kind, id);
    }
    if (!row) continue;
    const std::int64_t history = integer(body, "history");
    if (kind == RecordKind::data && history == 2) {
      list.push_back({{"cd_data_full", {{"list", versions(row->key)}}}});
    } else if (kind == RecordKind::data) {
      list.push_back({{"cd_data_curr", {{"json_data", row->body}}}});
    } else if (kind == RecordKind::note && history == 1) {
      list.push_back({{"data_full", versions(row->key)}});
    } else {
      list.push_back(row->body);
    }
    replyBytes += list.back().dump().size();
  }
  return {Json{{"count", list.size()}, {"list", std::move(list)}}, {}};
}

bool SyncProtocol::sentRecords(const Json& body, UploadReceipts::Query& query, std::string& why) {
  const auto it = body.find(kSent);
  if (it == body.end() || it->is_null()) return true;
  if (!it->is_object() || it->size() > kMaxPage ||
      !std::all_of(it->begin(), it->end(), [](const Json& t) { return t.is_string(); })) {
    why = std::string("\"") + kSent + "\" is not an object of at most a page of texts";
    return false;
  }
  // Read as an upload of them is, so each is what the service stored from it.
  Json texts = Json::array();
  for (const auto& entry : it->items()) texts.push_back(entry.value());
  const auto records =
      uploadedRecords(query.kind, Json{{query.kind == RecordKind::event ? "edata" : "jdata", std::move(texts)}}, why);
  if (!records) return false;
  std::size_t i = 0;
  for (const auto& entry : it->items()) {
    const Json& record = (*records)[i++];
    if (recordKey(query.kind, record) != entry.key() || query.uploads.count(entry.key()) == 0) {
      why = std::string("\"") + kSent + "\" holds a record not named by its key among the uploads asked about";
      return false;
    }
    query.sent.emplace(entry.key(), record);
  }
  return true;
}

std::optional<std::vector<SyncProtocol::Json>> SyncProtocol::uploadedRecords(RecordKind kind, const Json& body,
                                                                             std::string& why) {
  const auto texts = page(body, kind == RecordKind::event ? "edata" : "jdata", why);
  if (!texts) return std::nullopt;
  std::vector<Json> records;
  // The program sends each record once a page. A record named twice would be stored
  // twice under one key (and one upload id): only one copy's text kept while both were
  // answered as stored, and each copy merged again under the store's lock.
  std::set<std::string> keys;
  for (const std::string& t : *texts) {
    Json record = parseJson(t);
    if (!validRecord(kind, record, why)) return std::nullopt;
    if (!keys.insert(recordKey(kind, record)).second) {
      why = "a page names one record twice";
      return std::nullopt;
    }
    if (kind == RecordKind::event && record.contains("e_reminder")) {
      // The client sends its reminders as "e_reminder"; downloads carry "e_reminder_v2".
      record["e_reminder_v2"] = record["e_reminder"];
      record.erase("e_reminder");
    }
    records.push_back(std::move(record));
  }
  return records;
}

SyncProtocol::Outcome SyncProtocol::upload(RecordKind kind, const std::string& mid, const std::string& device,
                                           std::vector<Json>& records, const UploadReceipts::Ids& ids,
                                           std::vector<StaleMerge>& merges, std::vector<Change>& changes) {
  ServiceStore::Transaction transaction(store_);
  if (!transaction.ok()) return {std::nullopt, storeFailed()};
  // One new time for the whole upload. A page naming upload ids takes it once a record is
  // stored (one answered from its receipts alone changes nothing); any other at once, as
  // ever.
  std::optional<std::int64_t> time = ids.empty() ? store_.tick(mid) : std::nullopt;
  if (ids.empty() && !time) return {std::nullopt, storeFailed()};
  // Records merged with a newer version than the one their device started from are stored
  // at one later time still: the device's row is confirmed at `time`, so its next index
  // finds the server's copy newer and fetches the merge instead of keeping its own.
  std::optional<std::int64_t> mergedTime;
  Json list = Json::array();
  for (std::size_t i = 0; i < records.size(); ++i) {
    Json& record = records[i];
    StaleMerge& merge = merges[i];
    const std::string key = recordKey(kind, record);
    const auto named = ids.find(key);
    const std::string* id = named == ids.end() ? nullptr : &named->second;
    if (id != nullptr) {
      // Checked in this transaction: a receipt query answered meanwhile is seen.
      if (auto receipt = receipts_->find(mid, kind, key, *id)) {
        // Stored before (its answer was lost): the same answer again, nothing stored.
        // Refused (its device was told it was not stored, and sent it again): no row.
        if (receipt->stored) list.push_back(std::move(receipt->row));
        continue;
      }
    }
    if (!time) time = store_.tick(mid);
    if (!time) return {std::nullopt, storeFailed()};
    const auto kept = store_.recordHead(mid, kind, key);
    // Made against the current version: movedSince() found none stored since, in this
    // hold of the store.
    if (!merge.readAgainst(kept)) return {std::nullopt, storeFailed()};
    // A large record's row the merge replaces, and the versions its own and the merged
    // version push out, go out of sight now and are deleted once the page is answered, a
    // step at a time: deleting three hundred large notes here took seconds.
    const bool retire = kept && merge.stale && merge.currentBytes >= kRetireBytes;
    if (retire && !store_.retireRecord(mid, kind, key)) return {std::nullopt, storeFailed()};
    const auto pushed = retire ? ServiceStore::Pushed::retired : ServiceStore::Pushed::deleted;
    const std::string keptServerId = kept ? kept->serverId : std::string();
    bool stored = false;
    if (merge.stale) {
      // The device's own version is kept too, at the time confirmed to it: an upload it
      // makes from that time before it fetched the merge then has its base, and a line it
      // deleted meanwhile stays deleted.
      Json own = record;
      if (!store(mid, kind, own, *time, false, keptServerId, pushed)) return {std::nullopt, storeFailed()};
      if (!mergedTime) mergedTime = store_.tick(mid);
      Json merged = std::move(*merge.merged);
      stored = mergedTime && store(mid, kind, merged, *mergedTime, false, std::string(), pushed);
      for (const char* serverKey : {"e_mid", "s_id"}) {
        if (merged.contains(serverKey)) record[serverKey] = merged[serverKey];
      }
    } else {
      stored = store(mid, kind, record, *time, false, keptServerId);
    }
    if (!stored) return {std::nullopt, storeFailed()};
    list.push_back(answerRow(kind, record, *time));
    if (id != nullptr && !receipts_->keepStored(mid, kind, key, *id, device, *time, list.back())) {
      return {std::nullopt, storeFailed()};
    }
  }
  if (!transaction.commit()) return {std::nullopt, storeFailed()};
  // The reply's timestamp stays `time`: a device that stored a later one would ask for
  // changes after the merge and never see it.
  if (time) {
    changes.push_back({mid, kind == RecordKind::data ? "sync" : recordKindWord(kind), mergedTime.value_or(*time)});
  }
  return {Json{{"count", list.size()}, {"timestamp", time.value_or(store_.clock(mid))}, {"list", std::move(list)}}, {}};
}

SyncProtocol::Outcome SyncProtocol::deleteHistory(RecordKind kind, const std::string& mid, const Json& body) {
  std::string why;
  // Notes by server id ("sid"); day items by unique id ("jid") of one sub-account.
  const auto ids = page(body, kind == RecordKind::note ? "sid" : "jid", why);
  if (!ids || !optionalCount(body, "s_account_id", why)) return {std::nullopt, badRequest(why)};
  ServiceStore::Transaction transaction(store_);
  bool ok = transaction.ok();
  for (const std::string& id : *ids) {
    if (kind == RecordKind::note) {
      if (const auto row = store_.recordByServerId(mid, kind, id)) ok = ok && store_.dropHistory(mid, kind, row->key);
    } else {
      ok = ok && store_.dropHistory(mid, kind, dayKey(id, integer(body, "s_account_id")));
    }
  }
  if (!ok || !transaction.commit()) {
    return {std::nullopt, Reply::failure(errorid::kServerError, "the store failed", 500)};
  }
  return {Json::object(), {}};
}

SyncProtocol::Outcome SyncProtocol::configList(const std::string& mid) {
  Json list = Json::array();
  for (const auto& [key, time, value] : store_.configs(mid)) {
    list.push_back({{"config_key", key}, {"timestamp", time}, {"config_value", value}});
  }
  return {list, {}};
}

SyncProtocol::Outcome SyncProtocol::configWrite(const std::string& path, const std::string& mid,
                                                std::vector<Change>& changes) {
  // "api/users/config/<key>/<value>"
  const std::string rest = path.substr(std::string(kConfigPrefix).size());
  const auto slash = rest.find('/');
  const std::string key = rest.substr(0, slash);
  const bool flag = rest.substr(slash + 1) == "true";
  ServiceStore::Transaction transaction(store_);
  const auto time = transaction.ok() ? store_.tick(mid) : std::nullopt;
  if (!time || !store_.putConfig(mid, key, *time, flag) || !transaction.commit()) {
    return {std::nullopt, Reply::failure(errorid::kServerError, "the store failed", 500)};
  }
  changes.push_back({mid, "config", *time});
  return {Json{{"timestamp", *time}}, {}};
}

std::optional<std::int64_t> SyncProtocol::put(const std::string& mid, RecordKind kind, Json record) {
  std::optional<std::int64_t> time;
  ChangeHook hook;
  {
    std::lock_guard lock(store_.mutex());
    ServiceStore::Transaction transaction(store_);
    time = transaction.ok() ? store_.tick(mid) : std::nullopt;
    if (!time || !store(mid, kind, record, *time, true) || !transaction.commit()) return std::nullopt;
    hook = hook_;
  }
  if (hook) hook(mid, kind == RecordKind::data ? "sync" : recordKindWord(kind), *time, "");
  return time;
}

bool SyncProtocol::putMany(const std::string& mid, RecordKind kind, const std::vector<Json>& records) {
  std::lock_guard lock(store_.mutex());
  ServiceStore::Transaction transaction(store_);
  if (!transaction.ok()) return false;
  for (Json record : records) {
    const auto time = store_.tick(mid);
    if (!time || !store(mid, kind, record, *time, true)) return false;
  }
  return transaction.commit();
}

std::optional<std::int64_t> SyncProtocol::putConfig(const std::string& mid, const std::string& key, Json value) {
  std::optional<std::int64_t> time;
  ChangeHook hook;
  {
    std::lock_guard lock(store_.mutex());
    ServiceStore::Transaction transaction(store_);
    time = transaction.ok() ? store_.tick(mid) : std::nullopt;
    if (!time || !store_.putConfig(mid, key, *time, value) || !transaction.commit()) return std::nullopt;
    hook = hook_;
  }
  if (hook) hook(mid, "config", *time, "");
  return time;
}

Json SyncProtocol::current(const std::string& mid, RecordKind kind, const std::string& key, std::int64_t sub) {
  std::lock_guard lock(store_.mutex());
  const auto row = store_.record(mid, kind, kind == RecordKind::data ? dayKey(key, sub) : key);
  return row ? row->body : Json(nullptr);
}

std::vector<Json> SyncProtocol::versions(const std::string& mid, RecordKind kind, const std::string& key,
                                         std::int64_t sub) {
  std::lock_guard lock(store_.mutex());
  return store_.versions(mid, kind, kind == RecordKind::data ? dayKey(key, sub) : key);
}

std::size_t SyncProtocol::count(const std::string& mid, RecordKind kind) {
  std::lock_guard lock(store_.mutex());
  return store_.count(mid, kind);
}

std::int64_t SyncProtocol::clock(const std::string& mid) {
  std::lock_guard lock(store_.mutex());
  return store_.clock(mid);
}

SyncProtocol::Json SyncProtocol::latestTimes(const std::string& mid) {
  std::lock_guard lock(store_.mutex());
  return Json{{"sync", std::to_string(store_.latestTime(mid, RecordKind::data))},
              {"event", std::to_string(store_.latestTime(mid, RecordKind::event))},
              {"note", std::to_string(store_.latestTime(mid, RecordKind::note))},
              {"config", std::to_string(store_.latestConfigTime(mid))}};
}

}  // namespace moravin::service
