/*
 * Picks the asset path of a guide video by language code. The overload without arguments passes in
 * the language service's current code, and a code without its own branch, "usa" included, gets the
 * last path.
 */
#include "services/calendar/usermodel/home_widget_helper.h"

#include "res/language/language_service.h"

namespace moravin {

std::string HomeWidgetHelper::getIOSWidgetVideoFile() {
  return getIOSWidgetVideoFile(LanguageService::getInstance().getZQLanguageCode());
}

std::string HomeWidgetHelper::getIOSWidgetVideoFile(std::string_view languageCode) {
  if (languageCode == "chs") return "assets/videos_ios/ios_widget.mp4";
  if (languageCode == "cht") return "assets/videos_ios/ios_widget_cht.mp4";
  if (languageCode == "kor") return "assets/videos_ios/ios_widget_kor.mp4";
  return "assets/videos_ios/ios_widget_usa.mp4";
}

}  // namespace moravin
