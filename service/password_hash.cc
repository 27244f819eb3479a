/*
 * Wraps libsodium for password hashes, keyed and plain digests, and random text. Every method goes
 * through ready() first, so no caller has to start the library; hash() and verify() turn a failed
 * start into no result and no match. The text hash() returns carries its own salt and limits, so
 * verify() needs no cost and older hashes still match after the cost changes.
 */
#include "service/password_hash.h"

#include <sodium.h>

#include <cstdio>
#include <vector>

namespace moravin::service {
namespace {

bool ready() {
  // The static is initialised once, even when several threads arrive together; sodium_init()
  // returns 1 if already started, so only a negative result is a failure.
  static const bool started = sodium_init() >= 0;
  return started;
}

}  // namespace

std::optional<std::string> PasswordHash::hash(const std::string& password, Cost cost) {
  if (!ready()) return std::nullopt;
  char out[crypto_pwhash_STRBYTES];
  const auto ops = cost == Cost::interactive ? crypto_pwhash_OPSLIMIT_INTERACTIVE : crypto_pwhash_OPSLIMIT_MIN;
  const auto mem = cost == Cost::interactive ? crypto_pwhash_MEMLIMIT_INTERACTIVE : crypto_pwhash_MEMLIMIT_MIN;
  if (crypto_pwhash_str(out, password.data(), password.size(), ops, mem) != 0) return std::nullopt;
  return std::string(out);
}

bool PasswordHash::verify(const std::string& stored, const std::string& password) {
  // crypto_pwhash_STRBYTES counts the terminating null, so a text that long cannot come from
  // hash().
  if (!ready() || stored.empty() || stored.size() >= crypto_pwhash_STRBYTES) return false;
  return crypto_pwhash_str_verify(stored.c_str(), password.data(), password.size()) == 0;
}

std::string PasswordHash::randomHex(std::size_t bytes) {
  (void)ready();
  std::vector<unsigned char> raw(bytes);
  randombytes_buf(raw.data(), raw.size());
  std::string out;
  out.reserve(bytes * 2);
  char pair[3];
  for (unsigned char b : raw) {
    std::snprintf(pair, sizeof pair, "%02x", b);
    out += pair;
  }
  return out;
}

std::string PasswordHash::digest(const std::string& text) {
  (void)ready();
  unsigned char out[16];
  crypto_generichash(out, sizeof out, reinterpret_cast<const unsigned char*>(text.data()), text.size(), nullptr, 0);
  return std::string(reinterpret_cast<const char*>(out), sizeof out);
}

std::string PasswordHash::hmacHex(const std::string& key, const std::string& message) {
  (void)ready();
  crypto_auth_hmacsha256_state state;
  unsigned char mac[crypto_auth_hmacsha256_BYTES];
  crypto_auth_hmacsha256_init(&state, reinterpret_cast<const unsigned char*>(key.data()), key.size());
  crypto_auth_hmacsha256_update(&state, reinterpret_cast<const unsigned char*>(message.data()), message.size());
  crypto_auth_hmacsha256_final(&state, mac);
  // The state is derived from the key, so it is wiped before the stack is reused.
  sodium_memzero(&state, sizeof state);
  char hex[sizeof mac * 2 + 1];
  sodium_bin2hex(hex, sizeof hex, mac, sizeof mac);
  return hex;
}

std::string PasswordHash::randomCode() {
  (void)ready();
  char digits[8];
  // Drawn evenly from 0 to 999999 and padded with zeros: 42 becomes 000042.
  std::snprintf(digits, sizeof digits, "%06u", static_cast<unsigned>(randombytes_uniform(1000000)));
  return digits;
}

}  // namespace moravin::service
