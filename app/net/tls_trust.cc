#include "net/tls_trust.h"

#include "utils/logger.h"

namespace moravin {
namespace {

GTlsDatabase*& testDatabase() {
  static GTlsDatabase* database = nullptr;
  return database;
}

}  // namespace

bool TlsTrust::setTestAuthority(const std::string& caFile, std::string* error) {
  GError* failure = nullptr;
  GTlsDatabase* database = g_tls_file_database_new(caFile.c_str(), &failure);
  if (database == nullptr) {
    if (error != nullptr) *error = failure != nullptr ? failure->message : "unreadable authority file";
    if (failure != nullptr) g_error_free(failure);
    return false;
  }
  clearTestAuthority();
  testDatabase() = database;
  Logger::warning("net", "TLS: trusting only the test authority {}", caFile);
  return true;
}

void TlsTrust::clearTestAuthority() {
  if (testDatabase() != nullptr) g_object_unref(testDatabase());
  testDatabase() = nullptr;
}

GTlsDatabase* TlsTrust::database() { return testDatabase(); }

void TlsTrust::apply(GObject* session) {
  if (testDatabase() != nullptr) {
    g_object_set(session, "tls-database", testDatabase(), nullptr);
    return;
  }
  // A long-lived session may have had the test authority before; give it the system's.
  GTlsDatabase* system = g_tls_backend_get_default_database(g_tls_backend_get_default());
  if (system != nullptr) {
    g_object_set(session, "tls-database", system, nullptr);
    g_object_unref(system);
  }
}

}  // namespace moravin
