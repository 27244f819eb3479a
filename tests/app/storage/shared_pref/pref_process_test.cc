// Tests that need a process of their own: SIGKILL after chosen saves or at random moments, the exit paths,
// and GLib's documents-dir lookup (cached per process). The test binary re-executes
// itself with a mode flag to become that process; main() below dispatches.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <glib.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "storage/shared_pref/shared_pref.h"
#include "support/temp_home.h"

namespace moravin {
namespace {

namespace fs = std::filesystem;
using Json = PrefBox::Json;

constexpr const char* kName = "MoravinStorage";

// A text whose length and content both follow from `n`, so a torn or mixed save shows.
std::string blobFor(std::int64_t n) {
  return std::string(static_cast<std::size_t>((n * 7919) % 4096 + 1), static_cast<char>('a' + n % 26));
}

void writeLine(int fd, const std::string& line) {
  std::string text = line + "\n";
  const char* p = text.data();
  std::size_t left = text.size();
  while (left > 0) {
    const ssize_t n = ::write(fd, p, left);
    if (n <= 0) return;
    p += n;
    left -= static_cast<std::size_t>(n);
  }
}

// Child: write four related keys per main-loop turn, forever; after each completed save
// print the counter it made durable.
int crashWriter(const char* dir) {
  PrefBox box;
  std::string error;
  if (!box.open(dir, kName, error)) {
    std::fprintf(stderr, "crash writer: %s\n", error.c_str());
    return 2;
  }
  std::int64_t n = box.getOr<std::int64_t>("a", 0);
  for (;;) {
    ++n;
    box.write("a", n);
    box.write("blob", blobFor(n));
    box.write("b", n);
    box.write("c", n);
    const auto before = box.saveCount();
    while (box.saveCount() == before) g_main_context_iteration(nullptr, TRUE);
    writeLine(STDOUT_FILENO, std::to_string(n));
  }
}

// Child: write, then leave through exit() without a flush or a main-loop turn.
int exitWriter(const char* docs) {
  std::string error;
  if (!SharedPref::initAt(docs, error)) return 2;
  SharedPref::installExitHooks();
  SharedPref::setCurrentThemeMode("dark");
  std::exit(0);
}

// Child: write, then receive SIGTERM before any main-loop turn could save.
int signalWriter(const char* docs) {
  std::string error;
  if (!SharedPref::initAt(docs, error)) return 2;
  SharedPref::installExitHooks();
  SharedPref::setCurrentLanguage("ko");
  ::raise(SIGTERM);  // caught: becomes a main-loop event instead of killing us here
  GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
  g_main_loop_run(loop);  // the handler flushes and ends the process
  return 3;
}

int printDocumentsDir() {
  writeLine(STDOUT_FILENO, SharedPref::documentsDir().string());
  return 0;
}

struct Child {
  pid_t pid = -1;
  int out = -1;  // read end of the child's stdout
};

Child spawnSelf(const std::vector<std::string>& args) {
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) return {};
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::dup2(fds[1], STDOUT_FILENO);
    std::vector<char*> argv{const_cast<char*>("pref_child")};
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    ::execv("/proc/self/exe", argv.data());
    _exit(127);
  }
  ::close(fds[1]);
  return {pid, fds[0]};
}

// Reads one line; false on end of output or when nothing comes within `timeoutMs` (a
// guard against a hung child, not a timing assumption).
bool readLine(int fd, std::string& buffer, std::string& line, int timeoutMs = 60000) {
  for (;;) {
    if (auto nl = buffer.find('\n'); nl != std::string::npos) {
      line = buffer.substr(0, nl);
      buffer.erase(0, nl + 1);
      return true;
    }
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, timeoutMs) <= 0) return false;
    char chunk[256];
    const ssize_t n = ::read(fd, chunk, sizeof chunk);
    if (n <= 0) return false;
    buffer.append(chunk, static_cast<std::size_t>(n));
  }
}

int waitExit(pid_t pid) {
  int status = 0;
  ::waitpid(pid, &status, 0);
  return status;
}

TEST(PrefCrash, SigkillAtRandomMomentsKeepsACompleteAcknowledgedState) {
  test::TempHome home;
  const fs::path dir = home.documentsDir() / "Moravin";
  const unsigned seed = std::random_device{}();
  SCOPED_TRACE("seed " + std::to_string(seed));
  std::mt19937 rng(seed);
  std::uniform_int_distribution<int> ackCount(1, 5);
  std::uniform_int_distribution<int> extraMicros(0, 4000);

  constexpr int kRounds = 30;
  std::int64_t acknowledged = 0;  // highest counter a completed save reported
  std::int64_t previous = 0;      // the counter found on disk after the previous kill
  int roundsWithAcks = 0;
  int roundsAtWork = 0;          // rounds scheduled to kill right after acknowledged saves
  std::int64_t scheduledAcks = 0;
  for (int round = 0; round < kRounds; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    Child child = spawnSelf({"--pref-crash-writer", dir.string()});
    ASSERT_GT(child.pid, 0);
    std::string buffer, line;
    // Two rounds in three kill the writer right after a chosen number of acknowledged
    // saves; the others at a random moment, opening included.
    if (round % 3 != 0) {
      const int want = ackCount(rng);
      ++roundsAtWork;
      scheduledAcks += want;
      int got = 0;
      for (; got < want; ++got) {
        ASSERT_TRUE(readLine(child.out, buffer, line)) << "writer stopped early";
        acknowledged = std::max<std::int64_t>(acknowledged, std::stoll(line));
      }
      if (got > 0) ++roundsWithAcks;
    } else {
      const auto until = std::chrono::steady_clock::now() + std::chrono::microseconds(extraMicros(rng));
      while (std::chrono::steady_clock::now() < until) {
      }
    }
    ::kill(child.pid, SIGKILL);
    const int status = waitExit(child.pid);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
    // Acks written before the kill still count as acknowledged.
    while (readLine(child.out, buffer, line, 0)) acknowledged = std::max<std::int64_t>(acknowledged, std::stoll(line));
    ::close(child.out);

    PrefBox box;
    std::string error;
    ASSERT_TRUE(box.open(dir, kName, error)) << error;
    if (acknowledged > 0) {
      // Atomic replacement: the main file itself is always whole, no repair needed.
      EXPECT_EQ(box.openState(), PrefBox::OpenState::loaded);
    }
    EXPECT_NE(box.openState(), PrefBox::OpenState::resetToEmpty);
    // The newest state known durable: the last one found on disk or acknowledged since.
    const std::int64_t durable = std::max(previous, acknowledged);
    const std::int64_t a = box.getOr<std::int64_t>("a", 0);
    EXPECT_GE(a, durable);      // nothing acknowledged is lost, nothing goes back
    EXPECT_LE(a, durable + 1);  // at most the one save that completed unacknowledged
    previous = a;
    if (a > 0) {
      EXPECT_EQ(box.getOr<std::int64_t>("b", -1), a);
      EXPECT_EQ(box.getOr<std::int64_t>("c", -1), a);
      EXPECT_EQ(box.getOr<std::string>("blob", ""), blobFor(a));
    }
    if (::testing::Test::HasFailure()) break;
  }
  // What the schedule guarantees: each acknowledged save raised the counter by one.
  EXPECT_EQ(roundsWithAcks, roundsAtWork);
  EXPECT_GE(acknowledged, scheduledAcks);
}

TEST(PrefExit, ExitAndTerminationSignalFlushPendingWrites) {
  test::TempHome home;
  const std::string docs = home.documentsDir().string();
  {
    Child child = spawnSelf({"--pref-exit-writer", docs});
    const int status = waitExit(child.pid);
    ::close(child.out);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
  }
  {
    Child child = spawnSelf({"--pref-signal-writer", docs});
    const int status = waitExit(child.pid);
    ::close(child.out);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 128 + SIGTERM);
  }
  PrefBox box;
  std::string error;
  ASSERT_TRUE(box.open(home.documentsDir() / "Moravin", kName, error)) << error;
  EXPECT_EQ(box.getOr<std::string>("theme_mode", ""), "dark");
  EXPECT_EQ(box.getOr<std::string>("current_language", ""), "ko");
}

TEST(PrefDocumentsDir, XdgDocumentsDirElseHomeDocuments) {
  test::TempHome home;  // sets HOME and XDG_CONFIG_HOME for the children
  const fs::path userDirs = home.configDir() / "user-dirs.dirs";
  struct Case {
    const char* name;
    const char* userDirsLine;  // nullptr: no user-dirs.dirs file
    fs::path expected;
  };
  const Case cases[] = {
      {"xdg documents dir", "XDG_DOCUMENTS_DIR=\"$HOME/Papers\"\n", home.home() / "Papers"},
      {"no user dirs file", nullptr, home.home() / "Documents"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove(userDirs);
    if (c.userDirsLine != nullptr) std::ofstream(userDirs) << c.userDirsLine;
    Child child = spawnSelf({"--print-documents-dir"});
    std::string buffer, line;
    ASSERT_TRUE(readLine(child.out, buffer, line));
    ::close(child.out);
    waitExit(child.pid);
    EXPECT_EQ(fs::path(line), c.expected);
  }
}

}  // namespace
}  // namespace moravin

int main(int argc, char** argv) {
  if (argc >= 2) {
    const std::string mode = argv[1];
    if (mode == "--pref-crash-writer" && argc >= 3) return moravin::crashWriter(argv[2]);
    if (mode == "--pref-exit-writer" && argc >= 3) return moravin::exitWriter(argv[2]);
    if (mode == "--pref-signal-writer" && argc >= 3) return moravin::signalWriter(argv[2]);
    if (mode == "--print-documents-dir") return moravin::printDocumentsDir();
  }
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
