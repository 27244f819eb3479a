// The About page's logic against the fake cloud and a fake engine: the contact record by
// language, the version-row taps at the gaps that matter, and the diagnostic text of the
// home tab's page, built without entering the page cache.
#include "modules/mine/controllers/about_controller.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "fakes/cloud_fixture.h"
#include "fakes/fake_account_cloud.h"
#include "init/app_identity.h"
#include "res/language/language_service.h"
#include "services/calendar/calendar_config_service.h"
#include "services/calendar/calendar_service.h"
#include "support/fake_orlenta.h"

namespace moravin {
namespace {

// Drives a fresh AboutController per step against a fake cloud and a clock that stands still until
// a test moves it. open() replaces the controller held in the registry, so a reference from an
// earlier open() must not be used afterwards. Contact tests go through getContract() and wait on
// its callback, tap tests alternate advance() with tapVersion(), and the page test puts a
// CalendarService into the registry before it asks for the text. The controller gets a pointer to
// clock_, which is why TearDown removes it before the fixture's members go.
class AboutControllerTest : public test::CloudFixture {
 protected:
  void TearDown() override {
    Registry::instance().remove<AboutController>(true);
    // The interface language is process-wide: the other suites of this program expect English.
    LanguageService::getInstance().updateLanguage("en");
    CloudFixture::TearDown();
  }
  AboutController& open(int pageOffset = 0) {
    Registry::instance().remove<AboutController>(true);
    AboutController::Options options;
    options.clock = &clock_;
    options.pageOffset = [pageOffset] { return pageOffset; };
    return Registry::instance().put(std::make_unique<AboutController>(options), true);
  }
  void advance(std::int64_t micros) {
    clock_.set(DateTime::fromMicrosecondsSinceEpoch(clock_.now().microsecondsSinceEpoch() + micros));
  }

  test::FakeAccountCloud accounts_{cloud_};
  FixedClock clock_{DateTime::local(2024, 3, 7, 10, 0)};
};

TEST_F(AboutControllerTest, ContactIsAskedForOnlyInSimplifiedChinese) {
  struct Case {
    const char* language;
    std::function<void()> arrange;
    bool asked;
    std::string shown;
  };
  // A missing address, an empty one and an HTTP 500 all end at kSupportEmail, yet each still
  // counts one request. The other languages reach the same address without any request, so the
  // shown text alone could not tell the two paths apart.
  const std::vector<Case> cases = {
      {"chs", [] {}, true, test::FakeAccountCloud::kContactEmail},
      {"chs", [this] { accounts_.setContactEmail(std::nullopt); }, true, kSupportEmail},
      {"chs", [this] { accounts_.setContactEmail(""); }, true, kSupportEmail},
      {"chs",
       [this] {
         test::Fault f;
         f.status = 500;
         cloud_.fault("api/contantus", f);
       },
       true, kSupportEmail},
      {"usa", [] {}, false, kSupportEmail},
      {"cht", [] {}, false, kSupportEmail},
      {"kor", [] {}, false, kSupportEmail},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.language + std::string(" ") + k.shown);
    cloud_.clearFaults();
    // The count checked below is per case, so requests of the previous case are dropped.
    cloud_.clearRequests();
    // The normal address goes back in before arrange() runs; the other way round it would
    // overwrite the null or empty address that the case sets up.
    accounts_.setContactEmail(test::FakeAccountCloud::kContactEmail);
    k.arrange();
    setLanguage(k.language);
    AboutController& c = open();
    bool done = false;
    c.getContract([&] { done = true; });
    // The callback has to run in every case, including a failed request and a language that sends
    // none, or the wait fails.
    ASSERT_TRUE(test::pumpUntil([&] { return done; }));
    EXPECT_EQ(cloud_.requestCount("api/contantus"), k.asked ? 1u : 0u);
    EXPECT_EQ(c.contactEmail(), k.shown);
  }
}

TEST_F(AboutControllerTest, FiveTapsWithGapsOfAtMostOneSecondOpenTheView) {
  struct Case {
    const char* name;
    std::vector<std::int64_t> gaps;  // before taps 2.. in microseconds
    std::vector<bool> shown;         // after each tap
  };
  // The limit is inclusive: a gap of 1'000'000 microseconds still counts and 1'000'001 does not.
  // In the pause case four quick taps are followed by two seconds, so the fifth tap counts as a
  // first one and shows nothing. The last case expects true twice, so reaching five does not start
  // the count again.
  const std::vector<Case> cases = {
      {"half a second", {500'000, 500'000, 500'000, 500'000}, {false, false, false, false, true}},
      {"exactly one second", {1'000'000, 1'000'000, 1'000'000, 1'000'000}, {false, false, false, false, true}},
      {"a pause of two seconds starts over",
       {100'000, 100'000, 100'000, 2'000'000},
       {false, false, false, false, false}},
      {"just over a second", {100'000, 100'000, 100'000, 1'000'001}, {false, false, false, false, false}},
      {"a sixth quick tap shows it again", {1, 1, 1, 1, 999'999}, {false, false, false, false, true, true}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    AboutController& c = open();
    // The first tap has no gap before it, so the result list is one longer than the gaps: four
    // gaps give five answers.
    std::vector<bool> shown = {c.tapVersion()};
    for (std::int64_t gap : k.gaps) {
      advance(gap);
      shown.push_back(c.tapVersion());
    }
    EXPECT_EQ(shown, k.shown);
  }
}

TEST_F(AboutControllerTest, PageTextShowsTheHomeTabsMonthWithoutCachingIt) {
  test::ScopedFakeOrlenta engine;
  CalendarConfigService config;
  auto& calendar = Registry::instance().put(
      std::make_unique<CalendarService>(config, nullptr, Orlenta::shared(), CalendarService::UserData{}, clock_, bus_),
      true);
  AboutController& c = open(3);
  // The offset of 3 given to open() stands in for the home tab's page. With the clock in March
  // 2024, month 3 plus 3 gives the 6 expected below.
  const std::string text = c.pageCacheText();
  const auto json = nlohmann::ordered_json::parse(text, nullptr, false);
  ASSERT_TRUE(json.is_object()) << text;
  EXPECT_EQ(json["monthOffset"], 3);
  EXPECT_EQ(json["nMonth"], 6) << "March moved by three months";
  EXPECT_FALSE(json["indexCells"].empty());
  EXPECT_EQ(calendar.getPageCache(3), nullptr) << "the page is not put into the cache";
}

}  // namespace
}  // namespace moravin
