// The alarm page opened by route name on real widgets: the event's text, the clock, the
// rescheduled event and the alarm sound, and the close button ending route and sound.
#include "modules/notify/pages/reminder_page.h"

#include <gtest/gtest.h>
#include <gtkmm/window.h>

#include <regex>

#include "app/services/calendar/data_services_fixture.h"
#include "app/utils/platform/platform_test_host.h"
#include "audio_player/audio_player_plugin.h"
#include "framework/registry.h"
#include "res/language/language_service.h"
#include "res/theme/theme_service.h"
#include "routes/app_pages.h"
#include "support/main_loop.h"
#include "support/build_dirs.h"

namespace moravin {
namespace {

// Stands in for the reminder scheduler. It keeps the ids handed to addReminder in call order and
// does nothing for the other calls, so the test can tell exactly what the page rescheduled.
struct RecordingReminders final : ReminderService {
  void addReminder(const std::string& id, bool) override { added.push_back(id); }
  void removeReminder(const std::string&) override {}
  void dealReminderQueue() override {}
  void cancelAllReminders() override {}
  std::vector<std::string> added;
};

class ReminderPageTest : public test::DataServicesTest {
 protected:
  // The host is asked for before the base set-up, so a run without a display is skipped with
  // nothing built. GoogleTest still calls TearDown after a skip, and the null host_ makes it
  // return at once.
  void SetUp() override {
    host_ = test::platformHost();
    if (!host_) GTEST_SKIP() << "no display";
    test::DataServicesTest::SetUp();
    // Answers the audio channel and logs one line per call. A play call adds the file name without
    // its folder, "loop" if set, and the volume cut to three characters: 0.5 becomes "0.500000",
    // then "0.5".
    host_->fakeChannel(kAudioPlayerChannel, [this](embedder::MethodCall& call) {
      const auto& a = call.args();
      std::string line = call.name() + " " + a["playerId"].asString();
      if (call.name() == "play") {
        line += " " + std::filesystem::path(a["url"].asString()).filename().string();
        line += a["loop"].asBool(false) ? " loop" : "";
        line += " " + std::to_string(a["volume"].asDouble(1.0)).substr(0, 3);
      }
      audio_.push_back(line);
      call.respond(embedder::MethodResponse::success(true));
    });
  }
  void TearDown() override {
    if (!host_) return;
    // The registry owns the services the test put in, so they are destroyed here, before the base
    // fixture takes its own state down.
    Registry::instance().clear();
    test::DataServicesTest::TearDown();
  }

  test::PlatformHost* host_ = nullptr;
  std::vector<std::string> audio_;
};

TEST_F(ReminderPageTest, OpensByRouteNameAndClosesWithItsButton) {
  auto event = events_->createNewEvent(false, "Water the plants", 2, "", R"({"RRULE":{"FREQ":"DAILY"}})",
                                       R"({"h":9,"m":0,"list":[{"d":0,"h":9,"m":0}]})",
                                       DateTime::local(2026, 3, 10));
  const std::string id = *event->ev_unique_id;
  // The registry owns the service from here on, so events_ must not be used below; the id was
  // copied out first.
  Registry::instance().put<CalendarEventService>(std::move(events_));
  auto& reminders = static_cast<RecordingReminders&>(
      Registry::instance().put<ReminderService>(std::make_unique<RecordingReminders>()));

  // A bare root page lies under the alarm, so that closing the alarm has a route to return to. The
  // alarm's own route is taken from the application's table.
  std::vector<RouteDef> routes{{"/", [] { return Gtk::make_managed<Gtk::Box>(); }, nullptr, RouteTransition::none}};
  for (RouteDef& r : AppPages::routes()) {
    if (r.name == "/reminder") routes.push_back(std::move(r));
  }
  Gtk::Window window;
  window.set_default_size(800, 600);
  auto* nav = Gtk::make_managed<Navigator>("root", std::move(routes));
  window.add(*nav);
  window.show_all();
  ASSERT_TRUE(nav->push("/"));
  ASSERT_TRUE(nav->push("/reminder?payload=" + id));
  ASSERT_TRUE(test::pumpUntil([&] { return nav->get_visible_child() != nullptr && window.get_mapped(); }));

  auto* page = dynamic_cast<ReminderPage*>(nav->get_visible_child());
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(page->contentText(), "Water the plants");
  // Only the form is checked, since the time itself depends on when the test runs.
  EXPECT_TRUE(std::regex_match(page->clockText(), std::regex(R"(\d\d:\d\d)"))) << page->clockText();
  EXPECT_FALSE(page->dateText().empty());
  // Comparing the whole list also fails if the event is rescheduled twice.
  EXPECT_EQ(reminders.added, (std::vector<std::string>{id}));
  EXPECT_EQ(audio_, (std::vector<std::string>{"play alarm alarm-clock-elapsed.oga loop 0.5"}));

  // A picture of the page for the record (build/screens), once it has slid in.
  ASSERT_TRUE(test::pumpUntil([&] { return !nav->get_transition_running(); }));
  test::pumpPending();
  const std::filesystem::path dir = std::filesystem::path(moravin::test::binaryDir()) / "screens";
  std::filesystem::create_directories(dir);
  const auto shoot = [&](const char* name) {
    // A null pixbuf just means no picture; it does not fail the test.
    if (auto shot = Gdk::Pixbuf::create(window.get_window(), 0, 0, 800, 600)) shot->save((dir / name).string(), "png");
  };
  shoot("reminder_page.png");

  // A language and theme switch while the page is open reaches its texts.
  const auto closeText = [&] { return dynamic_cast<Gtk::Label*>(page->closeButton().get_child())->get_text(); };
  EXPECT_EQ(closeText(), "Close Reminder");
  LanguageService::getInstance().updateLanguage("zh_CN");
  ThemeService::getInstance().changeTheme(EThemeMode::dark);
  EXPECT_TRUE(test::pumpUntil([&] { return closeText() == "关闭提醒"; }));
  EXPECT_NE(page->dateText().find("星期"), std::string::npos) << page->dateText();
  test::pumpPending();
  shoot("reminder_page_dark_zh.png");
  // Both services are process-wide singletons, so the switch is undone here; otherwise Chinese and
  // dark could leak into later tests.
  LanguageService::getInstance().updateLanguage("en");
  ThemeService::getInstance().changeTheme(EThemeMode::light);

  // clicked() emits the signal directly, without a pointer event. The pump then lets the close
  // finish before the stack is read.
  page->closeButton().clicked();
  test::pumpPending();
  EXPECT_EQ(nav->stackNames(), (std::vector<std::string>{"/"}));
  EXPECT_EQ(audio_.back(), "stop alarm");
  EXPECT_FALSE(Registry::instance().isRegistered<ReminderController>());
}

}  // namespace
}  // namespace moravin
