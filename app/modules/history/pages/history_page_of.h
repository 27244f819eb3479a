// A version-history page over a history controller of type `C` (parseParams, status,
// versions, deleteHistory). The page takes the registered controller (a test or the route
// may have put one with its own transports), else makes one, loads the versions of
// `uniqueId`, and removes the controller when it goes. The subclass shows a version and
// restores it. UI thread.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <utility>

#include "framework/registry.h"
#include "modules/history/pages/history_page_base.h"

namespace moravin {

template <class C>
class HistoryPageOf : public HistoryPageBase {
 public:
  ~HistoryPageOf() override {
    if (controller_ != nullptr && Registry::instance().find<C>() == controller_) Registry::instance().remove<C>(true);
  }

  [[nodiscard]] C& controller() { return *controller_; }

 protected:
  HistoryPageOf(const char* name, std::function<void(bool)> close) : HistoryPageBase(std::move(close)) {
    set_name(name);
    auto& registry = Registry::instance();
    controller_ = registry.find<C>();
    if (controller_ == nullptr) controller_ = &registry.put(std::make_unique<C>());
  }

  // Builds the page and loads the versions; call from the subclass's constructor.
  void load(const std::string& uniqueId) {
    attach(*controller_);
    controller_->parseParams(uniqueId);
  }

  [[nodiscard]] bool attached() const override { return controller_ != nullptr; }
  [[nodiscard]] ApiCallStatus status() const override { return controller_->status(); }
  [[nodiscard]] std::size_t versionCount() const override { return controller_->versions().size(); }
  void deleteHistory(std::function<void(bool)> done) override { controller_->deleteHistory(std::move(done)); }
  void detach() override { controller_ = nullptr; }

  C* controller_ = nullptr;
};

}  // namespace moravin
