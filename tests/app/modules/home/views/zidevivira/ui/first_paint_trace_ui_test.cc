// The launch figures' "first painted" trace on real widgets: a scrolled table drawn while
// its holder is transparent is shown by the holder's first opaque frame from GTK's pixel
// cache, without a draw of its own, and must still be traced.
#include <gtest/gtest.h>
#include <gtkmm/box.h>
#include <gtkmm/drawingarea.h>
#include <gtkmm/eventbox.h>
#include <gtkmm/scrolledwindow.h>

#include "modules/home/views/zidevivira/first_paint_trace.h"
#include "support/main_loop.h"
#include "support/window_test.h"

namespace moravin {
namespace {

class FirstPaintTraceScreens : public test::WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    if (IsSkipped()) return;
    // The trace stays silent while debug messages are dropped.
    g_log_set_debug_enabled(TRUE);
    table_.set_size_request(400, 300);
    table_.signal_draw().connect([this](const Cairo::RefPtr<Cairo::Context>& cr) {
      ++draws_;
      cr->set_source_rgb(0.2, 0.4, 0.8);
      cr->paint();
      trace_.drawn(table_);
      return true;
    });
    scroller_.add(table_);
    // The pager under the month has a window of its own, as this box has.
    windowed_.add(scroller_);
    holder_.pack_start(windowed_, true, true);
    openWindow(400, 300, &holder_);
  }

  void TearDown() override {
    if (!display_) return;
    g_log_set_debug_enabled(FALSE);
    WindowTest::TearDown();
  }

  FirstPaintTrace trace_;
  Gtk::Box holder_;
  Gtk::EventBox windowed_;
  Gtk::ScrolledWindow scroller_;
  Gtk::DrawingArea table_;
  int draws_ = 0;
};

TEST_F(FirstPaintTraceScreens, ATableDrawnInAShownWindowIsTracedAtOnce) {
  window_.show_all();
  ASSERT_TRUE(test::pumpUntil([&] { return draws_ > 0; }));
  EXPECT_TRUE(trace_.traced());
}

TEST_F(FirstPaintTraceScreens, ATableDrawnWhileHeldIsTracedByTheFirstOpaqueFrame) {
  holder_.set_opacity(0);
  window_.show_all();
  ASSERT_TRUE(test::pumpUntil([&] { return draws_ > 0; }));
  test::pumpPending();
  EXPECT_FALSE(trace_.traced()) << "nothing of the table can be seen yet";
  holder_.set_opacity(1);
  EXPECT_TRUE(test::pumpUntil([&] { return trace_.traced(); }))
      << "the released frame showed the table (drawn " << draws_ << " times) without a trace";
}

}  // namespace
}  // namespace moravin
