// A service over an in-memory store with two signed-in accounts, "ann" (cookie "sid=ann")
// and "bob" ("sid=bob"), passwords hashed at the cheapest cost and mailed codes collected.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "service/cloud_service.h"

namespace moravin::service {

class ServiceFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    store_ = ServiceStore::open(":memory:", error);
    ASSERT_TRUE(store_) << error;
    AccountProtocol::Options options;
    options.cost = PasswordHash::Cost::minimal;
    options.mailCode = [this](const std::string& purpose, const std::string& email, const std::string& code) {
      mailed_.push_back(purpose + " " + email + " " + code);
    };
    service_ = std::make_unique<CloudService>(*store_, std::move(options));
    ASSERT_TRUE(service_->accounts().addSession("sid=ann", "ann"));
    ASSERT_TRUE(service_->accounts().addSession("sid=bob", "bob"));
  }

  std::unique_ptr<ServiceStore> store_;
  std::unique_ptr<CloudService> service_;
  // "<purpose> <address> <code>" for every code mailed.
  std::vector<std::string> mailed_;
};

}  // namespace moravin::service
