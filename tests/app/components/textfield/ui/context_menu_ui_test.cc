// The plain fields' context menu: the entries follow the selection, the clipboard and a
// hidden password; nothing to offer shows no menu; rows are full width, at least 36 high,
// labelled in the interface language or by the entry's own label.
#include <gtest/gtest.h>
#include <gtkmm/clipboard.h>
#include <gtkmm/main.h>
#include <gtkmm/window.h>

#include "components/textfield/zq_text_field_context_menu_builder.h"
#include "res/language/language_service.h"
#include "support/main_loop.h"

namespace moravin {
namespace {

// Keeps the order of the entries, so the comparisons below check their sequence as well as their
// presence.
std::vector<TextMenuEntryType> types(const ZQTextSelectionToolbar& toolbar) {
  std::vector<TextMenuEntryType> out;
  for (const auto& e : toolbar.entries()) out.push_back(e.type);
  return out;
}

class ContextMenuTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (!gtk_init_check(nullptr, nullptr)) GTEST_SKIP() << "no display";
    // GTK was started through its C function, so gtkmm's own type wrappers have to be set up
    // separately.
    Gtk::Main::init_gtkmm_internals();
  }
  void SetUp() override {
    window_.add(entry_);
    window_.show_all();
    ASSERT_TRUE(test::pumpUntil([&] { return entry_.get_mapped(); }));
  }
  Gtk::Window window_;
  // Declared after the window, so it is destroyed first and leaves its container while that still
  // exists.
  Gtk::Entry entry_;
};

TEST_F(ContextMenuTest, EntriesFollowSelectionClipboardAndHiddenText) {
  using T = TextMenuEntryType;
  auto clipboard = Gtk::Clipboard::get();
  // Paste depends on the clipboard, so it is emptied before the first checks; running the pending
  // events lets the change settle.
  clipboard->clear();
  test::pumpPending();
  EXPECT_TRUE(ZQTextFieldContextMenuBuilder(entry_, {}).entries().empty());
  EXPECT_EQ(ZQTextFieldContextMenuBuilder(entry_, {}).build(entry_), nullptr) << "nothing to offer, no menu";

  entry_.set_text("hello world");
  entry_.select_region(0, 5);
  EXPECT_EQ(types(ZQTextFieldContextMenuBuilder(entry_, {})), (std::vector<T>{T::cut, T::copy, T::selectAll}));
  // An end of -1 selects up to the end of the text, so there is nothing more to select and
  // selectAll drops out.
  entry_.select_region(0, -1);
  EXPECT_EQ(types(ZQTextFieldContextMenuBuilder(entry_, {})), (std::vector<T>{T::cut, T::copy}));
  clipboard->set_text("pasted");
  test::pumpPending();
  // An empty selection: cut and copy go, while selectAll comes back.
  entry_.select_region(2, 2);
  EXPECT_EQ(types(ZQTextFieldContextMenuBuilder(entry_, {})), (std::vector<T>{T::paste, T::selectAll}));

  entry_.set_visibility(false);  // a hidden password is never cut or copied
  entry_.select_region(0, 3);
  EXPECT_EQ(types(ZQTextFieldContextMenuBuilder(entry_, {})), (std::vector<T>{T::paste, T::selectAll}));
  entry_.set_visibility(true);

  // An entry runs the field's own action.
  entry_.select_region(0, 5);
  auto toolbar = ZQTextFieldContextMenuBuilder(entry_, {});
  // Index 1 is copy because a selection puts cut first. The clipboard still holds "pasted", so
  // reading "hello" proves that the action ran.
  toolbar.entries()[1].action();  // copy
  EXPECT_EQ(clipboard->wait_for_text(), "hello");
}

TEST_F(ContextMenuTest, RowsAreFullWidthAtLeast36HighInTheInterfaceLanguage) {
  // The language service is shared by the whole process, so the test switches back to English at
  // its end.
  LanguageService::getInstance().updateLanguage("zh_CN");
  entry_.set_text("text");
  entry_.select_region(0, 2);
  // Two entries carry no label and take theirs from the language, while the custom one brings its
  // own, which must stay untranslated.
  ZQTextSelectionToolbar toolbar(
      {{TextMenuEntryType::copy, {}, [] {}}, {TextMenuEntryType::custom, std::string("Own label"), [] {}},
       {TextMenuEntryType::selectAll, {}, [] {}}},
      {4, 4});
  Gtk::Menu* menu = toolbar.build(entry_);
  ASSERT_NE(menu, nullptr);
  ASSERT_TRUE(test::pumpUntil([&] { return menu->get_mapped(); }));
  test::pumpPending();
  auto rows = menu->get_children();
  ASSERT_EQ(rows.size(), 3u);
  std::vector<std::string> labels;
  for (auto* w : rows) {
    auto* row = dynamic_cast<ZQDesktopTextSelectionToolbarButton*>(w);
    ASSERT_NE(row, nullptr);
    labels.push_back(row->text());
    EXPECT_GE(row->get_allocated_height(), 36);
    EXPECT_GE(row->get_allocated_width(), 48);
    // Rows of different label lengths must share one width, so each is compared with the first.
    EXPECT_EQ(row->get_allocated_width(), rows.front()->get_allocated_width());
  }
  EXPECT_EQ(labels, (std::vector<std::string>{"复制", "Own label", "全选"}));
  menu->popdown();
  test::pumpPending();
  LanguageService::getInstance().updateLanguage("en");
}

}  // namespace
}  // namespace moravin
