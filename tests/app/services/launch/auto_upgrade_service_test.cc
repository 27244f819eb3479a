/*
 * Checks when an offered version opens the upgrade dialog and what the dialog's two actions do.
 * The service gets a fake clock and recording callbacks for the dialog, quitting, opening a link
 * and the error toast, so nothing leaves the process. A check runs against a scripted cloud reply
 * and is awaited through its completion callback before the records are read.
 */
#include "services/launch/auto_upgrade_service.h"

#include <gtest/gtest.h>

#include "launch_fixture.h"
#include "utils/device_util/device_util.h"

namespace moravin {
namespace {

using Json = nlohmann::ordered_json;
using test::FakeReply;

constexpr const char* kPath = "api/update/linux";

class AutoUpgradeServiceTest : public test::LaunchFixture {
 protected:
  // Replaces any service registered before, so one test can try several running builds. The
  // recorded lists belong to the fixture and survive this, so tests clear them where they count.
  AutoUpgradeService& make(const std::string& runningBuild) {
    Registry::instance().remove<AutoUpgradeService>(true);
    AutoUpgradeService::Options options;
    options.clock = &clock_;
    options.runningBuild = runningBuild;
    options.presenter = [this](const UpgradeInfo& info, void* context) {
      shown_.push_back(info);
      contexts_.push_back(context);
    };
    options.quit = [this] { ++quits_; };
    options.openUrl = [this](const std::string& url) { opened_.push_back(url); };
    options.errorToast = [this](const std::string& message) { toasts_.push_back(message); };
    return Registry::instance().put(std::make_unique<AutoUpgradeService>(options), true);
  }

  // The callback must come after failures as well, or the wait here would fail the test.
  void check(AutoUpgradeService& service) {
    bool done = false;
    service.checkUpgrade(&context_, [&] { done = true; });
    ASSERT_TRUE(test::pumpUntil([&] { return done; }));
  }

  static FakeReply offer(const std::string& version, int force = 0, const std::string& url = "https://example.org/dl") {
    return FakeReply::envelope(
        {{"package", {{"version", version}, {"url", url}, {"md5", ""}, {"hint", "Faster sync"}, {"silent", 0},
                      {"force", force}}}});
  }

  int context_ = 0;
  std::vector<UpgradeInfo> shown_;
  std::vector<void*> contexts_;
  int quits_ = 0;
  std::vector<std::string> opened_;
  std::vector<std::string> toasts_;
};

TEST_F(AutoUpgradeServiceTest, OnlyANewerBuildOpensTheDialog) {
  struct Case {
    const char* name;
    const char* running;
    const char* offered;
    bool shown;
  };
  const Case kCases[] = {
      {"same build", "57", "2.1.0.57", false},
      {"older running build", "56", "2.1.0.57", true},
      {"any separators", "56", "2-1-0-57", true},
      {"versions are not compared", "57", "9.9.9.57", false},
      {"three numbers only: build 0", "0", "2.1.0", false},
      {"a build beyond 64 bits counts as 0", "1", "2.1.0.99999999999999999999", false},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    shown_.clear();
    cloud_.reply("GET", kPath, offer(c.offered));
    check(make(c.running));
    EXPECT_EQ(shown_.size(), c.shown ? 1u : 0u);
  }

  shown_.clear();
  cloud_.reply("GET", kPath, offer("2.1.0.57"));
  check(make("56"));
  ASSERT_EQ(shown_.size(), 1u);
  EXPECT_EQ(contexts_.back(), &context_);
  EXPECT_EQ(AutoUpgradeService::dialogTitle(shown_[0]), "Found new version : 2.1.0");
  EXPECT_EQ(shown_[0].hint, "Faster sync");

  const auto sent = cloud_.requestsTo(kPath).back();
  const std::vector<std::pair<std::string, std::string>> expected = {
      {"ver", "2.1.0.57"}, {"lang", "usa"}, {"os", kSystem}, {"cid", DeviceUtil::getDeviceId()},
      {"tn", "linux"},     {"t", std::to_string(kNow)}};
  EXPECT_EQ(sent.query, expected);
}

TEST_F(AutoUpgradeServiceTest, TheProjectBuildIsTheRunningOne) {
  // An empty runningBuild option falls back to the build of the project.
  EXPECT_EQ(make("").runningBuild(), 57);
}

// The running build is 1, so nearly any readable offer would be newer and an empty list really
// comes from the bad reply. The three cases are an HTTP error, an envelope without a package and a
// version that is a number instead of text.
TEST_F(AutoUpgradeServiceTest, FailuresAndMissingPackagesShowNothing) {
  test::Fault fault;
  fault.status = 502;
  cloud_.fault(kPath, fault, 1);
  check(make("1"));
  cloud_.reply("GET", kPath, FakeReply::envelope());
  check(make("1"));
  cloud_.reply("GET", kPath, FakeReply::envelope({{"package", {{"version", 2}}}}));
  check(make("1"));
  EXPECT_TRUE(shown_.empty());
  EXPECT_TRUE(test::CapturedLog::contains("checkUpgrade Failed: result:0, errorid:502"));
}

TEST_F(AutoUpgradeServiceTest, DialogActions) {
  AutoUpgradeService& service = make("56");
  UpgradeInfo info = *UpgradeInfo::fromJson({{"version", "2.1.0.57"}, {"url", "https://example.org/dl"}});

  service.onCancel(info);
  EXPECT_EQ(quits_, 0) << "an optional update only closes";
  info.force = 1;
  service.onCancel(info);
  EXPECT_EQ(quits_, 1) << "cancelling a forced update ends the program";

  service.onUpgrade(info);
  EXPECT_EQ(opened_, (std::vector<std::string>{"https://example.org/dl"}));
  EXPECT_EQ(quits_, 1) << "upgrading keeps the program running, even when forced";

  // None of these is a web address: an empty text, a local file, a script and a network share.
  // Each must end in the error toast with the address in it.
  for (const char* url : {"", "file:///etc/passwd", "javascript:alert(1)", "smb://host/share/setup"}) {
    SCOPED_TRACE(url);
    info.url = url;
    toasts_.clear();
    service.onUpgrade(info);
    EXPECT_EQ(toasts_, (std::vector<std::string>{std::string("Download url error: ") + url}));
  }
  // Still only the link from the first upgrade, so none of the refused addresses was opened.
  EXPECT_EQ(opened_.size(), 1u);
}

}  // namespace
}  // namespace moravin
