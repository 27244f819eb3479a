// The event, countdown and reminder editors opened through their opener on real widgets
// over temporary boxes: what the cells and menus show, the kind menu, the advance picker,
// the WeChat card, the delete menu, theme and language switches. Screenshots go to
// MORAVIN_SHOTS_DIR when it is set.
#include "modules/home/pages/editor_event_opener.h"

#include <gtest/gtest.h>
#include <gtkmm/main.h>
#include <gtkmm/overlay.h>
#include <gtkmm/window.h>

#include "app/modules/home/ui/event_ui_fixture.h"
#include "components/button/gradient_button.h"
#include "components/common/common_scroll_view.h"
#include "components/picker/custom_reminder_picker_view.h"
#include "components/picker/reminder_picker_dialog.h"
#include "components/picker/zq_date_picker.h"
#include "components/setting/setting_multi_drop_bar.h"
#include "fakes/fake_editor_dialogs.h"
#include "fakes/fake_sync_service.h"
#include "modules/home/pages/editor_countdown_page.h"
#include "modules/home/pages/editor_event_page.h"
#include "modules/home/pages/editor_notify_page.h"
#include "modules/home/views/editor/editor_click_bar_v.h"
#include "modules/home/views/editor/editor_switch_bar.h"
#include "modules/home/views/editor/event_delete_menu.h"
#include "res/language/language_service.h"
#include "res/theme/gtk/theme_css_bridge.h"
#include "res/theme/theme_service.h"
#include "res/theme/zq_images.h"
#include "framework/event.h"
#include "framework/ui/back_key.h"
#include "framework/lifetime.h"
#include "services/auth/auth_service.h"
#include "services/auth/secret_store.h"
#include "services/calendar/recurrence_helper.h"
#include "services/calendar/usermodel/recurrence.h"
#include "support/find_named.h"
#include "support/full_disk.h"
#include "support/ink.h"
#include "support/keys.h"
#include "support/main_loop.h"
#include "support/scoped_time_zone.h"
#include "utils/toast_util.h"

namespace moravin::test {
namespace {

std::string tr(std::string_view key) { return LanguageService::tr(key); }

class EditorPagesTest : public EventUiTest {
 protected:
  void SetUp() override {
    EventUiTest::SetUp();
    setNow(2024, 3, 20, 10, 44);
    overlay_->add(*Gtk::make_managed<Gtk::Box>());
    window_->resize(1000, 800);
    window_->show_all();
    ASSERT_TRUE(pumpUntil([&] { return overlay_->get_allocated_height() > 100; }));
  }

  template <class Page>
  Page* open(EEventType kind, EditorEventParams params) {
    const DialogHost::Id id = EditorEventOpener::open(kind, std::move(params));
    if (id == 0) return nullptr;
    EXPECT_TRUE(pumpUntil([&] {
      auto pages = findAll<Page>(host_->topLayer());
      return !pages.empty() && pages[0]->get_mapped() && pages[0]->get_allocated_width() > 1;
    }));
    auto pages = findAll<Page>(host_->topLayer());
    return pages.empty() ? nullptr : pages[0];
  }

  std::shared_ptr<EventTable> store(const std::string& id, int64_t type, const std::string& ruleJson,
                                    const std::string& info = "", const std::string& reminder = "") {
    auto e = makeEvent(id, type, "Swim", "2024-03-20", ruleJson);
    if (!info.empty()) e->set_ev_info(info);
    if (!reminder.empty()) e->set_ev_reminder(reminder);
    service_->updateAndSaveEvent(e);
    return e;
  }

};

TEST_F(EditorPagesTest, EventPageEndCellFollowsTheRepeat) {
  std::vector<std::string> saved;
  auto* page = open<EditorEventPage>(
      EEventType::normal, {.uniqueId = "", .date = "2024-03-20", .text = "", .needSync = true,
                           .onSaved = [&](const std::string& id) { saved.push_back(id); }, .onDeleted = nullptr});
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(page->headerTitle(), tr("event"));
  EXPECT_EQ(page->get_allocated_width(), 380);
  // A new event repeats weekly, no end.
  ASSERT_NE(page->endCell(), nullptr);
  EXPECT_EQ(page->endCell()->valueText(), tr("notifyNoLimit"));
  EXPECT_EQ(page->endCell()->titleText(), tr("notifyEndDate"));
  snap("editor_event_light_en");

  // The repeat menu in English has no lunar entry; Week is current.
  auto menu = page->repeatMenu();
  ASSERT_EQ(menu.size(), 11u);
  EXPECT_TRUE(menu[3].current);
  page->repeatBar()->face().clicked();
  pumpFor(std::chrono::milliseconds{150});
  snap("editor_event_repeat_menu_en");
  host_->closeTop();
  pumpPending();

  menu[0].action();  // none
  pumpPending();
  EXPECT_EQ(page->plainEndText(), tr("notifyRecurrenceNone"));
  EXPECT_EQ(page->endCell(), nullptr);
  page->repeatMenu()[9].action();  // Ebbinghaus
  pumpPending();
  ASSERT_NE(page->endCell(), nullptr);
  EXPECT_EQ(page->endCell()->valueText(), "7");
  EXPECT_EQ(page->endCell()->titleText(), tr("notifyCount"));

  // Empty title: the toast, the page stays.
  page->saveButton().clicked();
  EXPECT_EQ(ToastUtil::currentText(), tr("notifyHint"));
  EXPECT_EQ(host_->count(), 1u);

  LanguageService::getInstance().updateLanguage("zh_CN");
  pumpPending();
  EXPECT_EQ(page->headerTitle(), tr("event"));
  EXPECT_EQ(page->repeatMenu().size(), 12u);  // the lunar entry in Chinese
  ThemeService::getInstance().changeTheme(EThemeMode::dark);
  pumpFor(std::chrono::milliseconds{2000});
  snap("editor_event_dark_zh");
}

// A picked value builds the editor's rows again, a theme or language switch the whole
// page: the keyboard stays on the control it was on (its replacement has the same name),
// not on a freed one where the next key went nowhere. A desktop that turns dark while the
// pickers are walked by Tab did that.
TEST_F(EditorPagesTest, TheKeyboardStaysOnItsControlThroughARebuild) {
  auto* page = open<EditorNotifyPage>(EEventType::reminder, {.uniqueId = "", .date = "2024-03-20"});
  ASSERT_NE(page, nullptr);
  bool themeRebuilt = false;
  Lifetime watch;
  watch.add(ThemeService::getInstance().signalRebuild().connect([&] { themeRebuilt = true; }));
  bool dark = false;
  bool chinese = false;
  struct Cause {
    const char* name;
    std::function<void()> run;
  };
  const Cause causes[] = {
      {"a repeat picked",
       [&] {
         page->repeatMenu()[1].action();  // daily
         pumpPending();
       }},
      {"the theme switched",
       [&] {
         themeRebuilt = false;
         dark = !dark;
         ThemeService::getInstance().changeTheme(dark ? EThemeMode::dark : EThemeMode::light);
         EXPECT_TRUE(pumpUntil([&] { return themeRebuilt; }));
         pumpPending();
       }},
      {"the language switched",
       [&] {
         chinese = !chinese;
         LanguageService::getInstance().updateLanguage(chinese ? "zh_CN" : "en");
         pumpPending();
       }},
  };
  for (const Cause& cause : causes) {
    for (const char* name :
         {"event-editor-start", "event-editor-repeat", "event-editor-time", "event-editor-advances", "event-editor-save"}) {
      SCOPED_TRACE(std::string(cause.name) + " on " + name);
      Gtk::Widget* control = findNamed(*page, name);
      ASSERT_NE(control, nullptr);
      control->grab_focus();
      ASSERT_EQ(window_->get_focus(), control);
      cause.run();
      Gtk::Widget* focus = window_->get_focus();
      ASSERT_NE(focus, nullptr) << "the keyboard fell out of the editor";
      EXPECT_EQ(focus->get_name(), name);
      EXPECT_TRUE(focus->is_ancestor(*page));
    }
  }
}

TEST_F(EditorPagesTest, SaveStoresAndCloses) {
  std::vector<std::string> saved;
  auto* page = open<EditorEventPage>(
      EEventType::normal, {.uniqueId = "", .date = "2024-03-20", .text = "<font color=\"#ffff0000\">Swim</font>",
                           .needSync = true, .onSaved = [&](const std::string& id) { saved.push_back(id); },
                           .onDeleted = nullptr});
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(page->controller().titleController.text(), "Swim");
  page->saveButton().clicked();
  pumpPending();
  ASSERT_EQ(saved.size(), 1u);
  EXPECT_TRUE(pumpUntil([&] { return host_->count() == 0; }));
  auto event = service_->getEventByUniqueId(saved[0]);
  ASSERT_TRUE(event);
  EXPECT_EQ(event->ev_content, "<font color=\"#FF0000\">Swim</font>");
  EXPECT_EQ(sync_->requests.size(), 1u);
}

// Escape leaves each editor as its close cross does: closed, nothing stored. A click
// outside still leaves it open.
TEST_F(EditorPagesTest, EscapeClosesEachEditorWithoutSaving) {
  BackKey::install(*window_);
  const std::pair<const char*, EEventType> kinds[] = {
      {"event", EEventType::normal}, {"countdown", EEventType::countdown}, {"reminder", EEventType::reminder}};
  // As a card, and as the sheet a narrow window shows it in.
  for (const auto& [name, kind] : kinds) {
    for (const EditorPresentation how : {EditorPresentation::card, EditorPresentation::bottomSheet}) {
      SCOPED_TRACE(std::string(name) + (how == EditorPresentation::card ? " card" : " sheet"));
      std::vector<std::string> saved;
      const DialogHost::Id id = EditorEventOpener::open(
          kind, {.uniqueId = "", .date = "2024-03-20", .text = "Swim", .needSync = true,
                 .onSaved = [&](const std::string& savedId) { saved.push_back(savedId); }, .onDeleted = nullptr},
          how);
      ASSERT_NE(id, 0u);
      ASSERT_TRUE(pumpUntil([&] { return host_->topLayer() && host_->topLayer()->get_mapped(); }));
      sendKey(*window_, GDK_KEY_Escape);
      EXPECT_TRUE(pumpUntil([&] { return !host_->isOpen(id); }));
      pumpPending();
      EXPECT_TRUE(saved.empty());
      EXPECT_TRUE(service_->getAllEvents().empty());
      host_->close(id);
    }
  }
}

// On a full disk the save button leaves the editor open with the warning, and the delete
// menu's choice too; the stored event is as it was until a save with room again.
TEST_F(EditorPagesTest, AFailedWriteKeepsTheEditorOpenWithTheWarning) {
  store("weekly", 1, R"({"FREQ":"WEEKLY","BYWEEK":"WE"})");
  std::vector<std::string> saved;
  std::vector<std::string> deleted;
  auto* page = open<EditorEventPage>(
      EEventType::normal, {.uniqueId = "weekly", .date = "2024-03-20", .text = "", .needSync = true,
                           .onSaved = [&](const std::string& id) { saved.push_back(id); },
                           .onDeleted = [&](const std::string& id) { deleted.push_back(id); }});
  ASSERT_NE(page, nullptr);
  page->controller().titleController.setText("Swim on a full disk");
  {
    FullDisk full;
    page->saveButton().clicked();
    pumpPending();
    EXPECT_EQ(ToastUtil::currentText(), tr("saveFailed"));
    EXPECT_EQ(host_->count(), 1u) << "the editor stays open";
    EXPECT_TRUE(saved.empty());
    EXPECT_EQ(service_->getEventByUniqueId("weekly")->ev_content, "Swim");
    pumpFor(std::chrono::milliseconds(1500));
    snap("editor_event_save_failed_en");
  }
  page->saveButton().clicked();
  pumpPending();
  EXPECT_EQ(saved, std::vector<std::string>{"weekly"});
  EXPECT_TRUE(pumpUntil([&] { return host_->count() == 0; }));
  EXPECT_EQ(service_->getEventByUniqueId("weekly")->ev_content, "Swim on a full disk");
  EXPECT_TRUE(deleted.empty());
}

TEST_F(EditorPagesTest, CountdownBirthdayRepeatsYearly) {
  auto* page = open<EditorCountdownPage>(EEventType::countdown, {.date = "2024-03-20"});
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(page->headerTitle(), tr("countdown"));
  EXPECT_EQ(page->plainEndText(), tr("notifyRecurrenceNone"));
  auto kinds = page->generateCountdownType();
  ASSERT_EQ(kinds.size(), 5u);
  EXPECT_TRUE(kinds[1].current);  // birthday
  kinds[1].action();
  pumpPending();
  EXPECT_EQ(page->controller().repeatType, ERepeatType::year);
  // The rebuilt repeat row names the yearly repeat on the start day.
  ASSERT_NE(page->repeatBar(), nullptr);
  EXPECT_NE(page->repeatBar()->valueText().find("Mar 20"), std::string::npos) << page->repeatBar()->valueText();
  ASSERT_NE(page->endCell(), nullptr);
  EXPECT_EQ(page->endCell()->valueText(), tr("notifyNoLimit"));
  page->kindBar()->face().clicked();
  pumpFor(std::chrono::milliseconds{150});
  snap("editor_countdown_kind_menu_en");
  host_->closeTop();
  pumpPending();
  // Lunar yearly stays lunar when Birthday is chosen again.
  page->controller().chooseRepeat(ERepeatType::year, true);
  page->generateCountdownType()[4].action();  // exam
  page->generateCountdownType()[1].action();  // birthday
  EXPECT_TRUE(page->controller().isLunar);
  EXPECT_EQ(page->controller().countdownType, ECountdownType::birthday);
}

// The rows' icons (repeat, time, reminder, label) are dark line pictures: an open editor
// draws them light when the desktop turns dark, or they all but vanish into the dark card;
// and dark again when it turns light.
TEST_F(EditorPagesTest, RowIconsFollowTheThemeAndStayReadable) {
  // How light the row icons (18 px) are drawn: the darkest and the lightest of them.
  const auto rowIcons = [&](Gtk::Widget& page) {
    std::pair<double, double> range{2, -1};
    int count = 0;
    for (Gtk::Image* image : findAll<Gtk::Image>(&page)) {
      const auto pixbuf = image->get_pixbuf();
      if (!pixbuf || pixbuf->get_width() != 18) continue;
      const double ink = inkBrightness(pixbuf);
      range = {std::min(range.first, ink), std::max(range.second, ink)};
      ++count;
    }
    EXPECT_GE(count, 1) << "the rows show their icons";
    return range;
  };
  for (const EEventType kind : {EEventType::reminder, EEventType::countdown}) {
    SCOPED_TRACE(static_cast<int>(kind));
    ThemeService::getInstance().changeTheme(EThemeMode::light);
    ASSERT_TRUE(pumpUntil([] { return !ThemeService::getInstance().rebuildPending(); }));
    Gtk::Widget* page = kind == EEventType::reminder
                            ? static_cast<Gtk::Widget*>(open<EditorNotifyPage>(kind, {.date = "2024-03-20"}))
                            : open<EditorCountdownPage>(kind, {.date = "2024-03-20"});
    ASSERT_NE(page, nullptr);
    EXPECT_LT(rowIcons(*page).second, 0.4) << "dark on the light card";
    for (const EThemeMode mode : {EThemeMode::dark, EThemeMode::light}) {
      ThemeService::getInstance().changeTheme(mode);
      ASSERT_TRUE(pumpUntil([] { return !ThemeService::getInstance().rebuildPending(); }));
      pumpPending();
      if (mode == EThemeMode::dark) {
        EXPECT_GT(rowIcons(*page).first, 0.6) << "light on the dark card";
      } else {
        EXPECT_LT(rowIcons(*page).second, 0.4) << "dark again on the light card";
      }
    }
    host_->closeTop();
    ASSERT_TRUE(pumpUntil([&] { return host_->count() == 0; }));
  }
}

TEST_F(EditorPagesTest, ReminderAdvancePickerAndWechatCard) {
  // Weekly: its advances ring on later weeks, so changed they still save.
  store("r", 2, R"({"FREQ":"WEEKLY","BYWEEK":"WE"})", "",
        R"({"h":10,"m":45,"list":[{"d":-1,"h":10,"m":45},{"d":-10,"h":9,"m":0,"c":true}]})");
  auto* page = open<EditorNotifyPage>(EEventType::reminder, {.uniqueId = "r", .date = "2024-03-20"});
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(page->headerTitle(), tr("notify"));
  // No account stored and an English interface: no WeChat card.
  EXPECT_EQ(page->wechatBar(), nullptr);
  snap("editor_notify_light_en");
  ASSERT_TRUE(page->onNotifySet());
  ASSERT_TRUE(pumpUntil([&] { return page->advancePicker() != nullptr && page->advancePicker()->get_mapped(); }));
  EXPECT_EQ(page->advancePicker()->model().advances().size(), 7u);
  EXPECT_EQ(page->advancePicker()->model().selection(), (std::vector<int>{1, 6}));
  {
    // The picker ends above the row that opened it, and its buttons show their whole texts.
    ReminderPickerDialog& picker = *page->advancePicker();
    ASSERT_TRUE(pumpUntil([&] { return picker.get_allocated_height() > 100; }));
    int px = 0, py = 0, rx = 0, ry = 0;
    ASSERT_TRUE(picker.translate_coordinates(*picker.get_toplevel(), 0, 0, px, py));
    ASSERT_TRUE(page->advanceBar()->translate_coordinates(*picker.get_toplevel(), 0, 0, rx, ry));
    EXPECT_LE(py + picker.get_allocated_height(), ry);
    EXPECT_GT(py + picker.get_allocated_height(), ry - 10) << "right above the row";
    for (Gtk::Button* b : {&picker.list().footer().cancelButton(), &picker.list().footer().confirmButton()}) {
      const auto labels = findAll<FittedLabel>(b);
      ASSERT_FALSE(labels.empty()) << "a footer button without its label";
      FittedLabel* label = labels.front();
      int minimum = 0, natural = 0;
      label->get_preferred_width(minimum, natural);
      EXPECT_GE(label->get_allocated_width(), natural - label->get_margin_start() - label->get_margin_end())
          << label->text();
      EXPECT_FALSE(label->fitted().ellipsize) << label->text();
    }
    // The card is wide enough for every entry whole, the time in brackets included, and
    // stays inside the window.
    for (int i = 0; i < 7; ++i) {
      for (Gtk::Label* l : findAll<Gtk::Label>(picker.list().rowWidget(i))) {
        EXPECT_FALSE(l->get_layout()->is_ellipsized()) << l->get_text();
      }
    }
    EXPECT_GE(px, 0);
    EXPECT_LE(px + picker.get_allocated_width(), window_->get_allocated_width());
  }
  snap("editor_notify_advance_picker_en");
  // Adding the 7-days-before entry and confirming keeps the entry order.
  page->advancePicker()->tap(5);
  page->advancePicker()->list().footer().confirmButton().clicked();
  pumpPending();
  ASSERT_EQ(page->controller().advances.size(), 3u);
  EXPECT_EQ(page->controller().advances[0].d, -1);
  EXPECT_EQ(page->controller().advances[1].d, -7);
  EXPECT_EQ(page->controller().advances[2].d, -10);

  // The Chinese interface shows the card; with no stored account the switch turns on.
  LanguageService::getInstance().updateLanguage("zh_CN");
  pumpPending();
  ASSERT_NE(page->wechatBar(), nullptr);
  page->wechatBar()->control().set_active(true);
  pumpPending();
  EXPECT_TRUE(page->controller().notifyWechat);
  ThemeService::getInstance().changeTheme(EThemeMode::dark);
  pumpFor(std::chrono::milliseconds{2000});
  snap("editor_notify_dark_zh");
  page->saveButton().clicked();
  pumpPending();
  EXPECT_EQ(service_->getEventByUniqueId("r")->info.NOTIFYWECHAT, true);
}

// At 23:50 the reminder tool of today's card offers midnight of the next day and names
// that day by its date, not "today", in its advance row and picker. Saved once that moment
// has passed, it is told and stays open with nothing stored.
TEST_F(EditorPagesTest, TheReminderToolNearMidnightOffersTheNextDay) {
  setNow(2024, 3, 20, 23, 50);
  EditorEventController::Deps deps;
  deps.clock = &clock_;  // the page reads the test's clock
  bool closed = false;
  std::vector<std::string> saved;
  auto* page = Gtk::make_managed<EditorNotifyPage>(
      EditorEventParams{.uniqueId = "", .date = "2024-03-20", .text = "Call mum", .needSync = false,
                        .onSaved = [&](const std::string& id) { saved.push_back(id); }, .onDeleted = nullptr},
      [&] { closed = true; }, deps);
  overlay_->add_overlay(*page);
  page->show_all();
  ASSERT_TRUE(pumpUntil([&] { return page->get_mapped() && page->advanceBar()->get_realized(); }));
  EXPECT_EQ(page->startCell()->valueText(), "03-21.Thu");
  EXPECT_EQ(page->advanceText(), "03-21.Thu (00:00)");
  snap("editor_notify_near_midnight_en");
  ASSERT_TRUE(page->onNotifySet());
  ASSERT_TRUE(pumpUntil([&] { return page->advancePicker() != nullptr && page->advancePicker()->get_mapped(); }));
  std::vector<std::string> first;
  for (Gtk::Label* l : findAll<Gtk::Label>(page->advancePicker()->list().rowWidget(0))) first.push_back(l->get_text());
  EXPECT_NE(std::find(first.begin(), first.end(), "03-21.Thu (00:00)"), first.end());
  page->advancePicker()->list().footer().cancelButton().clicked();
  pumpPending();

  setNow(2024, 3, 21, 0, 5);
  page->saveButton().clicked();
  pumpPending();
  EXPECT_EQ(ToastUtil::currentText(), tr("notifyTimePassed"));
  EXPECT_FALSE(closed);
  EXPECT_TRUE(saved.empty());
  EXPECT_TRUE(service_->getAllEvents().empty());
}

// Tab reaches the WeChat switch at the bottom of the Chinese reminder editor and brings its
// whole card into view (the toolkit scrolled only to the switch, and the card stayed cut
// at the editor's bottom). In both themes.
TEST_F(EditorPagesTest, TabBringsTheWholeWechatCardIntoView) {
  LanguageService::getInstance().updateLanguage("zh_CN");
  store("r", 2, R"({"FREQ":"DAILY","COUNT":1})", "", R"({"h":10,"m":45})");
  for (const bool dark : {false, true}) {
    SCOPED_TRACE(dark ? "dark" : "light");
    ThemeService::getInstance().changeTheme(dark ? EThemeMode::dark : EThemeMode::light);
    ASSERT_TRUE(pumpUntil([] { return !ThemeService::getInstance().rebuildPending(); }));
    auto* page = open<EditorNotifyPage>(EEventType::reminder, {.uniqueId = "r", .date = "2024-03-20"});
    ASSERT_NE(page, nullptr);
    ASSERT_NE(page->wechatBar(), nullptr);
    focusWindow(*window_);
    for (int i = 0; i < 30 && !page->wechatBar()->control().has_focus(); ++i) sendKey(*window_, GDK_KEY_Tab);
    ASSERT_TRUE(page->wechatBar()->control().has_focus()) << "Tab never reached the WeChat switch";
    pumpPending();
    Gtk::ScrolledWindow& view = findAll<CommonScrollView>(page).at(0)->scroller();
    Gtk::Widget* card = page->wechatBar()->get_parent();
    int x = 0, y = 0;
    ASSERT_TRUE(card->translate_coordinates(view, 0, 0, x, y));
    EXPECT_GE(y, 0);
    EXPECT_LE(y + card->get_allocated_height(), view.get_allocated_height()) << "the card is cut at the bottom";
    snap(dark ? "editor_notify_wechat_tabbed_dark_zh" : "editor_notify_wechat_tabbed_light_zh");
    host_->closeTop();
    pumpPending();
  }
  ThemeService::getInstance().changeTheme(EThemeMode::light);
  ASSERT_TRUE(pumpUntil([] { return !ThemeService::getInstance().rebuildPending(); }));
  LanguageService::getInstance().updateLanguage("en");
}

TEST_F(EditorPagesTest, ReminderCustomAdvanceAndTheLimitOfFive) {
  std::vector<std::string> saved;
  auto* page = open<EditorNotifyPage>(
      EEventType::reminder,
      {.date = "2024-03-20", .text = "Swim", .onSaved = [&](const std::string& id) { saved.push_back(id); }});
  ASSERT_NE(page, nullptr);
  ASSERT_TRUE(page->onNotifySet());
  ASSERT_TRUE(pumpUntil([&] { return page->advancePicker() != nullptr && page->advancePicker()->get_mapped(); }));
  ReminderPickerDialog* picker = page->advancePicker();
  ASSERT_NE(picker, nullptr);
  const int presets = static_cast<int>(picker->model().advances().size());
  ASSERT_EQ(presets, 6);

  // The custom row opens the custom dialog; 10 days before at 09:00 joins as entry 7, chosen.
  picker->tap(presets);
  ASSERT_TRUE(pumpUntil([&] { return !findAll<CustomReminderPickerView>(host_->topLayer()).empty(); }));
  auto customs = findAll<CustomReminderPickerView>(host_->topLayer());
  ASSERT_EQ(customs.size(), 1u);
  customs[0]->daysDropDown().choose(10);
  customs[0]->hourDropDown().choose(9);
  customs[0]->minuteDropDown().choose(0);
  pumpPending();  // a drop-down reports its choice on a later turn, as after a click
  customs[0]->footer().confirmButton().clicked();
  pumpPending();
  ASSERT_EQ(picker->model().advances().size(), 7u);
  EXPECT_TRUE(picker->model().isSelected(6));

  // Five at most: a sixth is refused with the warning and the choice stays as it was.
  for (int i = 0; i < presets && picker->model().selection().size() < 5; ++i) {
    if (!picker->model().isSelected(i)) picker->tap(i);
  }
  ASSERT_EQ(picker->model().selection().size(), 5u);
  int sixth = 0;
  while (picker->model().isSelected(sixth)) ++sixth;
  picker->tap(sixth);
  EXPECT_FALSE(picker->model().isSelected(sixth));
  EXPECT_EQ(picker->model().selection().size(), 5u);
  EXPECT_EQ(ToastUtil::currentText(), LanguageService::tr("selectUp2", ReminderPickerModel::kMaxSelected));
  snap("editor_notify_five_advances_en");
  picker->list().footer().confirmButton().clicked();
  pumpPending();

  // All five are kept in entry order, the custom one last; the row shows them and the save
  // stores the custom one as custom.
  const auto& advances = page->controller().advances;
  ASSERT_EQ(advances.size(), 5u);
  EXPECT_EQ(advances.back().d, -10);
  EXPECT_TRUE(advances.back().c);
  auto rows = findAll<SettingMultiDropBar>(page);
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0]->valueText(), RecurrenceHelper::getAdvanceDays(advances));
  page->saveButton().clicked();
  pumpPending();
  ASSERT_EQ(saved.size(), 1u);
  const std::string reminder = service_->getEventByUniqueId(saved[0])->ev_reminder().value_or("");
  EXPECT_NE(reminder.find(R"({"d":-10,"h":9,"m":0,"c":true})"), std::string::npos) << reminder;
}

// An account without the WeChat subscription cannot switch WeChat reminders on: the
// subscription page opens instead and the switch stays off; once subscribed it turns on.
TEST_F(EditorPagesTest, WechatSwitchOfAnUnsubscribedAccountOpensTheSubscriptionPage) {
  FakeEditorDialogs dialogs;
  SecretStore secrets{std::chrono::milliseconds(200)};
  Event bus;
  auto& auth = Registry::instance().put(std::make_unique<AuthService>(secrets, bus), true);
  struct Unregister {
    ~Unregister() { Registry::instance().remove<AuthService>(true); }
  } unregister;
  Account account;
  account.loginType = 1;
  account.uMid = "mid-1";
  account.cookie = "cookie-1";
  account.isWechatsub = false;
  auth.setCurrentAccount(account);
  LanguageService::getInstance().updateLanguage("zh_CN");
  store("r", 2, R"({"FREQ":"DAILY","COUNT":1})", "", R"({"h":10,"m":45,"list":[{"d":0,"h":10,"m":45}]})");
  auto* page = open<EditorNotifyPage>(EEventType::reminder, {.uniqueId = "r", .date = "2024-03-20"});
  ASSERT_NE(page, nullptr);
  ASSERT_NE(page->wechatBar(), nullptr);

  page->wechatBar()->control().set_active(true);
  pumpPending();
  EXPECT_EQ(dialogs.wechatPages, 1);
  EXPECT_FALSE(page->controller().notifyWechat);
  ASSERT_NE(page->wechatBar(), nullptr);
  EXPECT_FALSE(page->wechatBar()->control().get_active());

  account.isWechatsub = true;
  auth.setCurrentAccount(account);
  page->wechatBar()->control().set_active(true);
  pumpPending();
  EXPECT_EQ(dialogs.wechatPages, 1);
  EXPECT_TRUE(page->controller().notifyWechat);
}

TEST_F(EditorPagesTest, DeleteMenuWidthFollowsTheLanguageAndDeletesAfterTheTap) {
  std::map<std::string, std::string> longest;
  std::map<std::string, double> widths;
  for (const char* language : {"ko", "zh_CN", "en"}) {
    LanguageService::getInstance().updateLanguage(language);
    longest[language] = EventDeleteMenu::longestEntry(EventDeleteMenu::entryTexts());
    widths[language] = EventDeleteMenu::longestEntryWidth();
  }
  EXPECT_EQ(longest["ko"], LanguageService::tableText("kor", "eventDeleteFuture").value_or("?"));
  EXPECT_NE(longest["ko"], longest["zh_CN"]);
  EXPECT_NE(widths["ko"], widths["zh_CN"]);
  const auto [minWidth, maxWidth] = EventDeleteMenu::widthBounds(widths["ko"], false);
  EXPECT_EQ(minWidth, 75);
  EXPECT_EQ(maxWidth, widths["ko"] + 75);

  store("w", 1, R"({"FREQ":"WEEKLY","BYWEEK":"WE"})");
  std::vector<std::string> deleted;
  auto* page = open<EditorEventPage>(
      EEventType::normal, {.uniqueId = "w", .date = "2024-03-27", .text = "", .needSync = false, .onSaved = nullptr,
                           .onDeleted = [&](const std::string& id) { deleted.push_back(id); }});
  ASSERT_NE(page, nullptr);
  page->deleteMenu().button().clicked();
  pumpFor(std::chrono::milliseconds{150});
  snap("editor_delete_menu_en");
  auto items = findAll<Gtk::Label>(host_->topLayer());
  ASSERT_FALSE(items.empty());
  host_->closeTop();
  pumpPending();
  page->deleteCurrent();
  EXPECT_EQ(deleted, std::vector<std::string>{"w"});
  EXPECT_TRUE(pumpUntil([&] { return host_->count() == 0; }));
  EXPECT_EQ(service_->getEventByUniqueId("w")->info.DELDATE, "20240327");
}

// The three editors in Korean, light and dark: every visible row text comes from the Korean
// table (a missing key would show the key or the English text).
TEST_F(EditorPagesTest, TheThreeEditorsInKorean) {
  LanguageService::getInstance().updateLanguage("ko");
  const auto korean = [](std::string_view key) {
    const std::string text(LanguageService::tableText("kor", key).value_or(""));
    EXPECT_FALSE(text.empty()) << key;
    EXPECT_NE(text, std::string(LanguageService::tableText("en", key).value_or(""))) << key;
    return text;
  };
  store("r", 2, R"({"FREQ":"DAILY"})", "", R"({"h":10,"m":45,"list":[{"d":-1,"h":10,"m":45}]})");
  for (const EThemeMode mode : {EThemeMode::light, EThemeMode::dark}) {
    ThemeService::getInstance().changeTheme(mode);
    const std::string theme = mode == EThemeMode::dark ? "dark" : "light";

    auto* event = open<EditorEventPage>(EEventType::normal, {.date = "2024-03-20"});
    ASSERT_NE(event, nullptr);
    EXPECT_EQ(event->headerTitle(), korean("event"));
    ASSERT_NE(event->endCell(), nullptr);
    EXPECT_EQ(event->endCell()->titleText(), korean("notifyEndDate"));
    EXPECT_EQ(event->endCell()->valueText(), korean("notifyNoLimit"));
    pumpFor(std::chrono::milliseconds{1000});
    snap("editor_event_" + theme + "_ko");
    event->repeatBar()->face().clicked();
    pumpFor(std::chrono::milliseconds{150});
    snap("editor_event_repeat_menu_" + theme + "_ko");
    host_->closeTop();
    host_->closeTop();
    ASSERT_TRUE(pumpUntil([&] { return host_->count() == 0; }));

    auto* countdown = open<EditorCountdownPage>(EEventType::countdown, {.date = "2024-03-20", .text = "Mum"});
    ASSERT_NE(countdown, nullptr);
    EXPECT_EQ(countdown->headerTitle(), korean("countdown"));
    EXPECT_EQ(countdown->plainEndText(), korean("notifyRecurrenceNone"));
    countdown->kindBar()->face().clicked();
    pumpFor(std::chrono::milliseconds{150});
    snap("editor_countdown_kind_menu_" + theme + "_ko");
    host_->closeTop();
    host_->closeTop();
    ASSERT_TRUE(pumpUntil([&] { return host_->count() == 0; }));

    auto* reminder = open<EditorNotifyPage>(EEventType::reminder, {.uniqueId = "r", .date = "2024-03-20"});
    ASSERT_NE(reminder, nullptr);
    EXPECT_EQ(reminder->headerTitle(), korean("notify"));
    auto rows = findAll<SettingMultiDropBar>(reminder);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0]->titleLabel().get_text(), korean("notifySet"));
    ASSERT_TRUE(reminder->onNotifySet());
    ASSERT_TRUE(pumpUntil([&] { return reminder->advancePicker() != nullptr && reminder->advancePicker()->get_mapped(); }));
    pumpFor(std::chrono::milliseconds{500});
    snap("editor_notify_advance_picker_" + theme + "_ko");
    host_->closeTop();
    host_->closeTop();
    ASSERT_TRUE(pumpUntil([&] { return host_->count() == 0; }));
  }
}

}  // namespace
}  // namespace moravin::test
