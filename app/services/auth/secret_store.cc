#include "services/auth/secret_store.h"

#include <libsecret/secret.h>

#include <glibmm/main.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

#include "storage/shared_pref/shared_pref.h"
#include "utils/log_redact.h"
#include "utils/log_topic.h"
#include "utils/logger.h"

namespace moravin {
namespace {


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

struct ErrorFree {
  void operator()(GError* e) const { g_error_free(e); }
};
using ErrorPtr = std::unique_ptr<GError, ErrorFree>;

std::string failureText(const GAsyncResult* result, const GError* error) {
  if (result == nullptr) return "no answer in time";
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

// One libsecret call in flight. It lives on the heap until its completion arrives: a call
// that timed out (or whose store was destroyed) is detached, and its late completion then
// only frees it. A keyring that never answers leaves it behind, a few bytes.
struct SecretStore::Request {
  SecretStore* store = nullptr;  // null once detached
  GCancellable* cancellable = nullptr;
  sigc::connection bound;
  Answered answered;
};

SecretStore::SecretStore(std::chrono::milliseconds wait) : wait_(wait) {}

SecretStore::~SecretStore() {
  if (inFlight_ != nullptr) {
    inFlight_->store = nullptr;
    inFlight_->answered = nullptr;
    inFlight_->bound.disconnect();
    g_cancellable_cancel(inFlight_->cancellable);
  }
}

void SecretStore::enqueue(std::function<void()> operation) {
  queue_.push_back(std::move(operation));
  runQueue();
}

void SecretStore::runQueue() {
  if (draining_) return;  // the loop below picks it up
  draining_ = true;
  while (!running_ && !queue_.empty()) {
    std::function<void()> operation = std::move(queue_.front());
    queue_.pop_front();
    running_ = true;
    operation();  // may finish at once (memory only) or on a later main-loop turn
  }
  draining_ = false;
  // End-to-end runs wait for this line: a keyring that asks for a password shows its own
  // prompt, which holds the pointer and the keys until it is answered or given up.
  if (!busy()) Logger::debug(log_topic::kAuth, "keyring calls answered");
}

void SecretStore::finish(std::function<void()> report) {
  running_ = false;
  if (report) report();
  runQueue();
}

void SecretStore::request(const Start& start, Answered answered) {
  auto* call = new Request{this, g_cancellable_new(), {}, std::move(answered)};
  inFlight_ = call;
  call->bound = Glib::signal_timeout().connect(
      [call] {
        // Cancelling lets libsecret give up its D-Bus call; whatever it reports later
        // is ignored: the operation goes on as if the keyring had failed.
        g_cancellable_cancel(call->cancellable);
        call->store->settle(call, nullptr);
        return false;
      },
      static_cast<unsigned>(wait_.count()));
  start(call->cancellable, &SecretStore::requestCompleted, call);
}

void SecretStore::requestCompleted(GObject*, GAsyncResult* result, gpointer data) {
  auto* call = static_cast<Request*>(data);
  if (call->store != nullptr) {
    call->bound.disconnect();
    call->store->settle(call, result);
  }
  g_object_unref(call->cancellable);
  delete call;
}

void SecretStore::settle(Request* call, GAsyncResult* result) {
  inFlight_ = nullptr;
  call->store = nullptr;
  Answered answered = std::move(call->answered);
  call->answered = nullptr;
  answered(result);
}

void SecretStore::markUnavailable(const char* operation, const std::string& reason) {
  if (serviceAvailable_) {
    // The service's own message is outside text: masked like any other before logging.
    Logger::warning(log_topic::kAuth, "Secret Service unavailable ({}: {}): sign-in cookies are kept in memory for this run only",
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
  // A removal still queued owes the name whatever an earlier operation cleared.
  if (!pending && queuedRemovals_.contains(name)) return;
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

std::optional<std::string> SecretStore::fromMemory(const std::string& name, const std::string& owner) const {
  const auto it = memory_.find(name);
  if (it == memory_.end() || it->second.owner != owner) return std::nullopt;
  return it->second.secret;
}

void SecretStore::clearKeyring(const std::string& name, std::function<void(bool cleared)> then) {
  request(
      [name](GCancellable* c, GAsyncReadyCallback done, gpointer data) {
        secret_password_clear(cookieSchema(), c, done, data, "name", name.c_str(), nullptr);
      },
      [this, then = std::move(then)](GAsyncResult* result) {
        GError* raw = nullptr;
        if (result != nullptr) secret_password_clear_finish(result, &raw);
        ErrorPtr error(raw);
        if (result == nullptr || error) {
          markUnavailable("remove", failureText(result, error.get()));
          then(false);
          return;
        }
        then(true);
      });
}

void SecretStore::remove(std::string_view name, Done done) {
  const std::string key(name);
  // Owed from now on: a run that ends before the keyring answered finishes it next time.
  QueuedRemoval& queued = queuedRemovals_[key];
  if (queued.count++ == 0) queued.markedAhead = !isPending(key);
  setPending(key, true);
  enqueue([this, key, done = std::move(done)] {
    if (--queuedRemovals_[key].count == 0) queuedRemovals_.erase(key);
    memory_.erase(key);
    // Tried even after earlier failures: a cookie left behind would outlive its sign-out.
    clearKeyring(key, [this, key, done](bool cleared) {
      if (cleared) {
        setPending(key, false);
      } else {
        Logger::warning(log_topic::kAuth, "the keyring still holds \"{}\"; it is cleared before its next use", key);
      }
      finish([done, cleared] {
        if (done) done(cleared);
      });
    });
  });
}

void SecretStore::clearOwed(std::vector<std::string> names, std::size_t next, std::function<void()> then) {
  if (next >= names.size()) {
    then();
    return;
  }
  const std::string name = names[next];
  clearKeyring(name, [this, names = std::move(names), next, then = std::move(then), name](bool cleared) mutable {
    if (cleared) {
      setPending(name, false);
      Logger::info(log_topic::kAuth, "an owed removal of \"{}\" from the keyring was done", name);
    }
    clearOwed(std::move(names), next + 1, std::move(then));
  });
}

void SecretStore::finishPendingRemovals(std::function<void()> done) {
  enqueue([this, done = std::move(done)] {
    clearOwed(pendingNames(), 0, [this, done] { finish(done); });
  });
}

void SecretStore::store(std::string_view name, std::string_view owner, std::string_view secret, Done done) {
  if (secret.empty()) {
    remove(name, std::move(done));
    return;
  }
  enqueue([this, key = std::string(name), owner = std::string(owner), secret = std::string(secret),
           done = std::move(done)] {
    memory_.erase(key);
    auto keepInMemory = [this, key, owner, secret, done] {
      memory_.insert_or_assign(key, Kept{owner, secret});
      finish([done] {
        if (done) done(false);
      });
    };
    if (!serviceAvailable_) {
      keepInMemory();
      return;
    }
    // One item per name: the previous owner's goes first.
    clearKeyring(key, [this, key, owner, secret, done, keepInMemory](bool cleared) {
      if (!cleared) {
        setPending(key, true);
        keepInMemory();
        return;
      }
      setPending(key, false);
      request(
          [key, owner, secret](GCancellable* c, GAsyncReadyCallback ready, gpointer data) {
            const std::string label = "Moravin " + key;
            secret_password_store(cookieSchema(), SECRET_COLLECTION_DEFAULT, label.c_str(), secret.c_str(), c, ready,
                                  data, "name", key.c_str(), "owner", owner.c_str(), nullptr);
          },
          [this, key, done, keepInMemory](GAsyncResult* result) {
            GError* raw = nullptr;
            const bool stored = result != nullptr && secret_password_store_finish(result, &raw);
            ErrorPtr error(raw);
            if (stored) {
              finish([done] {
                if (done) done(true);
              });
              return;
            }
            markUnavailable("store", failureText(result, error.get()));
            // A store that timed out may still land: owe its removal.
            setPending(key, true);
            keepInMemory();
          });
    });
  });
}

void SecretStore::lookup(std::string_view name, std::string_view owner, Found found) {
  enqueue([this, key = std::string(name), owner = std::string(owner), found = std::move(found)] {
    auto answer = [this, key, owner, found] {
      std::optional<std::string> secret = fromMemory(key, owner);
      finish([found, secret = std::move(secret)] {
        if (found) found(secret);
      });
    };
    const auto queued = queuedRemovals_.find(key);
    const bool owed = isPending(key) && (queued == queuedRemovals_.end() || !queued->second.markedAhead);
    if (owed) {
      // What the keyring holds under this name was meant to be gone.
      clearKeyring(key, [this, key, answer](bool cleared) {
        if (cleared) {
          setPending(key, false);
          Logger::info(log_topic::kAuth, "an owed removal of \"{}\" from the keyring was done", key);
        }
        answer();
      });
      return;
    }
    if (!serviceAvailable_) {
      answer();
      return;
    }
    request(
        [key, owner](GCancellable* c, GAsyncReadyCallback ready, gpointer data) {
          secret_password_lookup(cookieSchema(), c, ready, data, "name", key.c_str(), "owner", owner.c_str(), nullptr);
        },
        [this, found, answer](GAsyncResult* result) {
          GError* raw = nullptr;
          gchar* value = result != nullptr ? secret_password_lookup_finish(result, &raw) : nullptr;
          ErrorPtr error(raw);
          if (result != nullptr && !error) {
            if (value == nullptr) {
              answer();
              return;
            }
            std::string secret(value);
            secret_password_free(value);
            finish([found, secret = std::move(secret)] {
              if (found) found(secret);
            });
            return;
          }
          if (value != nullptr) secret_password_free(value);
          markUnavailable("lookup", failureText(result, error.get()));
          answer();
        });
  });
}

}  // namespace moravin
