/*
 * Checks the path of the legal holidays from the cloud reply through the store into the lists that
 * answer for a date. A download is kept in the shared preferences with its time, and the service's
 * start hook reads it back. The parsed lists are static and outlive a service, so the fixture
 * empties them around each test, and a test that simulates a restart empties them by hand.
 */
#include "services/launch/holiday_service.h"

#include <gtest/gtest.h>

#include "launch_fixture.h"

namespace moravin {
namespace {

using Json = nlohmann::ordered_json;
using test::CapturedLog;
using test::Fault;
using test::FakeReply;

constexpr const char* kPath = "api/holidays/legal";

// The chs group lists 2024-10-05 under both types and has one entry of type 3; the cht group has a
// date that chs lacks, so a mix-up of languages shows.
Json groups() {
  return Json::array({
      {{"lang", "chs"},
       {"data", Json::array({{{"type", 1}, {"date", "2024-10-01"}},
                             {{"type", 2}, {"date", "2024-10-12"}},
                             {{"type", 1}, {"date", "2024-10-05"}},
                             {{"type", 2}, {"date", "2024-10-05"}},
                             {{"type", 3}, {"date", "2024-10-06"}}})}},
      {{"lang", "cht"}, {"data", Json::array({{{"type", 1}, {"date", "2024-10-10"}}})}},
  });
}

class HolidayServiceTest : public test::LaunchFixture {
 protected:
  void SetUp() override {
    // The base set-up comes first because start() reads the store; the lists are emptied in
    // between so that they hold only what this start loads.
    LaunchFixture::SetUp();
    HolidayService::parseHolidayResp({});
    start();
  }
  void TearDown() override {
    HolidayService::parseHolidayResp({});
    LaunchFixture::TearDown();
  }

  // A new run: the service is registered again and its start hook reads the store.
  void start() {
    // Removing the old service first makes the registration below run the start hook again.
    Registry::instance().remove<HolidayService>(/*force=*/true);
    service_ = &Registry::instance().put(std::make_unique<HolidayService>(clock_), true);
  }

  // Waits for the callback, which must also come when no download is due or the download fails.
  void request() {
    bool done = false;
    service_->requestHolidays([&] { done = true; });
    ASSERT_TRUE(test::pumpUntil([&] { return done; }));
  }

  HolidayService* service_ = nullptr;
};

TEST_F(HolidayServiceTest, DatesAnswerForTheCurrentLanguage) {
  cloud_.reply("GET", kPath, FakeReply::envelope(groups()));
  request();

  setLanguage("chs");
  EXPECT_EQ(HolidayService::getHolidayType("2024-10-01"), 1);
  EXPECT_EQ(HolidayService::getHolidayType("2024-10-12"), 2);
  EXPECT_EQ(HolidayService::getHolidayType("2024-10-05"), 1) << "listed as both: a rest day";
  EXPECT_EQ(HolidayService::getHolidayType("2024-10-06"), 0) << "type 3 is ignored";
  EXPECT_EQ(HolidayService::getHolidayType("2024-10-10"), 0);
  setLanguage("usa");
  EXPECT_EQ(HolidayService::getHolidayType("2024-10-01"), 0);
  setLanguage("cht");
  EXPECT_EQ(HolidayService::getHolidayType("2024-10-10"), 1);
  EXPECT_EQ(HolidayService::getHolidayType("2024-10-01", "chs"), 1);

  // Entries are written as language, underscore and date, in the order of the reply. 2024-10-05
  // stands in both lists, so the answer 1 above comes from the lookup preferring a rest day, not
  // from dropping the other entry.
  EXPECT_EQ(HolidayService::listXiu(),
            (std::vector<std::string>{"chs_2024-10-01", "chs_2024-10-05", "cht_2024-10-10"}));
  EXPECT_EQ(HolidayService::listBan(), (std::vector<std::string>{"chs_2024-10-12", "chs_2024-10-05"}));
}

TEST_F(HolidayServiceTest, StoredRepliesSurviveARestart) {
  cloud_.reply("GET", kPath, FakeReply::envelope(groups()));
  request();
  const auto* stored = SharedPref::box().read(HolidayService::kHolidayDatas);
  ASSERT_TRUE(stored && stored->is_string());
  // The store holds JSON as text, with the groups wrapped in an object under "vdata".
  EXPECT_EQ(Json::parse(stored->get<std::string>()), (Json{{"vdata", groups()}}));
  EXPECT_EQ(SharedPref::box().getOr<std::int64_t>(HolidayService::kLastReqHolidayTimestamp, 0), kNow);

  // Without this the lists would still hold the download, and the checks below would pass even if
  // start() read nothing.
  HolidayService::parseHolidayResp({});
  start();
  EXPECT_EQ(HolidayService::getHolidayType("2024-10-10", "cht"), 1);
  EXPECT_EQ(HolidayService::listXiu().size(), 3u);
}

TEST_F(HolidayServiceTest, DownloadsAtMostOnceInSevenDays) {
  cloud_.reply("GET", kPath, FakeReply::envelope(groups()));
  request();
  ASSERT_EQ(cloud_.requestCount(kPath), 1u);

  // Seven days are 7 * 86400 = 604800 seconds; one second less must send nothing, and the full
  // span is due.
  setNow(kNow + 604799);
  request();
  EXPECT_EQ(cloud_.requestCount(kPath), 1u) << "604799 s later: not yet";
  setNow(kNow + 604800);
  request();
  EXPECT_EQ(cloud_.requestCount(kPath), 2u) << "604800 s later: due";

  // A stored time in the future (the clock was set back) counts as due.
  SharedPref::box().write(HolidayService::kLastReqHolidayTimestamp, kNow + 604800 + 3600);
  request();
  EXPECT_EQ(cloud_.requestCount(kPath), 3u);
}

TEST_F(HolidayServiceTest, EmptyOrFailedDownloadsChangeNothing) {
  cloud_.reply("GET", kPath, FakeReply::envelope(Json::array()));
  request();
  // An empty reply leaves no time behind, which is why the next request is sent straight away
  // instead of a week later.
  EXPECT_FALSE(SharedPref::box().contains(HolidayService::kLastReqHolidayTimestamp));
  request();
  EXPECT_EQ(cloud_.requestCount(kPath), 2u) << "an empty list is asked for again";

  cloud_.reply("GET", kPath, FakeReply::envelope(groups()));
  request();
  const std::string stored = SharedPref::box().getOr<std::string>(HolidayService::kHolidayDatas, "");
  // Makes a download due. Failures do not move the stored time, so each request below is still due
  // and really meets its fault.
  setNow(kNow + 604800);
  // Every request of each fault fails (a dropped GET is retried once by the client).
  for (const Fault& fault : {Fault{.status = 500}, Fault{.drop = true}, Fault{.tokenInvalid = true}}) {
    cloud_.fault(kPath, fault);
    request();
  }
  cloud_.clearFaults();
  // This reply arrives intact but does not decode, since lang is a number; it must be treated like
  // the failed ones.
  cloud_.reply("GET", kPath, FakeReply::envelope(Json::array({{{"lang", 5}}})));
  request();
  EXPECT_EQ(SharedPref::box().getOr<std::string>(HolidayService::kHolidayDatas, ""), stored);
  EXPECT_EQ(SharedPref::box().getOr<std::int64_t>(HolidayService::kLastReqHolidayTimestamp, 0), kNow);
  EXPECT_EQ(HolidayService::getHolidayType("2024-10-01", "chs"), 1);
  EXPECT_TRUE(CapturedLog::contains("requestHolidays Failed: result:0, errorid:-1002"));
}

// A controller registered after the holiday service: its start hook must still run.
class LaterService final : public Controller, public Registered<LaterService> {
 public:
  bool started = false;

 protected:
  void onInit() override { started = true; }
};

TEST_F(HolidayServiceTest, UndecodableStoredDataGivesEmptyListsAndALogLine) {
  // Covers text that is not JSON, a "vdata" that is no list, a top level that is no object, a day
  // that is no object, and a stored number where text is expected.
  const Json kBad[] = {"{not json", R"({"vdata":"x"})", R"([1,2])", R"({"vdata":[{"lang":"chs","data":[5]}]})", 42};
  for (const Json& bad : kBad) {
    SCOPED_TRACE(bad.dump());
    // Fills the lists first, so finding them empty later shows that the failed load cleared them.
    HolidayService::parseHolidayResp(*HolidayResp::fromJsonList(groups()));
    SharedPref::box().write(HolidayService::kHolidayDatas, bad);
    CapturedLog::clear();
    Registry::instance().remove<LaterService>(true);
    start();
    EXPECT_TRUE(HolidayService::listXiu().empty());
    EXPECT_TRUE(HolidayService::listBan().empty());
    EXPECT_TRUE(CapturedLog::contains("stored holidays do not decode"));
    // The bad data must not break off the registry's start-up work: a controller registered next
    // still gets its start hook.
    EXPECT_TRUE(Registry::instance().put(std::make_unique<LaterService>(), true).started);
  }
}

}  // namespace
}  // namespace moravin
