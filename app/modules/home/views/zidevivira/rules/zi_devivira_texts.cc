/*
 * Small text decisions for the grid cell and the day list, each computed from its arguments alone.
 * They cover cutting a day's text into lines, numbering entries, choosing an icon key, composing
 * the list title, shrinking it to fit, and mapping a language code to a number.
 */
#include "modules/home/views/zidevivira/rules/zi_devivira_texts.h"

namespace moravin {

std::vector<std::string> ZIDeviviraTexts::splitLines(std::string_view content) {
  std::vector<std::string> lines;
  if (content.empty()) return lines;
  std::size_t start = 0;
  for (std::size_t i = 0; i < content.size(); ++i) {
    // Each end character cuts on its own, so "a\r\nb" gives "a", "" and "b".
    if (content[i] == '\n' || content[i] == '\r') {
      lines.emplace_back(content.substr(start, i - start));
      start = i + 1;
    }
  }
  // The rest after the last cut is added even when empty: "a\n" gives "a" and "".
  lines.emplace_back(content.substr(start));
  return lines;
}

std::string ZIDeviviraTexts::indexPrefix(int index) { return std::to_string(index + 1) + "."; }

ZIDeviviraTexts::Icon ZIDeviviraTexts::eventIcon(int eventType, bool subscribed) {
  // The type is tested before the subscription, so a subscribed reminder or countdown keeps its
  // own picture.
  if (eventType == 2) return {"iconvNotify", true};
  if (eventType == 3) return {"iconvCountdown", true};
  if (subscribed) return {"iconvSubs", false};
  return {"iconvRepeat", true};
}

std::string ZIDeviviraTexts::joinFestival(const std::string& solar, const std::string& lunar) {
  // With both names empty this returns the empty solar text, so no lone "/" appears.
  if (lunar.empty()) return solar;
  if (solar.empty()) return lunar;
  return solar + "/" + lunar;
}

std::string ZIDeviviraTexts::listTitle(const std::string& date, const std::string& weekday,
                                       const std::optional<std::string>& lunar, const std::string& festival) {
  std::string title = date + "  " + weekday;
  if (lunar) title += "  " + *lunar;
  title += "  " + festival;
  return title;
}

ZIDeviviraTexts::Fit ZIDeviviraTexts::fitTitle(double start, double available,
                                               const std::function<double(double)>& width) {
  // Sizes from start down to 8; a start below 8 (or NaN) tries 8. Text sizes of the
  // settings stay far below the bound, which only stops a corrupt value from spinning.
  constexpr int kMaxTries = 128;
  double size = start >= kMinTitleFontSize ? start : kMinTitleFontSize;
  // If a width is ten times the size and 100 is available, a start of 12 tries 120, then 110, then
  // 100, and returns size 10 without ellipsis.
  for (int tries = 0; size >= kMinTitleFontSize && tries < kMaxTries; size -= 1, ++tries) {
    if (width(size) <= available) return {size, false};
  }
  return {kMinTitleFontSize, true};
}

int ZIDeviviraTexts::entryMaxLines(bool fullDisplay, bool englishCell) {
  // The grid cell turns its ellipsis on only for a limit above 0, so 0 also means the text is not
  // shortened.
  if (fullDisplay) return 0;
  return englishCell ? 1 : kMaxEntryLines;
}

int ZIDeviviraTexts::engineLanguage(std::string_view languageCode) {
  if (languageCode == "kor") return 2;
  if (languageCode == "usa") return 3;
  if (languageCode == "cht") return 4;
  return 1;
}

}  // namespace moravin
