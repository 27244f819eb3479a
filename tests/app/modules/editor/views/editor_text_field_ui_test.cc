// The markup field on a real GTK text view: gutters from the laid-out rows, painted where
// their rows are after edits and scrolling and taking clicks on the boxes and Ctrl+Enter
// on the caret's line, the caret kept
// out of hidden markup, Backspace on a hidden prefix, a composition through GTK's own
// input context committed inside a coloured line, cut lines leaving their ids behind, and
// a line typed while a tick's sort waits.
#include "modules/editor/views/editor_text_field.h"

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <gdkmm/pixbuf.h>
#include <gtkmm/box.h>
#include <gtkmm/clipboard.h>
#include <gtkmm/label.h>
#include <gtkmm/main.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/settings.h>
#include <gtkmm/window.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "components/common/nested_scroller.h"
#include "res/theme/zq_colors.h"
#include "app/modules/editor/controllers/merge_caret_cases.h"
#include "support/big_day_text.h"
#include "support/frames.h"
#include "support/keys.h"
#include "support/main_loop.h"

// Every Pango layout made in this program: GTK makes one for each line it lays out to
// measure or draw it, so the count while the field draws tells how many of its lines a
// frame laid out.
long gLayoutsMade = 0;
long gLongLayoutsMade = 0;  // of a text over 10,000 bytes

extern "C" void pango_layout_set_text(PangoLayout* layout, const char* text, int length) {
  using SetText = void (*)(PangoLayout*, const char*, int);
  static const auto real = reinterpret_cast<SetText>(dlsym(RTLD_NEXT, "pango_layout_set_text"));
  ++gLayoutsMade;
  if (text != nullptr && (length > 10'000 || (length < 0 && std::strlen(text) > 10'000))) ++gLongLayoutsMade;
  real(layout, text, length);
}

namespace moravin {
namespace {

const std::string kRed = "<font color=\"#FF0000\">[id:0320100000001][tsp:1710900000]";

class EditorTextFieldTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // The simple context answers Ctrl+Shift+U on every machine.
    setenv("GTK_IM_MODULE", "gtk-im-context-simple", 1);
    if (!gtk_init_check(nullptr, nullptr)) GTEST_SKIP() << "no display";
    Gtk::Main::init_gtkmm_internals();
  }

  // How the field is held: alone in the window, grown in a box under a scroller, or as
  // the cards hold it (in its own nested scroller in that box).
  enum class Holder { window, column, card };

  // `settled`: the main loop ran until the field had done what the text set off; else
  // the window is shown and the field focused without a turn of the loop.
  void build(const std::string& text, int events = 0, bool index = false, Holder holder = Holder::window,
             bool settled = true) {
    controller.setValue(text, TextSelection::collapsed(caretAt < 0 ? TextEditingController::charCount(text) : caretAt));
    engine.dealContentTextChanged();
    EditorTextField::Options options;
    options.textStyle.fontFamily = "Noto Sans CJK SC";
    options.textStyle.fontSize = 15;
    options.textStyle.height = 2.0;
    options.eventCount = [events] { return events; };
    options.showIndex = index;
    options.expectedWidth = expectedWidth;
    field = Gtk::make_managed<EditorTextField>(engine, focus, options);
    if (onMade) onMade();
    window.set_default_size(320, 200);
    if (holder == Holder::card) {
      nested = Gtk::make_managed<NestedScroller>();
      nested->add(*field);
    }
    if (holder != Holder::window) {
      content.pack_start(nested != nullptr ? static_cast<Gtk::Widget&>(*nested) : *field, Gtk::PACK_SHRINK);
      scroll.set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
      if (content.get_parent() == nullptr) scroll.add(content);
      if (scroll.get_parent() == nullptr) window.add(scroll);
    } else {
      window.add(*field);
    }
    window.show_all();
    window.present();
    field->grab_focus();
    if (settled) settle();
  }
  void settle() {
    ASSERT_TRUE(test::pumpUntil([&] { return !field->normalisePending() && field->get_realized(); }));
    test::pumpPending();
    field->relayoutGutters();
  }
  // A key press and release to the focused field, with modifiers, then the field settled.
  void key(guint keyval, guint state = 0) {
    sendKey(keyval, state);
    settle();
  }
  // The key only: nothing of what it set off has run yet.
  void sendKey(guint keyval, guint state = 0) {
    moravin::test::sendKey(window, keyval, static_cast<GdkModifierType>(state));
  }
  // The colour on screen at (x, y) of the field, once its gutter was painted again.
  Color pixelAt(int x, int y) {
    bool painted = false;
    sigc::connection counting = field->signalGutterPainted().connect([&] { painted = true; });
    field->relayoutGutters();
    EXPECT_TRUE(test::pumpUntil([&] { return painted; })) << "the gutter was not painted again";
    counting.disconnect();
    gdk_display_sync(window.get_display()->gobj());
    int tx = 0;
    int ty = 0;
    field->translate_coordinates(window, x, y, tx, ty);
    auto pixbuf = Gdk::Pixbuf::create(window.get_window(), tx, ty, 1, 1);
    const guint8* p = pixbuf->get_pixels();
    return Color::fromARGB(255, p[0], p[1], p[2]);
  }
  // A primary-button press in the left gutter at (x, y) of the field.
  void clickGutter(int x, int y) {
    auto left = field->get_window(Gtk::TEXT_WINDOW_LEFT);
    int wx = 0;
    int wy = 0;
    left->get_position(wx, wy);
    for (GdkEventType type : {GDK_BUTTON_PRESS, GDK_BUTTON_RELEASE}) {
      GdkEvent* ev = gdk_event_new(type);
      ev->button.window = GDK_WINDOW(g_object_ref(left->gobj()));
      ev->button.button = GDK_BUTTON_PRIMARY;
      ev->button.x = x - wx;
      ev->button.y = y - wy;
      ev->button.time = GDK_CURRENT_TIME;
      gdk_event_set_device(ev, gdk_seat_get_pointer(gdk_display_get_default_seat(left->get_display()->gobj())));
      gtk_widget_event(GTK_WIDGET(field->gobj()), ev);
      gdk_event_free(ev);
    }
    settle();
  }
  void placeCaret(int offset) {
    field->get_buffer()->place_cursor(field->get_buffer()->get_iter_at_offset(offset));
    settle();
  }

  // Completed lines sort to the end after a toggle, the sort held in `heldSorts` until
  // the test runs it.
  LineEngine::Hooks holdingSorts() {
    LineEngine::Hooks hooks;
    hooks.completeSort = [] { return true; };
    hooks.deferSort = [this](std::function<void()> sort) { heldSorts.push_back(std::move(sort)); };
    return hooks;
  }
  // The clipboard's text, once it has answered.
  std::string clipboardText() {
    std::optional<std::string> text;
    Gtk::Clipboard::get(GDK_SELECTION_CLIPBOARD)->request_text([&](const Glib::ustring& t) { text = t.raw(); });
    EXPECT_TRUE(test::pumpUntil([&] { return text.has_value(); })) << "the clipboard never answered";
    return text.value_or("");
  }

  Lifetime lifetime;
  TextEditingController controller;
  FocusNode focus;
  std::vector<std::function<void()>> heldSorts;
  LineEngine engine{controller, lifetime, holdingSorts()};
  Gtk::Window window;
  Gtk::ScrolledWindow scroll;
  Gtk::Box content{Gtk::ORIENTATION_VERTICAL};
  NestedScroller* nested = nullptr;
  EditorTextField* field = nullptr;
  // The width build() tells the field to expect, as the cards do (0: none).
  int expectedWidth = 0;
  // Where build() puts the caret, in characters; -1: at the end.
  int caretAt = 0;
  // Called by build() once the field is made, before it is shown.
  std::function<void()> onMade;
};

TEST_F(EditorTextFieldTest, GuttersNumberAfterTheEventsAndFollowWrappedRows) {
  const std::string wrapped = "a line long enough to wrap over several rows of this narrow field, 很长很长的一行";
  build("one\ntwo\n" + wrapped + "\nfour\n\n[+]six\nseven", 3, true);
  const auto slots = field->gutterSlots();
  std::vector<std::string> numbers;
  for (const auto& slot : slots) numbers.push_back(slot.number);
  EXPECT_EQ(numbers, (std::vector<std::string>{"4.", "5.", "6.", "7.", "9.", "10."})) << "the empty line is counted";
  ASSERT_EQ(slots.size(), 6u);
  EXPECT_TRUE(slots[4].checked);
  EXPECT_FALSE(slots[3].checked);
  const int row = slots[1].y - slots[0].y;
  EXPECT_GT(row, 0);
  EXPECT_GE(slots[3].y - slots[2].y, 2 * row) << "the line after a wrapped one starts below all its rows";
  EXPECT_EQ(engine.lineFirstRow()[3] - engine.lineFirstRow()[2], (slots[3].y - slots[2].y) / row);
  // Room for two digits and the point.
  EXPECT_GT(field->leftInset(), 32);
}

TEST_F(EditorTextFieldTest, PaintedBoxesFollowTheirLinesThroughEditsAndScrollingAndTakeClicks) {
  std::string text;
  for (int i = 0; i < 40; ++i) text += (i == 0 ? "" : "\n") + std::string(i % 4 == 1 ? "[+]" : "") + "line " + std::to_string(i);
  build(text, 0, true, Holder::column);
  const Color primary = ZQColors::getColor("primary");
  // Inside the box, clear of its check mark: the fill shows when checked, the ring's
  // inside otherwise.
  auto boxShows = [&](const EditorTextField::GutterSlot& slot) {
    const int r = static_cast<int>((15 + 4) / 2.0 * 0.8);
    return pixelAt(slot.checkX, slot.checkY - r / 2).value() == primary.withAlpha(255).value();
  };
  auto slotOfLine = [&](int line) {
    for (const auto& slot : field->gutterSlots()) {
      if (slot.line == line) return slot;
    }
    ADD_FAILURE() << "no gutter for line " << line;
    return EditorTextField::GutterSlot{};
  };
  // On a busy display the text view may still be validating its lines when the first
  // paint after an edit or a scroll is read, and rows move between paints: the box is
  // read again after each of the field's next few gutter paints.
  auto settlesTo = [&](const std::function<EditorTextField::GutterSlot()>& slotOf, bool expected) {
    bool shows = boxShows(slotOf());
    for (int i = 0; i < 20 && shows != expected; ++i) shows = boxShows(slotOf());
    return shows;
  };
  auto line = [&](int n) { return [&slotOfLine, n] { return slotOfLine(n); }; };
  EXPECT_TRUE(settlesTo(line(1), true));
  EXPECT_FALSE(settlesTo(line(2), false));

  // Enter at the start of line 1 pushes every line down a row: the boxes move with them.
  placeCaret(static_cast<int>(std::string("line 0").size()));
  key(GDK_KEY_Return);
  ASSERT_EQ(LineEngine::splitLines(controller.text()).size(), 41u);
  EXPECT_EQ(slotOfLine(2).number, "3.");
  EXPECT_TRUE(slotOfLine(2).checked);
  EXPECT_TRUE(settlesTo(line(2), true));
  EXPECT_EQ(engine.gutterMark(1), std::nullopt) << "the new empty line has no box";
  EXPECT_FALSE(settlesTo(
      [&] {
        return EditorTextField::GutterSlot{
            .line = 1, .checkX = slotOfLine(0).checkX, .checkY = (slotOfLine(0).checkY + slotOfLine(2).checkY) / 2};
      },
      false));
  EXPECT_FALSE(settlesTo(line(3), false));

  // Scrolled to the end, the last lines' boxes show where they are, and a click on a box
  // ticks its own line.
  auto adjustment = scroll.get_vadjustment();
  adjustment->set_value(adjustment->get_upper() - adjustment->get_page_size());
  settle();
  // Line 38 is "[+]line 37"; line 39 has no box yet.
  EXPECT_TRUE(settlesTo(line(38), true));
  EXPECT_FALSE(settlesTo(line(39), false));
  const auto before = slotOfLine(39);
  clickGutter(before.checkX, before.checkY);
  auto completed = [&] {
    std::vector<int> out;
    for (int i = 0; i < 41; ++i) {
      if (engine.gutterMark(i) && engine.gutterMark(i)->completed) out.push_back(i);
    }
    return out;
  };
  EXPECT_EQ(completed(), (std::vector<int>{2, 6, 10, 14, 18, 22, 26, 30, 34, 38, 39}));
  EXPECT_TRUE(settlesTo(line(39), true));
  // Beside a box (on its number) nothing is ticked.
  clickGutter(field->leftInset() - 2, slotOfLine(40).checkY);
  EXPECT_EQ(completed().size(), 11u);
}

// A typed character, Enter, a Backspace join and a tick (as the bar's complete button
// makes it) each cost the window one frame: the gutters' numbers and boxes are laid out
// with the text and drawn in that frame, as a later full repaint draws them.
TEST_F(EditorTextFieldTest, EachKeystrokeIsDrawnInOneFrameWithItsGutters) {
  std::string text;
  for (int i = 0; i < 12; ++i) text += (i == 0 ? "" : "\n") + std::string(i % 3 == 1 ? "[+]" : "") + "line " + std::to_string(i);
  build(text, 2, true, Holder::column);
  // A blinking caret asks for frames of its own.
  auto settings = Gtk::Settings::get_default();
  const bool blink = settings->property_gtk_cursor_blink();
  settings->property_gtk_cursor_blink() = false;
  placeCaret(static_cast<int>(std::string("line 0").size()));
  // The left gutter as the display shows it.
  auto gutterPixels = [&] {
    gdk_display_sync(window.get_display()->gobj());
    int x = 0;
    int y = 0;
    field->translate_coordinates(window, 0, 0, x, y);
    const int height = std::min(field->get_allocated_height(), window.get_allocated_height() - y);
    auto pixbuf = Gdk::Pixbuf::create(window.get_window(), x, y, field->leftInset(), height);
    return std::string(reinterpret_cast<const char*>(pixbuf->get_pixels()),
                       static_cast<std::size_t>(pixbuf->get_rowstride()) * pixbuf->get_height());
  };
  struct Case {
    const char* name;
    std::function<void()> change;
    const char* number2;  // the number of the third numbered line afterwards (two events above)
  };
  const Case cases[] = {
      {"character", [&] { sendKey(GDK_KEY_x); }, "5."},
      {"Enter", [&] { sendKey(GDK_KEY_Return); }, "6."},
      {"Backspace join", [&] { sendKey(GDK_KEY_BackSpace); }, "5."},
      {"tick", [&] { engine.toggleComplete(0, true); }, "5."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // As between a person's keys: the frame clock is not holding the next frame back.
    g_usleep(test::kPauseBetweenKeysUs);
    c.change();
    EXPECT_EQ(test::drawFramesOfChange(window), 1);
    const auto slots = field->gutterSlots();
    ASSERT_GE(slots.size(), 3u);
    EXPECT_EQ(slots[2].number, c.number2);
    const std::string drawn = gutterPixels();
    window.get_window()->invalidate(true);
    test::drawNextFrame(window);
    EXPECT_TRUE(drawn == gutterPixels()) << "the keystroke's frame drew other gutters than a full repaint";
  }
  const std::string first = LineEngine::splitLines(controller.text())[0];
  EXPECT_TRUE(first.starts_with("[+]") && first.ends_with("line 0x")) << first;
  settings->property_gtk_cursor_blink() = blink;
}

// The field grows in a box under a scroller: keys that move the caret and typing past the
// visible rows scroll the caret's row into view, down and up.
TEST_F(EditorTextFieldTest, TheCaretsRowIsScrolledIntoViewAfterKeysAndTyping) {
  std::string text;
  for (int i = 0; i < 30; ++i) text += (i == 0 ? "" : "\n") + std::string(i % 3 == 0 ? "[+]" : "") + "line " + std::to_string(i);
  build(text, 0, false, Holder::column);
  auto adjustment = scroll.get_vadjustment();
  ASSERT_TRUE(test::pumpUntil([&] { return adjustment->get_upper() > 2 * adjustment->get_page_size(); }));
  ASSERT_GT(adjustment->get_upper(), 2 * adjustment->get_page_size()) << "the body must not fit";
  // The caret's row, in the scroller's visible window.
  auto caretShows = [&] {
    Gdk::Rectangle caret;
    Gdk::Rectangle weak;
    field->get_cursor_locations(field->get_buffer()->get_insert()->get_iter(), caret, weak);
    int wx = 0;
    int wy = 0;
    field->buffer_to_window_coords(Gtk::TEXT_WINDOW_WIDGET, caret.get_x(), caret.get_y(), wx, wy);
    Gtk::Widget* view = scroll.get_child();
    int x = 0;
    int y = 0;
    field->translate_coordinates(*view, wx, wy, x, y);
    return caret.get_height() > 0 && y >= 0 && y + caret.get_height() <= view->get_allocated_height();
  };
  // Shows once the frames after the key are drawn, and stays so.
  auto settledShows = [&] {
    (void)test::pumpUntil(caretShows);  // what counts is checked after the frames that follow
    test::pumpPending();
    return caretShows();
  };
  EXPECT_TRUE(settledShows());

  key(GDK_KEY_End, GDK_CONTROL_MASK);
  EXPECT_TRUE(settledShows()) << "Ctrl+End";
  EXPECT_GT(adjustment->get_value(), 0);
  key(GDK_KEY_Home, GDK_CONTROL_MASK);
  EXPECT_TRUE(settledShows()) << "Ctrl+Home";
  for (int i = 0; i < 20; ++i) key(GDK_KEY_Down);
  EXPECT_TRUE(settledShows()) << "Down";

  // New lines typed at the end: each one shows as it is made.
  key(GDK_KEY_End, GDK_CONTROL_MASK);
  for (int i = 0; i < 8; ++i) {
    key(GDK_KEY_Return);
    key(GDK_KEY_n);
    key(GDK_KEY_e);
    key(GDK_KEY_w);
    EXPECT_TRUE(settledShows()) << "typed line " << i;
  }
  EXPECT_EQ(LineEngine::splitLines(controller.text()).size(), 38u);

  // A caret placed out of view (by a click elsewhere, then the wheel) comes back with the
  // next typed character.
  auto lineEnd = field->get_buffer()->get_iter_at_line(0);
  lineEnd.forward_to_line_end();
  placeCaret(lineEnd.get_offset());
  adjustment->set_value(adjustment->get_upper() - adjustment->get_page_size());
  settle();
  EXPECT_FALSE(caretShows());
  key(GDK_KEY_x);
  EXPECT_TRUE(settledShows()) << "typing on a row scrolled away";
  EXPECT_NE(LineEngine::splitLines(controller.text())[0].find("line 0x"), std::string::npos);
}

// As the cards hold it: the field grows with its text, showing all of it, until it is as
// tall as the column shows; then it scrolls its text itself, never taller than that, with
// the caret's row in view of both scrollers as lines are typed at the end.
TEST_F(EditorTextFieldTest, InACardTheFieldGrowsToTheColumnThenScrollsItself) {
  build("line 0", 0, false, Holder::card);
  auto own = nested->get_vadjustment();
  auto caretShows = [&] {
    Gdk::Rectangle caret;
    Gdk::Rectangle weak;
    field->get_cursor_locations(field->get_buffer()->get_insert()->get_iter(), caret, weak);
    int wx = 0;
    int wy = 0;
    field->buffer_to_window_coords(Gtk::TEXT_WINDOW_WIDGET, caret.get_x(), caret.get_y(), wx, wy);
    Gtk::Widget* view = scroll.get_child();
    int x = 0;
    int y = 0;
    field->translate_coordinates(*view, wx, wy, x, y);
    return caret.get_height() > 0 && wy >= 0 && wy + caret.get_height() <= field->get_allocated_height() && y >= 0 &&
           y + caret.get_height() <= view->get_allocated_height();
  };
  auto settledShows = [&] {
    (void)test::pumpUntil(caretShows);  // what counts is checked after the frames that follow
    test::pumpPending();
    return caretShows();
  };
  // Then the frames that follow: the scroller takes the field's new height on a later one.
  auto typeLine = [&] {
    key(GDK_KEY_Return);
    key(GDK_KEY_n);
    for (int frame = 0; frame < 3; ++frame) test::drawNextFrame(window);
  };
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    typeLine();
    EXPECT_TRUE(settledShows());
    EXPECT_EQ(own->get_value(), own->get_lower()) << "a short text shows whole";
    EXPECT_LE(own->get_upper(), own->get_page_size() + 0.5);
  }
  for (int i = 0; i < 12; ++i) typeLine();
  EXPECT_TRUE(settledShows()) << "the caret after the field began to scroll itself";
  EXPECT_GT(own->get_upper(), own->get_page_size() + 0.5) << "the text is taller than the column";
  EXPECT_LE(nested->get_allocated_height(), nested->bound());
  EXPECT_LE(nested->bound(), scroll.get_allocated_height());
  EXPECT_EQ(LineEngine::splitLines(controller.text()).size(), 16u);
}

// While a long text is still being measured, the field in a card is as tall as what was
// measured so far; a frame then draws the lines it shows, not every line not yet measured
// below them (which made each of the first frames of a 10,000-line day take a quarter of a
// second).
TEST_F(EditorTextFieldTest, InACardAFrameLaysOutOnlyTheLinesItShows) {
  std::string text;
  for (int i = 0; i < 3000; ++i) text += (i == 0 ? "" : "\n") + std::string("line ") + std::to_string(i);
  long mostInOneDraw = 0;
  long drawStart = 0;
  int draws = 0;
  onMade = [&] {
    field->signal_draw().connect(
        [&](const Cairo::RefPtr<Cairo::Context>&) {
          drawStart = gLayoutsMade;
          return false;
        },
        false);
    field->signal_draw().connect(
        [&](const Cairo::RefPtr<Cairo::Context>&) {
          mostInOneDraw = std::max(mostInOneDraw, gLayoutsMade - drawStart);
          ++draws;
          return false;
        },
        true);
  };
  build(text, 0, false, Holder::card);
  for (int frame = 0; frame < 3; ++frame) test::drawNextFrame(window);
  ASSERT_GT(draws, 0);
  // The window shows a few lines; their gutters and the caret add a layout or two each.
  EXPECT_LT(mostInOneDraw, 100) << "in " << draws << " draws";
  EXPECT_EQ(LineEngine::splitLines(controller.text()).size(), 3000u);
}

// A long line in a card is laid out once the card's style is final, and GTK measures and
// draws the first frame from that one layout: each layout of a 200,000-character line holds
// the window for a quarter of a second or more.
TEST_F(EditorTextFieldTest, ALongLineInACardIsLaidOutOnceForTheFirstFrame) {
  std::string text;
  while (text.size() < 60'000) text += "planning the week 买牛奶 meeting notes, and 日程 ";
  text.pop_back();
  expectedWidth = 320;  // the window's width, which the field gets whole
  caretAt = -1;         // where the cards put it
  const long before = gLongLayoutsMade;
  long made = 0;
  onMade = [&] { made = gLongLayoutsMade; };
  build(text, 0, false, Holder::card);
  for (int frame = 0; frame < 3; ++frame) test::drawNextFrame(window);
  ASSERT_EQ(field->get_allocated_width(), expectedWidth);
  EXPECT_EQ(gLongLayoutsMade - made, 1) << "layouts of the line once the field was shown";
  EXPECT_EQ(gLongLayoutsMade - before, 2) << "layouts in all: measured at the width to expect, then drawn";
  EXPECT_EQ(controller.text(), text);
}

// A day of 10,000 lines is copied into the field a slice of lines per main-loop turn, not
// all in the turn that opens it (which held the window for a fifth of a second); the
// engine keeps the whole text meanwhile and every line ends up tagged.
TEST_F(EditorTextFieldTest, ALongTextIsCopiedInSlicesOfLinesOverSeveralTurns) {
  const std::string text = test::manyLinesDay(10'001);
  int textChanges = 0;
  sigc::connection watching = controller.signalChanged().connect([&] { textChanges += controller.text() != text; });
  caretAt = -1;
  build(text, 0, true, Holder::card, false);
  auto buffer = field->get_buffer();
  EXPECT_LT(buffer->get_line_count(), 2'000) << "lines copied in the turn that made the field";
  int inserts = 0;
  int mostLines = 0;
  sigc::connection counting = buffer->signal_insert().connect([&](const Gtk::TextIter&, const Glib::ustring& s, int) {
    ++inserts;
    mostLines = std::max(mostLines, static_cast<int>(std::count(s.raw().begin(), s.raw().end(), '\n')));
  });
  const bool whole = test::pumpUntil([&] { return buffer->get_line_count() == 10'001; });
  settle();
  counting.disconnect();
  watching.disconnect();
  ASSERT_TRUE(whole);
  EXPECT_GE(inserts, 4);
  EXPECT_LT(mostLines, 2'000) << "lines copied in one turn";
  EXPECT_EQ(buffer->get_text(true).raw(), text);
  EXPECT_EQ(controller.text(), text);
  EXPECT_EQ(textChanges, 0) << "the field handed the engine a text of its own";
  EXPECT_EQ(field->gutterSlots().size(), 10'001u) << "every line tagged and given its box";
  EXPECT_EQ(buffer->get_insert()->get_iter().get_offset(), TextEditingController::charCount(text))
      << "the caret where the engine has it";
}

// Input that comes before the last slice was copied lands where it was made, with the
// whole text around it: a key (at the caret of the whole text, the day's end), an insert
// that does not come by a key (a drop or a middle-click paste) into the part shown, and a
// change of the engine's text.
TEST_F(EditorTextFieldTest, InputBeforeTheTextIsWholeLandsWhereItWasMade) {
  const std::string text = test::manyLinesDay(10'001);
  const std::string lineOne = "[id:0320101000001][tsp:1710900000]line 1";
  ASSERT_NE(text.find(lineOne + "\n"), std::string::npos);
  std::string atLineOne = text;
  atLineOne.insert(text.find(lineOne) + lineOne.size(), "q");
  struct Case {
    const char* name;
    std::function<void()> input;
    std::string expected;
    int caret;  // characters
  };
  const Case cases[] = {
      {"a key", [&] { sendKey(GDK_KEY_q); }, text + "q", TextEditingController::charCount(text) + 1},
      {"an insert at a place in the first slice",
       [&] {
         auto buffer = field->get_buffer();
         auto at = buffer->get_iter_at_line(1);
         at.forward_to_line_end();
         buffer->place_cursor(at);
         buffer->insert_at_cursor("q");
       },
       atLineOne, TextEditingController::charCount(text.substr(0, text.find(lineOne) + lineOne.size())) + 1},
      // What a merge with a stored change does to the engine's text.
      {"a new text from the engine",
       [&] { controller.setValue("merged\n" + text, TextSelection::collapsed(3)); }, "merged\n" + text, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    caretAt = -1;
    build(text, 0, true, Holder::card, false);
    ASSERT_LT(field->get_buffer()->get_line_count(), 10'001) << "the text was still being copied";
    c.input();
    const int lines = static_cast<int>(LineEngine::splitLines(c.expected).size());
    ASSERT_TRUE(test::pumpUntil([&] { return field->get_buffer()->get_line_count() == lines; }));
    settle();
    EXPECT_EQ(controller.text(), c.expected);
    EXPECT_EQ(field->get_buffer()->get_text(true).raw(), c.expected);
    EXPECT_EQ(field->get_buffer()->get_insert()->get_iter().get_offset(), c.caret);
    content.remove(*nested);
    nested = nullptr;
    field = nullptr;
  }
}

// In a card with something above the field, the wheel over a long text moves the column
// first on the way down, until what stands above is gone, then the text; on the way up the
// text first, then the column.
TEST_F(EditorTextFieldTest, TheWheelMovesTheColumnAndTheTextAsOneScroll) {
  Gtk::Label above("above");
  above.set_size_request(-1, 120);
  content.pack_start(above, Gtk::PACK_SHRINK);
  std::string text;
  for (int i = 0; i < 30; ++i) text += (i == 0 ? "" : "\n") + std::string("line ") + std::to_string(i);
  build(text, 0, false, Holder::card);
  auto column = scroll.get_vadjustment();
  auto own = nested->get_vadjustment();
  ASSERT_TRUE(test::pumpUntil([&] { return own->get_upper() > own->get_page_size() + 1; })) << "the text must not fit";
  // Smooth steps (a touchpad's), which GTK applies at once instead of animating.
  auto wheel = [&](double dy, int times) {
    for (int i = 0; i < times; ++i) {
      GdkEvent* ev = gdk_event_new(GDK_SCROLL);
      ev->scroll.window = GDK_WINDOW(g_object_ref(field->get_window(Gtk::TEXT_WINDOW_TEXT)->gobj()));
      ev->scroll.direction = GDK_SCROLL_SMOOTH;
      ev->scroll.delta_y = dy;
      ev->scroll.time = GDK_CURRENT_TIME;
      gdk_event_set_device(ev, gdk_seat_get_pointer(gdk_display_get_default_seat(window.get_display()->gobj())));
      gtk_main_do_event(ev);
      gdk_event_free(ev);
      test::pumpPending();
    }
  };
  auto atEnd = [](const Glib::RefPtr<Gtk::Adjustment>& a) { return a->get_value() >= a->get_upper() - a->get_page_size() - 0.5; };
  auto atStart = [](const Glib::RefPtr<Gtk::Adjustment>& a) { return a->get_value() <= a->get_lower() + 0.5; };
  // Steps until both reached an end, and no further: GTK counts smooth steps past an end
  // (for its overshoot), which the steps back would spend first.
  auto wheelToEnd = [&](double dy, const std::function<bool()>& reached) {
    for (int i = 0; i < 200 && !reached(); ++i) wheel(dy, 1);
  };

  column->set_value(column->get_lower());
  own->set_value(own->get_lower());
  wheel(1, 1);
  EXPECT_GT(column->get_value(), 0) << "down: the column first";
  EXPECT_TRUE(atStart(own));
  wheelToEnd(1, [&] { return atEnd(column) && atEnd(own); });
  EXPECT_TRUE(atEnd(column));
  EXPECT_TRUE(atEnd(own)) << "then the text, to its end";
  wheel(-1, 1);
  EXPECT_LT(own->get_value(), own->get_upper() - own->get_page_size()) << "up: the text first";
  EXPECT_TRUE(atEnd(column));
  wheelToEnd(-1, [&] { return atStart(column) && atStart(own); });
  EXPECT_TRUE(atStart(own));
  EXPECT_TRUE(atStart(column)) << "then the column, to its start";
}

// The keyboard's way to the painted boxes: Ctrl+Enter ticks or reopens the caret's line,
// or every line of a selection, and types no line break.
TEST_F(EditorTextFieldTest, CtrlEnterTicksTheCaretsLineOrTheSelectedLines) {
  build("one\n" + kRed + "two</font>\nthree");
  placeCaret(static_cast<int>(std::string("one\n").size() + kRed.size()) + 1);
  key(GDK_KEY_Return, GDK_CONTROL_MASK);
  EXPECT_EQ(controller.text(), "one\n<font color=\"#FF0000\">[+][id:0320100000001][tsp:1710900000]two</font>\nthree");
  key(GDK_KEY_KP_Enter, GDK_CONTROL_MASK);
  EXPECT_EQ(controller.text(), "one\n" + kRed + "two</font>\nthree");
  auto buffer = field->get_buffer();
  buffer->select_range(buffer->get_iter_at_offset(1), buffer->end());
  settle();
  key(GDK_KEY_Return, GDK_CONTROL_MASK);
  EXPECT_EQ(LineEngine::splitLines(controller.text()).size(), 3u);
  for (int line : {0, 1, 2}) EXPECT_TRUE(engine.gutterMark(line) && engine.gutterMark(line)->completed) << line;
}

// What Ctrl+X puts on the clipboard is what Ctrl+C does, the line's text without its hidden
// id, which pasted in front of another line's text would stand there as text.
TEST_F(EditorTextFieldTest, CutCopiesAsCopyDoesAndAPasteShowsNoIds) {
  const std::string one = "[id:0320100000001][tsp:1710900000]";
  const std::string two = one + "one\n[id:0320100000002][tsp:1710900000]two\n";
  build(two + "[id:0320100000003][tsp:1710900000]three");
  auto buffer = field->get_buffer();
  // The last line whole, from its start: its hidden prefix is selected too.
  buffer->select_range(buffer->get_iter_at_line(2), buffer->end());
  settle();
  key(GDK_KEY_c, GDK_CONTROL_MASK);
  EXPECT_EQ(clipboardText(), "three");
  Gtk::Clipboard::get(GDK_SELECTION_CLIPBOARD)->set_text("");
  key(GDK_KEY_x, GDK_CONTROL_MASK);
  EXPECT_EQ(clipboardText(), "three");
  EXPECT_EQ(controller.text(), two);

  // Pasted in front of "one"'s text.
  placeCaret(TextEditingController::charCount(one));
  key(GDK_KEY_v, GDK_CONTROL_MASK);
  ASSERT_TRUE(test::pumpUntil([&] { return controller.text().find("three") != std::string::npos; }))
      << "the paste never came";
  settle();
  EXPECT_EQ(controller.text(), one + "threeone\n[id:0320100000002][tsp:1710900000]two\n");
}

// A tick's sort waits (held here); Ctrl+End, Return and a line typed in the meantime are
// what they were when it comes: the new line is a line of its own above the ticked one.
TEST_F(EditorTextFieldTest, ALineTypedWhileATicksSortWaitsStaysItsOwn) {
  const std::string id = "[id:0320100000001][tsp:1710900000]";
  build(id + "Call the dentist\nBuy milk");
  key(GDK_KEY_Return, GDK_CONTROL_MASK);
  ASSERT_EQ(heldSorts.size(), 1u);
  key(GDK_KEY_End, GDK_CONTROL_MASK);
  key(GDK_KEY_Return);
  heldSorts.front()();  // the sort comes between the new line and its first letter
  settle();
  for (guint k : {GDK_KEY_P, GDK_KEY_a, GDK_KEY_y, GDK_KEY_space, GDK_KEY_r, GDK_KEY_e, GDK_KEY_n, GDK_KEY_t}) key(k);
  EXPECT_EQ(controller.text(), "Buy milk\nPay rent\n[+]" + id + "Call the dentist");
}

TEST_F(EditorTextFieldTest, BackspaceTakesTheHiddenPrefixAsOnePieceThenJoins) {
  build("a\n" + kRed + "red</font>");
  placeCaret(2);  // before the hidden prefix: the caret moves behind it
  EXPECT_EQ(field->get_buffer()->get_insert()->get_iter().get_offset(), 2 + static_cast<int>(kRed.size()));
  key(GDK_KEY_BackSpace);
  EXPECT_EQ(controller.text(), "a\nred");
  EXPECT_EQ(controller.selection(), TextSelection::collapsed(2));
  key(GDK_KEY_BackSpace);
  EXPECT_EQ(controller.text(), "ared");
  EXPECT_EQ(controller.selection(), TextSelection::collapsed(1));
}

// Keys that reach the field together, handled in one turn of the main loop (typed with no
// pause, or waiting while the program was busy), end exactly as the same keys handled one
// turn apart: a pending normalisation runs before each key. Whatever deletes (a key, a
// word deletion, a cut, typing or a composition over a selection) takes a line's hidden
// markup whole or leaves it whole, so no piece of it is stored as the line's text.
TEST_F(EditorTextFieldTest, KeysInOneTurnEndAsPacedKeysAndNeverCutHiddenMarkup) {
  const std::string one = "[id:0320100000001][tsp:1710900000]S0a";
  const std::string two = "[id:0320100000002][tsp:1710900000]S0b";
  const std::string three = "[id:0320100000003][tsp:1710900000]S0c";
  const int start2 = TextEditingController::charCount(one) + 1;  // line 2's first (hidden) character
  const int text2 = start2 + 34;                                   // its "S0b"
  const int inPrefix2 = start2 + 7;                                // inside its "[id:...]"
  const int fromOne = start2 - 2;                                  // line 1's "S0|a"
  struct Key {
    guint keyval;
    guint state = 0;
  };
  const Key composeHan[] = {{GDK_KEY_U, GDK_CONTROL_MASK | GDK_SHIFT_MASK},
                            {GDK_KEY_Control_L, GDK_CONTROL_MASK | GDK_SHIFT_MASK},
                            {GDK_KEY_Shift_L, GDK_SHIFT_MASK},
                            {GDK_KEY_4},
                            {GDK_KEY_e},
                            {GDK_KEY_2},
                            {GDK_KEY_d},
                            {GDK_KEY_space}};
  struct Case {
    const char* name;
    std::string text;
    int anchor;  // the selection, characters; anchor == caret: none
    int caret;
    std::vector<Key> keys;
    std::vector<std::string> lines;  // visible, as the field ends
    std::optional<std::string> clipboard = std::nullopt;  // what a cut left there
  };
  const std::string day = one + "\n" + two + "\n" + three;
  const std::string red = "<font color=\"#FF0000\">" + two + "</font>";
  const Case cases[] = {
      {"line 2 selected by Home, Shift+End, then Delete and BackSpace", day, text2 + 1, text2 + 1,
       {{GDK_KEY_Home}, {GDK_KEY_End, GDK_SHIFT_MASK}, {GDK_KEY_Delete}, {GDK_KEY_BackSpace}},
       {"S0a", "S0c"}},
      {"line 2 selected by End, Shift+Home, then BackSpace twice", day, text2 + 1, text2 + 1,
       {{GDK_KEY_End}, {GDK_KEY_Home, GDK_SHIFT_MASK}, {GDK_KEY_BackSpace}, {GDK_KEY_BackSpace}}, {"S0a", "S0c"}},
      {"a letter typed at line 2's start and taken back, then BackSpace twice", day, text2, text2,
       {{GDK_KEY_x}, {GDK_KEY_BackSpace}, {GDK_KEY_BackSpace}, {GDK_KEY_BackSpace}}, {"S0aS0b", "S0c"}},
      {"a letter typed, Home, another letter", day, text2 + 3, text2 + 3,
       {{GDK_KEY_x}, {GDK_KEY_Home}, {GDK_KEY_y}}, {"S0a", "yS0bx", "S0c"}},
      // Deletions reaching into line 2's hidden start: over a selection from line 1's
      // "S0|a" to inside line 2's prefix, and by words.
      {"Delete over a selection ending inside line 2's prefix", day, fromOne, inPrefix2, {{GDK_KEY_Delete}},
       {"S0S0b", "S0c"}},
      {"BackSpace over that selection", day, fromOne, inPrefix2, {{GDK_KEY_BackSpace}}, {"S0S0b", "S0c"}},
      {"Ctrl+X over that selection", day, fromOne, inPrefix2, {{GDK_KEY_x, GDK_CONTROL_MASK}}, {"S0S0b", "S0c"},
       "a\n"},
      {"a letter typed over that selection", day, fromOne, inPrefix2, {{GDK_KEY_z}}, {"S0zS0b", "S0c"}},
      {"a composition committed over that selection", day, fromOne, inPrefix2,
       std::vector<Key>(std::begin(composeHan), std::end(composeHan)), {"S0\u4e2dS0b", "S0c"}},
      {"Ctrl+BackSpace at line 2's text", day, text2, text2, {{GDK_KEY_BackSpace, GDK_CONTROL_MASK}},
       {"S0a", "S0b", "S0c"}},
      {"Ctrl+Delete at line 1's end", day, start2 - 1, start2 - 1, {{GDK_KEY_Delete, GDK_CONTROL_MASK}},
       {"S0aS0b", "S0c"}},
      {"Ctrl+Delete at a coloured line's end, into its closing tag", one + "\n" + red + "\n" + three,
       start2 + 22 + 37, start2 + 22 + 37, {{GDK_KEY_Delete, GDK_CONTROL_MASK}}, {"S0a", "S0b", "S0c"}},
  };
  // The text the keys leave, paced (the field settled after each) or all in one turn.
  auto run = [&](const Case& c, bool oneTurn) {
    if (field != nullptr) window.remove();
    caretAt = c.caret;
    build(c.text);
    auto buffer = field->get_buffer();
    if (c.anchor != c.caret) {
      buffer->select_range(buffer->get_iter_at_offset(c.caret), buffer->get_iter_at_offset(c.anchor));
      settle();
    }
    for (const Key& k : c.keys) oneTurn ? sendKey(k.keyval, k.state) : key(k.keyval, k.state);
    settle();
    EXPECT_EQ(buffer->get_text(true).raw(), controller.text()) << "the field shows what the engine holds";
    if (c.clipboard) EXPECT_EQ(clipboardText(), *c.clipboard);
    return controller.text();
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string paced = run(c, false);
    EXPECT_EQ(test::visibleLines(paced), c.lines) << paced;
    EXPECT_EQ(run(c, true), paced) << "in one turn";
    // Stored, each line is its text behind one id and time stamp: no piece of markup
    // shows as text, none was taken for another line's.
    std::vector<std::string> stored;
    for (const std::string& line : LineEngine::splitLines(LineEngine::buildFormat(paced))) {
      EXPECT_EQ(std::count(line.begin(), line.end(), '['), 2) << line;
      stored.push_back(test::visibleLines(line)[0]);
    }
    std::vector<std::string> kept = c.lines;
    std::erase(kept, "");
    EXPECT_EQ(stored, kept);
  }
}

TEST_F(EditorTextFieldTest, ACompositionCommitsInPlaceInsideAColouredLine) {
  build(kRed + "red</font>\nnext");
  placeCaret(static_cast<int>(kRed.size()) + 2);  // between "re" and "d"
  key(GDK_KEY_U, GDK_CONTROL_MASK | GDK_SHIFT_MASK);
  key(GDK_KEY_Control_L, GDK_CONTROL_MASK | GDK_SHIFT_MASK);  // letting go of the modifiers
  key(GDK_KEY_Shift_L, GDK_SHIFT_MASK);
  for (guint k : {GDK_KEY_4, GDK_KEY_e, GDK_KEY_2, GDK_KEY_d}) key(k);
  EXPECT_FALSE(field->preedit().empty()) << "the input context composes";
  EXPECT_EQ(controller.text(), kRed + "red</font>\nnext") << "a composition does not touch the text";
  key(GDK_KEY_space);
  EXPECT_TRUE(field->preedit().empty());
  EXPECT_EQ(controller.text(), kRed + "re中d</font>\nnext");
  EXPECT_EQ(controller.selection(), TextSelection::collapsed(static_cast<int>(kRed.size()) + 3));
}

}  // namespace
}  // namespace moravin
