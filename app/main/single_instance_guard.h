// Keeps one running instance per data folder: a Unix-domain socket named after a hash
// of the data folder's path, in a private folder of this user's (under
// $XDG_RUNTIME_DIR, else the temporary folder), so its address fits however long the
// data folder's path is and two devices of one user never meet. The running instance
// leaves the socket's address in the data folder, so a start from another environment
// (no XDG_RUNTIME_DIR, another TMPDIR) finds it too. A later start sends its argument
// list (always "[]" and a line feed) to the running instance and ends. Both ends talk
// only to a peer of this user. UI thread.
#pragma once

#include <gio/gio.h>
#include <sys/types.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace moravin {

class SingleInstanceGuard final {
 public:
  enum class Outcome {
    first,        // we are the only instance and listen for later starts
    handedOver,   // another instance runs and got our arguments: exit with status 0
    failed,       // the socket could not be bound: exit with status -1
  };

  // Messages from later starts, decoded as a JSON list of texts.
  using OnArguments = std::function<void(const std::vector<std::string>& arguments)>;

  // `directory` (the data folder) is created 0700 with its parents when missing.
  // `socketParents` are the folders tried in turn for the private socket folder.
  SingleInstanceGuard(std::filesystem::path directory, OnArguments onArguments,
                      std::vector<std::filesystem::path> socketParents = defaultSocketParents());
  ~SingleInstanceGuard();
  SingleInstanceGuard(const SingleInstanceGuard&) = delete;
  SingleInstanceGuard& operator=(const SingleInstanceGuard&) = delete;

  // Connects to a running instance or becomes the first. `arguments` are sent as
  // one JSON array followed by a line feed.
  Outcome run(const std::vector<std::string>& arguments, std::string& error);

  // Picks the address where this start would bind (run does this when no running
  // instance answers at the address kept in the data folder): the first parent that holds
  // our private folder of the fixed name where the address fits, else, where something
  // not ours holds that name, a new private folder of a name nobody can know beforehand.
  // Empty, with `error` saying what to do, when none serves.
  [[nodiscard]] std::optional<std::filesystem::path> placeSocket(std::string& error);
  // The address placeSocket picked; empty before.
  [[nodiscard]] const std::filesystem::path& socketPath() const { return socketPath_; }

  // <XDG data dir>/<application id>: the data folder the instance stands for.
  [[nodiscard]] static std::filesystem::path defaultDirectory();
  // $XDG_RUNTIME_DIR when set, then the temporary folder.
  [[nodiscard]] static std::vector<std::filesystem::path> defaultSocketParents();

  // A peer message larger than this is dropped; so is one not finished in time.
  static constexpr gsize kMaxMessageBytes = 64 * 1024;
  static constexpr guint kReadTimeoutSeconds = 5;

 private:
  static gboolean onIncoming(GSocketService* service, GSocketConnection* connection, GObject* source,
                             gpointer self);
  void deliver(const std::string& bytes);
  [[nodiscard]] bool makeDirectory(std::string& error) const;
  [[nodiscard]] std::filesystem::path lockPath() const;
  [[nodiscard]] std::filesystem::path addressPath() const;
  void removeOwnSocket();

  std::filesystem::path directory_;
  OnArguments onArguments_;
  std::vector<std::filesystem::path> socketParents_;
  std::filesystem::path socketPath_;
  // Whether socketPath_'s folder was made for this run alone, to go with its socket.
  bool ownFolder_ = false;
  GSocketService* service_ = nullptr;
  // The socket file we bound, to remove at the end only if it is still ours.
  dev_t boundDevice_ = 0;
  ino_t boundInode_ = 0;
};

}  // namespace moravin
