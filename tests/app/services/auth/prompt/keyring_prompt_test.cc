// A keyring that asks the user: the session's bus has no keyring running and starts one
// at the first call, with no keyring in it yet, so storing a cookie opens the prompt for
// the new keyring's password on this display. The call waits for the person.
#include <glib.h>
#include <gtest/gtest.h>

#include <libsecret/secret.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

#include "../auth_fixture.h"
#include "support/child_process.h"
#include "support/main_loop.h"
#include "support/temp_home.h"

namespace moravin {
namespace {

const SecretSchema kProbeSchema = {
    "org.moravin.Moravin.Secret",
    SECRET_SCHEMA_NONE,
    {{"name", SECRET_SCHEMA_ATTRIBUTE_STRING}},
    0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};

TEST(KeyringPromptSession, KeyringThatAsksForItsPassword) {
  test::TempHome home;
  // The bus starts the keyring and its prompter on this display, with their files in the
  // temporary home (the environment the bus hands them).
  const int status =
      test::runChild({"dbus-run-session", "--config-file=" + test::writeBusConfig(home, /*activation=*/true), "--",
                      test::selfPath(), "--gtest_filter=SecretPromptTest.*"},
                     {{"MORAVIN_SECRET_SESSION", "prompt"}});
  EXPECT_EQ(status, 0);
}

// The keyring the bus starts has no keyring yet: storing the cookie opens its prompt for
// the new keyring's password. The user takes longer than the bound of a keyring that does
// not answer; the call waits for them, the main loop keeps turning, and the cookie lands.
class SecretPromptTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* session = test::secretSession();
    if (session == nullptr || std::strcmp(session, "prompt") != 0) GTEST_SKIP() << "runs inside its own session";
    std::string error;
    ASSERT_TRUE(SharedPref::initAt(home_.documentsDir(), error)) << error;
  }
  void TearDown() override { SharedPref::resetForTest(); }

  // The prompter's window, once it is on screen.
  static bool promptShown() {
    return std::system("xdotool search --onlyvisible --class gcr-prompter >/dev/null 2>&1") == 0;
  }

  test::TempHome home_;
};

TEST_F(SecretPromptTest, ACallWaitsForThePromptsAnswer) {
  // The bus starts the keyring at the first call: a look-up, which asks nothing.
  GError* error = nullptr;
  gchar* nothing = secret_password_lookup_sync(&kProbeSchema, nullptr, &error, "name", "none", nullptr);
  ASSERT_EQ(error, nullptr) << error->message;
  ASSERT_EQ(nothing, nullptr);
  // Long enough for a keyring that answers (its first session is slow to set up on a
  // loaded machine), short beside a person.
  constexpr std::chrono::milliseconds kBound{2000};
  SecretStore store(kBound);
  int notKept = 0;
  store.signalNotKept().connect([&notKept] { ++notKept; });
  std::optional<bool> stored;
  store.store("probe", "ann", "value-1", [&](bool inKeyring) { stored = inKeyring; });
  // The calls before the prompt (connecting, clearing the name, asking for the new
  // keyring) each take a few turns of this main loop under the short bound. Looking for
  // the window starts a process per turn, which on a busy machine held each turn long
  // enough for those calls to be given up: the display is searched only once the store
  // knows the keyring asks, when its call is no longer under the short bound.
  ASSERT_TRUE(test::pumpUntil([&] { return store.prompting() || stored.has_value(); }))
      << "the store never answered";
  ASSERT_TRUE(store.prompting()) << "the keyring asked for no password; the store answered " << *stored;
  ASSERT_TRUE(test::pumpUntil(promptShown)) << "the keyring showed no prompt";
  EXPECT_TRUE(store.prompting());
  // The user reads the prompt for a while: longer than a keyring that does not answer
  // is given.
  test::pumpFor(kBound * 2);
  EXPECT_FALSE(stored.has_value()) << "the call was given up while the prompt was shown";
  ASSERT_TRUE(promptShown()) << "the prompt vanished under the user's fingers";
  ASSERT_EQ(std::system("xdotool search --onlyvisible --class gcr-prompter windowfocus "
                        "type --delay 20 'prompt-pw\tprompt-pw' && xdotool key Return"),
            0);
  ASSERT_TRUE(test::pumpUntil([&] { return stored.has_value(); }));
  EXPECT_TRUE(*stored);
  EXPECT_TRUE(store.serviceAvailable());
  EXPECT_EQ(notKept, 0);
  EXPECT_EQ(test::lookupNow(store, "probe", "ann"), std::optional<std::string>("value-1"));
}

}  // namespace
}  // namespace moravin
