// Keeps one running instance per user: a Unix-domain socket "socket" in the
// application-support directory. A later start sends its argument list (always
// "[]" and a line feed) to the running instance and ends. UI thread.
#pragma once

#include <gio/gio.h>

#include <filesystem>
#include <functional>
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

  // `directory` is created 0700 with its parents when missing.
  SingleInstanceGuard(std::filesystem::path directory, OnArguments onArguments);
  ~SingleInstanceGuard();
  SingleInstanceGuard(const SingleInstanceGuard&) = delete;
  SingleInstanceGuard& operator=(const SingleInstanceGuard&) = delete;

  // Connects to a running instance or becomes the first. `arguments` are sent as
  // one JSON array followed by a line feed.
  Outcome run(const std::vector<std::string>& arguments, std::string& error);

  [[nodiscard]] std::filesystem::path socketPath() const { return directory_ / "socket"; }

  // <XDG data dir>/<application id>: where the socket lives.
  [[nodiscard]] static std::filesystem::path defaultDirectory();

  // A peer message larger than this is dropped; so is one not finished in time.
  static constexpr gsize kMaxMessageBytes = 64 * 1024;
  static constexpr guint kReadTimeoutSeconds = 5;

 private:
  static gboolean onIncoming(GSocketService* service, GSocketConnection* connection, GObject* source,
                             gpointer self);
  void deliver(const std::string& bytes);

  std::filesystem::path directory_;
  OnArguments onArguments_;
  GSocketService* service_ = nullptr;
};

}  // namespace moravin
