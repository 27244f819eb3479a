// The widget style pages' state on a temporary store: what opening reads, what a swatch
// tap changes and what saving writes, key by key and in order.
#include "modules/mine/models/widget_style_editor.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "res/theme/zq_colors.h"
#include "storage/shared_pref/shared_pref.h"
#include "support/fake_orlenta.h"
#include "support/temp_home.h"

namespace moravin {
namespace {

// Follows a widget style from the store into a WidgetStyleEditor and back. The editor reads its
// kind's keys when it is built, tap() changes only its own state, and save() writes the keys one
// after another. Each config notification adds a snapshot of the month keys to notified_, which
// makes the order of writes visible. Values a test wants the editor to read must therefore be
// stored before the editor is built.
class WidgetStyleEditorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    ASSERT_TRUE(SharedPref::initAt(home_.documentsDir(), error)) << error;
    box().write("theme_mode", "light");
    // Connected after the theme write, so notified_ holds only what the test itself causes.
    written_ = config_.signalUpdate().connect([this] { notified_.push_back(lastKeys()); });
  }
  void TearDown() override {
    // The slot reads the store, so it is cut off before the store is reset.
    written_.disconnect();
    SharedPref::resetForTest();
  }
  static PrefBox& box() { return SharedPref::box(); }
  static PrefBox::Json stored(const std::string& key) {
    const auto* v = box().read(key);
    return v ? *v : PrefBox::Json();
  }
  // Which of the month keys are stored at a notification: shows the write order.
  std::string lastKeys() const {
    std::string keys;
    for (const char* k : {CalendarConfigService::kWidgetCalendarBgColor, CalendarConfigService::kWidgetCalendarTextColor,
                          CalendarConfigService::kWidgetCalendarPrimaryColor,
                          CalendarConfigService::kWidgetCalendarBgOpacity}) {
      keys += box().read(k) ? "1" : "0";
    }
    return keys;
  }
  // Takes the number as counted from 1, so swatch(4) is index 3; at() throws for a number outside
  // the list.
  static WidgetSwatch swatch(int number) { return WidgetStyleEditor::swatches().at(number - 1); }

  test::TempHome home_;
  test::ScopedFakeOrlenta engine_;
  CalendarConfigService config_;
  sigc::connection written_;
  std::vector<std::string> notified_;
};

TEST_F(WidgetStyleEditorTest, NothingStoredGivesTheThemeColoursAndNoRing) {
  for (const EWidgetKind kind : {EWidgetKind::month, EWidgetKind::week, EWidgetKind::today}) {
    SCOPED_TRACE(static_cast<int>(kind));
    const WidgetStyleEditor editor(kind, config_);
    EXPECT_EQ(editor.bgColor(), ZQColors::getColor("scaffoldBg"));
    EXPECT_EQ(editor.textColor(), ZQColors::getColor("textPowerful"));
    // The today widget has no primary colour, so its editor returns no value here instead of some
    // default.
    EXPECT_EQ(editor.primaryColor().has_value(), kind != EWidgetKind::today);
    EXPECT_EQ(editor.opacity(), 0.9);
    const auto all = WidgetStyleEditor::swatches();
    ASSERT_EQ(all.size(), 13u);
    // The default swatch is not ringed either, although its colours are the ones in use.
    for (const WidgetSwatch& s : all) EXPECT_FALSE(editor.isRinged(s));
    EXPECT_TRUE(WidgetStyleEditor::isDefault(all[0]));
  }
}

TEST_F(WidgetStyleEditorTest, SwatchFourOnTheMonthPageIsSavedInOrder) {
  WidgetStyleEditor editor(EWidgetKind::month, config_);
  // The ring reacts to the tap at once, while the store stays untouched until save().
  editor.tap(swatch(4));
  EXPECT_TRUE(editor.isRinged(swatch(4)));
  EXPECT_FALSE(editor.isRinged(swatch(5)));
  EXPECT_TRUE(notified_.empty()) << "a tap stores nothing";
  EXPECT_EQ(stored(CalendarConfigService::kWidgetCalendarBgColor), PrefBox::Json());

  editor.save();
  EXPECT_EQ(stored(CalendarConfigService::kWidgetCalendarBgColor), "FDB7B7");
  EXPECT_EQ(stored(CalendarConfigService::kWidgetCalendarTextColor), "5E2F2F");
  EXPECT_EQ(stored(CalendarConfigService::kWidgetCalendarPrimaryColor), "5E2F2F");
  EXPECT_EQ(stored(CalendarConfigService::kWidgetCalendarBgOpacity), 0.9);
  // Four writes give four notifications, each with one more key present. The text swatch colour
  // also serves as primary, hence the same 5E2F2F twice.
  EXPECT_EQ(notified_, (std::vector<std::string>{"1000", "1100", "1110", "1111"}));
  EXPECT_EQ(config_.widgetCalendarBgColor(), Color(0xFFFDB7B7));
}

TEST_F(WidgetStyleEditorTest, DefaultSwatchStoresEmptyColoursThatFollowTheTheme) {
  // These two colours are those of swatch 3, so the editor opens with its ring there.
  box().write(CalendarConfigService::kWidgetWeekBgColor, "121212");
  box().write(CalendarConfigService::kWidgetWeekTextColor, "C8C8C8");
  WidgetStyleEditor editor(EWidgetKind::week, config_);
  EXPECT_TRUE(editor.isRinged(swatch(3)));
  // Read before the tap and the theme change, to compare with what save() froze.
  const Color primaryNow = ZQColors::getColor("primary");
  editor.tap(swatch(1));
  EXPECT_FALSE(editor.isRinged(swatch(1)));
  editor.save();
  EXPECT_EQ(stored(CalendarConfigService::kWidgetWeekBgColor), "");
  EXPECT_EQ(stored(CalendarConfigService::kWidgetWeekTextColor), "");
  EXPECT_EQ(stored(CalendarConfigService::kWidgetWeekPrimaryColor), ZQColors::color2String(primaryNow));

  box().write("theme_color_mode", 2);  // another theme colour
  box().write("theme_mode", "dark");
  // Makes sure that the theme change really moved the primary colour; otherwise the last check
  // would pass without proving anything.
  ASSERT_NE(ZQColors::getColor("primary"), primaryNow);
  // The empty background and text are resolved against the theme at each read, so they now give
  // the dark theme's colours, unlike the primary that was written as a fixed value.
  EXPECT_EQ(config_.widgetWeekBgColor(), ZQColors::getColor("scaffoldBg"));
  EXPECT_EQ(config_.widgetWeekTextColor(), ZQColors::getColor("textPowerful"));
  EXPECT_EQ(config_.widgetWeekPrimaryColor(), primaryNow) << "the primary keeps the colour of the save";
}

TEST_F(WidgetStyleEditorTest, OpacityIsWrittenBackExactlyAsRead) {
  box().write(CalendarConfigService::kWidgetTodayBgOpacity, 0.37);
  WidgetStyleEditor editor(EWidgetKind::today, config_);
  // A tap changes colours only. The opacity has to pass through the editor unrounded, so 0.37 must
  // not come back as the default 0.9.
  editor.tap(swatch(11));
  editor.save();
  EXPECT_EQ(stored(CalendarConfigService::kWidgetTodayBgOpacity), 0.37);
  EXPECT_EQ(stored(CalendarConfigService::kWidgetTodayBgColor), "B5D7FF");
  EXPECT_EQ(stored(CalendarConfigService::kWidgetTodayTextColor), "242E3A");
  // The three writes are background, text and opacity.
  EXPECT_EQ(notified_.size(), 3u) << "the today widget has no primary colour";
}

TEST_F(WidgetStyleEditorTest, AStoredColourEqualToTheThemeBackgroundIsTheDefault) {
  const std::string themeBg = ZQColors::color2String(ZQColors::getColor("scaffoldBg"));
  box().write(CalendarConfigService::kWidgetCalendarBgColor, themeBg);
  WidgetStyleEditor editor(EWidgetKind::month, config_);
  for (const WidgetSwatch& s : WidgetStyleEditor::swatches()) EXPECT_FALSE(editor.isRinged(s));
  // Saved without any tap: the fixed colour becomes an empty text, so from then on the background
  // follows the theme.
  editor.save();
  EXPECT_EQ(stored(CalendarConfigService::kWidgetCalendarBgColor), "");
}

}  // namespace
}  // namespace moravin
