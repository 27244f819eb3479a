// The date sheet of year, month and day wheels on real widgets.
#include "components/picker/model/date_time_picker_adapter.h"
#include "components/picker/picker_util.h"
#include "components/picker/picker_widget.h"
#include "picker_widget_fixture.h"

namespace moravin {
namespace {

using test::PickerWidgetTest;

TEST_F(PickerWidgetTest, DateSheetRelaysTheDayWheelAndReportsOnConfirm) {
  show();
  std::vector<DateTime> reports;
  PickerUtil::showDatePicker([&](Picker&, const std::vector<int>&, const DateTime& d) { reports.push_back(d); },
                             "Date", DateTime::local(2024, 1, 31, 9, 30, 15));
  auto sheets = test::findAll<PickerWidget>(host_->topLayer());
  ASSERT_EQ(sheets.size(), 1u);
  PickerWidget* sheet = sheets[0];
  ASSERT_TRUE(test::pumpUntil([&] { return sheet->get_mapped(); }));
  EXPECT_EQ(sheet->column(0)->rowCount(), 201);
  EXPECT_EQ(sheet->column(2)->rowCount(), 31);
  sheet->column(1)->animateTo(1);  // February
  ASSERT_TRUE(test::pumpUntil([&] { return sheet->column(2)->rowCount() == 29; }));
  EXPECT_EQ(sheet->column(2)->centredRow(), 28);
  test::shot(*window_, "wheel_sheet");
  sheet->footer().confirmButton().clicked();
  ASSERT_EQ(reports.size(), 1u);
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
  test::findAll<PickerWidget>(host_->topLayer())[0]->column(0)->animateTo(3);
  EXPECT_TRUE(host_->handleBack());
  ASSERT_TRUE(test::pumpUntil([&] { return host_->count() == 0; }));
  EXPECT_EQ(reports.size(), 1u);
}

}  // namespace
}  // namespace moravin
