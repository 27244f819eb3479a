#include "services/auth/secret_store.h"

#include <libsecret/secret.h>

#include <memory>

#include "utils/log_redact.h"
#include "utils/logger.h"

namespace moravin {
namespace {

const SecretSchema* cookieSchema() {
  static const SecretSchema schema = {
      "org.moravin.Moravin.Secret",
      SECRET_SCHEMA_NONE,
      {{"name", SECRET_SCHEMA_ATTRIBUTE_STRING}, {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING}},
      0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
  return &schema;
}

using ErrorPtr = std::unique_ptr<GError, decltype(&g_error_free)>;

}  // namespace

void SecretStore::markUnavailable(const char* operation, const char* reason) {
  if (serviceAvailable_) {
    // The service's own message is outside text: masked like any other before logging.
    Logger::warning("auth", "Secret Service unavailable ({}: {}): sign-in cookies are kept in memory for this run only",
                    operation, LogRedact::text(reason ? reason : "unknown error"));
  }
  serviceAvailable_ = false;
}

bool SecretStore::store(std::string_view name, std::string_view secret) {
  if (secret.empty()) {
    remove(name);
    return serviceAvailable_;
  }
  const std::string key(name);
  if (serviceAvailable_) {
    const std::string label = "Moravin " + key;
    const std::string value(secret);
    GError* raw = nullptr;
    const gboolean stored = secret_password_store_sync(cookieSchema(), SECRET_COLLECTION_DEFAULT,
                                                       label.c_str(), value.c_str(), nullptr, &raw,
                                                       "name", key.c_str(), nullptr);
    ErrorPtr error(raw, &g_error_free);
    if (stored) return true;
    markUnavailable("store", error ? error->message : nullptr);
  }
  memory_.insert_or_assign(key, std::string(secret));
  return false;
}

std::optional<std::string> SecretStore::lookup(std::string_view name) {
  const std::string key(name);
  if (serviceAvailable_) {
    GError* raw = nullptr;
    gchar* value = secret_password_lookup_sync(cookieSchema(), nullptr, &raw, "name", key.c_str(), nullptr);
    ErrorPtr error(raw, &g_error_free);
    if (!error) {
      if (!value) return std::nullopt;
      std::string out(value);
      secret_password_free(value);
      return out;
    }
    markUnavailable("lookup", error->message);
  }
  const auto it = memory_.find(key);
  return it != memory_.end() ? std::optional<std::string>(it->second) : std::nullopt;
}

void SecretStore::remove(std::string_view name) {
  const std::string key(name);
  memory_.erase(key);
  if (!serviceAvailable_) return;
  GError* raw = nullptr;
  secret_password_clear_sync(cookieSchema(), nullptr, &raw, "name", key.c_str(), nullptr);
  ErrorPtr error(raw, &g_error_free);
  if (error) markUnavailable("remove", error->message);
}

}  // namespace moravin
