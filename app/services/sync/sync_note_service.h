// The notes' part of a sync run. Notes are matched by the client's id and fetched by the
// server's; downloads come first, page by page, merged into locally modified notes by
// the note service, then the upload list goes up page by page. A confirmation writes
// the server's id and time and the note's history without notifying the notes tab, and
// clears the modified flag only when the note still is what was sent; a note saved again
// since keeps it, made from what was sent (SyncedBase::confirm). What a page sends is
// kept with its notes, with an id per note, until its answer comes; when it never does,
// the next run asks the service first, as the day items do. Permanent service; UI
// thread only.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "framework/controller.h"
#include "framework/registry.h"
#include "services/calendar/usermodel/note_table.h"
#include "services/sync/note_download.h"
#include "services/sync/sync_engine.h"
#include "storage/hive_db/record_box.h"

namespace moravin {

class CalendarNoteService;

class SyncNoteService final : public Controller, public SyncNoteEngine, public Registered<SyncNoteService> {
 public:
  static constexpr const char* kTimestampKey = "last_sync_note_timestamp";

  // `notes` outlives the service.
  explicit SyncNoteService(CalendarNoteService& notes);

  void startSync(std::optional<std::int64_t> timestamp, const SyncIndex::NoteIndexResp& part) override;

  [[nodiscard]] std::int64_t lastSyncNoteTs() const { return lastSyncTs(); }

  // The note as an upload sends it: the JSON text of its record, members in wire order.
  [[nodiscard]] static std::string uploadText(const NoteTable& note);

 private:
  // Fixes what goes up and what comes down, once each unanswered upload is settled, then
  // asks for the bases the download is about to need.
  void diffIndex(const std::vector<SyncIndex::NoteIndex>& rows);
  // Asks for the bases the download is about to need, then downloads.
  void askBases();
  void downloadPage(std::size_t page);
  // Reads a download reply (off the UI thread: uses nothing but its input).
  [[nodiscard]] static ReadPage<NoteDownload> readDownload(Json payload);
  void uploadPage(std::size_t page);
  void applyUpload(std::size_t page, std::map<std::string, std::string> sent, const Json& payload);
  // A row of an upload's reply (or of a receipt): the note, its server id and the server
  // time confirmed.
  struct UploadRow {
    std::string key;  // c_id
    std::optional<std::string> sid;
    std::optional<std::int64_t> time;
  };
  [[nodiscard]] static std::optional<UploadRow> readUploadRow(const Json& row, std::string* error);
  // The note's upload of `sentText` is stored, as `row` says.
  void confirmUpload(const UploadRow& row, const std::string& sentText);
  // The note an upload text sends (nullptr when unreadable).
  [[nodiscard]] static std::shared_ptr<NoteTable> sentRecord(const std::string& text);

  CalendarNoteService& notes_;
  std::vector<std::string> uploadList_;    // unique ids
  std::vector<std::string> downloadList_;  // server ids
  // Of downloadList_, the notes flagged here without the base their edit was made from:
  // unique id, server id, and the server time of the version asked for.
  struct Asking {
    std::string id;
    std::string sid;
    std::int64_t time;
  };
  std::vector<Asking> asking_;
  // The notes left out of this run for want of the service's word on their last upload.
  std::set<std::string> waiting_;
  RecordPort<std::string, NoteTable> port_;
  RecordBox<NoteTable>::Entries staged_;  // the download page being taken in
  PageKeys<std::string> pageKeys_;        // the server ids it asked for and brought
};

}  // namespace moravin
