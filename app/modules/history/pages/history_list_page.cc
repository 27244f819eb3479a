/*
 * Resolves the id of the day item to show, starts the load, and maps a card's index to an entry of
 * the controller's merged list when drawing or restoring it.
 */
#include "modules/history/pages/history_list_page.h"

#include "framework/ui/navigator.h"

namespace moravin {

HistoryListPage::HistoryListPage(std::string uniqueId, std::function<void()> onRecover, std::function<void(bool)> close)
    : HistoryPageOf("history-list-page", std::move(close)), onRecover_(std::move(onRecover)) {
  if (uniqueId.empty()) {
    if (Navigator* nav = Navigator::root()) {
      const auto found = nav->parameters().find("uniqueId");
      if (found != nav->parameters().end()) uniqueId = found->second;
    }
  }
  load(uniqueId);
}

HistoryPageBase::VersionView HistoryListPage::version(std::size_t index) const {
  const ItemTable& v = *controller_->versions()[index];
  return {v.it_content.value_or(""), v.it_bgcolor.value_or(""), std::nullopt, v.modifyTime()};
}

bool HistoryListPage::recover(std::size_t index) {
  // Copying the shared pointer keeps the version alive even if restoring it makes the controller
  // replace its list.
  const auto version = controller_->versions()[index];
  if (!controller_->recoverHistory(*version)) return false;
  if (onRecover_) onRecover_();
  return true;
}

}  // namespace moravin
