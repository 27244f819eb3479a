// The date sheet of year, month and day wheels on real widgets.
#include <cairomm/surface.h>

#include <cstdint>

#include "components/dialog/bottom_sheet.h"
#include "components/dialog/dialog_util.h"
#include "components/picker/model/date_time_picker_adapter.h"
#include "components/picker/picker_util.h"
#include "components/picker/picker_widget.h"
#include "picker_widget_fixture.h"
#include "res/theme/zq_colors.h"

namespace moravin {
namespace {

using test::PickerWidgetTest;

// The year, month and day wheels are columns 0, 1 and 2, and their rows count from zero, so a row
// number is not the value it shows.
TEST_F(PickerWidgetTest, DateSheetRelaysTheDayWheelAndReportsOnConfirm) {
  show();
  // All three sheets below append to this one list, so the size check at the end also proves that
  // neither cancel nor Escape added an entry.
  std::vector<DateTime> reports;
  PickerUtil::showDatePicker([&](Picker&, const std::vector<int>&, const DateTime& d) { reports.push_back(d); },
                             "Date", DateTime::local(2024, 1, 31, 9, 30, 15));
  auto sheets = test::findAll<PickerWidget>(host_->topLayer());
  ASSERT_EQ(sheets.size(), 1u);
  PickerWidget* sheet = sheets[0];
  ASSERT_TRUE(test::pumpUntil([&] { return sheet->get_mapped(); }));
  // Row 124 of this wheel is 2024, so 201 rows run from 1900 to 2100.
  EXPECT_EQ(sheet->column(0)->rowCount(), 201);
  EXPECT_EQ(sheet->column(2)->rowCount(), 31);
  sheet->column(1)->animateTo(1);  // February
  // The day wheel is rebuilt only as the month wheel's move is processed, hence the wait. 2024 is
  // a leap year, so 31 rows become 29; the 31st sat on row 30, which is gone, and the wheel lands
  // on the last row, 28, the 29th.
  ASSERT_TRUE(test::pumpUntil([&] { return sheet->column(2)->rowCount() == 29; }));
  EXPECT_EQ(sheet->column(2)->centredRow(), 28);
  test::shot(*window_, "wheel_sheet");
  sheet->footer().confirmButton().clicked();
  // Checked without running the main loop: the report arrives during the click itself, while the
  // closing below has to be waited for.
  ASSERT_EQ(reports.size(), 1u);
  // The time of day survives the change of date, but the 15 seconds of the starting value do not.
  EXPECT_EQ(reports[0], DateTime::local(2024, 2, 29, 9, 30));
  ASSERT_TRUE(test::pumpUntil([&] { return host_->count() == 0; }));
  // Cancel reports nothing.
  PickerUtil::showDatePicker([&](Picker&, const std::vector<int>&, const DateTime& d) { reports.push_back(d); },
                             "Date", DateTime::local(2024, 1, 31));
  test::findAll<PickerWidget>(host_->topLayer())[0]->footer().cancelButton().clicked();
  ASSERT_TRUE(test::pumpUntil([&] { return host_->count() == 0; }));
  // Escape (the back key) closes it as a click above it does, reporting nothing.
  PickerUtil::showDatePicker([&](Picker&, const std::vector<int>&, const DateTime& d) { reports.push_back(d); },
                             "Date", DateTime::local(2024, 1, 31));
  // A wheel is set moving first, so that Escape meets a sheet with a change under way.
  test::findAll<PickerWidget>(host_->topLayer())[0]->column(0)->animateTo(3);
  EXPECT_TRUE(host_->handleBack());
  ASSERT_TRUE(test::pumpUntil([&] { return host_->count() == 0; }));
  EXPECT_EQ(reports.size(), 1u);
}


// The date sheet and the video sheet share one sheet layer: both fill it with their theme
// colour (taken again after a theme switch while open) inside rounded top corners, in
// either language.
TEST_F(PickerWidgetTest, BothSheetsFillTheirRoundedLayerWithTheThemesColour) {
  show();
  struct Case {
    const char* name;
    const char* fill;
    // Deferred so that the sheet and its translated text are made after the loop has set language
    // and theme.
    std::function<void()> open;
  };
  const Case cases[] = {
      {"date_sheet", "scaffoldBg", [] { PickerUtil::showDatePicker(nullptr, "Date", DateTime::local(2024, 1, 31)); }},
      {"video_sheet", "dialogBg", [] { DialogUtil::showVideoDialog("assets/none.webm", LanguageService::tr("widgetNoHost")); }},
  };
  // The colour drawn at (x, y) of the sheet, as 0xRRGGBB. The window is drawn off-screen:
  // other tests' windows on a shared display may cover it.
  const auto pixel = [&](BottomSheet& sheet, int x, int y) {
    int wx = 0, wy = 0;
    sheet.translate_coordinates(*window_, x, y, wx, wy);
    auto surface = Cairo::ImageSurface::create(Cairo::FORMAT_RGB24, window_->get_allocated_width(),
                                               window_->get_allocated_height());
    auto cr = Cairo::Context::create(surface);
    gtk_widget_draw(GTK_WIDGET(window_->gobj()), cr->cobj());
    surface->flush();
    // The stride counts bytes, so the row is found before the cast; after it, wx counts whole
    // 32-bit pixels. RGB24 leaves the top byte undefined, hence the mask.
    const auto* row = reinterpret_cast<const std::uint32_t*>(surface->get_data() + wy * surface->get_stride());
    return row[wx] & 0xFFFFFFu;
  };
  // Looks the colour up at each call, so the same key gives the dark value after the switch.
  const auto rgb = [](const char* key) { return ZQColors::getColor(key).value() & 0xFFFFFFu; };
  for (const Case& c : cases) {
    for (const char* language : {"en", "zh_CN"}) {
      SCOPED_TRACE(std::string(c.name) + " " + language);
      LanguageService::getInstance().updateLanguage(language);
      // The previous pass ended in the dark theme.
      ThemeService::getInstance().changeTheme(EThemeMode::light);
      ASSERT_TRUE(test::pumpUntil([] { return !ThemeService::getInstance().rebuildPending(); }));
      c.open();
      auto sheets = test::findAll<BottomSheet>(host_->topLayer());
      ASSERT_EQ(sheets.size(), 1u);
      BottomSheet& sheet = *sheets[0];
      // The sampled points are relative to the sheet, so it must have stopped moving.
      ASSERT_TRUE(test::pumpUntil([&] { return sheet.settled(); }));
      test::pumpPending();
      EXPECT_EQ(pixel(sheet, 5, 15), rgb(c.fill));
      EXPECT_NE(pixel(sheet, 0, 0), rgb(c.fill)) << "the corner is rounded off";
      test::shot(*window_, std::string(c.name) + "_light_" + language);
      ThemeService::getInstance().changeTheme(EThemeMode::dark);
      ASSERT_TRUE(test::pumpUntil([] { return !ThemeService::getInstance().rebuildPending(); }));
      test::pumpPending();
      EXPECT_EQ(pixel(sheet, 5, 15), rgb(c.fill));
      // Rules out a dark check that passes merely because the fill is plain white.
      EXPECT_NE(rgb(c.fill), 0xFFFFFFu);
      test::shot(*window_, std::string(c.name) + "_dark_" + language);
      host_->closeTop();
      test::pumpPending();
    }
  }
  // The services are singletons that outlive this test, so later tests would inherit its theme and
  // language.
  ThemeService::getInstance().changeTheme(EThemeMode::light);
  ASSERT_TRUE(test::pumpUntil([] { return !ThemeService::getInstance().rebuildPending(); }));
  LanguageService::getInstance().updateLanguage("en");
}

}  // namespace
}  // namespace moravin
