// The pickers' frame costs, drawn into off-screen surfaces at scale 1 and 2:
// - one frame of the date flyout and of the date sheet's wheels while a drag holds every
//   wheel half a row between rows;
// - opening the date flyout (200 years, 12 months, 31 days: 243 rows) to its first frame;
// - one redraw of the colour palette 300 px wide at scale 2, a new hue each time.
// Needs an X display (run under xvfb-run).
#include <benchmark/benchmark.h>
#include <cairomm/context.h>
#include <cairomm/surface.h>
#include <gtkmm/main.h>
#include <gtkmm/offscreenwindow.h>

#include <memory>

#include "bench/common/drain.h"
#include "components/dialog/bottom_sheet.h"
#include "components/picker/color_picker_area.h"
#include "components/picker/date_picker_content_pop_up.h"
#include "components/picker/model/date_time_picker_adapter.h"
#include "components/picker/model/picker.h"
#include "components/picker/picker_list_column.h"
#include "components/picker/picker_widget.h"
#include "res/language/language_service.h"
#include "res/theme/zq_images.h"
#include "utils/date_util/date_time.h"
#include "bench/common/bench_display.h"
#include "support/build_dirs.h"

namespace moravin {
namespace {

void setUp() {
  static bool done = false;
  if (done) return;
  done = true;
  ZQImages::setAssetRoot(moravin::test::sourceDir());
  LanguageService::getInstance().start();
  LanguageService::getInstance().updateLanguage("en");
}

// A button event of `type` at (x, y) of the widget.
void pointer(Gtk::Widget& widget, GdkEventType type, double x, double y) {
  GdkEvent* ev = gdk_event_new(type);
  if (type == GDK_MOTION_NOTIFY) {
    ev->motion.x = x;
    ev->motion.y = y;
    ev->motion.state = GDK_BUTTON1_MASK;
    ev->motion.time = GDK_CURRENT_TIME;
    ev->motion.window = GDK_WINDOW(g_object_ref(widget.get_window()->gobj()));
  } else {
    ev->button.button = 1;
    ev->button.x = x;
    ev->button.y = y;
    ev->button.time = GDK_CURRENT_TIME;
    ev->button.window = GDK_WINDOW(g_object_ref(widget.get_window()->gobj()));
  }
  widget.event(ev);
  gdk_event_free(ev);
}

// Presses on the column and drags it 20 px (half a row) up; the press is kept.
void holdHalfway(PickerListColumn& column) {
  const double x = column.get_allocated_width() / 2.0;
  const double y = column.get_allocated_height() / 2.0;
  pointer(column, GDK_BUTTON_PRESS, x, y);
  for (int dy = 5; dy <= 20; dy += 5) pointer(column, GDK_MOTION_NOTIFY, x, y - dy);
}

// One frame of `widget` into a surface of its size at `scale`.
void frame(Gtk::Widget& widget, int scale) {
  auto surface = Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, widget.get_allocated_width() * scale,
                                             widget.get_allocated_height() * scale);
  cairo_surface_set_device_scale(surface->cobj(), scale, scale);
  auto cr = Cairo::Context::create(surface);
  gtk_widget_draw(widget.gobj(), cr->cobj());
  surface->flush();
}

const DateTime kStart = DateTime::local(2024, 1, 31, 9, 30);

void BM_DateFlyoutFrameMidScroll(benchmark::State& state) {
  setUp();
  Gtk::OffscreenWindow window;
  auto* popup = Gtk::make_managed<DatePickerContentPopUp>(kStart, nullptr, nullptr, true,
                                                         LanguageService::getInstance().getLocale());
  popup->set_size_request(320, 400);
  window.add(*popup);
  window.show_all();
  drain();
  for (DatePickerField f : {DatePickerField::year, DatePickerField::month, DatePickerField::day}) {
    if (PickerListColumn* c = popup->column(f)) holdHalfway(*c);
  }
  const int scale = static_cast<int>(state.range(0));
  for (auto _ : state) frame(*popup, scale);
}
BENCHMARK(BM_DateFlyoutFrameMidScroll)->Arg(1)->Arg(2)->ArgName("scale")->Unit(benchmark::kMillisecond);

void BM_DateSheetFrameMidScroll(benchmark::State& state) {
  setUp();
  DateTimePickerAdapter adapter("", "", kStart, "");
  Picker picker(adapter, "Cancel", "Confirm", nullptr, nullptr, "Date");
  Gtk::OffscreenWindow window;
  // In the sheet layer it opens in (rounded fill, content cut to its shape), slid in.
  BottomSheet::Options options;
  options.fill = "scaffoldBg";
  auto* layer = Gtk::make_managed<BottomSheet>(options, nullptr);
  auto* sheet = Gtk::make_managed<PickerWidget>(picker, nullptr, nullptr);
  sheet->set_size_request(800, 300);
  layer->add(*sheet);
  window.add(*layer);
  window.show_all();
  drain();
  const gint64 until = g_get_monotonic_time() + 2 * G_USEC_PER_SEC;
  while (!layer->settled() && g_get_monotonic_time() < until) {
    Gtk::Main::iteration(false);
    g_usleep(1000);
  }
  for (int i = 0; sheet->column(i) != nullptr; ++i) holdHalfway(*sheet->column(i));
  const int scale = static_cast<int>(state.range(0));
  for (auto _ : state) frame(*layer, scale);
}
BENCHMARK(BM_DateSheetFrameMidScroll)->Arg(1)->Arg(2)->ArgName("scale")->Unit(benchmark::kMillisecond);

// Made, laid out in its flyout size and drawn once; the window is emptied outside the timing.
void BM_OpenDateFlyoutToFirstFrame(benchmark::State& state) {
  setUp();
  Gtk::OffscreenWindow window;
  window.show();
  drain();
  for (auto _ : state) {
    auto* popup = Gtk::make_managed<DatePickerContentPopUp>(kStart, nullptr, nullptr, true,
                                                           LanguageService::getInstance().getLocale());
    popup->set_size_request(320, 400);
    window.add(*popup);
    popup->show_all();
    drain();
    frame(*popup, 1);
    state.PauseTiming();
    window.remove();
    delete popup;
    drain();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_OpenDateFlyoutToFirstFrame)->Unit(benchmark::kMillisecond);

void BM_ColorPaletteRedraw300AtScale2(benchmark::State& state) {
  setUp();
  Gtk::OffscreenWindow window;
  HSVColor colour{1, 200, 0.6, 0.8};
  auto* area = Gtk::make_managed<ColorPickerArea>(colour, nullptr);
  area->set_size_request(300, 300);
  window.add(*area);
  window.show_all();
  drain();
  int step = 0;
  for (auto _ : state) {
    colour.hue = (step++ * 7) % 360;
    area->setColor(colour);
    frame(*area, 2);
  }
}
BENCHMARK(BM_ColorPaletteRedraw300AtScale2)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace moravin

int main(int argc, char** argv) {
  if (!moravin::openBenchDisplay(&argc, &argv)) return 1;
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
