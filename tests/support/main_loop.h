// Drives the default GLib main context from a test, with bounds instead of sleeps.
#pragma once

#include <chrono>
#include <functional>

namespace moravin::test {

// How long a test waits for an event before taking it as missing: generous, since a
// loaded machine (a CI run beside parallel builds) may take seconds for what a quiet one
// does in milliseconds. Only a failing test ever waits this long.
inline constexpr std::chrono::milliseconds kWaitLimit{30'000};

// Iterates the default main context until `done()` holds or `limit` has passed (by the
// monotonic clock, however few or many turns that took). An iteration blocks at most a
// few milliseconds (a guard wakes it when nothing is ready, e.g. while a worker thread
// computes). Returns whether `done()` held: a wait for what a test needs asserts it; one
// whose time-out is fine says so with (void).
[[nodiscard]] bool pumpUntil(const std::function<bool()>& done, std::chrono::milliseconds limit = kWaitLimit);

// Iterates the default main context for `duration`: for a check that nothing more
// happens once the work settled, or for animations to end before a screenshot; a wait
// for something that must happen is pumpUntil on it.
void pumpFor(std::chrono::milliseconds duration);

// Runs everything that is ready now (idles, posted results), without blocking, at most
// `maxIterations` dispatches. Returns the number of dispatches.
int pumpPending(int maxIterations = 10000);

}  // namespace moravin::test
