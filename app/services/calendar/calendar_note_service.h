// Owns the loaded notes of the signed-in owner (or of nobody when signed out): creates,
// saves with merge and a local version history, soft-deletes and lists them, and notifies
// its views; a single save also rebuilds the views that asked for "manual" updates. The
// notes are shared with the box's index. Permanent service; UI thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <sigc++/signal.h>

#include "framework/controller.h"
#include "framework/registry.h"
#include "services/calendar/calendar_account.h"
#include "services/calendar/calendar_data_context.h"
#include "services/calendar/insertion_map.h"
#include "services/calendar/usermodel/note_table.h"
#include "storage/hive_db/record_box.h"
#include "utils/date_util/clock.h"

namespace moravin {

struct NoteSaveOptions {
  bool bHistory = true;  // add the saved version to the local history
  bool bMerge = false;   // merge the text into a locally modified stored copy (which
                         // stays modified when the merge differs from the text)
  bool bUpdate = true;   // notify the views (and the "manual" ones)
};

struct NoteListOptions {
  bool includeDeleted = false;
  bool onlySubAccount = false;  // only the current sub-account's notes
  bool sort = false;            // last modified first
};

class CalendarNoteService final : public Controller, public Registered<CalendarNoteService> {
 public:
  using NoteMap = InsertionMap<std::shared_ptr<NoteTable>>;

  static constexpr std::size_t kMaxHistory = 20;  // versions kept, newest first
  // The versions kept are also cut to this many bytes of history text, the oldest going
  // first; the newest is always kept. Every save writes the note with its whole history,
  // so twenty full versions of a long note made each save twenty times its size.
  static constexpr std::size_t kMaxHistoryBytes = 256 * 1024;
  // Later milliseconds tried for a new unique id that is taken already (see the events).
  static constexpr int kMaxIdAttempts = 100'000;

  using SaveOptions = NoteSaveOptions;
  using ListOptions = NoteListOptions;

  // `box`, `account`, `context` and `clock` outlive the service.
  CalendarNoteService(RecordBox<NoteTable>& box, const CalendarAccount& account, const CalendarDataContext& context,
                      const Clock& clock);

  // Clears the map, loads the box (claiming ownerless notes when signed in), notifies.
  void initCalendarNoteService();
  // Sign-out: clears the map and notifies; the box stays.
  void uninitCalendarNoteService();

  [[nodiscard]] std::shared_ptr<NoteTable> getNoteByUniqueId(std::string_view uniqueId) const;
  [[nodiscard]] std::vector<std::shared_ptr<NoteTable>> getAllNotes(ListOptions options = {}) const;

  // Builds, saves and returns a new active note; `bgColor` none for the default colour.
  // Nullptr when the box did not take it (nothing is kept).
  std::shared_ptr<NoteTable> createNewNote(const std::optional<std::string>& bgColor, const std::string& content,
                                           const std::string& info, const std::string& title);

  // Merge, history, box, map, notify. The caller sets nt_mdate and nt_mtime. Nothing
  // happens for an empty unique id (false). False when the box did not take the note:
  // the map then holds what it held before and nobody is notified.
  bool updateAndSaveNote(const std::shared_ptr<NoteTable>& note, SaveOptions options = {});
  // Saves each with merge and without notifying, then notifies once (not the "manual" views).
  void updateAndSaveNotes(const std::vector<std::shared_ptr<NoteTable>>& notes);
  // The same spread over several main-loop turns (a download without an owner takes the
  // signed-in account's): stageDownloaded takes one downloaded
  // note into the map (merge, history) and adds its box entry to `staged`, writing and
  // notifying nothing; saveStaged writes the staged entries the map still holds in one
  // box write (a download whose note was saved here meanwhile, modified, is merged into
  // that save first), empties `staged` and notifies once (not the "manual" views). With `done`
  // the write runs on the box's writer thread and `done` hears when it is on the disk.
  void stageDownloaded(const std::shared_ptr<NoteTable>& note, RecordBox<NoteTable>::Entries& staged);
  void saveStaged(RecordBox<NoteTable>::Entries& staged, HiveBox::WriteDone done = nullptr);
  // The history text the note gets when saved now: {"history": [versions]}, newest first,
  // at most kMaxHistory of them in at most kMaxHistoryBytes (but always the newest).
  [[nodiscard]] std::string updateNoteLocalHistory(const NoteTable& note) const;
  // Soft delete: status 2, modified, saved with history. False when the box did not take
  // it: the note is then as it was.
  bool deleteNote(const std::shared_ptr<NoteTable>& note);

  // Some loaded note (any status) is modified since its upload.
  [[nodiscard]] bool isUnsyncDataExist() const;

  // Views registered under the tag "manual": rebuilt on single saves only.
  [[nodiscard]] sigc::signal<void()>& signalManualUpdate() { return signalManualUpdate_; }

  [[nodiscard]] const NoteMap& mapNote() const { return mapNote_; }

  // Gathers this service's box writes into one write until the batch ends, for a caller
  // saving many notes in one go.
  [[nodiscard]] RecordBox<NoteTable>::Batch writeBatch() { return box_.batch(); }

 private:
  void _loadAllNotesFromDb();
  [[nodiscard]] std::string newUniqueId() const;
  // A save up to the box write: merge, history, map.
  void stage(const std::shared_ptr<NoteTable>& note, SaveOptions options);
  // Takes `download` in over `local`, a copy modified here: the lines of both, the rest
  // of `local`; flagged when it differs from what the server holds.
  void mergeLocalEdit(const NoteTable& local, NoteTable& download) const;
  // Keeps `note.nt_synced` as what its unsent edit was made from; `stored` is the copy it
  // replaces (nullptr: none).
  static void keepSynced(const NoteTable* stored, NoteTable& note);

  RecordBox<NoteTable>& box_;
  const CalendarAccount& account_;
  const CalendarDataContext& context_;
  const Clock& clock_;
  NoteMap mapNote_;
  sigc::signal<void()> signalManualUpdate_;
};

}  // namespace moravin
