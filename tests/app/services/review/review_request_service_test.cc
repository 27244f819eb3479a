/*
 * Checks when the review service prompts the user and what it stores, with a fixed clock, a chosen
 * channel and a counter in place of the store prompt. Each test calls start() to act as a program
 * launch, then may overwrite the stored counters before calling tryRequestReview(). The counters
 * live in SharedPref under a temporary home, so they outlast a service instance but not a test.
 */
#include "services/review/review_request_service.h"

#include <gtest/gtest.h>

#include "framework/registry.h"
#include "storage/shared_pref/shared_pref.h"
#include "support/temp_home.h"
#include "utils/date_util/clock.h"

namespace moravin {
namespace {

class ReviewRequestServiceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    ASSERT_TRUE(SharedPref::initAt(home_.documentsDir(), error)) << error;
  }
  void TearDown() override {
    // The registered service holds a pointer to clock_ and lambdas over this fixture, so it must
    // go before the fixture's members are destroyed.
    Registry::instance().clear();
    SharedPref::resetForTest();
  }

  // One program start: the service is registered and its start hook runs.
  ReviewRequestService& start(const std::string& channel = "linux") {
    // Dropping the previous instance makes a second call a relaunch: the new service has only the
    // stored values to continue from.
    Registry::instance().remove<ReviewRequestService>(true);
    ReviewRequestService::Options options;
    options.clock = &clock_;
    options.channel = [channel] { return channel; };
    // Read through the fixture at call time, so a test can change available_ after start().
    options.storeReview.isAvailable = [this] { return available_; };
    options.storeReview.requestReview = [this] { ++prompts_; };
    return Registry::instance().put(std::make_unique<ReviewRequestService>(options), true);
  }

  void setToday(int year, int month, int day) { clock_.set(DateTime::local(year, month, day, 15)); }

  test::TempHome home_;
  FixedClock clock_{DateTime::local(2024, 5, 10, 9)};
  bool available_ = true;
  int prompts_ = 0;
};

TEST_F(ReviewRequestServiceTest, StartsAreCountedAndTheFirstDateKept) {
  ReviewRequestService& first = start();
  EXPECT_EQ(first.appRunTimes(), 1);
  EXPECT_EQ(first.appLastRequestDate(), "2024-05-10");
  // A later day, so a second start that overwrote the date would show.
  setToday(2024, 6, 1);
  ReviewRequestService& second = start();
  EXPECT_EQ(second.appRunTimes(), 2);
  EXPECT_EQ(second.appLastRequestDate(), "2024-05-10");
  EXPECT_EQ(second.appReviewRequestTimes(), 0);
}

TEST_F(ReviewRequestServiceTest, ThisDesktopNeverAsks) {
  ReviewRequestService& service = start("linux");
  service.setAppRunTimes(5000);
  service.setAppLastRequestDate("2020-01-01");
  // A copy of the whole store, so a write to any key fails the test, not just a changed counter.
  const auto before = SharedPref::box().data();
  service.tryRequestReview();
  EXPECT_EQ(SharedPref::box().data(), before);
  EXPECT_EQ(prompts_, 0);
}

TEST_F(ReviewRequestServiceTest, GoogleBuildsAskAfterThreeStartsAndDaysThenAfter103) {
  struct Case {
    const char* name;
    std::int64_t requests;  // n
    std::int64_t runs;
    const char* lastDate;   // today is 2024-05-10
    bool asks;
  };
  const Case kCases[] = {
      {"first: 3 starts, 3 days", 0, 3, "2024-05-07", true},
      {"first: 2 starts", 0, 2, "2024-05-07", false},
      {"first: 2 days", 0, 3, "2024-05-08", false},
      {"second: 102 starts", 1, 102, "2023-01-01", false},
      {"second: 103 starts, 102 days", 1, 103, "2024-01-29", false},
      {"second: 103 starts, 103 days", 1, 103, "2024-01-28", true},
      {"third: 203 starts, 103 days", 2, 203, "2024-01-28", true},
      {"unreadable date asks nothing", 0, 50, "10/05/2024", false},
  };
  ReviewRequestService& service = start("google");
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    // All cases share one service and fixture, so the count must restart here.
    prompts_ = 0;
    service.setAppReviewRequestTimes(c.requests);
    service.setAppRunTimes(c.runs);
    service.setAppLastRequestDate(c.lastDate);
    service.tryRequestReview();
    EXPECT_EQ(prompts_, c.asks ? 1 : 0);
    EXPECT_EQ(service.appReviewRequestTimes(), c.asks ? c.requests + 1 : c.requests);
    EXPECT_EQ(service.appLastRequestDate(), c.asks ? "2024-05-10" : c.lastDate);
  }

  // Without an available prompt the request is still counted.
  available_ = false;
  prompts_ = 0;
  // Three starts and nine days meet the first-request limits, leaving availability as the only
  // obstacle.
  service.setAppReviewRequestTimes(0);
  service.setAppRunTimes(3);
  service.setAppLastRequestDate("2024-05-01");
  service.tryRequestReview();
  EXPECT_EQ(prompts_, 0);
  EXPECT_EQ(service.appReviewRequestTimes(), 1);
}

}  // namespace
}  // namespace moravin
