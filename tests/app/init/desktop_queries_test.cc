// The scale and compositing queries against a fake "qdbus" placed first on PATH.
#include "main/desktop_queries.h"

#include <glib/gstdio.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>

#include "support/main_loop.h"

namespace moravin {
namespace {

// PATH belongs to the whole process, so each test gets a fresh folder and TearDown puts the saved
// value back for the tests that follow.
class FakeQdbus : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the chosen name over the X's, so this has to be a writable array.
    char tmpl[] = "/tmp/moravin-qdbus-XXXXXX";
    dir_ = mkdtemp(tmpl);
    oldPath_ = g_getenv("PATH") ? g_getenv("PATH") : "";
    // The old PATH stays behind the fake's folder because the script still has to find sleep.
    g_setenv("PATH", (dir_.string() + ":" + oldPath_).c_str(), TRUE);
  }
  void TearDown() override {
    g_setenv("PATH", oldPath_.c_str(), TRUE);
    std::filesystem::remove_all(dir_);
  }
  // The fake prints `scale` for the appearance daemon and `compositing` for the
  // window manager; "hang" sleeps instead.
  void install(const std::string& scale, const std::string& compositing) {
    // With exec the sleep takes over the shell's process, so ending that process leaves no sleep
    // behind. Other replies land inside single quotes and so must not contain one.
    auto reply = [](const std::string& s) {
      return s == "hang" ? std::string("exec sleep 30") : "printf '%s' '" + s + "'";
    };
    std::string script = "#!/bin/sh\ncase \"$1\" in\n  com.deepin.daemon.Appearance) " + reply(scale) +
                         ";;\n  com.deepin.wm) " + reply(compositing) + ";;\nesac\n";
    auto path = dir_ / "qdbus";
    g_file_set_contents(path.c_str(), script.c_str(), -1, nullptr);
    // The file is written without execute permission, and PATH lookup would not run it.
    g_chmod(path.c_str(), 0755);
  }
  // Pumps the main loop until the callback has stored its answer. The -1 for no answer cannot be
  // mistaken for the 1.0 fallback.
  double scale() {
    std::optional<double> v;
    DesktopQueries::getDevicePixelRatio([&](double d) { v = d; });
    EXPECT_TRUE(test::pumpUntil([&] { return v.has_value(); }));
    return v.value_or(-1);
  }
  // No answer also returns false, like the fallback; only the EXPECT_TRUE tells them apart.
  bool compositing() {
    std::optional<bool> v;
    DesktopQueries::getCompositingEnabled([&](bool b) { v = b; });
    EXPECT_TRUE(test::pumpUntil([&] { return v.has_value(); }));
    return v.value_or(false);
  }
  std::filesystem::path dir_;
  std::string oldPath_;
};

TEST_F(FakeQdbus, ReadsScaleAndCompositing) {
  install("1.25\n", "TRUE\n");
  EXPECT_DOUBLE_EQ(scale(), 1.25);
  EXPECT_TRUE(compositing());
}

TEST_F(FakeQdbus, EachQueryFailsOnItsOwn) {
  install("not a number", "yes");
  EXPECT_DOUBLE_EQ(scale(), 1.0);
  EXPECT_FALSE(compositing());
  install("2", "hang");
  EXPECT_DOUBLE_EQ(scale(), 2.0);
  EXPECT_FALSE(compositing());  // cut off by the time-out, not waited for forever
}

TEST_F(FakeQdbus, MissingToolGivesFallbacks) {
  g_setenv("PATH", dir_.c_str(), TRUE);  // nothing there
  EXPECT_DOUBLE_EQ(scale(), 1.0);
  EXPECT_FALSE(compositing());
}

// Every string goes through both parsers, so "true" is also a bad scale and gives 1.0. "1.5x"
// gives 1.0, not 1.5: trailing text spoils the whole number. "1e400" is too large for a double.
TEST(DesktopQueriesParse, Table) {
  struct Case {
    const char* out;
    double scale;
    bool compositing;
  } cases[] = {{"1.25\n", 1.25, false}, {" 2 ", 2.0, false}, {"", 1.0, false},      {"true", 1.0, true},
               {"True\n", 1.0, true},   {"yes", 1.0, false}, {"1.5x", 1.0, false},  {"-1", 1.0, false},
               {"nan", 1.0, false},     {"1e400", 1.0, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.out);
    EXPECT_DOUBLE_EQ(DesktopQueries::parseScale(c.out), c.scale);
    EXPECT_EQ(DesktopQueries::parseCompositing(c.out), c.compositing);
  }
}

}  // namespace
}  // namespace moravin
