/*
 * Puts one named cookie into the secret storage and reads it back, remembering the last known
 * owner and value so that an unchanged cookie costs no keyring call.
 */
#include "services/auth/kept_cookie.h"

#include "services/auth/secret_store.h"

namespace moravin {

void KeptCookie::keep(const std::string& owner, const std::string& cookie) {
  if (held_ && held_->owner == owner && held_->cookie == cookie) return;
  if (cookie.empty()) {
    secrets_.remove(name_);
  } else {
    // store() skips the keyring once it is marked unavailable, but remove() still tries it and
    // records the removal as owed.
    if (held_ && held_->owner != owner && !held_->cookie.empty()) secrets_.remove(name_);
    secrets_.store(name_, owner, cookie);
  }
  held_ = Held{owner, cookie};
  ++keeps_;
}

void KeptCookie::lookup(const std::string& owner, std::function<void(std::string cookie)> found) {
  const std::uint64_t askedAfter = keeps_;
  secrets_.lookup(name_, owner,
                  lifetime_.wrap<std::optional<std::string>>(
                      [this, owner, askedAfter, found = std::move(found)](std::optional<std::string> secret) {
                        std::string cookie = secret.value_or("");
                        // A keep() since the question makes this answer older than held_, so it is
                        // not recorded, though `found` still gets it.
                        if (keeps_ == askedAfter) held_ = Held{owner, cookie};
                        if (found) found(std::move(cookie));
                      }));
}

}  // namespace moravin
