/*
 * Runs a command-line tool without blocking the main loop and turns its text into a number or a
 * flag. Both queries pass through runTool, and its callback picks the parser or, on failure, the
 * fallback. A heap-allocated ToolRun carries that callback between the timer and the completion
 * handler, which alone frees it.
 */
#include "main/desktop_queries.h"

#include <gio/gio.h>

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <memory>

#include "utils/logger.h"
#include "utils/string_util.h"

namespace moravin {

namespace {

constexpr const char* kDesktopTopic = "desktop";

struct ToolRun {
  GSubprocess* process = nullptr;
  GCancellable* cancellable = nullptr;
  // Source id of the pending timer; 0 once it has fired.
  guint timeout = 0;
  std::function<void(bool, const std::string&)> done;
};

}  // namespace

void DesktopQueries::runTool(const std::vector<std::string>& argv,
                             std::function<void(bool, const std::string&)> done) {
  std::vector<const char*> args;
  for (const auto& a : argv) args.push_back(a.c_str());
  // The argument vector must end in null; its pointers borrow from `argv`, which outlives the
  // spawn call.
  args.push_back(nullptr);
  g_autoptr(GError) error = nullptr;
  GSubprocess* process = g_subprocess_newv(args.data(),
                                           static_cast<GSubprocessFlags>(G_SUBPROCESS_FLAGS_STDOUT_PIPE |
                                                                         G_SUBPROCESS_FLAGS_STDERR_SILENCE),
                                           &error);
  if (!process) {
    Logger::info(kDesktopTopic, "{} not available: {}", argv.empty() ? "" : argv[0], error ? error->message : "");
    // Answer on a later turn, like a real run.
    auto* cb = new std::function<void(bool, const std::string&)>(std::move(done));
    g_idle_add(
        [](gpointer data) -> gboolean {
          std::unique_ptr<std::function<void(bool, const std::string&)>> fn(
              static_cast<std::function<void(bool, const std::string&)>*>(data));
          (*fn)(false, {});
          return G_SOURCE_REMOVE;
        },
        cb);
    return;
  }
  auto* run = new ToolRun{process, g_cancellable_new(), 0, std::move(done)};
  run->timeout = g_timeout_add(
      kTimeoutMs,
      [](gpointer data) -> gboolean {
        auto* r = static_cast<ToolRun*>(data);
        // Cleared because returning G_SOURCE_REMOVE destroys this source, and the completion
        // handler must not remove it again.
        r->timeout = 0;
        // Cancelling makes the pending read finish with an error, so `done` still runs once, with
        // false. The run is not freed here because that handler still needs it.
        g_cancellable_cancel(r->cancellable);
        g_subprocess_force_exit(r->process);
        return G_SOURCE_REMOVE;
      },
      run);
  g_subprocess_communicate_utf8_async(
      process, nullptr, run->cancellable,
      [](GObject* source, GAsyncResult* result, gpointer data) {
        std::unique_ptr<ToolRun> r(static_cast<ToolRun*>(data));
        // A tool that ended in time leaves its timer armed; firing later, it would touch the freed
        // run.
        if (r->timeout) g_source_remove(r->timeout);
        g_autofree char* out = nullptr;
        g_autoptr(GError) err = nullptr;
        // This reports the pipe exchange, not the exit status: a tool that exits nonzero without
        // output arrives as true with empty text, which the parsers turn into the fallback.
        bool ok = g_subprocess_communicate_utf8_finish(G_SUBPROCESS(source), result, &out, nullptr, &err);
        if (!ok) Logger::info(kDesktopTopic, "desktop query failed: {}", err ? err->message : "");
        std::string text = out ? out : "";
        g_object_unref(r->process);
        g_object_unref(r->cancellable);
        r->done(ok, text);
      },
      run);
}

double DesktopQueries::parseScale(const std::string& output) {
  const std::string t(StringUtil::trim(output));
  if (t.empty()) return 1.0;
  // Cleared first, since a successful conversion leaves an older error in place.
  errno = 0;
  char* end = nullptr;
  // Reads a decimal point whatever the locale. "1.25" gives 1.25; "1.25x" stops before the end and
  // "20" exceeds 16, so both give 1.0.
  double v = g_ascii_strtod(t.c_str(), &end);
  // Anything but one plain positive number is a failure; absurd scales too.
  if (errno != 0 || end != t.c_str() + t.size() || !std::isfinite(v) || v <= 0 || v > 16) return 1.0;
  return v;
}

bool DesktopQueries::parseCompositing(const std::string& output) {
  // Lower-casing accepts "True" as well; other text, such as "1", counts as false.
  g_autofree char* lower = g_ascii_strdown(std::string(StringUtil::trim(output)).c_str(), -1);
  return std::string(lower) == "true";
}

void DesktopQueries::getDevicePixelRatio(std::function<void(double)> done) {
  runTool({"qdbus", "com.deepin.daemon.Appearance", "/com/deepin/daemon/Appearance",
           "com.deepin.daemon.Appearance.GetScaleFactor"},
          [done = std::move(done)](bool ok, const std::string& out) { done(ok ? parseScale(out) : 1.0); });
}

void DesktopQueries::getCompositingEnabled(std::function<void(bool)> done) {
  runTool({"qdbus", "com.deepin.wm", "/com/deepin/wm", "com.deepin.wm.compositingEnabled"},
          [done = std::move(done)](bool ok, const std::string& out) { done(ok && parseCompositing(out)); });
}

}  // namespace moravin
