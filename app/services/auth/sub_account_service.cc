/*
 * Keeps the data spaces of the signed-in account: which exist, which one is current and, for a
 * shared-group member, which of two modes is in use. A list reply goes through applySubAccountList
 * into memory and the key-value store, and listeners are then told. A mode switch parks the stored
 * list and sync timestamps under the keys of the mode being left and reloads from those of the
 * other. Requests remember the account generation they were sent for, and a reply from another
 * generation does not touch the list.
 */
#include "services/auth/sub_account_service.h"

#include "net/http/base_client.h"
#include "net/url_global.h"
#include "res/language/language_service.h"
#include "services/auth/auth_service.h"
#include "services/sync/owed_sync.h"
#include "storage/shared_pref/shared_pref.h"
#include "utils/logger.h"
#include "utils/toast_util.h"

namespace moravin {
namespace {

// The words become part of stored key names, so changing one orphans the timestamps already saved
// under it.
const char* kindWord(SubAccountService::SyncKind kind) {
  switch (kind) {
    case SubAccountService::SyncKind::data: return "data";
    case SubAccountService::SyncKind::event: return "event";
    case SubAccountService::SyncKind::subs: return "subs";
    case SubAccountService::SyncKind::note: return "note";
  }
  return "data";
}

constexpr const char* kSubAccountTopic = "subaccount";

std::string text(const char* key) { return SharedPref::box().getOr<std::string>(key, ""); }
std::int64_t integer(const std::string& key) { return SharedPref::box().getOr<std::int64_t>(key, 0); }

}  // namespace

// SyncKind::event gives "last_sync_event_timestamp"; the parked keys differ only in the middle
// word, which lets a mode switch copy between them kind by kind.
std::string SubAccountService::syncTimestampKey(SyncKind kind) {
  return std::string("last_sync_") + kindWord(kind) + "_timestamp";
}
std::string SubAccountService::privateTimestampKey(SyncKind kind) {
  return std::string("last_private_") + kindWord(kind) + "_timestamp";
}
std::string SubAccountService::groupTimestampKey(SyncKind kind) {
  return std::string("last_group_") + kindWord(kind) + "_timestamp";
}

// The first call reads the store and fills the cache, which is why this is not const; a later
// direct write to the key would go unnoticed, so changes must go through setCurrentSubAccount.
std::int64_t SubAccountService::currentSubAccount() {
  if (!currentId_) currentId_ = integer(kCurrentSubAccount);
  return *currentId_;
}

// The id is not looked up in the list; callers choose the fallback. Cache and store are set before
// update(), so a listener that reads the id back gets the new one.
void SubAccountService::setCurrentSubAccount(std::int64_t id) {
  currentId_ = id;
  SharedPref::box().write(kCurrentSubAccount, id);
  update();
}

bool SubAccountService::showPrivateAccount() const {
  return SharedPref::box().getOr<bool>(kShowPrivateAccount, false);
}

// An empty or unreadable stored text leaves list_ as it was, so a caller that wants the old
// entries gone must clear it first, as setShowPrivateAccount does.
void SubAccountService::initSubAccountService() {
  auto list = SubAccount::listFromStoredText(subAccountListText());
  if (!list.empty()) list_ = std::move(list);
}

void SubAccountService::uninitSubAccountService() {
  list_.clear();
  setSubAccountListText({});
  setCurrentSubAccount(0);
  setShowPrivateAccountFlag(false);
  setPrivateSubAccountText({});
  setGroupSubAccountText({});
  for (SyncKind kind : kSyncKinds) {
    setLastPrivateTimestamp(kind, 0);
    setLastGroupTimestamp(kind, 0);
  }
}

bool SubAccountService::isSubAccountExist(std::int64_t id) const { return getSubAccount(id).has_value(); }

// Hands out a copy, so the result stays valid when a refresh replaces list_. With duplicate ids
// the first entry wins.
std::optional<SubAccount> SubAccountService::getSubAccount(std::int64_t id) const {
  for (const auto& sub : list_) {
    if (sub.id == id) return sub;
  }
  return std::nullopt;
}

bool SubAccountService::isCurrentSubReadonly() {
  const auto sub = getSubAccount(currentSubAccount());
  return sub && sub->readonly;
}

std::string SubAccountService::getSubAccountIds() const {
  std::string ids;
  for (const auto& sub : list_) {
    if (!ids.empty()) ids += ',';
    ids += std::to_string(sub.id);
  }
  return ids;
}

std::vector<SubAccount> SubAccountService::getSubPrivateList() const {
  return SubAccount::listFromStoredText(privateSubAccountText());
}

std::vector<SubAccount> SubAccountService::getSubGroupList() const {
  return SubAccount::listFromStoredText(groupSubAccountText());
}

bool SubAccountService::isShareUser() const {
  const AuthService* auth = AuthService::maybe();
  return auth && auth->currentAccount() && auth->currentAccount()->userType == AuthService::kShareUserType;
}

// A shared-group member with a single space can still get that entry, while another user with one
// gets none. The placeholder exists only in the result and is not added to list_.
std::optional<SubAccount> SubAccountService::getHomeSubAccount() {
  if (isShareUser()) {
    if (list_.empty()) {
      const std::string name =
          showPrivateAccount() ? LanguageService::tr("subAccountPrivate") : AuthService::to().groupName();
      return SubAccount{0, name, false};
    }
  } else if (list_.size() < 2) {
    return std::nullopt;
  }
  return getSubAccount(currentSubAccount());
}

void SubAccountService::applySubAccountList(const nlohmann::json& list, bool needSync) {
  auto fresh = SubAccount::listFromJson(list);
  // An empty result covers a value that is no array and an array without a single object; either
  // way the known list, in memory and in the store, stays.
  if (fresh.empty()) return;
  const std::size_t previousLength = list_.size();
  list_ = std::move(fresh);

  const std::int64_t current = currentSubAccount();
  // With current 7, a new list of 3 and 5 first moves the id to 0; the next refresh finds 0
  // missing and moves it to 3. With 0 in the list it stays there.
  if (!isSubAccountExist(current)) {
    // Back to the default space 0; only when that is the one missing does the first
    // listed entry take over (so a list without 0 settles on the next refresh).
    setCurrentSubAccount(current != 0 ? 0 : list_.front().id);
    if (hooks_.reloadSubAccount) hooks_.reloadSubAccount();
  }
  if (!isSubAccountExist(importSubAccount())) setImportSubAccount(0);

  const std::string stored = SubAccount::storedText(list_);
  setSubAccountListText(stored);
  if (isShareUser()) {
    if (showPrivateAccount()) {
      setPrivateSubAccountText(stored);
    } else {
      setGroupSubAccountText(stored);
    }
  }
  update();

  // Only the count matters: going from 2 entries to 3 asks for a sync, swapping one entry for
  // another does not. An empty list before the call counts as 0, so a first list can trigger it
  // too.
  if (needSync && list_.size() > previousLength) {
    for (SyncKind kind : {SyncKind::data, SyncKind::event, SyncKind::note, SyncKind::subs}) {
      SharedPref::box().write(syncTimestampKey(kind), 0);
    }
    if (hooks_.requestFullSync) hooks_.requestFullSync();
  }
}

void SubAccountService::setShowPrivateAccount(bool showPrivate, std::int64_t subAccount) {
  // Without this check a call for the mode already in use would park its timestamps and list under
  // the other mode's keys and overwrite what that mode kept.
  if (showPrivate == showPrivateAccount()) return;
  if (hooks_.cancelSync) hooks_.cancelSync();
  // Requests of the mode being left must not land in the mode entered.
  if (AuthService* auth = AuthService::maybe()) auth->generation().advance();
  PrefBox& box = SharedPref::box();

  // Park what the mode being left uses; bring back what the mode entered kept.
  const auto parkKey = showPrivate ? &SubAccountService::groupTimestampKey : &SubAccountService::privateTimestampKey;
  const auto restoreKey = showPrivate ? &SubAccountService::privateTimestampKey : &SubAccountService::groupTimestampKey;
  // Entering private mode with a data timestamp of 500 in use and 300 parked as private leaves 500
  // under the group key and 300 in use. Parking must come first, because the second write replaces
  // the value in use.
  for (SyncKind kind : kSyncKinds) {
    box.write(parkKey(kind), integer(syncTimestampKey(kind)));
    box.write(syncTimestampKey(kind), integer(restoreKey(kind)));
  }
  const std::string inUse = subAccountListText();
  if (showPrivate) {
    setGroupSubAccountText(inUse);
    setSubAccountListText(privateSubAccountText());
  } else {
    setPrivateSubAccountText(inUse);
    setSubAccountListText(groupSubAccountText());
  }

  // Unlike the timestamps above, this one has no parked copy per mode and starts again at 0 on
  // each switch.
  box.write(kLastSyncConfigTimestamp, 0);
  if (hooks_.clearConfigTs) hooks_.clearConfigTs();

  setCurrentSubAccount(subAccount);
  // initSubAccountService keeps the old entries when the stored text is empty, so without the
  // clear a mode entered for the first time would show the spaces of the one just left.
  list_.clear();
  initSubAccountService();
  // With nothing kept for this mode there is no list to check against, so the requested id stands
  // until applySubAccountList brings one.
  if (!list_.empty() && !isSubAccountExist(subAccount)) setCurrentSubAccount(list_.front().id);

  setShowPrivateAccountFlag(showPrivate);  // from here the sync cookie follows the new mode
  if (hooks_.reloadUserData) hooks_.reloadUserData();

  // The socket must reconnect with the new mode's cookie; listeners hear of the switch
  // once it is back (or at once when there is no socket to cycle).
  if (hooks_.closeWs) {
    hooks_.closeWs(lifetime().wrap(std::function<void()>([this] {
      if (hooks_.openWs) hooks_.openWs();
      update();
    })));
  } else {
    if (hooks_.openWs) hooks_.openWs();
    update();
  }
}

// Captured when a request leaves and read again when its reply arrives; a difference means the
// account or mode changed in between. setShowPrivateAccount advances it itself.
std::uint64_t SubAccountService::generationNow() {
  const AuthService* auth = AuthService::maybe();
  return auth != nullptr ? auth->generation().value() : 0;
}

void SubAccountService::requestSubAccountList(bool needSync, std::function<void()> done) {
  const AuthService* auth = AuthService::maybe();
  // Sub-accounts belong to an account: without one there is nothing to ask for.
  if (auth == nullptr || !auth->isSignedIn()) {
    Logger::debug(kSubAccountTopic, "requestSubAccountList: not signed in, nothing asked");
    if (done) done();
    return;
  }
  const std::string uMid = auth != nullptr && auth->currentAccount() ? auth->currentAccount()->uMid : std::string();
  // Wishes add up: a later ask without sync does not erase an earlier one still waiting, and
  // retrySubAccountList reads the sum.
  listNeedSync_ = listNeedSync_ || needSync;
  if (OwedSync* owed = OwedSync::maybe()) {
    owed->owe(OwedKind::subAccounts);
    owed->runStarted(OwedKind::subAccounts);
  }
  RequestOptions<> options;
  options.headers.emplace_back("cookie", auth != nullptr ? auth->syncCookie() : std::nullopt);
  options.queryParameters = {{"lang", LanguageService::getInstance().getZQLanguageCode()}, {"subumid", uMid}};
  options.cancellable = lifetime().cancellable();
  const std::uint64_t sentFor = generationNow();
  options.onSuccess = [this, sentFor, needSync](std::optional<nlohmann::ordered_json> payload) {
    const bool current = sentFor == generationNow();
    // A listed reply is also a current one, so a stale reply is not reported as completed: stale
    // ends as unheard, current without a list as refused.
    const bool listed = current && payload && payload->is_object() && payload->contains("list");
    // A reply without a list is the service's answer all the same.
    const RunEnd end = listed ? RunEnd::completed : current ? RunEnd::refused : RunEnd::unheard;
    if (OwedSync* owed = OwedSync::maybe()) owed->runEnded(OwedKind::subAccounts, end);
    if (!current) {
      Logger::info(kSubAccountTopic, "requestSubAccountList: reply for an earlier account or mode dropped");
      return;
    }
    // listNeedSync_ stays set here, so a retry still asks for the sync.
    if (!listed) return;
    listNeedSync_ = false;
    applySubAccountList(payload->at("list"), needSync);
  };
  options.onError = [](std::int64_t result, std::int64_t errorid, const std::string& errordesc) {
    Logger::warning(kSubAccountTopic, "requestSubAccountList Failed: result:{}, errorid:{}, errordesc:{}", result, errorid,
                    errordesc);
    if (OwedSync* owed = OwedSync::maybe()) owed->runEnded(OwedKind::subAccounts, OwedSync::callFailure());
  };
  options.onComplete = std::move(done);
  BaseClient::request(UrlGlobal::getApiAccountHost() + "api/users/subaccount/list", RequestType::get,
                      std::move(options));
}

void SubAccountService::sendChange(const std::string& operation, RequestType requestType, const std::string& path,
                                   const std::string& successText, std::function<void()> onSuccess,
                                   std::function<void()> done) {
  const AuthService* auth = AuthService::maybe();
  RequestOptions<> options;
  options.headers.emplace_back("cookie", auth != nullptr ? auth->syncCookie() : std::nullopt);
  options.cancellable = lifetime().cancellable();
  const std::uint64_t sentFor = generationNow();
  // The toast comes before the generation check: the change did happen for the account that sent
  // it, so the user hears of it, and only the follow-up work is withheld. Nothing here captures
  // this, generationNow being static.
  options.onSuccess = [sentFor, successText, onSuccess = std::move(onSuccess)](std::optional<nlohmann::ordered_json>) {
    ToastUtil::success(LanguageService::tr(successText));
    if (sentFor != generationNow()) {
      Logger::info(kSubAccountTopic, "a sub-account change answered after the account or mode changed; nothing else done");
      return;
    }
    if (onSuccess) onSuccess();
  };
  options.onError = [operation](std::int64_t result, std::int64_t errorid, const std::string& errordesc) {
    Logger::warning(kSubAccountTopic, "{} Failed: result:{}, errorid:{}, errordesc:{}", operation, result, errorid, errordesc);
    ToastUtil::requestError(operation, errorid, errordesc);
  };
  options.onComplete = std::move(done);
  BaseClient::request(UrlGlobal::getApiAccountHost() + path, requestType,
                      std::move(options));
}

// The name travels as a path segment, so it is encoded; a slash in it would otherwise split the
// path.
void SubAccountService::createSubAccount(const std::string& name, std::function<void()> done) {
  sendChange("createSubAccount", RequestType::put,
             "api/users/subaccount/create/" + UrlGlobal::encodeComponent(name), "subAccountCreateSuccess", nullptr,
             std::move(done));
}

void SubAccountService::changeSubAccountName(std::int64_t id, const std::string& name, std::function<void()> done) {
  sendChange("changeSubAccountName", RequestType::put,
             "api/users/subaccount/change/name/" + std::to_string(id) + "/" + UrlGlobal::encodeComponent(name),
             "subAccountChangeSuccess", nullptr, std::move(done));
}

void SubAccountService::deleteSubAccount(std::int64_t id, std::function<void()> done) {
  sendChange("deleteSubAccount", RequestType::delete_,
             "api/users/subaccount/delete/" + std::to_string(id), "subAccountDeleteSuccess",
             lifetime().wrap([this, id] {
               // Marked deleted first, so the sync that follows can already carry the deletions.
               if (hooks_.deleteEventsBySubAccount) hooks_.deleteEventsBySubAccount(id);
               if (hooks_.syncEventsWithTip) hooks_.syncEventsWithTip();
             }),
             std::move(done));
}

std::string SubAccountService::subAccountListText() const { return text(kSubAccountList); }
void SubAccountService::setSubAccountListText(const std::string& t) { SharedPref::box().write(kSubAccountList, t); }
std::string SubAccountService::privateSubAccountText() const { return text(kPrivateSubAccount); }
void SubAccountService::setPrivateSubAccountText(const std::string& t) {
  SharedPref::box().write(kPrivateSubAccount, t);
}
std::string SubAccountService::groupSubAccountText() const { return text(kGroupSubAccount); }
void SubAccountService::setGroupSubAccountText(const std::string& t) { SharedPref::box().write(kGroupSubAccount, t); }
// Changes the flag alone; setShowPrivateAccount is the call that also exchanges list and
// timestamps.
void SubAccountService::setShowPrivateAccountFlag(bool showPrivate) {
  SharedPref::box().write(kShowPrivateAccount, showPrivate);
}
std::int64_t SubAccountService::importSubAccount() const { return integer(kImportSubAccount); }
void SubAccountService::setImportSubAccount(std::int64_t id) { SharedPref::box().write(kImportSubAccount, id); }
std::int64_t SubAccountService::lastPrivateTimestamp(SyncKind kind) const { return integer(privateTimestampKey(kind)); }
void SubAccountService::setLastPrivateTimestamp(SyncKind kind, std::int64_t ts) {
  SharedPref::box().write(privateTimestampKey(kind), ts);
}
std::int64_t SubAccountService::lastGroupTimestamp(SyncKind kind) const { return integer(groupTimestampKey(kind)); }
void SubAccountService::setLastGroupTimestamp(SyncKind kind, std::int64_t ts) {
  SharedPref::box().write(groupTimestampKey(kind), ts);
}

}  // namespace moravin
