// The history of a note, on the version-history page: the note's kept versions in their
// card colours, restored or deleted after a confirmation. The page makes its controller
// and removes it when it goes. UI thread.
#pragma once

#include <functional>
#include <string>

#include "modules/history/pages/history_page_base.h"

namespace moravin {

class NoteHistoryController;

class NoteHistoryPage final : public HistoryPageBase {
 public:
  static constexpr int kWidth = 380;   // times scaleFactor
  static constexpr int kHeight = 580;  // times scaleFactor

  // `close` closes the page with its result (true after a restore).
  NoteHistoryPage(std::string uniqueId, std::function<void(bool)> close);
  ~NoteHistoryPage() override;

  [[nodiscard]] NoteHistoryController& controller() { return *controller_; }

 protected:
  [[nodiscard]] bool attached() const override { return controller_ != nullptr; }
  [[nodiscard]] ApiCallStatus status() const override;
  [[nodiscard]] std::size_t versionCount() const override;
  [[nodiscard]] VersionView version(std::size_t index) const override;
  bool recover(std::size_t index) override;
  void deleteHistory(std::function<void(bool)> done) override;
  void detach() override { controller_ = nullptr; }

 private:
  NoteHistoryController* controller_ = nullptr;
};

}  // namespace moravin
