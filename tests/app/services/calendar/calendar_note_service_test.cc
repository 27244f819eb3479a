/*
 * Takes notes through creation, edits, deletion, merging with downloads and reloading, and checks
 * both what the service returns and what its box holds. A save with a new nt_mdate adds a version
 * to the JSON history kept inside the note, and the helpers read that history back as dates.
 * nt_mtime is a flag for changes still to be uploaded, and it decides whether a download is merged
 * or simply taken over. Several tests call reopen() and then initCalendarNoteService(), so that
 * what they check comes from disk and not from memory.
 */
#include "services/calendar/calendar_note_service.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "data_services_fixture.h"
#include "services/calendar/usermodel/json_fields.h"

namespace moravin::test {
namespace {

using Json = nlohmann::ordered_json;

// Versions are stored newest first, so the front is the latest save and the back the oldest one
// kept.
std::vector<std::string> historyDates(const NoteTable& note) {
  std::vector<std::string> dates;
  const Json history = JsonFields::parse(note.nt_history.value_or("")).value_or(Json());
  for (const auto& version : history["history"]) dates.push_back(version["nt_mdate"]);
  return dates;
}

// The number is the minute within one hour, so it must lie between 0 and 59: mdate(7) gives 08:07.
std::string mdate(int n) { return "2024-03-01T08:" + std::string(n < 10 ? "0" : "") + std::to_string(n) + ":00.000000Z"; }

std::vector<std::string> titles(const std::vector<std::shared_ptr<NoteTable>>& notes) {
  std::vector<std::string> out;
  for (const auto& n : notes) out.push_back(n->nt_title.value_or(""));
  return out;
}

using CalendarNoteServiceTest = DataServicesTest;

TEST_F(CalendarNoteServiceTest, NoteMadeSignedOutIsClaimedByTheNextSignedInLoad) {
  setNow(2024, 3, 12, 9, 5, 7, 42);
  const auto note = notes_->createNewNote(std::nullopt, "line", R"({"bgColor":"FFFFFF","textColor":"000000"})", "Title");
  // The clock has not moved since the first note, so the same millisecond would give the same id.
  // The service goes on to the next one, 043 after 042.
  const auto twin = notes_->createNewNote("00FF00", "other", "", "Same millisecond");
  EXPECT_EQ(note->nt_unique_id, "note_20240312-090507-042");
  EXPECT_EQ(twin->nt_unique_id, "note_20240312-090507-043");  // not a replacement of the first
  EXPECT_EQ(note->u_id, 0);
  EXPECT_FALSE(note->u_mid);
  EXPECT_EQ(note->nt_status, 1);
  EXPECT_EQ(note->nt_type, 1);
  EXPECT_EQ(note->nt_mtime, true);
  // The id carries local time and the creation date UTC, eight hours earlier: 09:05:07 becomes
  // 01:05:07.
  EXPECT_EQ(note->nt_cdate, "2024-03-12T01:05:07.042000Z");
  // A colour given in the JSON text stays out of this field. Only the first argument, used for the
  // second note, fills it.
  EXPECT_FALSE(note->nt_bgcolor);
  EXPECT_EQ(twin->nt_bgcolor, "00FF00");
  EXPECT_EQ(historyDates(*note), std::vector<std::string>{"2024-03-12T01:05:07.042000Z"});

  auto foreign = std::make_shared<NoteTable>(*twin);
  foreign->nt_unique_id = "note_foreign";
  foreign->u_mid = "u2";
  // Written straight into the box, past the service, so that it keeps its other owner and must not
  // appear after the sign-in.
  ASSERT_TRUE(HiveDb::noteTable()->put("note_foreign", foreign).isOk());
  account_.signIn("u1");
  reopen();
  notes_->initCalendarNoteService();
  EXPECT_EQ(titles(notes_->getAllNotes()), (std::vector<std::string>{"Title", "Same millisecond"}));
  // A second reopening shows that the claim was written to disk and not just made in memory.
  reopen();
  EXPECT_EQ(HiveDb::noteTable()->get(*note->nt_unique_id)->u_mid, "u1");
  EXPECT_EQ(HiveDb::noteTable()->get(*note->nt_unique_id)->info.bgColor, "FFFFFF");
}

TEST_F(CalendarNoteServiceTest, HistoryKeepsTwentyVersionsAndDeleteAddsNoneWithoutANewTime) {
  auto note = notes_->createNewNote(std::nullopt, "v0", "", "T");
  // The creation and 21 saves make 22 versions. The limit of 20 drops the two oldest, the creation
  // and minute 1, so minute 2 is the last one left.
  for (int n = 1; n <= 21; ++n) {
    note->nt_content = "v" + std::to_string(n);
    note->nt_mdate = mdate(n);
    notes_->updateAndSaveNote(note);
  }
  auto dates = historyDates(*note);
  ASSERT_EQ(dates.size(), 20u);
  EXPECT_EQ(dates.front(), mdate(21));
  EXPECT_EQ(dates.back(), mdate(2));

  EXPECT_TRUE(notes_->deleteNote(note));
  // Deleting leaves nt_mdate as it was, so the save adds no version.
  EXPECT_EQ(historyDates(*note), dates);
  // The record stays in the box with status 2, which lets the deletion still be uploaded.
  EXPECT_EQ(HiveDb::noteTable()->get(*note->nt_unique_id)->nt_status, 2);
  EXPECT_TRUE(notes_->getAllNotes().empty());
  EXPECT_EQ(notes_->getAllNotes({.includeDeleted = true}).size(), 1u);
  EXPECT_TRUE(notes_->isUnsyncDataExist());
}

// A note's text of at least `bytes`, in lines of words.
std::string longText(std::size_t bytes, const std::string& word) {
  // Grows by whole lines, so the result can exceed the wanted size by less than one line.
  std::string text;
  while (text.size() < bytes) text += "a line of a long note about " + word + " and more\n";
  return text;
}

// Every save writes the note with its whole history, and the upload's reply saves it once
// more: a long note edited a few times must not fill its box with copies of itself.
TEST_F(CalendarNoteServiceTest, ALongNoteEditedAgainAndAgainKeepsItsBoxSmall) {
  const std::string text = longText(1'100'000, "everything");
  auto note = notes_->createNewNote(std::nullopt, text, "", "Long");
  ASSERT_NE(note, nullptr);
  const std::string path = HiveDb::noteTable()->box().file().dataPath();
  std::uintmax_t largest = std::filesystem::file_size(path);
  for (int n = 1; n <= 8; ++n) {
    // A one-word edit, as the editor saves it...
    auto edited = std::make_shared<NoteTable>(*note);
    edited->nt_content = text + "word" + std::to_string(n);
    edited->nt_mdate = mdate(n);
    edited->nt_mtime = true;
    ASSERT_TRUE(notes_->updateAndSaveNote(edited));
    // The size is taken after each save because the peak counts: a box that swells and is then
    // compacted would look small at the end.
    largest = std::max(largest, std::filesystem::file_size(path));
    // ...and as the upload's reply saves it again.
    edited->nt_stime = n;
    edited->nt_mtime = false;
    // The reply changes the server time and the flag but not nt_mdate, so the text is written
    // again without being a new version.
    ASSERT_TRUE(notes_->updateAndSaveNote(edited, {.bUpdate = false}));
    largest = std::max(largest, std::filesystem::file_size(path));
    note = edited;
  }
  // The eight rounds save 16 times. If each save left its 1.1 MB of text in the file, that would
  // be 17.6 MB even without any history, against a limit of about 6.6 MB.
  EXPECT_LE(largest, 6 * text.size()) << "the box grew to " << largest << " bytes for a note of " << text.size();
  EXPECT_EQ(historyDates(*note).front(), mdate(8)) << "the saved version is not in the history";

  // Keeping the box small must not cost the last save, so the note is read again from disk.
  reopen();
  notes_->initCalendarNoteService();
  const auto stored = notes_->getNoteByUniqueId(*note->nt_unique_id);
  ASSERT_NE(stored, nullptr);
  EXPECT_EQ(stored->nt_content, text + "word8");
  EXPECT_EQ(historyDates(*stored).front(), mdate(8));
}

// Versions beyond the history's size go oldest first; the newest stays even when it alone
// is larger.
TEST_F(CalendarNoteServiceTest, HistoryOfALongNoteDropsItsOldestVersionsFirst) {
  // At two fifths of the limit, two versions fit and a third would bring the history to six
  // fifths. Hence just minutes 5 and 4 are left below.
  const std::string text = longText(CalendarNoteService::kMaxHistoryBytes * 2 / 5, "plans");
  auto note = notes_->createNewNote(std::nullopt, text, "", "Medium");
  for (int n = 1; n <= 5; ++n) {
    note->nt_content = text + std::to_string(n);
    note->nt_mdate = mdate(n);
    ASSERT_TRUE(notes_->updateAndSaveNote(note));
  }
  EXPECT_EQ(historyDates(*note), (std::vector<std::string>{mdate(5), mdate(4)}));
  EXPECT_LE(note->nt_history->size(), CalendarNoteService::kMaxHistoryBytes);

  // This text alone reaches the limit, so the history cannot fit. The older versions go, but the
  // version just saved is kept.
  note->nt_content = longText(CalendarNoteService::kMaxHistoryBytes, "everything");
  note->nt_mdate = mdate(6);
  ASSERT_TRUE(notes_->updateAndSaveNote(note));
  EXPECT_EQ(historyDates(*note), std::vector<std::string>{mdate(6)});
}

TEST_F(CalendarNoteServiceTest, ListsSortLastModifiedFirstAndFilterBySubAccount) {
  auto make = [this](const char* title, int minute, std::int64_t uid) {
    auto note = std::make_shared<NoteTable>();
    note->nt_unique_id = std::string("note_") + title;
    note->nt_title = title;
    note->nt_status = 1;
    note->nt_mdate = mdate(minute);
    note->u_id = uid;
    notes_->updateAndSaveNote(note);
    return note;
  };
  make("early", 1, 0);
  make("late", 30, 0);
  make("middle", 10, 3);
  auto undated = make("undated", 0, 0);
  // Changed after saving and not saved again: the service's list holds this same object. Its saved
  // time, minute 0, would otherwise sort it last.
  undated->nt_mdate.reset();  // with no server time either it counts as now
  undated->nt_stime.reset();
  // Without sorting the times play no part: the note of minute 30 comes before that of minute 10.
  EXPECT_EQ(titles(notes_->getAllNotes()), (std::vector<std::string>{"early", "late", "middle", "undated"}));
  EXPECT_EQ(titles(notes_->getAllNotes({.sort = true})),
            (std::vector<std::string>{"undated", "late", "middle", "early"}));
  account_.current = 3;
  EXPECT_EQ(titles(notes_->getAllNotes({.onlySubAccount = true})), std::vector<std::string>{"middle"});
}

TEST_F(CalendarNoteServiceTest, DownloadsMergeIntoALocallyModifiedNoteOnly) {
  for (const bool storedModified : {true, false}) {
    SCOPED_TRACE(storedModified ? "modified" : "synced");
    auto stored = notes_->createNewNote(std::nullopt, "a\nb", "", "T");
    // The flag is set on the object the service already holds, so it applies to the next download
    // without another save.
    stored->nt_mtime = storedModified;
    auto download = std::make_shared<NoteTable>(*stored);
    download->nt_content = "b\nc";
    download->nt_mtime = false;
    notes_->updateAndSaveNotes({download});
    const auto saved = notes_->getNoteByUniqueId(*stored->nt_unique_id);
    const std::string content = saved->nt_content.value_or("");
    // Only the local note has the line "a". It survives when the local change is merged, and is
    // gone when a synced note takes over the download.
    EXPECT_EQ(content.find("a") != std::string::npos, storedModified);
    EXPECT_NE(content.find("c"), std::string::npos);
    // The merged note still holds a line the server lacks: it stays to be uploaded.
    EXPECT_EQ(saved->nt_mtime, storedModified);
    setNow(2024, 3, 20, 11);  // the next note gets another id
  }
}

// A version restored here while another device added a line: the download is merged
// against the note as last synced (kept on disk with the unsent restore), so the lines the
// restore removed stay removed and the other device's line is kept.
TEST_F(CalendarNoteServiceTest, ADownloadKeepsTheRemovalsOfARestoreNotYetSent) {
  auto created = notes_->createNewNote(std::nullopt, "alpha\nbeta\ngamma", "", "T");
  const std::string id = *created->nt_unique_id;
  auto synced = std::make_shared<NoteTable>(*created);
  synced->nt_mtime = false;
  synced->nt_stime = 1700000000;
  ASSERT_TRUE(notes_->updateAndSaveNote(synced));
  // The change is made on a copy, so the note as last synced is still intact when the restore is
  // saved.
  auto restored = std::make_shared<NoteTable>(*notes_->getNoteByUniqueId(id));
  restored->nt_content = "alpha";
  restored->nt_mtime = true;
  ASSERT_TRUE(notes_->updateAndSaveNote(restored));
  // The restart drops what is in memory, so the merge below needs the last synced text from disk.
  reopen();
  notes_->initCalendarNoteService();

  auto download = std::make_shared<NoteTable>(*synced);
  download->nt_content = "alpha\nbeta\ngamma\ndelta";
  download->nt_stime = 1700000100;
  notes_->updateAndSaveNotes({download});
  const auto saved = notes_->getNoteByUniqueId(id);
  // Against the synced text, the restore removed beta and gamma and the download added delta.
  // Comparing only the two current texts would bring beta and gamma back as if they were new.
  EXPECT_EQ(saved->nt_content, "alpha\ndelta");
  EXPECT_EQ(saved->nt_mtime, true);  // the removals still have to go up
}

TEST_F(CalendarNoteServiceTest, MergedDownloadPutsCompletedLinesLast) {
  auto stored = notes_->createNewNote(std::nullopt, "open\nnew", "", "T");
  auto download = std::make_shared<NoteTable>(*stored);
  download->nt_content = "[+]done\nopen";
  download->nt_mtime = false;
  notes_->updateAndSaveNotes({download});
  const std::string content = notes_->getNoteByUniqueId(*stored->nt_unique_id)->nt_content.value_or("");
  // The completed line has 7 characters, so it must be the very end of the text, although the
  // download had it first.
  EXPECT_EQ(content.rfind("[+]done"), content.size() - 7) << content;
  EXPECT_NE(content.find("new"), std::string::npos) << content;
}

TEST_F(CalendarNoteServiceTest, ManualViewsRebuildOnSingleSavesOnly) {
  int plain = 0;
  int manual = 0;
  notes_->signalUpdate().connect([&plain] { ++plain; });
  notes_->signalManualUpdate().connect([&manual] { ++manual; });
  auto note = notes_->createNewNote(std::nullopt, "x", "", "T");
  // Creating a note is itself a single save, so both signals have fired once.
  EXPECT_EQ(plain, 1);
  EXPECT_EQ(manual, 1);
  notes_->updateAndSaveNotes({note});
  EXPECT_EQ(plain, 2);
  // A save through the list form tells only the plain listeners, even when it holds a single note.
  EXPECT_EQ(manual, 1);
  auto unnamed = std::make_shared<NoteTable>();
  notes_->updateAndSaveNote(unnamed);  // no unique id: nothing written, nobody told
  EXPECT_EQ(plain, 2);
  EXPECT_EQ(HiveDb::noteTable()->length(), 1u);
}

}  // namespace
}  // namespace moravin::test
