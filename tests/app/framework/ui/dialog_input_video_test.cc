// The text input dialog and the sheets of the dialog toolkit, on real widgets.
#include <gst/gst.h>
#include <gtest/gtest.h>
#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/main.h>
#include <gtkmm/window.h>

#include <any>
#include <filesystem>
#include <optional>

#include "components/dialog/bottom_sheet.h"
#include "components/dialog/dialog_util.h"
#include "components/dialog/video_dialog.h"
#include "components/textfield/borderless_text_field.h"
#include "framework/ui/dialog_host.h"
#include "res/language/language_service.h"
#include "res/theme/zq_images.h"
#include "support/find_named.h"
#include "support/main_loop.h"
#include "support/temp_home.h"
#include "support/window_test.h"
#include "utils/toast_util.h"

namespace moravin {
namespace {

// Base for the dialog tests. The window is set up at 800 x 600 but not shown, since widget state
// such as labels, text and callbacks can be checked without it. A test that needs sizes or sends
// pointer events calls showWindow() first.
class ToolkitDialogTest : public test::WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    // A skip raised in the base SetUp returns only from that function, so it has to be checked
    // before going on to use a window.
    if (IsSkipped()) return;
    openWindow(800, 600, Gtk::make_managed<Gtk::Box>());
  }
  // Shows the window and waits until the top layer has its size.
  void showWindow() {
    window_.show_all();
    // GTK allocates sizes from the main loop after showing, so geometry read straight after
    // show_all() would be stale. A failed ASSERT leaves only this helper; the calling test goes
    // on.
    ASSERT_TRUE(test::pumpUntil([&] {
      Gtk::Widget* top = host_->topLayer();
      return top && top->get_allocated_height() == 600 && top->get_allocated_width() == 800;
    }));
  }
};

using test::findAll;

// Keeps the order in which the buttons are found; the tests count on cancel coming before confirm.
std::vector<std::string> buttonTexts(Gtk::Widget* layer) {
  std::vector<std::string> texts;
  for (Gtk::Button* b : findAll<Gtk::Button>(layer)) texts.push_back(b->get_label());
  return texts;
}

// A left-button event of `type` at root y `y`, delivered to `widget`.
void pointer(Gtk::Widget& widget, GdkEventType type, double y) {
  // The event goes straight to the widget's handlers, with no hit testing or grabs. Only the root
  // y is filled in, other coordinates stay zero. Freeing the event drops a reference to its
  // window, so one is taken for it first. The widget must be realized, or it has no window to
  // give.
  GdkEvent* ev = gdk_event_new(type);
  if (type == GDK_MOTION_NOTIFY) {
    ev->motion.y_root = y;
    ev->motion.state = GDK_BUTTON1_MASK;
    ev->motion.window = GDK_WINDOW(g_object_ref(widget.get_window()->gobj()));
  } else {
    ev->button.button = 1;
    ev->button.y_root = y;
    ev->button.window = GDK_WINDOW(g_object_ref(widget.get_window()->gobj()));
  }
  widget.event(ev);
  gdk_event_free(ev);
}

void tapBarrier(Gtk::Widget* layer) {
  Gtk::Widget* barrier = layer;
  // In an overlay layer the barrier is the main child beneath the overlaid content; a layer of
  // another kind is itself the barrier.
  if (auto* overlay = dynamic_cast<Gtk::Overlay*>(layer)) barrier = overlay->get_child();
  // pointer() needs the barrier's GDK window, which exists only once it is realized.
  ASSERT_TRUE(test::pumpUntil([&] { return barrier->get_realized(); }));
  pointer(*barrier, GDK_BUTTON_RELEASE, 0);
}

TEST_F(ToolkitDialogTest, InputDialogShowsOnlyActionsWithTexts) {
  struct Case {
    const char* cancel;
    const char* confirm;
    std::vector<std::string> buttons;
  };
  // The four combinations of empty and given texts: an empty text leaves its button out, and the
  // field is there even with no buttons.
  const Case cases[] = {
      {"", "", {}},
      {"Cancel", "", {"Cancel"}},
      {"", "OK", {"OK"}},
      {"Cancel", "OK", {"Cancel", "OK"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.cancel) + "|" + c.confirm);
    DialogUtil::showCupertinoInputDialog(c.cancel, nullptr, c.confirm, nullptr, "hint", std::nullopt, "Rename");
    EXPECT_EQ(buttonTexts(host_->topLayer()), c.buttons);
    EXPECT_EQ(findAll<BorderlessTextField>(host_->topLayer()).size(), 1u);
    // Each round opens its own dialog, so the old one is closed to keep the next round's top layer
    // unambiguous.
    host_->closeTop();
  }
}

TEST_F(ToolkitDialogTest, InputDialogConfirmHandsOverTheFieldText) {
  struct Case {
    const char* name;
    std::optional<std::string> initial;
    std::string confirmed;
  };
  // Confirm without an edit hands back what the field was given, even a text longer than
  // the limit (the limit only stops typing).
  const Case cases[] = {
      {"absent", std::nullopt, ""},
      {"short", std::string("Work"), "Work"},
      {"over the limit", std::string("Weekly planning"), "Weekly planning"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Being optional, it tells a callback that never ran from one that ran with an empty text,
    // which is just what the absent case expects.
    std::optional<std::string> got;
    const auto id = DialogUtil::showCupertinoInputDialog(
        "Cancel", nullptr, "OK", [&](const std::string& t) { got = t; }, "Name", c.initial, "Rename");
    auto fields = findAll<BorderlessTextField>(host_->topLayer());
    ASSERT_EQ(fields.size(), 1u);
    EXPECT_EQ(fields[0]->get_text(), c.confirmed);
    EXPECT_EQ(fields[0]->hintText(), "Name");
    // Asks for the focus widget within its own window, so it can hold although the window is not
    // shown.
    EXPECT_TRUE(fields[0]->is_focus()) << "the field takes the keyboard focus at once";
    // Confirm is the last button, after Cancel.
    findAll<Gtk::Button>(host_->topLayer()).back()->clicked();
    EXPECT_EQ(got, c.confirmed);
    EXPECT_TRUE(host_->isOpen(id)) << "the caller's callback closes the dialog";
    host_->close(id);
  }
}

TEST_F(ToolkitDialogTest, InputDialogLimitsTypingToTwelveCharacters) {
  ToastUtil::init(nullptr);
  std::string got;
  int cancelled = 0;
  DialogUtil::showCupertinoInputDialog(
      "Cancel", [&] { ++cancelled; }, "OK", [&](const std::string& t) { got = t; }, "", std::string("Work"), "");
  BorderlessTextField* field = findAll<BorderlessTextField>(host_->topLayer()).at(0);
  EXPECT_EQ(field->get_position(), 4) << "caret after the initial text, nothing selected";
  int pos = field->get_position();
  // Four characters are there and the limit is twelve, so eight more fit: 日程123456 goes in and the
  // 7 is dropped. insert_text() also moves pos past what it inserted.
  field->insert_text("日程1234567", -1, pos);  // 9 characters, 8 of which fit
  EXPECT_EQ(field->get_text(), "Work日程123456");
  EXPECT_EQ(ToastUtil::currentText(), LanguageService::tr("maxLengthInputLimit", 12));
  pos = field->get_position();
  field->insert_text("x", -1, pos);
  EXPECT_EQ(field->get_text(), "Work日程123456") << "a 13th character is refused";
  // Replacing a character keeps the length at the limit: allowed, and the warning shows again.
  ToastUtil::init(nullptr);
  // Takes out the W, leaving 11 characters. The F then fits whole and brings the text back to 12,
  // yet the warning shows, so it comes with reaching the limit and not only with cutting.
  field->delete_text(0, 1);
  pos = 0;
  field->insert_text("F", -1, pos);
  EXPECT_EQ(field->get_text(), "Fork日程123456");
  EXPECT_FALSE(ToastUtil::currentText().empty());
  auto buttons = findAll<Gtk::Button>(host_->topLayer());
  buttons.at(1)->clicked();
  EXPECT_EQ(got, "Fork日程123456");
  buttons.at(0)->clicked();
  EXPECT_EQ(cancelled, 1);
  // A tap on the barrier closes the input dialog.
  showWindow();
  tapBarrier(host_->topLayer());
  test::pumpPending();
  EXPECT_EQ(host_->count(), 0u);
}

// The sheet layer the date and video sheets share: it starts below the window with square
// corners, slides in to its place with the corners rounded, and every way of closing it
// from outside tells the opener once and hands no result.
TEST_F(ToolkitDialogTest, SheetSlidesInAndClosesFromOutsideWithoutAResult) {
  enum class Way { scrim, escape, drag };
  struct Case {
    Way way;
    int contentHeight;
    Gdk::Rectangle place;  // in the 800 x 600 window once slid in
  };
  // A sheet sits at the bottom at its content's height: 600 - 200 puts it at y 400. Content of
  // 1000 is held to 600 - 4 = 596, which puts it at y 4.
  const Case cases[] = {
      {Way::scrim, 200, {0, 400, 800, 200}},
      {Way::escape, 1000, {0, 4, 800, 596}},  // never closer than its gap to the top
      {Way::drag, 200, {0, 400, 800, 200}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.way));
    auto* content = Gtk::make_managed<Gtk::Box>();
    // The width is left open with -1; the sheet still spans the full 800.
    content->set_size_request(-1, c.contentHeight);
    int dismissed = 0;
    // Unset means the callback has not run, false that it ran with an empty std::any, true that a
    // result was handed over.
    std::optional<bool> hadResult;
    BottomSheet::Options options;
    options.barrier = Rgba::fromArgb(DialogUtil::kBarrierArgb);
    options.cornerRadius = 10;
    options.topGap = 4;
    const auto id = BottomSheet::open(
        content, options, [&] { ++dismissed; }, [&](std::any result) { hadResult = result.has_value(); });
    auto* sheet = findAll<BottomSheet>(host_->topLayer()).front();
    EXPECT_EQ(sheet->cornerRadius(), 0);
    // placeIn() is given the window size because nothing has been allocated yet.
    EXPECT_EQ(sheet->placeIn(800, 600).get_y(), 600) << "it starts below the window";
    showWindow();
    ASSERT_TRUE(test::pumpUntil([&] { return sheet->settled(); }));
    EXPECT_EQ(sheet->cornerRadius(), 10);
    // Lets layout work still queued at the end of the slide finish, so that the allocation read
    // below is the final one.
    test::pumpPending();
    int x = -1, y = -1;
    ASSERT_TRUE(sheet->translate_coordinates(*host_->topLayer(), 0, 0, x, y));
    EXPECT_EQ(Gdk::Rectangle(x, y, sheet->get_allocated_width(), sheet->get_allocated_height()), c.place);
    switch (c.way) {
      case Way::scrim:
        tapBarrier(host_->topLayer());
        break;
      case Way::escape:
        EXPECT_TRUE(host_->handleBack());
        break;
      case Way::drag:
        // The drag covers 100 of the sheet's 200 pixels, which is enough to close it on release.
        pointer(*sheet, GDK_BUTTON_PRESS, 300);
        pointer(*sheet, GDK_MOTION_NOTIFY, 400);
        pointer(*sheet, GDK_BUTTON_RELEASE, 400);
        break;
    }
    host_->handleBack();  // a second close before the first is done tells nobody again
    test::pumpPending();
    EXPECT_FALSE(host_->isOpen(id));
    EXPECT_EQ(dismissed, 1);
    EXPECT_EQ(hadResult, std::optional<bool>(false));
  }
}

// The event editors' sheet: exactly as high as asked (less in a lower window), it slides in
// as the others do; not dismissible, it stays where it is through a click on the scrim,
// Escape and a drag, and closes when its content closes it. Dismissible, the scrim closes it.
TEST_F(ToolkitDialogTest, AFixedHeightSheetClosesFromOutsideOnlyWhenDismissible) {
  // Both rounds send the same click on the scrim; the fixed round then goes on to Escape and a
  // drag.
  for (const bool dismissible : {false, true}) {
    SCOPED_TRACE(dismissible);
    auto* content = Gtk::make_managed<Gtk::Box>();
    // The content asks for only 100, so the 580 seen below comes from the height passed to the
    // call and not from the content.
    content->set_size_request(-1, 100);
    std::optional<bool> hadResult;
    const auto id = DialogUtil::showModalBottomSheet(Rgba::fromArgb(0x30000000), content, 580, dismissible,
                                                     [&](std::any result) { hadResult = result.has_value(); });
    auto* sheet = findAll<BottomSheet>(host_->topLayer()).front();
    // Asked for 580 in a window of 500, the sheet is cut to 500; its y of 500 is the starting
    // place just below that window.
    EXPECT_EQ(sheet->placeIn(800, 500), Gdk::Rectangle(0, 500, 800, 500)) << "a lower window: as high as it";
    showWindow();
    ASSERT_TRUE(test::pumpUntil([&] { return sheet->settled(); }));
    EXPECT_EQ(sheet->cornerRadius(), 10);
    // Pumps before reading, so each call reports where the sheet stands after the events just
    // sent.
    auto place = [&] {
      test::pumpPending();
      int x = -1, y = -1;
      sheet->translate_coordinates(*host_->topLayer(), 0, 0, x, y);
      return Gdk::Rectangle(x, y, sheet->get_allocated_width(), sheet->get_allocated_height());
    };
    EXPECT_EQ(place(), Gdk::Rectangle(0, 20, 800, 580));
    tapBarrier(host_->topLayer());
    test::pumpPending();
    EXPECT_EQ(host_->isOpen(id), !dismissible);
    if (dismissible) {
      EXPECT_EQ(hadResult, std::optional<bool>(false));
      // The sheet is closed by now, so the steps below, which use its pointer, must not run.
      continue;
    }
    // The key counts as handled even though the sheet stays, so it does not pass on to anything
    // beneath.
    EXPECT_TRUE(host_->handleBack());
    pointer(*sheet, GDK_BUTTON_PRESS, 100);
    // A pull of 400 pixels, far more than the drags that close a dismissible sheet.
    pointer(*sheet, GDK_MOTION_NOTIFY, 500);
    EXPECT_EQ(sheet->dragOffset(), 0) << "it does not follow the pointer";
    pointer(*sheet, GDK_BUTTON_RELEASE, 500);
    test::pumpPending();
    EXPECT_TRUE(host_->isOpen(id));
    EXPECT_EQ(place(), Gdk::Rectangle(0, 20, 800, 580));
    EXPECT_FALSE(hadResult.has_value());
    // Closing from code also runs the result callback, with an empty result as no value is passed.
    DialogUtil::close(id);
    test::pumpPending();
    EXPECT_FALSE(host_->isOpen(id));
    EXPECT_EQ(hadResult, std::optional<bool>(false));
  }
}

// A ten-frame VP8 video made for the test; empty when this machine cannot encode one.
std::filesystem::path makeTinyVideo(const std::filesystem::path& file) {
  // GStreamer may already be initialized by an earlier test; if it cannot be, the caller gets an
  // empty path and checks the sheet without video.
  if (!gst_is_initialized() && !gst_init_check(nullptr, nullptr, nullptr)) return {};
  std::filesystem::create_directories(file.parent_path());
  // Ten frames at 10 per second make one second of video, short enough for a test to watch it
  // loop.
  const std::string description = "videotestsrc num-buffers=10 ! video/x-raw,width=64,height=48,framerate=10/1"
                                  " ! vp8enc ! webmmux ! filesink location=\"" + file.string() + "\"";
  GError* error = nullptr;
  GstElement* pipeline = gst_parse_launch(description.c_str(), &error);
  if (!pipeline) {
    g_clear_error(&error);
    return {};
  }
  gst_element_set_state(pipeline, GST_STATE_PLAYING);
  GstBus* bus = gst_element_get_bus(pipeline);
  // Waits at most 20 seconds; a timeout gives a null message, which counts as failure just like an
  // error message. End of stream means that the muxer has finished the file.
  GstMessage* msg = gst_bus_timed_pop_filtered(bus, 20 * GST_SECOND,
                                               static_cast<GstMessageType>(GST_MESSAGE_EOS | GST_MESSAGE_ERROR));
  const bool ok = msg && GST_MESSAGE_TYPE(msg) == GST_MESSAGE_EOS;
  if (msg) gst_message_unref(msg);
  gst_object_unref(bus);
  // An element has to be back in the NULL state before its last reference is dropped.
  gst_element_set_state(pipeline, GST_STATE_NULL);
  gst_object_unref(pipeline);
  // gst_parse_launch() can set an error and still return a pipeline, so the error is cleared on
  // this path as well.
  g_clear_error(&error);
  return ok ? file : std::filesystem::path();
}

// Points the asset root at a temporary home, so that an asset path such as
// assets/videos_ios/guide.webm resolves to a file the test has made, or to none. The root is reset
// after the base teardown so that later tests do not inherit it.
class VideoSheetTest : public ToolkitDialogTest {
 protected:
  void SetUp() override {
    ToolkitDialogTest::SetUp();
    ZQImages::setAssetRoot(home_.home());
  }
  void TearDown() override {
    ToolkitDialogTest::TearDown();
    ZQImages::setAssetRoot({});
  }
  VideoDialog* sheet() {
    auto sheets = findAll<VideoDialog>(host_->topLayer());
    return sheets.empty() ? nullptr : sheets[0];
  }
  // The sheet around the video, once it has slid in.
  BottomSheet* frame() {
    auto frames = findAll<BottomSheet>(host_->topLayer());
    if (frames.empty()) return nullptr;
    // EXPECT is used because a fatal ASSERT cannot leave a function that returns a value.
    EXPECT_TRUE(test::pumpUntil([&] { return frames[0]->settled(); }));
    return frames[0];
  }
  test::TempHome home_;
};

TEST_F(VideoSheetTest, SheetSizesAndPlaysMutedAndLoopingUntilClosed) {
  const bool haveVideo = !makeTinyVideo(home_.home() / "assets/videos_ios/guide.webm").empty();
  // The sink is looked up only when a video was made, which also means that GStreamer is
  // initialized by then.
  const bool haveSink = haveVideo && gst_element_factory_find("gtksink") != nullptr;
  if (!haveSink) std::cerr << "no encoder or GTK video sink here: only the sheet without video is checked\n";
  struct Case {
    const char* asset;
    bool plays;
  };
  // The missing file has to give a sheet of the same size and place, only without a player.
  const Case cases[] = {{"assets/videos_ios/guide.webm", haveSink}, {"assets/videos_ios/missing.webm", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.asset);
    const auto id = DialogUtil::showVideoDialog(c.asset);
    showWindow();
    VideoDialog* s = sheet();
    ASSERT_NE(s, nullptr);
    // frame() also waits for the slide to end, so the positions read next are final: 600 - 480
    // puts the sheet at y 120.
    ASSERT_NE(frame(), nullptr);
    int x = -1, y = -1;
    ASSERT_TRUE(s->translate_coordinates(*host_->topLayer(), 0, 0, x, y));
    EXPECT_EQ(Gdk::Rectangle(x, y, s->get_allocated_width(), s->get_allocated_height()),
              Gdk::Rectangle(0, 120, 800, 480));
    Gtk::Widget* area = s->get_child();
    ASSERT_TRUE(area->translate_coordinates(*s, 0, 0, x, y));
    // The video area is 600 - 200 high; the video sits 20 inside it on every side.
    EXPECT_EQ(Gdk::Rectangle(x, y, area->get_allocated_width(), area->get_allocated_height()),
              Gdk::Rectangle(20, 20, 760, 360));
    AssetVideoPlayer* player = s->controller();
    EXPECT_EQ(player != nullptr, c.plays);
    gpointer pipeline = nullptr;
    if (player) {
      EXPECT_EQ(area, player->widget());
      auto pipelineState = [&] { return GST_STATE(player->pipeline()); };
      // The pipeline may reach PLAYING a main-loop turn before its bus tells the player so.
      EXPECT_TRUE(test::pumpUntil([&] {
        // An error ends the wait as well, so a broken pipeline fails in the checks below instead
        // of running into the timeout.
        return (pipelineState() == GST_STATE_PLAYING && player->isInitialized()) || player->hasError();
      }));
      EXPECT_EQ(pipelineState(), GST_STATE_PLAYING);
      EXPECT_TRUE(player->isInitialized());
      // Starts at 1 so that the 0 compared below must have been read from the pipeline.
      double volume = 1;
      g_object_get(player->pipeline(), "volume", &volume, nullptr);
      EXPECT_EQ(volume, 0.0);
      // Ten frames at 10 per second end after a second; looping starts them again.
      gint64 furthest = 0;
      // Looping shows as a clear jump back. Once at least half a second has been seen, a position
      // more than a quarter second behind the furthest counts: after 0.9 s, a reading of 0.1 s is
      // a restart while 0.7 s is not. A failed position query just polls again.
      const bool wrapped = test::pumpUntil([&] {
        gint64 position = 0;
        if (!gst_element_query_position(player->pipeline(), GST_FORMAT_TIME, &position)) return false;
        if (furthest >= GST_SECOND / 2 && position < furthest - GST_SECOND / 4) return true;
        furthest = std::max(furthest, position);
        return false;
      });
      EXPECT_TRUE(wrapped) << "furthest position " << furthest;
      // Restarting may take the pipeline out of PLAYING for a moment, so its return is awaited
      // before the state is checked.
      EXPECT_TRUE(test::pumpUntil([&] { return pipelineState() == GST_STATE_PLAYING || player->hasError(); }));
      EXPECT_TRUE(player->isPlaying());
      EXPECT_FALSE(player->hasError());
      pipeline = player->pipeline();
      // GObject sets the local pointer to null when the pipeline is finalized, so the check after
      // closing can tell whether any reference is still held. Without a player the pointer was
      // null from the start.
      g_object_add_weak_pointer(G_OBJECT(pipeline), &pipeline);
    }
    tapBarrier(host_->topLayer());
    test::pumpPending();
    EXPECT_FALSE(host_->isOpen(id));
    EXPECT_EQ(pipeline, nullptr) << "the player is released with the sheet";
  }
}

TEST_F(VideoSheetTest, DraggingTheSheetDownClosesItAShortDragDoesNot) {
  // Dragging concerns only the sheet, so a missing video will do and no encoder is needed.
  const auto id = DialogUtil::showVideoDialog("assets/videos_ios/missing.webm");
  showWindow();
  BottomSheet* s = frame();
  ASSERT_NE(s, nullptr);
  pointer(*s, GDK_BUTTON_PRESS, 300);
  pointer(*s, GDK_MOTION_NOTIFY, 340);
  EXPECT_EQ(s->dragOffset(), 40);
  // The offset is known at once but the sheet moves with the next layout: from 120, where it
  // rests, by 40 to 160.
  ASSERT_TRUE(test::pumpUntil([&] {
    int x = 0, y = 0;
    return s->translate_coordinates(*host_->topLayer(), 0, 0, x, y) && y == 160;
  }));
  int x = 0, y = 0;
  s->translate_coordinates(*host_->topLayer(), 0, 0, x, y);
  EXPECT_EQ(y, 160) << "the sheet follows the pointer";
  pointer(*s, GDK_BUTTON_RELEASE, 340);
  test::pumpPending();
  EXPECT_TRUE(host_->isOpen(id));
  EXPECT_EQ(s->dragOffset(), 0);

  // Pulling 200 pixels closes the sheet, where 40 let it go back to an offset of 0.
  pointer(*s, GDK_BUTTON_PRESS, 300);
  pointer(*s, GDK_MOTION_NOTIFY, 500);
  pointer(*s, GDK_BUTTON_RELEASE, 500);
  test::pumpPending();
  EXPECT_FALSE(host_->isOpen(id));
}

}  // namespace
}  // namespace moravin
