#include "support/main_loop.h"

#include <glib.h>

namespace moravin::test {
namespace {

// Wakes a blocking iteration when nothing else is ready; not a delay of the test's own.
constexpr guint kGuardMs = 5;

// One iteration of the default context that blocks at most kGuardMs.
void iterateOnce(GMainContext* context) {
  GSource* guard = g_timeout_source_new(kGuardMs);
  g_source_set_callback(guard, [](gpointer) -> gboolean { return G_SOURCE_REMOVE; }, nullptr, nullptr);
  g_source_attach(guard, context);
  g_main_context_iteration(context, TRUE);
  g_source_destroy(guard);
  g_source_unref(guard);
}

}  // namespace

bool pumpUntil(const std::function<bool()>& done, std::chrono::milliseconds limit) {
  GMainContext* context = g_main_context_default();
  const gint64 deadline = g_get_monotonic_time() + std::chrono::microseconds(limit).count();
  while (g_get_monotonic_time() < deadline) {
    if (done()) return true;
    iterateOnce(context);
  }
  return done();
}

void pumpFor(std::chrono::milliseconds duration) {
  GMainContext* context = g_main_context_default();
  const gint64 until = g_get_monotonic_time() + std::chrono::microseconds(duration).count();
  while (g_get_monotonic_time() < until) iterateOnce(context);
}

int pumpPending(int maxIterations) {
  GMainContext* context = g_main_context_default();
  int dispatched = 0;
  while (dispatched < maxIterations && g_main_context_iteration(context, FALSE)) ++dispatched;
  return dispatched;
}

}  // namespace moravin::test
