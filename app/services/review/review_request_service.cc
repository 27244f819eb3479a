/*
 * Keeps three values in the shared preferences, the start count, the request count and the date of
 * the last request, and derives from them when a review is due. onInit raises the start count and
 * seeds an empty date, so the day count begins at the first start. tryRequestReview then compares
 * starts and elapsed days with thresholds that depend on the request count, and writes a new count
 * and date once it gets past all its checks.
 */
#include "services/review/review_request_service.h"

#include <fmt/format.h>

#include <algorithm>
#include <charconv>
#include <limits>
#include <optional>

#include "services/channel/channel_util.h"
#include "storage/shared_pref/shared_pref.h"
#include "utils/date_util/date_time_util.h"
#include "utils/logger.h"

namespace moravin {
namespace {

constexpr const char* kTopic = "review";
constexpr const char* kReviewChannel = "google";

// "yyyy-MM-dd" as local midnight; nothing for any other text.
std::optional<DateTime> parseDate(const std::string& text) {
  if (text.size() != 10 || text[4] != '-' || text[7] != '-') return std::nullopt;
  int parts[3] = {0, 0, 0};
  const std::pair<std::size_t, std::size_t> spans[3] = {{0, 4}, {5, 2}, {8, 2}};
  for (int i = 0; i < 3; ++i) {
    const char* begin = text.data() + spans[i].first;
    const char* end = begin + spans[i].second;
    const auto [ptr, ec] = std::from_chars(begin, end, parts[i]);
    // from_chars stops at the first non-digit without reporting an error, so "1a" would read as 1;
    // comparing ptr with end rejects such a field.
    if (ec != std::errc() || ptr != end) return std::nullopt;
  }
  if (parts[1] < 1 || parts[1] > 12 || parts[2] < 1 || parts[2] > 31) return std::nullopt;
  return DateTime::local(parts[0], parts[1], parts[2]);
}

// Stays at the maximum instead of adding, since signed overflow is undefined.
std::int64_t plusOne(std::int64_t value) {
  return value < std::numeric_limits<std::int64_t>::max() ? value + 1 : value;
}

}  // namespace

ReviewRequestService::ReviewRequestService() : ReviewRequestService(Options()) {}

ReviewRequestService::ReviewRequestService(Options options) : options_(std::move(options)) {
  // The clock is held as a plain pointer and not owned, so one passed in must outlive the service.
  if (options_.clock == nullptr) options_.clock = &Clock::system();
  if (!options_.channel) options_.channel = [] { return std::string(ChannelUtil::kChannel); };
}

std::int64_t ReviewRequestService::appRunTimes() const { return SharedPref::box().getOr<std::int64_t>(kAppRunTimes, 0); }
void ReviewRequestService::setAppRunTimes(std::int64_t times) { SharedPref::box().write(kAppRunTimes, times); }
std::int64_t ReviewRequestService::appReviewRequestTimes() const {
  return SharedPref::box().getOr<std::int64_t>(kAppReviewRequestTimes, 0);
}
void ReviewRequestService::setAppReviewRequestTimes(std::int64_t times) {
  SharedPref::box().write(kAppReviewRequestTimes, times);
}
std::string ReviewRequestService::appLastRequestDate() const {
  return SharedPref::box().getOr<std::string>(kAppLastRequestDate, "");
}
void ReviewRequestService::setAppLastRequestDate(const std::string& date) {
  SharedPref::box().write(kAppLastRequestDate, date);
}

std::string ReviewRequestService::today() const {
  const DateTime now = options_.clock->now();
  // Zero padding gives the ten characters that parseDate requires, for example "2024-03-05".
  return fmt::format("{:04}-{:02}-{:02}", now.year(), now.month(), now.day());
}

void ReviewRequestService::onInit() {
  setAppRunTimes(plusOne(appRunTimes()));
  if (appLastRequestDate().empty()) setAppLastRequestDate(today());
}

void ReviewRequestService::tryRequestReview() {
  // A negative stored count is treated as 0, which gives the lowest thresholds.
  const std::int64_t n = std::max<std::int64_t>(appReviewRequestTimes(), 0);
  // 3 starts and 3 days before the first request, then 100 more of each per request.
  const std::int64_t runThreshold = n > (std::numeric_limits<std::int64_t>::max() - 3) / 100
                                        ? std::numeric_limits<std::int64_t>::max()
                                        : n * 100 + 3;
  // The request count is capped at 1 here: 3 days before the first request, 103 after any later
  // one. The run threshold keeps growing instead: 3, 103, 203 starts for 0, 1, 2 requests.
  const std::int64_t dayThreshold = std::min<std::int64_t>(n, 1) * 100 + 3;
  const auto last = parseDate(appLastRequestDate());
  if (!last) {
    Logger::debug(kTopic, "no valid date of the last review request; nothing asked");
    return;
  }
  const int days = DateTimeUtil::getDaysDifference(*last, options_.clock->now());
  if (appRunTimes() < runThreshold || days < dayThreshold) return;
  // Leaving here writes nothing, so on another channel the request count and date stay as they
  // were.
  if (options_.channel() != kReviewChannel) return;
  if (options_.storeReview.isAvailable()) options_.storeReview.requestReview();
  setAppReviewRequestTimes(n + 1);
  setAppLastRequestDate(today());
}

}  // namespace moravin
