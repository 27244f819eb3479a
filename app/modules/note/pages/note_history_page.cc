/*
 * Turns the controller's versions into the views the shared history page shows, and hands a chosen
 * one back to the controller to restore.
 */
#include "modules/note/pages/note_history_page.h"

#include "res/theme/zq_colors.h"

namespace moravin {

NoteHistoryPage::NoteHistoryPage(const std::string& uniqueId, std::function<void(bool)> close)
    : HistoryPageOf("note-history-page", std::move(close)) {
  load(uniqueId);
}

HistoryPageBase::VersionView NoteHistoryPage::version(std::size_t index) const {
  const NoteTable& v = *controller_->versions()[index];
  std::optional<Color> text;
  if (!v.info.textColor.empty()) text = ZQColors::string2BgColor(v.info.textColor);
  return {v.nt_content.value_or(""), v.nt_bgcolor.value_or(""), text, v.modifyTime()};
}

bool NoteHistoryPage::recover(std::size_t index) {
  // The shared_ptr is copied, so the version stays alive even if the restore changes the list.
  const auto version = controller_->versions()[index];
  return controller_->recoverHistory(*version);
}

}  // namespace moravin
