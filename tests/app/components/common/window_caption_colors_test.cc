// Caption button colours by pointer state and brightness; plus the small start-up
// figures (window sizes and options, failed-request text) that the shell derives.
#include "components/common/window_caption_colors.h"

#include <glib.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "components/common/other_util.h"
#include "res/language/language_service.h"

#include "main/default_app.h"
#include "storage/shared_pref/shared_pref.h"
#include "utils/toast_util.h"

namespace moravin {
namespace {

constexpr CaptionRgba kRed{0xC4 / 255.0, 0x2B / 255.0, 0x1C / 255.0, 1};

TEST(CaptionColors, CloseButtonStates) {
  for (Brightness b : {Brightness::light, Brightness::dark}) {
    SCOPED_TRACE(b == Brightness::light ? "light" : "dark");
    auto hovered = captionButtonLook(CaptionButtonKind::close, b, true, false);
    EXPECT_EQ(hovered.background, kRed);
    EXPECT_EQ(hovered.icon, (CaptionRgba{1, 1, 1, 1}));
    // Pressed wins over hovered.
    auto pressed = captionButtonLook(CaptionButtonKind::close, b, true, true);
    EXPECT_EQ(pressed.background, (CaptionRgba{kRed.r, kRed.g, kRed.b, 0.9}));
    EXPECT_DOUBLE_EQ(pressed.icon.a, b == Brightness::light ? 0.7 : 0.786);
    EXPECT_EQ(captionButtonLook(CaptionButtonKind::close, b, false, false).background.a, 0);
  }
}

TEST(CaptionColors, OtherButtonsShareOneScheme) {
  for (auto kind : {CaptionButtonKind::minimize, CaptionButtonKind::maximize, CaptionButtonKind::unmaximize}) {
    EXPECT_EQ(captionButtonLook(kind, Brightness::light, true, false).background, (CaptionRgba{0, 0, 0, 0.0373}));
    EXPECT_EQ(captionButtonLook(kind, Brightness::light, false, true).icon, (CaptionRgba{0, 0, 0, 0.6063}));
    EXPECT_EQ(captionButtonLook(kind, Brightness::dark, true, false).background, (CaptionRgba{1, 1, 1, 0.0605}));
  }
  EXPECT_STREQ(captionIconName(CaptionButtonKind::unmaximize), "images/ic_chrome_unmaximize.png");
}

TEST(StartupFigures, WindowSizesFollowTheScale) {
  auto one = DefaultApp::windowSizes(1.0);
  EXPECT_EQ(one.width, 1280);
  EXPECT_EQ(one.minHeight, 768);
  auto s = DefaultApp::windowSizes(1.25);
  EXPECT_EQ(s.width, 1600);
  EXPECT_EQ(s.height, 1000);
  EXPECT_EQ(s.minWidth, 1280);
  EXPECT_EQ(s.minHeight, 960);
}

TEST(StartupFigures, WindowOptionsTakeTheCurrentThemesScaffoldAndStayInTheTaskbar) {
  // "scaffoldBg" of each variant. The store works in memory before it is opened, and an
  // explicit mode needs no desktop.
  struct Case {
    const char* mode;
    Color background;
  };
  for (const Case& c : {Case{"light", Color(0xFFFFFFFF)}, Case{"dark", Color(0xFF101010)}}) {
    SCOPED_TRACE(c.mode);
    SharedPref::setCurrentThemeMode(c.mode);
    const WindowOptions options = DefaultApp::windowOptions(1.25);
    EXPECT_EQ(options.width, 1600);
    EXPECT_EQ(options.height, 1000);
    EXPECT_FALSE(options.center);
    ASSERT_TRUE(options.backgroundColor.has_value());
    EXPECT_EQ(options.backgroundColor->value(), c.background.value());
    EXPECT_FALSE(options.skipTaskbar);
    EXPECT_TRUE(options.titleBarHidden);
  }
  SharedPref::resetForTest();
}

TEST(ToastUtil, FailedRequestText) {
  EXPECT_EQ(ToastUtil::requestErrorText("emailLogin", 1003, ""), "emailLogin Failed (errorid:1003)");
  EXPECT_EQ(ToastUtil::requestErrorText("emailLogin", 1003, "Wrong password"), "Wrong password");
}

TEST(ToastUtil, NewToastReplacesTheOldWithoutAHost) {
  ToastUtil::error("first");
  ToastUtil::success("second");
  EXPECT_EQ(ToastUtil::currentText(), "second");
  EXPECT_EQ(ToastUtil::currentKind(), "success");
}

// Which scripts a text uses: Han (Chinese) and Hangul (Korean) code points.
struct Scripts {
  bool han = false;
  bool hangul = false;
};
Scripts scriptsOf(const std::string& text) {
  Scripts found;
  const gchar* p = text.c_str();
  if (!g_utf8_validate(p, -1, nullptr)) return found;
  for (; *p != '\0'; p = g_utf8_next_char(p)) {
    const gunichar c = g_utf8_get_char(p);
    found.han = found.han || (c >= 0x3400 && c <= 0x4DBF) || (c >= 0x4E00 && c <= 0x9FFF);
    found.hangul = found.hangul || (c >= 0xAC00 && c <= 0xD7AF) || (c >= 0x1100 && c <= 0x11FF);
  }
  return found;
}

TEST(ToastUtil, EveryLanguageShowsItsToastsInItsOwnScript) {
  struct Language {
    const char* key;
    bool han;     // may use Han characters
    bool hangul;  // may use Hangul
  };
  const Language kLanguages[] = {{"en", false, false}, {"zh_CN", true, false}, {"zh_TW", true, false},
                                 {"ko", false, true}};
  // The toasts that need no screen to show: an address the desktop is not given, and
  // the report of a failed request.
  const std::vector<std::function<void()>> kToasts = {
      [] { OtherUtil::launchURL("mailto:ann@example.com"); },
      [] { ToastUtil::requestError(LanguageService::tr("emailLogin"), 1003, ""); },
  };
  for (const Language& language : kLanguages) {
    SCOPED_TRACE(language.key);
    LanguageService::getInstance().updateLanguage(language.key);
    for (std::size_t i = 0; i < kToasts.size(); ++i) {
      kToasts[i]();
      const std::string text = ToastUtil::currentText();
      SCOPED_TRACE(text);
      ASSERT_FALSE(text.empty()) << "toast " << i;
      const Scripts scripts = scriptsOf(text);
      EXPECT_TRUE(language.han || !scripts.han);
      EXPECT_TRUE(language.hangul || !scripts.hangul);
    }
    // The address stands in the toast, after the language's own words.
    OtherUtil::launchURL("mailto:ann@example.com");
    EXPECT_NE(ToastUtil::currentText().find("mailto:ann@example.com"), std::string::npos);
    EXPECT_NE(ToastUtil::currentText().rfind("mailto:", 0), 0u) << "worded, not the bare address";
  }
  LanguageService::getInstance().updateLanguage("en");
  SharedPref::resetForTest();
}

}  // namespace
}  // namespace moravin
