// The guide video of the desktop countdown widget, by interface language. Stateless.
#pragma once

#include <string>
#include <string_view>

namespace moravin {

class HomeWidgetHelper {
 public:
  HomeWidgetHelper() = delete;

  // The asset path of the guide video for the interface language code of the language
  // service. Reads the current language: UI thread.
  [[nodiscard]] static std::string getIOSWidgetVideoFile();
  // The same for a given language code ("chs", "cht", "usa", "kor"); any other code gets
  // the English video.
  [[nodiscard]] static std::string getIOSWidgetVideoFile(std::string_view languageCode);
};

}  // namespace moravin
