// The narrow face of one kind's sync engine (day items, events or notes) as the index
// query and the coordinator see it: the kind's stored timestamp, the start of its part
// of a run with the index's top-level timestamp and the kind's part, its result, and a
// completion signal. The base also guards the engine's writes: a part belongs to the
// run, account and mode it was started for, and keeps its timestamp only while the
// coordinator has not voided that run's writes. For the engines that page records to
// and from the data server it keeps the part's requests: a reply is applied only while
// the part is current, the first error ends the part once the requests already in
// flight are applied, and the part completes exactly once. A download page is read off
// the UI thread and taken in over as many main-loop turns as it needs, so a first sync
// of thousands of records leaves the window responsive. UI thread only.
#pragma once

#include <giomm/cancellable.h>
#include <glibmm/main.h>
#include <nlohmann/json.hpp>
#include <sigc++/signal.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <type_traits>
#include <vector>

#include "framework/lifetime.h"
#include "framework/worker.h"
#include "services/calendar/sent_upload.h"
#include "services/sync/e_sync_type.h"
#include "services/sync/sync_account_state.h"
#include "services/sync/sync_index.h"
#include "services/sync/sync_result.h"
#include "storage/hive_db/hive_status.h"
#include "utils/log_topic.h"
#include "utils/logger.h"

namespace moravin {

// The keys a download page asked for and those of them its reply brought, each once;
// a key no one asked for is not counted. UI thread.
template <class Key>
class PageKeys {
 public:
  void clear() {
    asked_.clear();
    received_.clear();
  }
  void ask(Key key) { asked_.insert(std::move(key)); }
  void take(const Key& key) {
    if (asked_.count(key) != 0) received_.insert(key);
  }
  [[nodiscard]] std::size_t asked() const { return asked_.size(); }
  [[nodiscard]] std::size_t received() const { return received_.size(); }

 private:
  std::set<Key> asked_;
  std::set<Key> received_;
};

class SyncEngineBase {
 public:
  SyncEngineBase(ESyncType kind, std::string timestampKey);
  SyncEngineBase(const SyncEngineBase&) = delete;
  SyncEngineBase& operator=(const SyncEngineBase&) = delete;
  virtual ~SyncEngineBase();  // cancels the requests in flight

  [[nodiscard]] ESyncType kind() const { return kind_; }

  // The kind's stored timestamp ("last_sync_<kind>_timestamp", 0 when absent).
  [[nodiscard]] std::int64_t lastSyncTs() const;

  // The outcome of the kind's part in the current or last run.
  [[nodiscard]] const SyncResult& syncResult() const { return syncResult_; }

  // Emitted with the run number once the part has ended; syncResult() holds the outcome.
  [[nodiscard]] sigc::signal<void(std::uint64_t run)>& signalComplete() { return complete_; }

  // Records per download or upload request.
  static constexpr std::size_t kPageSize = 300;
  // The most record text an upload page carries: the service refuses a body over 16 MiB,
  // and big days fill one long before 300 records do.
  static constexpr std::size_t kMaxPageBytes = 15u << 20;
  // A smaller cap, for tests that show the pages with kilobytes of text instead of
  // megabytes, which a sanitized build takes most of a minute to send.
  void setMaxPageBytesForTest(std::size_t bytes) { maxPageBytes_ = bytes; }

  // Called by the index query before the part starts: the run it belongs to, the
  // account and mode it speaks for, and the data-server number its requests go to.
  void beginRun(std::uint64_t run, SyncAccountState startedFor, int srvno = -1);
  [[nodiscard]] std::uint64_t run() const { return run_; }

  // Stops the part: its replies must no longer store anything. Engines with requests in
  // flight override this to cancel them, then call the base.
  virtual void cancelSync();
  // The stored timestamps were reset during run `run`: its part, whether it has begun
  // yet or not, may still store records but must not keep its timestamp, so the reset
  // survives.
  void voidTimestampWrite(std::uint64_t run) { voidedRun_ = run; }

 protected:
  // Whether replies may still be applied: not cancelled and the live account and mode
  // are the ones the part started for.
  [[nodiscard]] bool stillCurrent() const;
  // Keeps `timestamp` as the kind's stored timestamp, unless the run's writes were
  // voided or the part is no longer current. Returns whether it was written.
  bool keepTimestamp(std::int64_t timestamp);
  // Ends the part with syncResult_ as it stands (error set by the engine).
  void notifyComplete();

  using Json = nlohmann::ordered_json;
  // Posts one page of the part to the data server (`path` below its host) with the sync
  // cookie. `onPayload` gets the reply's payload (an empty object when it had none) while
  // the part is still current; a failed request ends the part with serverError.
  void postPage(const std::string& path, Json body, std::function<void(const Json& payload)> onPayload);
  // A request of the part: where it goes and what it sends.
  struct PageRequest {
    std::string path;
    Json body;
  };
  // Posts `ask(0)` .. `ask(count - 1)` one after the other, each reply handed to
  // `take(i, payload)`, then runs `next`. A request that fails hands nullptr and the part
  // goes on: each answers for one record only, which then goes without what it asked.
  // Used before the download pages to ask for the versions of the records a download is
  // about to meet without knowing what their edit here was made from, and for the
  // receipts of unanswered uploads (askReceipts).
  void askEach(std::size_t count, std::function<PageRequest(std::size_t)> ask,
               std::function<void(std::size_t, const Json* payload)> take, std::function<void()> next);

  // A download reply as read off the UI thread: whether it had a readable "list", the
  // number of its entries, the records read from them, and the first unreadable entry
  // (the page is then not taken).
  template <class Download>
  struct ReadPage {
    bool listed = false;
    std::size_t entries = 0;
    std::vector<Download> records;
    std::string error;
  };
  template <class Download>
  using ReadFn = ReadPage<Download> (*)(Json payload);
  // Reads a reply whose "list" holds one record per entry (`Download::fromJson`).
  template <class Download>
  [[nodiscard]] static ReadPage<Download> readEach(const Json& payload, const char* unreadable) {
    ReadPage<Download> page;
    const Json* list = replyList(payload);
    if (list == nullptr) return page;
    page.listed = true;
    page.entries = list->size();
    page.records.reserve(list->size());
    for (const Json& entry : *list) {
      std::optional<Download> download = Download::fromJson(entry, &page.error);
      if (!download) {
        if (page.error.empty()) page.error = unreadable;
        return page;
      }
      page.records.push_back(std::move(*download));
    }
    return page;
  }

  // Posts one download page. Its reply is read by `read` on a worker of its own (the
  // decoded tree is walked and freed there, never on the UI thread). While the part is
  // current, `stage` then takes each record in, a slice of records per main-loop turn,
  // and `finish` ends the page on a turn of its own (the one box write and change notice,
  // the count, the next page). A reply without a readable list, or with an unreadable
  // entry, ends the part with serverError and nothing is staged.
  template <class Download>
  void postDownload(const std::string& path, Json body, ReadFn<Download> read,
                    std::function<void(const Download&)> stage,
                    std::function<void(const ReadPage<Download>&)> finish) {
    using Page = ReadPage<Download>;
    postRequest(path, std::move(body), [this, read, stage = std::move(stage), finish = std::move(finish)](
                                           Json payload, std::uint64_t token) {
      auto reader = std::make_shared<Worker<Json, Page>>(read);
      const void* id = reader.get();
      readers_.push_back(reader);
      reader->run(
          std::move(payload),
          [this, id, token, stage, finish](Page page) {
            dropReader(id);
            if (!page.listed || !page.error.empty()) {
              Logger::debug(log_topic::kSync, "download Failed: {}", page.listed ? page.error : "the reply has no readable list");
              failPart(ESyncError::serverError);
              endWork(token);
              return;
            }
            auto held = std::make_shared<Page>(std::move(page));
            inSlices(
                token, held->records.size(), [held, stage](std::size_t i) { stage(held->records[i]); },
                [held, finish] { finish(*held); });
          },
          [this, id, token](const std::string&) {
            dropReader(id);
            failPart(ESyncError::serverError);
            endWork(token);
          });
    });
  }
  using WriteDone = std::function<void(const HiveStatus&)>;
  // How the engine writes what its download page staged: `save(done)` writes the page
  // through the kind's data service, off the UI thread with `done`, at once without.
  // Set once by the engine.
  void setPageSaver(std::function<void(WriteDone)> save) { savePage_ = std::move(save); }
  // Ends a download page (call it from a page's `finish`): its records go to the disk off
  // the UI thread, and the part stays open until the write is done. A failed write ends
  // the part with serverError (the page is not counted as stored, so the timestamp stays
  // and the next run asks again). Once on the disk the page is counted: `received` of
  // the `asked` keys came back, in `entries` entries; every asked key must have come
  // back and, when `exact`, no entry more. Then `next` goes on.
  void endDownloadPage(std::size_t received, std::size_t entries, std::size_t asked, bool exact, const char* label,
                       std::function<void()> next);
  // The "list" of a download or upload reply; nothing when the reply has none or it is
  // not a list of objects (the part then fails: a garbled page must not count as read).
  [[nodiscard]] static const Json* replyList(const Json& payload);
  // The "version" an upload names: platform word, "-", version and build.
  [[nodiscard]] static std::string versionText();
  // Whether a local record goes up: flagged as modified here, or newer here than the
  // server's row for `key` (a key the index does not list goes up only when flagged).
  template <class Key>
  [[nodiscard]] static bool needsUpload(bool flagged, const std::map<Key, std::int64_t>& serverTimes, const Key& key,
                                        std::int64_t localTime) {
    if (flagged) return true;
    const auto it = serverTimes.find(key);
    return it != serverTimes.end() && it->second < localTime;
  }

  // Sends the first upload page from `page` on that still holds a record: `textOf` gives
  // a key's upload text, nothing for a record gone since the list was made (neither sent
  // nor expected); `send(page, sent texts by key, records)` posts it. A page holds at most
  // kPageSize records and maxPageBytes_ of their text and upload ids, named by
  // `wireKey(key)` (a record larger than that goes alone); pages are asked for in order
  // from 0. Once no record is left the upload count is set and nothing is sent.
  template <class Key, class TextOf, class WireKey, class Send>
  void nextUploadPage(const std::vector<Key>& list, std::size_t page, const char* label, TextOf textOf,
                      WireKey wireKey, Send send) {
    if (page == 0) uploadPageStarts_.clear();
    const auto known = uploadPageStarts_.find(page);
    std::size_t start = known != uploadPageStarts_.end() ? known->second : std::min(list.size(), page * kPageSize);
    for (; start < list.size(); ++page) {
      Logger::debug(log_topic::kSync, "{} left count = {}, page = {}", label, list.size() - start, page);
      std::map<Key, std::string> sent;
      Json records = Json::array();
      std::size_t bytes = 0;
      std::size_t next = start;
      for (; next < list.size() && sent.size() < kPageSize; ++next) {
        std::optional<std::string> text = textOf(list[next]);
        if (!text) continue;
        // As it is written in the body: the text, and its id under the record's key.
        const std::size_t size = Json(*text).dump().size() + 1 + Json(wireKey(list[next])).dump().size() + kIdBytes;
        if (!sent.empty() && bytes + size > maxPageBytes_) break;
        bytes += size;
        records.push_back(*text);
        sent.emplace(list[next], std::move(*text));
      }
      start = next;
      if (sent.empty()) continue;
      uploadPageStarts_[page + 1] = next;
      send(page, std::move(sent), std::move(records));
      return;
    }
    syncResult_.lastUploadCount = uploaded_;
  }

  // An engine's records as the upload bookkeeping reaches them: by key, the name of a
  // record on the wire (as an upload page and a receipt name it), the record (nullptr:
  // gone), and a save that keeps what the sync changed (no history, no merge, no notice).
  template <class Key, class Record>
  struct RecordPort {
    std::string (*wireKey)(const Key&);
    std::function<std::shared_ptr<Record>(const Key&)> find;
    std::function<void(const std::shared_ptr<Record>&)> save;
  };

  // Keeps with each record of an upload page the text it sends and a fresh id, on the
  // disk, before the page goes, so that an answer that never comes (a dropped connection,
  // a time-out, a quit or a crash in between) still leaves what went up known, and the
  // service can be asked whether it stored it (askReceipts). The records are saved within
  // `batch`, whose commit writes them all. Returns the page's "upload_ids": the id of each
  // record by its wire key. Nothing, nothing kept and the part failed, when that write
  // fails.
  template <class Key, class Record, class Batch>
  std::optional<Json> markSent(const std::map<Key, std::string>& sent, Batch batch,
                               const RecordPort<Key, Record>& port) {
    std::vector<std::shared_ptr<Record>> marked;
    Json ids = Json::object();
    for (const auto& [key, text] : sent) {
      const std::shared_ptr<Record> record = port.find(key);
      if (!record) continue;
      std::string id = newUploadId();
      ids[port.wireKey(key)] = id;
      SentUpload<Record>::mark(*record, text, std::move(id));
      marked.push_back(record);
      port.save(record);
    }
    const HiveStatus written = batch.commit();
    if (written.isOk()) return ids;
    for (const auto& record : marked) SentUpload<Record>::drop(*record);
    Logger::debug(log_topic::kSync, "an upload page did not go: what it sends was not stored: {}", written.message());
    failPart(ESyncError::serverError);
    return std::nullopt;
  }
  // The key of an event or a note on the wire: its own.
  [[nodiscard]] static std::string sameKey(const std::string& key) { return key; }
  // A fresh id for one record's upload: 32 hex digits, random.
  [[nodiscard]] static std::string newUploadId();
  // The bytes an id takes in a page's "upload_ids" beside its key: quoted, a colon, a comma.
  static constexpr std::size_t kIdBytes = 32 + 4;

  // The service's word on an upload whose answer never came: its receipt. Stored, with
  // the server time the answer would have confirmed and the row it held; or not stored,
  // which is final (the service will never store that upload, should it still arrive) --
  // unless the service says it cannot vouch for it ("unknown": the record has versions
  // stored before it kept receipts, one of which may be that upload).
  struct Receipt {
    std::string key;  // the record key on the wire
    std::string id;
    bool stored = false;
    bool unknown = false;
    std::int64_t time = 0;
    Json row;
  };
  // Settles, before anything of them is merged or sent, the unanswered uploads that
  // `records` of the kind hold (`keyOf(record)`: its key, nothing for one without): asks
  // the service about them on the receipts route, `kPageSize` per request, as `kind`
  // ("data", "event", "note"). A receipt that answers a record's upload by its id:
  // stored, its row, read by `readRow` as an upload reply's and dated at the receipt's
  // time, goes to `confirm(row, sentText)` as the answer would have; not stored, the
  // upload is forgotten (and saved so), and the record goes up again as it stands. A
  // record left without such an answer (the request failed, the reply was unreadable,
  // lacked it, or held a row that cannot be read or is another record's) goes to
  // `waiting`: it stays out of this run, neither merged with a download nor sent, and
  // the part ends with serverError once the rest is done (its timestamp kept back, so
  // the next run lists the record again; serviceOutdated when the service answered the
  // question 404, as one from before receipts does). A "not stored" the service cannot
  // vouch for is not taken: the record's upload is asked about again, alone, with the
  // text it sent, which the service looks for among the versions stored before it kept
  // receipts; the answer to that is taken as above, and a record still without one
  // waits. Then `next` goes on.
  template <class Key, class Record, class KeyOf, class ReadRow, class Confirm>
  void askReceipts(const char* kind, const std::vector<std::shared_ptr<Record>>& records, KeyOf keyOf,
                   const RecordPort<Key, Record>& port, ReadRow readRow, Confirm confirm, std::set<Key>& waiting,
                   std::function<void()> next) {
    using Asked = std::map<std::string, std::pair<Key, std::string>>;  // wire key -> (key, id)
    auto pages = std::make_shared<std::vector<Asked>>();
    // Those the service could not vouch for, asked about again one by one.
    auto unknown = std::make_shared<std::vector<std::pair<std::string, std::pair<Key, std::string>>>>();
    for (const auto& record : records) {
      const std::string* id = SentUpload<Record>::id(*record);
      const std::optional<Key> key = id != nullptr ? keyOf(*record) : std::nullopt;
      if (!key) continue;
      if (pages->empty() || pages->back().size() >= kPageSize) pages->emplace_back();
      pages->back().emplace(port.wireKey(*key), std::pair{*key, *id});
    }
    // A record's receipt, taken: false when it says nothing that can be taken.
    const auto take = [port, readRow, confirm](const Key& key, const Receipt& receipt) {
      const std::shared_ptr<Record> record = port.find(key);
      const std::string* text = record ? SentUpload<Record>::text(*record) : nullptr;
      if (text == nullptr) return true;  // gone, or settled meanwhile
      if (!receipt.stored) {
        SentUpload<Record>::drop(*record);
        port.save(record);
        return true;
      }
      std::string error;
      auto row = readRow(receipt.row, &error);
      if (!row || !error.empty() || !(row->key == key)) return false;
      row->time = receipt.time;
      confirm(*row, std::string(*text));
      return true;
    };
    askEach(
        pages->size(),
        [pages, kind](std::size_t i) {
          Json uploads = Json::object();
          for (const auto& [wire, asked] : (*pages)[i]) uploads[wire] = asked.second;
          return PageRequest{kReceiptsPath, Json{{"kind", kind}, {"uploads", std::move(uploads)}}};
        },
        [this, pages, take, unknown, &waiting](std::size_t i, const Json* payload) {
          Asked unsettled = std::move((*pages)[i]);
          for (const Receipt& receipt : readReceipts(payload)) {
            const auto it = unsettled.find(receipt.key);
            // Not asked on this page, settled already, or about another upload.
            if (it == unsettled.end() || it->second.second != receipt.id) continue;
            if (receipt.unknown) {
              unknown->emplace_back(it->first, it->second);
              unsettled.erase(it);
            } else if (take(it->second.first, receipt)) {
              unsettled.erase(it);
            }
          }
          for (const auto& [wire, asked] : unsettled) keepWaiting(wire, asked.first, asked.second, waiting);
        },
        [this, kind, port, take, unknown, &waiting, next = std::move(next)] {
          askEach(
              unknown->size(),
              [kind, port, unknown](std::size_t i) {
                const auto& [wire, asked] = (*unknown)[i];
                const std::shared_ptr<Record> record = port.find(asked.first);
                const std::string* text = record ? SentUpload<Record>::text(*record) : nullptr;
                Json body{{"kind", kind}, {"uploads", {{wire, asked.second}}}};
                if (text != nullptr) body["sent"] = {{wire, *text}};
                return PageRequest{kReceiptsPath, std::move(body)};
              },
              [this, port, take, unknown, &waiting](std::size_t i, const Json* payload) {
                const auto& [wire, asked] = (*unknown)[i];
                const std::shared_ptr<Record> record = port.find(asked.first);
                if (!record || SentUpload<Record>::id(*record) == nullptr) return;  // gone, or settled meanwhile
                for (const Receipt& receipt : readReceipts(payload)) {
                  if (receipt.key == wire && receipt.id == asked.second && !receipt.unknown &&
                      take(asked.first, receipt)) {
                    return;
                  }
                }
                keepWaiting(wire, asked.first, asked.second, waiting);
              },
              next);
        });
  }
  // Keeps a record whose upload the service did not settle out of the run.
  template <class Key>
  void keepWaiting(const std::string& wire, const Key& key, const std::string& id, std::set<Key>& waiting) {
    Logger::debug(log_topic::kSync, "the upload {} of {} waits: the service did not say whether it stored it", id, wire);
    waiting.insert(key);
    ++recordsWaiting_;
  }
  static constexpr const char* kReceiptsPath = "api/sync/v1/receipts";
  // The readable entries of a receipts reply (none without a reply).
  [[nodiscard]] static std::vector<Receipt> readReceipts(const Json* payload);

  // Reads an upload reply for the records `sent` on its page. `readRow(row, &error)`
  // gives a row's values with their `key`, nothing for a row without one; an error fails
  // the part. A row counts only for a record of this page, once, and is handed with the
  // text sent to `confirm(values, sentText)`. True when every record sent was confirmed
  // and the part goes on.
  template <class Key, class ReadRow, class Confirm>
  bool confirmUploads(const Json& payload, std::map<Key, std::string> sent, const char* label, ReadRow readRow,
                      Confirm confirm) {
    const Json* list = replyList(payload);
    if (list == nullptr) {
      Logger::debug(log_topic::kSync, "{} Failed: the reply has no readable list", label);
      failPart(ESyncError::serverError);
      return false;
    }
    const std::size_t expected = sent.size();
    std::size_t confirmed = 0;
    for (const Json& row : *list) {
      std::string error;
      const auto values = readRow(row, &error);
      if (!error.empty()) {
        Logger::debug(log_topic::kSync, "{} Failed: {}", label, error);
        failPart(ESyncError::serverError);
        return false;
      }
      if (!values) continue;
      const auto it = sent.find(values->key);
      if (it == sent.end()) continue;  // not of this page, or confirmed already
      const std::string sentText = std::move(it->second);
      sent.erase(it);
      ++confirmed;
      confirm(*values, sentText);
    }
    uploaded_ += static_cast<std::int64_t>(confirmed);
    if (confirmed != expected) {
      Logger::debug(log_topic::kSync, "{} Error uploadCountDiff uploadCount={}, listCount={}", label, confirmed, expected);
      failPart(ESyncError::uploadCountDiff);
      return false;
    }
    return !partFailed();
  }

  // Records the part's first error; no new page may be sent after it.
  void failPart(ESyncError error);
  [[nodiscard]] bool partFailed() const { return firstError_.has_value(); }
  // Completes the part when nothing is in flight: with the first error, or with success
  // (keeping the index timestamp) once both counts are set. At most once per run.
  void settle();
  // The index's top-level timestamp of the run (kept after success).
  std::optional<std::int64_t> runTimestamp_;
  // Where each upload page after the first starts in its list, once the page before it went.
  std::map<std::size_t, std::size_t> uploadPageStarts_;
  std::size_t maxPageBytes_ = kMaxPageBytes;
  // Records of the run counted so far in each direction.
  std::int64_t downloaded_ = 0;
  std::int64_t uploaded_ = 0;
  // Records of the run left out for want of the service's word on their last upload.
  std::size_t recordsWaiting_ = 0;
  // The service answered a receipt question 404: it predates receipts, and the part
  // ends with serviceOutdated rather than serverError when records wait.
  bool receiptsMissing_ = false;
  // Requests of the run that failed: heard nothing of the service (no answer, a cut or
  // lost one), or answered with an error. The part's failure is unheard only when the
  // service said no for none of them.
  bool silentFailure_ = false;
  bool answeredFailure_ = false;

  SyncResult syncResult_;

 private:
  // Counts a download page as endDownloadPage says; a difference fails the part. True
  // when the part goes on to the next page.
  bool countDownload(std::size_t received, std::size_t entries, std::size_t asked, bool exact, const char* label);
  // Writes what the download page being taken in has staged so far; called when the part
  // is cancelled or restarted in the middle of a page.
  void saveStagedPage();
  void dropRequests();
  // Sends a request of the part; `onPayload(payload, token)` runs while the part is
  // current and must end with endWork(token), at once or once its work is done. A failed
  // request ends the part with serverError, unless `onFailure(token)` is given: it then
  // runs instead while the part is current, and must end with endWork(token) too.
  void postRequest(const std::string& path, Json body, std::function<void(Json, std::uint64_t)> onPayload,
                   std::function<void(std::uint64_t)> onFailure = nullptr);
  // One piece of the part's work (a request and what its reply sets off) is over.
  void endWork(std::uint64_t token);
  // Runs step(0) .. step(count - 1) in slices of a few milliseconds, each slice a turn
  // of its own at idle priority (drawing and input go first), then `done` on one more
  // turn, then endWork(token). Stops when the part ends or its account changes.
  void inSlices(std::uint64_t token, std::size_t count, std::function<void(std::size_t)> step,
                std::function<void()> done);
  void dropReader(const void* id);

  ESyncType kind_;
  std::string timestampKey_;
  sigc::signal<void(std::uint64_t)> complete_;
  std::uint64_t run_ = 0;
  SyncAccountState startedFor_;
  bool cancelled_ = false;
  std::uint64_t voidedRun_ = 0;  // runs are numbered from 1
  int srvno_ = -1;
  std::uint64_t token_ = 0;  // advances at each start and cancel: older replies are stale
  int inFlight_ = 0;
  bool completed_ = false;
  std::optional<ESyncError> firstError_;
  std::vector<Glib::RefPtr<Gio::Cancellable>> requests_;
  std::vector<std::shared_ptr<void>> readers_;  // the workers reading download replies
  Lifetime slices_;                             // the turns of the page being taken in
  std::shared_ptr<char> alive_ = std::make_shared<char>();  // box answers after the engine went see it expired
  std::function<void(WriteDone)> savePage_;
};

// An engine for the rows of `Part` (SyncIndex::DataIndexResp, EventIndexResp or
// NoteIndexResp).
template <class Part>
class SyncEngine : public SyncEngineBase {
 public:
  using SyncEngineBase::SyncEngineBase;
  // Starts the kind's part with the index's top-level timestamp (unset when the reply
  // had none: the stored timestamp is then kept) and the kind's rows.
  virtual void startSync(std::optional<std::int64_t> timestamp, const Part& part) = 0;
};

using SyncDataEngine = SyncEngine<SyncIndex::DataIndexResp>;
using SyncEventEngine = SyncEngine<SyncIndex::EventIndexResp>;
using SyncNoteEngine = SyncEngine<SyncIndex::NoteIndexResp>;

}  // namespace moravin
