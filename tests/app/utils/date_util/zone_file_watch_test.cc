// A zone put in place by a mount rather than a new file or link. Mounting needs a user and
// mount namespace of the test's own: the test runs itself again under unshare, and is
// skipped where the system gives no such namespace (a container that forbids them).
#include "utils/date_util/zone_file_watch.h"

#include <gtest/gtest.h>

#include <errno.h>
#include <glib.h>
#include <sys/mount.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "support/main_loop.h"

namespace moravin {
namespace {

constexpr const char* kInside = "MORAVIN_ZONE_TEST_IN_NAMESPACE";

// Runs `argv` and returns whether it exited with 0; its output goes to `output`.
bool run(const std::vector<std::string>& argv, std::string& output, const std::vector<std::string>& env = {}) {
  std::vector<gchar*> args;
  for (const std::string& arg : argv) args.push_back(const_cast<gchar*>(arg.c_str()));
  args.push_back(nullptr);
  gchar** environment = g_get_environ();
  for (const std::string& pair : env) {
    const std::size_t equals = pair.find('=');
    environment = g_environ_setenv(environment, pair.substr(0, equals).c_str(), pair.substr(equals + 1).c_str(), TRUE);
  }
  gchar* out = nullptr;
  gint status = 0;
  GError* error = nullptr;
  const bool spawned = g_spawn_sync(nullptr, args.data(), environment,
                                    static_cast<GSpawnFlags>(G_SPAWN_SEARCH_PATH | G_SPAWN_STDERR_TO_DEV_NULL),
                                    nullptr, nullptr, &out, nullptr, &status, &error);
  g_strfreev(environment);
  output = out != nullptr ? out : (error != nullptr ? error->message : "");
  g_free(out);
  g_clear_error(&error);
  return spawned && g_spawn_check_wait_status(status, nullptr);
}

// The watch sees a file mounted over the one the zone resolves to, its unmount, and a
// folder mounted over the folder of zones.
void mountsInsideANamespace() {
  gchar* dir = g_dir_make_tmp("zone-mount-XXXXXX", nullptr);
  ASSERT_NE(dir, nullptr);
  const std::filesystem::path root(dir);
  g_free(dir);
  std::filesystem::create_directories(root / "zones");
  std::filesystem::create_directories(root / "other");
  for (const char* name : {"zones/Berlin", "zones/Shanghai", "other/Berlin"}) {
    ASSERT_TRUE(g_file_set_contents((root / name).c_str(), name, -1, nullptr));
  }
  std::filesystem::create_symlink("zones/Berlin", root / "localtime");
  ZoneFileWatch watch((root / "localtime").string());
  int told = 0;
  watch.start([&] { ++told; });
  ASSERT_TRUE(watch.watching());

  struct Step {
    const char* name;
    std::function<bool()> change;
  };
  const Step kSteps[] = {
      {"a zone's file mounted over the one it resolves to",
       [&] { return mount((root / "zones/Shanghai").c_str(), (root / "zones/Berlin").c_str(), nullptr, MS_BIND,
                          nullptr) == 0; }},
      {"that mount gone", [&] { return umount((root / "zones/Berlin").c_str()) == 0; }},
      {"another folder of zones mounted over the folder",
       [&] { return mount((root / "other").c_str(), (root / "zones").c_str(), nullptr, MS_BIND, nullptr) == 0; }},
  };
  for (const Step& step : kSteps) {
    SCOPED_TRACE(step.name);
    const int before = told;
    ASSERT_TRUE(step.change()) << g_strerror(errno);
    ASSERT_TRUE(test::pumpUntil([&] { return told > before; }));
  }
  watch.stop();
  umount((root / "zones").c_str());
  std::error_code ignored;
  std::filesystem::remove_all(root, ignored);
}

TEST(ZoneFileWatch, TellsAZoneMountedOverItsWay) {
  if (g_getenv(kInside) != nullptr) {
    mountsInsideANamespace();
    return;
  }
  std::string output;
  if (!run({"unshare", "--user", "--map-root-user", "--mount", "true"}, output)) {
    GTEST_SKIP() << "no user and mount namespace of the test's own here";
  }
  gchar* self = g_file_read_link("/proc/self/exe", nullptr);
  ASSERT_NE(self, nullptr);
  const std::string program = self;
  g_free(self);
  const bool passed = run({"unshare", "--user", "--map-root-user", "--mount", program,
                           "--gtest_filter=ZoneFileWatch.TellsAZoneMountedOverItsWay"},
                          output, {std::string(kInside) + "=1"});
  EXPECT_TRUE(passed) << output;
}

}  // namespace
}  // namespace moravin
