#include "services/auth/secret_store.h"

#include <libsecret/secret.h>

#include <glibmm/main.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <vector>

#include "storage/shared_pref/shared_pref.h"
#include "utils/log_redact.h"
#include "utils/log_topic.h"
#include "utils/logger.h"

namespace moravin {
namespace {


// "installation" joined the key later: items stored before have only the first two.
const SecretSchema* cookieSchema() {
  static const SecretSchema schema = {
      "org.moravin.Moravin.Secret",
      SECRET_SCHEMA_NONE,
      {{"name", SECRET_SCHEMA_ATTRIBUTE_STRING},
       {"owner", SECRET_SCHEMA_ATTRIBUTE_STRING},
       {"installation", SECRET_SCHEMA_ATTRIBUTE_STRING},
       {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING}},
      0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
  return &schema;
}

constexpr const char* kStoreKey = "moravin-secret-store";

// Our proxy of the Secret Service: libsecret's own, which also tells the store that owns
// it when the keyring shows its password prompt (an unlock, or the creation of the first
// collection), so that the call is not given up while a person answers it.
struct MoravinSecretService {
  SecretService parent;
};
struct MoravinSecretServiceClass {
  SecretServiceClass parent;
};

G_DEFINE_TYPE(MoravinSecretService, moravin_secret_service, SECRET_TYPE_SERVICE)

void moravinPromptAsync(SecretService* self, SecretPrompt* prompt, const GVariantType* returnType,
                        GCancellable* cancellable, GAsyncReadyCallback callback, gpointer data) {
  if (auto* store = static_cast<SecretStore*>(g_object_get_data(G_OBJECT(self), kStoreKey))) store->onPromptShown();
  SECRET_SERVICE_CLASS(moravin_secret_service_parent_class)
      ->prompt_async(self, prompt, returnType, cancellable, callback, data);
}

void moravin_secret_service_init(MoravinSecretService*) {}

void moravin_secret_service_class_init(MoravinSecretServiceClass* klass) {
  SECRET_SERVICE_CLASS(klass)->prompt_async = moravinPromptAsync;
}

struct HashFree {
  void operator()(GHashTable* t) const { g_hash_table_unref(t); }
};
using AttributesPtr = std::unique_ptr<GHashTable, HashFree>;

AttributesPtr attributes(std::initializer_list<std::pair<const char*, const std::string*>> pairs) {
  AttributesPtr table(g_hash_table_new_full(g_str_hash, g_str_equal, g_free, g_free));
  for (const auto& [key, value] : pairs) g_hash_table_insert(table.get(), g_strdup(key), g_strdup(value->c_str()));
  return table;
}

struct ErrorFree {
  void operator()(GError* e) const { g_error_free(e); }
};
using ErrorPtr = std::unique_ptr<GError, ErrorFree>;

constexpr const char* kServiceName = "org.freedesktop.secrets";
constexpr const char* kNoAnswer = "no answer in time";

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
  SecretService* service = nullptr;  // the proxy the call runs on, own reference; null while connecting
  bool waitingLong = false;          // past the first bound, under the longer one
  // The question to the bus whether the service is there, while asked; own reference.
  GCancellable* probe = nullptr;
  // Our watch on the owner of the service's name, while waiting under the longer bound.
  GDBusConnection* watchedBus = nullptr;  // own reference
  guint watch = 0;

  // Calls noAnswerYet() after `wait` (replacing an earlier bound).
  void giveUpAfter(std::chrono::milliseconds wait) {
    bound.disconnect();
    bound = Glib::signal_timeout().connect(
        [this] {
          bound = {};  // this source ends as it returns; a new bound may be set meanwhile
          store->noAnswerYet(this);
          return false;
        },
        static_cast<unsigned>(wait.count()));
  }
  // Gives the call up: cancelling lets libsecret give up its D-Bus call, and whatever it
  // reports later is ignored; the operation goes on as if the keyring had failed.
  void giveUp() {
    g_cancellable_cancel(cancellable);
    store->settle(this, nullptr);
  }
  // The answers of the bus concern a call no longer waited for.
  void endProbe() {
    if (watch != 0) g_dbus_connection_signal_unsubscribe(watchedBus, watch);
    watch = 0;
    if (watchedBus != nullptr) g_object_unref(watchedBus);
    watchedBus = nullptr;
    if (probe == nullptr) return;
    g_cancellable_cancel(probe);
    g_object_unref(probe);
    probe = nullptr;
  }
};

// The question whether the service is on the bus, for `call`: while `cancellable` is not
// cancelled, `call` is still in flight and its store alive (settling or destroying the
// store cancels it). Its steps: the session bus, a watch on the service's name and the
// question whether the name has an owner, then whether the bus could start it.
struct SecretStore::Probe {
  Request* call;
  GCancellable* cancellable;  // own reference
  ~Probe() { g_object_unref(cancellable); }

  [[nodiscard]] bool over() const { return g_cancellable_is_cancelled(cancellable); }
  void waiting(const char* why) const {
    Logger::info(log_topic::kAuth, "the keyring {}; waiting up to {:g} s", why,
                 std::chrono::duration<double>(call->store->slowWait_).count());
  }
  static void busGot(GObject*, GAsyncResult* result, gpointer data);
  static void ownerChanged(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*,
                           GVariant* parameters, gpointer data);
  static void ownerAnswered(GObject* source, GAsyncResult* result, gpointer data);
  static void startableAnswered(GObject* source, GAsyncResult* result, gpointer data);
};

void SecretStore::Probe::busGot(GObject*, GAsyncResult* result, gpointer data) {
  std::unique_ptr<Probe> asked(static_cast<Probe*>(data));
  GError* raw = nullptr;
  GDBusConnection* bus = g_bus_get_finish(result, &raw);
  ErrorPtr error(raw);
  if (asked->over()) {
    if (bus != nullptr) g_object_unref(bus);
    return;
  }
  if (bus == nullptr) {
    asked->call->store->serviceAbsent(asked->call, "no session bus");
    return;
  }
  // A service that leaves the bus while the call waits is gone: watched from before the
  // question, so that no change slips between them.
  asked->call->watchedBus = G_DBUS_CONNECTION(g_object_ref(bus));
  asked->call->watch = g_dbus_connection_signal_subscribe(bus, "org.freedesktop.DBus", "org.freedesktop.DBus",
                                                          "NameOwnerChanged", "/org/freedesktop/DBus", kServiceName,
                                                          G_DBUS_SIGNAL_FLAGS_NONE, &Probe::ownerChanged,
                                                          asked->call, nullptr);
  g_dbus_connection_call(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                         "NameHasOwner", g_variant_new("(s)", kServiceName), G_VARIANT_TYPE("(b)"),
                         G_DBUS_CALL_FLAGS_NONE, -1, asked->cancellable, &Probe::ownerAnswered, asked.release());
  g_object_unref(bus);
}

void SecretStore::Probe::ownerChanged(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*,
                                      GVariant* parameters, gpointer data) {
  // Unsubscribed when the call settles: it is still in flight here.
  auto* call = static_cast<Request*>(data);
  const gchar* owner = nullptr;
  g_variant_get(parameters, "(&s&s&s)", nullptr, nullptr, &owner);
  if (owner == nullptr || *owner == '\0') call->store->serviceAbsent(call, "the Secret Service left the bus");
}

void SecretStore::Probe::ownerAnswered(GObject* source, GAsyncResult* result, gpointer data) {
  std::unique_ptr<Probe> asked(static_cast<Probe*>(data));
  auto* bus = G_DBUS_CONNECTION(source);
  GVariant* reply = g_dbus_connection_call_finish(bus, result, nullptr);
  gboolean owned = FALSE;
  if (reply != nullptr) {
    g_variant_get(reply, "(b)", &owned);
    g_variant_unref(reply);
  }
  // A question the bus did not answer tells nothing: the longer bound holds.
  if (asked->over() || reply == nullptr) return;
  if (owned) {
    asked->waiting("is slow to answer");
    return;
  }
  // No owner: the call waits only if the bus is starting the service.
  g_dbus_connection_call(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                         "ListActivatableNames", nullptr, G_VARIANT_TYPE("(as)"), G_DBUS_CALL_FLAGS_NONE, -1,
                         asked->cancellable, &Probe::startableAnswered, asked.release());
}

void SecretStore::Probe::startableAnswered(GObject* source, GAsyncResult* result, gpointer data) {
  std::unique_ptr<Probe> asked(static_cast<Probe*>(data));
  GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, nullptr);
  bool startable = false;
  if (reply != nullptr) {
    GVariantIter* names = nullptr;
    const gchar* name = nullptr;
    g_variant_get(reply, "(as)", &names);
    while (!startable && g_variant_iter_next(names, "&s", &name)) startable = std::string_view(name) == kServiceName;
    g_variant_iter_free(names);
    g_variant_unref(reply);
  }
  if (asked->over() || reply == nullptr) return;
  if (startable) {
    asked->waiting("is being started");
    return;
  }
  asked->call->store->serviceAbsent(asked->call, "the Secret Service is not on the bus");
}


SecretStore::SecretStore(std::chrono::milliseconds wait, std::chrono::milliseconds slowWait,
                         std::chrono::milliseconds promptWait, std::string installation)
    : wait_(wait), slowWait_(slowWait), promptWait_(promptWait), installation_(std::move(installation)) {}

SecretStore::~SecretStore() {
  if (inFlight_ != nullptr) {
    inFlight_->store = nullptr;
    inFlight_->answered = nullptr;
    inFlight_->bound.disconnect();
    inFlight_->endProbe();
    g_cancellable_cancel(inFlight_->cancellable);
  }
  if (service_ != nullptr) {
    g_object_set_data(G_OBJECT(service_), kStoreKey, nullptr);
    g_object_unref(service_);
  }
}

std::string SecretStore::installation() const {
  if (!installation_.empty()) return installation_;
  // The folder of this installation's own data: a second one (another HOME or documents
  // folder) has another.
  std::error_code ec;
  const std::filesystem::path folder = SharedPref::box().mainPath().parent_path();
  const std::filesystem::path canonical = std::filesystem::weakly_canonical(folder, ec);
  return (ec ? folder : canonical).string();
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

void SecretStore::request(Start start, Answered answered) {
  if (service_ != nullptr) {
    call(start, std::move(answered));
    return;
  }
  // Our own proxy, so that a prompt it shows is known here.
  call(
      [](SecretService*, GCancellable* c, GAsyncReadyCallback ready, gpointer data) {
        secret_service_open(moravin_secret_service_get_type(), nullptr, SECRET_SERVICE_OPEN_SESSION, c, ready, data);
      },
      [this, start = std::move(start), answered = std::move(answered)](SecretService*, GAsyncResult* result) {
        GError* raw = nullptr;
        SecretService* service = result != nullptr ? secret_service_open_finish(result, &raw) : nullptr;
        ErrorPtr error(raw);
        if (service == nullptr) {
          if (result != nullptr) markUnavailable("connect", failure(result, error.get()));
          answered(nullptr, nullptr);
          return;
        }
        service_ = service;
        g_object_set_data(G_OBJECT(service_), kStoreKey, this);
        call(start, answered);
      });
}

void SecretStore::call(const Start& start, Answered answered) {
  auto* call = new Request{this, g_cancellable_new(), {}, std::move(answered),
                           service_ != nullptr ? SECRET_SERVICE(g_object_ref(service_)) : nullptr};
  inFlight_ = call;
  call->giveUpAfter(wait_);
  start(call->service, call->cancellable, &SecretStore::requestCompleted, call);
}

void SecretStore::onPromptShown() {
  if (inFlight_ == nullptr) return;
  // The keyring waits for a person now; giving up after the usual bound would take the
  // prompt away under the user's fingers.
  Logger::info(log_topic::kAuth, "the keyring asks for its password; waiting for the answer");
  prompting_ = true;
  inFlight_->giveUpAfter(promptWait_);
}

void SecretStore::requestCompleted(GObject*, GAsyncResult* result, gpointer data) {
  auto* call = static_cast<Request*>(data);
  if (call->store != nullptr) {
    call->bound.disconnect();
    call->store->settle(call, result);
  }
  if (call->service != nullptr) g_object_unref(call->service);
  g_object_unref(call->cancellable);
  delete call;
}

void SecretStore::noAnswerYet(Request* call) {
  // A prompt's bound, or the longer one, has passed; the answer is taken as not coming.
  if (prompting_ || call->waitingLong || slowWait_ <= wait_) {
    noAnswer_ = kNoAnswer;
    call->giveUp();
    return;
  }
  // An absent service makes the bus answer at once (no owner, a failed start, the owner
  // gone): a call still unanswered is most likely with a slow keyring. The bus tells
  // which; until it has, and if it never does, the longer bound holds.
  call->waitingLong = true;
  call->giveUpAfter(slowWait_ - wait_);
  call->probe = g_cancellable_new();
  g_bus_get(G_BUS_TYPE_SESSION, call->probe, &Probe::busGot,
            new Probe{call, G_CANCELLABLE(g_object_ref(call->probe))});
}

void SecretStore::serviceAbsent(Request* call, const char* why) {
  if (prompting_) return;  // a prompt on screen comes from a service that is there
  noAnswer_ = std::string(kNoAnswer) + ": " + why;
  call->giveUp();
}

std::string SecretStore::failure(const GAsyncResult* result, const GError* error) const {
  if (result == nullptr) return noAnswer_;
  if (g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED)) return "the keyring's prompt was dismissed";
  return error != nullptr ? error->message : "unknown error";
}

void SecretStore::settle(Request* call, GAsyncResult* result) {
  inFlight_ = nullptr;
  prompting_ = false;
  call->store = nullptr;
  call->endProbe();
  Answered answered = std::move(call->answered);
  call->answered = nullptr;
  answered(call->service, result);
}

void SecretStore::markUnavailable(const char* operation, const std::string& reason) {
  if (serviceAvailable_) {
    // The service's own message is outside text: masked like any other before logging.
    Logger::warning(log_topic::kAuth, "Secret Service unavailable ({}: {}): sign-in cookies are kept in memory for this run only",
                    operation, LogRedact::text(reason));
  }
  serviceAvailable_ = false;
  // The next call connects afresh (a restarted service knows nothing of the old one).
  if (service_ != nullptr) {
    g_object_set_data(G_OBJECT(service_), kStoreKey, nullptr);
    g_object_unref(service_);
    service_ = nullptr;
  }
}

void SecretStore::tellNotKept() {
  if (notKeptTold_) return;
  notKeptTold_ = true;
  notKept_.emit();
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
      [name, installation = installation()](SecretService* service, GCancellable* c, GAsyncReadyCallback done,
                                            gpointer data) {
        // Only this installation's: another one's sign-in is not ours to end.
        const AttributesPtr match = attributes({{"name", &name}, {"installation", &installation}});
        secret_service_clear(service, cookieSchema(), match.get(), c, done, data);
      },
      [this, then = std::move(then)](SecretService* service, GAsyncResult* result) {
        GError* raw = nullptr;
        if (result != nullptr) secret_service_clear_finish(service, result, &raw);
        ErrorPtr error(raw);
        if (result == nullptr || error) {
          markUnavailable("remove", failure(result, error.get()));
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
      tellNotKept();
      finish([done] {
        if (done) done(false);
      });
    };
    if (!serviceAvailable_) {
      keepInMemory();
      return;
    }
    // One item per name and installation: the previous owner's goes first.
    clearKeyring(key, [this, key, owner, secret, done, keepInMemory](bool cleared) {
      if (!cleared) {
        setPending(key, true);
        keepInMemory();
        return;
      }
      setPending(key, false);
      storeItem(key, owner, secret, [this, key, done, keepInMemory](bool stored) {
        if (stored) {
          finish([done] {
            if (done) done(true);
          });
          return;
        }
        // A store that timed out may still land: owe its removal.
        setPending(key, true);
        keepInMemory();
      });
    });
  });
}

void SecretStore::storeItem(const std::string& name, const std::string& owner, const std::string& secret,
                            std::function<void(bool stored)> then) {
  request(
      [name, owner, secret, installation = installation()](SecretService* service, GCancellable* c,
                                                           GAsyncReadyCallback ready, gpointer data) {
        const std::string label = "Moravin " + name;
        const AttributesPtr item =
            attributes({{"name", &name}, {"owner", &owner}, {"installation", &installation}});
        SecretValue* value = secret_value_new(secret.c_str(), -1, "text/plain");
        secret_service_store(service, cookieSchema(), item.get(), SECRET_COLLECTION_DEFAULT, label.c_str(), value, c,
                             ready, data);
        secret_value_unref(value);
      },
      [this, then = std::move(then)](SecretService* service, GAsyncResult* result) {
        GError* raw = nullptr;
        const bool stored = result != nullptr && secret_service_store_finish(service, result, &raw);
        ErrorPtr error(raw);
        if (!stored) markUnavailable("store", failure(result, error.get()));
        then(stored);
      });
}

void SecretStore::adoptOlderItem(const std::string& name, const std::string& owner,
                                 std::function<void(std::optional<std::string>)> then) {
  request(
      [name, owner](SecretService* service, GCancellable* c, GAsyncReadyCallback ready, gpointer data) {
        const AttributesPtr match = attributes({{"name", &name}, {"owner", &owner}});
        secret_service_search(
            service, cookieSchema(), match.get(),
            static_cast<SecretSearchFlags>(SECRET_SEARCH_ALL | SECRET_SEARCH_UNLOCK | SECRET_SEARCH_LOAD_SECRETS), c,
            ready, data);
      },
      [this, name, owner, then = std::move(then)](SecretService* service, GAsyncResult* result) {
        GError* raw = nullptr;
        GList* items = result != nullptr ? secret_service_search_finish(service, result, &raw) : nullptr;
        ErrorPtr error(raw);
        if (result == nullptr || error) {
          markUnavailable("lookup", failure(result, error.get()));
          then(std::nullopt);
          return;
        }
        // Items of other installations carry their own key; only one without it is older.
        SecretItem* older = nullptr;
        std::optional<std::string> secret;
        for (GList* it = items; it != nullptr && older == nullptr; it = it->next) {
          auto* item = SECRET_ITEM(it->data);
          GHashTable* found = secret_item_get_attributes(item);
          const bool keyed = g_hash_table_contains(found, "installation");
          g_hash_table_unref(found);
          if (keyed) continue;
          SecretValue* value = secret_item_get_secret(item);
          const gchar* text = value != nullptr ? secret_value_get_text(value) : nullptr;
          if (text != nullptr && *text != '\0') {
            secret = text;
            older = SECRET_ITEM(g_object_ref(item));
          }
          if (value != nullptr) secret_value_unref(value);
        }
        g_list_free_full(items, g_object_unref);
        if (older == nullptr) {
          then(std::nullopt);
          return;
        }
        Logger::info(log_topic::kAuth, "moving \"{}\" stored before installations had their own items", name);
        storeItem(name, owner, *secret, [this, name, owner, secret, older, then](bool stored) {
          if (!stored) {
            memory_.insert_or_assign(name, Kept{owner, *secret});
            tellNotKept();
            g_object_unref(older);
            then(secret);
            return;
          }
          request(
              [older](SecretService*, GCancellable* c, GAsyncReadyCallback ready, gpointer data) {
                secret_item_delete(older, c, ready, data);
              },
              [this, name, older, secret, then](SecretService*, GAsyncResult* result) {
                GError* raw = nullptr;
                if (result != nullptr) secret_item_delete_finish(older, result, &raw);
                ErrorPtr error(raw);
                if (result == nullptr || error) {
                  // Harmless: this installation reads its own item first from now on.
                  Logger::warning(log_topic::kAuth, "the older item of \"{}\" stays in the keyring: {}", name,
                                  LogRedact::text(failure(result, error.get())));
                }
                g_object_unref(older);
                then(secret);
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
    auto give = [this, found](std::optional<std::string> secret) {
      finish([found, secret = std::move(secret)] {
        if (found) found(secret);
      });
    };
    request(
        [key, owner, installation = installation()](SecretService* service, GCancellable* c,
                                                    GAsyncReadyCallback ready, gpointer data) {
          const AttributesPtr match =
              attributes({{"name", &key}, {"owner", &owner}, {"installation", &installation}});
          secret_service_lookup(service, cookieSchema(), match.get(), c, ready, data);
        },
        [this, key, owner, answer, give](SecretService* service, GAsyncResult* result) {
          GError* raw = nullptr;
          SecretValue* value = result != nullptr ? secret_service_lookup_finish(service, result, &raw) : nullptr;
          ErrorPtr error(raw);
          if (result == nullptr || error) {
            if (value != nullptr) secret_value_unref(value);
            markUnavailable("lookup", failure(result, error.get()));
            answer();
            return;
          }
          if (value == nullptr) {
            // Perhaps stored before installations had their own items.
            adoptOlderItem(key, owner, [answer, give](std::optional<std::string> secret) {
              if (secret) {
                give(std::move(secret));
              } else {
                answer();
              }
            });
            return;
          }
          const gchar* text = secret_value_get_text(value);
          std::string secret = text != nullptr ? text : "";
          secret_value_unref(value);
          give(std::move(secret));
        });
  });
}

}  // namespace moravin
