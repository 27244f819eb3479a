// The reminder editor over the heavy user's records held by the data services (10,000
// events, 7,300 day items): a save that changes a stored reminder's repeat rule until the
// event service has told its listeners; and, with an X display, the editor of that
// reminder made and drawn to its first frame off screen.
#include <benchmark/benchmark.h>
#include <gtkmm/main.h>
#include <gtkmm/offscreenwindow.h>

#include <chrono>
#include <memory>
#include <string>

#include "bench/common/drain.h"
#include "bench/common/bench_data_context.h"
#include "bench/common/bench_services.h"
#include "bench/common/bench_signed_out_account.h"
#include "bench/common/heavy_user_data.h"
#include "framework/registry.h"
#include "modules/home/controllers/editor_event_controller.h"
#include "modules/home/pages/editor_notify_page.h"
#include "res/language/language_service.h"
#include "res/theme/gtk/theme_css_bridge.h"
#include "res/theme/theme_service.h"
#include "res/theme/zq_images.h"
#include "services/calendar/calendar_data_service.h"
#include "services/calendar/calendar_event_service.h"
#include "services/calendar/usermodel/hive_db.h"
#include "utils/date_util/clock.h"
#include "bench/common/bench_display.h"
#include "support/build_dirs.h"

namespace moravin {
namespace {

using namespace std::chrono;

// Event 42 of the heavy user is a reminder (every seventh event is), active, in the
// main account, starting 2022-01-08.
constexpr int kReminder = 42;

// The services loaded from filled boxes and registered, once per process.
class Data {
 public:
  static Data& get() {
    static Data data;
    return data;
  }

  CalendarEventService& events() { return *events_; }
  std::string reminderId() const { return reminder_->ev_unique_id.value_or(""); }
  std::string reminderDate() const { return reminder_->ev_start_date.value_or("").substr(0, 10); }

 private:
  Data() : dir_(HeavyUserData::openFilledBoxes("event-editor-bench", HeavyUserData::Layout{})) {
    events_ = &BenchServices::put(account_, context_, false).events;
    reminder_ = HeavyUserData::eventOf(kReminder, HeavyUserData::Layout{});
  }
  ~Data() {
    Registry::instance().clear();
    HeavyUserData::closeBoxes(dir_);
  }

  std::string dir_;
  BenchSignedOutAccount account_;
  BenchDataContext context_;
  CalendarEventService* events_ = nullptr;
  std::shared_ptr<EventTable> reminder_;
};

// Each save switches the reminder between a daily and a weekly repeat (whichever it does not
// have), so every one writes.
void BM_SaveChangedRule(benchmark::State& state) {
  Data& data = Data::get();
  auto& editor = Registry::instance().put(std::make_unique<EditorEventController>());
  editor.initData(data.reminderDate(), data.reminderId(), EEventType::reminder, false);
  int told = 0;
  sigc::connection listening = data.events().signalUpdate().connect([&told] { ++told; });
  int saves = 0;
  for (auto _ : state) {
    editor.chooseRepeat(editor.repeatType == ERepeatType::day ? ERepeatType::week : ERepeatType::day, false);
    const int before = told;
    const std::string saved = editor.saveEvent(EEventType::reminder);
    if (saved.empty() || told == before) {
      state.SkipWithError("the save did not reach the event service's listeners");
      break;
    }
    ++saves;
  }
  listening.disconnect();
  state.counters["saves"] = saves;
  Registry::instance().remove<EditorEventController>(true);
}

// The stored reminder's editor made, laid out and drawn off screen until its first frame.
void BM_OpenReminderEditor(benchmark::State& state) {
  ZQImages::setAssetRoot(moravin::test::sourceDir());
  Data& data = Data::get();
  ThemeCssBridge css(ThemeService::getInstance());
  Gtk::OffscreenWindow window;
  window.set_size_request(380, 580);
  window.show_all();
  drain();
  for (auto _ : state) {
    auto* page = Gtk::make_managed<EditorNotifyPage>(
        EditorEventParams{.uniqueId = data.reminderId(), .date = data.reminderDate()}, [] {},
        EditorEventController::Deps{});
    window.add(*page);
    page->show_all();
    drain();
    auto picture = window.get_pixbuf();  // lays out and draws the first frame
    benchmark::DoNotOptimize(picture);
    state.PauseTiming();
    window.remove();
    drain();
    state.ResumeTiming();
  }
}

}  // namespace
}  // namespace moravin

int main(int argc, char** argv) {
  using namespace moravin;
  if (!openBenchDisplay(&argc, &argv)) return 1;
  benchmark::RegisterBenchmark("BM_SaveChangedRule", BM_SaveChangedRule)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("BM_OpenReminderEditor", BM_OpenReminderEditor)->Unit(benchmark::kMillisecond);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  return 0;
}
