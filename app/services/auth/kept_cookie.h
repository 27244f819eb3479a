// One of our cookies in the desktop's secret storage, under a fixed name and for one
// owner at a time, with what the storage holds for it when known: storing the cookie it
// holds already spares the keyring a round trip. The keyring answers later (see
// SecretStore); a look-up's answer never arrives after this object is gone. UI thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "framework/lifetime.h"

namespace moravin {

class SecretStore;

class KeptCookie final {
 public:
  // `secrets` outlives this.
  KeptCookie(SecretStore& secrets, std::string name) : secrets_(secrets), name_(std::move(name)) {}

  // Stores `cookie` for `owner`; an empty cookie removes the stored one. Another owner's
  // cookie is removed first, even when the keyring failed before. Returns at once: the
  // store's calls run in the order asked.
  void keep(const std::string& owner, const std::string& cookie);
  // Hands `found` the cookie stored for `owner` (empty when none): another owner's is
  // never returned.
  void lookup(const std::string& owner, std::function<void(std::string cookie)> found);

 private:
  struct Held {
    std::string owner;
    std::string cookie;
  };
  SecretStore& secrets_;
  std::string name_;
  std::optional<Held> held_;  // what the storage holds for us, when known
  std::uint64_t keeps_ = 0;   // a look-up answered after a newer keep() tells nothing new
  Lifetime lifetime_;
};

}  // namespace moravin
