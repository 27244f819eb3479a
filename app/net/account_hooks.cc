/*
 * Forwards to one process-wide set of hooks and tests each hook on its own, so a partly filled set
 * works and an unset hook gives the empty answer.
 */
#include "net/account_hooks.h"

namespace moravin {

namespace {
// Built at first use, so it is ready however early a caller comes.
AccountHooks::Hooks& hooks() {
  static AccountHooks::Hooks h;
  return h;
}
}  // namespace

// Replaces the whole set: a hook left empty in the new one does not keep its earlier function.
void AccountHooks::install(Hooks h) { hooks() = std::move(h); }
void AccountHooks::reset() { hooks() = {}; }

std::string AccountHooks::cookie() { return hooks().cookie ? hooks().cookie() : std::string(); }

std::optional<std::string> AccountHooks::cookieValue(std::string_view name) {
  return hooks().cookieValue ? hooks().cookieValue(name) : std::nullopt;
}

std::optional<std::string> AccountHooks::syncCookie() {
  return hooks().syncCookie ? hooks().syncCookie() : std::nullopt;
}

std::uint64_t AccountHooks::generation() { return hooks().generation ? hooks().generation() : 0; }

void AccountHooks::signOut() {
  if (hooks().signOut) hooks().signOut();
}

}  // namespace moravin
