// Shared set-up of the app channel tests: the data services, the account and settings
// services and a fake sync registered over a temporary home, the channel installed on a
// private messenger with recording hooks, and a test host that calls it as a native
// host would.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "embedder/method_channel.h"
#include "fakes/captured_log.h"
#include "fakes/fake_sync_service.h"
#include "framework/event.h"
#include "framework/registry.h"
#include "init/app_identity.h"
#include "res/language/language_service.h"
#include "services/auth/auth_service.h"
#include "services/auth/secret_store.h"
#include "services/calendar/auth_calendar_account.h"
#include "services/calendar/calendar_config_service.h"
#include "services/calendar/calendar_data_service.h"
#include "services/calendar/calendar_event_service.h"
#include "services/calendar/stored_calendar_data_context.h"
#include "services/calendar/usermodel/hive_db.h"
#include "services/channel/channel_util.h"
#include "storage/shared_pref/shared_pref.h"
#include "support/fake_orlenta.h"
#include "support/main_loop.h"
#include "support/temp_home.h"
#include "utils/toast_util.h"

namespace moravin::test {

using embedder::MethodResponse;
using embedder::Value;

// A stand-in for a native host: it calls the application's channel as a host would and
// keeps the answers; its own end records what the application asks of it.
class TestHost {
 public:
  explicit TestHost(embedder::Messenger& messenger) : messenger_(messenger) {
    end_ = embedder::MethodChannel::create(messenger, appMethodHostChannel());
    end_->setHandler([this](embedder::MethodCall& call) {
      asked.push_back(call.name());
      call.respond(MethodResponse::success(0));
    });
  }
  ~TestHost() { end_->setHandler(nullptr); }

  // Sends `method` and waits for its answer.
  MethodResponse call(const std::string& method, Value args = Value::Map{}) {
    std::optional<MethodResponse> answer;
    messenger_.send(appMethodChannel(), method, std::move(args), [&](const MethodResponse& r) { answer = r; });
    EXPECT_TRUE(pumpUntil([&] { return answer.has_value(); })) << method << " got no answer";
    return answer.value_or(MethodResponse::notImplemented());
  }

  std::vector<std::string> asked;

 private:
  embedder::Messenger& messenger_;
  std::shared_ptr<embedder::MethodChannel> end_;
};

inline std::string json(const nlohmann::ordered_json& j) { return j.dump(); }

class ChannelFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    CapturedLog::install();
    std::string error;
    ASSERT_TRUE(SharedPref::initAt(home_.documentsDir(), error)) << error;
    ASSERT_TRUE(HiveDb::open((home_.documentsDir() / "Moravin").string()).isOk());
    LanguageService::getInstance().start();
    LanguageService::getInstance().updateLanguage("en");
    Registry& r = Registry::instance();
    auth_ = &r.put<AuthService>(std::make_unique<AuthService>(secrets_, Event::to()), true);
    config_ = &r.put<CalendarConfigService>(std::make_unique<CalendarConfigService>(), true);
    items_ = &r.put<CalendarDataService>(std::make_unique<CalendarDataService>(
                                             *HiveDb::itemTable(), AuthCalendarAccount::shared(),
                                             StoredCalendarDataContext::shared(), Clock::system()),
                                         true);
    events_ = &r.put<CalendarEventService>(std::make_unique<CalendarEventService>(
                                               *HiveDb::eventTable(), AuthCalendarAccount::shared(),
                                               StoredCalendarDataContext::shared(), Clock::system()),
                                           true);
    sync_ = &FakeSyncService::install();
    ChannelUtil::Hooks hooks;
    hooks.reloadUserData = [this] { ++reloads_; };
    hooks.updateUserInfo = [this] { ++userInfoUpdates_; };
    hooks.replaceRoute = [this](const std::string& route) { routes_.push_back(route); };
    ChannelUtil::initChannelUtil(messenger_, hooks);
    host_ = std::make_unique<TestHost>(messenger_);
    ToastUtil::init(nullptr);
  }

  void TearDown() override {
    host_.reset();
    ChannelUtil::uninitChannelUtil();
    Registry& r = Registry::instance();
    r.remove<SyncService>(true);
    r.remove<CalendarEventService>(true);
    r.remove<CalendarDataService>(true);
    r.remove<CalendarConfigService>(true);
    r.remove<AuthService>(true);
    HiveDb::close();
    SharedPref::resetForTest();
  }

  // Waits until the deferred work of a "finish" method has run.
  void waitFor(const std::function<bool()>& done) { ASSERT_TRUE(pumpUntil(done)); }

  std::string itemText(const std::string& uniqueId) {
    auto item = HiveDb::itemTable()->get(uniqueId);
    return item ? item->it_content.value_or("<none>") : "<absent>";
  }

  TempHome home_;
  // The settings hand-over reaches the calendar engine; a fake keeps the test independent
  // of where the built engine library lies (a sanitizer build cannot load it by its runpath).
  ScopedFakeOrlenta engine_;
  SecretStore secrets_;
  embedder::Messenger messenger_;
  std::unique_ptr<TestHost> host_;
  AuthService* auth_ = nullptr;
  CalendarConfigService* config_ = nullptr;
  CalendarDataService* items_ = nullptr;
  CalendarEventService* events_ = nullptr;
  FakeSyncService* sync_ = nullptr;
  int reloads_ = 0;
  int userInfoUpdates_ = 0;
  std::vector<std::string> routes_;
};

}  // namespace moravin::test
