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
#include <map>
#include <memory>
#include <optional>

#include "support/main_loop.h"
#include "support/other_user.h"

namespace moravin {
namespace {

std::string gSelf;

class GuardTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/moravin-guard-XXXXXX";
    root_ = mkdtemp(tmpl);
    dir_ = root_ / "support";
    std::filesystem::create_directory(runtime_ = root_ / "run");
    chmod(runtime_.c_str(), 0700);
  }
  void TearDown() override { std::filesystem::remove_all(root_); }

  // A guard whose socket goes under the test's own runtime folder.
  [[nodiscard]] std::unique_ptr<SingleInstanceGuard> guardOf(const std::filesystem::path& dir,
                                                             SingleInstanceGuard::OnArguments onArguments = nullptr) {
    return std::make_unique<SingleInstanceGuard>(dir, std::move(onArguments),
                                                 std::vector<std::filesystem::path>{runtime_});
  }
  // Where a guard of `dir` puts its socket.
  [[nodiscard]] std::filesystem::path socketOf(const std::filesystem::path& dir) {
    std::string error;
    auto path = guardOf(dir)->placeSocket(error);
    EXPECT_TRUE(path) << error;
    return path.value_or("");
  }

  // A start of the program in a child process (this binary again, see main below) for the
  // data folder `dir`. When it is the first it waits until `awaits` later starts handed
  // over to it, then ends as a crash would, leaving its socket behind. A gated start
  // waits until the test closes its standard input, so several start at the same moment.
  struct Start {
    GPid pid = 0;
    int gate = -1;
  };
  // A start's socket folders are the test's runtime folder unless `environment` says
  // otherwise: variables set, or unset where a value is missing. Without
  // GUARD_CHILD_SOCKETS the start picks its folders from its environment as the program does.
  using Environment = std::vector<std::pair<const char*, std::optional<std::string>>>;
  Start startChild(const std::filesystem::path& dir, int awaits = 0, bool gated = false,
                   const Environment& environment = {}) {
    Start start;
    gchar* argv[] = {gSelf.data(), nullptr};
    gchar** env = g_get_environ();
    env = g_environ_setenv(env, "GUARD_CHILD_DIR", dir.c_str(), TRUE);
    env = g_environ_setenv(env, "GUARD_CHILD_SOCKETS", runtime_.c_str(), TRUE);
    env = g_environ_setenv(env, "GUARD_CHILD_AWAITS", std::to_string(awaits).c_str(), TRUE);
    env = gated ? g_environ_setenv(env, "GUARD_CHILD_GATED", "1", TRUE) : g_environ_unsetenv(env, "GUARD_CHILD_GATED");
    for (const auto& [name, value] : environment) {
      env = value ? g_environ_setenv(env, name, value->c_str(), TRUE) : g_environ_unsetenv(env, name);
    }
    GError* error = nullptr;
    bool ok = g_spawn_async_with_pipes(nullptr, argv, env, G_SPAWN_DO_NOT_REAP_CHILD, nullptr, nullptr, &start.pid,
                                       gated ? &start.gate : nullptr, nullptr, nullptr, &error);
    g_strfreev(env);
    if (!ok) {
      ADD_FAILURE() << error->message;
      g_error_free(error);
      start.pid = 0;
    }
    return start;
  }

  // The child's exit status (see main below), or -1.
  static int exitOf(const Start& start) {
    if (start.pid == 0) return -1;
    std::optional<int> status;
    g_child_watch_add(start.pid, [](GPid, gint st, gpointer out) { *static_cast<std::optional<int>*>(out) = st; },
                      &status);
    EXPECT_TRUE(test::pumpUntil([&] { return status.has_value(); }));
    return status && WIFEXITED(*status) ? WEXITSTATUS(*status) : -1;
  }

  // Runs a later start in a child process; returns its exit status.
  int runLaterStart() { return exitOf(startChild(dir_)); }

  std::filesystem::path root_;
  std::filesystem::path dir_;      // the data folder
  std::filesystem::path runtime_;  // the parent of the socket's folder
};

TEST_F(GuardTest, FirstStartCreatesPrivateFoldersAndSocket) {
  auto guard = guardOf(dir_);
  std::string error;
  ASSERT_EQ(guard->run({}, error), SingleInstanceGuard::Outcome::first) << error;
  for (const auto& folder : {dir_, guard->socketPath().parent_path()}) {
    SCOPED_TRACE(folder);
    struct stat st {};
    ASSERT_EQ(lstat(folder.c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_EQ(st.st_uid, geteuid());
  }
  EXPECT_EQ(guard->socketPath().parent_path().parent_path(), runtime_);
  struct stat st {};
  ASSERT_EQ(lstat(guard->socketPath().c_str(), &st), 0);
  EXPECT_TRUE(S_ISSOCK(st.st_mode));
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(GuardTest, LaterStartWritesExactlyAnEmptyListAndExitsZero) {
  // A raw listener stands in for the running instance, to see the bytes on the wire.
  GSocketService* service = g_socket_service_new();
  g_autoptr(GSocketAddress) address = g_unix_socket_address_new(socketOf(dir_).c_str());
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
  auto guard = guardOf(dir_, [&](const std::vector<std::string>& args) {
    ++calls;
    got = args;
  });
  std::string error;
  ASSERT_EQ(guard->run({}, error), SingleInstanceGuard::Outcome::first);
  EXPECT_EQ(runLaterStart(), 0);
  EXPECT_TRUE(test::pumpUntil([&] { return calls == 1; }));
  EXPECT_TRUE(got.empty());
}

TEST_F(GuardTest, StaleSocketFileIsReplaced) {
  // A socket bound by a run that ended: nothing listens, connecting is refused.
  int fd = socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  std::snprintf(addr.sun_path, sizeof addr.sun_path, "%s", socketOf(dir_).c_str());
  ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  close(fd);

  std::string error;
  EXPECT_EQ(guardOf(dir_)->run({}, error), SingleInstanceGuard::Outcome::first) << error;
}

// The socket's folder is private: whatever else is left under the socket's name (a
// crash, a copy, a hand) is removed like a stale socket, or no start would succeed. A
// link is removed, never what it points to.
TEST_F(GuardTest, LeftoversNamedSocketAreRemoved) {
  const std::filesystem::path outside = root_ / "outside.txt";
  const std::filesystem::path socket = socketOf(dir_);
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
    c.make(socket);
    std::string error;
    auto guard = guardOf(dir_);
    EXPECT_EQ(guard->run({}, error), SingleInstanceGuard::Outcome::first) << error;
    struct stat st {};
    ASSERT_EQ(lstat(socket.c_str(), &st), 0);
    EXPECT_TRUE(S_ISSOCK(st.st_mode));
  }
  g_autofree char* contents = nullptr;
  ASSERT_TRUE(g_file_get_contents(outside.c_str(), &contents, nullptr, nullptr));
  EXPECT_STREQ(contents, "keep");
}

// Exit statuses of a start in a child process.
constexpr int kHandedOver = 0;
constexpr int kFirst = 2;
constexpr int kFailed = 3;
constexpr int kMissedHandOvers = 4;

// Data folders of the first device and of a second device under a HOME of 42 characters,
// whose path is too long to be a socket address's.
std::vector<std::pair<const char*, std::filesystem::path>> dataFolders(const std::filesystem::path& root) {
  std::string home = (root / "home").string();
  home.resize(42, 'e');
  const std::filesystem::path second = std::filesystem::path(home) / ".local/share/org.moravin.Moravin/second-device";
  return {{"short data folder", root / "short"},
          {"second device under a long HOME", second / ".local/share/org.moravin.Moravin"}};
}

// A start after an instance ended, cleanly or by a crash that left its socket behind, is
// the first again; a start while one runs hands over to it.
TEST_F(GuardTest, StartsAgainAfterTheRunningInstanceEnded) {
  for (const auto& [what, dir] : dataFolders(root_)) {
    SCOPED_TRACE(what);
    std::string error;
    // Each guard here ends with its statement: a clean end.
    ASSERT_EQ(guardOf(dir)->run({}, error), SingleInstanceGuard::Outcome::first) << error;
    {
      int calls = 0;
      auto guard = guardOf(dir, [&](const std::vector<std::string>&) { ++calls; });
      ASSERT_EQ(guard->run({}, error), SingleInstanceGuard::Outcome::first) << error;
      EXPECT_EQ(exitOf(startChild(dir)), kHandedOver);
      EXPECT_TRUE(test::pumpUntil([&] { return calls == 1; }));
    }
    EXPECT_EQ(exitOf(startChild(dir)), kFirst) << "a crashed first start";
    EXPECT_TRUE(std::filesystem::is_socket(socketOf(dir))) << "left behind";
    EXPECT_EQ(guardOf(dir)->run({}, error), SingleInstanceGuard::Outcome::first) << error;
    EXPECT_TRUE(std::filesystem::is_empty(socketOf(dir).parent_path())) << "a clean end leaves nothing behind";
  }
}

// Starts of one data folder at the same moment give one program, which gets the others'
// arguments, also when half of them come from an environment without XDG_RUNTIME_DIR.
TEST_F(GuardTest, SimultaneousStartsGiveOneProgram) {
  constexpr int kStarts = 4;
  const std::filesystem::path tmp = root_ / "tmp";
  std::filesystem::create_directory(tmp);
  chmod(tmp.c_str(), 01777);
  const Environment withRuntime{{"GUARD_CHILD_SOCKETS", std::nullopt},
                                {"XDG_RUNTIME_DIR", runtime_.string()},
                                {"TMPDIR", tmp.string()}};
  const Environment withoutRuntime{
      {"GUARD_CHILD_SOCKETS", std::nullopt}, {"XDG_RUNTIME_DIR", std::nullopt}, {"TMPDIR", tmp.string()}};
  for (const bool mixed : {false, true}) {
    for (const auto& [what, dir] : dataFolders(root_)) {
      SCOPED_TRACE(what);
      SCOPED_TRACE(mixed ? "environments with and without XDG_RUNTIME_DIR" : "one environment");
      std::vector<Start> starts;
      for (int i = 0; i < kStarts; ++i) {
        starts.push_back(startChild(dir, kStarts - 1, /*gated=*/true,
                                    !mixed ? Environment{} : i % 2 ? withRuntime : withoutRuntime));
      }
      for (const auto& start : starts) close(start.gate);
      std::map<int, int> byStatus;
      for (const auto& start : starts) ++byStatus[exitOf(start)];
      EXPECT_EQ(byStatus, (std::map<int, int>{{kHandedOver, kStarts - 1}, {kFirst, 1}}));
    }
  }
}

// Two devices' data folders have an instance each; a start of one, however its path is
// spelt, reaches that one.
TEST_F(GuardTest, EachDataFolderHasItsOwnInstance) {
  const std::filesystem::path a = root_ / "a" / "data", b = root_ / "b" / "data";
  int callsA = 0, callsB = 0;
  auto guardA = guardOf(a, [&](const std::vector<std::string>&) { ++callsA; });
  auto guardB = guardOf(b, [&](const std::vector<std::string>&) { ++callsB; });
  std::string error;
  ASSERT_EQ(guardA->run({}, error), SingleInstanceGuard::Outcome::first) << error;
  ASSERT_EQ(guardB->run({}, error), SingleInstanceGuard::Outcome::first) << error;
  EXPECT_NE(guardA->socketPath(), guardB->socketPath());

  std::filesystem::create_directory_symlink(a, root_ / "link");
  const std::filesystem::path spellings[] = {a, root_ / "b" / ".." / "a" / "data", root_ / "link", a / ""};
  for (const auto& spelling : spellings) {
    SCOPED_TRACE(spelling);
    EXPECT_EQ(exitOf(startChild(spelling)), kHandedOver);
  }
  EXPECT_TRUE(test::pumpUntil([&] { return callsA == std::size(spellings); }));

  // A copy of a running program's data folder (a device made from another) is a data
  // folder of its own: whatever the copy holds of the original, its start is the first.
  std::filesystem::copy(a, root_ / "copy", std::filesystem::copy_options::recursive);
  EXPECT_EQ(exitOf(startChild(root_ / "copy")), kFirst);
  test::pumpPending();
  EXPECT_EQ(callsA, std::size(spellings));
  EXPECT_EQ(callsB, 0);
}

// The socket's folder is one of this user's, closed to others, in the first parent that
// gives one where the address fits; a folder another user could reach or swap is never
// used, and a start that finds none fails saying what to do.
TEST_F(GuardTest, SocketFolderIsPrivateAndItsAddressFits) {
  const std::string ours = std::string("org.moravin.Moravin-") + std::to_string(geteuid());
  const bool asRoot = test::canBeOtherUser();  // only root can give a folder to another user
  enum class Parent { runtime, tmp, tmpUnguessable, none };
  const struct {
    const char* what;
    std::string runtime;  // the runtime folder's name, under the case's folder
    std::function<void(const std::filesystem::path& runtime, const std::filesystem::path& tmp)> make;
    Parent expected;
    bool needsRoot = false;
  } cases[] = {
      {"a private runtime folder", "run", [](const auto& run, const auto&) { mkdir(run.c_str(), 0700); },
       Parent::runtime},
      {"no runtime folder", "run", [](const auto&, const auto&) {}, Parent::tmp},
      {"a runtime folder others can write to", "run",
       [](const auto& run, const auto&) {
         mkdir(run.c_str(), 0700);
         chmod(run.c_str(), 0777);
       },
       Parent::tmp},
      {"a runtime folder too deep for the address", std::string(90, 'd'),
       [](const auto& run, const auto&) { mkdir(run.c_str(), 0700); }, Parent::tmp},
      {"our folder left open to others", "run",
       [&](const auto& run, const auto&) {
         mkdir(run.c_str(), 0700);
         mkdir((run / ours).c_str(), 0700);
         chmod((run / ours).c_str(), 0755);
       },
       Parent::runtime},
      {"a link in place of our folder", "run",
       [&](const auto& run, const auto& tmp) {
         mkdir(run.c_str(), 0700);
         std::filesystem::create_directory_symlink(tmp, run / ours);
       },
       Parent::tmp},
      {"a runtime folder of another user", "run",
       [](const auto& run, const auto&) {
         mkdir(run.c_str(), 0700);
         EXPECT_EQ(chown(run.c_str(), test::kOtherUid, test::kOtherUid), 0);
       },
       Parent::tmp, true},
      {"no runtime folder, and another user holds our name in the temporary folder", "run",
       [&](const auto&, const auto& tmp) {
         mkdir((tmp / ours).c_str(), 0700);
         EXPECT_EQ(chown((tmp / ours).c_str(), test::kOtherUid, test::kOtherUid), 0);
       },
       Parent::tmpUnguessable, true},
      {"a file in place of our folder in the temporary folder", "run",
       [&](const auto&, const auto& tmp) { g_file_set_contents((tmp / ours).c_str(), "", -1, nullptr); },
       Parent::tmpUnguessable},
      {"a runtime and a temporary folder others can write to", "run",
       [](const auto& run, const auto& tmp) {
         mkdir(run.c_str(), 0700);
         chmod(run.c_str(), 0777);
         chmod(tmp.c_str(), 0777);
       },
       Parent::none},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.needsRoot && !asRoot) continue;
    const std::filesystem::path base = root_ / ("case" + std::to_string(n++));
    const std::filesystem::path runtime = base / c.runtime, tmp = base / "tmp";
    std::filesystem::create_directories(tmp);
    chmod(tmp.c_str(), 01777);
    c.make(runtime, tmp);

    SingleInstanceGuard guard(dir_, nullptr, {runtime, tmp});
    std::string error;
    const auto outcome = guard.run({}, error);
    if (c.expected == Parent::none) {
      EXPECT_EQ(outcome, SingleInstanceGuard::Outcome::failed);
      EXPECT_NE(error.find("XDG_RUNTIME_DIR"), std::string::npos) << error;
      continue;
    }
    ASSERT_EQ(outcome, SingleInstanceGuard::Outcome::first) << error;
    const std::filesystem::path folder = guard.socketPath().parent_path();
    if (c.expected == Parent::tmpUnguessable) {
      EXPECT_EQ(folder.parent_path(), tmp);
      EXPECT_TRUE(folder.filename().string().starts_with(ours + "-")) << folder;
    } else {
      EXPECT_EQ(folder, (c.expected == Parent::runtime ? runtime : tmp) / ours);
    }
    EXPECT_LT(guard.socketPath().string().size(), sizeof(sockaddr_un::sun_path));
    struct stat st {};
    ASSERT_EQ(lstat(folder.c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_EQ(st.st_uid, geteuid());
  }
}

// A start finds the running program of its data folder whatever environment it was
// started from (a desktop session's, or su, ssh, a launcher's with XDG_RUNTIME_DIR cleared
// or another TMPDIR), and hands over to it; after that program crashed, a start from the
// other environment is the first.
TEST_F(GuardTest, StartFromAnotherEnvironmentHandsOver) {
  const std::filesystem::path tmpA = root_ / "tmp-a", tmpB = root_ / "tmp-b";
  for (const auto& tmp : {tmpA, tmpB}) {
    std::filesystem::create_directory(tmp);
    chmod(tmp.c_str(), 01777);
  }
  struct Env {
    std::optional<std::filesystem::path> runtime;  // XDG_RUNTIME_DIR
    std::filesystem::path tmp;                     // TMPDIR
    [[nodiscard]] Environment variables() const {
      return {{"GUARD_CHILD_SOCKETS", std::nullopt},
              {"XDG_RUNTIME_DIR", runtime ? std::optional(runtime->string()) : std::nullopt},
              {"TMPDIR", tmp.string()}};
    }
    [[nodiscard]] std::vector<std::filesystem::path> parents() const {
      std::vector<std::filesystem::path> all;
      if (runtime) all.push_back(*runtime);
      all.push_back(tmp);
      return all;
    }
  };
  const struct {
    const char* what;
    Env first, later;
  } cases[] = {
      {"first with XDG_RUNTIME_DIR, later without", {runtime_, tmpA}, {std::nullopt, tmpA}},
      {"first without XDG_RUNTIME_DIR, later with", {std::nullopt, tmpA}, {runtime_, tmpA}},
      {"first and later under different TMPDIRs", {std::nullopt, tmpA}, {std::nullopt, tmpB}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    {
      int calls = 0;
      std::vector<std::string> got{"unset"};
      SingleInstanceGuard guard(
          dir_,
          [&](const std::vector<std::string>& arguments) {
            ++calls;
            got = arguments;
          },
          c.first.parents());
      std::string error;
      ASSERT_EQ(guard.run({}, error), SingleInstanceGuard::Outcome::first) << error;
      EXPECT_EQ(exitOf(startChild(dir_, 0, false, c.later.variables())), kHandedOver);
      EXPECT_TRUE(test::pumpUntil([&] { return calls == 1; }));
      EXPECT_TRUE(got.empty());
    }
    EXPECT_EQ(exitOf(startChild(dir_, 0, false, c.first.variables())), kFirst) << "a crashed first start";
    EXPECT_EQ(exitOf(startChild(dir_, 0, false, c.later.variables())), kFirst) << "a start after the crash";
  }
}

// Another user who makes our socket folder's fixed name first (anyone can in a shared
// temporary folder) does not stop a start: the socket goes to a private folder of a name
// nobody knows beforehand, where later starts still find it. A clean end removes that
// folder; one a crash left is removed by the next start.
TEST_F(GuardTest, FolderNameTakenByAnotherUserDoesNotStopAStart) {
  if (!test::canBeOtherUser()) GTEST_SKIP() << "only root can run a start as another user";
  const std::filesystem::path tmp = root_ / "tmp";
  std::filesystem::create_directory(tmp);
  chmod(tmp.c_str(), 01777);
  chmod(root_.c_str(), 0755);
  const std::filesystem::path taken = tmp / (std::string("org.moravin.Moravin-") + std::to_string(geteuid()));
  ASSERT_EQ(test::runAsOtherUser([&] { return mkdir(taken.c_str(), 0700) == 0 ? 0 : 1; }), 0);
  const Environment inTmp{{"GUARD_CHILD_SOCKETS", tmp.string()}};
  auto ourFolders = [&] {
    int n = 0;
    for (const auto& entry : std::filesystem::directory_iterator(tmp)) n += entry.path() != taken;
    return n;
  };

  std::filesystem::path folder;
  {
    int calls = 0;
    SingleInstanceGuard guard(dir_, [&](const std::vector<std::string>&) { ++calls; }, {tmp});
    std::string error;
    ASSERT_EQ(guard.run({}, error), SingleInstanceGuard::Outcome::first) << error;
    folder = guard.socketPath().parent_path();
    EXPECT_EQ(folder.parent_path(), tmp);
    EXPECT_NE(folder, taken);
    struct stat st {};
    ASSERT_EQ(lstat(folder.c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_EQ(st.st_uid, geteuid());
    EXPECT_EQ(exitOf(startChild(dir_, 0, false, inTmp)), kHandedOver);
    EXPECT_TRUE(test::pumpUntil([&] { return calls == 1; }));
  }
  EXPECT_FALSE(std::filesystem::exists(folder)) << "a clean end removes its folder";

  EXPECT_EQ(exitOf(startChild(dir_, 0, false, inTmp)), kFirst) << "a crashed start";
  EXPECT_EQ(ourFolders(), 1);
  {
    std::string error;
    SingleInstanceGuard guard(dir_, nullptr, {tmp});
    ASSERT_EQ(guard.run({}, error), SingleInstanceGuard::Outcome::first) << error;
    EXPECT_EQ(ourFolders(), 1) << "the crash's folder is removed";
  }
  EXPECT_EQ(ourFolders(), 0);
  struct stat st {};
  ASSERT_EQ(lstat(taken.c_str(), &st), 0);
  EXPECT_EQ(st.st_uid, test::kOtherUid) << "the other user's folder is left alone";
}

// Arguments go only to a program of this user's, and are taken only from one: another
// user's listener at the socket's name (a folder left open) gets nothing and is replaced,
// and another user's connection is closed unread.
TEST_F(GuardTest, AnotherUsersPeerIsNeverTrusted) {
  if (!test::canBeOtherUser()) GTEST_SKIP() << "only root can run a peer as another user";
  const std::filesystem::path address = socketOf(dir_);
  const std::filesystem::path folder = address.parent_path();
  chmod(root_.c_str(), 0755);
  chmod(runtime_.c_str(), 0755);
  chmod(folder.c_str(), 0777);
  auto sockaddrOf = [&] {
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::snprintf(addr.sun_path, sizeof addr.sun_path, "%s", address.c_str());
    return addr;
  };

  int ready[2], go[2];
  ASSERT_EQ(pipe(ready), 0);
  ASSERT_EQ(pipe(go), 0);
  const pid_t listener = test::startAsOtherUser([&] {
    // Listens at the name, says so, and once told reports whether anyone sent it a byte.
    close(ready[0]);
    close(go[1]);
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK, 0);
    sockaddr_un addr = sockaddrOf();
    if (bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || listen(fd, 4) != 0) return 10;
    char byte = 'r';
    if (write(ready[1], &byte, 1) != 1) return 11;
    while (read(go[0], &byte, 1) > 0) {
    }
    const int peer = accept(fd, nullptr, nullptr);
    return peer >= 0 && read(peer, &byte, 1) > 0 ? 1 : 0;
  });
  close(ready[1]);
  close(go[0]);
  char byte;
  ASSERT_EQ(read(ready[0], &byte, 1), 1) << "the other user's listener did not start";
  close(ready[0]);

  int calls = 0;
  auto guard = guardOf(dir_, [&](const std::vector<std::string>&) { ++calls; });
  std::string error;
  EXPECT_EQ(guard->run({}, error), SingleInstanceGuard::Outcome::first) << error;
  close(go[1]);
  EXPECT_EQ(test::waitForOtherUser(listener), 0) << "the other user's listener got our arguments";
  struct stat st {};
  ASSERT_EQ(lstat(folder.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);

  // Our socket opened to everyone, as a careless hand might: the other user's message
  // comes first and is dropped; ours after it still arrives.
  chmod(folder.c_str(), 0755);
  chmod(address.c_str(), 0777);
  EXPECT_EQ(test::runAsOtherUser([&] {
              const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
              sockaddr_un addr = sockaddrOf();
              if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) return 10;
              return write(fd, "[]\n", 3) == 3 ? 0 : 11;
            }),
            0);
  EXPECT_EQ(runLaterStart(), kHandedOver);
  EXPECT_TRUE(test::pumpUntil([&] { return calls >= 1; }));
  test::pumpPending();
  EXPECT_EQ(calls, 1);
}

TEST_F(GuardTest, GarbageMessagesAreDroppedWithoutEffect) {
  int calls = 0;
  auto guard = guardOf(dir_, [&](const std::vector<std::string>&) { ++calls; });
  std::string error;
  ASSERT_EQ(guard->run({}, error), SingleInstanceGuard::Outcome::first);

  auto sendRaw = [&](const std::string& bytes) {
    g_autoptr(GSocketClient) client = g_socket_client_new();
    g_autoptr(GSocketAddress) address = g_unix_socket_address_new(guard->socketPath().c_str());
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
    // A start of its own: hand over, or be the first, and report how it went.
    if (g_getenv("GUARD_CHILD_GATED")) {
      char byte;
      while (read(STDIN_FILENO, &byte, 1) > 0) {
      }
    }
    const int awaits = std::atoi(g_getenv("GUARD_CHILD_AWAITS") ? g_getenv("GUARD_CHILD_AWAITS") : "0");
    int calls = 0;
    // Without GUARD_CHILD_SOCKETS the folders come from the environment, as the program's do.
    const char* sockets = g_getenv("GUARD_CHILD_SOCKETS");
    moravin::SingleInstanceGuard guard(
        dir, [&](const std::vector<std::string>&) { ++calls; },
        sockets ? std::vector<std::filesystem::path>{sockets} : moravin::SingleInstanceGuard::defaultSocketParents());
    std::string error;
    switch (guard.run({}, error)) {
      case moravin::SingleInstanceGuard::Outcome::handedOver:
        return moravin::kHandedOver;
      case moravin::SingleInstanceGuard::Outcome::first:
        // Ends without a word, as a crash would: nothing is cleaned up.
        // Gives up before the test stops waiting for it.
        _exit(moravin::test::pumpUntil([&] { return calls == awaits; }, moravin::test::kWaitLimit / 2)
                  ? moravin::kFirst
                  : moravin::kMissedHandOvers);
      case moravin::SingleInstanceGuard::Outcome::failed:
        std::fprintf(stderr, "start failed: %s\n", error.c_str());
        return moravin::kFailed;
    }
  }
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
