/*
 * Drives the settings store through real files in a temporary home and checks both what the
 * getters answer and what lies on disk. Tests either open the store and write through it, or lay
 * out a main and a backup file first and see what opening makes of them. SharedPref is static
 * state shared by the tests, so it has to be reset before files are arranged anew and after each
 * test. A write is visible in memory at once but reaches the disk only through a main-loop turn,
 * flush() or the dropping of the store, and checks on file contents depend on that order.
 */
#include "storage/shared_pref/shared_pref.h"

#include <glib.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <functional>

#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "support/main_loop.h"
#include "support/temp_home.h"

namespace moravin {
namespace {

namespace fs = std::filesystem;
using Json = PrefBox::Json;

// A file that cannot be opened reads as empty text, so two missing files would compare equal.
// Checks that main and backup match therefore stand beside one on the content itself.
std::string slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

// Replaces what was there and makes missing parent directories. The stream is a temporary, closed
// at the end of its statement, so the bytes can be read by the next line; NUL bytes in the text
// are written too.
void spit(const fs::path& p, const std::string& text) {
  fs::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << text;
}

mode_t modeOf(const fs::path& p) {
  // Zeroed so that a failed stat yields mode 0, which matches none of the expected modes.
  struct stat st {};
  ::stat(p.c_str(), &st);
  // Drops the file type bits, leaving the permissions to compare with 0700 or 0600.
  return st.st_mode & 0777;
}

class SharedPrefTest : public ::testing::Test {
 protected:
  void TearDown() override {
    // Runs while home_ still exists, since a dropped store saves its pending write. The pump comes
    // second, to run main-loop work still queued before the next test starts.
    SharedPref::resetForTest();
    test::pumpPending();
  }
  [[nodiscard]] fs::path dir() const { return home_.documentsDir() / "Moravin"; }
  [[nodiscard]] fs::path mainFile() const { return dir() / "MoravinStorage.gs"; }
  [[nodiscard]] fs::path backupFile() const { return dir() / "MoravinStorage.bak"; }
  // An ASSERT needs a void function and leaves only this helper: after a failed open the calling
  // test goes on, with the failure recorded.
  void open() {
    std::string error;
    ASSERT_TRUE(SharedPref::initAt(home_.documentsDir(), error)) << error;
  }
  // Dropping the store discards the values in memory, so what is read afterwards came from the
  // files.
  void reopen() {
    SharedPref::resetForTest();
    open();
  }

  test::TempHome home_;
};

TEST_F(SharedPrefTest, FirstStartWritesEmptyObjectToBothFilesPrivately) {
  open();
  EXPECT_EQ(SharedPref::box().openState(), PrefBox::OpenState::fresh);
  EXPECT_EQ(slurp(mainFile()), "{}");
  EXPECT_EQ(slurp(backupFile()), "{}");
  EXPECT_EQ(modeOf(dir()), 0700u);
  EXPECT_EQ(modeOf(mainFile()), 0600u);
  EXPECT_EQ(modeOf(backupFile()), 0600u);

  // The defaults of an empty store. The fallback rows of kStored expect the same values.
  EXPECT_EQ(SharedPref::getCurrentLanguage(), "");
  EXPECT_EQ(SharedPref::getCurrentThemeMode(), "system");
  EXPECT_EQ(SharedPref::getCurrentThemeColorMode(), 1);
  EXPECT_DOUBLE_EQ(SharedPref::getThemeColorOpacity(), 1.0);
  EXPECT_FALSE(SharedPref::getThemeColorSolid());
  EXPECT_EQ(SharedPref::getCurrentAccount(), "");
}

// One opening of the store: the two files before it, and the state, content and kept copies after
// it.
struct Damage {
  const char* name;
  std::optional<std::string> main;    // nullopt: no main file
  std::optional<std::string> backup;  // nullopt: no backup file
  PrefBox::OpenState state;
  std::string expected;  // the object in effect and in the main file afterwards
  // Which files are kept byte for byte as "<file>.damaged-<stamp>" before the rewrite.
  bool mainKept;
  // A damaged backup is kept only when the main file did not load as it stood. With a good main
  // file it is just overwritten, and a blank one is not kept either.
  bool backupKept;
};

using S = PrefBox::OpenState;
// Left without its closing brace, so that rows can add members, cut the text or close it. The
// account is itself JSON inside a text, so its inner braces and quotes must not be taken for
// structure. Defined before kDamage, which copies it during initialization.
const std::string kAccount = R"({"currnet_account":"{\"u_mid\":\"u-1\",\"login_type\":1}","theme_mode":"dark")";

const Damage kDamage[] = {
    {"main invalid, backup good", "{\"theme_mode\":", "{\"theme_mode\":\"dark\",\"theme_color_mode\":3}",
     S::restoredFromBackup, "{\"theme_mode\":\"dark\",\"theme_color_mode\":3}", true, false},
    {"main not an object", "[1,2,3]", " {\"current_language\":\"ko\"}\n", S::restoredFromBackup,
     "{\"current_language\":\"ko\"}", true, false},
    {"both invalid", "{{", "nope", S::resetToEmpty, "{}", true, true},
    {"main invalid, backup blank", "garbage", "  \n", S::resetToEmpty, "{}", true, false},
    {"main invalid, no backup", "garbage", std::nullopt, S::resetToEmpty, "{}", true, false},
    {"main lost, backup survives", std::nullopt, "{\"theme_color_mode\":5}", S::restoredFromBackup,
     "{\"theme_color_mode\":5}", false, false},
    {"main emptied, backup survives", "", "{\"theme_color_mode\":6}", S::restoredFromBackup,
     "{\"theme_color_mode\":6}", false, false},
    {"main lost, backup damaged", std::nullopt, "{\"theme_color_mode\":", S::fresh, "{}", false, true},
    {"main good, backup stale", "{\"theme_mode\":\"light\"}", "{\"theme_mode\":\"dark\"}", S::loaded,
     "{\"theme_mode\":\"light\"}", false, false},
    {"main good, backup damaged", "{\"theme_mode\":\"light\"}", "{\"theme", S::loaded,
     "{\"theme_mode\":\"light\"}", false, false},
    // The main file damaged and no good backup: the account and the settings survive.
    {"cut inside a value", kAccount + R"(,"theme_color_mode":7,"current_language":"k)", "{\"x", S::salvaged,
     kAccount + R"(,"theme_color_mode":7})", true, true},
    {"cut inside a nested value", R"({"theme_mode":"dark","widget":{"a":1,"b":)", std::nullopt, S::salvaged,
     R"({"theme_mode":"dark"})", true, false},
    {"an array", R"([{"theme_mode":"dark"}])", std::nullopt, S::resetToEmpty, "{}", true, false},
    {"object then NUL padding", kAccount + "}" + std::string(4096, '\0'), std::nullopt, S::repaired,
     kAccount + "}", true, false},
    {"object, line break, NUL padding", kAccount + "}\n" + std::string(7, '\0'), "{}", S::repaired,
     kAccount + "}", true, false},
    {"two invalid UTF-8 bytes in a text", "{\"theme_mode\":\"dark\",\"nickname\":\"Ann \xff\xfe\"}",
     "{\"a\":\"older\"}", S::repaired, R"({"theme_mode":"dark","nickname":"Ann \ufffd\ufffd"})", true, false},
    {"invalid UTF-8 and NUL padding, backup damaged", std::string("{\"n\":\"\xc3(\"}") + std::string(3, '\0'), "[",
     S::repaired, R"({"n":"\ufffd("})", true, true},
};

// The copies of `file` kept beside it, with their bytes.
std::vector<std::string> keptCopies(const fs::path& file) {
  // Directory order is unspecified, which does not matter while a case expects at most one copy of
  // each file.
  std::vector<std::string> out;
  for (const auto& entry : fs::directory_iterator(file.parent_path())) {
    const std::string name = entry.path().filename().string();
    if (name.starts_with(file.filename().string() + ".damaged-")) {
      EXPECT_EQ(modeOf(entry.path()), 0600u) << name;
      out.push_back(slurp(entry.path()));
    }
  }
  return out;
}

TEST_F(SharedPrefTest, DamagedFilesAreKeptThenRepairedOnOpen) {
  for (const Damage& c : kDamage) {
    SCOPED_TRACE(c.name);
    // Must come before the files are laid out, or the store of the previous case could still save
    // over them.
    SharedPref::resetForTest();
    fs::remove_all(dir());
    fs::create_directories(dir());
    if (c.main) spit(mainFile(), *c.main);
    if (c.backup) spit(backupFile(), *c.backup);
    spit(dir() / "MoravinStorage.gs.tmp", "{\"half\":");  // an interrupted save's leftover

    open();
    EXPECT_EQ(SharedPref::box().openState(), c.state);
    // Compared as parsed values, because spacing may change in the rewrite: the "ko" backup has
    // blanks around its object.
    const Json expected = Json::parse(c.expected);
    EXPECT_EQ(SharedPref::box().data(), expected);
    EXPECT_EQ(Json::parse(slurp(mainFile())), expected);
    // Holds for a good main file too: the stale backup saying "dark" must say "light" after the
    // open.
    EXPECT_EQ(slurp(backupFile()), slurp(mainFile()));
    EXPECT_FALSE(fs::exists(dir() / "MoravinStorage.gs.tmp"));

    // Compares the original bytes, so a padded main file must be kept with all its NULs.
    EXPECT_EQ(keptCopies(mainFile()), c.mainKept ? std::vector<std::string>{*c.main} : std::vector<std::string>{});
    EXPECT_EQ(keptCopies(backupFile()),
              c.backupKept ? std::vector<std::string>{*c.backup} : std::vector<std::string>{});
    // The store's own list must agree with the directory: "both invalid" gives 1 + 1 = 2.
    EXPECT_EQ(SharedPref::box().damagedCopies().size(), (c.mainKept ? 1u : 0u) + (c.backupKept ? 1u : 0u));
  }
}

TEST_F(SharedPrefTest, TenWritesInOneTurnMakeOneSave) {
  open();
  PrefBox& box = SharedPref::box();
  std::vector<std::string> heard;
  auto listener = box.listenKey("k3", [&](const Json& v) { heard.push_back(v.dump()); });
  // A baseline, because opening a new store already writes files.
  const auto savesBefore = box.saveCount();
  // Nothing here runs the main loop, so all ten writes fall into one turn.
  for (int i = 0; i < 10; ++i) {
    box.write("k" + std::to_string(i), i);
    EXPECT_EQ(box.getOr<int>("k" + std::to_string(i), -1), i);  // visible at once
  }
  EXPECT_EQ(heard, std::vector<std::string>{"3"});  // told at once, not on save
  EXPECT_EQ(slurp(mainFile()), "{}");                 // nothing on disk yet
  EXPECT_TRUE(box.savePending());

  ASSERT_TRUE(test::pumpUntil([&] { return !box.savePending(); }));
  // Gives a surplus second save the chance to run, so that the count below would show it.
  test::pumpPending();
  EXPECT_EQ(box.saveCount(), savesBefore + 1);
  const Json onDisk = Json::parse(slurp(mainFile()));
  for (int i = 0; i < 10; ++i) EXPECT_EQ(onDisk.at("k" + std::to_string(i)), i);
  EXPECT_EQ(slurp(backupFile()), slurp(mainFile()));

  // A cancelled listener hears nothing more; removing a key tells listeners null.
  box.remove("k3");
  listener.cancel();
  box.write("k3", 7);
  EXPECT_EQ(heard, (std::vector<std::string>{"3", "null"}));
}

// Saves run on the store's own thread: the newest state is what ends on the disk, however
// the saves of successive turns overlap, and flush() waits for one under way.
TEST_F(SharedPrefTest, SavesOfSuccessiveTurnsEndWithTheNewestStateAndFlushWaitsForThem) {
  open();
  PrefBox& box = SharedPref::box();
  for (int i = 0; i <= 20; ++i) {
    box.write("n", i);
    g_main_context_iteration(nullptr, FALSE);  // this turn's save goes to the store's thread
  }
  ASSERT_TRUE(test::pumpUntil([&] { return !box.savePending(); }));
  EXPECT_EQ(Json::parse(slurp(mainFile())).at("n"), 20);
  EXPECT_EQ(slurp(backupFile()), slurp(mainFile()));

  box.write("n", 21);
  g_main_context_iteration(nullptr, FALSE);  // a save of 21 under way
  // Comes after the save of 21 was handed over, so that save cannot contain it. flush() has to
  // wait for 21 and then write 22, or the older state could land last.
  box.write("n", 22);
  EXPECT_TRUE(box.savePending());
  EXPECT_TRUE(box.flush());
  EXPECT_FALSE(box.savePending());
  EXPECT_EQ(Json::parse(slurp(mainFile())).at("n"), 22);
  test::pumpPending();  // the outcome of the save flush() waited for changes nothing
  EXPECT_FALSE(box.savePending());
  EXPECT_EQ(Json::parse(slurp(mainFile())).at("n"), 22);
  EXPECT_FALSE(fs::exists(dir() / "MoravinStorage.gs.tmp"));
}

TEST_F(SharedPrefTest, ListenersMayWriteAndCancelDuringNotification) {
  open();
  PrefBox& box = SharedPref::box();
  // Declared ahead of the first listener, whose callback captures it by reference, and assigned
  // only after that. The first listener is registered earlier and must be told earlier, so its
  // cancel() has to silence the second within the same notification.
  Subscription second;
  int secondCalls = 0;
  auto first = box.listenKey("theme_color_opacity", [&](const Json&) {
    second.cancel();
    // Writes another key from inside a notification, so this listener does not call itself again.
    box.write("theme_color_solid", true);
  });
  second = box.listenKey("theme_color_opacity", [&](const Json&) { ++secondCalls; });
  box.write("theme_color_opacity", 0.5);
  EXPECT_EQ(secondCalls, 0);
  EXPECT_TRUE(SharedPref::getThemeColorSolid());
  EXPECT_DOUBLE_EQ(SharedPref::getThemeColorOpacity(), 0.5);
}

struct Stored {
  const char* name;
  // The JSON text to store, not a path.
  const char* file;
  const char* language;
  const char* themeMode;
  // A real is refused even when whole: 2.0 reads as the default 1, as does the out-of-range 99.
  int colorMode;
  double opacity;
  // Only a JSON boolean counts: a stored 1 reads as false.
  bool solid;
};

// Mistyped values read as the key's default; an integer serves where a real is wanted.
const Stored kStored[] = {
    {"well typed", R"({"current_language":"zh_TW","theme_mode":"dark","theme_color_mode":4,
      "theme_color_opacity":0.25,"theme_color_solid":true})", "zh_TW", "dark", 4, 0.25, true},
    {"wrong types", R"({"current_language":5,"theme_mode":true,"theme_color_mode":"4",
      "theme_color_opacity":"0.5","theme_color_solid":1})", "", "system", 1, 1.0, false},
    {"integer for real, real for integer", R"({"theme_color_mode":2.0,"theme_color_opacity":0})", "", "system", 1,
     0.0, false},
    {"out of range", R"({"theme_color_mode":99,"theme_color_opacity":7.5})", "", "system", 1, 1.0, false},
    {"nulls", R"({"theme_mode":null,"theme_color_mode":null})", "", "system", 1, 1.0, false},
};

TEST_F(SharedPrefTest, TypedGettersFallBackToDefaults) {
  for (const Stored& c : kStored) {
    SCOPED_TRACE(c.name);
    SharedPref::resetForTest();
    fs::remove_all(dir());
    // No backup is written, so the values can come only from this text.
    spit(mainFile(), c.file);
    open();
    EXPECT_EQ(SharedPref::getCurrentLanguage(), c.language);
    EXPECT_EQ(SharedPref::getCurrentThemeMode(), c.themeMode);
    EXPECT_EQ(SharedPref::getCurrentThemeColorMode(), c.colorMode);
    EXPECT_DOUBLE_EQ(SharedPref::getThemeColorOpacity(), c.opacity);
    EXPECT_EQ(SharedPref::getThemeColorSolid(), c.solid);
  }
}

TEST_F(SharedPrefTest, SettersPersistAndFlushNeedsNoMainLoop) {
  open();
  SharedPref::setCurrentLanguage("ko");
  SharedPref::setCurrentThemeMode("light");
  SharedPref::setCurrentThemeColorMode(7);
  SharedPref::setCurrentAccount(R"({"uid":1})");
  SharedPref::setSpecialCountdown();
  // 2^40 is 1099511627776, far above the 2147483647 a 32-bit int holds. The shift is done on an
  // int64_t because it would overflow an int.
  SharedPref::box().write("big", int64_t{1} << 40);
  EXPECT_TRUE(SharedPref::flush());  // the window-close / exit path
  const Json onDisk = Json::parse(slurp(mainFile()));
  // The key is spelled this way in the stored files, so correcting it would lose accounts already
  // saved. The account stays a text and is not unfolded into an object.
  EXPECT_EQ(onDisk.at("currnet_account"), R"({"uid":1})");
  EXPECT_EQ(onDisk.at("special_countdown"), true);

  reopen();
  EXPECT_EQ(SharedPref::box().openState(), PrefBox::OpenState::loaded);
  EXPECT_EQ(SharedPref::getCurrentLanguage(), "ko");
  EXPECT_EQ(SharedPref::getCurrentThemeMode(), "light");
  EXPECT_EQ(SharedPref::getCurrentThemeColorMode(), 7);
  EXPECT_EQ(SharedPref::getCurrentAccount(), R"({"uid":1})");
  EXPECT_EQ(SharedPref::box().get<int64_t>("big"), int64_t{1} << 40);
  EXPECT_EQ(SharedPref::box().get<int>("big"), std::nullopt);  // does not fit an int

  // Dropping the store (as at exit) saves a write made in this very turn.
  SharedPref::setCurrentThemeMode("dark");
  reopen();
  EXPECT_EQ(SharedPref::getCurrentThemeMode(), "dark");
}

TEST_F(SharedPrefTest, BadUtf8InAWrittenTextDoesNotBreakSaving) {
  open();
  // \xc3 opens a two-byte character that never ends, which is not valid UTF-8. The second key
  // shows that one bad text does not cost the other settings, and the loaded state below that the
  // file needed no repair.
  SharedPref::box().write("name", std::string("caf\xc3"));
  SharedPref::box().write("after", 1);
  EXPECT_TRUE(SharedPref::flush());
  reopen();
  EXPECT_EQ(SharedPref::box().openState(), PrefBox::OpenState::loaded);
  EXPECT_EQ(SharedPref::box().get<int>("after"), 1);
}

TEST_F(SharedPrefTest, OpenFailsWithAReasonWhenTheDirectoryIsUnusable) {
  std::string error;
  EXPECT_FALSE(SharedPref::initAt({}, error));
  EXPECT_NE(error.find("documents directory"), std::string::npos);

  spit(home_.documentsDir() / "Moravin", "a file where the directory should be");
  // Cleared so that the message of the first failure cannot satisfy the check on the second.
  error.clear();
  EXPECT_FALSE(SharedPref::initAt(home_.documentsDir(), error));
  EXPECT_FALSE(error.empty());
  EXPECT_FALSE(SharedPref::box().isOpen());
}

// A store that is there but cannot be read is no first start: the open is refused with
// the reason the read failed (not one a later call left behind), and the file stays.
TEST_F(SharedPrefTest, AnUnreadableStoreIsRefusedWithItsOwnReason) {
  struct Case {
    const char* name;
    // Puts the main file into its unreadable state. The directory must exist by then, as making
    // the link does not create it.
    std::function<void(const fs::path&)> arrange;
    std::string reason;
    bool needsFileModes;  // root reads whatever the modes say
  };
  const Case cases[] = {
      {"a link to itself", [](const fs::path& p) { fs::create_symlink(p.filename(), p); },
       std::strerror(ELOOP), false},
      {"no read permission", [](const fs::path& p) {
         spit(p, R"({"kept":1})");
         fs::permissions(p, fs::perms::none);
       },
       std::strerror(EACCES), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.needsFileModes && ::geteuid() == 0) continue;
    SharedPref::resetForTest();
    fs::remove_all(dir());
    fs::create_directories(dir());
    c.arrange(mainFile());
    std::string error;
    EXPECT_FALSE(SharedPref::initAt(home_.documentsDir(), error));
    EXPECT_NE(error.find(mainFile().string()), std::string::npos) << error;
    EXPECT_NE(error.find(c.reason), std::string::npos) << error;
    // The link is tested first because exists() follows it and would fail on the loop.
    EXPECT_TRUE(fs::is_symlink(mainFile()) || fs::exists(mainFile())) << "left as it was";
    // Gives the owner access back. permissions() follows links, so the looping one is left out.
    if (!fs::is_symlink(mainFile())) fs::permissions(mainFile(), fs::perms::owner_all);
  }
}

}  // namespace
}  // namespace moravin
