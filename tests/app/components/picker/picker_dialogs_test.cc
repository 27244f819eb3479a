// The custom repeat, custom reminder, count, subset and reminder picker dialogs on real
// widgets: what reaches the caller on confirm, and that nothing does otherwise.
#include <gtkmm/label.h>
#include <gtkmm/listbox.h>

#include <cmath>
#include <tuple>

#include "components/dialog/dialog_util.h"
#include "components/picker/custom_reminder_picker_view.h"
#include "components/picker/custom_repeat_picker_view.h"
#include "components/picker/multi_picker_dialog.h"
#include "components/picker/number_picker_dialog.h"
#include "components/picker/picker_dialog_header.h"
#include "components/picker/picker_marks.h"
#include "components/picker/picker_util.h"
#include "components/picker/picker_widget.h"
#include "components/picker/reminder_picker_dialog.h"
#include "components/picker/zq_date_picker.h"
#include "picker_widget_fixture.h"
#include "res/language/language_service.h"
#include "res/theme/zq_colors.h"
#include "support/keys.h"

namespace moravin {
namespace {

using test::PickerWidgetTest;

std::vector<ReminderAdvance> sixAdvances() {
  std::vector<ReminderAdvance> out;
  for (int i = 0; i < 6; ++i) {
    ReminderAdvance a;
    a.d = -i;
    a.h = 9;
    a.m = 0;
    out.push_back(a);
  }
  return out;
}

TEST_F(PickerWidgetTest, RepeatDialogCancelLeavesTheCallersLists) {
  show();
  std::array<int, 2> selecteds{0, 0};
  std::vector<EWeek> weeks{EWeek::WE, EWeek::MO};
  int confirms = 0;
  PickerUtil::showCustomRepeatPicker2([&](const auto&, const auto&) { ++confirms; }, selecteds, weeks);
  auto* view = test::topOf<CustomRepeatPickerView>(*host_);
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(view->summary(), LanguageService::tr("repeatEveryDuration", 1, LanguageService::tr("notifyCustomDays")));
  EXPECT_EQ(view->weekPicker(), nullptr);
  view->intervalDropDown().choose(2);
  view->unitDropDown().choose(1);
  ASSERT_TRUE(test::pumpUntil([&] { return view->weekPicker() != nullptr; }));
  view->weekPicker()->tap(EWeek::FR);
  test::shot(*window_, "repeat_dialog");
  view->footer().cancelButton().clicked();
  ASSERT_TRUE(test::pumpUntil([&] { return host_->count() == 0; }));
  EXPECT_EQ(confirms, 0);
  EXPECT_EQ(selecteds, (std::array<int, 2>{0, 0}));
  EXPECT_EQ(weeks, (std::vector<EWeek>{EWeek::WE, EWeek::MO}));
}

// The unit drop-down's list is drawn on the menu colour (nothing of the card shows through
// it) and leaves the confirm button uncovered.
TEST_F(PickerWidgetTest, RepeatDialogUnitListHasItsBackgroundAndLeavesConfirmFree) {
  show();
  PickerUtil::showCustomRepeatPicker2(nullptr, {0, 0}, {});
  auto* view = test::topOf<CustomRepeatPickerView>(*host_);
  ASSERT_NE(view, nullptr);
  ASSERT_TRUE(test::pumpUntil([&] { return view->unitDropDown().get_allocated_width() > 1; }));
  view->unitDropDown().popup();
  ASSERT_TRUE(test::pumpUntil([&] {
    Gtk::ListBox* list = view->unitDropDown().list();
    return list && list->get_mapped() && list->get_allocated_height() > 1;
  }));
  test::pumpFor(std::chrono::milliseconds(500));  // the list's fade-in
  Gtk::ListBox& list = *view->unitDropDown().list();
  test::shot(*window_, "repeat_unit_list");
  // The list's box in window coordinates against the confirm button's.
  Gtk::Widget* card = list.get_parent()->get_parent()->get_parent();  // viewport, scroller, card
  int lx = 0, ly = 0, cx = 0, cy = 0;
  ASSERT_TRUE(card->translate_coordinates(*window_, 0, 0, lx, ly));
  Gtk::Button& confirm = view->footer().confirmButton();
  ASSERT_TRUE(confirm.translate_coordinates(*window_, 0, 0, cx, cy));
  const Gdk::Rectangle listBox(lx, ly, card->get_allocated_width(), card->get_allocated_height());
  const Gdk::Rectangle confirmBox(cx, cy, confirm.get_allocated_width(), confirm.get_allocated_height());
  EXPECT_FALSE(listBox.intersects(confirmBox)) << "list " << lx << "," << ly << " " << listBox.get_width() << "x"
                                               << listBox.get_height() << "; confirm " << cx << "," << cy;
  // The card's own padding below the last entry shows the menu colour, not what lies
  // under the list.
  window_->get_window()->process_updates(true);
  auto pixbuf = Gdk::Pixbuf::create(window_->get_window(), lx + 4, ly + listBox.get_height() - 3,
                                    listBox.get_width() - 8, 1);
  ASSERT_TRUE(pixbuf);
  const Color menu = ZQColors::getColor("menuBg");
  const guint8* p = pixbuf->get_pixels();
  int off = 0;
  for (int x = 0; x < pixbuf->get_width(); ++x) {
    const guint8* px = p + x * pixbuf->get_n_channels();
    if (std::abs(px[0] - menu.red()) > 3 || std::abs(px[1] - menu.green()) > 3 || std::abs(px[2] - menu.blue()) > 3) ++off;
  }
  EXPECT_EQ(off, 0) << "pixels of the list's foot not in the menu colour";
}

TEST_F(PickerWidgetTest, RepeatDialogConfirmHandsOverTheEditedLists) {
  show();
  std::optional<std::pair<std::array<int, 2>, std::vector<EWeek>>> got;
  PickerUtil::showCustomRepeatPicker2([&](const auto& s, const auto& w) { got.emplace(s, w); }, {1, 1},
                                      {EWeek::TU});
  auto* view = test::topOf<CustomRepeatPickerView>(*host_);
  ASSERT_NE(view, nullptr);
  ASSERT_NE(view->weekPicker(), nullptr);
  // The only weekday stays chosen, with the warning, and the change is still reported.
  view->weekPicker()->tap(EWeek::TU);
  EXPECT_EQ(ToastUtil::currentText(), LanguageService::tr("selectAtLeastOne"));
  EXPECT_TRUE(view->weekPicker()->chip(EWeek::TU).get_style_context()->has_class("chosen"));
  view->weekPicker()->tap(EWeek::MO);
  EXPECT_EQ(view->summary().find(LanguageService::tr("calSimpleWeek1")) < view->summary().find(
                                                                            LanguageService::tr("calSimpleWeek2")),
            true);
  view->footer().confirmButton().clicked();
  ASSERT_TRUE(got);
  EXPECT_EQ(got->first, (std::array<int, 2>{1, 1}));
  EXPECT_EQ(got->second, (std::vector<EWeek>{EWeek::MO, EWeek::TU}));
  ASSERT_TRUE(test::pumpUntil([&] { return host_->count() == 0; }));
}

TEST_F(PickerWidgetTest, WeekdayChipsShrinkLongNamesBeforeCuttingThem) {
  show();
  LanguageService::getInstance().updateLanguage("en");
  PickerUtil::showCustomRepeatPicker2([](const auto&, const auto&) {}, {0, 1}, {EWeek::MO});
  auto* view = test::topOf<CustomRepeatPickerView>(*host_);
  ASSERT_NE(view, nullptr);
  ASSERT_NE(view->weekPicker(), nullptr);
  FittedLabel& wednesday = view->weekPicker()->chipLabel(EWeek::WE);
  // "Wednesday" at 12 is wider than its 60-wide chip: drawn smaller, whole, not cut.
  ASSERT_TRUE(test::pumpUntil([&] { return wednesday.fitted().fontSize != 12; }));
  EXPECT_LT(wednesday.fitted().fontSize, 12);
  EXPECT_EQ(wednesday.fitted().fontSize, std::floor(wednesday.fitted().fontSize));
  EXPECT_FALSE(wednesday.fitted().ellipsize);
  // Narrower and narrower: the size falls in whole steps, the cut comes only at 6.
  double last = 12;
  for (int width = 60; width >= 4; width -= 4) {
    SCOPED_TRACE(width);
    const FittedText f = wednesday.fitFor(width);
    EXPECT_LE(f.fontSize, last);
    EXPECT_GE(f.fontSize, 6);
    if (f.ellipsize) EXPECT_EQ(f.fontSize, 6);
    last = f.fontSize;
  }
  EXPECT_TRUE(wednesday.fitFor(4).ellipsize);
  // The name takes the chip's colour: white when chosen, the theme's "subtitleText" if not.
  const auto colour = [](FittedLabel& l) { return l.get_style_context()->get_color(l.get_state_flags()); };
  const Gdk::RGBA white("#FFFFFF");
  EXPECT_EQ(colour(view->weekPicker()->chipLabel(EWeek::MO)).to_string(), white.to_string());
  // (Style changes reach the widgets with the next frame.)
  const auto subtitleTaken = [&] {
    const Color subtitle = ZQColors::getColor("subtitleText");
    const Gdk::RGBA other = colour(wednesday);
    return std::abs(other.get_red() * 255 - subtitle.red()) <= 1 &&
           std::abs(other.get_blue() * 255 - subtitle.blue()) <= 1;
  };
  EXPECT_TRUE(test::pumpUntil(subtitleTaken));
  test::shot(*window_, "repeat_weekdays_light_en");
  // And the dark theme's, after a switch while the dialog is open.
  ThemeService::getInstance().changeTheme(EThemeMode::dark);
  ASSERT_TRUE(test::pumpUntil([] { return !ThemeService::getInstance().rebuildPending(); }));
  EXPECT_TRUE(test::pumpUntil(subtitleTaken));
  test::shot(*window_, "repeat_weekdays_dark_en");
  LanguageService::getInstance().updateLanguage("ko");
  test::shot(*window_, "repeat_weekdays_dark_ko");
  ThemeService::getInstance().changeTheme(EThemeMode::light);
  ASSERT_TRUE(test::pumpUntil([] { return !ThemeService::getInstance().rebuildPending(); }));
  test::shot(*window_, "repeat_weekdays_light_ko");
  LanguageService::getInstance().updateLanguage("en");
}

TEST_F(PickerWidgetTest, OpenDialogsFollowALanguageSwitch) {
  show();
  LanguageService& language = LanguageService::getInstance();
  language.updateLanguage("en");
  const auto footerTexts = [](PickerFooter& f) {
    return std::pair{test::findAll<FittedLabel>(&f.cancelButton()).front()->text(),
                     test::findAll<FittedLabel>(&f.confirmButton()).front()->text()};
  };
  const auto title = [&] { return test::findAll<PickerDialogHeader>(host_->topLayer()).front()->title(); };

  PickerUtil::showCustomRepeatPicker2([](const auto&, const auto&) {}, {1, 1}, {EWeek::WE});
  auto* repeat = test::topOf<CustomRepeatPickerView>(*host_);
  ASSERT_NE(repeat, nullptr);
  const std::string englishTitle = title();
  language.updateLanguage("zh_CN");
  EXPECT_NE(title(), englishTitle);
  EXPECT_EQ(title(), LanguageService::tr("notifyRecurrenceCustom"));
  EXPECT_EQ(footerTexts(repeat->footer()), std::pair(LanguageService::tr("cancel"), LanguageService::tr("confirm")));
  EXPECT_EQ(repeat->unitDropDown().faceText(), LanguageService::tr("notifyCustomWeeks"));
  EXPECT_EQ(repeat->weekPicker()->chipLabel(EWeek::WE).text(), LanguageService::tr("calFullWeek3"));
  EXPECT_NE(repeat->summary().find(LanguageService::tr("calSimpleWeek3")), std::string::npos) << repeat->summary();
  test::shot(*window_, "repeat_dialog_switched_zh");
  host_->closeTop();

  // The reminder list's rows and the custom reminder dialog's lists, back to English.
  auto id = std::make_shared<DialogHost::Id>(0);
  auto* reminder = Gtk::make_managed<ReminderPickerDialog>(
      sixAdvances(), std::vector<int>{0}, [](const auto&, const auto&) {}, [] {}, 0);
  *id = DialogUtil::showPositionDialog(reminder, std::nullopt, 100, 100, 200);
  reminder->tap(6);
  auto* custom = test::topOf<CustomReminderPickerView>(*host_);
  ASSERT_NE(custom, nullptr);
  language.updateLanguage("en");
  EXPECT_EQ(custom->daysDropDown().faceText(), "Today");
  EXPECT_EQ(custom->hourDropDown().entries()[9], "09" + LanguageService::tr("pickerHour"));
  EXPECT_EQ(footerTexts(custom->footer()).first, "Cancel");
  auto* customRow = test::findAll<Gtk::Label>(reminder->list().rowWidget(6)).front();
  EXPECT_EQ(customRow->get_text(), LanguageService::tr("notifyRecurrenceCustom"));
  EXPECT_EQ(test::findAll<Gtk::Label>(reminder->list().rowWidget(0)).front()->get_text(),
            sixAdvances()[0].makeText());
}

TEST_F(PickerWidgetTest, OpenPickersFollowALanguageSwitch) {
  LanguageService& language = LanguageService::getInstance();
  language.updateLanguage("en");
  auto* picker = Gtk::make_managed<ZQDatePicker>(DateTime::local(2024, 3, 15, 9, 30), nullptr);
  content_->pack_start(*picker, false, false);
  show();

  // The date flyout: the rows in the new language (month names, the year and day texts by
  // the same rules) and the columns in its order (English puts the day first, Chinese and
  // Korean the year), on the same date; the keyboard stays in the first column.
  picker->button().clicked();
  ASSERT_TRUE(test::pumpUntil([&] { return picker->content() && picker->content()->get_mapped(); }));
  DatePickerContentPopUp* flyout = picker->content();
  ASSERT_TRUE(test::pumpUntil([&] { return flyout->column(DatePickerField::day)->is_focus(); }));
  const std::string englishMonth = flyout->column(DatePickerField::month)->textOf(2);
  const std::string englishButton = picker->buttonText();
  const auto left = [&](DatePickerField field) {
    int x = 0, y = 0;
    flyout->column(field)->translate_coordinates(*flyout, 0, 0, x, y);
    return x;
  };
  for (const char* lang : {"zh_CN", "ko"}) {
    SCOPED_TRACE(lang);
    language.updateLanguage(lang);
    const AppLocale& locale = language.appLocale();
    PickerListColumn* month = flyout->column(DatePickerField::month);
    PickerListColumn* year = flyout->column(DatePickerField::year);
    PickerListColumn* day = flyout->column(DatePickerField::day);
    ASSERT_TRUE(month && year && day);
    EXPECT_EQ(month->textOf(2), DatePickerRules::monthText(2024, 3, locale));
    EXPECT_NE(month->textOf(2), englishMonth);
    EXPECT_EQ(year->textOf(124), DatePickerRules::yearText(2024, locale));
    EXPECT_EQ(day->textOf(14), DatePickerRules::dayText(flyout->localDate(), 15, locale));
    EXPECT_EQ(std::tuple(year->centredRow(), month->centredRow(), day->centredRow()), std::tuple(124, 2, 14));
    EXPECT_TRUE(year->is_focus());
    ASSERT_TRUE(test::pumpUntil([&] { return day->get_allocated_width() > 1 && left(DatePickerField::year) < left(DatePickerField::day); }));
    EXPECT_NE(picker->buttonText(), englishButton) << "the button's date follows too";
    test::shot(*window_, std::string("date_flyout_switched_") + lang);
  }
  host_->closeTop();

  // The date sheet: English rows are plain numbers, Chinese ones carry the suffixes.
  language.updateLanguage("en");
  PickerUtil::showDatePicker(nullptr, "Date", DateTime::local(2024, 1, 31));
  PickerWidget* sheet = test::findAll<PickerWidget>(host_->topLayer()).front();
  EXPECT_EQ(sheet->column(0)->textOf(124), "2024");
  EXPECT_EQ(sheet->column(2)->textOf(30), "31");
  language.updateLanguage("zh_CN");
  ASSERT_FALSE(LanguageService::tr("pickerYear").empty());
  EXPECT_EQ(sheet->column(0)->textOf(124), "2024" + LanguageService::tr("pickerYear"));
  EXPECT_EQ(sheet->column(1)->textOf(0), "1" + LanguageService::tr("pickerMonth"));
  EXPECT_EQ(sheet->column(2)->textOf(30), "31" + LanguageService::tr("pickerDay"));
  test::shot(*window_, "wheel_sheet_switched_zh");
  host_->closeTop();

  // The subset picker given translation keys: rows and the confirmed texts follow.
  language.updateLanguage("en");
  std::optional<std::vector<std::string>> texts;
  DialogUtil::showMultiPickerMenu([&](const auto&, const auto& t) { texts = t; },
                                  MultiPickerDialog::translated({"calFullWeek1", "calFullWeek2"}), {1}, 50, 20);
  auto* multi = test::topOf<MultiPickerDialog>(*host_);
  ASSERT_NE(multi, nullptr);
  const auto rowText = [&](int i) { return test::findAll<Gtk::Label>(multi->list().rowWidget(i)).front()->get_text(); };
  EXPECT_EQ(rowText(0), "Monday");
  language.updateLanguage("zh_CN");
  EXPECT_EQ(rowText(0), LanguageService::tr("calFullWeek1"));
  EXPECT_NE(rowText(0), "Monday");
  multi->list().footer().confirmButton().clicked();
  ASSERT_TRUE(test::pumpUntil([&] { return texts.has_value(); }));
  EXPECT_EQ(*texts, std::vector<std::string>{LanguageService::tr("calFullWeek2")});
  language.updateLanguage("en");
}

TEST_F(PickerWidgetTest, CountTypedAsDigits) {
  show();
  std::vector<long long> got;
  DialogUtil::showNumberPickerDialog([&](long long n) { got.push_back(n); }, std::nullopt);
  auto* dialog = test::topOf<NumberPickerDialog>(*host_);
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(dialog->field().get_text(), "1");
  dialog->field().set_text("");
  ASSERT_TRUE(test::pumpUntil([&] { return dialog->field().get_text() == "1"; }));
  // Typed: letters are dropped, "007" stays as typed and counts 7.
  dialog->field().set_text("");
  int pos = 0;
  dialog->field().insert_text("0a07", 4, pos);
  test::pumpPending();
  EXPECT_EQ(dialog->field().get_text(), "007");
  test::shot(*window_, "count_dialog");
  EXPECT_EQ(dialog->number(), 7);
  dialog->minusButton().clicked();
  EXPECT_EQ(dialog->field().get_text(), "6");
  dialog->footer().confirmButton().clicked();
  ASSERT_TRUE(test::pumpUntil([&] { return host_->count() == 0; }));
  EXPECT_EQ(got, std::vector<long long>{6});
}

TEST_F(PickerWidgetTest, CountPlusPassesFiveDigitsEscapeCancels) {
  show();
  std::vector<long long> got;
  DialogUtil::showNumberPickerDialog([&](long long n) { got.push_back(n); }, 99999);
  auto* dialog = test::topOf<NumberPickerDialog>(*host_);
  ASSERT_NE(dialog, nullptr);
  dialog->plusButton().clicked();
  EXPECT_EQ(dialog->field().get_text(), "100000");
  dialog->field().grab_focus();
  test::sendKey(dialog->field(), GDK_KEY_Escape);
  ASSERT_TRUE(test::pumpUntil([&] { return host_->count() == 0; }));
  EXPECT_TRUE(got.empty());
}

TEST_F(PickerWidgetTest, ReminderDialogLimitsAndCustomRow) {
  show();
  std::optional<std::pair<std::vector<int>, std::vector<ReminderAdvance>>> got;
  auto advances = sixAdvances();
  std::vector<int> selected{0, 1, 2, 3, 4};
  auto id = std::make_shared<DialogHost::Id>(0);
  auto* dialog = Gtk::make_managed<ReminderPickerDialog>(
      advances, selected, [&](const auto& s, const auto& a) { got.emplace(s, a); },
      [id] { DialogHost::root()->close(*id); }, 0);
  *id = DialogUtil::showPositionDialog(dialog, std::nullopt, 100, 100, 200);
  test::shot(*window_, "reminder_dialog");
  dialog->tap(5);  // a sixth
  EXPECT_EQ(ToastUtil::currentText(), LanguageService::tr("selectUp2", 5));
  EXPECT_EQ(dialog->model().selection().size(), 5u);
  // The custom row opens the custom reminder dialog at 0 days and the first advance's time.
  dialog->tap(6);
  auto* custom = test::topOf<CustomReminderPickerView>(*host_);
  ASSERT_NE(custom, nullptr);
  EXPECT_EQ(custom->daysDropDown().faceText(), LanguageService::tr("notifyToday"));
  EXPECT_EQ(custom->hourDropDown().selected(), 9);
  custom->daysDropDown().choose(3);
  custom->minuteDropDown().choose(45);
  test::pumpPending();
  custom->footer().confirmButton().clicked();
  ASSERT_TRUE(test::pumpUntil([&] { return host_->count() == 1; }));
  ASSERT_EQ(dialog->model().advances().size(), 7u);
  EXPECT_EQ(dialog->model().advances().back().d, -3);
  EXPECT_EQ(dialog->model().advances().back().m, 45);
  EXPECT_FALSE(dialog->model().isSelected(6));  // five already: added unselected
  dialog->list().footer().confirmButton().clicked();
  ASSERT_TRUE(got);
  EXPECT_EQ(got->first, (std::vector<int>{0, 1, 2, 3, 4}));
  EXPECT_EQ(advances.size(), 6u);  // the caller's lists are untouched
  EXPECT_EQ(selected.size(), 5u);
}

TEST_F(PickerWidgetTest, MultiPickerReportsInSelectionOrderAndLongListsScroll) {
  show();
  std::optional<std::pair<std::vector<int>, std::vector<std::string>>> got;
  std::vector<std::string> items;
  for (int i = 0; i < 40; ++i) items.push_back("item " + std::to_string(i));
  DialogUtil::showMultiPickerMenu([&](const auto& s, const auto& t) { got.emplace(s, t); }, items, {3}, 50, 20);
  auto* dialog = test::topOf<MultiPickerDialog>(*host_);
  ASSERT_NE(dialog, nullptr);
  // 40 rows of 30 do not fit an 800-high window: they scroll, the buttons stay visible.
  ASSERT_TRUE(test::pumpUntil([&] { return dialog->list().scrolls(); }));
  ASSERT_TRUE(test::pumpUntil([&] { return dialog->list().footer().get_mapped(); }));
  int x = 0, y = 0;
  dialog->list().footer().confirmButton().translate_coordinates(*window_, 0, 0, x, y);
  EXPECT_LT(y + dialog->list().footer().confirmButton().get_allocated_height(), 800);
  // Space on a focused row toggles it.
  dialog->list().rowWidget(1)->grab_focus();
  test::sendKey(*dialog->list().rowWidget(1), GDK_KEY_space);
  dialog->tap(3);
  dialog->tap(3);
  dialog->list().footer().confirmButton().clicked();
  ASSERT_TRUE(test::pumpUntil([&] { return host_->count() == 0; }));
  ASSERT_TRUE(got);
  EXPECT_EQ(got->first, (std::vector<int>{1, 3}));
  EXPECT_EQ(got->second, (std::vector<std::string>{"item 1", "item 3"}));
}

// Both list pickers take the keyboard as they show: the first row is focused, Tab walks
// the rows, Space ticks the focused one, Enter presses confirm and hands the ticks over.
// On the reminder picker's custom row Enter opens the custom dialog instead.
TEST_F(PickerWidgetTest, ListPickersTakeTheKeysAndEnterConfirms) {
  show();
  test::focusWindow(*window_);
  std::vector<int> confirmed;
  bool reported = false;
  auto record = [&](const std::vector<int>& selection, const auto&) {
    confirmed = selection;
    reported = true;
  };
  struct Case {
    const char* name;
    std::function<PickerListView&()> open;
    std::vector<int> expected;  // row 1 ticked by Space beside what was ticked before
  };
  const Case cases[] = {
      {"reminder",
       [&]() -> PickerListView& {
         auto id = std::make_shared<DialogHost::Id>(0);
         auto* dialog = Gtk::make_managed<ReminderPickerDialog>(
             sixAdvances(), std::vector<int>{0}, record, [id] { DialogHost::closeLater(*id); }, 0);
         *id = DialogUtil::showPositionDialog(dialog, std::nullopt, 100, 100, 200);
         return dialog->list();
       },
       {0, 1}},
      {"multi",
       [&]() -> PickerListView& {
         DialogUtil::showMultiPickerMenu(record, std::vector<std::string>{"a", "b", "c"}, {2}, 100, 100);
         return test::topOf<MultiPickerDialog>(*host_)->list();
       },
       {2, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    reported = false;
    PickerListView& list = c.open();
    ASSERT_TRUE(test::pumpUntil([&] { return list.rowWidget(0) && list.rowWidget(0)->is_focus(); }))
        << "the first row holds the keyboard";
    test::sendKey(*window_, GDK_KEY_Tab);
    ASSERT_TRUE(test::pumpUntil([&] { return list.rowWidget(1) && list.rowWidget(1)->is_focus(); }));
    test::sendKey(*window_, GDK_KEY_space);
    test::pumpPending();
    EXPECT_FALSE(reported) << "Space ticks, it does not confirm";
    test::sendKey(*window_, GDK_KEY_Return);
    EXPECT_TRUE(test::pumpUntil([&] { return host_->count() == 0; }));
    EXPECT_TRUE(reported);
    EXPECT_EQ(confirmed, c.expected);
  }

  // The custom row is an action: Enter on it opens the custom dialog over the picker.
  auto* dialog = Gtk::make_managed<ReminderPickerDialog>(sixAdvances(), std::vector<int>{0}, nullptr, nullptr, 0);
  DialogUtil::showPositionDialog(dialog, std::nullopt, 100, 100, 200);
  ASSERT_TRUE(test::pumpUntil([&] { return dialog->list().rowWidget(0)->is_focus(); }));
  dialog->list().rowWidget(6)->grab_focus();
  test::sendKey(*window_, GDK_KEY_Return);
  EXPECT_TRUE(test::pumpUntil([&] { return test::topOf<CustomReminderPickerView>(*host_) != nullptr; }));
  EXPECT_EQ(host_->count(), 2u);
}

// The round mark at a row's right end is part of the row: a click on it ticks or unticks
// the entry as a click on its text does, in both list dialogs (the default "Today (09:00)"
// too, once another advance is ticked).
TEST_F(PickerWidgetTest, AClickOnARowsCheckMarkTicksTheRow) {
  show();
  // Clicks the marks of `rows` in turn, expecting the selection after each.
  auto clickMarks = [&](PickerListView& list, const std::function<std::vector<int>()>& selection,
                        const std::vector<std::pair<int, std::vector<int>>>& steps) {
    for (const auto& step : steps) {
      const int row = step.first;
      const std::vector<int>& expected = step.second;
      SCOPED_TRACE("row " + std::to_string(row));
      // The rows are rebuilt after each tap: the mark is looked up afresh.
      PickerMarks* mark = nullptr;
      ASSERT_TRUE(test::pumpUntil([&] {
        auto marks = test::findAll<PickerMarks>(list.rowWidget(row));
        mark = marks.empty() ? nullptr : marks.front();
        return mark && mark->get_mapped() && mark->get_allocated_width() > 1;
      }));
      ASSERT_TRUE(test::clickMiddle(*mark));
      EXPECT_TRUE(test::pumpUntil([&] { return selection() == expected; }))
          << "selection has " << selection().size() << " entries";
    }
  };
  {
    SCOPED_TRACE("reminder");
    auto* dialog = Gtk::make_managed<ReminderPickerDialog>(sixAdvances(), std::vector<int>{0, 1}, nullptr, nullptr, 0);
    const auto id = DialogUtil::showPositionDialog(dialog, std::nullopt, 100, 100, 200);
    // "Today (09:00)" unticked, then "2 days" ticked.
    clickMarks(dialog->list(), [&] { return dialog->model().selection(); }, {{0, {1}}, {2, {1, 2}}});
    host_->close(id);
  }
  {
    SCOPED_TRACE("multi");
    auto* dialog = Gtk::make_managed<MultiPickerDialog>(std::vector<std::string>{"a", "b", "c"}, std::vector<int>{0},
                                                        nullptr, nullptr, 0);
    DialogUtil::showPositionDialog(dialog, std::nullopt, 100, 100, 200);
    clickMarks(dialog->list(), [&] { return dialog->model().selection(); }, {{1, {0, 1}}, {0, {1}}});
  }
}

}  // namespace
}  // namespace moravin
