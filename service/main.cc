// moravin-service: the cloud service the program signs in to and syncs with, for one
// machine. Serves every host role on one loopback port and keeps its data in one SQLite
// database. The codes a real service would mail are written to standard error, and
// nowhere else. At each start it writes a new random key to service.key in its data
// folder (this user's only), by which scripts/run-local tells it from another program
// on its port (CloudService::setOwnerKey).
//
//   moravin-service [--data DIR] [--port N] [--url-file FILE]
//     --data      the data folder (default $XDG_DATA_HOME/org.moravin.Moravin/service)
//     --port      the port on 127.0.0.1 (default 8765; 0: one the system picks)
//     --url-file  where to write the base URL once it listens (written whole, by rename)
//   moravin-service --port-owner N
//     prints whose program takes connections to 127.0.0.1:N, by the same look-up the
//     service makes of its clients: "own" (this user's), "other" or "none" (nothing
//     listens there); for scripts/run-local, which trusts only a listener of its user
#include <fcntl.h>
#include <glib-unix.h>
#include <glib.h>
#include <glib/gstdio.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <optional>
#include <string>

#include "service/cloud_service.h"
#include "service/log_text.h"
#include "service/password_hash.h"
#include "service/service_server.h"
#include "service/service_store.h"
#include "service/socket_owner.h"
#include "service/stop_signals.h"

namespace {

constexpr int kDefaultPort = 8765;

int fail(const std::string& message) {
  g_printerr("moravin-service: %s\n", message.c_str());
  return 1;
}

// A port number from 0 to 65535, or nothing.
std::optional<int> portNumber(const char* text) {
  char* end = nullptr;
  const long value = std::strtol(text, &end, 10);
  if (end == text || *end != '\0' || value < 0 || value > 65535) return std::nullopt;
  return static_cast<int>(value);
}

int tellPortOwner(int port) {
  const auto owner = moravin::service::listenerOwner(static_cast<std::uint16_t>(port));
  std::printf("%s\n", !owner ? "none" : *owner == ::geteuid() ? "own" : "other");
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  ::umask(077);  // accounts and records: readable by this user only
  // Every connection is a descriptor: take what the hard limit allows (the usual soft
  // limit of 1,024 is low for a server); the server caps its connections below it.
  if (rlimit files{}; ::getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur < files.rlim_max) {
    files.rlim_cur = files.rlim_max;
    (void)::setrlimit(RLIMIT_NOFILE, &files);
  }
  std::string dataDir = std::string(g_get_user_data_dir()) + "/org.moravin.Moravin/service";
  int port = kDefaultPort;
  std::string urlFile;
  // Only for tests of what a service brought up to date meets: acts as a build from before
  // upload receipts (their ids unread, no question about them answered).
  auto receipts = moravin::service::SyncProtocol::Receipts::kept;
  if (argc == 3 && std::string(argv[1]) == "--port-owner") {
    const auto asked = portNumber(argv[2]);
    if (!asked) return fail("--port-owner takes a number from 0 to 65535");
    return tellPortOwner(*asked);
  }
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    const bool hasValue = i + 1 < argc;
    if (arg == "--data" && hasValue) {
      dataDir = argv[++i];
    } else if (arg == "--port" && hasValue) {
      const auto value = portNumber(argv[++i]);
      if (!value) return fail("--port takes a number from 0 to 65535");
      port = *value;
    } else if (arg == "--url-file" && hasValue) {
      urlFile = argv[++i];
    } else if (arg == "--test-without-receipts") {
      receipts = moravin::service::SyncProtocol::Receipts::none;
    } else {
      std::fprintf(stderr,
                   "usage: moravin-service [--data DIR] [--port N] [--url-file FILE]\n"
                   "       moravin-service --port-owner N\n");
      return 2;
    }
  }

  if (g_mkdir_with_parents(dataDir.c_str(), 0700) != 0) return fail("cannot make the data folder " + dataDir);
  // One service per data folder: a second one would hand out the same clocks twice.
  const std::string lockPath = dataDir + "/service.lock";
  const int lock = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (lock < 0 || ::flock(lock, LOCK_EX | LOCK_NB) != 0) {
    return fail("another service uses " + dataDir + " (or its lock cannot be taken)");
  }
  std::string error;
  auto store = moravin::service::ServiceStore::open(dataDir + "/service.db", error);
  if (!store) return fail("cannot open " + dataDir + "/service.db: " + error);

  moravin::service::ServiceServer* serverRef = nullptr;
  moravin::service::AccountProtocol::Options options;
  options.mailCode = [](const std::string& purpose, const std::string& email, const std::string& code) {
    g_printerr("moravin-service: %s code for %s: %s\n", purpose == "reset" ? "password reset" : "registration",
               moravin::service::logText(email).c_str(), code.c_str());
  };
  options.notificationHost = [&serverRef] { return serverRef != nullptr ? serverRef->baseUrl() : std::string(); };
  moravin::service::CloudService service(*store, std::move(options), receipts);
  // Written whole before anyone can ask: a reader never sees half a key.
  const std::string ownerKey = moravin::service::PasswordHash::randomHex(32);
  {
    const std::string keyPath = dataDir + "/service.key";
    std::ofstream out(keyPath + ".tmp", std::ios::trunc);
    out << ownerKey << "\n";
    out.close();
    if (!out || std::rename((keyPath + ".tmp").c_str(), keyPath.c_str()) != 0) return fail("cannot write " + keyPath);
  }
  moravin::service::ServiceServer server(service);
  serverRef = &server;
  // Before listening: a client that can connect can also be followed by a SIGTERM.
  moravin::service::StopSignals stopSignals;
  if (!server.listen(port, error)) return fail("cannot listen on 127.0.0.1:" + std::to_string(port) + ": " + error);
  // Requests are taken once the loop runs, below.
  service.setOwnerKey(ownerKey, server.port());
  if (!urlFile.empty()) {
    {
      std::ofstream out(urlFile + ".tmp");
      out << server.baseUrl() << "\n";
    }
    if (std::rename((urlFile + ".tmp").c_str(), urlFile.c_str()) != 0) return fail("cannot write " + urlFile);
  }
  g_printerr("moravin-service: listening on %s, data in %s\n", server.baseUrl().c_str(), dataDir.c_str());
  // Housekeeping between requests, one committed batch at a time: versions kept without
  // their time (an upgraded file, or one an older build wrote to) get it from their
  // bodies, and the upload receipts of an older file are pruned and indexed. After each
  // batch the store is left to the requests for as long as the batch took: one that needs
  // several turns of the loop (taken, read, answered) is not held up behind a batch at each.
  struct Housekeeping {
    moravin::service::ServiceStore& store;

    static gboolean step(gpointer data) {
      auto& self = *static_cast<Housekeeping*>(data);
      const auto start = std::chrono::steady_clock::now();
      moravin::service::ServiceStore::Housework work;
      {
        std::lock_guard lock(self.store.mutex());
        work = self.store.housekeep();
      }
      for (const std::string& said : work.said) g_printerr("moravin-service: %s\n", said.c_str());
      if (work.done > 0) {
        const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
        g_timeout_add_full(G_PRIORITY_LOW, static_cast<guint>(took.count()), &Housekeeping::step, data, nullptr);
      }
      return G_SOURCE_REMOVE;
    }
  } housekeeping{*store};
  g_idle_add_full(G_PRIORITY_LOW, &Housekeeping::step, &housekeeping, nullptr);

  stopSignals.run();
  g_printerr("moravin-service: stopped\n");
  return 0;
}
