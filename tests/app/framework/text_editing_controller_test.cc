/*
 * Checks the text holder and the focus handle that a text field is bound to, without any widget.
 * Text is stored as UTF-8 but positions count characters, and change signals fire only when the
 * value really differs. For focus, the test plays the field's part by calling reportFocus()
 * itself.
 */
#include "framework/text_editing_controller.h"

#include <gtest/gtest.h>

#include "framework/focus_node.h"

namespace moravin {
namespace {

TEST(TextEditingController, CountsCharactersNotBytes) {
  TextEditingController c("a日本b");
  EXPECT_EQ(c.length(), 4);
  EXPECT_EQ(c.selection(), TextSelection::collapsed(4));  // caret after the text
  EXPECT_EQ(c.substring(1, 3), "日本");
  EXPECT_EQ(c.substring(3, 99), "b");
  EXPECT_EQ(c.substring(-5, 1), "a");
  // Two characters in means one byte for a and three for 日, hence 4.
  EXPECT_EQ(TextEditingController::byteOffset("a日本b", 2), 4u);
}

TEST(TextEditingController, ChangesAreSignalledOnceAndSelectionsClamped) {
  TextEditingController c;
  int changes = 0;
  c.signalChanged().connect([&] { ++changes; });
  c.setText("hello");
  EXPECT_EQ(changes, 1);
  c.setText("hello");  // same value: no change
  EXPECT_EQ(changes, 1);
  // Both ends are clamped to the five characters, 9 to 5 and -3 to 0, while their order is kept;
  // start() still gives the smaller end.
  c.setValue("héllo", {9, -3});
  EXPECT_EQ(changes, 2);
  EXPECT_EQ(c.selection(), (TextSelection{5, 0}));
  EXPECT_EQ(c.selection().start(), 0);
  c.setSelection({5, 0});
  EXPECT_EQ(changes, 2);
  c.clear();
  EXPECT_TRUE(c.empty());
  EXPECT_EQ(c.selection(), TextSelection::collapsed(0));
  EXPECT_EQ(changes, 3);
}

TEST(TextEditingController, ReplacesABadByteOrNulAndKeepsWhatFollows) {
  TextEditingController c(std::string("ok\xff tail"));
  EXPECT_EQ(c.text(), "ok\uFFFD tail");
  c.setText(std::string("日\xe6"));  // a cut multi-byte character
  EXPECT_EQ(c.text(), "日\uFFFD");
  EXPECT_EQ(c.length(), 2);
  // The explicit length of 26 carries the text past its NUL, where a plain literal conversion
  // would stop.
  c.setValue(std::string("before\nnul\0byte here\nafter", 26), TextSelection::collapsed(0));
  EXPECT_EQ(c.text(), "before\nnul\uFFFDbyte here\nafter");
}

TEST(FocusNode, RequestWaitsForAFieldAndFocusIsReported) {
  FocusNode node;
  node.requestFocus();
  EXPECT_TRUE(node.takePendingRequest());
  EXPECT_FALSE(node.takePendingRequest());

  std::vector<bool> asked, changed;
  node.signalRequest().connect([&](bool take) { asked.push_back(take); });
  node.signalFocusChanged().connect([&](bool focused) { changed.push_back(focused); });
  node.requestFocus();
  node.unfocus();  // not focused yet: nothing to drop
  node.reportFocus(true);
  node.reportFocus(true);
  // Only asks for the focus to be dropped; the change is signalled once reportFocus(false)
  // confirms it.
  node.unfocus();
  node.reportFocus(false);
  EXPECT_EQ(asked, (std::vector<bool>{true, false}));
  EXPECT_EQ(changed, (std::vector<bool>{true, false}));
  EXPECT_FALSE(node.hasFocus());
}

}  // namespace
}  // namespace moravin
