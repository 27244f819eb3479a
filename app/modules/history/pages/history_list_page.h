// The history of a day item, on the version-history page. UI thread.
#pragma once

#include <functional>
#include <string>

#include "modules/history/controllers/history_list_controller.h"
#include "modules/history/pages/history_page_of.h"

namespace moravin {

class HistoryListPage final : public HistoryPageOf<HistoryListController> {
 public:
  // `uniqueId` empty: the route's "uniqueId". `onRecover` runs after a restore; `close`
  // closes the page with its result (true after a restore).
  explicit HistoryListPage(std::string uniqueId = {}, std::function<void()> onRecover = nullptr,
                           std::function<void(bool)> close = nullptr);

 protected:
  [[nodiscard]] VersionView version(std::size_t index) const override;
  bool recover(std::size_t index) override;

 private:
  std::function<void()> onRecover_;
};

}  // namespace moravin
