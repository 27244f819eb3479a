// One of our cookies in the desktop's secret storage, under a fixed name and for one
// owner at a time, with what the storage holds for it when known: storing the cookie it
// holds already spares the keyring a round trip. UI thread only.
#pragma once

#include <optional>
#include <string>

namespace moravin {

class SecretStore;

class KeptCookie final {
 public:
  // `secrets` outlives this.
  KeptCookie(SecretStore& secrets, std::string name) : secrets_(secrets), name_(std::move(name)) {}

  // Stores `cookie` for `owner`; an empty cookie removes the stored one. Another owner's
  // cookie is removed first, even when the keyring failed before.
  void keep(const std::string& owner, const std::string& cookie);
  // The cookie stored for `owner` (empty when none): another owner's is never returned.
  [[nodiscard]] std::string lookup(const std::string& owner);

 private:
  struct Held {
    std::string owner;
    std::string cookie;
  };
  SecretStore& secrets_;
  std::string name_;
  std::optional<Held> held_;  // what the storage holds for us, when known
};

}  // namespace moravin
