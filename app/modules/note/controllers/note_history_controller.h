// The earlier versions of one note: every version kept in the note's local history merged
// with those the cloud keeps for its server id, newest first; restoring one into the live
// note; deleting the whole history. Without a server id, signed out, or when the download
// fails, the local versions alone are listed. The local history is emptied once the server
// confirmed its deletion (without a server id or signed out: at once). A reply that comes
// after the page closed changes nothing. One instance while its page lives. No GTK; UI
// thread.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "framework/controller.h"
#include "framework/registry.h"
#include "framework/rx.h"
#include "net/http/api_call_status.h"
#include "services/calendar/usermodel/note_table.h"

namespace moravin {

class NoteHistoryController final : public Controller, public Registered<NoteHistoryController> {
 public:
  using Versions = std::vector<std::shared_ptr<NoteTable>>;
  using OnError = std::function<void(long long result, long long errorid, std::string desc)>;

  NoteHistoryController() = default;

  // Finds the note of `uniqueId` and its local versions, then fetches the server's.
  void parseParams(const std::string& uniqueId);
  void getHistory();
  // Writes the version's title, body, colours and type into the note (its status stays)
  // and asks for a note sync. False when there is no note or the write failed (the
  // warning was shown).
  bool recoverHistory(const NoteTable& version);
  // Deletes the history; `done(true)` once it is gone, `done(false)` when the server
  // refused (the error toast was shown and the local history kept) or the local history
  // could not be written empty (the save warning was shown).
  void deleteHistory(std::function<void(bool)> done);

  [[nodiscard]] const Versions& versions() const { return versions_; }
  [[nodiscard]] const Versions& localVersions() const { return localVersions_; }
  [[nodiscard]] const std::shared_ptr<NoteTable>& note() const { return note_; }
  Rx<ApiCallStatus> status{ApiCallStatus::holding};

  [[nodiscard]] static Versions merge(const Versions& server, const Versions& local);

 private:
  [[nodiscard]] bool askServer() const;
  // Writes the note with an empty local history; false when the write failed.
  bool emptyLocal();
  // After the server's part: empties the local history and tells `done` how it went.
  void finishDeletion(const std::function<void(bool)>& done);

  Versions versions_;
  Versions localVersions_;
  std::shared_ptr<NoteTable> note_;
};

}  // namespace moravin
