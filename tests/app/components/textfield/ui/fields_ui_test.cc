// The account and search fields on real widgets: pastes filtered then cut, the clear button
// following the text (never in a disabled field), the eye, and the callbacks per edit.
#include <gtest/gtest.h>
#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/main.h>
#include <gtkmm/window.h>

#include "components/textfield/borderless_text_field.h"
#include "components/textfield/email_text_field.h"
#include "components/textfield/pwd_text_field.h"
#include "components/textfield/search_text_field.h"
#include "components/textfield/verify_text_field.h"
#include "res/theme/theme_service.h"
#include "res/theme/zq_colors.h"
#include "storage/shared_pref/shared_pref.h"
#include "support/field_selection.h"
#include "support/main_loop.h"
#include "support/temp_home.h"

namespace moravin {
namespace {

class FieldsTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (!gtk_init_check(nullptr, nullptr)) GTEST_SKIP() << "no display";
    Gtk::Main::init_gtkmm_internals();
  }
  // Inserts at the caret and moves it past the insertion, as a paste does.
  static void paste(Gtk::Entry& entry, const std::string& text) {
    int pos = entry.get_position();
    entry.insert_text(text, -1, pos);
    entry.set_position(pos);
  }
};

TEST_F(FieldsTest, EmailFieldFiltersAndClearButtonFollowsTheText) {
  auto holder = std::make_shared<TextEditingController>();
  int changes = 0;
  EmailTextField field(holder, nullptr, {[&] { ++changes; }});
  EXPECT_FALSE(field.clearShown());
  paste(field.entry(), "ab中文cd@x.y");
  EXPECT_EQ(holder->text(), "abcd@x.y");
  EXPECT_TRUE(field.clearShown());
  field.clearButton().clicked();
  EXPECT_TRUE(holder->empty());
  EXPECT_FALSE(field.clearShown());
  EXPECT_EQ(changes, 2);

  auto bound = std::make_shared<TextEditingController>("me@example.com");
  EmailTextFieldOptions off;
  off.enabled = false;
  EmailTextField disabled(bound, nullptr, off);
  EXPECT_FALSE(disabled.clearShown());
}

TEST_F(FieldsTest, PasswordHiddenUntilTheEyeAndCodeFieldDigitsOnly) {
  auto pwd = std::make_shared<TextEditingController>();
  PwdTextField field(pwd, nullptr);
  EXPECT_FALSE(field.passwordShown());
  EXPECT_FALSE(field.entry().get_visibility());
  field.eyeButton().clicked();
  EXPECT_TRUE(field.entry().get_visibility());
  paste(field.entry(), std::string(25, 'p'));
  EXPECT_EQ(pwd->length(), 20);

  auto code = std::make_shared<TextEditingController>();
  VerifyTextField verify(code, nullptr, {});
  paste(verify.entry(), "12a34567-89");
  EXPECT_EQ(code->text(), "123456");
  EXPECT_FALSE(verify.clearShown());  // the code field has no clear button
}

TEST_F(FieldsTest, SearchCallbackPerEditAndForTheClearButton) {
  auto holder = std::make_shared<TextEditingController>();
  std::vector<std::string> seen;
  SearchTextField field(holder, nullptr, [&] { seen.push_back(holder->text()); }, "Search");
  paste(field.entry(), "ab");
  paste(field.entry(), "c");
  field.clearButton().clicked();
  EXPECT_FALSE(field.clearShown());  // so an empty field cannot be cleared again
  EXPECT_EQ(seen, (std::vector<std::string>{"ab", "abc", ""}));
}

// The borderless field's fill is the theme's "textFill" unless the caller gives one, and
// follows a theme switch while the field is open.
TEST_F(FieldsTest, BorderlessFieldFillFollowsTheTheme) {
  test::TempHome home;
  std::string error;
  ASSERT_TRUE(SharedPref::initAt(home.documentsDir(), error)) << error;
  auto fill = [](Gtk::Widget& widget) {
    GdkRGBA* rgba = nullptr;
    auto* context = widget.get_style_context()->gobj();
    gtk_style_context_get(context, gtk_style_context_get_state(context), "background-color", &rgba, nullptr);
    const Color color = Color::fromARGB(static_cast<int>(rgba->alpha * 255 + 0.5), static_cast<int>(rgba->red * 255 + 0.5),
                                        static_cast<int>(rgba->green * 255 + 0.5),
                                        static_cast<int>(rgba->blue * 255 + 0.5));
    gdk_rgba_free(rgba);
    return color.value();
  };
  ThemeService::getInstance().changeTheme(EThemeMode::light);
  Gtk::Window window;
  BorderlessTextField themed(std::make_shared<TextEditingController>(), nullptr, {});
  window.add(themed);
  window.show_all();
  test::pumpPending();
  const auto lightFill = ZQColors::getColor("textFill").value();
  EXPECT_EQ(fill(themed), lightFill);
  ThemeService::getInstance().changeTheme(EThemeMode::dark);
  EXPECT_NE(ZQColors::getColor("textFill").value(), lightFill);
  EXPECT_TRUE(test::pumpUntil([&] { return fill(themed) == ZQColors::getColor("textFill").value(); }));
  ThemeService::getInstance().changeTheme(EThemeMode::light);
}

// The field shows a selection only while it has the keyboard: once the focus goes to a
// button, the text looks as it does with no selection at all, yet the selection is kept,
// and a field given the focus back without selecting shows it again.
TEST_F(FieldsTest, BorderlessFieldShowsItsSelectionOnlyWhileFocused) {
  test::TempHome home;
  std::string error;
  ASSERT_TRUE(SharedPref::initAt(home.documentsDir(), error)) << error;
  ThemeService::getInstance().changeTheme(EThemeMode::light);
  Gtk::Window window;
  Gtk::Box box(Gtk::ORIENTATION_VERTICAL);
  BorderlessTextField field(std::make_shared<TextEditingController>("A title to select"), nullptr, {});
  Gtk::Button other("other");
  box.pack_start(field, false, false);
  box.pack_start(other, false, false);
  window.add(box);
  window.show_all();
  test::expectSelectionShownOnlyWhileFocused(window, field, other);
}

}  // namespace
}  // namespace moravin
