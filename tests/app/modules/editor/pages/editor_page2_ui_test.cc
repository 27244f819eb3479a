// The day card's editor on a real window with a day too long to stand as one window: a
// line of 200,000 characters opens, takes typing and a paste at its end with the caret in
// view, and saves what was typed; the field never asks X for a window taller than X
// allows; the date button at the card's top shows its whole keyboard ring. Screenshots go
// to MORAVIN_SHOTS_DIR when it is set.
#include "modules/editor/pages/editor_page2.h"

#include <gtest/gtest.h>
#include <gdk/gdkkeysyms.h>
#include <gtkmm/clipboard.h>
#include <gtkmm/scrolledwindow.h>

#include <algorithm>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "app/components/common/ui/focus_ring_probe.h"
#include "app/modules/editor/controllers/merge_caret_cases.h"
#include "app/modules/editor/pages/day_card_fixture.h"
#include "components/dialog/dialog_util.h"
#include "main/shell_style.h"
#include "modules/editor/controllers/editor_controller2.h"
#include "modules/home/views/zidevivira/zi_devivira_editor_entry.h"
#include "services/auth/sub_account_service.h"
#include "services/calendar/calendar_config_service.h"
#include "support/big_day_text.h"
#include "support/frames.h"
#include "support/keys.h"

namespace moravin {
namespace {

// X keeps window sizes and positions in 16 bits.
constexpr int kXLimit = 32'767;

class EditorPage2Test : public test::DayCardTest<EditorPage2> {
 protected:
  void open(const std::string& date) {
    ASSERT_NO_FATAL_FAILURE(showCard(date));
    test::drawNextFrame(*window_);
  }
  void key(guint keyval, GdkModifierType state = GdkModifierType(0)) {
    test::sendKey(*window_, keyval, state);
    test::pumpPending();
  }
  // The caret's row in the window's coordinates.
  Gdk::Rectangle caretInWindow() {
    EditorTextField& field = page->field();
    Gdk::Rectangle strong;
    Gdk::Rectangle weak;
    field.get_cursor_locations(field.get_buffer()->get_insert()->get_iter(), strong, weak);
    int x = 0;
    int y = 0;
    field.buffer_to_window_coords(Gtk::TEXT_WINDOW_WIDGET, strong.get_x(), strong.get_y(), x, y);
    int wx = 0;
    int wy = 0;
    field.translate_coordinates(*window_, x, y, wx, wy);
    return {wx, wy, strong.get_width(), strong.get_height()};
  }
  // The part of the window where the field's text shows: inside the field and inside the
  // card's scrolled column, in window coordinates.
  Gdk::Rectangle visibleText() {
    Gtk::ScrolledWindow* column = nullptr;  // the outermost one in the page
    for (Gtk::Widget* up = page->field().get_parent(); up != nullptr && up != page; up = up->get_parent()) {
      if (auto* scroller = dynamic_cast<Gtk::ScrolledWindow*>(up)) column = scroller;
    }
    int fx = 0;
    int fy = 0;
    page->field().translate_coordinates(*window_, 0, 0, fx, fy);
    Gdk::Rectangle field(fx, fy, page->field().get_allocated_width(), page->field().get_allocated_height());
    if (column == nullptr) return field;
    int cx = 0;
    int cy = 0;
    column->translate_coordinates(*window_, 0, 0, cx, cy);
    bool empty = false;
    return field.intersect(Gdk::Rectangle(cx, cy, column->get_allocated_width(), column->get_allocated_height()), empty);
  }
  std::string stored() { return items->getItemByDate("2024-03-20")->it_content.value_or(""); }
  // A day of 10,001 lines stored and its card open with "q" typed at the end of its text.
  void openTypedBigDay() {
    auto item = items->getItemByDate("2024-03-20");
    item->it_content = bigDay;
    ASSERT_TRUE(items->updateAndSaveItem(item));
    open("2024-03-20");
    key(GDK_KEY_End, GDK_CONTROL_MASK);
    key(GDK_KEY_q);
    ASSERT_TRUE(test::pumpUntil([&] { return !page->field().normalisePending(); }));
  }
  // The stored day is the big day with `typed` at the end of its last line, the lines
  // before it as they were.
  void expectBigDayTyped(const std::string& typed) {
    const std::string saved = stored();
    const auto last = saved.rfind('\n');
    ASSERT_NE(last, std::string::npos);
    EXPECT_EQ(saved.substr(0, last), bigDay.substr(0, bigDay.rfind('\n')));
    EXPECT_EQ(saved.substr(last + 1), "[id:0320101010000][tsp:1710900000]line 10000" + typed);
  }
  const std::string bigDay = test::manyLinesDay(10'001);
};

TEST_F(EditorPage2Test, ALineTooLongForOneWindowTakesTypingAPasteAndSaves) {
  const std::string line = test::longLineText(200'000);
  auto item = items->getItemByDate("2024-03-20");
  item->it_content = test::longLineDay(200'000);
  items->updateAndSaveItem(item);
  open("2024-03-20");
  EXPECT_LT(page->field().get_allocated_height(), kXLimit) << "the field scrolls its text itself";
  EXPECT_LT(page->get_allocated_height(), kXLimit);

  // The caret to the very end, by key; typing, a new line and a paste there, each through GTK's own
  // handling as a user's would go.
  key(GDK_KEY_End, GDK_CONTROL_MASK);
  for (guint k : {GDK_KEY_x, GDK_KEY_y, GDK_KEY_z, GDK_KEY_Return}) key(k);
  Gtk::Clipboard::get(GDK_SELECTION_CLIPBOARD)->set_text("pasted 1\npasted 2");
  g_signal_emit_by_name(page->field().gobj(), "paste-clipboard");
  ASSERT_TRUE(test::pumpUntil([&] { return page->field().get_buffer()->get_line_count() == 3; }))
      << "the paste never came";
  ASSERT_TRUE(test::pumpUntil([&] { return !page->field().normalisePending(); }));
  test::drawNextFrame(*window_);
  const Gdk::Rectangle caret = caretInWindow();
  const Gdk::Rectangle shown = visibleText();
  EXPECT_GE(caret.get_y(), shown.get_y()) << "the caret at the end of the text is in view";
  EXPECT_LE(caret.get_y() + caret.get_height(), shown.get_y() + shown.get_height());
  EXPECT_LT(page->field().get_allocated_height(), kXLimit);
  test::shot(*window_, "editor2-long-line-end");

  ASSERT_TRUE(page->saveData());
  const std::string saved = stored();
  const auto first = saved.find('\n');
  ASSERT_NE(first, std::string::npos) << "three lines stored";
  // The long line kept whole behind its stored prefix, with what was typed at its end
  // (compared by size and a first difference: the texts are too long to print).
  const std::string kept = saved.substr(0, first);
  const std::string typed = line + "xyz";
  const auto text = kept.find("]planning");
  ASSERT_NE(text, std::string::npos) << kept.substr(0, 80);
  const std::string body = kept.substr(text + 1);
  EXPECT_EQ(body.size(), typed.size());
  const auto differ = std::mismatch(body.begin(), body.end(), typed.begin(), typed.end());
  EXPECT_TRUE(differ.first == body.end() && differ.second == typed.end())
      << "differs at byte " << (differ.first - body.begin()) << ": "
      << body.substr(static_cast<std::size_t>(std::max<long>(0, differ.first - body.begin() - 20)), 60);
  EXPECT_NE(saved.find("]pasted 1\n"), std::string::npos) << "the pasted lines each a line of their own";
  EXPECT_EQ(saved.substr(saved.size() - 8), "pasted 2");
}

// The same day open on another device gets a line above and is saved there while this
// card holds unsaved typing at the end of a line: the card shows the merged lines, and the
// keys typed next go on where the caret stood.
TEST_F(EditorPage2Test, KeysTypedAfterAMergeGoOnWhereTheCaretStood) {
  auto item = items->getItemByDate("2024-03-20");
  item->it_content = test::kMergeBase;
  ASSERT_TRUE(items->updateAndSaveItem(item));
  open("2024-03-20");
  key(GDK_KEY_End, GDK_CONTROL_MASK);
  key(GDK_KEY_exclam);
  ASSERT_TRUE(test::pumpUntil([&] { return !page->field().normalisePending(); }));

  auto theirs = std::make_shared<ItemTable>(*items->getItemByDate("2024-03-20"));
  theirs->it_content = test::kOtherLine + "\n" + test::kMergeBase;
  ASSERT_TRUE(items->updateAndSaveItem(theirs));
  for (guint k : {GDK_KEY_space, GDK_KEY_o, GDK_KEY_k}) key(k);
  ASSERT_TRUE(test::pumpUntil([&] { return !page->field().normalisePending(); }));
  test::drawNextFrame(*window_);
  test::shot(*window_, "editor2-typing-after-merge");
  const std::vector<std::string> want = {"From the other device", "Buy milk", "[+]Call the dentist",
                                         "Offline note line! ok"};
  EXPECT_EQ(test::visibleLines(page->controller().contentController().text()), want);
  EXPECT_EQ(test::visibleLines(page->field().get_buffer()->get_text()), want) << "the field shows what the editor holds";
}

// A blank typed last stays before the next word through a merge: at the end of a line the
// card loaded, and at the end of a line typed anew, each followed by another device's
// change; the field shows the blanks and the day is stored with them between the words.
TEST_F(EditorPage2Test, ABlankTypedBeforeAMergeStaysBeforeTheNextWord) {
  auto item = items->getItemByDate("2024-03-20");
  item->it_content = test::kMergeBase;
  ASSERT_TRUE(items->updateAndSaveItem(item));
  open("2024-03-20");
  // Types `before` key by key ("\n" as Return), lets another device put `otherLine` on top
  // of the stored day, then types `after`.
  const auto typeThenMerge = [&](const std::string& before, const std::string& otherLine, const std::string& after) {
    const auto type = [&](const std::string& keys) {
      for (const char c : keys) key(c == '\n' ? GDK_KEY_Return : gdk_unicode_to_keyval(static_cast<guint>(c)));
      ASSERT_TRUE(test::pumpUntil([&] { return !page->field().normalisePending(); }));
    };
    ASSERT_NO_FATAL_FAILURE(type(before));
    auto theirs = std::make_shared<ItemTable>(*items->getItemByDate("2024-03-20"));
    theirs->it_content = otherLine + "\n" + stored();
    ASSERT_TRUE(items->updateAndSaveItem(theirs));
    ASSERT_NO_FATAL_FAILURE(type(after));
  };
  key(GDK_KEY_End, GDK_CONTROL_MASK);
  ASSERT_NO_FATAL_FAILURE(typeThenMerge(" ", test::kOtherLine, "ok"));
  ASSERT_NO_FATAL_FAILURE(
      typeThenMerge("\nalpha ", "[id:0320100600009][tsp:1706000000]Later from the other device", "beta"));
  test::drawNextFrame(*window_);
  test::shot(*window_, "editor2-blank-before-merge");
  const std::vector<std::string> want = {"Later from the other device", "From the other device", "Buy milk",
                                         "[+]Call the dentist", "Offline note line ok", "alpha beta"};
  EXPECT_EQ(test::visibleLines(page->controller().contentController().text()), want);
  EXPECT_EQ(test::visibleLines(page->field().get_buffer()->get_text()), want) << "the field shows what the editor holds";
  ASSERT_TRUE(page->saveData());
  // Stored with the words apart, the ticked line moved last as a save does.
  std::vector<std::string> saved = test::visibleLines(stored());
  ASSERT_FALSE(saved.empty());
  EXPECT_EQ(saved.back(), "[+]Call the dentist");
  saved.pop_back();
  EXPECT_EQ(saved, (std::vector<std::string>{"Later from the other device", "From the other device", "Buy milk",
                                             "Offline note line ok", "alpha beta"}));
}

// A command typed key by key in the middle of a line stays the text it shows (quoted as it
// closes), and the keys after it go on behind it, also once the field has placed its caret.
TEST_F(EditorPage2Test, KeysTypedAfterATokenInALineFollowInOrder) {
  open("2024-03-20");
  for (const char* typed : {"call [+] mom today", "\nticket [id:4711] is done"}) {
    for (const char* p = typed; *p != '\0'; p = g_utf8_next_char(p)) {
      key(*p == '\n' ? GDK_KEY_Return : gdk_unicode_to_keyval(g_utf8_get_char(p)));
      ASSERT_TRUE(test::pumpUntil([&] { return !page->field().normalisePending(); }));
    }
  }
  test::drawNextFrame(*window_);
  test::shot(*window_, "editor2-typing-after-token");
  const std::vector<std::string> want = {"call [\u2060+] mom today", "ticket [\u2060id:4711] is done"};
  EXPECT_EQ(test::visibleLines(page->controller().contentController().text()), want);
}

// A big day saved while its text is still being copied into the field stores the whole
// day: before any input, and after a key typed at its end (which the field takes with
// the whole text in place).
TEST_F(EditorPage2Test, ABigDaySavedWhileItsTextIsCopiedStoresItWhole) {
  const std::string day = test::manyLinesDay(10'001);
  auto item = items->getItemByDate("2024-03-20");
  item->it_content = day;
  items->updateAndSaveItem(item);
  page = Gtk::make_managed<EditorPage2>("2024-03-20", [this] { ++closed; });
  overlay_->add(*page);
  window_->show_all();
  page->field().grab_focus();
  ASSERT_LT(page->field().get_buffer()->get_line_count(), 10'001) << "the text was still being copied";

  ASSERT_TRUE(page->saveData());
  EXPECT_EQ(stored(), day);

  test::sendKey(*window_, GDK_KEY_q);
  ASSERT_TRUE(page->saveData());
  const std::string saved = stored();
  const auto last = saved.rfind('\n');
  ASSERT_NE(last, std::string::npos);
  EXPECT_EQ(saved.substr(0, last), day.substr(0, day.rfind('\n'))) << "the first 10,000 lines as they were";
  const std::string lastLine = saved.substr(last + 1);
  EXPECT_TRUE(lastLine.starts_with("[id:0320101010000][tsp:")) << lastLine;
  EXPECT_TRUE(lastLine.ends_with("]line 10000q")) << lastLine;
  test::drawNextFrame(*window_);
  test::shot(*window_, "editor2-big-day-typed-while-copied");
}

// Closing a big day's card formats its text off the window's turn: the tap that closes it
// writes nothing yet, the card closes once the day is written, and a key typed meanwhile
// is part of what is written (the text is formatted again).
TEST_F(EditorPage2Test, ClosingABigDayWritesItAfterTheTapWithWhatWasTypedMeanwhile) {
  ASSERT_NO_FATAL_FAILURE(openTypedBigDay());
  EXPECT_FALSE(page->saveThenClose()) << "the card stays open until its day is written";
  EXPECT_EQ(stored(), bigDay) << "nothing written in the tap's own turn";
  EXPECT_FALSE(page->saveThenClose()) << "a second tap while it saves changes nothing";
  test::sendKey(*window_, GDK_KEY_r);
  ASSERT_TRUE(test::pumpUntil([&] { return closed == 1; })) << "the card never closed";
  expectBigDayTyped("qr");
}

// A card closed, or the program ending, while its save is being formatted still stores
// the day whole: the save is done at once then.
TEST_F(EditorPage2Test, ASaveUnderWayIsWrittenWhenTheProgramEndsOrTheCardGoes) {
  const struct {
    const char* name;
    bool quit;  // the program's exit path, which saves the open editor, before the card goes
  } kCases[] = {{"program ends", true}, {"card destroyed", false}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    ASSERT_NO_FATAL_FAILURE(openTypedBigDay());
    EXPECT_FALSE(page->saveThenClose());
    if (c.quit) EditorController2::saveOpenEditor();
    delete page;
    page = nullptr;
    expectBigDayTyped("q");
    // The result of the format dropped when it comes: nothing closes, nothing is written.
    const std::string saved = stored();
    test::pumpFor(std::chrono::milliseconds(300));
    EXPECT_EQ(stored(), saved);
    EXPECT_EQ(closed, 0);
  }
}

// The date button lies at the top of the day card, which clips what reaches beyond its
// edge: the button's ring shows whole on all four sides, in the card beside a grid cell
// and in the card in the window's middle, in the light and the dark theme.
TEST_F(EditorPage2Test, TheDateButtonShowsItsWholeRingInTheCard) {
  ShellStyle::install(1.0);  // the cards as the application draws them
  ZIDeviviraEditorEntry::setFactory([](const std::string& date) {
    return ZIDeviviraEditorEntry::Editor{Gtk::make_managed<EditorPage2>(date), nullptr};
  });
  window_->show_all();
  window_->present();
  const double side = ZIDeviviraEditorEntry::kCardSize;
  const std::pair<const char*, std::function<void()>> places[] = {
      {"cell",
       [&] { DialogUtil::showPositionDialog(ZIDeviviraEditorEntry::open("2024-03-20").widget, side, 300, 120, side); }},
      {"middle", [] { ZIDeviviraEditorEntry::showCard("2024-03-20"); }},
  };
  for (const bool dark : {false, true}) {
    SCOPED_TRACE(dark ? "dark" : "light");
    ThemeService::getInstance().changeTheme(dark ? EThemeMode::dark : EThemeMode::light);
    settleTheme();
    for (const auto& [place, open] : places) {
      SCOPED_TRACE(place);
      open();
      Gtk::Button* date = nullptr;
      ASSERT_TRUE(test::pumpUntil([&] {
        for (Gtk::Button* b : test::findAll<Gtk::Button>(host_->topLayer())) {
          if (b->get_style_context()->has_class("moravin-dropdown-face") && b->get_mapped()) date = b;
        }
        return date != nullptr && date->get_allocated_width() > 40;
      }));
      const test::Ring ring = test::ringOf(*window_, *date, nullptr);
      EXPECT_GE(ring.strong, date->get_allocated_width() + date->get_allocated_height());
      EXPECT_TRUE(ring.left && ring.right && ring.top && ring.bottom) << "the ring is cut off";
      snap(std::string("day_card_date_ring_") + place + (dark ? "_dark" : "_light"));
      host_->closeTop();
      test::pumpPending();
    }
  }
  ZIDeviviraEditorEntry::setFactory(nullptr);
}

}  // namespace
}  // namespace moravin
