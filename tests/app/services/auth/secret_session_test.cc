// The cookies' way through the desktop's secret storage, for real: this program runs
// its SecretLive tests again inside a private D-Bus session, once with a keyring
// daemon unlocked with an empty password and once on a bus where no Secret Service
// exists. The same tests expect the keyring's answers in the first session and the
// in-memory fallback in the second; in both, no cookie text may reach the store files
// or the log.
#include <gio/gio.h>
#include <glib.h>
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <memory>

#include "auth_fixture.h"

namespace moravin {
namespace {

using nlohmann::json;
using nlohmann::ordered_json;

constexpr const char* kLegacyCookie = "qelsyncsrv=12; sid=L3gacyAcc0untC00kie";
constexpr const char* kLegacyGroupCookie = "sid=L3gacyGr0upC00kie";
constexpr const char* kFreshCookie = "qelsyncsrv=11; sid=Fr3shAcc0untC00kie";
constexpr const char* kFreshGroupCookie = "sid=Fr3shGr0upC00kie";

// Runs argv with the current environment plus `env`; the exit status, or -1 when it
// did not exit normally within the bound.
int runChild(const std::vector<std::string>& argv, const std::map<std::string, std::string>& env) {
  constexpr guint kChildBoundSeconds = 120;  // a hung daemon must not hang the suite
  std::unique_ptr<GSubprocessLauncher, decltype(&g_object_unref)> launcher(
      g_subprocess_launcher_new(G_SUBPROCESS_FLAGS_NONE), &g_object_unref);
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
  GMainContext* context = g_main_context_new();
  g_main_context_push_thread_default(context);
  GMainLoop* loop = g_main_loop_new(context, FALSE);
  g_subprocess_wait_async(child, nullptr, [](GObject*, GAsyncResult*, gpointer data) {
    g_main_loop_quit(static_cast<GMainLoop*>(data));
  }, loop);
  GSource* bound = g_timeout_source_new_seconds(kChildBoundSeconds);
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
    ADD_FAILURE() << argv[0] << " did not finish within " << kChildBoundSeconds << " s";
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

TEST(SecretServiceSession, KeyringDaemon) {
  test::TempHome home;  // the daemon keeps its keyrings here, not in the user's home
  // "echo" gives the daemon an empty password: the login keyring is created unlocked
  // and becomes the default collection.
  const int status = runChild(
      {"dbus-run-session", "--", "sh", "-c",
       "echo | gnome-keyring-daemon --unlock --components=secrets >/dev/null && exec \"$0\" \"$@\"", selfPath(),
       "--gtest_filter=SecretLiveTest.*"},
      {{"MORAVIN_SECRET_SESSION", "keyring"}});
  EXPECT_EQ(status, 0);
}

TEST(SecretServiceSession, EmptyBus) {
  test::TempHome home;
  // A session bus that knows no services and can start none.
  const auto config = home.home() / "empty-bus.conf";
  std::ofstream(config) << R"(<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:tmpdir=)" << home.runtimeDir().string() << R"(</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
)";
  const int status = runChild({"dbus-run-session", "--config-file=" + config.string(), "--", selfPath(),
                               "--gtest_filter=SecretLiveTest.*"},
                              {{"MORAVIN_SECRET_SESSION", "empty"}});
  EXPECT_EQ(status, 0);
}

class SecretLiveTest : public test::AuthFixture {
 protected:
  static void SetUpTestSuite() {
    AuthFixture::SetUpTestSuite();
    if (keyring()) waitForSecretService();
  }

  void SetUp() override {
    if (test::secretSession() == nullptr) GTEST_SKIP() << "runs inside the private D-Bus sessions above";
    AuthFixture::SetUp();
  }

  static bool keyring() {
    const char* session = test::secretSession();
    return session != nullptr && std::strcmp(session, "keyring") == 0;
  }

  // The daemon claims its bus name shortly after "--unlock" returns.
  static void waitForSecretService() {
    constexpr int kMaxPolls = 500;  // 10 ms apart: 5 s
    GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
    ASSERT_NE(bus, nullptr);
    bool owned = false;
    for (int i = 0; i < kMaxPolls && !owned; ++i) {
      GVariant* reply = g_dbus_connection_call_sync(
          bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "NameHasOwner",
          g_variant_new("(s)", "org.freedesktop.secrets"), G_VARIANT_TYPE("(b)"), G_DBUS_CALL_FLAGS_NONE, -1,
          nullptr, nullptr);
      if (reply != nullptr) {
        gboolean has = FALSE;
        g_variant_get(reply, "(b)", &has);
        g_variant_unref(reply);
        owned = has;
      }
      if (!owned) g_usleep(10'000);
    }
    g_object_unref(bus);
    ASSERT_TRUE(owned) << "the keyring daemon never claimed org.freedesktop.secrets";
  }

  // Neither the store files nor the log hold any of `secrets`.
  void expectNoCookieInClear(std::initializer_list<const char*> secrets) {
    ASSERT_TRUE(SharedPref::flush());
    const std::string main = test::readFile(storeFile());
    const std::string backup = test::readFile(backupFile());
    const std::string log = test::LogCapture::all();
    ASSERT_FALSE(main.empty());
    for (const char* secret : secrets) {
      // The distinctive value after the first "="; the cookies are ASCII, so JSON or a
      // log line would hold them unchanged.
      const std::string text = std::strchr(secret, '=') + 1;
      EXPECT_EQ(main.find(text), std::string::npos) << "store file holds " << secret;
      EXPECT_EQ(backup.find(text), std::string::npos) << "backup file holds " << secret;
      EXPECT_EQ(log.find(text), std::string::npos) << "log holds " << secret;
    }
  }

  int unavailableWarnings() const {
    const std::string log = test::LogCapture::all();
    int count = 0;
    for (std::size_t pos = log.find("Secret Service unavailable"); pos != std::string::npos;
         pos = log.find("Secret Service unavailable", pos + 1)) {
      ++count;
    }
    return count;
  }
};

TEST_F(SecretLiveTest, SecretStoreKeepsRemovesAndFallsBack) {
  SecretStore store;
  EXPECT_EQ(store.store("probe", "value-1"), keyring());
  EXPECT_EQ(store.serviceAvailable(), keyring());
  EXPECT_EQ(store.lookup("probe"), std::optional<std::string>("value-1"));
  EXPECT_EQ(store.store("probe", "value-2"), keyring()) << "a second store replaces the first";

  // What another run would find: the keyring's item, or nothing after a memory-only run.
  SecretStore nextRun;
  EXPECT_EQ(nextRun.lookup("probe"), keyring() ? std::optional<std::string>("value-2") : std::nullopt);
  EXPECT_EQ(nextRun.lookup("never-stored"), std::nullopt);

  store.remove("probe");
  EXPECT_EQ(store.lookup("probe"), std::nullopt);
  EXPECT_EQ(SecretStore().lookup("probe"), std::nullopt);
  // Three stores met the missing service: each warned once, however often it was used.
  EXPECT_EQ(unavailableWarnings(), keyring() ? 0 : 3);
}

TEST_F(SecretLiveTest, CookiesOfAnOlderStoreMoveOutOfTheJson) {
  ordered_json account = {{"email", "ann@example.com"}, {"login_type", 1}, {"u_mid", "m1"},
                          {"cookie", kLegacyCookie},    {"user_type", "sub_share"}};
  ordered_json group = {{"group_id", "g1"}, {"admin_umid", "adm"}, {"group_cookie", kLegacyGroupCookie}};
  seedStoreFiles({{"currnet_account", account.dump()}, {"group_account", group.dump()}});
  startServices();
  auth_->loadAccount();

  // This run keeps working with both cookies, wherever they now live.
  ASSERT_TRUE(auth_->currentAccount());
  EXPECT_EQ(auth_->currentAccount()->cookie, kLegacyCookie);
  EXPECT_EQ(groups_->accountGroup()->groupCookie, kLegacyGroupCookie);
  EXPECT_EQ(auth_->syncCookie(), std::optional<std::string>(kLegacyGroupCookie));
  const json storedAccount = json::parse(SharedPref::getCurrentAccount());
  EXPECT_FALSE(storedAccount.contains("cookie"));
  EXPECT_EQ(storedAccount["u_mid"], "m1") << "the rest of the text is kept";
  EXPECT_FALSE(json::parse(groups_->groupAccount()).contains("group_cookie"));
  expectNoCookieInClear({kLegacyCookie, kLegacyGroupCookie});
  EXPECT_EQ(unavailableWarnings(), keyring() ? 0 : 1);

  restart();
  auth_->loadAccount();
  ASSERT_TRUE(auth_->currentAccount());
  EXPECT_EQ(auth_->currentAccount()->email, "ann@example.com");
  if (keyring()) {
    EXPECT_TRUE(auth_->isSignedIn());
    EXPECT_EQ(auth_->currentAccount()->cookie, kLegacyCookie);
    EXPECT_EQ(groups_->accountGroup()->groupCookie, kLegacyGroupCookie);
  } else {
    EXPECT_FALSE(auth_->isSignedIn()) << "without a Secret Service the cookie lived for one run only";
    EXPECT_EQ(groups_->accountGroup()->groupCookie, "");
  }

  auth_->logout();
  EXPECT_EQ(SecretStore().lookup(AuthService::kCookieSecret), std::nullopt);
  EXPECT_EQ(SecretStore().lookup(AuthGroupService::kCookieSecret), std::nullopt);
  expectNoCookieInClear({kLegacyCookie, kLegacyGroupCookie});
}

TEST_F(SecretLiveTest, SignInAndSignOutNeverWriteCookiesInClear) {
  startServices();
  auth_->loadAccount();
  Account account;
  account.email = "bob@example.com";
  account.loginType = 1;
  account.uMid = "m2";
  account.cookie = kFreshCookie;
  auth_->setCurrentAccount(account);
  AuthGroupService::to().setAccountGroup(AccountGroup{"g2", "adm2", "", "Team", kFreshGroupCookie, 1});
  expectNoCookieInClear({kFreshCookie, kFreshGroupCookie});

  restart();
  auth_->loadAccount();
  EXPECT_EQ(auth_->isSignedIn(), keyring());
  EXPECT_EQ(groups_->accountGroup()->groupCookie, keyring() ? kFreshGroupCookie : "");
  if (keyring()) {
    EXPECT_EQ(SecretStore().lookup(AuthService::kCookieSecret), std::optional<std::string>(kFreshCookie));
  }

  auth_->logout();
  EXPECT_EQ(SecretStore().lookup(AuthService::kCookieSecret), std::nullopt) << "sign-out deletes the cookie";
  EXPECT_EQ(SecretStore().lookup(AuthGroupService::kCookieSecret), std::nullopt);
  expectNoCookieInClear({kFreshCookie, kFreshGroupCookie});
}

}  // namespace
}  // namespace moravin
