// The cookies' way through the desktop's secret storage, for real: this program runs
// its SecretLive tests again inside a private D-Bus session, once with a keyring
// daemon unlocked with an empty password and once on a bus where no Secret Service
// exists. The same tests expect the keyring's answers in the first session and the
// in-memory fallback in the second; in both, no cookie text may reach the store files
// or the log.
#include <gio/gio.h>
#include <glib.h>
#include <glibmm/main.h>
#include <gtest/gtest.h>

#include <libsecret/secret.h>
#include <signal.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <algorithm>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "auth_fixture.h"
#include "support/child_process.h"
#include "support/main_loop.h"

namespace moravin {
namespace {

using nlohmann::json;
using nlohmann::ordered_json;

constexpr const char* kLegacyCookie = "qelsyncsrv=12; sid=L3gacyAcc0untC00kie";
constexpr const char* kLegacyGroupCookie = "sid=L3gacyGr0upC00kie";
constexpr const char* kFreshCookie = "qelsyncsrv=11; sid=Fr3shAcc0untC00kie";
constexpr const char* kFreshGroupCookie = "sid=Fr3shGr0upC00kie";

using test::runChild;
using test::selfPath;
using test::writeBusConfig;

TEST(SecretServiceSession, KeyringDaemon) {
  test::TempHome home;  // the daemon keeps its keyrings here, not in the user's home
  // "echo" gives the daemon an empty password: the login keyring is created unlocked
  // and becomes the default collection.
  const int status = runChild(
      {"dbus-run-session", "--config-file=" + writeBusConfig(home), "--", "sh", "-c",
       "echo | gnome-keyring-daemon --unlock --components=secrets >/dev/null && exec \"$0\" \"$@\"", selfPath(),
       "--gtest_filter=SecretLiveTest.*"},
      {{"MORAVIN_SECRET_SESSION", "keyring"}});
  EXPECT_EQ(status, 0);
}

TEST(SecretServiceSession, EmptyBus) {
  test::TempHome home;
  const int status = runChild({"dbus-run-session", "--config-file=" + writeBusConfig(home), "--", selfPath(),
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

  // What the next run finds, once this run's keyring calls have answered.
  std::optional<std::string> nextRunLookup(std::string_view name, std::string_view owner) {
    settleSecrets();
    SecretStore nextRun;
    return test::lookupNow(nextRun, name, owner);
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
  int notKept = 0;
  store.signalNotKept().connect([&notKept] { ++notKept; });
  EXPECT_EQ(test::storeNow(store, "probe", "ann", "value-1"), keyring());
  EXPECT_EQ(store.serviceAvailable(), keyring());
  EXPECT_EQ(test::lookupNow(store, "probe", "ann"), std::optional<std::string>("value-1"));
  EXPECT_EQ(test::lookupNow(store, "probe", "bob"), std::nullopt) << "a secret answers only for its owner";
  EXPECT_EQ(test::storeNow(store, "probe", "bob", "value-2"), keyring()) << "a second store replaces the first";
  EXPECT_EQ(test::lookupNow(store, "probe", "ann"), std::nullopt);

  // What another run would find: the keyring's item, or nothing after a memory-only run.
  SecretStore nextRun;
  EXPECT_EQ(test::lookupNow(nextRun, "probe", "bob"),
            keyring() ? std::optional<std::string>("value-2") : std::nullopt);
  EXPECT_EQ(test::lookupNow(nextRun, "probe", "ann"), std::nullopt);
  EXPECT_EQ(test::lookupNow(nextRun, "never-stored", "bob"), std::nullopt);

  EXPECT_EQ(test::removeNow(store, "probe"), keyring());
  EXPECT_EQ(test::lookupNow(store, "probe", "bob"), std::nullopt);
  EXPECT_EQ(nextRunLookup("probe", "bob"), std::nullopt);
  // Three stores met the missing service: each warned once, however often it was used.
  EXPECT_EQ(unavailableWarnings(), keyring() ? 0 : 3);
  // The window is told once that the sign-in will not outlive this run.
  EXPECT_EQ(notKept, keyring() ? 0 : 1);
  EXPECT_EQ(store.notKept(), !keyring());
}

// Calls asked one after another without waiting run in that order: a sign-out's removal
// never overtakes the store before it, nor a later sign-in's store of the same name.
TEST_F(SecretLiveTest, CallsRunInTheOrderAsked) {
  SecretStore store;
  std::vector<std::string> answers;
  store.store("probe", "ann", "value-1", [&](bool) { answers.push_back("store ann"); });
  store.lookup("probe", "ann", [&](std::optional<std::string> s) { answers.push_back("ann:" + s.value_or("-")); });
  store.remove("probe", [&](bool) { answers.push_back("remove"); });
  store.lookup("probe", "ann", [&](std::optional<std::string> s) { answers.push_back("ann:" + s.value_or("-")); });
  store.store("probe", "bob", "value-2", [&](bool) { answers.push_back("store bob"); });
  store.lookup("probe", "bob", [&](std::optional<std::string> s) { answers.push_back("bob:" + s.value_or("-")); });
  EXPECT_TRUE(answers.empty()) << "the keyring answers on later main-loop turns";
  ASSERT_TRUE(test::pumpUntil([&] { return answers.size() == 6; }));
  EXPECT_EQ(answers, (std::vector<std::string>{"store ann", "ann:value-1", "remove", "ann:-", "store bob",
                                               "bob:value-2"}));
  EXPECT_EQ(nextRunLookup("probe", "bob"), keyring() ? std::optional<std::string>("value-2") : std::nullopt);
  // Without a keyring the removal could not be confirmed: it stays owed.
  EXPECT_EQ(SharedPref::box().getOr<std::string>(SecretStore::kPendingClearKey, ""), keyring() ? "" : "probe");
}

TEST_F(SecretLiveTest, CookiesOfAnOlderStoreMoveOutOfTheJson) {
  ordered_json account = {{"email", "ann@example.com"}, {"login_type", 1}, {"u_mid", "m1"},
                          {"cookie", kLegacyCookie},    {"user_type", "sub_share"}};
  ordered_json group = {{"group_id", "g1"}, {"admin_umid", "adm"}, {"group_cookie", kLegacyGroupCookie}};
  seedStoreFiles({{"currnet_account", account.dump()}, {"group_account", group.dump()}});
  startServices();
  loadAccount();

  // This run keeps working with both cookies, wherever they now live.
  ASSERT_TRUE(auth_->currentAccount());
  EXPECT_EQ(auth_->currentAccount()->cookie, kLegacyCookie);
  EXPECT_EQ(groups_->accountGroup()->groupCookie, kLegacyGroupCookie);
  EXPECT_EQ(auth_->syncCookie(), std::optional<std::string>(kLegacyGroupCookie));
  const json storedAccount = json::parse(SharedPref::getCurrentAccount());
  EXPECT_FALSE(storedAccount.contains("cookie"));
  EXPECT_EQ(storedAccount["u_mid"], "m1") << "the rest of the text is kept";
  EXPECT_FALSE(json::parse(groups_->groupAccount()).contains("group_cookie"));
  settleSecrets();  // the cookies' moves to the keyring have answered
  expectNoCookieInClear({kLegacyCookie, kLegacyGroupCookie});
  EXPECT_EQ(unavailableWarnings(), keyring() ? 0 : 1);

  restart();
  loadAccount();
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
  EXPECT_EQ(nextRunLookup(AuthService::kCookieSecret, "m1"), std::nullopt);
  EXPECT_EQ(nextRunLookup(AuthGroupService::kCookieSecret, "g1"), std::nullopt);
  expectNoCookieInClear({kLegacyCookie, kLegacyGroupCookie});
}

TEST_F(SecretLiveTest, SignInAndSignOutNeverWriteCookiesInClear) {
  startServices();
  loadAccount();
  Account account;
  account.email = "bob@example.com";
  account.loginType = 1;
  account.uMid = "m2";
  account.cookie = kFreshCookie;
  auth_->setCurrentAccount(account);
  AuthGroupService::to().setAccountGroup(AccountGroup{"g2", "adm2", "", "Team", kFreshGroupCookie, 1});
  expectNoCookieInClear({kFreshCookie, kFreshGroupCookie});

  restart();
  loadAccount();
  EXPECT_EQ(auth_->isSignedIn(), keyring());
  EXPECT_EQ(groups_->accountGroup()->groupCookie, keyring() ? kFreshGroupCookie : "");
  if (keyring()) {
    EXPECT_EQ(nextRunLookup(AuthService::kCookieSecret, "m2"), std::optional<std::string>(kFreshCookie));
  }

  auth_->logout();
  EXPECT_EQ(nextRunLookup(AuthService::kCookieSecret, "m2"), std::nullopt) << "sign-out deletes the cookie";
  EXPECT_EQ(nextRunLookup(AuthGroupService::kCookieSecret, "g2"), std::nullopt);
  expectNoCookieInClear({kFreshCookie, kFreshGroupCookie});
}

const SecretSchema* itemSchema() {
  static const SecretSchema schema = {
      "org.moravin.Moravin.Secret",
      SECRET_SCHEMA_NONE,
      {{"name", SECRET_SCHEMA_ATTRIBUTE_STRING},
       {"owner", SECRET_SCHEMA_ATTRIBUTE_STRING},
       {"installation", SECRET_SCHEMA_ATTRIBUTE_STRING},
       {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING}},
      0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
  return &schema;
}

// The keyring's own view, bypassing the store: the item of `name` for `owner`.
std::optional<std::string> keyringItem(const char* name, const char* owner) {
  const SecretSchema& schema = *itemSchema();
  GError* error = nullptr;
  gchar* value = secret_password_lookup_sync(&schema, nullptr, &error, "name", name, "owner", owner, nullptr);
  if (error != nullptr) {
    ADD_FAILURE() << "keyring: " << error->message;
    g_error_free(error);
  }
  if (value == nullptr) return std::nullopt;
  std::string out(value);
  secret_password_free(value);
  return out;
}

// The process that owns the Secret Service's bus name.
GPid secretServicePid() {
  GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
  GVariant* reply = g_dbus_connection_call_sync(
      bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "GetConnectionUnixProcessID",
      g_variant_new("(s)", "org.freedesktop.secrets"), G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, -1, nullptr,
      nullptr);
  guint32 pid = 0;
  if (reply != nullptr) {
    g_variant_get(reply, "(u)", &pid);
    g_variant_unref(reply);
  }
  g_object_unref(bus);
  return static_cast<GPid>(pid);
}

// The items of `name` for `owner` stored before installations had their own, and those
// of any installation: how many of each the keyring holds.
std::pair<int, int> olderAndKeyedItems(const char* name, const char* owner) {
  GError* error = nullptr;
  GList* items = secret_password_search_sync(itemSchema(), SECRET_SEARCH_ALL, nullptr, &error, "name", name, "owner",
                                             owner, nullptr);
  if (error != nullptr) {
    ADD_FAILURE() << "keyring: " << error->message;
    g_error_free(error);
  }
  std::pair<int, int> counts{0, 0};
  for (GList* it = items; it != nullptr; it = it->next) {
    GHashTable* attributes = secret_retrievable_get_attributes(SECRET_RETRIEVABLE(it->data));
    (g_hash_table_contains(attributes, "installation") ? counts.second : counts.first) += 1;
    g_hash_table_unref(attributes);
  }
  g_list_free_full(items, g_object_unref);
  return counts;
}

// Two installations on one desktop (`make run-second`'s second HOME, or a second
// documents folder) signed in to the same account: each keeps its own cookie, and a
// sign-in or sign-out in one leaves the other's alone.
TEST_F(SecretLiveTest, TwoInstallationsKeepTheirOwnCookies) {
  if (!keyring()) GTEST_SKIP() << "needs the keyring daemon";
  test::TempHome secondHome;
  const auto useInstallation = [](const test::TempHome& home) {
    SharedPref::resetForTest();
    std::string error;
    ASSERT_TRUE(SharedPref::initAt(home.documentsDir(), error)) << error;
  };
  SecretStore first;
  SecretStore second;
  const char* name = AuthService::kCookieSecret;
  EXPECT_TRUE(test::storeNow(first, name, "m1", kFreshCookie));
  useInstallation(secondHome);
  EXPECT_TRUE(test::storeNow(second, name, "m1", kLegacyCookie));  // the same account, its own session
  EXPECT_EQ(test::lookupNow(second, name, "m1"), std::optional<std::string>(kLegacyCookie));
  useInstallation(home_);
  EXPECT_EQ(test::lookupNow(first, name, "m1"), std::optional<std::string>(kFreshCookie))
      << "the second installation's sign-in replaced the first one's cookie";

  useInstallation(secondHome);
  EXPECT_TRUE(test::removeNow(second, name));  // a sign-out there
  EXPECT_EQ(test::lookupNow(second, name, "m1"), std::nullopt);
  useInstallation(home_);
  EXPECT_EQ(test::lookupNow(first, name, "m1"), std::optional<std::string>(kFreshCookie))
      << "a sign-out on the second installation signed the first one out";
  EXPECT_EQ(olderAndKeyedItems(name, "m1"), std::make_pair(0, 1));
  EXPECT_TRUE(test::removeNow(first, name));
}

// An upgrade keeps the user signed in: the item stored before installations had their
// own is read for its owner and moved under this installation's key, so that another
// installation does not take it as well.
TEST_F(SecretLiveTest, AnOlderItemIsReadOnceAndMovedToThisInstallation) {
  if (!keyring()) GTEST_SKIP() << "needs the keyring daemon";
  static const SecretSchema olderSchema = {
      "org.moravin.Moravin.Secret",
      SECRET_SCHEMA_NONE,
      {{"name", SECRET_SCHEMA_ATTRIBUTE_STRING}, {"owner", SECRET_SCHEMA_ATTRIBUTE_STRING}},
      0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
  const char* name = AuthService::kCookieSecret;
  ASSERT_TRUE(secret_password_store_sync(&olderSchema, SECRET_COLLECTION_DEFAULT, "older", kLegacyCookie, nullptr,
                                         nullptr, "name", name, "owner", "m1", nullptr));
  SecretStore store;
  EXPECT_EQ(test::lookupNow(store, name, "m2"), std::nullopt) << "never for another owner";
  EXPECT_EQ(test::lookupNow(store, name, "m1"), std::optional<std::string>(kLegacyCookie));
  EXPECT_EQ(olderAndKeyedItems(name, "m1"), std::make_pair(0, 1)) << "moved, not copied";
  EXPECT_EQ(nextRunLookup(name, "m1"), std::optional<std::string>(kLegacyCookie)) << "kept for the next start";

  test::TempHome otherHome;
  SharedPref::resetForTest();
  std::string error;
  ASSERT_TRUE(SharedPref::initAt(otherHome.documentsDir(), error)) << error;
  SecretStore other;
  EXPECT_EQ(test::lookupNow(other, name, "m1"), std::nullopt) << "another installation got the same session";
  expectNoCookieInClear({kLegacyCookie});
}

// The keyring disappears between sign-in and sign-out, as when its daemon crashes or
// the session's keyring is stopped: the sign-out cannot delete the cookie. The removal
// is remembered and done at the next start, before anything is looked up; until then
// no other account is ever handed the cookie.
TEST_F(SecretLiveTest, CookieBelongsToItsOwnerAndASignOutIsFinishedWhenTheKeyringReturns) {
  if (!keyring()) GTEST_SKIP() << "needs the keyring daemon";
  startServices();
  loadAccount();
  Account ann;
  ann.loginType = 1;
  ann.uMid = "ann-mid";
  ann.cookie = kFreshCookie;
  auth_->setCurrentAccount(ann);
  settleSecrets();
  ASSERT_EQ(keyringItem(AuthService::kCookieSecret, "ann-mid"), std::optional<std::string>(kFreshCookie));

  // Another user's record with a login type, left by a run without keyring: it is
  // not handed Ann's cookie.
  ordered_json bob = {{"email", "bob@example.com"}, {"login_type", 1}, {"u_mid", "bob-mid"}};
  SharedPref::setCurrentAccount(bob.dump());
  restart();
  loadAccount();
  EXPECT_FALSE(auth_->isSignedIn()) << "Bob must not speak with Ann's cookie";
  EXPECT_EQ(keyringItem(AuthService::kCookieSecret, "ann-mid"), std::optional<std::string>(kFreshCookie));

  // Ann again; then the keyring goes away and she signs out.
  auth_->setCurrentAccount(ann);
  settleSecrets();
  ASSERT_EQ(keyringItem(AuthService::kCookieSecret, "ann-mid"), std::optional<std::string>(kFreshCookie));
  const GPid daemon = secretServicePid();
  ASSERT_GT(daemon, 0);
  ASSERT_EQ(::kill(daemon, SIGTERM), 0);
  ASSERT_TRUE(test::pumpUntil([] { return secretServicePid() == 0; }));
  auth_->logout();
  settleSecrets();
  EXPECT_FALSE(secrets_->serviceAvailable());
  EXPECT_EQ(SharedPref::box().getOr<std::string>(SecretStore::kPendingClearKey, ""), AuthService::kCookieSecret);

  // The keyring comes back holding Ann's item, which the sign-out could not delete.
  ASSERT_EQ(std::system("echo | gnome-keyring-daemon --unlock --components=secrets >/dev/null"), 0);
  waitForSecretService();
  secret_service_disconnect();  // this test's own connection was to the daemon that ended
  ASSERT_TRUE(secret_password_store_sync(itemSchema(), SECRET_COLLECTION_DEFAULT, "left behind", kFreshCookie, nullptr,
                                         nullptr, "name", AuthService::kCookieSecret, "owner", "ann-mid",
                                         "installation", secrets_->installation().c_str(), nullptr));

  restart();
  loadAccount();
  settleSecrets();  // a signed-out account looks nothing up: the owed removal runs on its own
  EXPECT_FALSE(auth_->isSignedIn());
  EXPECT_EQ(keyringItem(AuthService::kCookieSecret, "ann-mid"), std::nullopt) << "the owed removal was done";
  EXPECT_EQ(SharedPref::box().getOr<std::string>(SecretStore::kPendingClearKey, ""), "");
  expectNoCookieInClear({kFreshCookie});
}

// A Secret Service that never answers (an unlock prompt nobody answers looks the same
// to the program): the window's main loop keeps turning while the sign-in's keyring call
// waits; the service is on the bus, so the call waits under the longer bound, then is
// given up and the run goes on in memory.
TEST_F(SecretLiveTest, AServiceThatNeverAnswersNeverHoldsTheMainLoop) {
  if (keyring()) GTEST_SKIP() << "needs a bus where the name is free";
  GError* error = nullptr;
  GDBusConnection* hog = g_dbus_connection_new_for_address_sync(
      g_getenv("DBUS_SESSION_BUS_ADDRESS"),
      static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                        G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
      nullptr, nullptr, &error);
  ASSERT_NE(hog, nullptr) << error->message;
  // Swallows every call made to it: no reply, no error.
  g_dbus_connection_add_filter(
      hog,
      [](GDBusConnection*, GDBusMessage* message, gboolean incoming, gpointer) -> GDBusMessage* {
        if (incoming && g_dbus_message_get_message_type(message) == G_DBUS_MESSAGE_TYPE_METHOD_CALL) {
          g_object_unref(message);
          return nullptr;
        }
        return message;
      },
      nullptr, nullptr);
  GVariant* owned = g_dbus_connection_call_sync(hog, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                "org.freedesktop.DBus", "RequestName",
                                                g_variant_new("(su)", "org.freedesktop.secrets", 4u),
                                                G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr);
  ASSERT_NE(owned, nullptr);
  g_variant_unref(owned);

  secrets_ = std::make_unique<SecretStore>(std::chrono::milliseconds(300), std::chrono::milliseconds(600));
  startServices();
  // Stands for the window's frames: each turn of the main loop that runs it counts.
  int ticks = 0;
  sigc::connection ticker = Glib::signal_timeout().connect(
      [&ticks] {
        ++ticks;
        return true;
      },
      5);
  Account ann;
  ann.loginType = 1;
  ann.uMid = "ann-mid";
  ann.cookie = kFreshCookie;
  auth_->setCurrentAccount(ann);  // the sign-in: its keyring store starts
  const int ticksAtSignIn = ticks;
  EXPECT_TRUE(secrets_->serviceAvailable()) << "the sign-in held the main loop until the keyring was given up";
  ASSERT_TRUE(test::pumpUntil([&] { return !secrets_->serviceAvailable(); }));
  EXPECT_GT(ticks, ticksAtSignIn) << "the main loop turned while the keyring call was pending";
  ticker.disconnect();
  EXPECT_TRUE(auth_->isSignedIn());

  // The outcome is the one of a failed keyring: this run keeps the cookie in memory.
  settleSecrets();
  AuthService again(*secrets_, bus_);
  bool loaded = false;
  again.loadAccount([&] { loaded = true; });
  ASSERT_TRUE(test::pumpUntil([&] { return loaded; }));
  ASSERT_TRUE(again.currentAccount());
  EXPECT_EQ(again.currentAccount()->cookie, kFreshCookie) << "kept in memory for this run";
  EXPECT_NE(test::LogCapture::all().find("no answer in time"), std::string::npos);
  EXPECT_EQ(unavailableWarnings(), 1);
  expectNoCookieInClear({kFreshCookie});

  g_dbus_connection_close_sync(hog, nullptr, nullptr);
  g_object_unref(hog);
}

// A stand-in Secret Service on a connection of its own to the session bus, served by this
// process's main loop: it keeps items in memory (a plain session, no prompts), and while
// held keeps every call unanswered until the test lets them go.
class HeldSecretService final {
 public:
  HeldSecretService() {
    GError* error = nullptr;
    bus_ = g_dbus_connection_new_for_address_sync(
        g_getenv("DBUS_SESSION_BUS_ADDRESS"),
        static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                          G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, nullptr, &error);
    EXPECT_NE(bus_, nullptr) << error->message;
    node_ = g_dbus_node_info_new_for_xml(kInterfaces, nullptr);
    serve("/org/freedesktop/secrets", 0);
    serve("/org/freedesktop/secrets/aliases/default", 1);
    serve("/org/freedesktop/secrets/collection/login", 1);
    own("RequestName", g_variant_new("(su)", "org.freedesktop.secrets", 4u));
  }
  ~HeldSecretService() {
    for (GDBusMethodInvocation* call : held_) g_object_unref(call);
    g_dbus_connection_close_sync(bus_, nullptr, nullptr);
    g_object_unref(bus_);
    g_dbus_node_info_unref(node_);
  }

  void hold() { holding_ = true; }
  // Answers the held calls in the order they came.
  void release() {
    holding_ = false;
    std::vector<GDBusMethodInvocation*> calls;
    calls.swap(held_);
    for (GDBusMethodInvocation* call : calls) answer(call);
  }
  [[nodiscard]] std::size_t held() const { return held_.size(); }
  // Gives its name up, as a keyring that ends does, leaving the held calls unanswered.
  void leaveBus() { own("ReleaseName", g_variant_new("(s)", "org.freedesktop.secrets")); }

 private:
  static constexpr const char* kInterfaces = R"xml(<node>
  <interface name="org.freedesktop.Secret.Service">
    <method name="OpenSession"><arg type="s" direction="in"/><arg type="v" direction="in"/>
      <arg type="v" direction="out"/><arg type="o" direction="out"/></method>
    <method name="SearchItems"><arg type="a{ss}" direction="in"/>
      <arg type="ao" direction="out"/><arg type="ao" direction="out"/></method>
    <method name="GetSecrets"><arg type="ao" direction="in"/><arg type="o" direction="in"/>
      <arg type="a{o(oayays)}" direction="out"/></method>
    <method name="ReadAlias"><arg type="s" direction="in"/><arg type="o" direction="out"/></method>
  </interface>
  <interface name="org.freedesktop.Secret.Collection">
    <method name="CreateItem"><arg type="a{sv}" direction="in"/><arg type="(oayays)" direction="in"/>
      <arg type="b" direction="in"/><arg type="o" direction="out"/><arg type="o" direction="out"/></method>
  </interface>
  <interface name="org.freedesktop.Secret.Item">
    <method name="Delete"><arg type="o" direction="out"/></method>
  </interface>
</node>)xml";
  struct Item {
    std::map<std::string, std::string> attributes;
    std::string secret;
    guint registration = 0;
  };

  void own(const char* method, GVariant* arguments) {
    GVariant* reply = g_dbus_connection_call_sync(bus_, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                  "org.freedesktop.DBus", method, arguments, G_VARIANT_TYPE("(u)"),
                                                  G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr);
    ASSERT_NE(reply, nullptr) << method;
    g_variant_unref(reply);
  }

  guint serve(const std::string& path, int interface) {
    static const GDBusInterfaceVTable vtable = {
        [](GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*, GVariant*,
           GDBusMethodInvocation* call, gpointer self) {
          auto* service = static_cast<HeldSecretService*>(self);
          if (service->holding_) {
            service->held_.push_back(call);
          } else {
            service->answer(call);
          }
        },
        nullptr, nullptr, {}};
    const guint id = g_dbus_connection_register_object(bus_, path.c_str(), node_->interfaces[interface], &vtable,
                                                       this, nullptr, nullptr);
    EXPECT_GT(id, 0u) << path;
    return id;
  }

  // Replies to `call`, which the reply consumes.
  void answer(GDBusMethodInvocation* call) {
    const std::string method = g_dbus_method_invocation_get_method_name(call);
    GVariant* in = g_dbus_method_invocation_get_parameters(call);
    if (method == "OpenSession") {
      const gchar* algorithm = nullptr;
      g_variant_get_child(in, 0, "&s", &algorithm);
      if (std::strcmp(algorithm, "plain") != 0) {
        g_dbus_method_invocation_return_dbus_error(call, "org.freedesktop.DBus.Error.NotSupported", "plain only");
        return;
      }
      g_dbus_method_invocation_return_value(
          call, g_variant_new("(vo)", g_variant_new_string(""), "/org/freedesktop/secrets/session/1"));
    } else if (method == "SearchItems") {
      GVariantBuilder found;
      g_variant_builder_init(&found, G_VARIANT_TYPE("ao"));
      GVariantIter* wanted = nullptr;
      g_variant_get(in, "(a{ss})", &wanted);
      std::map<std::string, std::string> match;
      const gchar* key = nullptr;
      const gchar* value = nullptr;
      while (g_variant_iter_next(wanted, "{&s&s}", &key, &value)) match[key] = value;
      g_variant_iter_free(wanted);
      for (const auto& entry : items_) {
        const Item& item = entry.second;
        const bool all = std::all_of(match.begin(), match.end(), [&item](const auto& pair) {
          const auto it = item.attributes.find(pair.first);
          return it != item.attributes.end() && it->second == pair.second;
        });
        if (all) g_variant_builder_add(&found, "o", entry.first.c_str());
      }
      g_dbus_method_invocation_return_value(call, g_variant_new("(aoao)", &found, nullptr));
    } else if (method == "GetSecrets") {
      GVariantIter* paths = nullptr;
      const gchar* session = nullptr;
      g_variant_get(in, "(ao&o)", &paths, &session);
      GVariantBuilder secrets;
      g_variant_builder_init(&secrets, G_VARIANT_TYPE("a{o(oayays)}"));
      const gchar* path = nullptr;
      while (g_variant_iter_next(paths, "&o", &path)) {
        const auto it = items_.find(path);
        if (it == items_.end()) continue;
        GVariant* bytes = g_variant_new_fixed_array(G_VARIANT_TYPE_BYTE, it->second.secret.data(),
                                                    it->second.secret.size(), 1);
        g_variant_builder_add(&secrets, "{o(o@ay@ays)}", path, session,
                              g_variant_new_fixed_array(G_VARIANT_TYPE_BYTE, nullptr, 0, 1), bytes, "text/plain");
      }
      g_variant_iter_free(paths);
      g_dbus_method_invocation_return_value(call, g_variant_new("(a{o(oayays)})", &secrets));
    } else if (method == "ReadAlias") {
      g_dbus_method_invocation_return_value(call, g_variant_new("(o)", "/org/freedesktop/secrets/collection/login"));
    } else if (method == "CreateItem") {
      GVariant* properties = g_variant_get_child_value(in, 0);
      GVariant* secret = g_variant_get_child_value(in, 1);
      Item item;
      if (GVariant* attributes = g_variant_lookup_value(properties, "org.freedesktop.Secret.Item.Attributes",
                                                        G_VARIANT_TYPE("a{ss}"))) {
        GVariantIter iter;
        g_variant_iter_init(&iter, attributes);
        const gchar* key = nullptr;
        const gchar* value = nullptr;
        while (g_variant_iter_next(&iter, "{&s&s}", &key, &value)) item.attributes[key] = value;
        g_variant_unref(attributes);
      }
      GVariant* bytes = g_variant_get_child_value(secret, 2);
      gsize size = 0;
      const auto* data = static_cast<const char*>(g_variant_get_fixed_array(bytes, &size, 1));
      item.secret.assign(data, size);
      g_variant_unref(bytes);
      g_variant_unref(secret);
      g_variant_unref(properties);
      // Replaces the item of the same attributes.
      std::erase_if(items_, [&](const auto& entry) {
        if (entry.second.attributes != item.attributes) return false;
        g_dbus_connection_unregister_object(bus_, entry.second.registration);
        return true;
      });
      const std::string path = "/org/freedesktop/secrets/collection/login/" + std::to_string(++made_);
      item.registration = serve(path, 2);
      items_[path] = std::move(item);
      g_dbus_method_invocation_return_value(call, g_variant_new("(oo)", path.c_str(), "/"));
    } else if (method == "Delete") {
      const auto it = items_.find(g_dbus_method_invocation_get_object_path(call));
      if (it != items_.end()) {
        g_dbus_connection_unregister_object(bus_, it->second.registration);
        items_.erase(it);
      }
      g_dbus_method_invocation_return_value(call, g_variant_new("(o)", "/"));
    } else {
      g_dbus_method_invocation_return_dbus_error(call, "org.freedesktop.DBus.Error.UnknownMethod", method.c_str());
    }
  }

  GDBusConnection* bus_ = nullptr;
  GDBusNodeInfo* node_ = nullptr;
  bool holding_ = false;
  std::vector<GDBusMethodInvocation*> held_;  // each is consumed by its reply
  std::map<std::string, Item> items_;
  int made_ = 0;
};

// A keyring that is there but slow, as on a desktop busy starting its session: its answer,
// held well past the first bound, is still taken, and the cookie is in the keyring. One
// that leaves the bus while a call waits, before the first bound or after it, is given up
// at once, not after the longer bound.
TEST_F(SecretLiveTest, ASlowKeyringIsWaitedForAndAnAbsentOneGivenUp) {
  if (keyring()) GTEST_SKIP() << "needs a bus where the name is free";
  constexpr std::chrono::milliseconds kFirstBound{200};
  enum class Then { answer, leaveAtOnce, leaveWhileWaited };
  struct Case {
    const char* what;
    Then then;
  };
  for (const Case& c : {Case{"slow", Then::answer}, Case{"gone at once", Then::leaveAtOnce},
                        Case{"gone while waited for", Then::leaveWhileWaited}}) {
    SCOPED_TRACE(c.what);
    test::LogCapture::clear();
    auto service = std::make_unique<HeldSecretService>();
    // The longer bound is the default minute: past any wait of this test.
    SecretStore store(kFirstBound);
    int notKept = 0;
    store.signalNotKept().connect([&notKept] { ++notKept; });
    service->hold();
    std::optional<bool> stored;
    store.store("probe", "ann", "value-1", [&](bool inKeyring) { stored = inKeyring; });
    ASSERT_TRUE(test::pumpUntil([&] { return service->held() > 0 || stored.has_value(); }));
    if (c.then != Then::leaveAtOnce) {
      // The first bound passed and the store asked the bus: the keyring is there.
      const auto waitingLonger = [] {
        return test::LogCapture::all().find("the keyring is slow to answer") != std::string::npos;
      };
      ASSERT_TRUE(test::pumpUntil([&] { return waitingLonger() || stored.has_value(); }));
      EXPECT_FALSE(stored.has_value()) << "given up after the first bound: " << test::LogCapture::all();
      EXPECT_TRUE(store.busy());
    }
    if (c.then == Then::answer) {
      service->release();
      ASSERT_TRUE(test::pumpUntil([&] { return stored.has_value(); }));
      EXPECT_TRUE(*stored) << test::LogCapture::all();
      EXPECT_TRUE(store.serviceAvailable());
      EXPECT_EQ(notKept, 0);
      EXPECT_EQ(test::lookupNow(store, "probe", "ann"), std::optional<std::string>("value-1"));
      EXPECT_EQ(unavailableWarnings(), 0);
      continue;
    }
    service->leaveBus();
    ASSERT_TRUE(test::pumpUntil([&] { return stored.has_value(); })) << "the call waited for a keyring gone";
    EXPECT_FALSE(*stored);
    EXPECT_FALSE(store.serviceAvailable());
    EXPECT_EQ(notKept, 1);
    EXPECT_NE(test::LogCapture::all().find("no answer in time: the Secret Service"), std::string::npos)
        << test::LogCapture::all();
  }
}

}  // namespace
}  // namespace moravin
