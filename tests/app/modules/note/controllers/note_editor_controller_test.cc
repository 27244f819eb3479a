/*
 * Tests the note editor from opening a note to what ends up in the store and in the sync queue.
 * Text and colours are set on the editor, saveData() passes them to the real note service, and the
 * tests then read the record back and count the requests in the fake sync. Changes in the other
 * direction are played by saving a record straight into the service, which the open editor has to
 * merge or adopt. The registry owns the services and the one open editor, so the fixture's
 * pointers and the references from open() last only as long as their registry entries.
 */
#include "modules/note/controllers/note_editor_controller.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "framework/registry.h"
#include "services/auth/sub_account_service.h"
#include "services/calendar/calendar_config_service.h"
#include "services/calendar/record_stamp.h"
#include "res/theme/zq_colors.h"
#include "tests/app/modules/editor/controllers/merge_caret_cases.h"
#include "tests/app/services/calendar/data_services_fixture.h"
#include "tests/fakes/fake_sync_service.h"
#include "tests/support/full_disk.h"
#include "res/language/language_service.h"
#include "utils/toast_util.h"

namespace moravin {
namespace {

using test::FakeSyncService;

// The note editor over the real note service on temporary boxes, with a fake sync.
class NoteEditorControllerTest : public test::DataServicesTest {
 protected:
  void SetUp() override {
    test::DataServicesTest::SetUp();
    auto& r = Registry::instance();
    // The registry takes over the service the base fixture made. From here on notes_ is empty, and
    // tests go through the raw pointer instead.
    notes = &r.put(std::move(notes_), true);
    sync = &FakeSyncService::install();
    subs = &r.put(std::make_unique<SubAccountService>(), true);
    config = &r.put(std::make_unique<CalendarConfigService>(), true);
    notes->initCalendarNoteService();
  }
  void TearDown() override {
    // Editors and services are destroyed while the storage of the base fixture still exists.
    Registry::instance().clear();
    test::DataServicesTest::TearDown();
  }

  NoteEditorController& open(const std::string& id = {}, NoteEditorController::Deps deps = {}) {
    // Only one editor is registered at a time, so a reference from an earlier open() must not be
    // used after this.
    Registry::instance().remove<NoteEditorController>(true);
    return Registry::instance().put(std::make_unique<NoteEditorController>(id, std::move(deps)));
  }
  // The user's typing in the body: the field's text becomes `text`, caret at its end.
  static void type(NoteEditorController& editor, const std::string& text) {
    editor.contentController().setText(text);
    // The engine is told of the change explicitly, as its view of the lines would otherwise lag
    // behind the field.
    editor.engine().onTextChanged();
  }
  // A stored note as a sync or an earlier run left it.
  std::shared_ptr<NoteTable> seed(const std::string& id, const std::string& title, const std::string& content,
                                  const std::string& info = "{}", std::int64_t uid = 0) {
    auto note = std::make_shared<NoteTable>();
    note->nt_unique_id = id;
    note->nt_status = 1;
    note->nt_type = 1;
    note->nt_title = title;
    note->nt_content = content;
    note->nt_info = info;
    // Brings the parsed info into line with the JSON text just set.
    note->initInfo();
    // A fixed date well in the past, so that a later save can be recognised by a changed nt_mdate.
    note->nt_mdate = "2024-03-19T08:00:00.000000Z";
    note->u_id = uid;
    notes->updateAndSaveNote(note);
    return note;
  }
  std::shared_ptr<NoteTable> stored(const std::string& id) { return notes->getNoteByUniqueId(id); }
  void makeReadonly() {
    SharedPref::box().write(SubAccountService::kSubAccountList, R"({"vdata":[{"id":0,"readonly":true}]})");
    // Loads the list just written, which makes sub-account 0 read-only. Tests can call this while
    // an editor is already open.
    subs->initSubAccountService();
  }

  CalendarNoteService* notes = nullptr;
  FakeSyncService* sync = nullptr;
  SubAccountService* subs = nullptr;
  CalendarConfigService* config = nullptr;
};

// Two lines in stored form, each with its id and time stamp and without a trailing newline. Saving
// leaves this text as it is, which the tests for unchanged notes depend on.
const std::string kBody = "[id:0319080000001][tsp:1710835200]milk\n[id:0319080000002][tsp:1710835200]eggs";

TEST_F(NoteEditorControllerTest, NewNotes) {
  struct Case {
    const char* name;
    std::string title;
    std::string body;
    bool created;
    std::string storedTitle;
  };
  // White space in the body alone counts as an empty note, but a title of spaces is something the
  // user typed and is enough to create one.
  const Case cases[] = {
      {"nothing", "", "", false, ""},
      {"blank lines only", "", "  \n\t\n \n", false, ""},
      {"title of spaces", "   ", "", true, "   "},
      {"body only", "", "buy milk", true, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    sync->requests.clear();
    // The cases share one store, so the number of notes is compared with the count before the
    // case.
    const std::size_t before = notes->getAllNotes().size();
    NoteEditorController& editor = open();
    editor.titleController().setText(c.title);
    type(editor, c.body);
    EXPECT_TRUE(editor.saveData()) << "nothing to keep is no failure: the card may close";
    EXPECT_EQ(notes->getAllNotes().size(), before + (c.created ? 1 : 0));
    if (!c.created) {
      EXPECT_TRUE(sync->requests.empty());
      continue;
    }
    ASSERT_EQ(sync->requests.size(), 1u);
    // A new note leads to exactly one sync request, for notes.
    EXPECT_EQ(sync->requests[0], (FakeSyncService::Request{ESyncType::note, true}));
    const auto note = stored(editor.noteId());
    ASSERT_TRUE(note);
    EXPECT_EQ(note->nt_title, c.storedTitle) << "titles are kept as typed";
    EXPECT_FALSE(note->nt_bgcolor) << "the default card colour is stored as none";
    EXPECT_EQ(note->nt_info, "{}");
    // Saving again without a change writes nothing more.
    EXPECT_TRUE(editor.saveData());
    EXPECT_EQ(sync->requests.size(), 1u);
  }
}

TEST_F(NoteEditorControllerTest, ExistingNotesAreStoredOnlyWhenChanged) {
  struct Case {
    const char* name;
    std::string content;
    std::string info;
    bool storedAtFirstClose;
  };
  // Only content and info already in stored form survive a close without a write. The other cases
  // are brought into that form by the first save: for example, an empty info becomes "{}", which
  // counts as a change even though the colours are the same.
  const Case cases[] = {
      {"formatted, default colours", kBody, "{}", false},
      {"a trailing empty line", kBody + "\n", "{}", true},
      {"empty info of default colours", kBody, "", true},
      {"a line without id", "[id:0319080000001][tsp:1710835200]milk\nbread\n", "{}", true},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case has its own id, so no case finds the record of the one before.
    const std::string id = "note_20240319-080000-00" + std::to_string(n++);
    seed(id, "Shopping", c.content, c.info);
    sync->requests.clear();
    const std::string mdate = stored(id)->nt_mdate.value_or("");
    NoteEditorController& editor = open(id);
    EXPECT_EQ(editor.titleController().text(), "Shopping");
    EXPECT_TRUE(editor.saveData());
    // A moved modification date shows that the record was written, and the number of sync requests
    // has to agree with it.
    EXPECT_EQ(stored(id)->nt_mdate != mdate, c.storedAtFirstClose);
    EXPECT_EQ(sync->requests.size(), c.storedAtFirstClose ? 1u : 0u);
    EXPECT_EQ(stored(id)->nt_info, "{}");
    // Once stored, closing again changes nothing.
    NoteEditorController& again = open(id);
    const std::string after = stored(id)->nt_mdate.value_or("");
    // The stored form must be stable. If saving kept reformatting its own result, each look at a
    // note would give it a new date and another upload.
    EXPECT_TRUE(again.saveData());
    EXPECT_EQ(stored(id)->nt_mdate, after);
  }
}

// On a full disk the note must not look saved: the editor keeps what was typed and says
// so, nothing is listed or synced, and the next save (with room again) stores it.
TEST_F(NoteEditorControllerTest, AFailedWriteKeepsTheNoteOpenAndUnsaved) {
  seed("note_a", "Shopping", kBody);
  struct Case {
    const char* name;
    std::string id;  // "" for a new note
  };
  const Case cases[] = {{"new note", ""}, {"stored note", "note_a"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    sync->requests.clear();
    const auto listed = notes->getAllNotes();
    // Comparing shared pointers compares addresses, so the later check also fails if the service
    // swapped in a new object with the same text.
    const auto before = c.id.empty() ? nullptr : stored(c.id);
    NoteEditorController& editor = open(c.id);
    editor.titleController().setText("typed title");
    type(editor, "typed body");
    // A success toast goes up first, so the warning found below can come only from the failed
    // save.
    ToastUtil::success("-");
    {
      // The disk counts as full only inside this block, so the second save runs with room again.
      test::FullDisk full;
      EXPECT_FALSE(editor.saveData());
    }
    EXPECT_EQ(ToastUtil::currentKind(), "warn");
    EXPECT_EQ(ToastUtil::currentText(), LanguageService::tr("saveFailed"));
    EXPECT_EQ(editor.titleController().text(), "typed title");
    EXPECT_EQ(editor.contentController().text(), "typed body");
    EXPECT_EQ(notes->getAllNotes(), listed) << "no card for what is not stored";
    if (before) EXPECT_EQ(stored(c.id), before) << "the stored note is the one on the disk";
    EXPECT_TRUE(sync->requests.empty());

    EXPECT_TRUE(editor.saveData()) << "with room again the same text is stored";
    // Taken before the restart, because a new note's id is known only to the editor.
    const std::string id = editor.noteId();
    // The service is removed and opened again so that the note is read from disk and not from
    // memory. The old notes pointer is invalid until it is set again below.
    Registry::instance().remove<CalendarNoteService>(true);
    reopen();
    notes = &Registry::instance().put(std::move(notes_), true);
    notes->initCalendarNoteService();
    ASSERT_TRUE(stored(id));
    EXPECT_EQ(stored(id)->nt_title, "typed title");
    EXPECT_NE(stored(id)->nt_content.value_or("").find("typed body"), std::string::npos);
  }
}

TEST_F(NoteEditorControllerTest, ColoursTitleAndSubAccount) {
  // The note starts in sub-account 7 while 3 is current, so the saved u_id shows which of the two
  // was used.
  seed("note_a", "old", kBody, "{}", /*uid=*/7);
  subs->setCurrentSubAccount(3);
  NoteEditorController& editor = open("note_a");
  editor.toggleBgColor(0xFF112233u, 0xFF445566u);
  editor.titleController().setText("new");
  EXPECT_TRUE(editor.saveData());
  auto note = stored("note_a");
  EXPECT_EQ(note->nt_title, "new");
  // Colours are stored without alpha and with the bytes in reverse order: 0xFF112233 becomes
  // "332211", and 0xFF445566 becomes "665544".
  EXPECT_EQ(note->nt_bgcolor, std::optional<std::string>("332211"));
  EXPECT_EQ(note->nt_info, R"({"bgColor":"332211","textColor":"665544"})");
  EXPECT_EQ(note->info.textColor, "665544");
  EXPECT_EQ(note->u_id, std::optional<std::int64_t>(3)) << "saved into the current sub-account";
  EXPECT_TRUE(note->nt_mtime.value_or(false));
  EXPECT_EQ(note->nt_status, std::optional<std::int64_t>(1));

  // The theme's colours again: no colour and an info without members.
  editor.toggleBgColor(std::nullopt, std::nullopt);
  EXPECT_TRUE(editor.saveData());
  note = stored("note_a");
  EXPECT_FALSE(note->nt_bgcolor);
  EXPECT_EQ(note->nt_info, "{}");
  // One request for each of the two saves.
  EXPECT_EQ(sync->requests.size(), 2u);
}

TEST_F(NoteEditorControllerTest, CompletedLinesSortOnlyWhenAsked) {
  // The completed line comes first, so sorting has to move it below the open one, and without
  // sorting it stays on top.
  const std::string body = "[+]done\nopen\n";
  for (bool sort : {false, true}) {
    SCOPED_TRACE(sort ? "sorted" : "kept");
    config->cellCompleteSort(sort);
    const std::string id = sort ? "note_sorted" : "note_kept";
    seed(id, "t", body);
    NoteEditorController& editor = open(id);
    editor.titleController().setText("changed");
    EXPECT_TRUE(editor.saveData());
    const std::string content = stored(id)->nt_content.value_or("");
    // Unsorted, "done" is found before "open" and both sides are true; sorted, both are false.
    EXPECT_EQ(content.find("done") < content.find("open"), !sort) << content;
  }
}

TEST_F(NoteEditorControllerTest, ReadonlyStoresNothing) {
  seed("note_r", "title", kBody);
  NoteEditorController& editor = open("note_r");
  // The account turns read-only while the editor is open, so the permission has to be checked when
  // something is done and not only on opening.
  makeReadonly();
  editor.titleController().setText("edited title");
  type(editor, "edited body");
  editor.toggleBgColor(0xFF112233u, std::nullopt);
  EXPECT_FALSE(editor.noteColor()) << "colours refuse";
  // Having nothing it may write is not a failure, so the card can still close.
  EXPECT_TRUE(editor.saveData());
  EXPECT_EQ(stored("note_r")->nt_title, "title");
  EXPECT_EQ(stored("note_r")->nt_content, kBody);
  bool opened = false;
  NoteEditorController::Deps deps;
  deps.openHistory = [&](const std::string&, std::function<void(bool)>) { opened = true; };
  // A new editor with the history hook replaces the first one, whose reference is no longer valid
  // from here.
  open("note_r", deps).history();
  EXPECT_FALSE(opened);
  EXPECT_TRUE(sync->requests.empty());
}

TEST_F(NoteEditorControllerTest, OpenNoteSurvivesNotificationsAndSettings) {
  // The stored info has a card colour but no text colour. That lets the merge below tell an edited
  // colour from an untouched one.
  seed("note_m", "Plan", kBody, R"({"bgColor":"0000FF"})");
  seed("note_other", "other", "x");
  NoteEditorController& editor = open("note_m");
  editor.toggleBgColor(0xFF00FF00u, std::nullopt);  // unsaved card colour
  // One line is edited, one is kept and one is new and still without an id, so the merge has to
  // handle all three.
  const std::string typed = "[id:0319080000001][tsp:1710835200]milk and honey\n[id:0319080000002][tsp:1710835200]eggs\nnew line";
  type(editor, typed);
  editor.titleController().setText("Plan B");

  // Another note saved, a settings change: the open note is untouched.
  auto other = stored("note_other");
  other->nt_title = "other 2";
  notes->updateAndSaveNote(other);
  config->cellTextSize(18);
  // The editor's font is three larger than the cell text setting: 18 gives 21.
  EXPECT_EQ(editor.fontSize(), 21);
  EXPECT_EQ(editor.contentController().text(), typed);
  EXPECT_EQ(editor.titleController().text(), "Plan B");
  EXPECT_EQ(editor.noteColor(), std::optional<std::uint32_t>(0xFF00FF00u));

  // This note changed elsewhere: the edited line keeps the edit, the stored new line
  // appears, the edited title and the unsaved colour stay, the untouched text colour follows.
  setNow(2024, 3, 20, 10, 5);
  // The change is made on a copy, so the service keeps its old version until the update hands over
  // the new one.
  auto changed = std::make_shared<NoteTable>(*stored("note_m"));
  changed->nt_title = "Plan from phone";
  // The other device still has the old "milk" line and adds one with an id of its own, so only the
  // id ties "milk" to the edited "milk and honey".
  changed->nt_content = kBody + "\n[id:0320095900777][tsp:1710899990]from phone\n";
  changed->nt_info = R"({"bgColor":"0000FF","textColor":"00FF00"})";
  changed->initInfo();
  notes->updateAndSaveNote(changed);
  const std::string merged = editor.contentController().text();
  EXPECT_NE(merged.find("milk and honey"), std::string::npos) << merged;
  // The old text of the edited line must not come back as a second line beside the edit.
  EXPECT_EQ(merged.find("]milk\n"), std::string::npos) << merged;
  EXPECT_NE(merged.find("from phone"), std::string::npos) << merged;
  EXPECT_NE(merged.find("new line"), std::string::npos) << merged;
  EXPECT_EQ(editor.titleController().text(), "Plan B");
  EXPECT_EQ(editor.noteColor(), std::optional<std::uint32_t>(0xFF00FF00u));
  EXPECT_EQ(editor.noteTextColor(), ZQColors::string2BgColor("00FF00").value());

  // An untouched title follows the store.
  NoteEditorController& fresh = open("note_m");
  // This editor was opened afresh and its title never touched, so there is no edit to protect and
  // the new title replaces the shown one.
  changed = std::make_shared<NoteTable>(*stored("note_m"));
  changed->nt_title = "Plan C";
  notes->updateAndSaveNote(changed);
  EXPECT_EQ(fresh.titleController().text(), "Plan C");
}

TEST_F(NoteEditorControllerTest, TheCaretStaysOnItsLineThroughAMerge) {
  for (const test::MergeCaretCase& c : test::mergeCaretCases()) {
    SCOPED_TRACE(c.name);
    // The note is opened and edited at 10:00 and changed in the store at 10:05, so the incoming
    // version is the later one in each case.
    setNow(2024, 3, 20, 10, 0);
    seed("note_m", "Plan", test::kMergeBase);
    NoteEditorController& editor = open("note_m");
    TextEditingController& field = editor.contentController();
    ASSERT_EQ(field.text(), test::kMergeBase);
    // The case gives the caret as line and column, which are turned into an offset in the text
    // with its line prefixes.
    field.setSelection(TextSelection::collapsed(test::caretOffset(field.text(), c.line, c.column)));
    if (!c.typedBefore.empty()) test::typeAtCaret(field, editor.engine(), c.typedBefore);
    setNow(2024, 3, 20, 10, 5);
    auto changed = std::make_shared<NoteTable>(*stored("note_m"));
    changed->nt_content = c.theirs;
    notes->updateAndSaveNote(changed);
    // The caret is tested by typing: the characters land wherever the merge left it, and the
    // expected lines show on which line that was.
    test::typeAtCaret(field, editor.engine(), test::kTypedAfter);
    EXPECT_EQ(test::visibleLines(field.text()), c.want) << field.text();
  }
}

TEST_F(NoteEditorControllerTest, SaveUsesTheRecordASyncPutInPlace) {
  seed("note_s", "t", kBody);
  NoteEditorController& editor = open("note_s");
  // A sync download replaces the record with one carrying the server id.
  auto fromServer = std::make_shared<NoteTable>(*stored("note_s"));
  fromServer->nt_mid = "srv-1";
  fromServer->nt_stime = 1710900000;
  notes->updateAndSaveNote(fromServer, {.bHistory = true, .bMerge = true, .bUpdate = false});
  // The editor was opened before the record was replaced. Saving has to build on the record now in
  // the service, or the server id would be lost.
  editor.titleController().setText("t2");
  EXPECT_TRUE(editor.saveData());
  EXPECT_EQ(stored("note_s")->nt_mid, std::optional<std::string>("srv-1"));
  EXPECT_EQ(stored("note_s")->nt_title, "t2");
}

// Another device deletes the open note: text typed into it (before or after the deletion
// came) brings the note back when saved; an editor that was only looked at saves nothing
// and leaves it deleted.
TEST_F(NoteEditorControllerTest, TypingIntoANoteDeletedElsewhereKeepsIt) {
  struct Case {
    const char* name;
    bool typeBefore;
    bool typeAfter;
  };
  const Case cases[] = {
      {"typed before the deletion came", true, false},
      {"typed after the deletion came", false, true},
      {"only looked at", false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Stores the note as active again under the same id, undoing the deletion or the edit of the
    // previous case.
    seed("note_g", "Groceries", kBody);
    NoteEditorController& editor = open("note_g");
    // One line more than the stored body, so "butter" in the record proves that the typed text was
    // saved.
    const std::string typed = kBody + "\nbutter";
    if (c.typeBefore) type(editor, typed);
    // The sync stores the other device's deletion.
    auto deleted = std::make_shared<NoteTable>(*stored("note_g"));
    deleted->nt_status = RecordStamp::kStatusDeleted;
    deleted->nt_stime = 1710900000;
    notes->updateAndSaveNote(deleted, {.bHistory = true, .bMerge = true, .bUpdate = true});
    ASSERT_EQ(stored("note_g")->nt_status, RecordStamp::kStatusDeleted);
    if (c.typeAfter) type(editor, typed);

    // Saving succeeds in all three cases, also when there is nothing to store and the note stays
    // deleted.
    EXPECT_TRUE(editor.saveData());
    const auto note = stored("note_g");
    const bool typedAny = c.typeBefore || c.typeAfter;
    EXPECT_EQ(note->nt_status, typedAny ? RecordStamp::kStatusActive : RecordStamp::kStatusDeleted);
    const auto listed = notes->getAllNotes();
    // The list must hold the note once when it was revived and not at all when it stayed deleted.
    EXPECT_EQ(std::count_if(listed.begin(), listed.end(), [](const auto& n) { return n->nt_unique_id == "note_g"; }),
              typedAny ? 1 : 0);
    if (typedAny) {
      EXPECT_NE(note->nt_content.value_or("").find("butter"), std::string::npos);
      EXPECT_TRUE(note->nt_mtime.value_or(false));
      EXPECT_EQ(note->nt_stime, 1710900000) << "uploaded as made from the deletion it outlives";
    }
    // Closes the editor before the next case stores the same id, so it cannot react to that
    // record.
    Registry::instance().remove<NoteEditorController>(true);
  }
}

TEST_F(NoteEditorControllerTest, HistorySavesFirstAndARestoreIsNotMerged) {
  seed("note_h", "t", kBody);
  std::string openedFor;
  std::function<void(bool)> closed;
  NoteEditorController::Deps deps;
  // Stands in for the history page: it notes the id and keeps the callback, which the test calls
  // later as if the page had been closed.
  deps.openHistory = [&](const std::string& id, std::function<void(bool)> done) {
    openedFor = id;
    closed = std::move(done);
  };
  NoteEditorController& editor = open("note_h", deps);
  type(editor, "[id:0319080000001][tsp:1710835200]milk\n[id:0319080000002][tsp:1710835200]eggs\ntyped");
  editor.history();
  EXPECT_EQ(openedFor, "note_h");
  // The text typed just before has to be in the store by the time the history opens, or the
  // history would lack the latest version.
  EXPECT_NE(stored("note_h")->nt_content.value_or("").find("typed"), std::string::npos) << "saved before";

  // The history restores the first version (its lines are older than the open ones).
  setNow(2024, 3, 20, 10, 1);
  auto restored = std::make_shared<NoteTable>(*stored("note_h"));
  // The restored line shares no id with the open ones. A merge could therefore keep milk, eggs and
  // the typed line beside it, while a restore has to replace them all.
  restored->nt_content = "[id:0319070000001][tsp:1710831600]first version";
  restored->nt_title = "first";
  notes->updateAndSaveNote(restored);
  // Passing true reports that a version was restored, and the editor then shows the stored text
  // and title as they are.
  closed(true);
  EXPECT_EQ(editor.contentController().text(), "[id:0319070000001][tsp:1710831600]first version");
  EXPECT_EQ(editor.titleController().text(), "first");
  const auto mdate = stored("note_h")->nt_mdate;
  EXPECT_TRUE(editor.saveData());
  EXPECT_EQ(stored("note_h")->nt_content, "[id:0319070000001][tsp:1710831600]first version");
  EXPECT_EQ(stored("note_h")->nt_mdate, mdate) << "closing after the restore writes nothing";
}

TEST_F(NoteEditorControllerTest, QuittingSavesTheOpenNote) {
  NoteEditorController& editor = open();
  editor.titleController().setText("written before quitting");
  // Called without an editor, as on quitting, so the function has to find the open one by itself.
  NoteEditorController::saveOpenEditor();
  // Stops the test if nothing was saved, since the next line reads the first element.
  ASSERT_EQ(notes->getAllNotes().size(), 1u);
  EXPECT_EQ(notes->getAllNotes()[0]->nt_title, "written before quitting");
}

}  // namespace
}  // namespace moravin
