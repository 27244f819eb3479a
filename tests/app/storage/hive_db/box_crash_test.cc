// A child process puts, re-puts and deletes day items in a loop and is killed with SIGKILL,
// many times: in most rounds right after a chosen number of acknowledged operations (so the
// kill meets the writer at work however fast the machine is), in the others at a random
// moment, opening included. After every kill the box must open with every acknowledged write
// in place, intact, and nothing else changed except possibly the one operation under way.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <map>
#include <optional>
#include <random>

#include "box_test_support.h"
#include "services/calendar/usermodel/hive_db.h"
#include "services/calendar/usermodel/item_table_adapter.h"

namespace moravin {
namespace {

constexpr int kKeys = 150;             // few keys, many rewrites: compaction runs often
constexpr int kRounds = 100;           // kills per test run
constexpr uint64_t kMaxChildOps = 500'000;  // a child never runs longer than this
constexpr int kMaxKillDelayMicros = 5000;
constexpr int kMaxAcksBeforeKill = 40;  // rounds at work: kill after 1..this many acks
// Guards against a hung writer only; a healthy one acknowledges far sooner on any machine.
constexpr int kAckTimeoutMs = 60'000;

std::string keyName(int k) { return "zqcal_mdays_" + std::to_string(20200000 + k); }

// Operation n: mostly single puts, some batches of three, some deletions.
struct Op {
  std::vector<int> puts;
  std::vector<int> deletes;
};

Op opFor(uint64_t n) {
  const int k = static_cast<int>((n * 7919) % kKeys);
  switch (n % 10) {
    case 7:
    case 8:
      return {{k, (k + 1) % kKeys, (k + 2) % kKeys}, {}};
    case 9:
      return {{}, {k}};
    default:
      return {{k}, {}};
  }
}

// The record that operation n writes under key k.
std::shared_ptr<ItemTable> recordFor(int k, uint64_t n) {
  auto it = std::make_shared<ItemTable>();
  it->it_unique_id = keyName(k);
  it->it_content = "v" + std::to_string(n) + "\n" + std::string(100 + n % 50, static_cast<char>('a' + n % 26));
  it->it_stime = static_cast<int64_t>(n);
  it->it_mtime = n % 2 == 0;
  it->u_mid = "owner";
  return it;
}

bool isRecordOf(const ItemTable& it, int k, uint64_t n) {
  return it.toLocalJson() == [&] {
    auto expected = recordFor(k, n);
    expected->it_id = 0;
    expected->u_id = 0;
    expected->pj_id = 0;
    return expected->toLocalJson();
  }();
}

const ItemTableAdapter kAdapter;

[[noreturn]] void runChild(const std::string& dir, uint64_t first, int ackFd) {
  prctl(PR_SET_PDEATHSIG, SIGKILL);
  HiveBox raw(dir, "item_table", kAdapter, HiveDb::registry());
  if (!raw.open().isOk()) _exit(3);
  for (uint64_t n = first; n < first + kMaxChildOps; ++n) {
    const Op op = opFor(n);
    HiveStatus status = HiveStatus::success();
    if (!op.puts.empty()) {
      HiveBox::Entries entries;
      for (int k : op.puts) entries.emplace_back(keyName(k), recordFor(k, n));
      status = raw.putAll(entries);
    } else {
      std::vector<HiveKey> keys;
      for (int k : op.deletes) keys.emplace_back(keyName(k));
      status = raw.deleteAll(keys);
    }
    if (!status.isOk()) _exit(4);
    if (write(ackFd, &n, sizeof n) != static_cast<ssize_t>(sizeof n)) _exit(5);
  }
  _exit(0);
}

TEST(BoxCrash, KilledWritersLoseNothingAcknowledged) {
  boxtest::TempDir dir;
  std::map<int, uint64_t> model;  // key -> operation that wrote its current record
  uint64_t nextOp = 0;
  const auto seed = std::random_device{}();
  SCOPED_TRACE("seed " + std::to_string(seed));
  std::mt19937 random(seed);
  std::uniform_int_distribution<int> delay(0, kMaxKillDelayMicros);
  std::uniform_int_distribution<int> acksBeforeKill(1, kMaxAcksBeforeKill);
  int roundsWithWork = 0;
  int roundsAtWork = 0;           // rounds scheduled to kill after acknowledgements
  uint64_t scheduledAcks = 0;     // acknowledgements those rounds waited for
  int landedChanges = 0;  // writes that reached the file but were not acknowledged

  for (int round = 0; round < kRounds; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    int fds[2];
    ASSERT_EQ(pipe2(fds, O_CLOEXEC), 0);
    const uint64_t first = nextOp;
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      close(fds[0]);
      runChild(dir.str(), first, fds[1]);
    }
    close(fds[1]);

    // Collect acknowledgements until the chosen moment, then kill.
    std::optional<uint64_t> lastAck;
    auto drain = [&](int timeoutMs) {
      pollfd p{fds[0], POLLIN, 0};
      while (poll(&p, 1, timeoutMs) > 0) {
        uint64_t n = 0;
        const ssize_t got = read(fds[0], &n, sizeof n);
        if (got != static_cast<ssize_t>(sizeof n)) return;
        lastAck = n;
      }
    };
    // Three rounds in four kill the writer right after a chosen number of acknowledgements;
    // the others at a random moment, opening included.
    if (round % 4 != 0) {
      const int want = acksBeforeKill(random);
      ++roundsAtWork;
      scheduledAcks += static_cast<uint64_t>(want);
      for (int got = 0; got < want; ++got) {
        pollfd p{fds[0], POLLIN, 0};
        ASSERT_GT(poll(&p, 1, kAckTimeoutMs), 0) << "writer stopped acknowledging";
        uint64_t n = 0;
        ASSERT_EQ(read(fds[0], &n, sizeof n), static_cast<ssize_t>(sizeof n)) << "writer ended early";
        lastAck = n;
      }
    } else {
      const auto killAt = std::chrono::steady_clock::now() + std::chrono::microseconds(delay(random));
      while (std::chrono::steady_clock::now() < killAt) drain(0);
    }
    kill(child, SIGKILL);
    int wstatus = 0;
    ASSERT_EQ(waitpid(child, &wstatus, 0), child);
    ASSERT_TRUE(WIFSIGNALED(wstatus)) << "child ended by itself with status " << WEXITSTATUS(wstatus);
    drain(0);
    close(fds[0]);

    // Apply the acknowledged operations to the model; one more may have landed.
    const uint64_t inFlight = lastAck ? *lastAck + 1 : first;
    for (uint64_t n = first; n < inFlight; ++n) {
      const Op op = opFor(n);
      for (int k : op.puts) model[k] = n;
      for (int k : op.deletes) model.erase(k);
    }
    if (inFlight > first) ++roundsWithWork;
    const Op pending = opFor(inFlight);

    HiveBox box(dir.str(), "item_table", kAdapter, HiveDb::registry());
    const HiveStatus opened = box.open();
    ASSERT_TRUE(opened.isOk()) << opened.message();
    size_t expectedKeys = 0;
    for (int k = 0; k < kKeys; ++k) {
      const auto value = std::static_pointer_cast<ItemTable>(box.get(keyName(k)));
      const auto acknowledged = model.find(k);
      const bool touched = std::count(pending.puts.begin(), pending.puts.end(), k) > 0 ||
                           std::count(pending.deletes.begin(), pending.deletes.end(), k) > 0;
      if (acknowledged != model.end()) ++expectedKeys;
      if (value && acknowledged != model.end() && isRecordOf(*value, k, acknowledged->second)) continue;
      if (!value && acknowledged == model.end()) continue;
      // Only the operation under way may have changed this key, and only to what it writes.
      ASSERT_TRUE(touched) << keyName(k) << " changed without an operation under way";
      const bool pendingPut = std::count(pending.puts.begin(), pending.puts.end(), k) > 0;
      ++landedChanges;
      if (pendingPut) {
        ASSERT_TRUE(value && isRecordOf(*value, k, inFlight)) << keyName(k) << " is damaged";
        model[k] = inFlight;
      } else {
        ASSERT_FALSE(value) << keyName(k) << " is damaged";
        model.erase(k);
      }
    }
    ASSERT_LE(box.length(), expectedKeys + pending.puts.size());
    ASSERT_EQ(box.length(), model.size()) << "keys outside the written set";
    box.close();
    nextOp = inFlight + 1;
  }
  std::printf("%d rounds, %llu operations, %d unacknowledged changes found, %zu damaged tails kept\n", kRounds,
              static_cast<unsigned long long>(nextOp), landedChanges,
              boxtest::filesStartingWith(dir.path(), "item_table.box.damaged-").size());
  // What the schedule guarantees: every round scheduled at work saw its acknowledgements.
  EXPECT_GE(roundsWithWork, roundsAtWork);
  EXPECT_GE(nextOp, scheduledAcks);
}

}  // namespace
}  // namespace moravin
