// The notes tab and the note editor on real widgets over temporary boxes: the masonry
// grid, a card opening its editor and a click outside saving, the edit mode with its
// crosses and confirmation, the empty state, and the read-only refusals. Screenshots go to
// MORAVIN_SHOTS_DIR when it is set.
#include <gtest/gtest.h>
#include <cstdlib>
#include <gdkmm/pixbuf.h>
#include <gtkmm/button.h>
#include <gtkmm/label.h>
#include <gtkmm/scrolledwindow.h>

#include "app/modules/editor/controllers/merge_caret_cases.h"
#include "app/modules/home/ui/event_ui_fixture.h"
#include "components/button/floating_add_button.h"
#include "components/common/loading_empty2.h"
#include "modules/editor/views/editor_text_field.h"
#include "modules/note/controllers/note_history_controller.h"
#include "modules/note/pages/note_editor_page.h"
#include "modules/note/pages/note_history_page.h"
#include "modules/note/pages/note_page.h"
#include "modules/note/views/note_grid.h"
#include "modules/note/views/note_title_text_field.h"
#include "res/theme/focus_ring_style.h"
#include "res/theme/zq_colors.h"
#include "res/theme/zq_text_styles.h"
#include "services/auth/sub_account_service.h"
#include "services/calendar/calendar_config_service.h"
#include "support/full_disk.h"
#include "fakes/captured_log.h"
#include "support/field_selection.h"
#include "support/find_named.h"
#include "support/keys.h"

namespace moravin::test {
namespace {

class NoteTabTest : public EventUiTest {
 protected:
  void SetUp() override {
    EventUiTest::SetUp();
    notes = &Registry::instance().put(std::move(notes_), true);
    subs = &Registry::instance().put(std::make_unique<SubAccountService>(), true);
  }
  void TearDown() override {
    if (host_) {
      while (host_->closeTop()) {
      }
    }
    pumpPending();
    ToastUtil::init(nullptr);  // a toast is a child of the window
    window_.reset();
    pumpPending();
    Registry::instance().remove<NoteEditorController>(true);
    Registry::instance().remove<NoteController>(true);
    Registry::instance().remove<SubAccountService>(true);
    Registry::instance().remove<CalendarNoteService>(true);
    EventUiTest::TearDown();
  }
  void note(const std::string& id, const std::string& title, const std::string& content, const std::string& mdate,
            const std::string& info = "{}") {
    auto n = std::make_shared<NoteTable>();
    n->nt_unique_id = id;
    n->nt_status = 1;
    n->nt_type = 1;
    n->nt_title = title;
    n->nt_content = content;
    n->nt_info = info;
    n->initInfo();
    n->nt_mdate = mdate;
    notes->updateAndSaveNote(n);
  }

  // Opens the note editor on the note `id` ("" for a new one); the editor once shown.
  NoteEditorPage* openEditor(const std::string& id) {
    NoteEditorPage::show(id);
    if (!pumpUntil([&] { return !findAll<NoteEditorPage>(host_->topLayer()).empty(); })) return nullptr;
    return findAll<NoteEditorPage>(host_->topLayer())[0];
  }

  NotePage& show() {
    auto* page = Gtk::make_managed<NotePage>();
    overlay_->add(*page);
    window_->show_all();
    EXPECT_TRUE(pumpUntil([&] { return page->grid().get_allocated_width() > 100; }));
    pumpFor(std::chrono::milliseconds{250});
    return *page;
  }
  // Notes a, b and c (newest first) on the tab (`keyed_`), the keyboard brought to their
  // grid by Tab.
  void threeNotesWithTheKeyboard() {
    note("note_a", "First", "a", "2024-03-19T08:00:00.000000Z");
    note("note_b", "Second", "b", "2024-03-18T08:00:00.000000Z");
    note("note_c", "Third", "c", "2024-03-17T08:00:00.000000Z");
    keyed_ = &show();
    ASSERT_EQ(cards(*keyed_).size(), 3u);
    focusWindow(*window_);
    for (int i = 0; i < 30 && !keyed_->grid().has_focus(); ++i) sendKey(*window_, GDK_KEY_Tab);
    ASSERT_TRUE(keyed_->grid().has_focus()) << "Tab never reached the cards";
  }
  NotePage* keyed_ = nullptr;
  // The grid's cards once all are placed (every rebuild places them again).
  static const std::vector<NoteGrid::Placed>& cards(NotePage& page) {
    EXPECT_TRUE(pumpUntil([&] { return page.grid().allPlaced(); }));
    return page.grid().cards();
  }
  // The centre of the card of `id`, in grid coordinates.
  static std::pair<double, double> centre(NotePage& page, const std::string& id) {
    for (const auto& card : cards(page)) {
      if (card.note->nt_unique_id == id) {
        return {card.x + card.item->width() / 2, card.y + card.item->height() / 2};
      }
    }
    ADD_FAILURE() << "no card " << id;
    return {-1, -1};
  }
  void confirmAlert() {
    Gtk::Button* confirm = nullptr;
    for (auto* b : findAll<Gtk::Button>(host_->topLayer())) {
      for (auto* l : findAll<Gtk::Label>(b)) {
        if (l->get_text() == LanguageService::tr("confirm")) confirm = b;
      }
    }
    ASSERT_NE(confirm, nullptr);
    confirm->clicked();
    pumpPending();
  }

  CalendarNoteService* notes = nullptr;
  SubAccountService* subs = nullptr;
};

TEST_F(NoteTabTest, MasonryGridEditorAndEditMode) {
  note("note_a", "Groceries", "[+]milk\neggs\n<font color=\"#FF0000\">bread</font>", "2024-03-19T08:00:00.000000Z");
  note("note_b", "", "one line", "2024-03-18T08:00:00.000000Z", R"({"bgColor":"E0F0FF","textColor":"402000"})");
  std::string longBody;
  for (int i = 1; i <= 12; ++i) longBody += "line " + std::to_string(i) + "\n";
  note("note_c", "A long title that does not fit on one line of a narrow card", longBody,
       "2024-03-17T08:00:00.000000Z");
  note("note_d", "four", "short", "2024-03-16T08:00:00.000000Z");
  auto& page = show();
  // The window reaches its full width on a later layout, which a loaded machine may run
  // after the page first showed.
  EXPECT_TRUE(pumpUntil([&] { return page.shownColumns() == 6; })) << "1280 wide: " << page.shownColumns();
  const auto& cards = NoteTabTest::cards(page);
  ASSERT_EQ(cards.size(), 4u);
  EXPECT_EQ(cards[0].note->nt_unique_id, "note_a") << "newest first";
  // Masonry: every card stands in the shortest column when it came; with six columns the
  // four cards take the first row.
  for (std::size_t i = 1; i < cards.size(); ++i) EXPECT_GT(cards[i].x, cards[i - 1].x);
  EXPECT_EQ(cards[2].item->content().lineCount(), NoteItem::kMaxLines) << "12 lines cut after 8";
  EXPECT_TRUE(cards[2].item->title()->ellipsized()) << "the long title ends in an ellipsis";
  snap("notes_grid_light_en");

  // Narrow: one column, and the cards stack.
  page.controller().onWindowMove(150);
  ASSERT_TRUE(pumpUntil([&] { return page.shownColumns() == 1; }));
  page.controller().onWindowMove(1280);
  ASSERT_TRUE(pumpUntil([&] { return page.shownColumns() == 6; }));
  pumpFor(std::chrono::milliseconds{100});

  // A tap opens the editor; a click outside saves, and the card follows after the reload.
  auto [x, y] = centre(page, "note_b");
  page.grid().clickAt(x, y);
  ASSERT_TRUE(pumpUntil([&] { return !findAll<NoteEditorPage>(host_->topLayer()).empty(); }));
  auto* editor = findAll<NoteEditorPage>(host_->topLayer())[0];
  EXPECT_EQ(editor->controller().titleController().text(), "");
  editor->controller().titleController().setText("Titled now");
  host_->handleBack();  // what a click outside does
  ASSERT_TRUE(pumpUntil([&] { return findAll<NoteEditorPage>(host_->topLayer()).empty(); }));
  EXPECT_EQ(notes->getNoteByUniqueId("note_b")->nt_title, "Titled now");
  ASSERT_TRUE(pumpUntil([&] {
    return page.grid().allPlaced() && page.grid().cards()[0].note->nt_unique_id == "note_b";
  }));

  // Edit mode: taps open nothing, the cross asks, the card leaves with the reload.
  std::tie(x, y) = centre(page, "note_a");
  page.grid().longPressAt(x, y);
  ASSERT_TRUE(pumpUntil([&] { return page.controller().editMode() && page.grid().wobbling(); }));
  page.grid().clickAt(x, y);
  pumpPending();
  EXPECT_EQ(host_->count(), 0u);
  snap("notes_edit_mode_light_en");
  const auto& a = NoteTabTest::cards(page)[1];
  ASSERT_EQ(a.note->nt_unique_id, "note_a");
  const auto cross = a.item->crossRect(a.x, a.y);
  page.grid().clickAt(cross.x + cross.width / 2, cross.y + cross.height / 2);
  ASSERT_EQ(host_->count(), 1u);
  confirmAlert();
  EXPECT_EQ(notes->getNoteByUniqueId("note_a")->nt_status, 2);
  ASSERT_TRUE(pumpUntil([&] { return page.grid().allPlaced() && page.grid().cards().size() == 3; }));
  EXPECT_TRUE(page.controller().editMode()) << "deleting keeps the edit mode";
  EXPECT_TRUE(page.onBackKey());
  EXPECT_FALSE(page.controller().editMode());
  EXPECT_FALSE(page.onBackKey());
  ASSERT_TRUE(pumpUntil([&] { return !page.grid().wobbling(); }));
}

// The notes by keys: Tab reaches the cards, the arrows and Home/End move the keyboard
// from card to card, Enter opens the card it is on; in edit mode Delete asks to delete it.
// End-to-end runs click a card where the tab's settled line says it lies. The tab's first
// layout is at the default column count, the window's width asks for another a few frames
// later: the line comes only after that one is on the screen, with the card's final place.
TEST_F(NoteTabTest, TheSettledLineComesOnceTheCardsLieWhereTheyStay) {
  struct DebugOn {
    DebugOn() { g_setenv("G_MESSAGES_DEBUG", "moravin", TRUE); }
    ~DebugOn() { g_unsetenv("G_MESSAGES_DEBUG"); }
  } debugOn;
  CapturedLog::install();
  CapturedLog::clear();
  note("note_a", "Groceries", "milk", "2024-03-19T08:00:00.000000Z");
  auto* page = Gtk::make_managed<NotePage>();
  overlay_->add(*page);
  window_->show_all();
  const auto settled = [] { return CapturedLog::contains("notes tab settled with 1 cards"); };
  ASSERT_TRUE(pumpUntil(settled)) << CapturedLog::all();
  // Checked on the turn the line came: nothing has laid the tab out since.
  EXPECT_EQ(page->shownColumns(), 6) << "told settled at the first layout";
  ASSERT_FALSE(page->grid().cards().empty()) << "told settled before the card was placed";
  const auto& first = page->grid().cards().front();
  int x = 0, y = 0;
  ASSERT_TRUE(page->grid().translate_coordinates(*window_, static_cast<int>(first.x + first.item->width() / 2),
                                                 static_cast<int>(first.y + first.item->height() / 2), x, y));
  std::string told;
  for (const std::string& line : CapturedLog::lines()) {
    if (line.find("note card at ") != std::string::npos) told = line;
  }
  EXPECT_NE(told.find("note card at " + std::to_string(x) + " " + std::to_string(y) + " "), std::string::npos)
      << "the last logged place: " << told;
}

TEST_F(NoteTabTest, CardsByKeys) {
  ASSERT_NO_FATAL_FAILURE(threeNotesWithTheKeyboard());
  NotePage& page = *keyed_;
  EXPECT_EQ(page.grid().keyCard(), 0u);

  struct Step {
    guint key;
    std::size_t card;
  };
  const Step kSteps[] = {{GDK_KEY_Left, 0}, {GDK_KEY_Right, 1}, {GDK_KEY_End, 2},
                         {GDK_KEY_Right, 2}, {GDK_KEY_Home, 0}, {GDK_KEY_Right, 1}};
  for (const Step& step : kSteps) {
    sendKey(*window_, step.key);
    EXPECT_EQ(page.grid().keyCard(), step.card) << gdk_keyval_name(step.key);
  }
  // Every key that presses a button opens the card, the keypad's too.
  for (guint open : {GDK_KEY_Return, GDK_KEY_KP_Space}) {
    SCOPED_TRACE(gdk_keyval_name(open));
    sendKey(*window_, open);
    ASSERT_TRUE(pumpUntil([&] { return !findAll<NoteEditorPage>(host_->topLayer()).empty(); }));
    EXPECT_EQ(findAll<NoteEditorPage>(host_->topLayer())[0]->controller().titleController().text(), "Second");
    host_->handleBack();
    ASSERT_TRUE(pumpUntil([&] { return host_->count() == 0; }));
    pumpPending();
    EXPECT_TRUE(page.grid().has_focus()) << "the keyboard is back on the cards";
  }

  page.onItemLongPress();
  ASSERT_TRUE(pumpUntil([&] { return page.controller().editMode() && page.grid().wobbling(); }));
  page.grid().grab_focus();
  sendKey(*window_, GDK_KEY_Return);  // nothing in edit mode, as a click
  pumpPending();
  EXPECT_EQ(host_->count(), 0u);
  sendKey(*window_, GDK_KEY_Delete);
  ASSERT_EQ(host_->count(), 1u) << "Delete did not ask";
  confirmAlert();
  EXPECT_EQ(notes->getNoteByUniqueId("note_b")->nt_status, 2);
}

// The keyboard's card stays on its note when the grid comes back in another order, as
// after a save moves a note to the top: Enter or Delete then acts on the note the ring was on.
TEST_F(NoteTabTest, TheKeyboardsCardFollowsItsNoteThroughAReorder) {
  ASSERT_NO_FATAL_FAILURE(threeNotesWithTheKeyboard());
  NotePage& page = *keyed_;
  sendKey(*window_, GDK_KEY_Right);
  ASSERT_EQ(page.grid().keyCard(), 1u);

  note("note_c", "Third", "c", "2024-03-21T08:00:00.000000Z");  // now the newest: c, a, b
  ASSERT_TRUE(pumpUntil([&] {
    return page.grid().allPlaced() && page.grid().cards().size() == 3 &&
           page.grid().cards()[0].note->nt_unique_id == "note_c";
  }));
  ASSERT_TRUE(page.grid().keyCard());
  EXPECT_EQ(page.grid().cards()[*page.grid().keyCard()].note->nt_unique_id, "note_b");
}

// Notes that come back with many newer ones above the keyboard's (a sync) are placed a
// slice per idle turn: Enter, or Delete in edit mode, pressed before the keyboard's card
// was placed acts on its note (it acted on the last card placed so far).
TEST_F(NoteTabTest, AKeyBeforeTheKeyboardsCardIsPlacedActsOnItsNote) {
  auto make = [](const std::string& id) {
    auto n = std::make_shared<NoteTable>();
    n->nt_unique_id = id;
    n->nt_status = 1;
    n->nt_type = 1;
    n->nt_title = id;
    n->nt_content = "text of " + id;
    n->nt_info = "{}";
    n->initInfo();
    return n;
  };
  std::vector<std::string> tapped, deleted;
  auto* grid = Gtk::make_managed<NoteGrid>(NoteGrid::Actions{
      [&](const std::shared_ptr<NoteTable>& n) { tapped.push_back(n->nt_unique_id.value_or("")); }, nullptr,
      [&](const std::shared_ptr<NoteTable>& n) { deleted.push_back(n->nt_unique_id.value_or("")); }});
  auto* scroller = Gtk::make_managed<Gtk::ScrolledWindow>();
  scroller->add(*grid);
  overlay_->add(*scroller);
  window_->show_all();
  std::vector<std::shared_ptr<NoteTable>> notes{make("keyed")};
  grid->setNotes(notes, 3, 14, false);
  ASSERT_TRUE(pumpUntil([&] { return grid->allPlaced() && grid->get_allocated_width() > 100; }));
  focusWindow(*window_);
  grid->grab_focus();
  ASSERT_TRUE(pumpUntil([&] { return grid->has_focus(); }));
  ASSERT_EQ(grid->keyCard(), 0u);

  for (int i = 0; i < 300; ++i) notes.insert(notes.begin(), make("newer" + std::to_string(i)));
  for (const bool editMode : {false, true}) {
    SCOPED_TRACE(editMode ? "Delete in edit mode" : "Enter");
    grid->setNotes(notes, 3, 14, editMode);
    sendKey(*window_, editMode ? GDK_KEY_Delete : GDK_KEY_Return);
    EXPECT_EQ(grid->keyCard(), 300u);
    const auto& acted = editMode ? deleted : tapped;
    ASSERT_EQ(acted.size(), 1u);
    EXPECT_EQ(acted[0], "keyed");
  }
}

// The note's title shows its selection only while it has the keyboard, as the other
// title fields do.
TEST_F(NoteTabTest, TheTitleShowsItsSelectionOnlyWhileFocused) {
  Gtk::Box box(Gtk::ORIENTATION_VERTICAL);
  NoteTitleTextField title(std::make_shared<TextEditingController>("Groceries"), nullptr, 32);
  title.setStyle(ZQTextStyles::textTitle18());
  Gtk::Button other("other");
  box.pack_start(title, false, false);
  box.pack_start(other, false, false);
  overlay_->add(box);
  window_->show_all();
  expectSelectionShownOnlyWhileFocused(*window_, title, other);
}

// On a full disk a click outside keeps the new note's card open with what was typed and
// the save warning; no card joins the grid until a save with room again.
TEST_F(NoteTabTest, AFailedSaveKeepsTheEditorOpenWithTheWarning) {
  note("note_a", "Groceries", "milk", "2024-03-19T08:00:00.000000Z");
  auto& page = show();
  NoteEditorPage* editor = openEditor("");
  ASSERT_NE(editor, nullptr);
  editor->controller().titleController().setText("Typed on a full disk");
  editor->controller().contentController().setText("keep these words");
  editor->controller().engine().onTextChanged();
  {
    FullDisk full;
    host_->handleBack();  // what a click outside does
    pumpFor(std::chrono::milliseconds(250));
  }
  ASSERT_EQ(findAll<NoteEditorPage>(host_->topLayer()).size(), 1u) << "the card stays open";
  EXPECT_EQ(ToastUtil::currentText(), LanguageService::tr("saveFailed"));
  EXPECT_EQ(editor->controller().titleController().text(), "Typed on a full disk");
  EXPECT_EQ(notes->getAllNotes().size(), 1u);
  pumpFor(std::chrono::milliseconds(1500));
  snap("note_editor_save_failed_en");

  host_->handleBack();
  ASSERT_TRUE(pumpUntil([&] { return findAll<NoteEditorPage>(host_->topLayer()).empty(); }));
  ASSERT_TRUE(pumpUntil([&] { return page.grid().allPlaced() && page.grid().cards().size() == 2; }));
}

TEST_F(NoteTabTest, EmptyStateDarkChinese) {
  LanguageService::getInstance().updateLanguage("zh_CN");
  ThemeService::getInstance().changeTheme(EThemeMode::dark);
  auto& page = show();
  EXPECT_TRUE(page.showsEmpty());
  EXPECT_FALSE(findAll<LoadingEmpty2>(&page).empty());
  snap("notes_empty_dark_chs");
  // The add button opens an empty editor; a click outside with nothing in it keeps nothing.
  const auto add = findAll<FloatingAddButton>(&page);
  ASSERT_EQ(add.size(), 1u);
  add[0]->clicked();
  ASSERT_TRUE(pumpUntil([&] { return !findAll<NoteEditorPage>(host_->topLayer()).empty(); }));
  snap("note_editor_dark_chs");
  host_->handleBack();
  ASSERT_TRUE(pumpUntil([&] { return findAll<NoteEditorPage>(host_->topLayer()).empty(); }));
  EXPECT_TRUE(notes->getAllNotes().empty());
}

TEST_F(NoteTabTest, ReadonlyRefusesOpeningAddingAndDeleting) {
  note("note_r", "read", "only", "2024-03-19T08:00:00.000000Z");
  SharedPref::box().write(SubAccountService::kSubAccountList, R"({"vdata":[{"id":0,"readonly":true}]})");
  subs->initSubAccountService();
  auto& page = show();
  auto [x, y] = centre(page, "note_r");
  page.grid().clickAt(x, y);
  pumpPending();
  EXPECT_EQ(host_->count(), 0u);
  EXPECT_EQ(ToastUtil::currentText(), LanguageService::tr("subAccountReadonly"));
  page.grid().longPressAt(x, y);
  ASSERT_TRUE(pumpUntil([&] { return page.controller().editMode(); })) << "edit mode still opens";
  pumpFor(std::chrono::milliseconds{100});
  const auto& c = cards(page)[0];
  const auto cross = c.item->crossRect(c.x, c.y);
  page.grid().clickAt(cross.x + cross.width / 2, cross.y + cross.height / 2);
  pumpPending();
  EXPECT_EQ(host_->count(), 0u) << "no confirmation on a read-only data space";

  // The editor, were it open, takes neither title nor body.
  NoteEditorPage* editor = openEditor("note_r");
  ASSERT_NE(editor, nullptr);
  EXPECT_FALSE(editor->title().get_sensitive());
  EXPECT_FALSE(editor->field().get_editable());
}

// Typing in the editor by keys alone: Tab from the title goes to the body, Shift+Tab
// back, and every keystroke lands in a field and is kept.
TEST_F(NoteTabTest, TabWalksFromTheTitleToTheBodyAndBackKeepingWhatWasTyped) {
  show();
  NoteEditorPage* editor = openEditor("");
  ASSERT_NE(editor, nullptr);
  ASSERT_TRUE(pumpUntil([&] { return editor->title().get_mapped(); }));
  editor->title().grab_focus();
  typeText(editor->title(), "Plan");
  sendKey(editor->title(), GDK_KEY_Tab);
  ASSERT_TRUE(editor->field().is_focus()) << "Tab from the title";
  typeText(editor->field(), "milk");
  sendKey(editor->field(), GDK_KEY_ISO_Left_Tab, GDK_SHIFT_MASK);
  EXPECT_TRUE(editor->title().is_focus()) << "Shift+Tab from the body";
  sendKey(editor->title(), GDK_KEY_End);
  typeText(editor->title(), "s");
  host_->handleBack();  // what a click outside does: saves
  ASSERT_TRUE(pumpUntil([&] { return findAll<NoteEditorPage>(host_->topLayer()).empty(); }));
  const auto all = notes->getAllNotes();
  ASSERT_EQ(all.size(), 1u);
  EXPECT_EQ(all[0]->nt_title, "Plans");
  // The body's one line, after its stored id and time stamp.
  const std::string content = all[0]->nt_content.value_or("");
  EXPECT_TRUE(content.ends_with("]milk")) << content;
}

// The note changes on another device (a line above) while this editor holds unsaved
// typing at the end of a line: the body shows the merged lines, and the keys typed next
// go on where the caret stood.
TEST_F(NoteTabTest, KeysTypedAfterAMergeGoOnWhereTheCaretStood) {
  note("note_m", "Plan", kMergeBase, "2024-03-19T08:00:00.000000Z");
  show();
  NoteEditorPage* editor = openEditor("note_m");
  ASSERT_NE(editor, nullptr);
  ASSERT_TRUE(pumpUntil([&] { return editor->field().get_mapped(); }));
  editor->field().grab_focus();
  sendKey(editor->field(), GDK_KEY_End, GDK_CONTROL_MASK);
  typeText(editor->field(), "!");
  ASSERT_TRUE(pumpUntil([&] { return !editor->field().normalisePending(); }));

  auto theirs = std::make_shared<NoteTable>(*notes->getNoteByUniqueId("note_m"));
  theirs->nt_content = kOtherLine + "\n" + kMergeBase;
  ASSERT_TRUE(notes->updateAndSaveNote(theirs));
  typeText(editor->field(), " ok");
  ASSERT_TRUE(pumpUntil([&] { return !editor->field().normalisePending(); }));
  snap("note-typing-after-merge");
  const std::vector<std::string> want = {"From the other device", "Buy milk", "[+]Call the dentist",
                                         "Offline note line! ok"};
  EXPECT_EQ(visibleLines(editor->controller().contentController().text()), want);
  EXPECT_EQ(visibleLines(editor->field().get_buffer()->get_text()), want) << "the field shows what the editor holds";
}

// Keys that reach the note's body together, handled in one turn of the main loop, delete
// lines as the same keys one turn apart do: line 2 selected (Home, Shift+End) and taken by
// Delete then BackSpace, the last line by Shift+Home then BackSpace twice. The note is
// stored with the other two lines and their ids, and no piece of the deleted lines'
// markup.
TEST_F(NoteTabTest, KeysInOneTurnDeleteWholeLines) {
  note("note_k", "Plan",
       "[id:0320100000001][tsp:1700000000]S0a\n[id:0320100000002][tsp:1700000000]S0b\n"
       "[id:0320100000003][tsp:1700000000]S0c\n[id:0320100000004][tsp:1700000000]S0d",
       "2024-03-19T08:00:00.000000Z");
  show();
  NoteEditorPage* editor = openEditor("note_k");
  ASSERT_NE(editor, nullptr);
  EditorTextField& field = editor->field();
  // Home and End go to the ends of a row: the lines must be laid out at the card's width.
  ASSERT_TRUE(pumpUntil([&] { return field.get_mapped() && field.get_allocated_width() > 100; }));
  field.grab_focus();
  auto inOneTurn = [&](std::initializer_list<std::pair<guint, int>> keys) {
    for (const auto& [keyval, state] : keys) sendKey(field, keyval, static_cast<GdkModifierType>(state));
    ASSERT_TRUE(pumpUntil([&] { return !field.normalisePending(); }));
  };
  field.get_buffer()->place_cursor(field.get_buffer()->get_iter_at_line(1));
  ASSERT_NO_FATAL_FAILURE(
      inOneTurn({{GDK_KEY_Home, 0}, {GDK_KEY_End, GDK_SHIFT_MASK}, {GDK_KEY_Delete, 0}, {GDK_KEY_BackSpace, 0}}));
  ASSERT_NO_FATAL_FAILURE(inOneTurn(
      {{GDK_KEY_End, GDK_CONTROL_MASK}, {GDK_KEY_Home, GDK_SHIFT_MASK}, {GDK_KEY_BackSpace, 0}, {GDK_KEY_BackSpace, 0}}));
  EXPECT_EQ(visibleLines(editor->controller().contentController().text()),
            (std::vector<std::string>{"S0a", "S0c"}));
  ASSERT_TRUE(editor->controller().saveData());
  const std::string stored = notes->getNoteByUniqueId("note_k")->nt_content.value_or("");
  const auto lines = LineEngine::splitLines(stored);
  ASSERT_EQ(lines.size(), 2u) << stored;
  EXPECT_TRUE(lines[0].starts_with("[id:0320100000001][tsp:") && lines[0].ends_with("]S0a")) << stored;
  EXPECT_TRUE(lines[1].starts_with("[id:0320100000003][tsp:") && lines[1].ends_with("]S0c")) << stored;
}

// A blank typed last stays before the next word through a merge: at the end of a line the
// editor loaded, and at the end of a line typed anew, each followed by another device's
// change; the field shows the blanks and the note is stored with them between the words.
TEST_F(NoteTabTest, ABlankTypedBeforeAMergeStaysBeforeTheNextWord) {
  note("note_m", "Plan", kMergeBase, "2024-03-19T08:00:00.000000Z");
  show();
  NoteEditorPage* editor = openEditor("note_m");
  ASSERT_NE(editor, nullptr);
  ASSERT_TRUE(pumpUntil([&] { return editor->field().get_mapped(); }));
  editor->field().grab_focus();
  const auto stored = [&] { return notes->getNoteByUniqueId("note_m")->nt_content.value_or(""); };
  // Types `before` ("\n" as Return), lets another device put `otherLine` on top of the
  // stored note, then types `after`.
  const auto typeThenMerge = [&](const std::string& before, const std::string& otherLine, const std::string& after) {
    const auto type = [&](const std::string& keys) {
      for (const char c : keys) {
        sendKey(editor->field(), c == '\n' ? GDK_KEY_Return : gdk_unicode_to_keyval(static_cast<guint>(c)));
      }
      ASSERT_TRUE(pumpUntil([&] { return !editor->field().normalisePending(); }));
    };
    ASSERT_NO_FATAL_FAILURE(type(before));
    auto theirs = std::make_shared<NoteTable>(*notes->getNoteByUniqueId("note_m"));
    theirs->nt_content = otherLine + "\n" + stored();
    ASSERT_TRUE(notes->updateAndSaveNote(theirs));
    ASSERT_NO_FATAL_FAILURE(type(after));
  };
  sendKey(editor->field(), GDK_KEY_End, GDK_CONTROL_MASK);
  ASSERT_NO_FATAL_FAILURE(typeThenMerge(" ", kOtherLine, "ok"));
  ASSERT_NO_FATAL_FAILURE(
      typeThenMerge("\nalpha ", "[id:0320100600009][tsp:1706000000]Later from the other device", "beta"));
  snap("note-blank-before-merge");
  const std::vector<std::string> want = {"Later from the other device", "From the other device", "Buy milk",
                                         "[+]Call the dentist", "Offline note line ok", "alpha beta"};
  EXPECT_EQ(visibleLines(editor->controller().contentController().text()), want);
  EXPECT_EQ(visibleLines(editor->field().get_buffer()->get_text()), want) << "the field shows what the editor holds";
  ASSERT_TRUE(editor->controller().saveData());
  // Stored with the words apart, the ticked line moved last as a save does.
  std::vector<std::string> saved = visibleLines(stored());
  ASSERT_FALSE(saved.empty());
  EXPECT_EQ(saved.back(), "[+]Call the dentist");
  saved.pop_back();
  EXPECT_EQ(saved, (std::vector<std::string>{"Later from the other device", "From the other device", "Buy milk",
                                             "Offline note line ok", "alpha beta"}));
}

// Tab on an empty notes tab goes from control to control: the scrolled body, with no
// card in it, is no stop of its own (it showed nothing while it had the keyboard).
TEST_F(NoteTabTest, TabOnTheEmptyTabStopsOnlyAtControls) {
  auto& page = show();
  ASSERT_TRUE(page.showsEmpty());
  focusWindow(*window_);
  std::vector<std::string> stops;
  for (int i = 0; i < 12; ++i) {
    sendKey(*window_, GDK_KEY_Tab);
    Gtk::Widget* focus = window_->get_focus();
    ASSERT_NE(focus, nullptr) << "Tab left the keyboard nowhere after " << ::testing::PrintToString(stops);
    ASSERT_EQ(dynamic_cast<Gtk::ScrolledWindow*>(focus), nullptr) << "Tab stopped on the empty scrolled body";
    stops.push_back(focus->get_name());
  }
  EXPECT_NE(std::find(stops.begin(), stops.end(), "tab-add"), stops.end()) << ::testing::PrintToString(stops);
}

// The add button floats over the tab's notes: the keyboard's ring around it shows on all
// four sides, in both themes.
TEST_F(NoteTabTest, TheAddButtonsRingShowsAllRound) {
  note("note_a", "Groceries", "milk", "2024-03-19T08:00:00.000000Z");
  for (const EThemeMode mode : {EThemeMode::light, EThemeMode::dark}) {
    SCOPED_TRACE(mode == EThemeMode::dark ? "dark" : "light");
    ThemeService::getInstance().changeTheme(mode);
    ASSERT_TRUE(pumpUntil([] { return !ThemeService::getInstance().rebuildPending(); }));
    auto& page = show();
    focusWindow(*window_);
    const auto add = findAll<FloatingAddButton>(&page);
    ASSERT_EQ(add.size(), 1u);
    Gtk::Widget& button = *add[0];
    const int w = button.get_allocated_width(), h = button.get_allocated_height();
    // Just outside the middle of each side, where the ring runs.
    const int ring = static_cast<int>(FocusRingStyle::gap() + FocusRingStyle::width() / 2);
    const std::pair<int, int> sides[] = {{w / 2, -ring}, {w / 2, h + ring - 1}, {-ring, h / 2}, {w + ring - 1, h / 2}};
    const auto pixels = [&] {
      std::vector<guint32> out;
      window_->get_window()->process_updates(true);
      gdk_display_sync(gdk_display_get_default());
      for (const auto& [x, y] : sides) {
        int wx = 0, wy = 0;
        button.translate_coordinates(*window_, x, y, wx, wy);
        auto pixbuf = Gdk::Pixbuf::create(window_->get_window(), wx, wy, 1, 1);
        const guint8* p = pixbuf ? pixbuf->get_pixels() : nullptr;
        out.push_back(p ? static_cast<guint32>(p[0]) << 16 | static_cast<guint32>(p[1]) << 8 | p[2] : 0);
      }
      return out;
    };
    const auto before = pixels();
    window_->set_focus_visible(true);  // as after a key press
    button.grab_focus();
    ASSERT_TRUE(pumpUntil([&] { return button.has_focus(); }));
    pumpFor(std::chrono::milliseconds{100});
    const auto after = pixels();
    const Color ringColour = FocusRingStyle::colour();
    for (std::size_t i = 0; i < before.size(); ++i) {
      SCOPED_TRACE(i);
      EXPECT_NE(before[i], after[i]) << "the ring shows on this side";
      const auto near = [](guint32 pixel, Color c) {
        return std::abs(static_cast<int>(pixel >> 16 & 0xFF) - c.red()) < 40 &&
               std::abs(static_cast<int>(pixel >> 8 & 0xFF) - c.green()) < 40 &&
               std::abs(static_cast<int>(pixel & 0xFF) - c.blue()) < 40;
      };
      EXPECT_TRUE(near(after[i], ringColour)) << std::hex << after[i] << " is not the ring's colour";
    }
    snap(std::string("notes_add_ring_") + (mode == EThemeMode::dark ? "dark" : "light"));
    gtk_widget_destroy(GTK_WIDGET(page.gobj()));
    pumpPending();
  }
}

// The note's card takes the keyboard as it opens by keys, from the add button or a card:
// on the body when the cells focus their text by themselves (the setting), else on the
// title, with the caret after its text and nothing selected.
TEST_F(NoteTabTest, TheEditorTakesTheKeyboardAsItOpens) {
  note("note_a", "Groceries", "milk", "2024-03-19T08:00:00.000000Z");
  auto& page = show();
  Registry::instance().put(std::make_unique<CalendarConfigService>(), true);
  focusWindow(*window_);
  struct Case {
    const char* name;
    bool autoFocus;
    bool byCard;
    const char* title;
  };
  const Case cases[] = {
      {"add, body focuses itself", true, false, ""},
      {"add, no self focus", false, false, ""},
      {"card, no self focus", false, true, "Groceries"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SharedPref::box().write(CalendarConfigService::kCellAutoFocus, c.autoFocus);
    if (c.byCard) {
      page.grid().grab_focus();
    } else {
      findNamed(page, "tab-add")->grab_focus();
    }
    sendKey(*window_, GDK_KEY_Return);
    ASSERT_TRUE(pumpUntil([&] {
      return host_->topLayer() != nullptr && !findAll<NoteEditorPage>(host_->topLayer()).empty() &&
             findAll<NoteEditorPage>(host_->topLayer())[0]->get_mapped();
    })) << "no editor opened";
    auto* editor = findAll<NoteEditorPage>(host_->topLayer())[0];
    Gtk::Widget& expected = c.autoFocus ? static_cast<Gtk::Widget&>(editor->field()) : editor->title();
    EXPECT_TRUE(pumpUntil([&] { return expected.is_focus(); }))
        << "the keyboard is on " << (window_->get_focus() ? window_->get_focus()->get_name().raw() : "nothing");
    if (!c.autoFocus) {
      int start = 0, end = 0;
      EXPECT_FALSE(editor->title().get_selection_bounds(start, end)) << "the title's text is selected";
      typeText(*window_, "!");
      EXPECT_EQ(editor->title().get_text(), std::string(c.title) + "!") << "a key typed went elsewhere";
      editor->controller().titleController().setText(c.title);  // nothing new to keep
    }
    host_->closeTop();
    pumpPending();
  }
  Registry::instance().remove<CalendarConfigService>(true);
}

// The colour the window shows at a widget's point.
Color colourAt(Gtk::Window& window, Gtk::Widget& widget, int x, int y) {
  int wx = 0, wy = 0;
  widget.translate_coordinates(window, x, y, wx, wy);
  window.get_window()->process_updates(true);
  auto pixbuf = Gdk::Pixbuf::create(window.get_window(), wx, wy, 1, 1);
  if (!pixbuf) {
    ADD_FAILURE() << "nothing shows at " << wx << " " << wy;
    return Color(0);
  }
  const guint8* p = pixbuf->get_pixels();
  return Color::fromARGB(0xFF, p[0], p[1], p[2]);
}

bool near(Color a, Color b) {
  return std::abs(a.red() - b.red()) <= 2 && std::abs(a.green() - b.green()) <= 2 && std::abs(a.blue() - b.blue()) <= 2;
}

TEST_F(NoteTabTest, KoreanTabEditorAndHistoryFollowTheTheme) {
  LanguageService::getInstance().updateLanguage("ko");
  note("note_k1", "장보기", "[+]우유\n계란\n<font color=\"#E53935\">빵</font>", "2024-03-19T08:00:00.000000Z");
  note("note_k2", "", "회의 메모 한 줄", "2024-03-18T08:00:00.000000Z", R"({"bgColor":"E0F0FF","textColor":"402000"})");
  // Twelve short lines: its history card shows eight of them.
  std::string twelve;
  for (int i = 1; i <= 12; ++i) twelve += std::to_string(i) + "일 운동\n";
  note("note_k3", "주간 계획", twelve, "2024-03-17T08:00:00.000000Z");
  // Each later save of the stored note keeps the ones before as versions for the history:
  // a paragraph that wraps past eight lines with one more line after it, then four lines.
  const auto edit = [&](const std::string& content, const std::string& mdate) {
    auto n = std::make_shared<NoteTable>(*notes->getNoteByUniqueId("note_k3"));
    n->nt_content = content;
    n->nt_mdate = mdate;
    notes->updateAndSaveNote(n);
  };
  std::string paragraph;
  for (int i = 0; i < 30; ++i) paragraph += "긴 문장을 여러 번 이어 씁니다 ";
  edit(paragraph + "\n끝 줄", "2024-03-17T08:30:00.000000Z");
  edit("월요일 운동\n화요일 독서\n수요일 요리\n목요일 산책", "2024-03-17T09:00:00.000000Z");
  auto& page = show();
  ASSERT_EQ(cards(page).size(), 3u);
  EXPECT_NE(cards(page)[0].item->timeText().find("월"), std::string::npos)
      << "the card's time in Korean: " << cards(page)[0].item->timeText();
  snap("notes_grid_light_ko");

  auto [x, y] = centre(page, "note_k3");
  page.grid().clickAt(x, y);
  ASSERT_TRUE(pumpUntil([&] { return !findAll<NoteEditorPage>(host_->topLayer()).empty(); }));
  auto* editor = findAll<NoteEditorPage>(host_->topLayer())[0];
  pumpFor(std::chrono::milliseconds{100});
  const auto inCardColour = [&] {
    return near(colourAt(*window_, editor->title(), 2, 2), ZQColors::getColor("cardBg"));
  };
  // The title strip holds one line of the title style.
  int lineWidth = 0, lineHeight = 0;
  editor->title().create_pango_layout(" ")->get_pixel_size(lineWidth, lineHeight);
  EXPECT_NEAR(editor->title().get_allocated_height(), lineHeight, 1);
  // The card is in the theme's card colour, also after a switch to the dark theme.
  EXPECT_TRUE(pumpUntil(inCardColour));
  snap("note_editor_light_ko");
  for (auto* b : findAll<Gtk::Button>(editor)) {
    if (b->get_name() == "note-card-color") b->clicked();
  }
  ASSERT_EQ(host_->count(), 2u) << "the card palette opened";
  snap("note_editor_palette_light_ko");
  host_->closeTop();
  editor->controller().history();
  ASSERT_TRUE(pumpUntil([&] {
    const auto pages = findAll<NoteHistoryPage>(host_->topLayer());
    return !pages.empty() && pages[0]->controller().status() == ApiCallStatus::success;
  }));
  auto* history = findAll<NoteHistoryPage>(host_->topLayer())[0];
  EXPECT_EQ(history->controller().versions().size(), 4u);
  // The cards' texts are fitted to their width once laid out.
  ASSERT_TRUE(pumpUntil([&] {
    for (auto* label : findAll<Gtk::Label>(history)) {
      if (label->get_allocated_width() <= 1) return false;
    }
    return true;
  }));
  pumpPending();
  // A card holds at most eight lines in all, however many lines the version has, and ends
  // in an ellipsis; what is cut off does not run into its last line.
  int checked = 0;
  for (auto* label : findAll<Gtk::Label>(history)) {
    const std::string text = label->get_text();
    if (text.find("1일 운동") != std::string::npos) {
      ++checked;
      EXPECT_NE(text.find("8일 운동"), std::string::npos) << text;
      EXPECT_EQ(text.find("9일 운동"), std::string::npos) << "a ninth line on the card: " << text;
      EXPECT_TRUE(text.ends_with("\u2026")) << text;
    } else if (text.find("긴 문장") != std::string::npos) {
      ++checked;
      EXPECT_EQ(text.find("끝 줄"), std::string::npos) << "the line after the cut shows: " << text;
      EXPECT_TRUE(label->get_layout()->is_ellipsized());
    } else {
      continue;
    }
    EXPECT_LE(label->get_layout()->get_line_count(), 8) << text;
  }
  EXPECT_EQ(checked, 2);
  snap("note_history_light_ko");

  ThemeService::getInstance().changeTheme(EThemeMode::dark);
  pumpFor(std::chrono::milliseconds{100});
  snap("note_history_dark_ko");
  // Escape closes the history as its close cross does.
  host_->handleBack();
  ASSERT_TRUE(pumpUntil([&] { return findAll<NoteHistoryPage>(host_->topLayer()).empty(); }));
  EXPECT_TRUE(pumpUntil(inCardColour));
  snap("note_editor_dark_ko");
  host_->handleBack();
  ASSERT_TRUE(pumpUntil([&] { return findAll<NoteEditorPage>(host_->topLayer()).empty(); }));
  snap("notes_grid_dark_ko");

  // Edit mode on the dark theme: every cross stands out from its card, dark or coloured.
  std::tie(x, y) = centre(page, "note_k1");
  page.grid().longPressAt(x, y);
  ASSERT_TRUE(pumpUntil([&] { return page.grid().wobbling(); }));
  snap("notes_edit_mode_dark_ko");
  const auto crossesShow = [&] {
    for (const auto& card : page.grid().cards()) {
      const auto cross = card.item->crossRect(card.x, card.y);
      const Color ink = colourAt(*window_, page.grid(), static_cast<int>(cross.x + cross.width / 2),
                                 static_cast<int>(cross.y + cross.height / 2));
      const Color bg = card.item->background();
      if (std::abs(ink.red() - bg.red()) + std::abs(ink.green() - bg.green()) + std::abs(ink.blue() - bg.blue()) <
          150) {
        return false;
      }
    }
    return page.grid().allPlaced() && page.grid().cards().size() == 3;
  };
  EXPECT_TRUE(pumpUntil(crossesShow));
}

// The history's versions work by keys as by clicks: Tab reaches them, the one with the
// keyboard shows the ring, Delete on one does nothing, the delete button's question
// starts on Cancel, and Enter asks to restore the version, which the confirm then does.
TEST_F(NoteTabTest, HistoryVersionsByKeys) {
  note("note_h", "Plan", "first draft", "2024-03-17T08:00:00.000000Z");
  auto n = std::make_shared<NoteTable>(*notes->getNoteByUniqueId("note_h"));
  n->nt_content = "second draft";
  n->nt_mdate = "2024-03-17T09:00:00.000000Z";
  notes->updateAndSaveNote(n);
  window_->show_all();
  focusWindow(*window_);
  NoteEditorPage* editor = openEditor("note_h");
  ASSERT_NE(editor, nullptr);
  editor->controller().history();
  ASSERT_TRUE(pumpUntil([&] {
    const auto pages = findAll<NoteHistoryPage>(host_->topLayer());
    return !pages.empty() && pages[0]->controller().status() == ApiCallStatus::success;
  }));
  auto* history = findAll<NoteHistoryPage>(host_->topLayer())[0];
  ASSERT_GE(history->controller().versions().size(), 1u);
  pumpPending();

  const auto focusName = [&] {
    Gtk::Widget* focus = window_->get_focus();
    return focus != nullptr ? focus->get_name().raw() : std::string();
  };
  // The version to restore: the first draft, which the note no longer reads.
  const auto& versions = history->controller().versions();
  std::size_t target = 0;
  while (target < versions.size() && versions[target]->nt_content.value_or("").find("first") == std::string::npos) {
    ++target;
  }
  ASSERT_LT(target, versions.size()) << "no version of the first draft";
  const std::string chosen = versions[target]->nt_content.value_or("");
  for (int i = 0; i < 10 && focusName() != "history-item"; ++i) sendKey(*window_, GDK_KEY_Tab);
  ASSERT_EQ(focusName(), "history-item") << "Tab never reached a version";
  for (std::size_t i = 0; i < target; ++i) sendKey(*window_, GDK_KEY_Tab);
  ASSERT_EQ(focusName(), "history-item");
  Gtk::Widget* card = window_->get_focus();
  const auto drawn = [&] {
    auto surface = Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, card->get_allocated_width(),
                                               card->get_allocated_height());
    auto cr = Cairo::Context::create(surface);
    gtk_widget_draw(card->gobj(), cr->cobj());
    surface->flush();
    return std::vector<unsigned char>(surface->get_data(), surface->get_data() + surface->get_stride() * surface->get_height());
  };
  window_->set_focus_visible(true);
  const auto ringed = drawn();
  window_->set_focus_visible(false);
  EXPECT_NE(drawn(), ringed) << "the version with the keyboard looks like the others";
  window_->set_focus_visible(true);
  snap("note_history_keyboard_light_en");

  const std::size_t layers = host_->count();
  const auto alertText = [&] {
    for (auto* label : findAll<Gtk::Label>(host_->topLayer())) {
      if (label->get_style_context()->has_class("alert-content")) return label->get_text().raw();
    }
    return std::string();
  };
  // There is no deleting one version: Delete on a card does nothing, rather than ask to
  // empty the whole history one Enter away.
  const std::size_t kept = versions.size();
  sendKey(*window_, GDK_KEY_Delete);
  pumpPending();
  EXPECT_EQ(host_->count(), layers) << "Delete on a version asked something";
  // The title's delete button asks with the keyboard on Cancel: Enter keeps every version.
  auto* remove = dynamic_cast<Gtk::Button*>(findNamed(*history, "history-delete"));
  ASSERT_NE(remove, nullptr);
  remove->clicked();
  ASSERT_EQ(host_->count(), layers + 1) << "the delete button did not ask";
  EXPECT_EQ(alertText(), LanguageService::tr("noteDelelteHistoryTips"));
  snap("note_history_delete_question_light_en");
  sendKey(*window_, GDK_KEY_Return);
  ASSERT_TRUE(pumpUntil([&] { return host_->count() == layers; })) << "Enter left the question open";
  EXPECT_EQ(history->controller().versions().size(), kept) << "Enter emptied the history";
  EXPECT_EQ(window_->get_focus(), card) << "the keyboard did not come back to the version";

  sendKey(*window_, GDK_KEY_Return);
  ASSERT_EQ(host_->count(), layers + 1) << "Enter did not ask";
  EXPECT_EQ(alertText(), LanguageService::tr("noteRecoverTips"));
  confirmAlert();
  ASSERT_TRUE(pumpUntil([&] { return findAll<NoteHistoryPage>(host_->topLayer()).empty(); }));
  EXPECT_EQ(notes->getNoteByUniqueId("note_h")->nt_content.value_or(""), chosen);
  EXPECT_NE(chosen.find("first draft"), std::string::npos);
}

}  // namespace
}  // namespace moravin::test
