// The per-account configuration values the cloud service keeps beside the records,
// each with its own server timestamp: fetched when the server pushes a newer
// configuration timestamp, applied key by key when newer than the one kept for that
// key; and the upload of the one value set on this device, the automatic task delay.
// Permanent service; UI thread only.
#pragma once

#include <giomm/cancellable.h>
#include <nlohmann/json.hpp>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "framework/controller.h"
#include "framework/registry.h"
#include "services/sync/sync_account_state.h"

namespace moravin {

class SyncConfigService : public Controller, public Registered<SyncConfigService> {
 public:
  static constexpr const char* kLastSyncConfigTimestamp = "last_sync_config_timestamp";
  static constexpr const char* kTaskAutoDelay = "task_auto_delay";

  // What an applied value sets off in services that sit beside this one. Each may be
  // empty (that effect is then skipped); start-up fills them.
  struct Hooks {
    std::function<void()> updateUserInfo;                  // "user_info"
    std::function<void(bool needSync)> requestSubAccountList;  // "user_sub_account", "group_sub_info"
  };

  SyncConfigService() = default;
  void setHooks(Hooks hooks) { hooks_ = std::move(hooks); }

  // Fetches the configuration and applies every value newer than its key's timestamp;
  // `timestamp` is the pushed configuration timestamp. A push during a request is
  // remembered and fetched once that request has ended.
  void syncConfig(std::int64_t timestamp);
  [[nodiscard]] bool syncing() const { return syncing_; }

  // Uploads the automatic task delay ("true" or "false") with the account's own cookie.
  // A failed upload is sent again, with the latest value, when the network comes back.
  virtual void uploadConfig(const std::string& value);
  // Sends the value a failed upload still owes, when it is owed for the signed-in
  // account (the network or the notification socket came back).
  void retryUpload();
  [[nodiscard]] bool uploading() const { return uploading_; }
  // The settings are owed a run (OwedSync) after a fetch or an upload that failed: sends
  // the value still owed and fetches the configuration again, for the highest timestamp
  // pushed and not yet fetched.
  void syncOwed();

  // Cancels the configuration request and forgets a remembered push: the account or
  // mode changed. A reply that still arrives is ignored.
  void cancelRequests();

  // "last_sync_config_timestamp".
  [[nodiscard]] static std::int64_t lastSyncConfigTs();
  static void setLastSyncConfigTs(std::int64_t timestamp);
  // "scfg_" + key + "_timestamp".
  [[nodiscard]] static std::int64_t getLastConfigKeyTs(const std::string& key);
  static void setLastConfigKeyTs(const std::string& key, std::int64_t timestamp);
  // Zero for the per-key timestamps that a new account or mode must fetch again: all
  // but "user_avatar" and "sub_pub_wechat".
  static void clearConfigTs();

  // Applies one reply payload for a push of `timestamp` (public for tests of the table).
  void applyConfig(const nlohmann::json& payload, std::int64_t timestamp);

 protected:
  void onInit() override;

 private:
  void sendUpload();
  void finishRequest();

  Hooks hooks_;
  bool syncing_ = false;
  Glib::RefPtr<Gio::Cancellable> request_;     // the configuration request in flight
  std::optional<std::int64_t> pendingPush_;     // pushed during that request
  std::optional<std::string> pendingUpload_;    // the value a failed upload still owes
  std::optional<std::string> uploadCookie_;     // the account it is owed for
  bool uploading_ = false;
  std::int64_t owedPush_ = 0;  // the highest timestamp pushed whose fetch has not gone well
};

}  // namespace moravin
