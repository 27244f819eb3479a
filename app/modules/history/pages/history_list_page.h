// The history of a day item, on the version-history page. The page makes its controller
// when none is registered (the route's binding may have made one) and removes it when it
// goes. UI thread.
#pragma once

#include <functional>
#include <string>

#include "modules/history/pages/history_page_base.h"

namespace moravin {

class HistoryListController;

class HistoryListPage final : public HistoryPageBase {
 public:
  // `uniqueId` empty: the route's "uniqueId". `onRecover` runs after a restore; `close`
  // closes the page with its result (true after a restore).
  HistoryListPage(std::string uniqueId = {}, std::function<void()> onRecover = nullptr,
                  std::function<void(bool)> close = nullptr);
  ~HistoryListPage() override;

  [[nodiscard]] HistoryListController& controller() { return *controller_; }

 protected:
  [[nodiscard]] bool attached() const override { return controller_ != nullptr; }
  [[nodiscard]] ApiCallStatus status() const override;
  [[nodiscard]] std::size_t versionCount() const override;
  [[nodiscard]] VersionView version(std::size_t index) const override;
  bool recover(std::size_t index) override;
  void deleteHistory(std::function<void(bool)> done) override;
  void detach() override { controller_ = nullptr; }

 private:
  HistoryListController* controller_ = nullptr;
  std::function<void()> onRecover_;
};

}  // namespace moravin
