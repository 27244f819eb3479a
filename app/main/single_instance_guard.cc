#include "main/single_instance_guard.h"

#include <glib/gstdio.h>
#include <sys/stat.h>

#include <nlohmann/json.hpp>

#include <filesystem>
#include <memory>

#include "init/app_identity.h"
#include "utils/logger.h"

namespace moravin {

namespace {

constexpr const char* kInstanceTopic = "instance";

// One read of a peer's message: collects bytes until the peer closes, up to the
// size cap, and gives up after a time-out.
struct PeerRead {
  SingleInstanceGuard* guard;
  GSocketConnection* connection;
  GCancellable* cancellable;
  guint timeout = 0;
  std::string bytes;
  char buffer[4096];
  std::function<void(const std::string&)> done;
};

void finishRead(PeerRead* read, bool ok) {
  if (read->timeout) g_source_remove(read->timeout);
  if (ok) read->done(read->bytes);
  g_io_stream_close(G_IO_STREAM(read->connection), nullptr, nullptr);
  g_object_unref(read->connection);
  g_object_unref(read->cancellable);
  delete read;
}

void readMore(PeerRead* read);

void onRead(GObject* stream, GAsyncResult* result, gpointer data) {
  auto* read = static_cast<PeerRead*>(data);
  g_autoptr(GError) error = nullptr;
  gssize n = g_input_stream_read_finish(G_INPUT_STREAM(stream), result, &error);
  if (n < 0) {
    Logger::warning(kInstanceTopic, "dropped a message from a later start: {}", error ? error->message : "read failed");
    finishRead(read, false);
    return;
  }
  if (n == 0) {
    finishRead(read, true);
    return;
  }
  read->bytes.append(read->buffer, static_cast<size_t>(n));
  if (read->bytes.size() > SingleInstanceGuard::kMaxMessageBytes) {
    Logger::warning(kInstanceTopic, "dropped an oversized message from a later start");
    finishRead(read, false);
    return;
  }
  readMore(read);
}

void readMore(PeerRead* read) {
  GInputStream* in = g_io_stream_get_input_stream(G_IO_STREAM(read->connection));
  g_input_stream_read_async(in, read->buffer, sizeof read->buffer, G_PRIORITY_DEFAULT, read->cancellable, onRead,
                            read);
}

bool isSocketFile(const std::filesystem::path& path) {
  struct stat st {};
  return lstat(path.c_str(), &st) == 0 && S_ISSOCK(st.st_mode);
}

}  // namespace

SingleInstanceGuard::SingleInstanceGuard(std::filesystem::path directory, OnArguments onArguments)
    : directory_(std::move(directory)), onArguments_(std::move(onArguments)) {}

SingleInstanceGuard::~SingleInstanceGuard() {
  if (service_) {
    g_socket_service_stop(service_);
    g_socket_listener_close(G_SOCKET_LISTENER(service_));
    g_object_unref(service_);
  }
}

std::filesystem::path SingleInstanceGuard::defaultDirectory() {
  return std::filesystem::path(g_get_user_data_dir()) / kApplicationId;
}

SingleInstanceGuard::Outcome SingleInstanceGuard::run(const std::vector<std::string>& arguments,
                                                      std::string& error) {
  if (g_mkdir_with_parents(directory_.c_str(), 0700) != 0) {
    error = "cannot create " + directory_.string();
    return Outcome::failed;
  }
  const std::string path = socketPath().string();

  std::error_code statusError;
  if (std::filesystem::exists(std::filesystem::symlink_status(path, statusError))) {
    g_autoptr(GSocketAddress) address = g_unix_socket_address_new(path.c_str());
    g_autoptr(GSocketClient) client = g_socket_client_new();
    g_socket_client_set_timeout(client, 5);
    g_autoptr(GError) connectError = nullptr;
    g_autoptr(GSocketConnection) connection =
        g_socket_client_connect(client, G_SOCKET_CONNECTABLE(address), nullptr, &connectError);
    if (connection) {
      nlohmann::json list = arguments;
      const std::string message = list.dump() + "\n";
      GOutputStream* out = g_io_stream_get_output_stream(G_IO_STREAM(connection));
      g_output_stream_write_all(out, message.data(), message.size(), nullptr, nullptr, nullptr);
      g_io_stream_close(G_IO_STREAM(connection), nullptr, nullptr);
      return Outcome::handedOver;
    }
    // Left behind by an ended run: a socket nobody listens on. Anything else under that
    // name in this private folder (a file, a folder, a link) is a leftover too; a link
    // goes, never what it points to. A live socket that did not answer in time stays.
    if (!isSocketFile(path)) {
      Logger::info(kInstanceTopic, "removing {} in the way of the socket", path);
      std::error_code removeError;
      std::filesystem::remove_all(path, removeError);
    } else if (g_error_matches(connectError, G_IO_ERROR, G_IO_ERROR_CONNECTION_REFUSED)) {
      Logger::info(kInstanceTopic, "removing stale socket {}", path);
      g_unlink(path.c_str());
    }
  }

  service_ = g_socket_service_new();
  g_autoptr(GSocketAddress) address = g_unix_socket_address_new(path.c_str());
  g_autoptr(GError) bindError = nullptr;
  if (!g_socket_listener_add_address(G_SOCKET_LISTENER(service_), address, G_SOCKET_TYPE_STREAM,
                                     G_SOCKET_PROTOCOL_DEFAULT, nullptr, nullptr, &bindError)) {
    error = bindError ? bindError->message : "bind failed";
    g_clear_object(&service_);
    return Outcome::failed;
  }
  g_chmod(path.c_str(), 0600);
  g_signal_connect(service_, "incoming", G_CALLBACK(&SingleInstanceGuard::onIncoming), this);
  g_socket_service_start(service_);
  return Outcome::first;
}

gboolean SingleInstanceGuard::onIncoming(GSocketService*, GSocketConnection* connection, GObject*,
                                         gpointer self) {
  auto* guard = static_cast<SingleInstanceGuard*>(self);
  auto* read = new PeerRead{guard, G_SOCKET_CONNECTION(g_object_ref(connection)), g_cancellable_new()};
  read->done = [guard](const std::string& bytes) { guard->deliver(bytes); };
  // A peer that never closes its end is cut off.
  read->timeout = g_timeout_add_seconds(
      kReadTimeoutSeconds,
      [](gpointer data) -> gboolean {
        auto* r = static_cast<PeerRead*>(data);
        r->timeout = 0;
        g_cancellable_cancel(r->cancellable);
        return G_SOURCE_REMOVE;
      },
      read);
  readMore(read);
  return TRUE;
}

void SingleInstanceGuard::deliver(const std::string& bytes) {
  if (!g_utf8_validate(bytes.data(), static_cast<gssize>(bytes.size()), nullptr)) {
    Logger::warning(kInstanceTopic, "dropped a message that is not UTF-8");
    return;
  }
  nlohmann::json doc = nlohmann::json::parse(bytes, nullptr, /*allow_exceptions=*/false);
  if (!doc.is_array()) {
    Logger::warning(kInstanceTopic, "dropped a message that is not a JSON list");
    return;
  }
  std::vector<std::string> args;
  for (const auto& item : doc) {
    if (!item.is_string()) {
      Logger::warning(kInstanceTopic, "dropped a message with a non-text argument");
      return;
    }
    args.push_back(item.get<std::string>());
  }
  if (onArguments_) onArguments_(args);
}

}  // namespace moravin
