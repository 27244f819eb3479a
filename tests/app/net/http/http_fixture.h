// The network fixture plus a running fake cloud that every service host points at,
// a freshly configured BaseClient, and a helper that makes one call and waits for
// its outcome on the test's main loop.
#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "../net_fixture.h"
#include "fakes/fake_cloud.h"
#include "net/http/base_client.h"
#include "support/main_loop.h"

namespace moravin::test {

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

class HttpFixture : public NetFixture {
 protected:
  void SetUp() override {
    NetFixture::SetUp();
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
    NetFixture::TearDown();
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
