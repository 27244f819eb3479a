// The focus frame after a click and after a key: a pointer press anywhere in the window
// hides it (a clicked button draws no grey frame, even after typing), a key press shows it
// again for keyboard users.
#include "framework/ui/focus_frames.h"

#include <gtest/gtest.h>
#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/entry.h>

#include "support/main_loop.h"
#include "support/window_test.h"

namespace moravin {
namespace {

class FocusFramesTest : public test::WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    if (IsSkipped()) return;
    box_.pack_start(entry_);
    box_.pack_start(button_);
    openWindow(400, 200, &box_);
    FocusFrames::install(window_);
    window_.show_all();
    ASSERT_TRUE(test::pumpUntil([&] { return window_.get_mapped(); }));
  }
  // An event as the toolkit's main loop hands it out, on the window's own surface.
  void deliver(GdkEventType type) {
    GdkEvent* ev = gdk_event_new(type);
    GdkWindow* surface = window_.get_window()->gobj();
    GdkDevice* pointer = gdk_seat_get_pointer(gdk_display_get_default_seat(gdk_window_get_display(surface)));
    GdkDevice* keyboard = gdk_seat_get_keyboard(gdk_display_get_default_seat(gdk_window_get_display(surface)));
    if (type == GDK_BUTTON_PRESS || type == GDK_BUTTON_RELEASE) {
      ev->button.window = GDK_WINDOW(g_object_ref(surface));
      ev->button.button = 1;
      ev->button.x = 10;
      ev->button.y = 10;
      gdk_event_set_device(ev, pointer);
    } else {
      ev->key.window = GDK_WINDOW(g_object_ref(surface));
      ev->key.keyval = GDK_KEY_Tab;
      gdk_event_set_device(ev, keyboard);
    }
    gtk_main_do_event(ev);
    gdk_event_free(ev);
    test::pumpPending();
  }

  Gtk::Box box_{Gtk::ORIENTATION_VERTICAL};
  Gtk::Entry entry_;
  Gtk::Button button_{"Verify Code"};
};

TEST_F(FocusFramesTest, APressHidesTheFrameAndAKeyShowsItAgain) {
  // After typing, the toolkit keeps focus frames shown.
  // (A button draws its frame when it is the window's focus and the window's focus is
  // visible.)
  window_.set_focus_visible(true);
  button_.grab_focus();
  ASSERT_EQ(window_.get_focus(), &button_);

  deliver(GDK_BUTTON_PRESS);
  deliver(GDK_BUTTON_RELEASE);
  EXPECT_FALSE(window_.get_focus_visible()) << "a clicked button draws no focus frame";

  deliver(GDK_KEY_PRESS);
  EXPECT_TRUE(window_.get_focus_visible()) << "the keyboard brings the frame back";
}

}  // namespace
}  // namespace moravin
