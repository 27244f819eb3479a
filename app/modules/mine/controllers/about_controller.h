// The About page's logic: the contact record (asked for only in Simplified Chinese), the
// address the contact row shows, the system version, the version-row taps that open the
// diagnostic view, and that view's JSON text of the grid page the home tab shows, built
// without touching the page cache. UI thread.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "framework/controller.h"
#include "framework/registry.h"
#include "modules/mine/models/contract.h"
#include "utils/date_util/clock.h"

namespace moravin {

class AboutController final : public Controller, public Registered<AboutController> {
 public:
  // Taps on the version row at most this far apart (inclusive) count as one run.
  static constexpr std::int64_t kTapGapMicros = 1'000'000;
  static constexpr int kTapsToShow = 5;

  struct Options {
    const Clock* clock = nullptr;          // default: the system clock
    std::function<int()> pageOffset;       // default: the home tab's grid offset (0 without one)
  };

  AboutController();
  explicit AboutController(Options options);

  [[nodiscard]] const std::optional<Contract>& contract() const { return contract_; }
  [[nodiscard]] const std::optional<std::string>& systemVersion() const { return systemVersion_; }
  [[nodiscard]] const std::optional<std::string>& deviceBrand() const { return deviceBrand_; }
  // The contact row: the record's address, else the default support address.
  [[nodiscard]] std::string contactEmail() const;
  // False when the brand hides the system-version row.
  [[nodiscard]] bool showSystemVersion() const;

  // Asks for the contact record (Simplified Chinese only); a reply updates the page.
  // `done` runs once it ended (at once when nothing was asked).
  void getContract(std::function<void()> done = nullptr);
  // One tap on the version row; true when the diagnostic view is to open.
  bool tapVersion();
  [[nodiscard]] int tapCount() const { return tapCount_; }
  // The diagnostic view's text: the grid page of the home tab's offset as test JSON
  // (empty when the engine cannot build it).
  [[nodiscard]] std::string pageCacheText() const;

 protected:
  void onInit() override;
  void onClose() override;

 private:
  Options options_;
  std::optional<Contract> contract_;
  std::optional<std::string> systemVersion_;
  std::optional<std::string> deviceBrand_;
  std::optional<std::int64_t> lastTapMicros_;
  int tapCount_ = 0;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace moravin
