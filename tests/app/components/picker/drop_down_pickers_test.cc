// The drop-down date and time pickers on real widgets: the flyout opens inside the
// window, arrow keys step the columns, only confirm reports.
#include "components/picker/zq_date_picker.h"

#include "components/picker/zq_time_picker.h"
#include "picker_widget_fixture.h"

#include <gtkmm/button.h>
#include <gtkmm/entry.h>

#include <set>

namespace moravin {
namespace {

using test::PickerWidgetTest;

TEST_F(PickerWidgetTest, DateFlyoutStepsAndConfirms) {
  std::vector<DateTime> reports;
  auto* picker = Gtk::make_managed<ZQDatePicker>(DateTime::local(2099, 3, 31, 9, 30),
                                                 [&](const DateTime& d) { reports.push_back(d); });
  content_->pack_start(*picker, false, false);
  show();
  picker->button().clicked();
  ASSERT_TRUE(test::pumpUntil([&] { return picker->content() && picker->content()->get_mapped(); }));
  ASSERT_TRUE(test::pumpUntil([&] { return picker->picker().flyout()->get_allocated_height() > 1; }));
  auto* content = picker->content();
  auto* year = content->column(DatePickerField::year);
  auto* month = content->column(DatePickerField::month);
  auto* day = content->column(DatePickerField::day);
  ASSERT_TRUE(year && month && day);
  EXPECT_EQ(year->rowCount(), 200);
  EXPECT_EQ(day->rowCount(), 31);
  // The flyout lies inside the window.
  int x = 0, y = 0;
  picker->picker().flyout()->translate_coordinates(*window_, 0, 0, x, y);
  EXPECT_GE(y, 0);
  EXPECT_LE(y + picker->picker().flyout()->get_allocated_height(), window_->get_allocated_height());
  test::shot(*window_, "date_flyout");
  // Down on 2099 wraps to 1900 in the non-looping year column.
  year->grab_focus();
  test::sendKey(*year, GDK_KEY_Down);
  ASSERT_TRUE(test::pumpUntil([&] { return content->localDate().year() == 1900; }));
  // Month to April: 31 March becomes 30 April and the day column has 30 rows.
  month->animateTo(3);
  ASSERT_TRUE(test::pumpUntil([&] { return content->localDate().month() == 4; }));
  EXPECT_EQ(content->localDate(), DateTime::local(1900, 4, 30, 9, 30));
  ASSERT_TRUE(test::pumpUntil([&] { return day->rowCount() == 30 && day->centredRow() == 29; }));
  EXPECT_TRUE(reports.empty());  // nothing while scrolling
  content->footer().confirmButton().clicked();
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0], DateTime::local(1900, 4, 30, 9, 30));  // the time of day kept
  ASSERT_TRUE(test::pumpUntil([&] { return !picker->picker().isOpen(); }));
  EXPECT_TRUE(test::pumpUntil([&] { return picker->button().is_focus(); }));
}

// By keys alone: Tab walks the flyout's columns and buttons round, never out to the page
// under it, and Enter on a column confirms the date it shows (after a step still moving).
TEST_F(PickerWidgetTest, DateFlyoutTabStaysInsideAndEnterConfirms) {
  std::vector<DateTime> reports;
  auto* picker = Gtk::make_managed<ZQDatePicker>(DateTime::local(2024, 5, 14), [&](const DateTime& d) { reports.push_back(d); });
  auto* pageField = Gtk::make_managed<Gtk::Entry>();
  content_->pack_start(*picker, false, false);
  content_->pack_start(*pageField, false, false);
  show();
  test::focusWindow(*window_);
  picker->button().clicked();
  ASSERT_TRUE(test::pumpUntil([&] { return picker->content() && picker->content()->get_mapped(); }));
  auto* content = picker->content();
  auto* day = content->column(DatePickerField::day);
  ASSERT_TRUE(test::pumpUntil([&] { return day->is_focus() && day->get_allocated_width() > 1; }));
  Gtk::Widget* layer = host_->topLayer();
  std::set<Gtk::Widget*> seen;
  for (int i = 0; i < 6; ++i) {
    test::sendKey(*window_, GDK_KEY_Tab);
    Gtk::Widget* focus = window_->get_focus();
    ASSERT_TRUE(focus && focus->is_ancestor(*layer)) << "Tab " << i << " left the flyout";
    seen.insert(focus);
  }
  EXPECT_EQ(seen.size(), 5u) << "three columns, cancel and confirm";
  day->grab_focus();
  test::sendKey(*window_, GDK_KEY_Down);
  test::sendKey(*window_, GDK_KEY_Return);
  ASSERT_TRUE(test::pumpUntil([&] { return !reports.empty() && host_->count() == 0; }));
  EXPECT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports.front().day(), 15);
  EXPECT_EQ(pageField->get_text(), "");
}

TEST_F(PickerWidgetTest, DateFlyoutEscapeAndOutsideReportNothing) {
  int reports = 0;
  auto* picker = Gtk::make_managed<ZQDatePicker>(DateTime::local(2024, 5, 14), [&](const DateTime&) { ++reports; });
  content_->pack_start(*picker, false, false);
  show();
  for (bool escape : {true, false}) {
    picker->button().clicked();
    ASSERT_TRUE(test::pumpUntil([&] { return picker->content() && picker->content()->get_mapped(); }));
    // The focus enters the first column (the day in English).
    auto* day = picker->content()->column(DatePickerField::day);
    ASSERT_TRUE(test::pumpUntil([&] { return day->is_focus(); }));
    test::sendKey(*day, GDK_KEY_Down);
    ASSERT_TRUE(test::pumpUntil([&] { return picker->content()->localDate().day() == 15; }));
    if (escape) {
      test::sendKey(*day, GDK_KEY_Escape);
    } else {
      host_->closeTop();  // as the barrier does for a click outside
    }
    ASSERT_TRUE(test::pumpUntil([&] { return !picker->picker().isOpen(); }));
  }
  EXPECT_EQ(reports, 0);
  EXPECT_EQ(picker->buttonText(), "May 14, 2024");
}

TEST_F(PickerWidgetTest, EditorsDatePickerWithoutDateOpensAtToday) {
  FixedClock clock(DateTime::local(2024, 5, 14, 8, 0));
  std::vector<DateTime> reports;
  auto* picker = ZQDatePicker::et(std::nullopt, [&](const DateTime& d) { reports.push_back(d); }, clock);
  content_->pack_start(*picker, false, false);
  show();
  EXPECT_EQ(picker->buttonText(), "No Limit");
  picker->button().clicked();
  ASSERT_TRUE(test::pumpUntil([&] { return picker->content() != nullptr; }));
  picker->content()->footer().confirmButton().clicked();
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0], DateTime::local(2024, 5, 14, 8, 0));
  picker->setSelectedDate(reports[0]);
  EXPECT_EQ(picker->buttonText(), "05-14.Tue");
}

TEST_F(PickerWidgetTest, TimeFlyoutNeverCarries) {
  std::vector<DateTime> reports;
  auto* picker = Gtk::make_managed<ZQTimePicker>(DateTime::local(2024, 6, 1, 23, 10, 7, 500),
                                                 [&](const DateTime& d) { reports.push_back(d); });
  content_->pack_start(*picker, false, false);
  show();
  EXPECT_EQ(picker->buttonText(), "23:10");
  picker->button().clicked();
  ASSERT_TRUE(test::pumpUntil([&] { return picker->hourColumn() && picker->hourColumn()->is_focus(); }));
  test::shot(*window_, "time_flyout");
  test::sendKey(*picker->hourColumn(), GDK_KEY_Down);
  ASSERT_TRUE(test::pumpUntil([&] { return picker->localDate().hour() == 0; }));
  EXPECT_EQ(picker->localDate(), DateTime::local(2024, 6, 1, 0, 10, 7, 500));  // same date
  // Right moves the focus to the minute column.
  test::sendKey(*picker->hourColumn(), GDK_KEY_Right);
  ASSERT_TRUE(test::pumpUntil([&] { return picker->minuteColumn()->is_focus(); }));
  picker->minuteColumn()->jumpTo(59);
  test::sendKey(*picker->minuteColumn(), GDK_KEY_Down);
  ASSERT_TRUE(test::pumpUntil([&] { return picker->localDate().minute() == 0; }));
  EXPECT_EQ(picker->localDate().hour(), 0);
  picker->footer()->confirmButton().clicked();
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0], DateTime::local(2024, 6, 1, 0, 0, 7, 500));
}

// The arrows between the columns walk as Tab does inside the open flyout: Left from the
// first column or Right past the last control stays in it (round to its other end),
// instead of leaving the keyboard on the page under the flyout while it stays open.
TEST_F(PickerWidgetTest, ArrowsBetweenColumnsStayInTheFlyout) {
  auto* before = Gtk::make_managed<Gtk::Button>("before");
  auto* picker = Gtk::make_managed<ZQTimePicker>(DateTime::local(2024, 6, 1, 9, 30), [](const DateTime&) {});
  auto* after = Gtk::make_managed<Gtk::Button>("after");
  content_->pack_start(*before, false, false);
  content_->pack_start(*picker, false, false);
  content_->pack_start(*after, false, false);
  show();
  test::focusWindow(*window_);
  picker->button().grab_focus();
  test::sendKey(*window_, GDK_KEY_Return);
  ASSERT_TRUE(test::pumpUntil([&] { return picker->hourColumn() && picker->hourColumn()->is_focus(); }));
  Gtk::Widget* flyout = host_->topLayer();
  ASSERT_NE(flyout, nullptr);
  const auto inFlyout = [&] {
    Gtk::Widget* focus = window_->get_focus();
    return focus != nullptr && focus->is_ancestor(*flyout);
  };
  test::sendKey(*window_, GDK_KEY_Left);
  EXPECT_TRUE(inFlyout()) << "Left from the first column left the flyout";
  picker->minuteColumn()->grab_focus();
  for (int i = 0; i < 4 && window_->get_focus() == picker->minuteColumn(); ++i) {
    test::sendKey(*window_, GDK_KEY_Right);
  }
  EXPECT_NE(window_->get_focus(), picker->minuteColumn()) << "Right did not move on";
  EXPECT_TRUE(inFlyout()) << "Right from the last column left the flyout";
  EXPECT_EQ(host_->topLayer(), flyout) << "the flyout is still the one open";
}

}  // namespace
}  // namespace moravin
