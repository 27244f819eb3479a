// The main-loop helpers the tests wait with: a wait lasts by the clock, not by a count of
// loop turns, so a loop kept busy (an animation, a stream of idles) cannot run through it
// before the awaited event comes.
#include "support/main_loop.h"

#include <glib.h>
#include <gtest/gtest.h>

#include <chrono>

namespace moravin::test {
namespace {

using namespace std::chrono_literals;

// An idle that stays ready: every loop turn dispatches it at once, as a running animation
// or a long batch of posted work does.
class BusyLoop {
 public:
  BusyLoop() : id_(g_idle_add([](gpointer) -> gboolean { return G_SOURCE_CONTINUE; }, nullptr)) {}
  ~BusyLoop() { g_source_remove(id_); }
  BusyLoop(const BusyLoop&) = delete;
  BusyLoop& operator=(const BusyLoop&) = delete;

 private:
  guint id_;
};

// Sets `flag` after `ms` milliseconds of the clock.
guint raiseAfter(bool& flag, guint ms) {
  return g_timeout_add(ms, [](gpointer f) -> gboolean {
    *static_cast<bool*>(f) = true;
    return G_SOURCE_REMOVE;
  }, &flag);
}

TEST(MainLoop, PumpUntilWaitsForAnEventBehindABusyLoop) {
  const BusyLoop busy;
  bool raised = false;
  raiseAfter(raised, 500);
  EXPECT_TRUE(pumpUntil([&] { return raised; })) << "the wait gave up while the loop was busy";
}

TEST(MainLoop, PumpUntilGivesUpAtItsLimit) {
  bool raised = false;
  const guint late = raiseAfter(raised, 60'000);
  EXPECT_FALSE(pumpUntil([&] { return raised; }, 200ms));
  EXPECT_FALSE(raised);
  g_source_remove(late);
  EXPECT_TRUE(pumpUntil([] { return true; }, 0ms)) << "a condition that holds is reported at any limit";
}

TEST(MainLoop, PumpForRunsWhatComesMeanwhile) {
  const BusyLoop busy;
  bool raised = false;
  raiseAfter(raised, 100);
  pumpFor(2s);
  EXPECT_TRUE(raised);
}

}  // namespace
}  // namespace moravin::test
