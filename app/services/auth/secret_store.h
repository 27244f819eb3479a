// Keeps short secrets (the session cookies) in the desktop's Secret Service. When
// no service answers, a secret lives in memory for this run only (a warning is
// logged once) and is never written anywhere else. UI thread; calls block briefly.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace moravin {

class SecretStore final {
 public:
  SecretStore() = default;
  SecretStore(const SecretStore&) = delete;
  SecretStore& operator=(const SecretStore&) = delete;

  // Stores secret under name; an empty secret removes it. True when the Secret
  // Service holds it, false when it is kept in memory only.
  bool store(std::string_view name, std::string_view secret);
  // The secret stored under name; nothing when none was stored.
  [[nodiscard]] std::optional<std::string> lookup(std::string_view name);
  void remove(std::string_view name);

  // False once the Secret Service has failed during this run.
  [[nodiscard]] bool serviceAvailable() const { return serviceAvailable_; }

 private:
  void markUnavailable(const char* operation, const char* reason);

  bool serviceAvailable_ = true;
  std::map<std::string, std::string, std::less<>> memory_;  // used once the service failed
};

}  // namespace moravin
