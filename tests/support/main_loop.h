// Drives the default GLib main context from a test, with bounds instead of sleeps.
#pragma once

#include <functional>

namespace moravin::test {

// Iterates the default main context until `done()` holds or `maxIterations` iterations
// ran. An iteration blocks at most a few milliseconds (a guard wakes it when nothing is
// ready, e.g. while a worker thread computes). Returns whether `done()` held.
bool pumpUntil(const std::function<bool()>& done, int maxIterations = 5000);

// Runs everything that is ready now (idles, posted results), without blocking, at most
// `maxIterations` dispatches. Returns the number of dispatches.
int pumpPending(int maxIterations = 10000);

}  // namespace moravin::test
