// The history of a note, on the version-history page: the note's kept versions in their
// card colours, restored or deleted after a confirmation. UI thread.
#pragma once

#include <functional>
#include <string>

#include "modules/history/pages/history_page_of.h"
#include "modules/note/controllers/note_history_controller.h"

namespace moravin {

class NoteHistoryPage final : public HistoryPageOf<NoteHistoryController> {
 public:
  static constexpr int kWidth = 380;   // times scaleFactor
  static constexpr int kHeight = 580;  // times scaleFactor

  // `close` closes the page with its result (true after a restore).
  NoteHistoryPage(const std::string& uniqueId, std::function<void(bool)> close);

 protected:
  [[nodiscard]] VersionView version(std::size_t index) const override;
  bool recover(std::size_t index) override;
};

}  // namespace moravin
