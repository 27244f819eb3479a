// The single-instance guard across two processes: the test process plays the
// running instance, a child (this binary re-run with GUARD_CHILD_DIR) plays a
// later start.
#include "main/single_instance_guard.h"

#include <gio/gio.h>
#include <gio/gunixsocketaddress.h>
#include <glib/gstdio.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <optional>

#include "support/main_loop.h"

namespace moravin {
namespace {

std::string gSelf;

class GuardTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/moravin-guard-XXXXXX";
    dir_ = std::filesystem::path(mkdtemp(tmpl)) / "support";
  }
  void TearDown() override { std::filesystem::remove_all(dir_.parent_path()); }

  // Runs a later start in a child process; returns its exit status.
  int runLaterStart() {
    GPid pid = 0;
    std::string envDir = "GUARD_CHILD_DIR=" + dir_.string();
    gchar* argv[] = {gSelf.data(), nullptr};
    gchar** env = g_get_environ();
    env = g_environ_setenv(env, "GUARD_CHILD_DIR", dir_.c_str(), TRUE);
    GError* error = nullptr;
    bool ok = g_spawn_async(nullptr, argv, env, G_SPAWN_DO_NOT_REAP_CHILD, nullptr, nullptr, &pid, &error);
    g_strfreev(env);
    if (!ok) {
      ADD_FAILURE() << error->message;
      g_error_free(error);
      return -1;
    }
    std::optional<int> status;
    g_child_watch_add(pid, [](GPid, gint st, gpointer out) { *static_cast<std::optional<int>*>(out) = st; },
                      &status);
    EXPECT_TRUE(test::pumpUntil([&] { return status.has_value(); }));
    return status && WIFEXITED(*status) ? WEXITSTATUS(*status) : -1;
  }

  std::filesystem::path dir_;
};

TEST_F(GuardTest, FirstStartCreatesPrivateDirectoryAndSocket) {
  SingleInstanceGuard guard(dir_, nullptr);
  std::string error;
  ASSERT_EQ(guard.run({}, error), SingleInstanceGuard::Outcome::first) << error;
  struct stat st {};
  ASSERT_EQ(stat(dir_.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  ASSERT_EQ(lstat(guard.socketPath().c_str(), &st), 0);
  EXPECT_TRUE(S_ISSOCK(st.st_mode));
}

TEST_F(GuardTest, LaterStartWritesExactlyAnEmptyListAndExitsZero) {
  // A raw listener stands in for the running instance, to see the bytes on the wire.
  std::filesystem::create_directories(dir_);
  GSocketService* service = g_socket_service_new();
  g_autoptr(GSocketAddress) address = g_unix_socket_address_new((dir_ / "socket").c_str());
  ASSERT_TRUE(g_socket_listener_add_address(G_SOCKET_LISTENER(service), address, G_SOCKET_TYPE_STREAM,
                                            G_SOCKET_PROTOCOL_DEFAULT, nullptr, nullptr, nullptr));
  std::string received;
  bool closed = false;
  struct Ctx {
    std::string* received;
    bool* closed;
  } ctx{&received, &closed};
  g_signal_connect(service, "incoming", G_CALLBACK(+[](GSocketService*, GSocketConnection* c, GObject*, gpointer d) {
                     auto* ctx = static_cast<Ctx*>(d);
                     GInputStream* in = g_io_stream_get_input_stream(G_IO_STREAM(c));
                     char buf[64];
                     gssize n;
                     while ((n = g_input_stream_read(in, buf, sizeof buf, nullptr, nullptr)) > 0) {
                       ctx->received->append(buf, static_cast<size_t>(n));
                     }
                     *ctx->closed = true;
                     return TRUE;
                   }),
                   &ctx);
  g_socket_service_start(service);

  EXPECT_EQ(runLaterStart(), 0);
  EXPECT_TRUE(test::pumpUntil([&] { return closed; }));
  EXPECT_EQ(received, "[]\n");
  g_socket_service_stop(service);
  g_socket_listener_close(G_SOCKET_LISTENER(service));
  g_object_unref(service);
}

TEST_F(GuardTest, RunningInstanceReceivesTheLaterStartsArguments) {
  int calls = 0;
  std::vector<std::string> got{"unset"};
  SingleInstanceGuard guard(dir_, [&](const std::vector<std::string>& args) {
    ++calls;
    got = args;
  });
  std::string error;
  ASSERT_EQ(guard.run({}, error), SingleInstanceGuard::Outcome::first);
  EXPECT_EQ(runLaterStart(), 0);
  EXPECT_TRUE(test::pumpUntil([&] { return calls == 1; }));
  EXPECT_TRUE(got.empty());
}

TEST_F(GuardTest, StaleSocketFileIsReplaced) {
  // A socket bound by a run that ended: nothing listens, connecting is refused.
  std::filesystem::create_directories(dir_);
  int fd = socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  std::snprintf(addr.sun_path, sizeof addr.sun_path, "%s", (dir_ / "socket").c_str());
  ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  close(fd);

  SingleInstanceGuard guard(dir_, nullptr);
  std::string error;
  EXPECT_EQ(guard.run({}, error), SingleInstanceGuard::Outcome::first) << error;
}

// The support folder is private: whatever else is left under the socket's name (a
// crash, a copy, a hand) is removed like a stale socket, or no start would succeed. A
// link is removed, never what it points to.
TEST_F(GuardTest, LeftoversNamedSocketAreRemoved) {
  const std::filesystem::path outside = dir_.parent_path() / "outside.txt";
  const struct {
    const char* what;
    std::function<void(const std::filesystem::path&)> make;
  } cases[] = {
      {"regular file", [](const auto& p) { g_file_set_contents(p.c_str(), "left", -1, nullptr); }},
      {"empty folder", [](const auto& p) { std::filesystem::create_directory(p); }},
      {"folder with files",
       [](const auto& p) {
         std::filesystem::create_directories(p / "inner");
         g_file_set_contents((p / "inner" / "f").c_str(), "x", -1, nullptr);
       }},
      {"link to a file elsewhere",
       [&outside](const auto& p) {
         g_file_set_contents(outside.c_str(), "keep", -1, nullptr);
         std::filesystem::create_symlink(outside, p);
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
    c.make(dir_ / "socket");
    std::string error;
    {
      SingleInstanceGuard guard(dir_, nullptr);
      EXPECT_EQ(guard.run({}, error), SingleInstanceGuard::Outcome::first) << error;
      struct stat st {};
      ASSERT_EQ(lstat((dir_ / "socket").c_str(), &st), 0);
      EXPECT_TRUE(S_ISSOCK(st.st_mode));
    }
  }
  g_autofree char* contents = nullptr;
  ASSERT_TRUE(g_file_get_contents(outside.c_str(), &contents, nullptr, nullptr));
  EXPECT_STREQ(contents, "keep");
}

TEST_F(GuardTest, GarbageMessagesAreDroppedWithoutEffect) {
  int calls = 0;
  SingleInstanceGuard guard(dir_, [&](const std::vector<std::string>&) { ++calls; });
  std::string error;
  ASSERT_EQ(guard.run({}, error), SingleInstanceGuard::Outcome::first);

  auto sendRaw = [&](const std::string& bytes) {
    g_autoptr(GSocketClient) client = g_socket_client_new();
    g_autoptr(GSocketAddress) address = g_unix_socket_address_new(guard.socketPath().c_str());
    g_autoptr(GSocketConnection) c = g_socket_client_connect(client, G_SOCKET_CONNECTABLE(address), nullptr, nullptr);
    ASSERT_NE(c, nullptr);
    g_output_stream_write_all(g_io_stream_get_output_stream(G_IO_STREAM(c)), bytes.data(), bytes.size(), nullptr,
                              nullptr, nullptr);
    g_io_stream_close(G_IO_STREAM(c), nullptr, nullptr);
  };
  for (const std::string& bad : {std::string("not json\n"), std::string("{\"a\":1}"), std::string("[1,2]"),
                                std::string("\xff\xfe[]"), std::string(SingleInstanceGuard::kMaxMessageBytes + 10, '[')}) {
    sendRaw(bad);
  }
  sendRaw("[]\n");  // a good one after the bad ones still works
  EXPECT_TRUE(test::pumpUntil([&] { return calls == 1; }));
  test::pumpPending();
  EXPECT_EQ(calls, 1);
}

}  // namespace
}  // namespace moravin

int main(int argc, char** argv) {
  moravin::gSelf = argv[0];
  if (const char* dir = g_getenv("GUARD_CHILD_DIR")) {
    // A later start: hand over and report how it went.
    moravin::SingleInstanceGuard guard(dir, nullptr);
    std::string error;
    switch (guard.run({}, error)) {
      case moravin::SingleInstanceGuard::Outcome::handedOver:
        return 0;
      case moravin::SingleInstanceGuard::Outcome::first:
        return 2;
      case moravin::SingleInstanceGuard::Outcome::failed:
        return 3;
    }
  }
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
