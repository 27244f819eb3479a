// Keeps short secrets (the session cookies) in the desktop's Secret Service, each under
// a name, bound to its owner (the user or group it belongs to) and to this installation
// (its data folder): a look-up answers only for the owner asked for, so one account never
// speaks with another's cookie, and two installations on one desktop never share or clear
// each other's. An item stored before the installation was part of the key is still read
// once for its owner and moved under this installation's key.
// Every keyring call is asynchronous and never waits on the UI thread: the calls of one
// store run one at a time in the order they were asked (a sign-out's removal cannot
// race a later sign-in's store of the same name), and each answers through its
// callback on a later main-loop turn. A call that fails makes this run keep secrets in
// memory only (a warning is logged once, and signalNotKept() tells the window once),
// never anywhere else. A call still unanswered after `wait` is given up at once when the
// Secret Service is not on the bus (no owner of its name, none being started); when it
// is there, the keyring is only slow (a busy desktop) and the call keeps waiting until
// `slowWait` has passed since it began, or until the service leaves the bus. A call on
// which the keyring shows its password prompt waits for the user under a much longer
// bound.
// Removal always tries the keyring, even after failures; until it is done, the name is
// remembered in the key-value store and cleared before its next look-up, in this run or
// a later one. Destroying the store drops the calls not yet answered (their callbacks
// never run). UI thread.
#pragma once

#include <gio/gio.h>
#include <libsecret/secret.h>
#include <sigc++/signal.h>

#include <chrono>
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace moravin {

class SecretStore final {
 public:
  // Key of the names whose removal from the keyring is still owed.
  static constexpr const char* kPendingClearKey = "secret_clear_pending";
  // After this long without an answer the store asks the bus whether the service is there.
  static constexpr std::chrono::milliseconds kDefaultWait{5000};
  // A keyring that is there but slow: a desktop busy starting its session or swapping
  // answers in tens of seconds, and start-up waits for the cookie meanwhile. Beyond a
  // minute the answer is taken as not coming, and the run goes on without the keyring.
  static constexpr std::chrono::milliseconds kDefaultSlowWait{std::chrono::minutes(1)};
  // A password prompt waits for a person: typing it, or finding it under other windows.
  static constexpr std::chrono::milliseconds kDefaultPromptWait{std::chrono::minutes(5)};

  // True when the keyring holds the outcome; false when the secret is kept in memory
  // only, or a removal is owed.
  using Done = std::function<void(bool inKeyring)>;
  using Found = std::function<void(std::optional<std::string> secret)>;

  // `installation` tells this installation's items from others' (empty: the data folder of
  // the key-value store, read at each call).
  explicit SecretStore(std::chrono::milliseconds wait = kDefaultWait,
                       std::chrono::milliseconds slowWait = kDefaultSlowWait,
                       std::chrono::milliseconds promptWait = kDefaultPromptWait, std::string installation = {});
  SecretStore(const SecretStore&) = delete;
  SecretStore& operator=(const SecretStore&) = delete;
  ~SecretStore();

  // Stores `secret` under `name` for `owner`, replacing whatever the name held (for
  // any owner); an empty secret removes it.
  void store(std::string_view name, std::string_view owner, std::string_view secret, Done done = nullptr);
  // The secret stored under `name` for `owner`; nothing when none was stored for that
  // owner, or when an owed removal of the name cannot be done first.
  void lookup(std::string_view name, std::string_view owner, Found found);
  // Removes the name's secret of every owner. The removal is owed (see above) from now
  // until the keyring confirmed it.
  void remove(std::string_view name, Done done = nullptr);

  // Does the removals still owed (start-up asks before its first look-up).
  void finishPendingRemovals(std::function<void()> done = nullptr);

  // False once the Secret Service has failed or timed out during this run.
  [[nodiscard]] bool serviceAvailable() const { return serviceAvailable_; }
  // True while a call is queued or waits for the keyring.
  [[nodiscard]] bool busy() const { return running_ || !queue_.empty(); }
  // True while the running call waits on the keyring's password prompt.
  [[nodiscard]] bool prompting() const { return prompting_; }
  // Emitted once per run, when a secret the user will need at the next start could not be
  // kept in the keyring (it lives in memory for this run only).
  [[nodiscard]] sigc::signal<void()>& signalNotKept() { return notKept_; }
  // Whether signalNotKept() was emitted in this run.
  [[nodiscard]] bool notKept() const { return notKeptTold_; }

  // What tells this installation's items from others' (its data folder).
  [[nodiscard]] std::string installation() const;

  // The keyring began to show its password prompt for the running call (our Secret
  // Service proxy calls it).
  void onPromptShown();

 private:
  struct Kept {
    std::string owner;
    std::string secret;
  };
  struct Request;
  struct Probe;
  // Starts a call on the service proxy.
  using Start = std::function<void(SecretService*, GCancellable*, GAsyncReadyCallback, gpointer)>;
  // Gets the proxy and the request's result, or nulls when it had no answer within its
  // bound or the service could not be reached.
  using Answered = std::function<void(SecretService*, GAsyncResult*)>;

  // Queues one operation; it runs once those before it called finish().
  void enqueue(std::function<void()> operation);
  // Ends the running operation: `report` tells its caller, then the next one starts.
  void finish(std::function<void()> report);
  void runQueue();
  // Starts one libsecret call on the service proxy (connected first when needed), bounded
  // by the wait.
  void request(Start start, Answered answered);
  void call(const Start& start, Answered answered);
  static void requestCompleted(GObject* source, GAsyncResult* result, gpointer data);
  // The running call's first bound passed: gives it up when the service is not on the bus,
  // else lets it wait under the longer bound.
  void noAnswerYet(Request* request);
  void serviceAbsent(Request* request, const char* why);
  // What a call failed on, for the log: its error, or why it had no answer.
  [[nodiscard]] std::string failure(const GAsyncResult* result, const GError* error) const;
  void settle(Request* request, GAsyncResult* result);

  void markUnavailable(const char* operation, const std::string& reason);
  void tellNotKept();
  // The item stored before the installation was part of the key, for `owner`, moved
  // under this installation's key; `then` gets its secret (nothing when there is none).
  void adoptOlderItem(const std::string& name, const std::string& owner,
                      std::function<void(std::optional<std::string>)> then);
  // Clears the name in the keyring; `then` gets true on success. Any failure is logged.
  void clearKeyring(const std::string& name, std::function<void(bool cleared)> then);
  // Stores the item of this installation; `then` gets whether the keyring holds it.
  void storeItem(const std::string& name, const std::string& owner, const std::string& secret,
                 std::function<void(bool stored)> then);
  void clearOwed(std::vector<std::string> names, std::size_t next, std::function<void()> then);
  void setPending(const std::string& name, bool pending);
  [[nodiscard]] bool isPending(const std::string& name) const;
  [[nodiscard]] std::optional<std::string> fromMemory(const std::string& name, const std::string& owner) const;

  std::chrono::milliseconds wait_;
  std::chrono::milliseconds slowWait_;
  std::chrono::milliseconds promptWait_;
  std::string installation_;
  SecretService* service_ = nullptr;  // our proxy of the Secret Service, own reference
  bool serviceAvailable_ = true;
  std::string noAnswer_;  // why the last call given up had no answer
  bool prompting_ = false;
  bool notKeptTold_ = false;
  sigc::signal<void()> notKept_;
  std::map<std::string, Kept, std::less<>> memory_;  // used once the service failed
  std::deque<std::function<void()>> queue_;
  bool running_ = false;   // an operation started and has not finished
  bool draining_ = false;  // runQueue() is on the stack
  Request* inFlight_ = nullptr;
  // Removals queued and not yet run, by name: their owed mark must stay meanwhile, and
  // a mark they wrote ahead (none was owed before) is no reason for a look-up queued
  // before them to clear the name.
  struct QueuedRemoval {
    int count = 0;
    bool markedAhead = false;
  };
  std::map<std::string, QueuedRemoval, std::less<>> queuedRemovals_;
};

}  // namespace moravin
