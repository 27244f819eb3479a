// The popup menu on a real dialog host: an item's action runs after its own layer closed
// (so a dialog it opens stays), Escape and the barrier close it running nothing, no items
// open nothing, and Up/Down wrap.
#include "components/menu/popup_menu.h"

#include <gtest/gtest.h>
#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/label.h>
#include <gtkmm/main.h>
#include <gtkmm/window.h>

#include "components/dialog/dialog_util.h"
#include "components/menu/popup_menu_button.h"
#include "framework/ui/back_key.h"
#include "support/keys.h"
#include "support/main_loop.h"
#include "support/window_test.h"

namespace moravin {
namespace {

class PopupMenuTest : public test::WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    // A skip raised in the base SetUp only returns from that function, so it has to be checked
    // here before the window is used.
    if (IsSkipped()) return;
    openWindow(800, 600, &page_);
    window_.show_all();
    // Showing does not allocate sizes at once; the menu positions below assume a host 800 wide.
    ASSERT_TRUE(test::pumpUntil([&] { return overlay_.get_allocated_width() == 800; }));
  }
  std::vector<PopupMenuItem> items(std::vector<std::string>& ran, int n) {
    std::vector<PopupMenuItem> out;
    for (int i = 0; i < n; ++i) {
      const std::string name = "item" + std::to_string(i);
      // The name is copied into the action, but ran is held by reference, so the caller's vector
      // must outlive the menu.
      out.push_back({Gtk::make_managed<Gtk::Label>(name), [&ran, name] { ran.push_back(name); }});
    }
    return out;
  }
  std::vector<Gtk::Button*> menuButtons() {
    std::vector<Gtk::Button*> out;
    // Walks depth first, so the buttons come out in the order of the containers' children, which
    // the tests use as the item order. It is a std::function because the lambda calls itself.
    std::function<void(Gtk::Widget*)> walk = [&](Gtk::Widget* w) {
      if (auto* b = dynamic_cast<Gtk::Button*>(w)) out.push_back(b);
      if (auto* c = dynamic_cast<Gtk::Container*>(w)) {
        for (Gtk::Widget* child : c->get_children()) walk(child);
      }
    };
    walk(host_->topLayer());
    return out;
  }
  Gtk::Box page_;
};

TEST_F(PopupMenuTest, ItemThatOpensADialogLeavesItOpen) {
  bool closed = false;
  DialogHost::Id dialog = 0;
  std::vector<PopupMenuItem> list;
  list.push_back({Gtk::make_managed<Gtk::Label>("open"), [&] {
                    dialog = DialogUtil::showCommonDialog({}, Gtk::make_managed<Gtk::Label>("d"), {});
                  }});
  const auto menu = PopupMenu::showMenu({10, 10, 600, 500}, std::move(list), {}, [&] { closed = true; });
  ASSERT_NE(menu, 0u);
  menuButtons().at(0)->clicked();
  test::pumpPending();
  EXPECT_TRUE(closed);
  EXPECT_FALSE(host_->isOpen(menu));
  // The id was 0 before the click, so this also proves that the action ran.
  ASSERT_NE(dialog, 0u);
  EXPECT_TRUE(host_->isOpen(dialog));
}

TEST_F(PopupMenuTest, EscapeClosesRunningNothingAndEmptyOpensNothing) {
  std::vector<std::string> ran;
  // An empty list gives id 0, the value the other tests take to mean that no menu opened.
  EXPECT_EQ(PopupMenu::showMenu({10, 10, 600, 500}, {}, {}), 0u);
  EXPECT_EQ(host_->count(), 0u);
  bool closed = false;
  const auto menu = PopupMenu::showMenu({10, 10, 600, 500}, items(ran, 3), {}, [&] { closed = true; });
  EXPECT_TRUE(BackKey::dispatch());
  // The close callback may come some frames after the key was handled, so the loop runs until it
  // has.
  ASSERT_TRUE(test::pumpUntil([&] { return closed; }));
  EXPECT_FALSE(host_->isOpen(menu));
  EXPECT_TRUE(ran.empty());
}

TEST_F(PopupMenuTest, UpAndDownWrapAndTheCardLandsByTheRule) {
  std::vector<std::string> ran;
  // The insets are left 700 and right 60, so the right side is nearer and the card's right edge
  // should land at 800 - 60 = 740.
  PopupMenu::showMenu({700, 20, 60, 500}, items(ran, 3), {});
  auto buttons = menuButtons();
  ASSERT_EQ(buttons.size(), 3u);
  // GTK reports a width of 1 for a widget not yet allocated, so anything larger means that the
  // layout has run.
  ASSERT_TRUE(test::pumpUntil([&] { return buttons[0]->get_allocated_width() > 1; }));
  EXPECT_TRUE(buttons[0]->is_focus());
  auto press = [&](guint keyval) {
    GdkEvent* ev = gdk_event_new(GDK_KEY_PRESS);
    // gdk_event_free drops a reference on the event's window, so the event needs one of its own;
    // without it the window would lose a reference at each key press.
    ev->key.window = GDK_WINDOW(g_object_ref(window_.get_window()->gobj()));
    ev->key.keyval = keyval;
    window_.event(ev);
    gdk_event_free(ev);
  };
  press(GDK_KEY_Up);
  EXPECT_TRUE(buttons[2]->is_focus());
  press(GDK_KEY_Down);
  EXPECT_TRUE(buttons[0]->is_focus());
  // Nearer the right edge: the card's right edge 60 from the window's.
  int x = 0, y = 0;
  // The card is two levels above an item's button; a change to the menu's widget nesting has to be
  // followed here.
  Gtk::Widget* card = buttons[0]->get_parent()->get_parent();
  ASSERT_TRUE(card->translate_coordinates(overlay_, 0, 0, x, y));
  EXPECT_EQ(x + card->get_allocated_width(), 800 - 60);
  EXPECT_EQ(y, 20);
  EXPECT_EQ(card->get_allocated_width() % 56, 0);
}

// A drop-down's menu starts the keyboard on the entry in force ("Week repeat", not the
// first "No repeat"), and Enter picks the focused entry.
TEST_F(PopupMenuTest, TheKeyboardStartsOnTheCurrentEntryAndEnterPicksIt) {
  std::vector<std::string> ran;
  auto entries = items(ran, 4);
  entries[2].current = true;
  PopupMenu::showMenu({100, 20, 60, 500}, std::move(entries), {});
  auto buttons = menuButtons();
  ASSERT_EQ(buttons.size(), 4u);
  ASSERT_TRUE(test::pumpUntil([&] { return buttons[2]->get_allocated_width() > 1; }));
  EXPECT_TRUE(buttons[2]->is_focus());
  // Down moves from entry 2 to entry 3, so item3 in the result shows that the focus really began
  // on the marked entry; from the first entry it would have been item1.
  test::sendKey(window_, GDK_KEY_Down);
  test::sendKey(window_, GDK_KEY_Return);
  ASSERT_TRUE(test::pumpUntil([&] { return !ran.empty(); }));
  EXPECT_EQ(ran, (std::vector<std::string>{"item3"}));
}

TEST_F(PopupMenuTest, ButtonWithNoItemsOpensNothing) {
  PopupMenuButtonOptions o;
  o.icon = Gtk::make_managed<Gtk::Label>("...");
  o.itemBuilder = [] { return std::vector<PopupMenuItem>{}; };
  auto* button = Gtk::make_managed<PopupMenuButton>(o);
  page_.pack_start(*button, false, false);
  window_.show_all();
  // The button is laid out before the click, so its place in the window is known and only the
  // empty list can keep the menu from opening.
  ASSERT_TRUE(test::pumpUntil([&] { return button->get_allocated_width() > 1; }));
  button->clicked();
  EXPECT_EQ(host_->count(), 0u);
}

}  // namespace
}  // namespace moravin
