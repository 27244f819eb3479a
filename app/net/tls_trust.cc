#include "net/tls_trust.h"

#include "utils/logger.h"

namespace moravin {
namespace {

// Marks a session that was given the test authority's database.
constexpr const char* kTestMark = "moravin-test-authority";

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
    g_object_set_data(session, kTestMark, GINT_TO_POINTER(1));
    return;
  }
  // A session that never had the test authority uses the system's store on its own,
  // reading it at its first TLS connection: reading it here held up every start by tens
  // of milliseconds before the window showed. One that had the test authority gets the
  // system's back explicitly (setting none would make every check fail).
  if (g_object_get_data(session, kTestMark) == nullptr) return;
  GTlsDatabase* system = g_tls_backend_get_default_database(g_tls_backend_get_default());
  if (system != nullptr) {
    g_object_set(session, "tls-database", system, nullptr);
    g_object_unref(system);
  }
  g_object_set_data(session, kTestMark, nullptr);
}

}  // namespace moravin
