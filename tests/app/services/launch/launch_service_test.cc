/*
 * Checks the requests the launch service sends to a fake cloud and the state it keeps from the
 * replies. A test prepares a reply or a fault, starts a call through runAndWait, then compares the
 * service's getters and the recorded request. Pinned time and device facts let whole query lists
 * be compared, order included.
 */
#include "services/launch/launch_service.h"

#include <gtest/gtest.h>

#include "launch_fixture.h"
#include "utils/device_util/device_util.h"

namespace moravin {
namespace {

using Json = nlohmann::ordered_json;
using test::Fault;
using test::FakeReply;

class LaunchServiceTest : public test::LaunchFixture {
 protected:
  void SetUp() override {
    LaunchFixture::SetUp();
    service_ = &Registry::instance().put(std::make_unique<LaunchService>(clock_), true);
  }

  // Hands `start` a completion callback and pumps until it has run, so the checks that follow see
  // the finished call.
  template <class F>
  void runAndWait(F start) {
    bool done = false;
    start([&] { done = true; });
    ASSERT_TRUE(test::pumpUntil([&] { return done; }));
  }

  LaunchService* service_ = nullptr;
};

constexpr const char* kConfigPath = "api/updateinfo/phone/linux";

TEST_F(LaunchServiceTest, CloudConfigurationSetsTheLineIdSwitch) {
  EXPECT_FALSE(service_->activity());
  EXPECT_TRUE(LaunchService::autoIdEnabled()) << "before any reply lines get ids";

  cloud_.reply("GET", kConfigPath,
               FakeReply::envelope({{"activity", {{"enableeditautoid", false}}}, {"notification", {{"host", "h"}}}}));
  runAndWait([&](auto done) { service_->getCloudConfig(done); });
  ASSERT_TRUE(service_->activity());
  EXPECT_FALSE(service_->activity()->enableeditautoid);
  EXPECT_FALSE(LaunchService::autoIdEnabled());
  ASSERT_TRUE(service_->notification());
  EXPECT_EQ(service_->notification()->host, "h");

  const auto sent = cloud_.requestsTo(kConfigPath).back();
  const std::vector<std::pair<std::string, std::string>> expected = {
      {"ver", "2.1.0.57"}, {"lang", "usa"}, {"os", kSystem}, {"uid", DeviceUtil::getDeviceId()},
      {"tn", "linux"},     {"t", std::to_string(kNow)}};
  EXPECT_EQ(sent.query, expected);

  // A failure or an unreadable switch keeps the last configuration.
  cloud_.fault(kConfigPath, Fault{.status = 500}, 1);
  runAndWait([&](auto done) { service_->getCloudConfig(done); });
  cloud_.reply("GET", kConfigPath, FakeReply::envelope({{"activity", {{"enableeditautoid", "no"}}}}));
  runAndWait([&](auto done) { service_->getCloudConfig(done); });
  // False is the telling value here: the default is true, so a bad reply that reset the
  // configuration would flip it.
  EXPECT_FALSE(LaunchService::autoIdEnabled());
  EXPECT_TRUE(test::CapturedLog::contains("getCloudConfig Failed: result:0, errorid:0, errordesc:Server error"));

  // A reply without "activity" turns ids back on.
  cloud_.reply("GET", kConfigPath, FakeReply::envelope());
  runAndWait([&](auto done) { service_->getCloudConfig(done); });
  // A value is present again, holding the default true; before the first reply ids were on with no
  // activity at all.
  ASSERT_TRUE(service_->activity());
  EXPECT_TRUE(service_->activity()->enableeditautoid);
  EXPECT_TRUE(LaunchService::autoIdEnabled());
}

TEST_F(LaunchServiceTest, FirstInstallReportIsSentOnceWhateverItsOutcome) {
  // The slash in "GNU/Linux" belongs to the system name, yet in decoded form it looks like a path
  // separator, hence the separate check for %2F in the log.
  const std::string path = "velduna/2.1.0.57/usa/Debian GNU/Linux 12 (bookworm)/";
  cloud_.fault(path, Fault{.status = 500});
  EXPECT_FALSE(service_->isInstalled());
  runAndWait([&](auto done) { service_->sendInstallStat(done); });
  // Set although the server answered 500, and this is what keeps the second call below from
  // sending.
  EXPECT_TRUE(service_->isInstalled());
  const auto sent = cloud_.requests();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].path, path);
  // The server sees the path decoded; the address sent kept the system name one segment.
  EXPECT_TRUE(test::CapturedLog::contains(
      "--> GET " + cloud_.baseUrl() + "velduna/2.1.0.57/usa/Debian%20GNU%2FLinux%2012%20%28bookworm%29/?uid="))
      << test::CapturedLog::all();
  EXPECT_EQ(sent[0].headers.count("cookie"), 0u);
  const std::vector<std::pair<std::string, std::string>> expected = {
      {"uid", DeviceUtil::getDeviceId()}, {"login", "false"}, {"tn", "linux"}, {"t", std::to_string(kNow)}};
  EXPECT_EQ(sent[0].query, expected);

  // The callback must run even when nothing is sent, or this wait would fail.
  runAndWait([&](auto done) { service_->sendInstallStat(done); });
  EXPECT_EQ(cloud_.requests().size(), 1u) << "installed: no second report";
}

TEST_F(LaunchServiceTest, StartReportStoresItsTime) {
  signIn("sid=abc");
  cloud_.reply("GET", "velduna/2.1.0.57/usa/Debian GNU/Linux 12 (bookworm)/", FakeReply::envelope());
  runAndWait([&](auto done) { service_->sendStartStat(done); });
  // The stored time is in whole seconds while the clock is set in microseconds: 1727784000 *
  // 1'000'000 comes back as 1727784000.
  EXPECT_EQ(service_->lastSendStartTimestamp(), kNow);
  EXPECT_EQ(cloud_.requests().back().queryValue("login"), "true");
  EXPECT_FALSE(service_->isInstalled()) << "the start report is not the install report";
}

}  // namespace
}  // namespace moravin
