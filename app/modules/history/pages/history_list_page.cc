#include "modules/history/pages/history_list_page.h"

#include "framework/registry.h"
#include "framework/ui/navigator.h"
#include "modules/history/controllers/history_list_controller.h"

namespace moravin {

HistoryListPage::HistoryListPage(std::string uniqueId, std::function<void()> onRecover, std::function<void(bool)> close)
    : HistoryPageBase(std::move(close)), onRecover_(std::move(onRecover)) {
  set_name("history-list-page");
  auto& registry = Registry::instance();
  controller_ = registry.find<HistoryListController>();
  if (controller_ == nullptr) controller_ = &registry.put(std::make_unique<HistoryListController>());
  if (uniqueId.empty()) {
    if (Navigator* nav = Navigator::root()) {
      const auto found = nav->parameters().find("uniqueId");
      if (found != nav->parameters().end()) uniqueId = found->second;
    }
  }
  attach(*controller_);
  controller_->parseParams(uniqueId);
}

HistoryListPage::~HistoryListPage() {
  if (controller_ != nullptr && Registry::instance().find<HistoryListController>() == controller_) {
    Registry::instance().remove<HistoryListController>(true);
  }
}

ApiCallStatus HistoryListPage::status() const { return controller_->status(); }

std::size_t HistoryListPage::versionCount() const { return controller_->versions().size(); }

HistoryPageBase::VersionView HistoryListPage::version(std::size_t index) const {
  const ItemTable& v = *controller_->versions()[index];
  return {v.it_content.value_or(""), v.it_bgcolor.value_or(""), std::nullopt, v.modifyTime()};
}

bool HistoryListPage::recover(std::size_t index) {
  const auto version = controller_->versions()[index];
  if (!controller_->recoverHistory(*version)) return false;
  if (onRecover_) onRecover_();
  return true;
}

void HistoryListPage::deleteHistory(std::function<void(bool)> done) { controller_->deleteHistory(std::move(done)); }

}  // namespace moravin
