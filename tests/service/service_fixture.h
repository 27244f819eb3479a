// A service over an in-memory store with two signed-in accounts, "ann" (cookie "sid=ann")
// and "bob" ("sid=bob"), passwords hashed at the cheapest cost, mailed codes and ended
// sessions collected, a clock the test moves (`now_`, seconds) and a hook where a
// sign-in's password matched (`verified_`) and one where a password is hashed (`hashing_`).
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "service/cloud_service.h"

namespace moravin::service {

class ServiceFixture : public ::testing::Test {
 protected:
  using Json = nlohmann::ordered_json;

  void SetUp() override {
    std::string error;
    store_ = ServiceStore::open(storePath_, error);
    ASSERT_TRUE(store_) << error;
    AccountProtocol::Options options;
    options.cost = PasswordHash::Cost::minimal;
    options.mailCode = [this](const std::string& purpose, const std::string& email, const std::string& code) {
      mailed_.push_back(purpose + " " + email + " " + code);
      lastCode_ = code;
    };
    options.now = [this] { return now_; };
    options.verified = [this] {
      if (verified_) verified_();
    };
    options.hashing = [this] {
      if (hashing_) hashing_();
    };
    service_ = std::make_unique<CloudService>(*store_, std::move(options));
    service_->accounts().onSessionsEnded([this](const std::vector<std::string>& keys) {
      ended_.insert(ended_.end(), keys.begin(), keys.end());
    });
    ASSERT_TRUE(service_->accounts().addSession("sid=ann", "ann"));
    ASSERT_TRUE(service_->accounts().addSession("sid=bob", "bob"));
  }

  // One request as the server hands it over: `path` may carry one "?name=value" query.
  static Request request(const std::string& method, const std::string& path, const std::string& cookie = "",
                         std::string body = "", const std::string& peer = "127.0.0.1") {
    Request r;
    r.method = method;
    const auto q = path.find('?');
    r.path = path.substr(0, q);
    r.rawPath = r.path;
    if (q != std::string::npos) {
      const std::string query = path.substr(q + 1);
      const auto eq = query.find('=');
      r.query.emplace_back(query.substr(0, eq), query.substr(eq + 1));
    }
    if (!cookie.empty()) r.headers["cookie"] = cookie;
    r.body = std::move(body);
    r.peer = peer;
    return r;
  }
  Json call(const std::string& method, const std::string& path, const std::string& body = "",
            const std::string& cookie = "", const std::string& peer = "127.0.0.1") {
    return Json::parse(service_->handle(request(method, path, cookie, body, peer)).body, nullptr, false);
  }

  std::int64_t now_ = 1'700'000'000;
  // The store's file: in memory unless a test's constructor names one.
  std::string storePath_ = ":memory:";
  std::unique_ptr<ServiceStore> store_;
  std::unique_ptr<CloudService> service_;
  // "<purpose> <address> <code>" for every code mailed; the last code alone.
  std::vector<std::string> mailed_;
  std::string lastCode_;
  // The keys of every session ended.
  std::vector<std::string> ended_;
  // Called, when set, where a sign-in's password matched and its session is not stored yet.
  std::function<void()> verified_;
  // Called, when set, on the thread about to hash or check a password. Set before the
  // service is used from other threads.
  std::function<void()> hashing_;
};

}  // namespace moravin::service
