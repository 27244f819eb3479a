// The launcher: arguments reach the application's entry point without the
// program name, plug-ins register in their fixed order, and a failed
// registration ends with status 1 and a warning.
#include <gtest/gtest.h>
#include <glib.h>
#include <gtk/gtk.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "my_application.h"
#include "support/build_dirs.h"

extern char** environ;

namespace {

// Starts the real program with `argv` (which may be empty: no program name at
// all), reads its standard output until the application has listed the eight
// plug-ins, then stops it. Returns what it printed.
std::string runProgram(std::vector<std::string> args) {
  const std::string program = std::string(moravin::test::binaryDir()) + "/bin/moravin";
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  int out[2];
  if (pipe(out) != 0) return {};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  posix_spawn_file_actions_addclose(&actions, out[0]);
  // A private HOME: the program keeps its single-instance socket and stores there.
  char home[] = "/tmp/moravin-launcher-XXXXXX";
  mkdtemp(home);
  gchar** env = g_get_environ();
  env = g_environ_setenv(env, "MORAVIN_TRACE_ARGS", "1", TRUE);
  for (const char* var : {"HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME"}) env = g_environ_setenv(env, var, home, TRUE);
  pid_t pid = 0;
  int rc = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), env);
  g_strfreev(env);
  posix_spawn_file_actions_destroy(&actions);
  close(out[1]);
  if (rc != 0) {
    close(out[0]);
    return {};
  }
  std::string text;
  char buf[512];
  // Bounded read: 8 plug-in lines after the argument line, or the child ends.
  while (true) {
    fd_set fds;
    FD_ZERO(&fds);
    FD_SET(out[0], &fds);
    timeval tv{30, 0};
    if (select(out[0] + 1, &fds, nullptr, nullptr, &tv) <= 0) break;
    ssize_t n = read(out[0], buf, sizeof buf);
    if (n <= 0) break;
    text.append(buf, static_cast<size_t>(n));
    size_t lines = 0;
    for (char c : text) lines += c == '\n';
    if (lines >= 9) break;
  }
  close(out[0]);
  kill(pid, SIGTERM);
  int status = 0;
  waitpid(pid, &status, 0);
  g_autofree char* rm = g_strdup_printf("rm -rf '%s'", home);
  if (system(rm) != 0) g_warning("could not remove %s", home);
  return text;
}

// First in this program: GTK opens its display once per process, and the other tests
// open it through the application.
TEST(Launcher, OpensTheDisplayWithGlOffAndLeavesTheEnvironmentAsItWas) {
  ASSERT_EQ(gdk_display_get_default(), nullptr) << "the display was opened before this test";
  g_unsetenv("GDK_GL");
  my_application_open_display_without_gl();
  ASSERT_NE(gdk_display_get_default(), nullptr);
  // What the program's children inherit: the variable as it was.
  EXPECT_EQ(g_getenv("GDK_GL"), nullptr);
  // GDK itself keeps GL off for the whole run.
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_widget_realize(window);
  g_autoptr(GError) error = nullptr;
  GdkGLContext* context = gdk_window_create_gl_context(gtk_widget_get_window(window), &error);
  EXPECT_EQ(context, nullptr);
  ASSERT_NE(error, nullptr);
  EXPECT_NE(std::string(error->message).find("disabled"), std::string::npos) << error->message;
  gtk_widget_destroy(window);
}

const char* kPluginOrder =
    "plugin AudioPlayerPlugin\n"
    "plugin FileSelectorPlugin\n"
    "plugin WindowEffectsPlugin\n"
    "plugin OrlentaPlugin\n"
    "plugin ScreenInfoPlugin\n"
    "plugin SystemThemePlugin\n"
    "plugin UrlLauncherPlugin\n"
    "plugin WindowManagerPlugin\n";

TEST(Launcher, PassesArgumentsAfterTheProgramNameAndRegistersPluginsInOrder) {
  const std::string program = std::string(moravin::test::binaryDir()) + "/bin/moravin";
  std::string out = runProgram({program, "a", "b"});
  EXPECT_EQ(out, std::string("moravin_app_main argc=2 [a] [b]\n") + kPluginOrder);
}

TEST(Launcher, StartsWithAnEmptyArgumentVector) {
  // argc 0: nothing may be read past the end of the vector.
  std::string out = runProgram({});
  EXPECT_EQ(out, std::string("moravin_app_main argc=0\n") + kPluginOrder);
}

std::vector<std::string> gWarnings;

void captureLog(const gchar* domain, GLogLevelFlags level, const gchar* message, gpointer) {
  if (level & G_LOG_LEVEL_WARNING) gWarnings.emplace_back(message);
}

TEST(Launcher, FailedRegistrationEndsWithStatusOneAndAWarning) {
  // A second application with our identifier on the same bus connection cannot
  // export its object path, so its registration fails.
  if (!g_getenv("DBUS_SESSION_BUS_ADDRESS")) GTEST_SKIP() << "needs a session bus (make test provides one)";
  g_autoptr(GError) error = nullptr;
  g_autoptr(MyApplication) first = my_application_new();
  ASSERT_TRUE(g_application_register(G_APPLICATION(first), nullptr, &error)) << error->message;

  g_log_set_default_handler(captureLog, nullptr);
  g_autoptr(MyApplication) second = my_application_new();
  char arg0[] = "moravin";
  char* argv[] = {arg0, nullptr};
  int status = g_application_run(G_APPLICATION(second), 1, argv);
  g_log_set_default_handler(g_log_default_handler, nullptr);

  EXPECT_EQ(status, 1);
  ASSERT_EQ(gWarnings.size(), 1u);
  EXPECT_EQ(gWarnings[0].rfind("Failed to register: ", 0), 0u) << gWarnings[0];
  // No window was created.
  EXPECT_EQ(gtk_application_get_windows(GTK_APPLICATION(second)), nullptr);
}

}  // namespace
