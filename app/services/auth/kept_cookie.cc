#include "services/auth/kept_cookie.h"

#include "services/auth/secret_store.h"

namespace moravin {

void KeptCookie::keep(const std::string& owner, const std::string& cookie) {
  if (held_ && held_->owner == owner && held_->cookie == cookie) return;
  if (cookie.empty()) {
    secrets_.remove(name_);
  } else {
    if (held_ && held_->owner != owner && !held_->cookie.empty()) secrets_.remove(name_);
    secrets_.store(name_, owner, cookie);
  }
  held_ = Held{owner, cookie};
}

std::string KeptCookie::lookup(const std::string& owner) {
  std::string cookie = secrets_.lookup(name_, owner).value_or("");
  held_ = Held{owner, cookie};
  return cookie;
}

}  // namespace moravin
