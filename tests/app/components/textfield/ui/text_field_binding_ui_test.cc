// A Gtk::Entry bound to its holder and focus handle: both directions of the text, the
// limit on typed and pasted text, focus requests made before and after the field exists.
#include "components/textfield/text_field_binding.h"

#include <gtest/gtest.h>
#include <gtkmm/box.h>
#include <gtkmm/main.h>
#include <gtkmm/window.h>

#include "support/main_loop.h"

namespace moravin {
namespace {

class BindingTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (!gtk_init_check(nullptr, nullptr)) GTEST_SKIP() << "no display";
    Gtk::Main::init_gtkmm_internals();
  }
  void SetUp() override { window_.add(box_); }
  Gtk::Window window_;
  Gtk::Box box_{Gtk::ORIENTATION_VERTICAL};
};

TEST_F(BindingTest, TextFlowsBothWaysAndInsertionsPassTheLimit) {
  auto controller = std::make_shared<TextEditingController>("abc");
  Gtk::Entry entry;
  TextFieldBinding binding(entry, controller, nullptr, InputLimit{6, InputFilter::noCjkIdeographs});
  int edits = 0;
  binding.signalEdited().connect([&] { ++edits; });
  EXPECT_EQ(entry.get_text(), "abc");

  int pos = 3;
  entry.insert_text("d中e", -1, pos);  // a paste: CJK dropped
  EXPECT_EQ(controller->text(), "abcde");
  pos = 5;
  entry.insert_text("fgh", -1, pos);  // cut to the room left
  EXPECT_EQ(controller->text(), "abcdef");
  entry.set_position(2);
  EXPECT_EQ(controller->selection(), TextSelection::collapsed(2));  // the caret follows without an edit

  controller->setValue("xy", {0, 2});
  EXPECT_EQ(entry.get_text(), "xy");
  int start = 0, end = 0;
  EXPECT_TRUE(entry.get_selection_bounds(start, end));
  EXPECT_EQ(end, 2);
  controller->setText("held text longer than six");  // the holder's own text is not cut
  EXPECT_EQ(entry.get_text(), "held text longer than six");
  EXPECT_GE(edits, 3);
}

TEST_F(BindingTest, FocusRequestsReachTheEntryAndFocusIsReported) {
  auto early = std::make_shared<FocusNode>();
  early->requestFocus();  // before the field exists
  Gtk::Entry first, second;
  TextFieldBinding a(first, nullptr, early);
  auto later = std::make_shared<FocusNode>();
  TextFieldBinding b(second, nullptr, later);
  box_.pack_start(first);
  box_.pack_start(second);
  window_.show_all();
  window_.present();
  ASSERT_TRUE(test::pumpUntil([&] { return early->hasFocus(); }));
  later->requestFocus();
  ASSERT_TRUE(test::pumpUntil([&] { return later->hasFocus() && !early->hasFocus(); }));
  later->unfocus();
  ASSERT_TRUE(test::pumpUntil([&] { return !later->hasFocus(); }));
}

}  // namespace
}  // namespace moravin
