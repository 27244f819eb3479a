/*
 * Supplies the privacy policy as a list of language keys, each with its style and the gap below
 * it, for LegalTextPage to lay out.
 */
#include "modules/mine/pages/privacy_policy_page.h"

#include "res/language/language_service.h"

namespace moravin {

// The list goes to the base as a function that reads the language code when called, not once at
// construction, so a later build takes the gaps of the language then in use.
PrivacyPolicyPage::PrivacyPolicyPage(std::function<void()> close)
    : LegalTextPage("privacyPolicyTitle",
                    [] { return itemsFor(LanguageService::getInstance().getZQLanguageCode()); }, std::move(close)) {
  set_name("privacy-policy-page");
  rebuild();
}

std::vector<LegalTextPage::Item> PrivacyPolicyPage::itemsFor(const std::string& languageCode) {
  const Style h = Style::heading;
  const Style b = Style::body;
  // The two paragraphs before headings 7 and 8 end with a gap only where heading 8 and
  // paragraph 6_3 have text.
  const double chsGap = languageCode == "chs" ? 30 : 0;
  // The entries stand in reading order. With "chs" paragraphs 6_3 and 7_1 are followed by 30; with
  // "usa" both get 0.
  return {
      {"privacyPolicySubTitle1", h, 30},
      {"privacyPolicySubTitle2", h, 10},     {"privacyPolicySubContent2_1", b, 30},
      {"privacyPolicySubTitle3", h, 10},     {"privacyPolicySubContent3_1", b, 30},
      {"privacyPolicySubTitle4", h, 10},     {"privacyPolicySubContent4_1", b, 30},
      {"privacyPolicySubTitle5", h, 10},     {"privacyPolicySubContent5_1", b, 30},
      {"privacyPolicySubTitle6", h, 10},     {"privacyPolicySubContent6_1", b, 10},
      {"privacyPolicySubContent6_2", b, 10}, {"privacyPolicySubContent6_3", b, chsGap},
      {"privacyPolicySubTitle7", h, 10},     {"privacyPolicySubContent7_1", b, chsGap},
      {"privacyPolicySubTitle8", h, 10},     {"privacyPolicySubContent8_1", b, 10},
      {"privacyPolicySubContent8_2", b, 30},
      {"privacyPolicySubTitle9", h, 10},     {"privacyPolicySubContent9_1", b, 30},
      {"privacyPolicySubTitle10", h, 10},    {"privacyPolicySubContent10_1", b, 0},
  };
}

}  // namespace moravin
