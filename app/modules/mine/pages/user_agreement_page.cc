/*
 * Turns a fixed table of paragraph counts into the list of text keys and gaps that the
 * LegalTextPage base draws, again at each rebuild.
 */
#include "modules/mine/pages/user_agreement_page.h"

#include <string>

namespace moravin {

UserAgreementPage::UserAgreementPage(std::function<void()> close)
    : LegalTextPage("userAgreementTitle", [] { return items(); }, std::move(close)) {
  set_name("user-agreement-page");
  // The base constructor connects the switch signals but draws nothing, so the first build happens
  // here.
  rebuild();
}

std::vector<LegalTextPage::Item> UserAgreementPage::items() {
  // Paragraphs per section; 5 between paragraphs, 30 after a section but the last.
  constexpr int kParagraphs[] = {4, 3, 1, 4, 1, 1};
  constexpr int kSections = static_cast<int>(std::size(kParagraphs));
  std::vector<Item> out = {{"privacyPolicySubTitle", Style::heading, 10}, {"userAgreementSubContent", Style::body, 30}};
  for (int section = 1; section <= kSections; ++section) {
    out.push_back({"userAgreementSubTitle" + std::to_string(section), Style::heading, 10});
    const int count = kParagraphs[section - 1];
    for (int p = 1; p <= count; ++p) {
      const bool last = p == count;
      // Section 1 gives 5, 5, 5, 30; the sixth section's single paragraph gives 0.
      const double gap = !last ? 5 : section < kSections ? 30 : 0;
      out.push_back({"userAgreementSubContent" + std::to_string(section) + "_" + std::to_string(p), Style::body, gap});
    }
  }
  return out;
}

}  // namespace moravin
