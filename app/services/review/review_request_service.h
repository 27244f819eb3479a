// Counts the program's starts and, after every completed synchronisation, decides
// whether to ask for a store review. Only builds of the "google" channel ever ask;
// this desktop build's channel is "linux", so here it only counts starts. Permanent
// service, registered last; its start hook counts the start. UI thread.
//
//   Registry::instance().put(std::make_unique<ReviewRequestService>(), /*permanent=*/true);
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "framework/controller.h"
#include "framework/registry.h"
#include "utils/date_util/clock.h"

namespace moravin {

class ReviewRequestService final : public Controller, public Registered<ReviewRequestService> {
 public:
  static constexpr const char* kAppRunTimes = "app_run_times";                        // integer, 0
  static constexpr const char* kAppReviewRequestTimes = "app_review_request_times";  // integer, 0
  static constexpr const char* kAppLastRequestDate = "app_last_request_date";        // "yyyy-MM-dd", ""

  // The platform's store review prompt; on this desktop there is none.
  struct StoreReview {
    std::function<bool()> isAvailable = [] { return false; };
    std::function<void()> requestReview = [] {};
  };

  struct Options {
    const Clock* clock = nullptr;               // default: the system clock
    std::function<std::string()> channel;       // default: ChannelUtil::kChannel
    StoreReview storeReview;
  };

  ReviewRequestService();
  explicit ReviewRequestService(Options options);

  [[nodiscard]] std::int64_t appRunTimes() const;
  void setAppRunTimes(std::int64_t times);
  [[nodiscard]] std::int64_t appReviewRequestTimes() const;
  void setAppReviewRequestTimes(std::int64_t times);
  [[nodiscard]] std::string appLastRequestDate() const;
  void setAppLastRequestDate(const std::string& date);

  // After every completed synchronisation: asks for a review when the run count and
  // the days since the last request (or the first start) reach their thresholds and
  // the channel is "google".
  void tryRequestReview();

 protected:
  // Counts this start; the first start also stores today's date.
  void onInit() override;

 private:
  [[nodiscard]] std::string today() const;

  Options options_;
};

}  // namespace moravin
