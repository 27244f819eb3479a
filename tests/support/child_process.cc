/*
 * Starts a child in a process group of its own and turns a private main loop until the child ends
 * or the time bound fires, whichever comes first. A normal exit gives the child's status; any
 * other outcome is a test failure and -1. Two helpers supply what such a run commonly needs: the
 * path of the running binary and a bus configuration written into a temporary home.
 */
#include "support/child_process.h"

#include <gio/gio.h>
#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <memory>

#include "support/temp_home.h"

namespace moravin::test {

int runChild(const std::vector<std::string>& argv, const std::map<std::string, std::string>& env,
             unsigned boundSeconds) {
  std::unique_ptr<GSubprocessLauncher, decltype(&g_object_unref)> launcher(
      g_subprocess_launcher_new(G_SUBPROCESS_FLAGS_NONE), &g_object_unref);
  // Its own process group, so a child that overruns is ended with everything it started
  // (a session bus and the daemons on it would otherwise outlive it).
  g_subprocess_launcher_set_child_setup(launcher.get(), [](gpointer) { setpgid(0, 0); }, nullptr, nullptr);
  // TRUE lets a value in env replace an inherited variable of the same name.
  for (const auto& [name, value] : env) g_subprocess_launcher_setenv(launcher.get(), name.c_str(), value.c_str(), TRUE);
  std::vector<const gchar*> args;
  for (const auto& arg : argv) args.push_back(arg.c_str());
  args.push_back(nullptr);
  GError* error = nullptr;
  GSubprocess* child = g_subprocess_launcher_spawnv(launcher.get(), args.data(), &error);
  if (child == nullptr) {
    ADD_FAILURE() << "cannot start " << argv[0] << ": " << error->message;
    g_error_free(error);
    return -1;
  }
  // The wait reports to the context that is the thread's default when it starts, so this one is
  // pushed first. Sources on the global context do not run meanwhile.
  GMainContext* context = g_main_context_new();
  g_main_context_push_thread_default(context);
  GMainLoop* loop = g_main_loop_new(context, FALSE);
  g_subprocess_wait_async(child, nullptr, [](GObject*, GAsyncResult*, gpointer data) {
    g_main_loop_quit(static_cast<GMainLoop*>(data));
  }, loop);
  // Attached by hand below, because g_timeout_add_seconds() would put it on the global context,
  // which this loop does not turn.
  GSource* bound = g_timeout_source_new_seconds(boundSeconds);
  g_source_set_callback(bound, [](gpointer data) {
    g_main_loop_quit(static_cast<GMainLoop*>(data));
    return G_SOURCE_REMOVE;
  }, loop, nullptr);
  g_source_attach(bound, context);
  g_main_loop_run(loop);
  g_source_destroy(bound);
  g_source_unref(bound);

  int status = -1;
  if (g_subprocess_get_if_exited(child)) {
    status = g_subprocess_get_exit_status(child);
  } else {
    ADD_FAILURE() << argv[0] << " did not finish within " << boundSeconds << " s";
    // A negative pid addresses the whole group: child 4321 is ended by kill(-4321). The identifier
    // is null once the child has ended.
    if (const char* id = g_subprocess_get_identifier(child)) kill(-static_cast<pid_t>(std::atoi(id)), SIGKILL);
    g_subprocess_force_exit(child);
    g_subprocess_wait(child, nullptr, nullptr);
  }
  g_object_unref(child);
  g_main_loop_unref(loop);
  g_main_context_pop_thread_default(context);
  g_main_context_unref(context);
  return status;
}

std::string selfPath() {
  std::unique_ptr<gchar, decltype(&g_free)> path(g_file_read_link("/proc/self/exe", nullptr), &g_free);
  return path ? path.get() : "";
}

std::string writeBusConfig(const TempHome& home, bool activation) {
  const auto config = home.home() / "bus.conf";
  // The stream is a temporary, so the file is flushed and closed when this statement ends, before
  // a bus can be given its path.
  std::ofstream(config) << R"(<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:tmpdir=)" << home.runtimeDir().string() << R"(</listen>
  <auth>EXTERNAL</auth>
)" << (activation ? "  <standard_session_servicedirs/>\n" : "") << R"(  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
)";
  return config.string();
}

}  // namespace moravin::test
