// The keyboard action bar of a form and the pull-to-refresh defaults.
#include <gtest/gtest.h>

#include <vector>

#include "components/common/other_util.h"
#include "components/common/refresh_util.h"
#include "res/language/language_service.h"

namespace moravin {
namespace {

// Checks the form's action bar and the refresh texts without creating a widget. FakeFocus takes
// the place of a real focus object and counts the calls to unfocus(), which shows which field a
// close button acts on.
struct FakeFocus {
  int unfocused = 0;
  void unfocus() { ++unfocused; }
};

TEST(OtherUtil, OneCloseButtonPerFieldInOrder) {
  FakeFocus name;
  FakeFocus password;
  const KeyboardActionsConfig bar = OtherUtil::getKeyboardActionsConfig(std::vector<FakeFocus*>{&name, &password});
  ASSERT_EQ(bar.actions.size(), 2u);
  EXPECT_TRUE(bar.nextFocus);
  EXPECT_EQ(bar.background, Color(0xFFEEEEEE));
  // The top byte of a colour is its alpha, so a zero there means fully transparent whatever the
  // other three bytes hold.
  EXPECT_EQ(bar.separator.value() >> 24, 0u) << "a transparent separator";
  for (const auto& item : bar.actions) EXPECT_EQ(item.closeText, LanguageService::tr("close"));
  // The second button is pressed first, while both counts are 0, so a callback bound to the wrong
  // field would show.
  bar.actions[1].onClose();
  EXPECT_EQ(name.unfocused, 0);
  EXPECT_EQ(password.unfocused, 1) << "each button takes the focus from its own field";
  bar.actions[0].onClose();
  EXPECT_EQ(name.unfocused, 1);
  EXPECT_TRUE(OtherUtil::getKeyboardActionsConfig(std::vector<FakeFocus*>{}).actions.empty());
}

TEST(RefreshUtil, FooterTextFollowsTheInterfaceLanguage) {
  LanguageService& language = LanguageService::getInstance();
  int content = 7;
  EXPECT_EQ(&RefreshUtil::init(content), &content) << "the content itself, unwrapped";
  language.updateLanguage("en");
  // Kept as a string of its own, so it can still be compared after the language has changed.
  const std::string english = RefreshUtil::config().footer.loadingText;
  EXPECT_EQ(english, LanguageService::tr("loading"));
  language.updateLanguage("zh_CN");
  const std::string chinese = RefreshUtil::config().footer.loadingText;
  EXPECT_EQ(chinese, LanguageService::tr("loading"));
  EXPECT_NE(english, chinese);
  // The language service is shared by the whole process, so English is set again for the tests
  // that run after this one.
  language.updateLanguage("en");
}

}  // namespace
}  // namespace moravin
