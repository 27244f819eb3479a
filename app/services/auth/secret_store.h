// Keeps short secrets (the session cookies) in the desktop's Secret Service, each under
// a name and bound to its owner (the user or group it belongs to): a look-up answers
// only for the owner asked for, so one account never speaks with another's cookie.
// Every keyring call is asynchronous with a bounded wait (an unlock prompt or a hung
// service cannot freeze the program); a call that fails or times out makes this run
// keep secrets in memory only (a warning is logged once), never anywhere else. Removal
// always tries the keyring, even after failures; when it still fails, the name is
// remembered in the key-value store and cleared before its next look-up, in this run
// or a later one. UI thread.
#pragma once

#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace moravin {

class SecretStore final {
 public:
  // Key of the names whose removal from the keyring is still owed.
  static constexpr const char* kPendingClearKey = "secret_clear_pending";
  static constexpr std::chrono::milliseconds kDefaultWait{5000};

  explicit SecretStore(std::chrono::milliseconds wait = kDefaultWait);
  SecretStore(const SecretStore&) = delete;
  SecretStore& operator=(const SecretStore&) = delete;

  // Stores `secret` under `name` for `owner`, replacing whatever the name held (for
  // any owner); an empty secret removes it. True when the Secret Service holds it,
  // false when it is kept in memory only.
  bool store(std::string_view name, std::string_view owner, std::string_view secret);
  // The secret stored under `name` for `owner`; nothing when none was stored for that
  // owner, or when an owed removal of the name cannot be done first.
  [[nodiscard]] std::optional<std::string> lookup(std::string_view name, std::string_view owner);
  // Removes the name's secret of every owner. True when the keyring holds none any
  // more; false when it could not be asked (the removal is then owed, see above).
  bool remove(std::string_view name);

  // Does the removals still owed (start-up runs it before its first look-up).
  void finishPendingRemovals();

  // False once the Secret Service has failed or timed out during this run.
  [[nodiscard]] bool serviceAvailable() const { return serviceAvailable_; }

 private:
  struct Kept {
    std::string owner;
    std::string secret;
  };
  void markUnavailable(const char* operation, const std::string& reason);
  // Clears the name in the keyring; true on success. Any failure is logged.
  bool clearKeyring(const std::string& name);
  void setPending(const std::string& name, bool pending);
  [[nodiscard]] bool isPending(const std::string& name) const;

  std::chrono::milliseconds wait_;
  bool serviceAvailable_ = true;
  std::map<std::string, Kept, std::less<>> memory_;  // used once the service failed
};

}  // namespace moravin
