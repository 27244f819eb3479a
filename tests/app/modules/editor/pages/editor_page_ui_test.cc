// The first day editor page on a real window: rows with their numbers and check boxes
// after the date's events, typing, Enter and Backspace through GTK's key handling, the
// field moving to a tapped row, read-only, and the save button. Screenshots go to
// MORAVIN_SHOTS_DIR when it is set.
#include "modules/editor/pages/editor_page.h"

#include <gtest/gtest.h>
#include <gdk/gdkkeysyms.h>

#include <memory>
#include <string>
#include <vector>

#include "app/modules/editor/pages/day_card_fixture.h"
#include "components/button/zq_radio_box.h"
#include "modules/editor/views/line_event_list.h"
#include "modules/editor/views/line_text.h"
#include "services/auth/sub_account_service.h"
#include "services/calendar/calendar_config_service.h"
#include "tests/support/full_disk.h"
#include "utils/toast_util.h"

namespace moravin {
namespace {

const std::string P = "\u200B";

class EditorPageTest : public test::DayCardTest<EditorPage> {
 protected:
  void SetUp() override {
    DayCardTest::SetUp();
    config->cellShowIndex(true);
    config->cellTodoMode(true);
  }

  void open(const std::string& date) {
    ASSERT_NO_FATAL_FAILURE(showCard(date));
    settle();
  }
  void settle() {
    test::pumpPending();  // the field hands its edit over on an idle
    // The rows' animation keeps the loop busy: many short turns until the rows settle.
    ASSERT_TRUE(test::pumpUntil([&] { return page->controller().lineReady(); }));
    test::pumpPending();
  }
  // A primary-button click at (x, y) of the rows.
  void click(double x, double y) {
    Gtk::Widget& rows = page->rows();
    for (GdkEventType type : {GDK_BUTTON_PRESS, GDK_BUTTON_RELEASE}) {
      GdkEvent* ev = gdk_event_new(type);
      ev->button.window = GDK_WINDOW(g_object_ref(rows.get_window()->gobj()));
      ev->button.button = GDK_BUTTON_PRIMARY;
      ev->button.x = x;
      ev->button.y = y;
      ev->button.time = GDK_CURRENT_TIME;
      gdk_event_set_device(ev, gdk_seat_get_pointer(gdk_display_get_default_seat(rows.get_display()->gobj())));
      gtk_widget_event(rows.gobj(), ev);
      gdk_event_free(ev);
    }
    settle();
  }
  void key(guint keyval) {
    test::sendKey(page->field(), keyval);
    settle();
  }
  void typeText(const std::string& text) {
    page->field().get_buffer()->insert_interactive_at_cursor(text);
    settle();
  }
  std::vector<std::string> texts() {
    std::vector<std::string> out;
    for (const auto& row : page->rows().rowViews()) out.push_back(row.text);
    return out;
  }
  std::string fieldText() { return page->field().get_buffer()->get_text(true).raw(); }
  void addEvent(const std::string& id, const std::string& text) {
    service_->updateAndSaveEvent(test::makeEvent(id, 1, text, "2024-03-20", R"({"FREQ":"DAILY","UNTIL":"20240320"})"));
  }
};

TEST_F(EditorPageTest, RowsAfterEventsTypingAndTaps) {
  addEvent("event-20240320-090000-000-0", "standup");
  addEvent("event-20240320-100000-000-0", "lunch");
  auto item = items->getItemByDate("2024-03-20");
  item->it_content = "<font color=\"#E53935\">[+]买牛奶 🥛</font>\nplain\n\nlast one";
  items->updateAndSaveItem(item);
  open("2024-03-20");
  EXPECT_EQ(page->eventList().rowCount(), 3u) << "two events and the rule under them";
  EXPECT_EQ(page->dateText(), "Mar 20, 2024");

  auto rows = page->rows().rowViews();
  ASSERT_EQ(rows.size(), 4u);
  EXPECT_EQ(rows[0].number, "3.") << "the events are counted first";
  EXPECT_TRUE(rows[0].hasCheck);
  EXPECT_TRUE(rows[0].checked);
  EXPECT_EQ(rows[2].number, "");
  EXPECT_FALSE(rows[2].hasCheck) << "an empty row has no check box";
  EXPECT_EQ(rows[3].number, "6.");
  EXPECT_TRUE(rows[3].hostsField);
  EXPECT_EQ(fieldText(), P + "last one");
  test::shot(*window_, "editor1-rows");

  // Enter at the end, typing, then Backspace back over the text and the prefix: the new
  // row joins the row above again.
  key(GDK_KEY_End);
  key(GDK_KEY_Return);
  ASSERT_EQ(texts().size(), 5u);
  EXPECT_TRUE(page->rows().rowViews()[4].hostsField);
  typeText("新 row");
  EXPECT_EQ(texts()[4], "新 row");
  EXPECT_EQ(page->rows().rowViews()[4].number, "7.");
  test::shot(*window_, "editor1-typed");
  for (int i = 0; i < 5; ++i) key(GDK_KEY_BackSpace);
  EXPECT_EQ(fieldText(), P);
  key(GDK_KEY_BackSpace);
  ASSERT_EQ(texts().size(), 4u);
  EXPECT_TRUE(page->rows().rowViews()[3].hostsField);
  EXPECT_EQ(page->field().get_buffer()->get_insert()->get_iter().get_offset(), 1 + 8) << "the caret at the joint";
  EXPECT_TRUE(page->field().is_focus());

  // A click on the first row's box reopens it, a second ticks it again and it goes last;
  // a click at the end of its text puts the field there, the caret after its last character.
  EXPECT_EQ(page->rows().offsetAt(0, 1, 4), 0);
  EXPECT_EQ(page->rows().offsetAt(0, 2000, 4), 5);
  auto place = page->rows().rowPlace(0);
  ASSERT_TRUE(place);
  click(place->checkX, place->checkY);
  EXPECT_FALSE(page->rows().rowViews()[0].checked);
  EXPECT_TRUE(page->rows().rowViews()[3].hostsField) << "a box does not move the field";
  click(place->checkX, place->checkY);
  EXPECT_EQ(texts(), (std::vector<std::string>{"plain", "", "last one", "买牛奶 🥛"}));
  EXPECT_TRUE(page->rows().rowViews()[3].checked);
  place = page->rows().rowPlace(3);
  click(place->row.get_width() - 10, place->checkY);
  EXPECT_TRUE(page->rows().rowViews()[3].hostsField);
  EXPECT_FALSE(page->rows().rowViews()[2].hostsField);
  EXPECT_EQ(fieldText(), P + "买牛奶 🥛");
  EXPECT_EQ(page->field().get_buffer()->get_insert()->get_iter().get_offset(), 1 + 5);
  EXPECT_TRUE(page->field().is_focus());
  typeText("!");
  EXPECT_EQ(texts()[3], "买牛奶 🥛!");
  test::shot(*window_, "editor1-tapped");

  // Leaving the page saves the rows, the text typed on this turn too.
  page->field().get_buffer()->insert_at_cursor("?");
  delete page;
  page = nullptr;
  test::pumpPending();
  EXPECT_NE(items->getItemByDate("2024-03-20")->it_content.value_or("").find("买牛奶 🥛!?"), std::string::npos)
      << items->getItemByDate("2024-03-20")->it_content.value_or("");
}

// A keyboard user ticks an event with Enter: its row is built again for the new state,
// and the new box of the same event takes the focus, so Enter again unticks it.
TEST_F(EditorPageTest, EnterOnAnEventsBoxKeepsTheFocusAndTicksBackAndForth) {
  addEvent("event-20240320-090000-000-0", "standup");
  addEvent("event-20240320-100000-000-0", "lunch");
  open("2024-03-20");
  auto box = [&] { return page->eventList().check(1); };
  ASSERT_NE(box(), nullptr);
  // Tab walks from the text field to the box.
  for (int i = 0; i < 40 && !box()->has_focus(); ++i) {
    test::sendKey(*window_, GDK_KEY_Tab);
    test::pumpPending();
  }
  ASSERT_TRUE(box()->has_focus()) << "Tab never reached the box";
  const bool before = box()->checked();
  for (int press = 1; press <= 2; ++press) {
    test::sendKey(*window_, GDK_KEY_Return);
    settle();
    ASSERT_NE(box(), nullptr);
    EXPECT_EQ(box()->checked(), press == 1 ? !before : before) << "press " << press;
    EXPECT_TRUE(box()->has_focus()) << "press " << press;
    EXPECT_FALSE(page->eventList().check(0)->checked()) << "the other event stays as it was";
  }
}

// A click on an event's box whose write fails leaves the box empty and says so.
TEST_F(EditorPageTest, AnEventTickThatCannotBeWrittenStaysUnticked) {
  addEvent("event-20240320-090000-000-0", "standup");
  open("2024-03-20");
  ASSERT_NE(page->eventList().check(0), nullptr);
  {
    test::FullDisk full;
    page->eventList().check(0)->clicked();
  }
  settle();
  ASSERT_NE(page->eventList().check(0), nullptr);
  EXPECT_FALSE(page->eventList().check(0)->checked());
  EXPECT_EQ(ToastUtil::currentText(), LanguageService::tr("saveFailed"));
  test::shot(*window_, "editor1-tick-save-failed");
}

TEST_F(EditorPageTest, ReadonlyDarkChinese) {
  auto item = items->getItemByDate("2024-03-20");
  item->it_content = "只读 line\nsecond";
  items->updateAndSaveItem(item);
  SharedPref::box().write(SubAccountService::kSubAccountList, R"({"vdata":[{"id":0,"readonly":true}]})");
  subs->initSubAccountService();
  LanguageService::getInstance().updateLanguage("zh_CN");
  ThemeService::getInstance().changeTheme(EThemeMode::dark);
  page = Gtk::make_managed<EditorPage>("2024-03-20", [this] { ++closed; });
  overlay_->add(*page);
  window_->show_all();
  ASSERT_TRUE(test::pumpUntil([&] { return page->field().get_mapped(); }));
  settle();
  EXPECT_FALSE(page->field().get_editable());
  page->controller().toggleComplete(0, true);
  EXPECT_EQ(ToastUtil::currentText(), LanguageService::tr("subAccountReadonly"));
  EXPECT_FALSE(page->rows().rowViews()[0].checked);
  test::shot(*window_, "editor1-readonly-dark-zh");
  ThemeService::getInstance().changeTheme(EThemeMode::light);
  settle();
  test::shot(*window_, "editor1-readonly-light-zh");
}

}  // namespace
}  // namespace moravin
