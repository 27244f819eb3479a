/*
 * Carries one part of a sync run from its start to its completion signal, through requests, page
 * readers and disk writes. Two members steer it: token_ tells a callback whether the part it was
 * made for still lives, and inFlight_ counts the work still open. Work raises the count when it
 * begins and lowers it through endWork, which calls settle; settle ends the part once the count is
 * zero and there is an error or both record counts. Follow-up work must therefore begin before the
 * work that led to it ends. beginRun comes first, since it sets the account that replies are
 * checked against.
 */
#include "services/sync/sync_engine.h"

#include <glib.h>

#include <chrono>
#include <utility>

#include "net/http/base_client.h"
#include "net/http/failure_mapper.h"
#include "net/http/service_reach.h"
#include "net/package_info.h"
#include "net/url_global.h"
#include "utils/device_util/device_util.h"
#include "services/sync/request_cancellable.h"
#include "storage/shared_pref/shared_pref.h"
#include "utils/logger.h"

namespace moravin {

SyncEngineBase::SyncEngineBase(ESyncType kind, std::string timestampKey)
    : kind_(kind), timestampKey_(std::move(timestampKey)) {}

std::int64_t SyncEngineBase::lastSyncTs() const { return SharedPref::box().getOr<std::int64_t>(timestampKey_, 0); }

// The derived engine is already destroyed here, so a page saver that uses its members must not be
// called; staged records are not written.
SyncEngineBase::~SyncEngineBase() { dropRequests(); }

// A part still running is dropped without a completion signal. voidedRun_ is left as it is,
// because a reset may have voided this run before it began.
void SyncEngineBase::beginRun(std::uint64_t run, SyncAccountState startedFor, int srvno) {
  saveStagedPage();
  dropRequests();
  run_ = run;
  startedFor_ = std::move(startedFor);
  srvno_ = srvno;
  cancelled_ = false;
  completed_ = false;
  firstError_.reset();
  runTimestamp_.reset();
  downloaded_ = 0;
  uploaded_ = 0;
  recordsWaiting_ = 0;
  receiptsMissing_ = false;
  silentFailure_ = false;
  answeredFailure_ = false;
  syncResult_ = SyncResult{};
}

void SyncEngineBase::cancelSync() {
  // Set first, so that whatever the save or the cancelling sets off already sees the part as
  // ended.
  cancelled_ = true;
  saveStagedPage();
  dropRequests();
}

void SyncEngineBase::dropRequests() {
  // Moving the token on before cancelling makes a callback that runs inside cancel() stop in
  // `arrive` before it erases from requests_, which the loop below is walking.
  ++token_;
  // endWork ignores old tokens, so dropped work never lowers the count itself.
  inFlight_ = 0;
  for (const auto& request : requests_) request->cancel();
  requests_.clear();
  readers_.clear();  // a reply still being read is dropped with its worker
  slices_.clear();
}

void SyncEngineBase::postPage(const std::string& path, Json body, std::function<void(const Json&)> onPayload) {
  postRequest(path, std::move(body), [this, onPayload = std::move(onPayload)](Json payload, std::uint64_t token) {
    // onPayload may post the next page, which raises inFlight_ from 1 to 2 before endWork brings
    // it back to 1. The other way round the count would touch 0, and settle could close the part
    // between two pages.
    onPayload(payload);
    endWork(token);
  });
}

// Chains the requests through their replies: with count 2 the order is ask(0), take(0), ask(1),
// take(1), next. With count 0 `next` runs at once, within this call.
void SyncEngineBase::askEach(std::size_t count, std::function<PageRequest(std::size_t)> ask,
                             std::function<void(std::size_t, const Json*)> take, std::function<void()> next) {
  struct Asking {
    std::size_t count;
    std::function<PageRequest(std::size_t)> ask;
    std::function<void(std::size_t, const Json*)> take;
    std::function<void()> next;
    std::function<void(std::size_t)> step;
  };
  auto asking = std::make_shared<Asking>(Asking{count, std::move(ask), std::move(take), std::move(next), {}});
  // The step holds the state only weakly: a part dropped with its requests frees it.
  asking->step = [this, weak = std::weak_ptr<Asking>(asking)](std::size_t i) {
    // Once askEach has returned, the callbacks of the pending request own the state and hand it on
    // from step to step.
    const auto held = weak.lock();
    if (!held) return;
    if (i >= held->count) {
      held->next();
      return;
    }
    PageRequest request = held->ask(i);
    // A reply or a failure (nullptr) goes to `take` alike, and the next one is asked.
    const auto answered = [this, held, i](const Json* payload, std::uint64_t token) {
      held->take(i, payload);
      held->step(i + 1);
      endWork(token);
    };
    postRequest(
        request.path, std::move(request.body),
        [answered](Json payload, std::uint64_t token) { answered(&payload, token); },
        [answered](std::uint64_t token) { answered(nullptr, token); });
  };
  asking->step(0);
}

void SyncEngineBase::postRequest(const std::string& path, Json body,
                                 std::function<void(Json, std::uint64_t)> onPayload,
                                 std::function<void(std::uint64_t)> onFailure) {
  // Counted before the request goes, so an outcome that comes at once still finds its own work
  // open.
  ++inFlight_;
  auto cancellable = newRequestCancellable();
  requests_.push_back(cancellable);
  const std::uint64_t token = token_;
  // Called first by either outcome: false when the reply belongs to a part that ended.
  auto arrive = [this, token, cancellable] {
    if (token != token_) return false;
    std::erase(requests_, cancellable);
    return true;
  };
  BaseClient::requestWithSyncCookie<Json>(
      UrlGlobal::getApiDataHostByServerId(srvno_) + path, RequestType::post,
      [this, arrive, token, path, onFailure = std::move(onFailure)](std::int64_t result, std::int64_t errorid,
                                                                    const std::string& errordesc) {
        if (!arrive()) return;
        Logger::debug("sync", "{} Failed: result:{}, errorid:{}, errordesc:{}", path, result, errorid, errordesc);
        (ServiceReach::callAnswered() ? answeredFailure_ : silentFailure_) = true;
        if (path == kReceiptsPath && FailureMapper::isNotFound(errorid, errordesc)) {
          Logger::warning(log_topic::kSync,
                          "the service has no upload receipts: it is older than this program; held uploads wait");
          receiptsMissing_ = true;
        }
        // The caller's failure handler stands in only while the part is current; after an account
        // change the failure ends the part like any other.
        if (onFailure && stillCurrent()) {
          onFailure(token);
          return;
        }
        failPart(ESyncError::serverError);
        endWork(token);
      },
      [this, arrive, token, onPayload = std::move(onPayload)](std::optional<Json> payload) {
        if (!arrive()) return;
        if (!stillCurrent()) {
          // The account or mode changed under the part: nothing of the reply is kept.
          failPart(ESyncError::serverError);
          endWork(token);
          return;
        }
        // A missing payload becomes an empty object, in which replyList finds no list: a page is
        // then refused, and readReceipts gives no receipts.
        onPayload(payload ? std::move(*payload) : Json::object(), token);  // moved, never copied
      },
      std::move(body), nullptr, cancellable);
}

void SyncEngineBase::endWork(std::uint64_t token) {
  // Work of a dropped part was already zeroed out of inFlight_; lowering it here would take one
  // from the part now running.
  if (token != token_) return;
  --inFlight_;
  settle();
}

// `id` is only compared, never dereferenced, and a reader already cleared by dropRequests matches
// nothing.
void SyncEngineBase::dropReader(const void* id) {
  std::erase_if(readers_, [id](const std::shared_ptr<void>& reader) { return reader.get() == id; });
}

void SyncEngineBase::inSlices(std::uint64_t token, std::size_t count, std::function<void(std::size_t)> step,
                              std::function<void()> done) {
  // A few milliseconds of records per turn: short enough that a frame or a key press
  // never waits long, long enough that the turns' own cost stays small.
  static constexpr auto kSliceTime = std::chrono::milliseconds(6);
  struct Slicing {
    std::size_t next = 0;
    std::size_t count;
    std::function<void(std::size_t)> step;
    std::function<void()> done;
  };
  auto state = std::make_shared<Slicing>(Slicing{0, count, std::move(step), std::move(done)});
  auto turn = std::make_shared<std::function<bool()>>();
  *turn = [this, token, state, weakTurn = std::weak_ptr<std::function<bool()>>(turn)]() -> bool {
    // Held through the turn: what the turn sets off may clear the slices, and this with them.
    const auto self = weakTurn.lock();
    if (token != token_) return false;
    if (!stillCurrent()) {
      // The account or mode changed under the page: what was staged is written as
      // it stands, the rest is not taken.
      failPart(ESyncError::serverError);
      saveStagedPage();
      endWork(token);
      return false;
    }
    // Checked before any step, so count 0 goes straight to `done`.
    if (state->next >= state->count) {
      state->done();
      endWork(token);
      return false;
    }
    const auto until = std::chrono::steady_clock::now() + kSliceTime;
    // At least one record is taken per turn, however slow it is. At 2.5 ms a record, the third
    // still starts at 5 ms and the turn ends at 7.5 ms, after three.
    do {
      state->step(state->next++);
    } while (state->next < state->count && std::chrono::steady_clock::now() < until);
    // Each turn hands itself to a new one-shot idle source; the strong `self` in it keeps the
    // function alive once inSlices has returned.
    if (self) slices_.add(Glib::signal_idle().connect([self] { return (*self)(); }, Glib::PRIORITY_DEFAULT_IDLE));
    return false;
  };
  (*turn)();
}

void SyncEngineBase::saveStagedPage() {
  if (savePage_) savePage_(nullptr);
}

void SyncEngineBase::endDownloadPage(std::size_t received, std::size_t entries, std::size_t asked, bool exact,
                                     const char* label, std::function<void()> next) {
  // inSlices calls endWork as soon as the page's `finish` returns, so the write counts as work of
  // its own; otherwise settle could end the part before the page is on the disk.
  ++inFlight_;
  const std::uint64_t token = token_;
  savePage_([this, alive = std::weak_ptr<char>(alive_), token, received, entries, asked, exact, label,
             next = std::move(next)](const HiveStatus& status) {
    // The order matters: when alive_ has expired the engine is gone, and token_ is one of its
    // members.
    if (alive.expired() || token != token_) return;  // the part ended meanwhile
    if (status.isOk()) {
      if (countDownload(received, entries, asked, exact, label)) next();
    } else {
      Logger::debug(log_topic::kSync, "a downloaded page was not stored: {}", status.message());
      failPart(ESyncError::serverError);
    }
    endWork(token);
  });
}

// The result points into `payload` and lives no longer than it. An empty list is readable, while a
// single entry that is no object refuses the whole list, so callers may use find on each entry.
const SyncEngineBase::Json* SyncEngineBase::replyList(const Json& payload) {
  if (!payload.is_object()) return nullptr;
  const auto it = payload.find("list");
  if (it == payload.end() || !it->is_array()) return nullptr;
  for (const Json& entry : *it) {
    if (!entry.is_object()) return nullptr;
  }
  return &*it;
}

// The 36 characters less 4 dashes leave the 32 that kIdBytes reckons with when a page is measured.
std::string SyncEngineBase::newUploadId() {
  // A random (version 4) UUID without its dashes: never made twice.
  gchar* uuid = g_uuid_string_random();
  std::string id;
  for (const char* c = uuid; *c != '\0'; ++c) {
    if (*c != '-') id += *c;
  }
  g_free(uuid);
  return id;
}

// An unreadable entry is skipped rather than failing the reply: askReceipts then has no answer for
// that record and leaves it waiting, while the others are settled.
std::vector<SyncEngineBase::Receipt> SyncEngineBase::readReceipts(const Json* payload) {
  std::vector<Receipt> out;
  const Json* list = payload != nullptr ? replyList(*payload) : nullptr;
  if (list == nullptr) return out;
  for (const Json& entry : *list) {
    const auto key = entry.find("key");
    const auto id = entry.find("id");
    const auto stored = entry.find("stored");
    if (key == entry.end() || !key->is_string() || id == entry.end() || !id->is_string() || stored == entry.end() ||
        !stored->is_boolean()) {
      continue;
    }
    Receipt receipt{key->get<std::string>(), id->get<std::string>(), stored->get<bool>(), false, 0, Json()};
    const auto unknown = entry.find("unknown");
    // Counts only beside a false `stored`: an entry with both flags true is taken as stored.
    receipt.unknown = !receipt.stored && unknown != entry.end() && unknown->is_boolean() && unknown->get<bool>();
    if (receipt.stored) {
      const auto time = entry.find("time");
      const auto row = entry.find("row");
      if (time == entry.end() || !time->is_number_integer() || row == entry.end() || !row->is_object()) continue;
      receipt.time = time->get<std::int64_t>();
      receipt.row = *row;
    }
    out.push_back(std::move(receipt));
  }
  return out;
}

std::string SyncEngineBase::versionText() {
  return DeviceUtil::getPlatform() + "-" + PackageInfo::versionWithBuild();
}

bool SyncEngineBase::countDownload(std::size_t received, std::size_t entries, std::size_t asked, bool exact,
                                   const char* label) {
  // A reply that repeats one record in place of another has the right length but lacks
  // a record: only the asked keys it brought count.
  const std::size_t counted = exact ? entries : received;
  downloaded_ += static_cast<std::int64_t>(counted);
  if (received != asked || counted != asked) {
    Logger::debug(log_topic::kSync, "{} Error downloadCountDiff downloadCount={}, keysReceived={}, listCount={}", label,
                  counted, received, asked);
    failPart(ESyncError::downloadCountDiff);
    return false;
  }
  return !partFailed();
}

void SyncEngineBase::failPart(ESyncError error) {
  // Ends nothing by itself: settle reports the error once the work in flight has drained.
  if (!firstError_) firstError_ = error;
}

void SyncEngineBase::settle() {
  if (completed_ || cancelled_ || inFlight_ > 0) return;
  if (firstError_) {
    syncResult_.error = *firstError_;
  } else if (syncResult_.lastDownloadCount && syncResult_.lastUploadCount) {
    if (recordsWaiting_ > 0) {
      // The rest is done, but not all: the timestamp stays, so the next run lists the
      // records that waited again.
      Logger::debug(log_topic::kSync, "{} records wait for the service's word on their last upload", recordsWaiting_);
      syncResult_.error = receiptsMissing_ ? ESyncError::serviceOutdated : ESyncError::serverError;
    } else {
      syncResult_.error = ESyncError::success;
      if (runTimestamp_) keepTimestamp(*runTimestamp_);
    }
  } else {
    // Nothing is in flight, but a direction has not set its count yet, so the part stays open.
    return;
  }
  // One time-out alone makes the failure unheard; a time-out and a refusal in the same run do not.
  syncResult_.unheard = !syncResult_.succeeded() && silentFailure_ && !answeredFailure_;
  // Set before the signal: a listener may begin the next run from it, and setting the flag
  // afterwards would mark that new run as completed.
  completed_ = true;
  notifyComplete();
}

bool SyncEngineBase::stillCurrent() const { return !cancelled_ && SyncAccountState::current() == startedFor_; }

bool SyncEngineBase::keepTimestamp(std::int64_t timestamp) {
  // voidedRun_ names one run, so a reset during run 5 holds back the timestamp of run 5 and leaves
  // run 6 free to write.
  if (voidedRun_ == run_ || !stillCurrent()) return false;
  SharedPref::box().write(timestampKey_, timestamp);
  return true;
}

void SyncEngineBase::notifyComplete() {
  if (cancelled_) return;  // the coordinator has ended this run already
  complete_.emit(run_);
}

}  // namespace moravin
