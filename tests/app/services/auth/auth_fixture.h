// Shared set-up of the account tests: a temporary home with the key-value store open
// in it, the three account services registered as start-up does, a private event bus,
// and a capture of every log line. Outside the D-Bus sessions that the secret-storage
// tests start, the session bus address points nowhere, so no test can reach the
// desktop's real keyring: cookies then live in memory, as on a desktop without one.
#pragma once

#include <glib.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <mutex>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "framework/event.h"
#include "framework/registry.h"
#include "services/auth/auth_group_service.h"
#include "services/auth/auth_service.h"
#include "services/auth/secret_store.h"
#include "services/auth/sub_account_service.h"
#include "storage/shared_pref/shared_pref.h"
#include "support/main_loop.h"
#include "support/temp_home.h"

namespace moravin::test {

// Every log line of the process, whatever its level, in the order written.
class LogCapture final {
 public:
  static void install() {
    static std::once_flag once;
    std::call_once(once, [] { g_log_set_writer_func(&LogCapture::write, nullptr, nullptr); });
  }
  static std::string all() {
    std::lock_guard lock(mutex());
    std::string joined;
    for (const auto& line : lines()) joined += line + "\n";
    return joined;
  }
  static void clear() {
    std::lock_guard lock(mutex());
    lines().clear();
  }

 private:
  static GLogWriterOutput write(GLogLevelFlags level, const GLogField* fields, gsize count, gpointer data) {
    {
      std::lock_guard lock(mutex());
      std::string line;
      for (gsize i = 0; i < count; ++i) {
        if (fields[i].length < 0) {
          line += std::string(fields[i].key) + "=" + static_cast<const char*>(fields[i].value) + " ";
        }
      }
      lines().push_back(line);
    }
    return g_log_writer_default(level, fields, count, data);
  }
  static std::mutex& mutex() {
    static std::mutex m;
    return m;
  }
  static std::vector<std::string>& lines() {
    static std::vector<std::string> l;
    return l;
  }
};

// One keyring call of `store`, waited for (the store answers on a later main-loop turn).
inline bool storeNow(SecretStore& store, std::string_view name, std::string_view owner, std::string_view secret) {
  std::optional<bool> answer;
  store.store(name, owner, secret, [&](bool inKeyring) { answer = inKeyring; });
  EXPECT_TRUE(pumpUntil([&] { return answer.has_value(); })) << "the store never answered";
  return answer.value_or(false);
}
inline bool removeNow(SecretStore& store, std::string_view name) {
  std::optional<bool> answer;
  store.remove(name, [&](bool inKeyring) { answer = inKeyring; });
  EXPECT_TRUE(pumpUntil([&] { return answer.has_value(); })) << "the removal never answered";
  return answer.value_or(false);
}
inline std::optional<std::string> lookupNow(SecretStore& store, std::string_view name, std::string_view owner) {
  bool answered = false;
  std::optional<std::string> secret;
  store.lookup(name, owner, [&](std::optional<std::string> found) {
    secret = std::move(found);
    answered = true;
  });
  EXPECT_TRUE(pumpUntil([&] { return answered; })) << "the look-up never answered";
  return secret;
}

// Set in the child processes that run inside a private D-Bus session.
inline const char* secretSession() { return std::getenv("MORAVIN_SECRET_SESSION"); }

inline std::string readFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

class AuthFixture : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    LogCapture::install();
    if (secretSession() == nullptr) ::setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/moravin-no-bus", 1);
  }

  void SetUp() override {
    LogCapture::clear();
    openStore();
  }
  void TearDown() override {
    Registry::instance().clear();
    SharedPref::resetForTest();
  }

  void openStore() {
    std::string error;
    ASSERT_TRUE(SharedPref::initAt(home_.documentsDir(), error)) << error;
  }

  // Registers the services in start-up order; their start hooks load the group and
  // the sub-account list. The account itself is loaded by the caller (loadAccount).
  void startServices() {
    auth_ = &Registry::instance().put(std::make_unique<AuthService>(*secrets_, bus_), true);
    groups_ = &Registry::instance().put(std::make_unique<AuthGroupService>(*secrets_), true);
    subs_ = &Registry::instance().put(std::make_unique<SubAccountService>(), true);
  }

  // Loads the stored account and group as start-up does: until the secret storage
  // answered both look-ups.
  void loadAccount() {
    bool loaded = false;
    auth_->loadAccount([&] {
      if (auto* groups = AuthGroupService::maybe()) {
        groups->whenLoaded([&] { loaded = true; });
      } else {
        loaded = true;
      }
    });
    ASSERT_TRUE(pumpUntil([&] { return loaded; })) << "the account load never answered";
  }

  // Waits until every keyring call asked so far has answered.
  void settleSecrets() { ASSERT_TRUE(pumpUntil([&] { return !secrets_->busy(); })); }

  // Ends this "run" (services gone, store saved and closed, in-memory secrets lost)
  // and starts the next one on the same files. The keyring calls of the run end first,
  // as a run that lasted longer than their answers.
  void restart() {
    settleSecrets();
    Registry::instance().clear();
    SharedPref::resetForTest();
    secrets_ = std::make_unique<SecretStore>();
    openStore();
    startServices();
  }

  [[nodiscard]] std::filesystem::path storeFile() const {
    return home_.documentsDir() / SharedPref::kDirName / (std::string(SharedPref::kContainer) + ".gs");
  }
  [[nodiscard]] std::filesystem::path backupFile() const {
    return home_.documentsDir() / SharedPref::kDirName / (std::string(SharedPref::kContainer) + ".bak");
  }
  // Writes both store files as an earlier version left them, before the store opens.
  void seedStoreFiles(const nlohmann::ordered_json& content) {
    Registry::instance().clear();
    SharedPref::resetForTest();
    std::filesystem::create_directories(storeFile().parent_path());
    std::ofstream(storeFile()) << content.dump();
    std::ofstream(backupFile()) << content.dump();
    openStore();
  }

  TempHome home_;
  std::unique_ptr<SecretStore> secrets_ = std::make_unique<SecretStore>();
  Event bus_;
  AuthService* auth_ = nullptr;
  AuthGroupService* groups_ = nullptr;
  SubAccountService* subs_ = nullptr;
};

}  // namespace moravin::test
