#include "services/auth/secret_store.h"

#include <libsecret/secret.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

#include "storage/shared_pref/shared_pref.h"
#include "utils/log_redact.h"
#include "utils/logger.h"

namespace moravin {
namespace {

constexpr const char* kTopic = "auth";

const SecretSchema* cookieSchema() {
  static const SecretSchema schema = {
      "org.moravin.Moravin.Secret",
      SECRET_SCHEMA_NONE,
      {{"name", SECRET_SCHEMA_ATTRIBUTE_STRING},
       {"owner", SECRET_SCHEMA_ATTRIBUTE_STRING},
       {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING}},
      0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
  return &schema;
}

// The keyring's replies are delivered on a context of their own, iterated only while a
// call waits, so nothing else of the program runs inside a keyring call.
GMainContext* keyringContext() {
  static GMainContext* context = g_main_context_new();
  return context;
}

struct Outcome {
  GAsyncResult* result = nullptr;  // own reference; none when the call was given up
  bool timedOut = false;
};

// What a started call's completion writes into. It lives on the heap because a call whose
// cancelled completion never arrives in time is abandoned: its late completion then only
// frees what it was given.
struct PendingCall {
  GAsyncResult* result = nullptr;
  bool abandoned = false;
};

// How long a cancelled call may take to report its cancellation before it is abandoned.
constexpr guint kCancelGraceMs = 2000;

// Starts one asynchronous libsecret call and waits for it at most `wait`; past that the
// call is cancelled and its completion awaited a short grace more, then given up, so a
// keyring that never answers (or answers on another context) never holds the caller.
Outcome runBounded(std::chrono::milliseconds wait,
                   const std::function<void(GCancellable*, GAsyncReadyCallback, gpointer)>& start) {
  GMainContext* context = keyringContext();
  g_main_context_push_thread_default(context);
  GCancellable* cancellable = g_cancellable_new();
  auto* pending = new PendingCall;
  start(
      cancellable,
      [](GObject*, GAsyncResult* result, gpointer data) {
        auto* call = static_cast<PendingCall*>(data);
        if (call->abandoned) {
          delete call;
          return;
        }
        call->result = G_ASYNC_RESULT(g_object_ref(result));
      },
      pending);
  struct Timer {
    bool timedOut = false;
    bool gaveUp = false;
    GCancellable* cancellable;
  } timer{false, false, cancellable};
  GSource* bound = g_timeout_source_new(static_cast<guint>(wait.count()));
  g_source_set_callback(
      bound,
      [](gpointer data) {
        auto* t = static_cast<Timer*>(data);
        t->timedOut = true;
        g_cancellable_cancel(t->cancellable);
        return G_SOURCE_REMOVE;
      },
      &timer, nullptr);
  g_source_attach(bound, context);
  GSource* grace = g_timeout_source_new(static_cast<guint>(wait.count()) + kCancelGraceMs);
  g_source_set_callback(
      grace,
      [](gpointer data) {
        static_cast<Timer*>(data)->gaveUp = true;
        return G_SOURCE_REMOVE;
      },
      &timer, nullptr);
  g_source_attach(grace, context);
  while (pending->result == nullptr && !timer.gaveUp) g_main_context_iteration(context, TRUE);
  g_source_destroy(bound);
  g_source_unref(bound);
  g_source_destroy(grace);
  g_source_unref(grace);
  g_object_unref(cancellable);
  g_main_context_pop_thread_default(context);
  Outcome outcome;
  outcome.timedOut = timer.timedOut;
  if (pending->result != nullptr) {
    outcome.result = pending->result;
    delete pending;
  } else {
    outcome.timedOut = true;
    pending->abandoned = true;  // freed by its completion, if that ever comes
  }
  return outcome;
}

struct ErrorFree {
  void operator()(GError* e) const { g_error_free(e); }
};
using ErrorPtr = std::unique_ptr<GError, ErrorFree>;

std::string failureText(const Outcome& outcome, const GError* error) {
  if (outcome.timedOut) return "no answer in time";
  return error != nullptr ? error->message : "unknown error";
}

std::vector<std::string> pendingNames() {
  const std::string text = SharedPref::box().getOr<std::string>(SecretStore::kPendingClearKey, "");
  std::vector<std::string> names;
  std::string_view rest = text;
  while (!rest.empty()) {
    const std::size_t comma = rest.find(',');
    const std::string_view piece = rest.substr(0, comma);
    if (!piece.empty()) names.emplace_back(piece);
    if (comma == std::string_view::npos) break;
    rest.remove_prefix(comma + 1);
  }
  return names;
}

}  // namespace

SecretStore::SecretStore(std::chrono::milliseconds wait) : wait_(wait) {}

void SecretStore::markUnavailable(const char* operation, const std::string& reason) {
  if (serviceAvailable_) {
    // The service's own message is outside text: masked like any other before logging.
    Logger::warning(kTopic, "Secret Service unavailable ({}: {}): sign-in cookies are kept in memory for this run only",
                    operation, LogRedact::text(reason));
  }
  serviceAvailable_ = false;
  // The next call connects afresh (a restarted service knows nothing of the old one).
  secret_service_disconnect();
}

bool SecretStore::isPending(const std::string& name) const {
  const auto names = pendingNames();
  return std::find(names.begin(), names.end(), name) != names.end();
}

void SecretStore::setPending(const std::string& name, bool pending) {
  auto names = pendingNames();
  const bool present = std::find(names.begin(), names.end(), name) != names.end();
  if (pending == present) return;
  if (pending) {
    names.push_back(name);
  } else {
    std::erase(names, name);
  }
  std::string text;
  for (const auto& n : names) text += (text.empty() ? "" : ",") + n;
  if (text.empty()) {
    SharedPref::box().remove(kPendingClearKey);
  } else {
    SharedPref::box().write(kPendingClearKey, text);
  }
}

bool SecretStore::clearKeyring(const std::string& name) {
  const Outcome outcome = runBounded(wait_, [&](GCancellable* c, GAsyncReadyCallback done, gpointer data) {
    secret_password_clear(cookieSchema(), c, done, data, "name", name.c_str(), nullptr);
  });
  GError* raw = nullptr;
  if (outcome.result != nullptr) {
    secret_password_clear_finish(outcome.result, &raw);
    g_object_unref(outcome.result);
  }
  ErrorPtr error(raw);
  if (error || outcome.timedOut) {
    markUnavailable("remove", failureText(outcome, error.get()));
    return false;
  }
  return true;
}

bool SecretStore::remove(std::string_view name) {
  const std::string key(name);
  memory_.erase(key);
  // Tried even after earlier failures: a cookie left behind would outlive its sign-out.
  const bool cleared = clearKeyring(key);
  setPending(key, !cleared);
  if (!cleared) Logger::warning(kTopic, "the keyring still holds \"{}\"; it is cleared before its next use", key);
  return cleared;
}

void SecretStore::finishPendingRemovals() {
  for (const std::string& name : pendingNames()) {
    if (!clearKeyring(name)) continue;
    setPending(name, false);
    Logger::info(kTopic, "an owed removal of \"{}\" from the keyring was done", name);
  }
}

bool SecretStore::store(std::string_view name, std::string_view owner, std::string_view secret) {
  if (secret.empty()) {
    remove(name);
    return serviceAvailable_;
  }
  const std::string key(name);
  memory_.erase(key);
  if (serviceAvailable_) {
    // One item per name: the previous owner's goes first.
    const bool cleared = clearKeyring(key);
    setPending(key, !cleared);
    if (cleared) {
      const std::string label = "Moravin " + key;
      const std::string value(secret);
      const std::string ownerText(owner);
      const Outcome outcome = runBounded(wait_, [&](GCancellable* c, GAsyncReadyCallback done, gpointer data) {
        secret_password_store(cookieSchema(), SECRET_COLLECTION_DEFAULT, label.c_str(), value.c_str(), c, done, data,
                              "name", key.c_str(), "owner", ownerText.c_str(), nullptr);
      });
      GError* raw = nullptr;
      gboolean stored = FALSE;
      if (outcome.result != nullptr) {
        stored = secret_password_store_finish(outcome.result, &raw);
        g_object_unref(outcome.result);
      }
      ErrorPtr error(raw);
      if (stored && !outcome.timedOut) return true;
      markUnavailable("store", failureText(outcome, error.get()));
      // A store that timed out may still land: owe its removal.
      setPending(key, true);
    }
  }
  memory_.insert_or_assign(key, Kept{std::string(owner), std::string(secret)});
  return false;
}

std::optional<std::string> SecretStore::lookup(std::string_view name, std::string_view owner) {
  const std::string key(name);
  const auto fromMemory = [&]() -> std::optional<std::string> {
    const auto it = memory_.find(key);
    if (it == memory_.end() || it->second.owner != owner) return std::nullopt;
    return it->second.secret;
  };
  if (isPending(key)) {
    // What the keyring holds under this name was meant to be gone.
    if (!clearKeyring(key)) return fromMemory();
    setPending(key, false);
    Logger::info(kTopic, "an owed removal of \"{}\" from the keyring was done", key);
    return fromMemory();
  }
  if (serviceAvailable_) {
    const std::string ownerText(owner);
    const Outcome outcome = runBounded(wait_, [&](GCancellable* c, GAsyncReadyCallback done, gpointer data) {
      secret_password_lookup(cookieSchema(), c, done, data, "name", key.c_str(), "owner", ownerText.c_str(), nullptr);
    });
    GError* raw = nullptr;
    gchar* value = nullptr;
    if (outcome.result != nullptr) {
      value = secret_password_lookup_finish(outcome.result, &raw);
      g_object_unref(outcome.result);
    }
    ErrorPtr error(raw);
    if (!error && !outcome.timedOut) {
      if (value == nullptr) return fromMemory();
      std::string out(value);
      secret_password_free(value);
      return out;
    }
    if (value != nullptr) secret_password_free(value);
    markUnavailable("lookup", failureText(outcome, error.get()));
  }
  return fromMemory();
}

}  // namespace moravin
