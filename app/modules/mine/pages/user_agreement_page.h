// The user agreement: an introduction and six sections of paragraphs. Its texts exist
// only in Simplified Chinese; in the other languages the page shows empty lines under its
// (empty) title and still closes. UI thread.
#pragma once

#include "modules/mine/views/legal_text_page.h"

namespace moravin {

class UserAgreementPage final : public LegalTextPage {
 public:
  explicit UserAgreementPage(std::function<void()> close = nullptr);
  [[nodiscard]] static std::vector<Item> items();
};

}  // namespace moravin
