// Which certificate authorities the HTTP and WebSocket clients trust. By default the
// system's trust store, through the TLS backend. Tests of the https/wss paths run a
// local server whose certificate a test authority signed: setTestAuthority() makes
// both clients trust exactly that authority instead. Verification stays on either
// way: nothing here accepts a certificate that does not chain to a trusted authority.
// There is deliberately no environment variable or stored setting for it; only code
// that links the clients can call it. UI thread.
#pragma once

#include <gio/gio.h>

#include <string>

namespace moravin {

class TlsTrust final {
 public:
  TlsTrust() = delete;

  // Trusts only the authorities in the PEM file `caFile` from now on (for connections
  // made after the clients' next apply()). False with `error` when the
  // file holds no readable certificate; the previous setting stays then.
  static bool setTestAuthority(const std::string& caFile, std::string* error = nullptr);
  // Back to the system's trust store.
  static void clearTestAuthority();

  // The database to put into a new session's "tls-database"; null for the system's.
  [[nodiscard]] static GTlsDatabase* database();
  // Gives `session` the test authority's database when one is set, else the system's
  // (which a session that never had the test authority loads itself when first needed).
  static void apply(GObject* session);
};

}  // namespace moravin
