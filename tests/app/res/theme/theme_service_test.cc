/*
 * These cases drive a theme service whose settings and desktop preference are plain variables, so
 * a test changes a variable and sees the effect on the next query. Queries read through the
 * callbacks each time, while the switching calls write back through them and mark a rebuild as
 * pending. The rebuild signal fires only once the main loop turns, so a test connects its counter
 * first, makes its changes, and then pumps the loop before it counts.
 */
#include <gtest/gtest.h>

#include <string>

#include "res/theme/theme_service.h"
#include "res/theme/zq_colors.h"
#include "support/main_loop.h"

namespace moravin {
namespace {

// A theme over in-memory settings and a switchable desktop preference.
struct Fixture {
  // The callbacks below capture this, so they point into this very object: a copied or moved
  // Fixture would still read and write the first one.
  std::string mode = "system";
  int color = 1;
  double opacity = 1.0;
  bool solid = false;
  bool desktopDark = false;
  ThemeService theme{ThemeService::Store{[this] { return mode; }, [this](const std::string& m) { mode = m; },
                                         [this] { return color; }, [this](int c) { color = c; },
                                         [this] { return opacity; }, [this] { return solid; }},
                     [this] { return desktopDark; }};
};

TEST(ThemeService, DarkModeFollowsStoredModeThenDesktop) {
  Fixture f;
  f.desktopDark = true;
  EXPECT_TRUE(f.theme.isDarkMode());
  EXPECT_EQ(f.theme.getThemeMode(), EThemeMode::system);
  f.mode = "light";
  EXPECT_FALSE(f.theme.isDarkMode());
  EXPECT_EQ(f.theme.getThemeMode(), EThemeMode::light);
  f.mode = "dark";
  f.desktopDark = false;
  EXPECT_TRUE(f.theme.isDarkMode());
  f.mode = "";  // anything else is system
  EXPECT_EQ(f.theme.getThemeMode(), EThemeMode::system);
  EXPECT_FALSE(f.theme.isDarkMode());
}

TEST(ThemeService, StoredColourOutsideTheTableReadsAsDefault) {
  Fixture f;
  // The values sit just outside both ends of the range 1 to 8 and far beyond it; each reads as
  // colour 1.
  for (int stored : {0, 9, -1, 1000}) {
    f.color = stored;
    EXPECT_EQ(f.theme.themeColor(), 1) << stored;
  }
  f.color = 8;
  EXPECT_EQ(f.theme.themeColor(), 8);
  // The state snapshot carries the same checked colour, together with the dark flag, the solid
  // flag and the opacity from the fixture.
  EXPECT_EQ(f.theme.state(), (ThemeState{false, 8, false, 1.0}));
}

TEST(ThemeService, SwitchesStoreAndRebuildOnceLater) {
  Fixture f;
  int rebuilds = 0;
  f.theme.signalRebuild().connect([&] { ++rebuilds; });
  f.theme.changeTheme(EThemeMode::dark);
  EXPECT_EQ(f.mode, "dark");
  EXPECT_TRUE(f.theme.isDarkMode());
  f.theme.changeThemeColor(EThemeColor::summer);
  EXPECT_EQ(f.color, 6);
  EXPECT_EQ(rebuilds, 0);  // never inside the call
  EXPECT_TRUE(f.theme.rebuildPending());
  // ASSERT stops the test here if the signal never comes, since the counts that follow would mean
  // nothing.
  ASSERT_TRUE(test::pumpUntil([&] { return rebuilds > 0; }));
  EXPECT_EQ(rebuilds, 1);  // both switches, one rebuild
  EXPECT_FALSE(f.theme.rebuildPending());
  EXPECT_EQ(ZQColors::resolve("primary", f.theme.isDarkMode(), f.theme.themeColor()), Color(0xFFFF8D01));
  // The earlier rebuild has cleared the pending flag, so this switch schedules a fresh one and the
  // counter reaches 2.
  f.theme.changeTheme(EThemeMode::system);
  EXPECT_EQ(f.mode, "system");
  ASSERT_TRUE(test::pumpUntil([&] { return rebuilds == 2; }));
}

TEST(ThemeService, DesktopChangeIsFollowedOnlyInSystemMode) {
  Fixture f;
  int rebuilds = 0;
  f.theme.signalRebuild().connect([&] { ++rebuilds; });
  // With a fixed mode the desktop preference cannot change the result, so the notification
  // schedules nothing.
  f.mode = "light";
  f.theme.onPlatformBrightnessChanged();
  EXPECT_FALSE(f.theme.rebuildPending());
  f.mode = "system";
  f.desktopDark = true;
  f.theme.onPlatformBrightnessChanged();
  EXPECT_TRUE(f.theme.rebuildPending());
  EXPECT_TRUE(f.theme.isDarkMode());
  ASSERT_TRUE(test::pumpUntil([&] { return rebuilds == 1; }));
}

TEST(ThemeService, ThemeData) {
  Fixture f;
  // The argument is true for light, the reverse of isDarkMode(). It alone picks the variant: the
  // fixture stays light throughout, yet passing false below returns the dark data.
  const ThemeData light = f.theme.getThemeData(true);
  EXPECT_EQ(light.brightness, Brightness::light);
  EXPECT_EQ(light.primary, Color(0xFF14B6F6));
  EXPECT_EQ(light.pageBackground, Color(0xFFFFFFFF));
  EXPECT_EQ(light.titleBarBackground, Color(0xFFFEFEFE));
  EXPECT_EQ(light.titleBarElevation, 0);
  EXPECT_EQ(light.fontFamily, ThemeService::kFontFamily);
  const ThemeData dark = f.theme.getThemeData(false);
  EXPECT_EQ(dark.brightness, Brightness::dark);
  EXPECT_EQ(dark.primary, Color(0xFF00AFF5));
  EXPECT_EQ(dark.pageBackground, Color(0xFF101010));
  EXPECT_EQ(dark.titleBarBackground, Color(0xFF101010));
  EXPECT_EQ(ThemeModeExtension::value(EThemeMode::dark), "dark");
  EXPECT_EQ(ThemeModeExtension::value(EThemeMode::system), "system");
}

}  // namespace
}  // namespace moravin
