// The privacy policy: a date line, an opening statement and ten numbered headings with
// their paragraphs; heading 8 and paragraph 6_3 have text only in Simplified Chinese,
// where the gaps before headings 7 and 8 appear too. UI thread.
#pragma once

#include "modules/mine/views/legal_text_page.h"

namespace moravin {

class PrivacyPolicyPage final : public LegalTextPage {
 public:
  explicit PrivacyPolicyPage(std::function<void()> close = nullptr);
  // The column for an interface language code ("chs", "cht", "kor", "usa").
  [[nodiscard]] static std::vector<Item> itemsFor(const std::string& languageCode);
};

}  // namespace moravin
