// The system-theme client against the real plug-in: the theme's selection
// colour and the dark preference, as set on the display.
#include "utils/platform/system_theme.h"

#include <gtest/gtest.h>
#include <gtkmm.h>

#include "platform_test_host.h"
#include "system_theme/system_theme_plugin.h"

namespace moravin {
namespace {

using embedder::MethodCall;
using embedder::MethodResponse;

// Sets a colour or preference on the display through GTK and checks that the client reads it back
// through the real plug-in, then fakes colour texts that must be refused. The style provider and
// the setting belong to the whole process, so each test that changes one undoes it before it ends.
class SystemThemeClientTest : public test::PluginClientTest {
 protected:
  SystemThemeClientTest() : PluginClientTest("SystemThemePlugin", system_theme_plugin_register_with_registrar) {}
};

TEST_F(SystemThemeClientTest, AccentColourIsTheThemesSelectionColour) {
  auto css = Gtk::CssProvider::create();
  css->load_from_data("@define-color theme_selected_bg_color #1a2B3c;");
  auto screen = Gdk::Screen::get_default();
  // User priority outranks the theme's own definition of the colour.
  Gtk::StyleContext::add_provider_for_screen(screen, css, GTK_STYLE_PROVIDER_PRIORITY_USER);
  const std::optional<Color> accent = SystemTheme::accentColor();
  Gtk::StyleContext::remove_provider_for_screen(screen, css);
  // The six digits fill the low 24 bits, and the colour is made opaque with FF on top.
  EXPECT_EQ(accent, Color(0xFF1A2B3Cu));
}

TEST_F(SystemThemeClientTest, PrefersDarkFollowsTheDesktopSetting) {
  auto settings = Gtk::Settings::get_default();
  const bool before = settings->property_gtk_application_prefer_dark_theme();
  // Trying both values means that at least one differs from the initial setting.
  for (bool dark : {true, false}) {
    SCOPED_TRACE(dark);
    settings->property_gtk_application_prefer_dark_theme() = dark;
    EXPECT_EQ(SystemTheme::prefersDark(), dark);
  }
  settings->property_gtk_application_prefer_dark_theme() = before;
}

TEST_F(SystemThemeClientTest, AColourThatIsNotRgbIsNone) {
  // Too short, too long, not hexadecimal, a colour name, and six characters with a space among
  // them.
  for (const char* text : {"#12345", "#1234567", "#GG0000", "blue", "#12 456"}) {
    SCOPED_TRACE(text);
    host_->fakeChannel(kSystemThemeChannel, [&](MethodCall& call) { call.respond(MethodResponse::success(text)); });
    test::CapturedLog::clear();
    EXPECT_FALSE(SystemTheme::accentColor());
    EXPECT_TRUE(test::CapturedLog::contains("#RRGGBB")) << test::CapturedLog::all();
  }
}

}  // namespace
}  // namespace moravin
