// The device tokens of e-mail sign-ins, kept in the desktop's secret storage, one per
// address. The service hands one to a device at a successful password sign-in; the
// device sends it back with its next sign-in to that address, and the service then
// counts that device's failures on their own, so other people's wrong guesses for the
// address never make it wait. A token is no credential (it signs nobody in), yet it is
// never written to the key-value store or the log. A sign-out keeps it: a device that
// signed in before stays one.
//
// Each address has its own item, named after a digest of the address folded to ASCII
// lower case, with that digest as its owner: the keyring keeps one secret per name, so a
// second address's token never replaces the first's, and the address itself is not
// written into the keyring's attributes. The keyring answers later (see SecretStore,
// whose bound also bounds a look-up); an answer never arrives after this object is gone.
// UI thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>

#include "framework/lifetime.h"

namespace moravin {

class SecretStore;

class DeviceTokens final {
 public:
  // Longest token kept: the service's are 32 characters.
  static constexpr std::size_t kMaxToken = 256;

  // `secrets` outlives this.
  explicit DeviceTokens(SecretStore& secrets) : secrets_(secrets) {}

  // Hands `found` the token kept for `email` (empty when none, or when the keyring had no
  // answer).
  void lookup(const std::string& email, std::function<void(std::string token)> found);
  // Keeps `token` for `email`; an empty token, or one longer than kMaxToken, is not kept.
  void keep(const std::string& email, const std::string& token);

  // The secret's name for `email`.
  [[nodiscard]] static std::string secretName(const std::string& email);

 private:
  SecretStore& secrets_;
  std::map<std::string, std::string> held_;  // by name: what the storage holds, when known
  std::uint64_t keeps_ = 0;
  Lifetime lifetime_;
};

}  // namespace moravin
