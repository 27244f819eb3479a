// The language page ("/language"): the five interface languages as rows of one card, the
// stored one checked; a row switches the language and resets the week's first day as the
// other-settings page does. Follows the switch at once. UI thread.
#pragma once

#include <vector>

#include "framework/lifetime.h"
#include "modules/mine/views/setting_scroll_page.h"

namespace moravin {

class SettingCheckRow;

class LanguagePage final : public SettingScrollPage {
 public:
  LanguagePage();
  [[nodiscard]] const std::vector<SettingCheckRow*>& rows() const { return rows_; }

 protected:
  void build() override;

 private:
  std::vector<SettingCheckRow*> rows_;
  Lifetime lifetime_;
};

}  // namespace moravin
