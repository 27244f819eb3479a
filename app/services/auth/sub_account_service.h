// The sub-accounts (data spaces) of the mode in use, the current sub-account, the
// private/group mode of a shared-group member and what is kept for the other mode.
// State lives in the key-value store; the in-memory list mirrors "sub_account_list".
// Permanent service; UI thread only.
#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "framework/controller.h"
#include "framework/registry.h"
#include "net/http/request_type.h"
#include "services/auth/sub_account.h"

namespace moravin {

class SubAccountService final : public Controller, public Registered<SubAccountService> {
 public:
  static constexpr const char* kSubAccountList = "sub_account_list";
  static constexpr const char* kCurrentSubAccount = "current_sub_account";
  static constexpr const char* kShowPrivateAccount = "show_private_account";
  static constexpr const char* kPrivateSubAccount = "private_sub_account";
  static constexpr const char* kGroupSubAccount = "group_sub_account";
  static constexpr const char* kImportSubAccount = "import_sub_account";
  static constexpr const char* kLastSyncConfigTimestamp = "last_sync_config_timestamp";

  // The sync timestamps that a mode switch parks for the other mode.
  enum class SyncKind { data, event, subs, note };
  static constexpr SyncKind kSyncKinds[] = {SyncKind::data, SyncKind::event, SyncKind::subs, SyncKind::note};
  // "last_sync_<kind>_timestamp": in use; "last_private_..."/"last_group_...": parked.
  [[nodiscard]] static std::string syncTimestampKey(SyncKind kind);
  [[nodiscard]] static std::string privateTimestampKey(SyncKind kind);
  [[nodiscard]] static std::string groupTimestampKey(SyncKind kind);

  // What the other services do when the sub-account or the mode changes. Each may be
  // left empty (then that step is skipped); the start-up wiring sets them.
  struct Hooks {
    std::function<void()> reloadSubAccount;  // the data services show the new current sub-account
    std::function<void()> requestFullSync;   // sync data, events and notes now
    // Ends the sync requests of the mode being left, before its timestamps are parked.
    std::function<void()> cancelSync;
    std::function<void()> clearConfigTs;     // forget the per-key configuration timestamps
    std::function<void()> reloadUserData;    // the data services reload for the new mode
    // Closes the notification socket and calls `closed` once it is closed.
    std::function<void(std::function<void()> closed)> closeWs;
    std::function<void()> openWs;
    // Marks the events of a deleted sub-account deleted.
    std::function<void(std::int64_t subAccount)> deleteEventsBySubAccount;
    // Syncs the events now, with the sync tip shown.
    std::function<void()> syncEventsWithTip;
  };
  void setHooks(Hooks hooks) { hooks_ = std::move(hooks); }

  // The current sub-account: the cached id, else "current_sub_account", else 0. The
  // setter caches, writes the key and notifies listeners.
  [[nodiscard]] std::int64_t currentSubAccount();
  void setCurrentSubAccount(std::int64_t id);

  // True: private mode; false: group mode (meaningful for "sub_share" users only).
  [[nodiscard]] bool showPrivateAccount() const;

  // Loads the in-memory list from "sub_account_list" when that holds a non-empty list.
  void initSubAccountService();
  // Sign-out: list, current sub-account, mode, both parked lists and the eight parked
  // timestamps are reset.
  void uninitSubAccountService();

  [[nodiscard]] const std::vector<SubAccount>& subAccounts() const { return list_; }
  [[nodiscard]] bool isSubAccountExist(std::int64_t id) const;
  [[nodiscard]] std::optional<SubAccount> getSubAccount(std::int64_t id) const;
  [[nodiscard]] bool isCurrentSubReadonly();
  // The ids of the in-memory list in order, in decimal, joined by ",".
  [[nodiscard]] std::string getSubAccountIds() const;
  [[nodiscard]] std::vector<SubAccount> getSubPrivateList() const;
  [[nodiscard]] std::vector<SubAccount> getSubGroupList() const;

  // The entry the home window's header shows: for a "sub_share" user with an empty
  // list a placeholder {0, "Personal Account" or the group's name by mode}; for any
  // other user with fewer than two entries none; otherwise the current one.
  [[nodiscard]] std::optional<SubAccount> getHomeSubAccount();

  // The list the service reported (the payload's "list" member). An absent or empty
  // list changes nothing. When the current sub-account is not in the new list it goes
  // back to 0, or, when it is 0, to the first listed one. With `needSync` and a longer
  // list than before, the sync
  // timestamps are reset and a full sync is asked for.
  void applySubAccountList(const nlohmann::json& list, bool needSync = false);

  // Switches a shared-group member between private (true) and group mode, parking
  // the list and sync timestamps of the mode left and restoring those of the mode
  // entered, with `subAccount` as the new current one. Nothing happens when the mode
  // is already `showPrivate`.
  void setShowPrivateAccount(bool showPrivate, std::int64_t subAccount);

  // Requests to the account host, with the sync cookie of the mode in use. Each `done`
  // runs once its call finished, whatever the outcome. A reply that arrives after the
  // account generation moved on (sign-out, another account, a mode switch) changes no
  // state: the list stays, no events are deleted.
  // The list refresh above from the reply's "list"; failures only log. Signed out it asks
  // nothing and runs `done` at once.
  void requestSubAccountList(bool needSync = false, std::function<void()> done = nullptr);
  // Asks for the list again after a request that did not bring it, with the sync any of
  // the unanswered asks wanted. The list is owed a fetch (OwedSync) until one brings it.
  void retrySubAccountList() { requestSubAccountList(listNeedSync_); }
  // Create, rename, delete: a success toast, or the request error toast with the
  // operation's tag. The list itself changes only when the configuration sync reports
  // it. A delete also marks the sub-account's events deleted and syncs the events.
  void createSubAccount(const std::string& name, std::function<void()> done = nullptr);
  void changeSubAccountName(std::int64_t id, const std::string& name, std::function<void()> done = nullptr);
  void deleteSubAccount(std::int64_t id, std::function<void()> done = nullptr);

  // Accessors of the stored keys (texts empty, integers 0 when absent).
  [[nodiscard]] std::string subAccountListText() const;
  void setSubAccountListText(const std::string& text);
  [[nodiscard]] std::string privateSubAccountText() const;
  void setPrivateSubAccountText(const std::string& text);
  [[nodiscard]] std::string groupSubAccountText() const;
  void setGroupSubAccountText(const std::string& text);
  void setShowPrivateAccountFlag(bool showPrivate);
  [[nodiscard]] std::int64_t importSubAccount() const;
  void setImportSubAccount(std::int64_t id);
  [[nodiscard]] std::int64_t lastPrivateTimestamp(SyncKind kind) const;
  void setLastPrivateTimestamp(SyncKind kind, std::int64_t ts);
  [[nodiscard]] std::int64_t lastGroupTimestamp(SyncKind kind) const;
  void setLastGroupTimestamp(SyncKind kind, std::int64_t ts);

 protected:
  void onInit() override { initSubAccountService(); }

 private:
  [[nodiscard]] bool isShareUser() const;
  // The generation of the account requests now speak for (0 without AuthService).
  [[nodiscard]] static std::uint64_t generationNow();
  // A PUT or DELETE that only toasts its outcome; `onSuccess` runs for the current
  // generation only.
  void sendChange(const std::string& operation, RequestType requestType, const std::string& path,
                  const std::string& successText, std::function<void()> onSuccess, std::function<void()> done);

  std::vector<SubAccount> list_;
  std::optional<std::int64_t> currentId_;
  Hooks hooks_;
  bool listNeedSync_ = false;  // an ask not yet answered with a list wanted the sync after it
};

}  // namespace moravin
