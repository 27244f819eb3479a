#include "services/auth/device_tokens.h"

#include <glib.h>

#include <optional>

#include "services/auth/secret_store.h"

namespace moravin {
namespace {

// A digest of the address as the service compares addresses: in ASCII lower case.
std::string addressDigest(const std::string& email) {
  gchar* lower = g_ascii_strdown(email.data(), static_cast<gssize>(email.size()));
  gchar* hex = g_compute_checksum_for_string(G_CHECKSUM_SHA256, lower, -1);
  std::string out(hex);
  g_free(hex);
  g_free(lower);
  return out;
}

}  // namespace

std::string DeviceTokens::secretName(const std::string& email) { return "device_token." + addressDigest(email); }

void DeviceTokens::lookup(const std::string& email, std::function<void(std::string token)> found) {
  const std::string name = secretName(email);
  const std::uint64_t askedAfter = keeps_;
  secrets_.lookup(name, addressDigest(email),
                  lifetime_.wrap<std::optional<std::string>>(
                      [this, name, askedAfter, found = std::move(found)](std::optional<std::string> secret) {
                        std::string token = secret.value_or("");
                        if (token.size() > kMaxToken) token.clear();
                        // An answer to a look-up asked before a keep() tells nothing new.
                        if (!token.empty() && keeps_ == askedAfter) held_[name] = token;
                        if (found) found(std::move(token));
                      }));
}

void DeviceTokens::keep(const std::string& email, const std::string& token) {
  if (token.empty() || token.size() > kMaxToken) return;
  const std::string name = secretName(email);
  // The same token again (every sign-in that brought it) spares the keyring a round trip.
  if (const auto it = held_.find(name); it != held_.end() && it->second == token) return;
  secrets_.store(name, addressDigest(email), token);
  held_[name] = token;
  ++keeps_;
}

}  // namespace moravin
