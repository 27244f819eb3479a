#include "modules/note/pages/note_history_page.h"

#include "framework/registry.h"
#include "modules/note/controllers/note_history_controller.h"
#include "res/theme/zq_colors.h"

namespace moravin {

NoteHistoryPage::NoteHistoryPage(std::string uniqueId, std::function<void(bool)> close)
    : HistoryPageBase(std::move(close)) {
  set_name("note-history-page");
  Registry::instance().remove<NoteHistoryController>(true);
  controller_ = &Registry::instance().put(std::make_unique<NoteHistoryController>());
  attach(*controller_);
  controller_->parseParams(uniqueId);
}

NoteHistoryPage::~NoteHistoryPage() {
  if (controller_ != nullptr && Registry::instance().find<NoteHistoryController>() == controller_) {
    Registry::instance().remove<NoteHistoryController>(true);
  }
}

ApiCallStatus NoteHistoryPage::status() const { return controller_->status(); }

std::size_t NoteHistoryPage::versionCount() const { return controller_->versions().size(); }

HistoryPageBase::VersionView NoteHistoryPage::version(std::size_t index) const {
  const NoteTable& v = *controller_->versions()[index];
  std::optional<Color> text;
  if (!v.info.textColor.empty()) text = ZQColors::string2BgColor(v.info.textColor);
  return {v.nt_content.value_or(""), v.nt_bgcolor.value_or(""), text, v.modifyTime()};
}

bool NoteHistoryPage::recover(std::size_t index) {
  const auto version = controller_->versions()[index];
  return controller_->recoverHistory(*version);
}

void NoteHistoryPage::deleteHistory(std::function<void(bool)> done) { controller_->deleteHistory(std::move(done)); }

}  // namespace moravin
