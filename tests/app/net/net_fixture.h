// Shared set-up of the network tests: a temporary home with the key-value store open,
// AuthService registered (cookies kept in memory: the session bus points nowhere), the
// interface language set through the store, the service base override cleared, and
// every log line captured.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <optional>
#include <string>

#include "fakes/captured_log.h"
#include "framework/event.h"
#include "framework/registry.h"
#include "services/auth/auth_service.h"
#include "services/auth/secret_store.h"
#include "storage/shared_pref/shared_pref.h"
#include "support/temp_home.h"

namespace moravin::test {

class NetFixture : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    CapturedLog::install();
    ::setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/moravin-no-bus", 1);
  }

  void SetUp() override {
    if (const char* base = std::getenv("MORAVIN_SERVICE_BASE_URL")) savedBase_ = base;
    ::unsetenv("MORAVIN_SERVICE_BASE_URL");
    std::string error;
    ASSERT_TRUE(SharedPref::initAt(home_.documentsDir(), error)) << error;
    auth_ = &Registry::instance().put(std::make_unique<AuthService>(secrets_, bus_), true);
    setLanguage("usa");
    CapturedLog::clear();
  }

  void TearDown() override {
    Registry::instance().clear();
    SharedPref::resetForTest();
    if (savedBase_) ::setenv("MORAVIN_SERVICE_BASE_URL", savedBase_->c_str(), 1);
  }

  // "chs", "cht", "kor" or "usa" as the interface language.
  static void setLanguage(const std::string& code) {
    const char* key = code == "chs" ? "zh_CN" : code == "cht" ? "zh_TW" : code == "kor" ? "ko" : "en";
    SharedPref::setCurrentLanguage(key);
  }

  void signIn(const std::string& cookie) {
    Account account;
    account.loginType = 1;
    account.uMid = "mid-1";
    account.email = "ann@example.com";
    account.cookie = cookie;
    auth_->setCurrentAccount(account);
  }

  TempHome home_;
  SecretStore secrets_;
  Event bus_;
  AuthService* auth_ = nullptr;
  std::optional<std::string> savedBase_;
};

}  // namespace moravin::test
