// Test fixtures for code that talks to the cloud service.
//
// ServiceFixture: a temporary home with the key-value store open, AuthService
// registered (cookies kept in memory: the session bus points nowhere), the interface
// language set through the store, the service base override cleared, and every log
// line captured.
//
// CloudFixture: the same plus a running FakeCloud that every service host points at,
// a freshly configured BaseClient (whose -1002 reaction is recorded in steps_ before
// the real one runs), and call(), which makes one request and waits for its outcome
// on the test's main loop. Tests using it link app_net_http, app_net_http_interceptors,
// app_net, app_services_auth and their dependencies.
#pragma once

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "fakes/captured_log.h"
#include "fakes/fake_cloud.h"
#include "framework/event.h"
#include "framework/registry.h"
#include "net/http/base_client.h"
#include "services/auth/account_net_binding.h"
#include "services/auth/auth_service.h"
#include "services/auth/secret_store.h"
#include "storage/shared_pref/shared_pref.h"
#include "support/main_loop.h"
#include "support/temp_home.h"

namespace moravin::test {

class ServiceFixture : public ::testing::Test {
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
    AccountNetBinding::install();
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

// What one call delivered, and in which order its steps ran.
struct Outcome {
  bool completed = false;
  bool succeeded = false;
  std::optional<nlohmann::ordered_json> payload;
  std::int64_t result = -99;
  std::int64_t errorid = -99;
  std::string errordesc;
  std::vector<std::string> steps;
};

class CloudFixture : public ServiceFixture {
 protected:
  void SetUp() override {
    ServiceFixture::SetUp();
    base_.emplace(cloud_.baseUrl());
    BaseClient::Config config;
    config.onTokenInvalid = [this] {
      steps_.push_back("tokenInvalid");
      BaseClient::defaultTokenInvalid();
    };
    BaseClient::init(config);
  }
  void TearDown() override {
    BaseClient::shutdown();
    base_.reset();
    ServiceFixture::TearDown();
  }

  template <class T = nlohmann::ordered_json>
  Outcome call(const std::string& url, RequestType type, RequestOptions<T> options = {}) {
    Outcome out;
    steps_.clear();
    options.onSuccess = [&](std::optional<T> payload) {
      steps_.push_back("onSuccess");
      out.succeeded = true;
      if (payload) out.payload = nlohmann::ordered_json(*payload);
    };
    options.onError = [&](std::int64_t result, std::int64_t errorid, const std::string& errordesc) {
      steps_.push_back("onError");
      out.result = result;
      out.errorid = errorid;
      out.errordesc = errordesc;
    };
    options.onComplete = [&] {
      steps_.push_back("onComplete");
      out.completed = true;
    };
    BaseClient::request<T>(url, type, std::move(options));
    EXPECT_TRUE(pumpUntil([&] { return out.completed; })) << "no completion for " << url;
    out.steps = steps_;
    return out;
  }

  [[nodiscard]] std::string url(const std::string& path) const { return cloud_.baseUrl() + path; }

  FakeCloud cloud_;
  std::optional<ScopedServiceBase> base_;
  std::vector<std::string> steps_;
};

}  // namespace moravin::test
