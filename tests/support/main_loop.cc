#include "support/main_loop.h"

#include <glib.h>

namespace moravin::test {
namespace {

// Wakes a blocking iteration when nothing else is ready; not a delay of the test's own.
constexpr guint kGuardMs = 5;

}  // namespace

bool pumpUntil(const std::function<bool()>& done, int maxIterations) {
  GMainContext* context = g_main_context_default();
  for (int i = 0; i < maxIterations; ++i) {
    if (done()) return true;
    GSource* guard = g_timeout_source_new(kGuardMs);
    g_source_set_callback(guard, [](gpointer) -> gboolean { return G_SOURCE_REMOVE; }, nullptr, nullptr);
    g_source_attach(guard, context);
    g_main_context_iteration(context, TRUE);
    g_source_destroy(guard);
    g_source_unref(guard);
  }
  return done();
}

int pumpPending(int maxIterations) {
  GMainContext* context = g_main_context_default();
  int dispatched = 0;
  while (dispatched < maxIterations && g_main_context_iteration(context, FALSE)) ++dispatched;
  return dispatched;
}

}  // namespace moravin::test
