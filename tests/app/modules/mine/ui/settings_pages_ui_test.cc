// The settings dialog's other-settings, reminder and multi-client pages on real widgets:
// a language choice switches the open dialog at once and resets the week, the alarm
// switch shows what was stored, both copy rows copy one address; and every page of the
// dialog builds in both modes and three languages (MORAVIN_SHOTS_DIR saves them).
#include <gtkmm/clipboard.h>
#include <gtkmm/switch.h>

#include <functional>
#include <string>
#include <vector>

#include "../../../components/picker/picker_widget_fixture.h"
#include "components/button/zq_back_button.h"
#include "components/dialog/dialog_util.h"
#include "components/picker/color_picker_dialog.h"
#include "components/picker/model/color_palettes.h"
#include "components/picker/multi_picker_dialog.h"
#include "components/setting/setting_color_click_bar.h"
#include "components/setting/setting_multi_drop_bar.h"
#include "components/setting/setting_drop_bar.h"
#include "components/setting/setting_switch_bar.h"
#include "framework/registry.h"
#include "init/constants.h"
#include "main/shell_style.h"
#include "modules/mine/controllers/calendar_setting_controller.h"
#include "modules/mine/controllers/cell_setting_controller.h"
#include "modules/mine/controllers/setting_controller.h"
#include "modules/mine/pages/calendar_setting_page.h"
#include "modules/mine/pages/cell_setting_page.h"
#include "modules/mine/pages/multi_sync_page.h"
#include "modules/mine/pages/notify_setting_page.h"
#include "modules/mine/pages/other_setting_page.h"
#include "modules/mine/pages/setting_page.h"
#include "modules/mine/pages/theme_page.h"
#include "modules/mine/views/setting_check_row.h"
#include "net/service_hosts.h"
#include "res/theme/theme_mode.h"
#include "services/calendar/calendar_config_service.h"
#include "support/fake_orlenta.h"
#include "support/find_named.h"
#include "support/ink.h"

namespace moravin {
namespace {

class SettingsPagesTest : public test::PickerWidgetTest {
 protected:
  void SetUp() override {
    PickerWidgetTest::SetUp();
    ShellStyle::install(scaleFactor);  // the dialog card's sheet
    config_ = &Registry::instance().put(std::make_unique<CalendarConfigService>(), true);
  }
  void TearDown() override {
    ThemeService::getInstance().changeTheme(EThemeMode::light);
    ASSERT_TRUE(test::pumpUntil([] { return !ThemeService::getInstance().rebuildPending(); }));
    // Destroyed, not removed: gtkmm keeps a removed managed widget alive.
    for (Gtk::Widget* w : content_->get_children()) gtk_widget_destroy(w->gobj());
    test::pumpPending();
    PickerWidgetTest::TearDown();
    Registry::instance().clear();
    SharedPref::resetForTest();
  }
  template <class T>
  T* only() {
    auto all = test::findAll<T>(content_);
    return all.size() == 1 ? all[0] : nullptr;
  }
  static PrefBox::Json stored(const std::string& key) {
    const auto* v = SharedPref::box().read(key);
    return v ? *v : PrefBox::Json();
  }

  test::ScopedFakeOrlenta engine_;
  CalendarConfigService* config_ = nullptr;
};

TEST_F(SettingsPagesTest, LanguageChoiceSwitchesTheOpenDialogAndResetsTheWeek) {
  SharedPref::setCurrentLanguage("zh_CN");
  LanguageService::getInstance().updateLanguage("zh_CN");
  config_->startDayOfWeek(ECalendarWeek::wednesday);
  auto* dialog = Gtk::make_managed<SettingPage>(std::string("/otherset"));
  content_->pack_start(*dialog, true, true);
  show();
  OtherSettingPage* page = only<OtherSettingPage>();
  ASSERT_NE(page, nullptr);
  ASSERT_NE(page->languageBar(), nullptr);
  EXPECT_EQ(page->languageBar()->dropDown().faceText(), "简体中文");
  EXPECT_EQ(page->languageBar()->dropDown().selected(), 2);
  EXPECT_NE(page->wechatBar(), nullptr) << "Chinese shows the WeChat row";

  page->languageBar()->dropDown().popup();
  page->languageBar()->dropDown().choose(1);  // English
  ASSERT_TRUE(test::pumpUntil([&] {
    OtherSettingPage* now = only<OtherSettingPage>();
    return now != nullptr && now->languageBar() != nullptr &&
           now->languageBar()->dropDown().faceText() == "English";
  }));
  page = only<OtherSettingPage>();
  EXPECT_EQ(SharedPref::getCurrentLanguage(), "en");
  EXPECT_EQ(page->languageBar()->dropDown().selected(), 1);
  EXPECT_EQ(page->wechatBar(), nullptr) << "English without an account hides it";
  EXPECT_EQ(stored(CalendarConfigService::kStartDayOfWeek), 7) << "English starts on Sunday";
  EXPECT_EQ(dialog->controller().pageUri(), "/otherset") << "the dialog stays on the page";
  auto* pane = dynamic_cast<Gtk::Button*>(dialog->itemWidget(4));
  ASSERT_NE(pane, nullptr);
  const auto labels = test::findAll<Gtk::Label>(pane);
  ASSERT_FALSE(labels.empty());
  EXPECT_EQ(labels[0]->get_text(), "Others") << "the pane follows too";
  test::shot(*window_, "otherset_after_english");
}

// The pane's icons are dark line pictures: in dark mode they are drawn light, or they all
// but vanish into the dark pane. The open dialog follows a switch in both directions.
TEST_F(SettingsPagesTest, PaneIconsStayReadableInBothModes) {
  // How light item `i`'s one icon is drawn.
  const auto ink = [](SettingPage& dialog, std::size_t i) {
    auto* item = dialog.itemWidget(i);
    const auto images = item ? test::findAll<Gtk::Image>(item) : std::vector<Gtk::Image*>{};
    return images.size() == 1 ? test::inkBrightness(*images[0]) : -1.0;
  };
  auto* dialog = Gtk::make_managed<SettingPage>(std::string("/accountset"));
  content_->pack_start(*dialog, true, true);
  show();
  for (const EThemeMode mode : {EThemeMode::dark, EThemeMode::light, EThemeMode::dark}) {
    ThemeService::getInstance().changeTheme(mode);
    ASSERT_TRUE(test::pumpUntil([] { return !ThemeService::getInstance().rebuildPending(); }));
    test::pumpPending();
    const bool dark = mode == EThemeMode::dark;
    // Item 0 is the selected one, drawn in the theme colour.
    for (std::size_t i = 1; i < SettingController::kItems.size(); ++i) {
      SCOPED_TRACE(std::string(dark ? "dark " : "light ") + SettingController::kItems[i].route);
      const double brightness = ink(*dialog, i);
      ASSERT_GE(brightness, 0.0) << "the item shows one icon";
      if (dark) {
        EXPECT_GT(brightness, 0.6);
      } else {
        EXPECT_LT(brightness, 0.4);
      }
    }
  }
}

// The language chosen by keys (Enter opens the list, an arrow, Enter) leaves the keyboard
// on the rebuilt dialog's language control, through every rebuild the choice brings (the
// week reset rebuilds the page once more); Escape on the open list closes only the list.
TEST_F(SettingsPagesTest, LanguageChosenByKeysKeepsTheKeyboardOnTheControl) {
  SharedPref::setCurrentLanguage("zh_CN");
  LanguageService::getInstance().updateLanguage("zh_CN");
  auto* dialog = Gtk::make_managed<SettingPage>(std::string("/otherset"));
  content_->pack_start(*dialog, true, true);
  show();
  test::focusWindow(*window_);
  auto face = [&]() -> DropDownButton* {
    OtherSettingPage* page = only<OtherSettingPage>();
    return page && page->languageBar() ? &page->languageBar()->dropDown() : nullptr;
  };
  auto openByKeys = [&] {
    face()->grab_focus();
    test::sendKey(*window_, GDK_KEY_Return);
    return test::pumpUntil([&] {
      Gtk::Widget* focus = window_->get_focus();
      return face()->list() != nullptr && focus != nullptr && focus->is_ancestor(*face()->list());
    });
  };

  ASSERT_NE(face(), nullptr);
  ASSERT_TRUE(openByKeys());
  test::sendKey(*window_, GDK_KEY_Escape);
  ASSERT_TRUE(test::pumpUntil([&] { return !face()->isOpen(); }));
  EXPECT_EQ(host_->count(), 0u);
  EXPECT_EQ(dialog->controller().pageUri(), "/otherset");
  EXPECT_TRUE(face()->is_focus()) << "Escape gives the keyboard back to the control";
  EXPECT_EQ(SharedPref::getCurrentLanguage(), "zh_CN");

  ASSERT_TRUE(openByKeys());
  DropDownButton* before = face();
  test::sendKey(*window_, GDK_KEY_Up);  // from Simplified Chinese to English
  test::sendKey(*window_, GDK_KEY_Return);
  ASSERT_TRUE(test::pumpUntil([&] { return face() != nullptr && face() != before && face()->faceText() == "English"; }));
  test::pumpPending();  // the rebuilds that follow the choice
  ASSERT_NE(face(), nullptr);
  EXPECT_EQ(SharedPref::getCurrentLanguage(), "en");
  EXPECT_TRUE(face()->is_focus()) << "focus on " << (window_->get_focus() ? G_OBJECT_TYPE_NAME(window_->get_focus()->gobj()) : "nothing");
  test::sendKey(*window_, GDK_KEY_Return);
  EXPECT_TRUE(test::pumpUntil([&] { return face()->isOpen(); })) << "Enter opens the list again";
}

// A mode chosen by keys rebuilds the dialog in the new look; the keyboard stays on the
// chosen row (and a pane item keeps it through a language switch), so a second Enter
// chooses nothing else.
TEST_F(SettingsPagesTest, TheKeyboardStaysOnItsRowThroughTheRebuild) {
  LanguageService::getInstance().updateLanguage("en");
  ThemeService::getInstance().changeTheme(EThemeMode::light);
  ASSERT_TRUE(test::pumpUntil([] { return !ThemeService::getInstance().rebuildPending(); }));
  auto* dialog = Gtk::make_managed<SettingPage>(std::string("/theme"));
  content_->pack_start(*dialog, true, true);
  show();
  test::focusWindow(*window_);
  auto modeRows = [&] { return test::findAll<SettingCheckRow>(only<ThemePage>()); };
  ThemePage* before = only<ThemePage>();
  ASSERT_NE(before, nullptr);
  ASSERT_EQ(modeRows().size(), 3u);
  modeRows()[2]->button().grab_focus();  // DarkMode
  test::sendKey(*window_, GDK_KEY_Return);
  ASSERT_TRUE(test::pumpUntil([&] {
    ThemePage* now = only<ThemePage>();
    return now != nullptr && now != before && !ThemeService::getInstance().rebuildPending();
  }));
  ASSERT_EQ(ThemeService::getInstance().getThemeMode(), EThemeMode::dark);
  ASSERT_EQ(modeRows().size(), 3u);
  EXPECT_TRUE(modeRows()[2]->button().is_focus()) << "the keyboard is on the rebuilt DarkMode row";
  EXPECT_FALSE(modeRows()[0]->button().is_focus());
  test::sendKey(*window_, GDK_KEY_Return);
  test::pumpPending();
  EXPECT_EQ(ThemeService::getInstance().getThemeMode(), EThemeMode::dark) << "a second Enter chose Auto";

  // A pane item keeps the keyboard through a language switch as well.
  auto* pane = dynamic_cast<Gtk::Button*>(dialog->itemWidget(1));
  ASSERT_NE(pane, nullptr);
  pane->grab_focus();
  LanguageService::getInstance().updateLanguage("zh_CN");
  test::pumpPending();
  auto* rebuilt = dialog->itemWidget(1);
  ASSERT_NE(rebuilt, nullptr);
  EXPECT_NE(rebuilt, pane);
  EXPECT_TRUE(rebuilt->is_focus());
  LanguageService::getInstance().updateLanguage("en");
  test::pumpPending();

  // An item chosen by Enter keeps it through the pane's own rebuild.
  dialog->itemWidget(2)->grab_focus();  // Calendar
  test::sendKey(*window_, GDK_KEY_Return);
  ASSERT_TRUE(test::pumpUntil([&] { return dialog->controller().selectedIndex() == 2; }));
  test::pumpPending();
  ASSERT_NE(dialog->itemWidget(2), nullptr);
  EXPECT_TRUE(dialog->itemWidget(2)->is_focus());
}

TEST_F(SettingsPagesTest, AlarmSwitchShowsTheStoredState) {
  auto* page = Gtk::make_managed<NotifySettingPage>();
  content_->pack_start(*page, true, true);
  show();
  ASSERT_NE(page->alarmBar(), nullptr);
  EXPECT_TRUE(page->alarmBar()->toggle().get_active()) << "on while nothing is stored";
  const SettingSwitchBar* before = page->alarmBar();
  page->alarmBar()->toggle().set_active(false);
  EXPECT_EQ(stored("notify_play_alarm"), false);
  // The change rebuilds the page from the store: a new row, still off.
  ASSERT_TRUE(test::pumpUntil([&] { return page->alarmBar() != nullptr && page->alarmBar() != before; }));
  EXPECT_FALSE(page->alarmBar()->toggle().get_active()) << "rebuilt from the store, still off";
}

TEST_F(SettingsPagesTest, BothCopyRowsCopyTheSameAddress) {
  auto* page = Gtk::make_managed<MultiSyncPage>();
  content_->pack_start(*page, true, true);
  show();
  ASSERT_EQ(page->copyRows().size(), 2u);
  auto clipboard = Gtk::Clipboard::get();
  for (Gtk::Button* row : page->copyRows()) {
    clipboard->set_text("-");
    row->clicked();
    EXPECT_EQ(clipboard->wait_for_text(), ServiceHosts::kDownloadSite);
    EXPECT_EQ(ToastUtil::currentText(), "Copy Success");
  }
  // Dark mode tints the five pictures without a copy row and lightens the iPhone accent.
  for (std::size_t i = 0; i < MultiSyncPage::kClients.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_FALSE(MultiSyncPage::imageTint(i, false).has_value());
    EXPECT_EQ(MultiSyncPage::imageTint(i, true).has_value(), MultiSyncPage::kClients[i].copyKey == nullptr);
  }
  EXPECT_NE(MultiSyncPage::accent(2, true), MultiSyncPage::accent(2, false));
}

// A theme switch builds the shown settings page again under a picker it opened, and frees
// the page the picker came from: the picker's choice still reaches the settings (it went
// through the freed page, which did nothing or crashed). The settings controller is made
// anew while the picker is open (as leaving and entering the pages does), so the old page
// had let go of it before it was freed: a choice that went through that page does nothing
// in any build, instead of reaching the old controller through freed memory that still
// holds it. One row per picker the pages open.
TEST_F(SettingsPagesTest, APickerConfirmedAfterItsPageWasBuiltAgainStillSets) {
  const Color firstFixed = ColorPalettes::textColors()[0];
  const auto restMonday = [&] { return config_->isBreakDayOfWeek(ECalendarWeek::monday); };
  struct Case {
    const char* name;
    const char* route;
    std::function<void(Gtk::Widget& page)> open;
    std::function<void()> confirm;
    std::function<bool()> took;
    std::function<void()> renew;  // the pages' controller made anew
  };
  const auto renewCalendar = [&] {
    Registry::instance().remove<CalendarSettingController>();
    Registry::instance().put(std::make_unique<CalendarSettingController>(*config_));
  };
  const auto renewCell = [&] {
    Registry::instance().remove<CellSettingController>();
    Registry::instance().put(std::make_unique<CellSettingController>(*config_, CellSettingController::programDeps()));
  };
  const bool mondayBefore = restMonday();
  const Case cases[] = {
      {"calendar text colour", "/calendarset",
       [](Gtk::Widget& page) { test::findAll<SettingColorClickBar>(&page).at(0)->button().clicked(); },
       [&] { test::topOf<ColorPickerDialog>(*host_)->panel().swatch(0, 2).clicked(); },
       [&] { return config_->calendarTextColor() == firstFixed; }, renewCalendar},
      {"rest days", "/calendarset",
       [](Gtk::Widget& page) { test::findAll<SettingMultiDropBar>(&page).at(0)->valueButton().clicked(); },
       [&] {
         auto* picker = test::topOf<MultiPickerDialog>(*host_);
         picker->tap(0);  // Monday
         picker->list().footer().confirmButton().clicked();
       },
       [&] { return restMonday() != mondayBefore; }, renewCalendar},
      {"cell text colour", "/cellset",
       [](Gtk::Widget& page) { test::findAll<SettingColorClickBar>(&page).at(0)->button().clicked(); },
       [&] { test::topOf<ColorPickerDialog>(*host_)->panel().swatch(0, 2).clicked(); },
       [&] { return config_->cellTextColor() == firstFixed; }, renewCell},
  };
  window_->resize(1000, 760);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto* dialog = Gtk::make_managed<SettingPage>(std::string(c.route));
    content_->pack_start(*dialog, true, true);
    show();
    Gtk::Widget* before = dialog->navigator().get_visible_child();
    ASSERT_NE(before, nullptr);
    ASSERT_TRUE(test::pumpUntil([&] { return before->get_allocated_width() > 300; }));
    c.open(*before);
    ASSERT_TRUE(test::pumpUntil([&] { return host_->count() == 1; })) << "the picker opened";
    c.renew();
    ThemeService::getInstance().changeTheme(EThemeMode::dark);
    ASSERT_TRUE(test::pumpUntil([&] {
      return !ThemeService::getInstance().rebuildPending() && dialog->navigator().get_visible_child() != before;
    }));
    test::pumpPending();  // the old page is destroyed
    ASSERT_EQ(host_->count(), 1u) << "the picker stays open over the new page";
    test::shot(*window_, std::string("settings_picker_after_switch_") + std::to_string(&c - cases));
    c.confirm();
    EXPECT_TRUE(test::pumpUntil([&] { return c.took(); }));
    EXPECT_TRUE(test::pumpUntil([&] { return host_->count() == 0; }));
    ThemeService::getInstance().changeTheme(EThemeMode::light);
    ASSERT_TRUE(test::pumpUntil([] { return !ThemeService::getInstance().rebuildPending(); }));
    gtk_widget_destroy(GTK_WIDGET(dialog->gobj()));
    test::pumpPending();
  }
}

TEST_F(SettingsPagesTest, EveryPageBuildsInBothModesAndThreeLanguages) {
  window_->resize(1000, 760);
  show();
  for (const char* mode : {"light", "dark"}) {
    ThemeService::getInstance().changeTheme(std::string(mode) == "dark" ? EThemeMode::dark : EThemeMode::light);
    ASSERT_TRUE(test::pumpUntil([] { return !ThemeService::getInstance().rebuildPending(); }));
    for (const char* language : {"zh_CN", "en", "ko"}) {
      LanguageService::getInstance().updateLanguage(language);
      for (const auto& item : SettingController::kItems) {
        const std::string route = item.route;
        SCOPED_TRACE(std::string(mode) + " " + language + " " + route);
        // In its card over the window, as the side bar opens it.
        auto* dialog = Gtk::make_managed<SettingPage>(route);
        DialogCommonOptions o;
        o.width = 600 * scaleFactor;
        const auto id = DialogUtil::showCommonDialog(Rgba::fromArgb(DialogUtil::kBarrierArgb), dialog, o);
        Gtk::Widget* shown = dialog->navigator().get_visible_child();
        ASSERT_NE(shown, nullptr);
        // The dialog's one close control is a cross (a chevron reads as "back a page").
        auto* close = dynamic_cast<ZQBackButton*>(test::findNamed(*dialog, "settings-close"));
        ASSERT_NE(close, nullptr);
        EXPECT_TRUE(close->showsCloseIcon());
        EXPECT_TRUE(test::pumpUntil([&] { return shown->get_allocated_width() > 300; }));
        std::string name = route.substr(1);
        test::shot(*window_, "settings_" + name + "_" + mode + "_" + language);
        host_->close(id);
        test::pumpPending();
      }
    }
  }
}

}  // namespace
}  // namespace moravin
