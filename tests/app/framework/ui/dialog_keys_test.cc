// A dialog layer holds the keyboard: the page under it loses the focus and gets no key,
// Tab walks the topmost layer only, Enter presses the alert's confirm (the input dialog's
// field confirms too; an alert whose confirm destroys data starts on cancel), Escape closes a card that only its close button closes, and the
// focus comes back to the page's widget when the layer goes.
#include <gtest/gtest.h>
#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/entry.h>
#include <gtkmm/label.h>

#include "components/dialog/dialog_util.h"
#include "components/textfield/borderless_text_field.h"
#include "framework/ui/back_key.h"
#include "framework/ui/dialog_host.h"
#include "support/find_named.h"
#include "support/keys.h"
#include "support/main_loop.h"
#include "support/window_test.h"

namespace moravin {
namespace {

bool inside(Gtk::Widget* widget, Gtk::Widget* layer) {
  return widget != nullptr && layer != nullptr && (widget == layer || widget->is_ancestor(*layer));
}

class DialogKeysTest : public test::WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    if (IsSkipped()) return;
    auto* page = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL);
    page->pack_start(pageButton_, false, false);
    page->pack_start(pageEntry_, false, false);
    pageButton_.signal_clicked().connect([this] { ++pagePresses_; });
    openWindow(800, 600, page);
    BackKey::install(window_);
    window_.show_all();
    ASSERT_TRUE(test::pumpUntil([&] { return pageButton_.get_mapped(); }));
    test::focusWindow(window_);
    pageButton_.grab_focus();  // as after a click on the page's "Login"
  }
  Gtk::Widget* focus() { return window_.get_focus(); }

  Gtk::Button pageButton_{"Login"};
  Gtk::Entry pageEntry_;
  int pagePresses_ = 0;
};

TEST_F(DialogKeysTest, EnterConfirmsTheAlertAndNeverReachesThePageUnderIt) {
  int confirms = 0;
  int cancels = 0;
  DialogHost::Id id = 0;
  id = DialogUtil::showCupertinoAlertDialog(
      "Cancel", [&] { ++cancels; DialogUtil::close(id); }, "Confirm", [&] { ++confirms; DialogUtil::close(id); },
      "Confirm close");
  EXPECT_TRUE(inside(focus(), host_->topLayer())) << "the alert takes the focus from the page";
  test::sendKey(window_, GDK_KEY_Return);
  test::pumpPending();
  EXPECT_EQ(confirms, 1);
  EXPECT_EQ(pagePresses_, 0);
  EXPECT_FALSE(host_->isOpen(id));
  EXPECT_TRUE(pageButton_.is_focus()) << "the focus is back where it was";

  // Tab walks the alert's two actions round, never out to the page.
  id = DialogUtil::showCupertinoAlertDialog(
      "Cancel", [&] { ++cancels; DialogUtil::close(id); }, "Confirm", [&] { ++confirms; DialogUtil::close(id); },
      "Confirm close");
  const auto focusedLabel = [&] {
    auto* b = dynamic_cast<Gtk::Button*>(focus());
    return b ? std::string(b->get_label()) : std::string();
  };
  // Laid out, as a user sees it before pressing keys: Tab goes by the places of the fields.
  ASSERT_TRUE(test::pumpUntil([&] { return focus() && focus()->get_allocated_width() > 1; }));
  for (int i = 0; i < 6; ++i) {
    const bool back = i % 3 == 2;
    test::sendKey(window_, back ? GDK_KEY_ISO_Left_Tab : GDK_KEY_Tab, back ? GDK_SHIFT_MASK : GdkModifierType(0));
    EXPECT_TRUE(inside(focus(), host_->topLayer())) << "after key " << i;
    EXPECT_FALSE(focusedLabel().empty()) << "after key " << i;
  }
  for (int i = 0; i < 3 && focusedLabel() != "Cancel"; ++i) test::sendKey(window_, GDK_KEY_Tab);
  ASSERT_EQ(focusedLabel(), "Cancel");
  test::sendKey(window_, GDK_KEY_space);
  test::pumpPending();
  EXPECT_EQ(cancels, 1);
  EXPECT_EQ(pagePresses_, 0);
}

// An alert whose confirm destroys data (a deletion, a close that loses text) opens with
// the keyboard on cancel: Enter pressed without reading keeps the data, and the confirm
// is one Tab away.
TEST_F(DialogKeysTest, EnterCancelsAnAlertWhoseConfirmDestroysData) {
  int confirms = 0;
  int cancels = 0;
  DialogHost::Id id = 0;
  const auto open = [&] {
    id = DialogUtil::showCupertinoAlertDialog(
        "Cancel", [&] { ++cancels; DialogUtil::close(id); }, "Delete", [&] { ++confirms; DialogUtil::close(id); },
        "Delete all?", DialogAlertOptions{.content = "Every version goes.", .destroysData = true});
  };
  open();
  auto* focused = dynamic_cast<Gtk::Button*>(focus());
  ASSERT_NE(focused, nullptr) << "the alert took no focus";
  EXPECT_EQ(std::string(focused->get_label()), "Cancel");
  test::sendKey(window_, GDK_KEY_Return);
  test::pumpPending();
  EXPECT_EQ(confirms, 0) << "Enter destroyed the data";
  EXPECT_EQ(cancels, 1);
  EXPECT_FALSE(host_->isOpen(id));

  open();
  ASSERT_TRUE(test::pumpUntil([&] { return focus() && focus()->get_allocated_width() > 1; }));
  test::sendKey(window_, GDK_KEY_Tab);
  focused = dynamic_cast<Gtk::Button*>(focus());
  ASSERT_NE(focused, nullptr);
  EXPECT_EQ(std::string(focused->get_label()), "Delete");
  test::sendKey(window_, GDK_KEY_Return);
  test::pumpPending();
  EXPECT_EQ(confirms, 1);
  EXPECT_EQ(pagePresses_, 0);
}

TEST_F(DialogKeysTest, KeysWithNoFocusInTheLayerAreDropped) {
  // A layer with nothing to focus (the loading overlay): the page's button, focused before,
  // takes neither Enter nor Space, and the page's field gets no text.
  DialogUtil::showLoading();
  for (guint key : {GDK_KEY_Return, GDK_KEY_space, GDK_KEY_a, GDK_KEY_Tab}) test::sendKey(window_, key);
  test::pumpPending();
  EXPECT_EQ(pagePresses_, 0);
  EXPECT_EQ(pageEntry_.get_text(), "");
  EXPECT_FALSE(inside(focus(), &pageButton_));
  EXPECT_FALSE(inside(focus(), &pageEntry_));
  DialogUtil::dismissLoading();
}

TEST_F(DialogKeysTest, AFieldGetsTheFocusBackWithItsTextUnselected) {
  // As after "Verify Code": the address typed, the loading layer over the page, then gone.
  pageEntry_.set_text("ann@example.com");
  pageEntry_.grab_focus();
  pageEntry_.set_position(-1);
  DialogUtil::showLoading();
  test::pumpPending();
  ASSERT_FALSE(pageEntry_.has_focus());
  DialogUtil::dismissLoading();
  ASSERT_TRUE(test::pumpUntil([&] { return pageEntry_.has_focus(); }));
  int start = 0;
  int end = 0;
  EXPECT_FALSE(pageEntry_.get_selection_bounds(start, end)) << "selected " << start << ".." << end;
  test::typeText(window_, "x");
  EXPECT_EQ(pageEntry_.get_text(), "ann@example.comx");
}

TEST_F(DialogKeysTest, EnterInTheInputDialogConfirmsWithTheFieldText) {
  std::vector<std::string> confirmed;
  DialogHost::Id id = 0;
  id = DialogUtil::showCupertinoInputDialog(
      "Cancel", nullptr, "OK", [&](const std::string& text) {
        confirmed.push_back(text);
        DialogUtil::close(id);
      },
      "hint", std::string("Wo"), "Rename");
  std::vector<BorderlessTextField*> fields;
  test::collectWidgets(*host_->topLayer(), fields);
  ASSERT_EQ(fields.size(), 1u);
  ASSERT_TRUE(test::pumpUntil([&] { return fields[0]->is_focus(); }));
  test::typeText(window_, "rk");
  test::sendKey(window_, GDK_KEY_Return);
  test::pumpPending();
  EXPECT_EQ(confirmed, (std::vector<std::string>{"Work"}));
  EXPECT_EQ(pagePresses_, 0);
}

TEST_F(DialogKeysTest, EscapeClosesACardWhoseCloseButtonIsTheWayOut) {
  struct Case {
    const char* name;
    bool backCloses;
    bool closed;
  };
  const Case cases[] = {{"search, settings, account forms", true, true}, {"an editor that saves first", false, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DialogCommonOptions options;  // a click outside leaves either open
    options.backCloses = c.backCloses;
    const auto id = DialogUtil::showCommonDialog({}, Gtk::make_managed<Gtk::Label>("card"), options);
    test::sendKey(window_, GDK_KEY_Escape);
    // A card that must stay open is watched for a second; one that must close gets the full wait.
    ASSERT_TRUE(test::pumpUntil([&] { return !host_->isOpen(id); },
                                c.closed ? test::kWaitLimit : std::chrono::milliseconds(1000)) == c.closed);
    host_->close(id);
  }
}

// A page built again under the layer (a theme switch from the settings dialog rebuilds the
// side bar) replaced the widget that had the keyboard: the keyboard goes to its namesake,
// not nowhere. A replacement without a name of its own is not guessed at.
TEST_F(DialogKeysTest, TheFocusGoesBackToTheNamesakeOfAReplacedWidget) {
  auto* bar = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL);
  dynamic_cast<Gtk::Box*>(pageButton_.get_parent())->pack_start(*bar, false, false);
  for (const bool named : {true, false}) {
    SCOPED_TRACE(named ? "named" : "unnamed");
    auto* before = Gtk::make_managed<Gtk::Button>("Settings");
    if (named) before->set_name("side-bar-settings");
    bar->pack_start(*before, false, false);
    bar->show_all();
    ASSERT_TRUE(test::pumpUntil([&] { return before->get_mapped(); }));
    before->grab_focus();
    const DialogHost::Id id = host_->open(Gtk::make_managed<Gtk::Button>("in the dialog"));
    delete before;
    auto* after = Gtk::make_managed<Gtk::Button>("Settings");
    if (named) after->set_name("side-bar-settings");
    bar->pack_start(*after, false, false);
    bar->show_all();
    host_->close(id);
    test::pumpPending();
    if (named) {
      EXPECT_EQ(focus(), after) << "the keyboard is nowhere after the dialog";
    } else {
      EXPECT_NE(focus(), after);
    }
    delete after;
  }
}

}  // namespace
}  // namespace moravin
