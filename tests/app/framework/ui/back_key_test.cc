// The back key over real dialog layers: the topmost layer gets what a click outside does,
// a dialog may take it as its cancel, the loading overlay keeps its guard, and pages'
// interceptors get it only when no dialog is open.
#include "framework/ui/back_key.h"

#include <gtest/gtest.h>
#include <gtkmm/box.h>
#include <gtkmm/label.h>
#include <gtkmm/main.h>
#include <gtkmm/window.h>

#include "components/dialog/dialog_util.h"
#include "framework/ui/dialog_host.h"
#include "support/main_loop.h"
#include "support/window_test.h"

namespace moravin {
namespace {

class BackKeyTest : public test::WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    if (IsSkipped()) return;
    openWindow(800, 600, Gtk::make_managed<Gtk::Box>());
    BackKey::install(window_);
    window_.show_all();
  }
  void TearDown() override {
    DialogUtil::dismissLoading();
    WindowTest::TearDown();
  }
  // Escape as the window receives it.
  bool pressEscape() {
    GdkEvent* ev = gdk_event_new(GDK_KEY_PRESS);
    ev->key.window = GDK_WINDOW(g_object_ref(window_.get_window()->gobj()));
    ev->key.keyval = GDK_KEY_Escape;
    const bool handled = window_.event(ev);
    gdk_event_free(ev);
    test::pumpPending();
    return handled;
  }
};

TEST_F(BackKeyTest, CardRunsItsOutsideHandlerAndClosesWhereAClickWould) {
  int outside = 0;
  DialogCommonOptions keep;
  keep.onClickOutside = [&] { ++outside; };  // not dismissible: the card stays (an editor saves)
  const auto kept = DialogUtil::showCommonDialog({}, Gtk::make_managed<Gtk::Label>("kept"), keep);
  EXPECT_TRUE(pressEscape());
  EXPECT_EQ(outside, 1);
  EXPECT_TRUE(host_->isOpen(kept));

  DialogCommonOptions close = keep;
  close.barrierDismissible = true;
  const auto closed = DialogUtil::showCommonDialog({}, Gtk::make_managed<Gtk::Label>("closed"), close);
  EXPECT_TRUE(pressEscape());
  EXPECT_EQ(outside, 2);
  EXPECT_FALSE(host_->isOpen(closed));
  EXPECT_TRUE(host_->isOpen(kept));  // only the topmost layer

  const auto positioned = DialogUtil::showPositionDialog(Gtk::make_managed<Gtk::Label>("p"), 100, 10, 10, 100);
  EXPECT_TRUE(pressEscape());
  EXPECT_FALSE(host_->isOpen(positioned));
}

TEST_F(BackKeyTest, AlertClosesWhenDismissibleElseTakesItAsCancel) {
  int cancels = 0;
  const auto dismissible = DialogUtil::showCupertinoAlertDialog("Cancel", [&] { ++cancels; }, "OK", nullptr, "t");
  EXPECT_TRUE(pressEscape());
  EXPECT_FALSE(host_->isOpen(dismissible));
  EXPECT_EQ(cancels, 0);  // a click outside runs no action

  DialogAlertOptions modal;
  modal.barrierDismissible = false;
  DialogHost::Id id = 0;
  id = DialogUtil::showCupertinoAlertDialog("Cancel", [&] {
    ++cancels;
    DialogUtil::close(id);
  }, "OK", nullptr, "t", modal);
  EXPECT_TRUE(pressEscape());
  EXPECT_EQ(cancels, 1);
  EXPECT_FALSE(host_->isOpen(id));

  const auto noCancel = DialogUtil::showCupertinoAlertDialog("", nullptr, "OK", nullptr, "t", modal);
  EXPECT_TRUE(pressEscape());
  EXPECT_TRUE(host_->isOpen(noCancel));  // nothing a click outside or a cancel would do
}

TEST_F(BackKeyTest, LoadingOverlayGuardClosesOnlyItself) {
  const auto below = DialogUtil::showCommonDialog({}, Gtk::make_managed<Gtk::Label>("below"), {});
  DialogUtil::showLoading();
  ASSERT_TRUE(DialogUtil::loadingShown());
  EXPECT_TRUE(pressEscape());
  EXPECT_FALSE(DialogUtil::loadingShown());
  EXPECT_TRUE(host_->isOpen(below));
  DialogUtil::showLoading();  // shown again after the back key closed it
  EXPECT_TRUE(DialogUtil::loadingShown());
  EXPECT_EQ(host_->count(), 2u);
}

TEST_F(BackKeyTest, InterceptorsOnlyWithoutDialogsNewestFirst) {
  std::vector<std::string> calls;
  Subscription older = BackKey::intercept([&] {
    calls.push_back("older");
    return true;
  });
  Subscription editMode = BackKey::intercept([&] {
    calls.push_back("edit");
    return false;  // not in edit mode: pass it on
  });
  EXPECT_TRUE(pressEscape());
  EXPECT_EQ(calls, (std::vector<std::string>{"edit", "older"}));

  calls.clear();
  const auto id = DialogUtil::showCommonDialog({}, Gtk::make_managed<Gtk::Label>("x"), {});
  EXPECT_TRUE(pressEscape());
  EXPECT_TRUE(calls.empty());
  host_->close(id);

  older.cancel();
  editMode.cancel();
  EXPECT_FALSE(pressEscape());
  EXPECT_TRUE(calls.empty());
}

}  // namespace
}  // namespace moravin
