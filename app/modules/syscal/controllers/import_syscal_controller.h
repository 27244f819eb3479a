// The system-calendar import page's state: the automatic-import setting and the requests
// for an import. The page rebuilds whenever a calendar setting changes. GTK-free; UI thread.
#pragma once

#include <functional>

#include "framework/controller.h"
#include "framework/registry.h"

namespace moravin {

class CalendarConfigService;

class ImportSyscalController final : public Controller, public Registered<ImportSyscalController> {
 public:
  // `config` outlives the controller; `requestImport` asks the host for an import.
  ImportSyscalController(CalendarConfigService& config, std::function<void()> requestImport);

  // The stored "auto import" setting (off when absent).
  [[nodiscard]] bool autoImport() const;
  // Stores the setting; turning it on also asks for an import.
  void setAutoImport(bool value);
  // The alert's confirm: asks for an import.
  void confirmImport();

 protected:
  void onInit() override;

 private:
  CalendarConfigService& config_;
  std::function<void()> requestImport_;
};

}  // namespace moravin
